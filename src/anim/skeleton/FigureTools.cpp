// The figure's picking under the pointer and the tools that act on its
// selected bones: deleting bones and components, giving them objects,
// spheres and cylinders, mirroring, and the search for the IK chains a moved
// bone drags along.
#include "anim/skeleton/Figure.h"

#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewProjection.h"
#include "foundation/LayerTable.h"
#include "foundation/Messages.h"
#include "model/CylinderCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "model/UndoList.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Room for hits in a pick at a point; PickObjectsInRect asks for 256 instead, as a rectangle can
// cover many more items.
constexpr int kHitRoom = 64;

// One picking frame: the picking drawer current and set up for the pane;
// afterwards the pick mode is 0 and the drawer before is current again.
class FigurePickFrame {
public:
    FigurePickFrame(Figure* figure, ViewProjection* pane) : figure(figure), pane(pane)
    {
        // The role is switched before theDrawers.current is read, since the switch is what makes
        // the picking drawer current. The old role is kept for the destructor.
        previousRole = SetDrawerRole(ROLE_PICKING);
        drawer = theDrawers.current;
        if (drawer && pane) ViewProjection::SetupDrawer(pane, drawer, 0);
    }
    // Runs on each early return of the pick methods too, so a pick that finds nothing still leaves
    // the earlier drawer role in force.
    ~FigurePickFrame()
    {
        if (drawer) drawer->SetPickRecording(false);
        theDrawers.pickMode = 0;
        SetDrawerRole(previousRole);
    }
    FigurePickFrame(const FigurePickFrame&) = delete;
    FigurePickFrame& operator=(const FigurePickFrame&) = delete;

    // Has to be true before Draw or SkipUneditable is called: both use the drawer, and Draw the
    // pane and figure, without checks.
    bool Ready() const { return drawer && pane && figure; }

    void Draw(int kind, int x, int y, int capacity, const DrawRect& rect)
    {
        // Recording starts before the figure is drawn and stops right after, so the hit list holds
        // what this one drawing produced. The figure is both the drawn and the edited document.
        BeginPick(kind, x, y, capacity, rect);
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = figure;
        context.editedDocument = figure;
        figure->DrawInPasses(drawer, &context, pane->shading);
        drawer->SetPickRecording(false);
    }
    void Draw(int kind, int x, int y, int margin)
    {
        // The margin reaches to both sides of the pointer: x = 100 with margin 4 covers 96 to 104.
        Draw(kind, x, y, kHitRoom, DrawRect{x - margin, y - margin, x + margin, y + margin});
    }
    int SkipUneditable() { return SkipUneditablePickHits(drawer->GetPickHits(), drawer->GetPickHitCount()); }

    Draw3D* drawer = nullptr;

private:
    Figure* figure;
    ViewProjection* pane;
    int previousRole = ROLE_SCREEN;
};

Animatable* HitItem(const PickHit* hit) { return hit ? static_cast<Animatable*>(hit->object) : nullptr; }

// The display switches put back when a pick that changes them ends.
class DisplayScope {
public:
    // Copies the whole record, so the destructor puts back each switch, whichever ones the pick
    // changed. Declared before the FigurePickFrame, it is destroyed after it, so the switches
    // return once picking has ended.
    DisplayScope() : saved(FigureDisplay) {}
    ~DisplayScope() { FigureDisplay = saved; }
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    const FigureDisplayState saved;
};

}  // namespace

// ---- Picking ---------------------------------------------------------------------------------

Animatable* Figure::PickBone(ViewProjection* pane, int x, int y, bool preferSelected)
{
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    frame.Draw(kPickBones, x, y, 4);
    frame.SkipUneditable();
    if (preferSelected) {
        // Selected items get priority 1 before the choice below is made, so that among overlapping
        // bones the selected one can win. The marks must precede ChooseBestPickHit, which reads
        // the finished list.
        PickHit* hits = frame.drawer->GetPickHits();
        for (int i = 0; i < frame.drawer->GetPickHitCount(); i++)
            if (const Animatable* item = HitItem(&hits[i]); item && item->selected) hits[i].priority = 1;
    }
    return HitItem(ChooseBestPickHit(1, 0.0f));
}

Animatable* Figure::PickIKHandle(ViewProjection* pane, int x, int y)
{
    // Tests the user's own setting, so it has to come before the switch is turned off below. With
    // bones hidden there is nothing to pick and no drawing is done.
    if (!FigureDisplay.showBones) return nullptr;
    DisplayScope keep;
    FigureDisplay.showBones = false;
    FigureDisplay.jointSpherePick = true;
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    frame.Draw(kPickBones, x, y, 4);
    frame.SkipUneditable();
    return HitItem(ChooseBestPickHit(1, 0.0f));
}

Animatable* Figure::PickBoneOrIKHandle(ViewProjection* pane, int x, int y, bool* gotIK)
{
    // The handle pass goes first, so a handle wins over a bone under the same pointer. Only when
    // it finds nothing is the figure drawn a second time for its bones.
    if (Animatable* handle = PickIKHandle(pane, x, y)) {
        if (gotIK) *gotIK = true;
        return handle;
    }
    Animatable* bone = PickBone(pane, x, y, true);
    // When neither pass hits, the result is null and gotIK is true, so callers should look at the
    // pointer before the flag.
    if (gotIK) *gotIK = !bone;
    return bone;
}

Animatable* Figure::PickBonePart(ViewProjection* pane, int x, int y, int* part)
{
    // Cleared before any return, so a miss leaves 0; a hit stores its index word, which tells the
    // handles of one item apart.
    if (part) *part = 0;
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    frame.Draw(kPickBoneHandles, x, y, 4);
    PickHit* hit = ChooseBestPickHit(0, 0.0f);
    if (hit && part) *part = hit->indexWord;
    return HitItem(hit);
}

PickHit* Figure::BestBoneOrObjectHit(PickHit* hits, int count)
{
    PickHit* chosen = nullptr;
    // Index words 3 and 4 count as objects here; any other value is treated as a bone.
    const auto isObject = [](const PickHit* h) { return h->indexWord == 3 || h->indexWord == 4; };
    // Objects beat bones, 4 beats 3, and within one class the larger hitDepth wins; equal depths
    // keep the earlier hit. For a bone at 0.9, a 3 at 0.5, a 4 at 0.2 and a 3 at 0.8, the choice
    // moves from the bone to the first 3, then to the 4, and stays there: depth is not compared
    // between 3 and 4.
    for (int i = 0; hits && i < count; i++) {
        PickHit* h = &hits[i];
        if (h->skip) continue;
        bool take;
        if (!chosen) take = true;
        else if (isObject(chosen) && !isObject(h)) take = false;
        else if (isObject(h) && !isObject(chosen)) take = true;
        else if (isObject(h) && h->indexWord != chosen->indexWord) take = h->indexWord == 4;
        else take = h->hitDepth > chosen->hitDepth;
        if (take) chosen = h;
    }
    return chosen;
}

Animatable* Figure::ChooseBoneOrObjectHit(Draw3D* drawer, int* kind)
{
    // Zero tells the caller that nothing was chosen; otherwise kind gets the winner's index word.
    if (kind) *kind = 0;
    if (!drawer) return nullptr;
    const PickHit* chosen = BestBoneOrObjectHit(drawer->GetPickHits(), drawer->GetPickHitCount());
    if (!chosen) return nullptr;
    if (kind) *kind = chosen->indexWord;
    return HitItem(chosen);
}

Animatable* Figure::PickBoneOrObject(ViewProjection* pane, int x, int y, int* kind)
{
    if (kind) *kind = 0;
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    frame.Draw(kPickBones, x, y, 1);
    // The tight square, 99 to 101 for x = 100, is tried first so that close neighbours stay apart;
    // only an empty result widens it to 96 to 104. The choice made here is just a test, and
    // ChooseBoneOrObjectHit picks the answer.
    if (!ChooseBestPickHit(0, 0.0f)) frame.Draw(kPickBones, x, y, 4);
    // Every hit takes part: keeping only the handle kinds would leave a
    // bone alone under the pointer unpickable.
    frame.SkipUneditable();
    return ChooseBoneOrObjectHit(frame.drawer, kind);
}

Animatable* Figure::PickObject(ViewProjection* pane, int x, int y)
{
    DisplayScope keep;
    // Bones and joint spheres are left out of the drawing so that they cannot cover the objects
    // they carry.
    FigureDisplay.showBones = false;
    FigureDisplay.jointSpherePick = false;
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    frame.Draw(kPickBoneComponents, x, y, 3);
    frame.SkipUneditable();
    return HitItem(ChooseBestPickHit(1, 0.0f));
}

std::vector<Animatable*> Figure::PickObjectsInRect(ViewProjection* pane, const DrawRect& rect)
{
    std::vector<Animatable*> items;
    FigurePickFrame frame(this, pane);
    if (!frame.Ready()) return items;
    // The rectangle bounds the pick; its centre is passed only because BeginPick also wants a
    // position.
    frame.Draw(kPickBoneComponents, (rect.left + rect.right) / 2, (rect.bottom + rect.top) / 2, 256, rect);
    const PickHit* hits = frame.drawer->GetPickHits();
    for (int i = 0; i < frame.drawer->GetPickHitCount(); i++) {
        Animatable* item = HitItem(&hits[i]);
        // Uneditable items are filtered here, not by SkipUneditable, because each hit is read
        // directly and no best one is chosen.
        if (!item || item->hidden || item->locked || item->layerHidden || item->layerLocked) continue;
        // One item can give several hits, so it is added at its first and the result keeps the
        // order of the hits.
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    return items;
}

// ---- Deleting --------------------------------------------------------------------------------

namespace {

int DeleteBonesIn(Bone* bone, UndoList* undo)
{
    if (!bone) return 0;
    // Later siblings and descendants are finished before the bone itself. Its next link is thus
    // read while it is still in the list, and children moved up to the parent are not visited
    // again.
    int removed = DeleteBonesIn(static_cast<Bone*>(bone->next), undo);
    removed += DeleteBonesIn(bone->firstChild, undo);
    Figure* figure = bone->figure;
    Bone* parent = bone->parent;
    // The root stays even when selected, and so does a bone without a parent to take its children;
    // what was removed around it still counts.
    if (!bone->selected || bone->isRoot || !figure || !parent) return removed;

    // 1. Every chain that starts or ends here goes, each with its record;
    // the project's documents then bind their IK data again.
    bool chainsRemoved = false;
    for (IKChain* c = figure->ikChains; c;) {
        // The next link is read first, because the chain may leave the list below.
        IKChain* next = static_cast<IKChain*>(c->next);
        if (c->startBone == bone || c->endBone == bone) {
            // The record is made while the chain is still in the figure.
            if (undo) undo->Add(std::make_unique<UndoAddIKChain>(c, true));
            figure->RemoveIKChain(c);
            chainsRemoved = true;
        }
        c = next;
    }
    if (chainsRemoved && CurrentProject && CurrentProject->figures.Contains(figure)) CurrentProject->UpdateIKChains();

    // 2. The children, in order, to the end of the parent's children.
    while (Bone* child = bone->firstChild) {
        // A child hangs in its list by its own next link, so it must leave this one before
        // AddChild links it elsewhere. Taking the first each time keeps the order: children C and
        // D of the deleted bone end up behind the parent's others, C before D.
        child->RemoveFromList(&bone->firstChild);
        parent->AddChild(child);
        if (undo) undo->Add(std::make_unique<UndoMoveBone>(figure, bone, parent, child, 0));
    }

    // 3, 4. Out of the tree and the registry.
    if (undo) {
        // The position among the siblings, counted before the bone is detached: 1 for the second
        // child. The children moved up went to the end, so they do not shift it.
        int32_t index = 0;
        for (Bone* c = parent->firstChild; c && c != bone; c = static_cast<Bone*>(c->next)) index++;
        undo->Add(std::make_unique<UndoDeleteBone>(figure, parent, bone, index));
    }
    figure->DetachBone(bone);
    bone->parent = nullptr;

    // The chains that ran through the bone walk past it from now on; every
    // end bone's chain pointer is set again.
    figure->PrepareIKChains();

    // 5. Without a record to keep it, the bone goes with its components.
    if (!undo) {
        // Each pass takes the head of the list, so the component has to be unlinked before it is
        // freed or the loop would meet it again.
        while (ComRec* c = bone->components) {
            bone->RemoveComponent(c);
            delete c;
        }
        delete bone;
    }
    return removed + 1;
}

}  // namespace

int Bone::DeleteSelectedBones(Bone* chain, UndoList* undo) { return DeleteBonesIn(chain, undo); }

// Without an active undo list the deletion is final: the bones and their components are freed.
int Figure::DeleteSelectedBones() { return Bone::DeleteSelectedBones(root, GetActiveUndoList()); }

int Figure::DeleteSelectedComponents() { return Bone::DeleteSelectedComponents(root, GetActiveUndoList()); }

// ---- Giving the selected bones objects ---------------------------------------------------------

int Figure::ForEachSelectedBone(Bone* chain, SelectedBoneFunction function, void* arg)
{
    // Visits each bone before its children and tests its selection on arrival, so a function that
    // deselects bones affects those still to come. The count is of calls made; the function's own
    // result is ignored.
    int count = 0;
    for (Bone* b = chain; b; b = static_cast<Bone*>(b->next)) {
        if (b->selected && function) {
            // A selected root gets the message and is not counted, but its descendants are still
            // visited.
            if (b->isRoot) {
                ShowMessage("Root bone can't own objects");
            } else {
                function(this, b, arg);
                count++;
            }
        }
        count += ForEachSelectedBone(b->firstChild, function, arg);
    }
    return count;
}

namespace {

int32_t DefaultLayer(Figure* figure)
{
    const LayerTable* table = figure->GetLayerTable();
    // A figure without a layer table uses layer 0; a stored 9 becomes 7 and a stored -1 becomes 0.
    return table ? std::clamp(table->defaultLayer, 0, 7) : 0;
}

}  // namespace

int Figure::AddObjectToBone(Figure* figure, Bone* bone, void* arg)
{
    auto* object = static_cast<Object*>(arg);
    if (!figure || !bone || !object) return 0;
    auto* named = new NamedObjectCom();
    named->objectName = object->GetName() ? object->GetName() : "";
    // The component points at the caller's object instead of copying it, unlike the spheres and
    // cylinders below, which are cloned for each bone.
    named->object = object;
    named->figure = figure;
    named->ownerBone = bone;
    named->selected = 1;
    named->SetLayer(DefaultLayer(figure));
    // Deselects the other bones too: only the first selected bone gets it.
    figure->DeselectAll();
    bone->AddComponent(named);
    return 1;
}

namespace {

// Moves the selection from the bone to its new component and hands the copy to the bone. Other
// selected bones keep their selection, so ForEachSelectedBone goes on to give each of them a copy.
template <typename Kind>
int AddCopyToBone(Bone* bone, Kind* copy)
{
    copy->selected = 1;
    bone->SetSelected(false, false, false);
    bone->AddComponent(copy);
    return 1;
}

}  // namespace

int Figure::AddSphereToBone(Figure*, Bone* bone, void* arg)
{
    auto* sphere = static_cast<SphereCom*>(arg);
    if (!bone || !sphere) return 0;
    // The sphere passed in is a template on the caller's stack, so the bone must get a clone of
    // it.
    return AddCopyToBone(bone, sphere->Clone());
}

int Figure::AddCylinderToBone(Figure*, Bone* bone, void* arg)
{
    auto* cylinder = static_cast<CylinderCom*>(arg);
    if (!bone || !cylinder) return 0;
    CylinderCom* copy = cylinder->Clone();
    // Fits the copy to its bone: a template of length 2 becomes 5 on a bone of length 5. A bone
    // without a positive length keeps the template's.
    if (bone->length > 0.0f && bone->length != copy->length) copy->SetLength(bone->length);
    return AddCopyToBone(bone, copy);
}

int Figure::AddObjectToSelectedBones(Object* object)
{
    return object ? ForEachSelectedBone(root, AddObjectToBone, object) : 0;
}

int Figure::AddSphereToSelectedBones()
{
    // One template is edited once for all the bones. Any answer but 1 from EditProperties leaves
    // the figure as it was.
    SphereCom sphere;
    sphere.SetName("sphere");
    sphere.SetLayer(DefaultLayer(this));
    if (sphere.EditProperties(nullptr) != 1) return 0;
    return ForEachSelectedBone(root, AddSphereToBone, &sphere);
}

int Figure::AddCylinderToSelectedBones()
{
    CylinderCom cylinder;
    cylinder.SetName("cylinder");
    cylinder.SetLayer(DefaultLayer(this));
    if (cylinder.EditProperties(nullptr) != 1) return 0;
    // The length entered in the properties is only a starting value, because AddCylinderToBone
    // adjusts each copy to its own bone.
    return ForEachSelectedBone(root, AddCylinderToBone, &cylinder);
}

// ---- Mirroring -------------------------------------------------------------------------------

namespace {

// Negating a range also swaps its ends, so the lower limit is saved before it is overwritten.
// Limits -10 to 45 with angle 30 become -45 to 10 with angle -30.
void MirrorDOF(JointDOF& dof)
{
    const float low = dof.minAngle;
    dof.minAngle = -dof.maxAngle;
    dof.maxAngle = -low;
    dof.angle = -dof.angle;
}

// The mirror of source (and of its selected, unmarked descendants) as the
// last child of parent.
void MirrorInto(Figure* figure, Bone* source, Bone* parent, std::set<Bone*>& marked, UndoList* undo)
{
    Bone* copy = source->Clone();
    // Mirroring in x reverses turns about Y and Z but leaves a turn about X as it is, so dofX
    // keeps its values.
    MirrorDOF(copy->dofY);
    MirrorDOF(copy->dofZ);
    // The source's axes in its parent's frame, mirrored in x.
    const Quaternion q = source->GetFigureOrientation();
    const Quaternion toParent = source->GetParentFigureOrientation().Inverse();
    // Two axes, Z to look along and Y for up, fix the whole orientation. Each goes into the
    // figure's frame by q and back into the parent's by toParent; then (0.6, 0, 0.8) becomes
    // (-0.6, 0, 0.8). If SetLookDirection fails, the copy keeps the source's orientation.
    Point3 a{0, 0, 1}, b{0, 1, 0};
    q.RotateVector(a);
    toParent.RotateVector(a);
    q.RotateVector(b);
    toParent.RotateVector(b);
    a.x = -a.x;
    b.x = -b.x;
    Quaternion look;
    if (look.SetLookDirection(a, b)) copy->SetOrientation(look);
    figure->RegisterBone(copy);
    parent->AddChild(copy);
    if (undo) undo->Add(std::make_unique<UndoAddBone>(figure, parent, copy));
    copy->SetSelected(true, false, false);
    // The copy is selected and joins a child list that may be in the middle of a walk, so without
    // its mark it would be mirrored in turn, without end.
    marked.insert(copy);
    marked.insert(source);
    for (Bone* g = source->firstChild; g; g = static_cast<Bone*>(g->next))
        if (g->selected && !marked.count(g)) MirrorInto(figure, g, copy, marked, undo);
}

int MirrorBelow(Figure* figure, Bone* b, std::set<Bone*>& marked, UndoList* undo)
{
    int made = 0;
    // Starts only under the root or an unselected bone, that is, at the top of each selected run;
    // MirrorInto makes the rest of the run.
    if (b->isRoot || !b->selected) {
        for (Bone* s = b->firstChild; s; s = static_cast<Bone*>(s->next))
            if (s->selected && !marked.count(s)) {
                MirrorInto(figure, s, b, marked, undo);
                // Counts runs, not bones: A with its child B, both selected below the root, adds 1
                // although two copies are made.
                made++;
            }
    }
    for (Bone* c = b->firstChild; c; c = static_cast<Bone*>(c->next)) made += MirrorBelow(figure, c, marked, undo);
    return made;
}

}  // namespace

int Figure::MirrorSelectedBones()
{
    if (!root) return 0;
    // One set serves the whole walk, so a bone mirrored or made in one branch is recognised
    // everywhere.
    std::set<Bone*> marked;
    return MirrorBelow(this, root, marked, GetActiveUndoList());
}

// ---- The chains a moved bone drags along -----------------------------------------------------

bool Figure::CollectIKChainsForBone(Bone* moved, std::vector<Bone*>& ends, bool* noneBelow)
{
    ends.clear();
    if (noneBelow) *noneBelow = false;
    bool below = false;
    for (IKChain* c = ikChains; c; c = static_cast<IKChain*>(c->next)) {
        // Chains that lock neither goal hold nothing in place, so they are passed over.
        if (!c->lockPosition && !c->lockOrientation) continue;
        Bone* end = c->endBone;
        if (!end) continue;
        const auto blocks = [c](const Bone* b) {
            // A walk stops at a bone that carries a position-locked chain of its own. For a chain
            // that locks orientation it stops at the first bone that is not the one sought.
            return (b->ikChain && b->ikChain->lockPosition) || c->lockOrientation;
        };
        bool done = false;
        // Is the moved bone above the chain's end? With A, B, C in line and the chain ending at C,
        // moving A reaches it past B, unless B carries a position-locked chain, which drops this
        // chain.
        for (Bone* b = end->parent; b && !done; b = b->parent) {
            if (b == moved) {
                ends.push_back(end);
                done = true;
            } else if (blocks(b)) {
                done = true;
            }
        }
        // The other direction: is the moved bone below the chain's end? Only this case sets below.
        for (Bone* b = moved ? moved->parent : nullptr; b && !done; b = b->parent) {
            if (b == end) {
                ends.push_back(end);
                below = true;
                done = true;
            } else if (blocks(b)) {
                done = true;
            }
        }
        // Neither walk met its bone or was blocked, so the end lies in another branch or is the
        // moved bone itself; it is collected as well.
        if (!done) ends.push_back(end);
    }
    if (ends.empty()) return false;
    // Stays false when no chain was collected, so it is true only beside a true result.
    if (noneBelow) *noneBelow = !below;
    return true;
}

int Figure::SetBoneInactive(Bone* bone, void*, void* active)
{
    // A non-null active argument means make active. The result is 1 only for a bone whose state
    // changed.
    const bool inactive = active == nullptr;
    if (!bone || bone->inactive == inactive) return 0;
    bone->inactive = inactive;
    return 1;
}

int Figure::FindFirstActiveBone(Bone* bone, void* found, void*)
{
    auto** out = static_cast<Bone**>(found);
    // The caller must set the pointer to null first: once it is filled, later bones are ignored,
    // which keeps the first one in visiting order.
    if (!bone || !out || *out || bone->inactive) return 0;
    *out = bone;
    return 1;
}

int Figure::FindFirstSelectedBoneCB(Bone* bone, void* found, void*)
{
    auto** out = static_cast<Bone**>(found);
    // Same contract as FindFirstActiveBone, with selection as the test.
    if (!bone || !out || *out || !bone->selected) return 0;
    *out = bone;
    return 1;
}
