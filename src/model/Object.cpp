/*
 * Keeps an object's components, materials and morph targets consistent while they are added,
 * grouped, copied and removed. Components are held in two structures: a name tree that owns them,
 * group members and bound components included, and a chain of the top-level ones.
 * ForEveryComponent works from the tree, while loops from FirstComponent meet top-level components
 * only. Morph targets have a tree and a chain of their own, are numbered from 1, and have their
 * changes carried into the components' offset records. Undo steps are recorded only while an undo
 * list is active.
 */
#include "model/Object.h"

#include "draw/DrawerRoles.h"
#include "draw/SelectionBox.h"
#include "model/UndoComList.h"
#include "model/UndoMorphTarget.h"
#include "foundation/OSLayer.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/ModifierCom.h"
#include "model/Project.h"

#include <algorithm>
#include <cerrno>
#include <vector>

Installed<MorphMenuChecks> theMorphMenuChecks;

namespace {

// Every component under c (itself, a group's members, a modifier's bound
// component), depth first.
template <class F>
void ForComponentAndParts(ComRec* c, F& f)
{
    if (!c) return;
    // f runs before the links of c are followed, so it may change the name, the owner and the tree
    // links, but must leave next and the children in place.
    f(c);
    for (ComRec* m = c->GetChildComponents(); m; m = m->NextComponent()) ForComponentAndParts(m, f);
    // A bound component is in no list, so the loop over the children cannot reach it.
    if (c->kind == SHAPE_MODIFIER) ForComponentAndParts(static_cast<ModifierCom*>(c)->boundComponent, f);
}

void CollectTreeItems(NamedItem* node, std::vector<ComRec*>& out)
{
    if (!node) return;
    // The order follows the shape of the tree, neither the names nor the chain, so callers must
    // not rely on it.
    out.push_back(static_cast<ComRec*>(node));
    CollectTreeItems(node->greater, out);
    CollectTreeItems(node->smaller, out);
}

std::vector<ComRec*> Chain(ComRec* first)
{
    std::vector<ComRec*> out;
    for (ComRec* c = first; c; c = c->NextComponent()) out.push_back(c);
    return out;
}

} // namespace

Object::Object(const char* name) : EditableScreen(name), morphTargets(std::make_unique<MorphTargetTree>())
{
    // Each stored view the object editor's preset of its type: a Front view
    // looks along the axis, whatever framing it gets later.
    for (int i = 0; i < kViewpointCount; i++) {
        viewpoints[i].Reset(1, i);
        viewpoints[i].perspective = i == kViewpointCount - 1;  // "Perspective"
    }
    SetLayerTable(std::make_unique<LayerTable>());
}

Object::~Object()
{
    // Materials and morph targets are gone by the time the components are destroyed, so a
    // component's destructor must not reach for either.
    FreeMaterialList(container.materials);
    currentMorphTarget = nullptr;
    morphTargets.reset();
    // The component name tree (a member) then destroys every component.
}

int Object::GetScreenKind() { return SCREEN_OBJECT; }
const char* Object::GetClassName() { return "Object"; }

template <class F>
int Object::ForEveryComponent(F f)
{
    // A snapshot: the operation may rename components in the tree.
    std::vector<ComRec*> all;
    // Taken from the tree so that group members and bound components are included. The snapshot
    // holds plain pointers, so f must not delete components.
    CollectTreeItems(container.components.root, all);
    int sum = 0;
    for (ComRec* c : all) sum += f(c);
    return sum;
}

int Object::DeselectAll()
{
    // The object's own flag counts too: a selected object with two components whose Deselect
    // returns true gives 3.
    int count = selectedFlag ? 1 : 0;
    selectedFlag = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent())
        if (c->Deselect()) count++;
    return count;
}

int Object::CountSelectable(int mode)
{
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->IsSelectableOfKind(SHAPE_ANY, mode, false);
    return n;
}

int Object::CountHidden()
{
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->IsHiddenOfKind(SHAPE_ANY);
    return n;
}

Animatable* Object::GetItems() { return FirstComponent(); }

void Object::AddStatistics(StatisticsCounters* counters)
{
    if (counters) Animatable::TreeAddStatistics(FirstComponent(), counters);
}

Material* Object::FindMaterial(const char* name) { return FindMaterialByName(container.materials, name); }
Material* Object::GetMaterials() { return container.materials; }

int32_t Object::AddMaterial(std::unique_ptr<Material> material)
{
    // A default material is refused and destroyed with the argument; any other is handed over to
    // the list by release().
    if (!material || material->isDefault) return 0;
    return AddMaterialToList(container.materials, material.release());
}

void Object::RemoveMaterial(const char* name)
{
    if (!name) return;
    const std::string kept = name;  // the name may be the material's own
    // Components are told while the material still exists, because they may hold pointers to it.
    Animatable::TreeMaterialDeleted(FirstComponent(), kept.c_str());
    RemoveMaterialFromList(container.materials, kept.c_str());
}

int32_t Object::RenameMaterial(const char* oldName, const char* newName)
{
    if (!oldName || !newName) return 0;
    // Copied because either name may be the text of the material or of a component, which the
    // renaming below overwrites while the names are still needed.
    const std::string from = oldName, to = newName;
    int32_t n = 0;
    if (Material* m = FindMaterial(from.c_str())) {
        m->SetName(to.c_str());
        n = 1;
    }
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->ReplaceMaterialName(from.c_str(), to.c_str());
    return n;
}

// Changes the entry in the material list only. The names held by the components are replaced
// separately, through RenameUsedMaterials.
bool Object::RenameOwnMaterial(const char* oldName, const char* newName)
{
    if (!oldName || !newName) return false;
    Material* m = FindMaterial(oldName);
    if (!m) return false;
    m->SetName(std::string(newName).c_str());  // the new name may be another's
    return true;
}

void Object::RenameUsedMaterials(const MaterialRenames& renames)
{
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) c->ReplaceMaterialNames(renames);
}

int Object::GlobalMaterialRenamed(Project*, const char* oldName, const char* newName)
{
    // If the object has its own material called oldName, its components are taken to mean that
    // one, and they do not follow the renaming of the global one.
    if (!oldName || !newName || FindMaterial(oldName)) return 0;
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->ReplaceMaterialName(oldName, newName);
    return n;
}

int Object::GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2)
{
    if (!box) return 0;
    const int n = GetComRecListBoundingBox(FirstComponent(), box, matrix, mode != 0, flag1 != 0, flag2 != 0);
    // With nothing to measure the box becomes all zeros, which looks like a point at the origin;
    // only the returned 0 tells the two apart.
    if (n == 0) std::fill(box, box + 6, 0.0f);
    return n;
}

int Object::CheckRenderRebuild()
{
    return ForEveryComponent([](ComRec* c) { return c->CheckRenderRebuild(nullptr, nullptr); });
}

void Object::Draw(Draw3D* drawer, int shadingMode, int pass)
{
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) c->Draw(drawer, shadingMode, pass);
}

void Object::ResolveMaterials(Project* project)
{
    Animatable::TreeResolveMaterials(FirstComponent(), project ? project->globalMaterials : nullptr,
                                     container.materials);
}

void Object::ResolveObjectReferences(Project* project)
{
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) c->ResolveObjectReferences(project);
}

void Object::ResolveFigureReferences(Project*) {}
void Object::ResolveSequenceReferences(Project*) {}

int Object::ReportMissingReferences(bool* keepAsking)
{
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->CountMissingObjects(keepAsking);
    return n;
}

int Object::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    return Animatable::TreeCountObjectReferences(FirstComponent(), referenced, ask);
}

int Object::CountMaterialReferences(Material* material, bool* ask)
{
    return Animatable::TreeCountMaterialReferences(FirstComponent(), material, ask);
}

void Object::DropDanglingObjectReferences(Project*) {}

ComRec* Object::FirstComponent() const { return static_cast<ComRec*>(container.components.first); }

// ---- Copy and selection ----

std::unique_ptr<Object> Object::Clone()
{
    auto copy = std::make_unique<Object>(GetName());
    ComRec* clones = CloneComRecList(FirstComponent(), false);
    NameTree& tree = copy->container.components;
    // Every clone, group members and bound components too, enters the copy's
    // tree: the tree owns them, and only there do their names stay unique.
    auto enter = [&](ComRec* c) {
        c->greater = c->smaller = nullptr;
        // If the tree refuses the name, the component gets a unique one made from its kind, so a
        // clone's name can differ from its source's.
        if (!tree.Insert(c)) {
            c->SetName(tree.UniqueName(c->GetKindName()).c_str());
            tree.Insert(c);
        }
        c->owner = &copy->container;
    };
    while (clones) {
        ComRec* c = clones;
        clones = c->NextComponent();
        // Cut from the chain of clones before it is appended to the copy's. Only top-level clones
        // join that chain; their parts stay linked from the group or modifier.
        c->next = nullptr;
        ForComponentAndParts(c, enter);
        AppendToItemChain(tree.first, static_cast<NamedItem*>(c));
    }
    copy->MergeMaterials(container.materials, CurrentProject);
    // The clones still point at this object's materials: look them up again
    // in the copy's own.
    copy->ResolveMaterials(CurrentProject);
    // Targets are numbered as they arrive and this chain is in number order, so each copy gets the
    // number of its source, provided the source's numbers run without gaps.
    for (MorphTarget* t = morphTargets->FirstTarget(); t; t = t->NextTarget())
        copy->AddMorphTarget(new MorphTarget(t->GetName()));
    return copy;
}

int Object::SelectAll()
{
    int count = selectedFlag ? 0 : 1;
    selectedFlag = 1;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent())
        if (c->Select()) count++;
    return count;
}

int Object::InvertSelection()
{
    int n = 0;
    // n advances with the chain, so the result is the number of top-level components, not of those
    // now selected.
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent(), n++) {
        if (c->IsSelected())
            c->Deselect();
        else
            c->Select();
    }
    return n;
}

void Object::DrawSelectionBox(bool highlighted)
{
    float box[6];
    if (!theDrawers.current || GetComRecListBoundingBox(FirstComponent(), box, nullptr, false, false, false) <= 0)
        return;
    ::DrawSelectionBox(theDrawers.current, {box[0], box[1], box[2]}, {box[3], box[4], box[5]},
                       GroupCom::GetGroupBoxColor(highlighted));
}

// ---- Components ----

void Object::EnterInNameTree(ComRec* c)
{
    NameTree& tree = container.components;
    // A name that is present and free is kept; otherwise a unique one is made from the kind. This
    // is settled before Insert, so that Insert meets no duplicate.
    if (c->name.empty() || tree.Find(c->GetName())) c->SetName(tree.UniqueName(c->GetKindName()).c_str());
    tree.Insert(c);
    c->owner = &container;
}

void Object::RecomputeUsedLayers()
{
    LayerTable* table = GetLayerTable();
    if (!table) return;
    // Built anew rather than adjusted, because after a deletion another component may still be
    // using the same layer.
    uint32_t mask = 0;
    Animatable::ForEachInTree(FirstComponent(), &Animatable::AddLayerToMaskCallback, &mask, nullptr);
    table->SetUsedMask(static_cast<int32_t>(mask));
}

void Object::AddComponent(ComRec* c)
{
    if (!c) return;
    changeCounter++; // named objects that instance this one rebuild
    // The component must not be in the tree already: clearing its links would cut off the branches
    // below it. Clearing next also means that exactly one component is added, which is why
    // AddComponents saves the link first.
    c->next = c->greater = c->smaller = nullptr;
    EnterInNameTree(c);
    AppendToItemChain(container.components.first, static_cast<NamedItem*>(c));
    // A component from elsewhere may bring offsets for targets this object does not have; each
    // such name gets a new target with the next number.
    for (auto* r = static_cast<MorphTargetOffsets*>(c->GetMorphTargetOffsets()); r; r = r->NextRecord())
        if (!morphTargets->Find(r->GetName())) AddMorphTarget(new MorphTarget(r->GetName()));
    RecomputeUsedLayers();
    c->UpdateLayerState(GetLayerTable());
    if (UndoList* undo = GetActiveUndoList()) undo->Add(std::make_unique<UndoAddCom>(this, c));
}

void Object::AddComponents(ComRec* chain)
{
    while (chain) {
        ComRec* c = chain;
        chain = c->NextComponent();
        c->next = nullptr;
        AddComponent(c);
    }
}

void Object::DeleteComponent(ComRec* c)
{
    if (!c) return;
    changeCounter++; // named objects that instance this one rebuild
    c->RemoveFromList(&container.components.first);
    const bool held = container.components.Remove(c);
    // With an undo list active the component stays alive for the undo step. Without one it is
    // deleted here, but only if this object's tree really held it.
    if (UndoList* undo = GetActiveUndoList())
        undo->Add(std::make_unique<UndoDeleteCom>(this, c));
    else if (held)
        delete c;
    RecomputeUsedLayers();
}

void Object::GiveDefaultName(ComRec* c)
{
    if (c) c->SetName(container.components.UniqueName(c->GetKindName()).c_str());
}

void Object::AddComponentList(ComRec* first, GroupCom* group)
{
    for (ComRec* c = first; c;) {
        ComRec* following = c->NextComponent();
        c->next = nullptr;
        if (c->kind == SHAPE_GROUP) {
            auto* g = static_cast<GroupCom*>(c);
            // The members are detached before the group is added, then added one at a time by the
            // recursive call, so that each enters the name tree before it is linked back into g.
            ComRec* members = g->members;
            g->members = nullptr;
            AddComponent(g);
            AddComponentList(members, g);
        } else if (c->kind == SHAPE_MODIFIER) {
            auto* m = static_cast<ModifierCom*>(c);
            ComRec* bound = m->boundComponent;
            // Cleared because Bind does nothing for a component that is bound already, which would
            // leave it in the top-level list after the AddComponent below.
            m->boundComponent = nullptr;
            m->deformedMesh.reset();
            m->rebuild = 1;
            AddComponent(m);
            if (bound) {
                // The bound component has to pass through the top level: this enters it in the
                // name tree, and Bind then takes it off the chain again.
                AddComponent(bound);
                if (UndoList* undo = GetActiveUndoList())
                    undo->Add(std::make_unique<UndoBindUnbindModifier>(this, bound, m, 1));
                m->Bind(this, bound);
            }
        } else {
            AddComponent(c);
        }
        // For a group G with members a and b, G is added first, then a is added at top level and
        // moved into G, then b likewise. A nested group is moved with its own members already
        // inside.
        if (group) MoveComponentIntoGroup(c, group);
        c = following;
    }
}

void Object::MoveComponentIntoGroup(ComRec* c, GroupCom* group)
{
    if (!c || !group) return;
    changeCounter++; // named objects that instance this one rebuild
    if (!container.components.Contains(c)) AddComponent(c);
    if (UndoList* undo = GetActiveUndoList()) undo->Add(std::make_unique<UndoAddComToGroup>(this, group, c));
    // Only the chain changes. The component stays in the name tree, which goes on owning it while
    // it is in the group.
    c->RemoveFromList(&container.components.first);
    group->AddMember(c);
}

void Object::MoveComponentOutOfGroup(ComRec* c, GroupCom* group)
{
    if (!c || !group) return;
    changeCounter++; // named objects that instance this one rebuild
    if (UndoList* undo = GetActiveUndoList())
        undo->Add(std::make_unique<UndoRemoveComFromGroup>(this, group, c));
    group->RemoveMember(c);
    // The component goes to the end of the top-level chain, not to its former place. Its placement
    // is left alone, so a caller that wants it to stay put applies the group's placement
    // beforehand, as UngroupSelected does.
    AppendToItemChain(container.components.first, static_cast<NamedItem*>(c));
}

int Object::GroupSelected(int)
{
    int count = 0;
    GroupCom* group = nullptr;
    // Walks a snapshot because the loop takes components off the chain and appends the new group
    // to it; a live walk would lose its way or meet the group itself.
    for (ComRec* c : Chain(FirstComponent())) {
        if (!c->IsSelected() || c->layerLocked) continue;
        c->Deselect();
        count++;
        if (!group) {
            group = new GroupCom;
            // The group is created with the first component that qualifies and takes its layer,
            // limited to 0..7: a layer of 9 gives 7.
            group->SetLayer(std::clamp(c->layer, 0, 7));
            AddComponent(group);
        }
        c->RemoveFromList(&container.components.first);
        MoveComponentIntoGroup(c, group);
    }
    if (!group) return 0;
    // The group's origin goes to the centre of the members' box; the members
    // move back by as much, so that nothing moves in the object.
    float box[6];
    if (group->GetMeshBounds(box)) {
        // For a box from (0, 0, 0) to (10, 4, 2) the centre is (5, 2, 1): the group moves by that,
        // while its stored box and its members move by (-5, -2, -1).
        const Point3 centre = Point3{box[0] + box[3], box[1] + box[4], box[2] + box[5]} * 0.5f;
        group->Translate(centre);
        for (int i = 0; i < 3; i++) {
            group->box[i] -= centre[i];
            group->box[i + 3] -= centre[i];
        }
        for (ComRec* m = group->members; m; m = m->NextComponent()) m->Translate(-centre);
    }
    group->Select();
    return count;
}

int Object::UngroupSelected()
{
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->IsSelectableOfKind(SHAPE_GROUP, 0, false);
    if (n == 0) return 0;
    // CollectSelectedComRecs fills a plain array, so the counting loop above must ask for the same
    // kind, mode and flag, or the size would not match what is written.
    std::vector<ComRec*> groups(n);
    CollectSelectedComRecs(FirstComponent(), groups.data(), SHAPE_GROUP, 0, false);
    for (ComRec* g : groups) {
        auto* group = static_cast<GroupCom*>(g);
        // The head is read again each time, because every move takes the current first member out
        // of the group.
        while (ComRec* m = group->members) {
            // The group's placement goes into the member while the group still exists; without it
            // the member would jump when it leaves the group's frame.
            m->ApplyPlacement(group->GetBase());
            MoveComponentOutOfGroup(m, group);
        }
        // The group is empty by now, so no member goes with it.
        DeleteComponent(group);
    }
    return n;
}

void Object::ReplaceInNameTree(ComRec* old, ComRec* replacement)
{
    // The old component goes first, which frees its name for the replacement to keep. It is not
    // deleted, so the caller becomes responsible for it, and also for exchanging the two in the
    // chain or group, which is not touched here.
    container.components.Remove(old);
    if (replacement) {
        replacement->greater = replacement->smaller = nullptr;
        EnterInNameTree(replacement);
    }
}

// ---- Morph targets ----

std::unique_ptr<MorphTarget> Object::NewMorphTarget() const
{
    // The name is unique among the targets held now; the new target stays outside the object until
    // AddMorphTarget takes it.
    return std::make_unique<MorphTarget>(morphTargets->UniqueNameFromFormat("morph%02d", 1).c_str());
}

bool Object::AddMorphTarget(MorphTarget* target)
{
    if (!target) return false;
    target->next = target->greater = target->smaller = nullptr;
    // On a name already in use nothing changes and the caller still owns the target; on success
    // the tree owns it.
    if (!morphTargets->Insert(target)) return false;
    // The number is the next one, not a former one: a target removed as number 2 of 4 comes back
    // as number 4.
    target->number = ++morphTargetCount;
    AppendToItemChain(morphTargets->first, static_cast<NamedItem*>(target));
    // A removed target coming back brings its components' offsets with it.
    for (MorphTarget::SetAside& kept : target->setAside) {
        // Components are found by name. Offsets whose component is not in the tree stay behind and
        // are freed by the clear below.
        auto* c = static_cast<ComRec*>(container.components.Find(kept.component.c_str()));
        if (c && kept.offsets) c->AddMorphTargetOffsets(kept.offsets.release());
    }
    target->setAside.clear();
    return true;
}

bool Object::RemoveMorphTarget(MorphTarget* target)
{
    if (!target || !morphTargets->Contains(target)) return false;
    // Closes the gap in the numbering: when 2 of 1..4 goes, 3 and 4 become 2 and 3.
    for (MorphTarget* t = morphTargets->FirstTarget(); t; t = t->NextTarget())
        if (t != target && t->number > target->number) t->number--;
    morphTargetCount--;
    // Editing ends while the target is still in the tree and before its offsets are copied, so the
    // components can finish with it first.
    if (target == currentMorphTarget) SetCurrentMorphTarget(nullptr);
    const std::string name = target->GetName();
    target->setAside.clear();
    ForEveryComponent([&](ComRec* c) {
        // The record is copied before DeleteMorphTarget is called on the component, as
        // AddMorphTarget needs the offsets to bring the target back.
        for (auto* r = static_cast<MorphTargetOffsets*>(c->GetMorphTargetOffsets()); r; r = r->NextRecord())
            if (name == r->GetName()) target->setAside.push_back({c->GetName(), r->Clone()});
        return c->DeleteMorphTarget(this, const_cast<char*>(name.c_str()));
    });
    target->RemoveFromList(&morphTargets->first);
    // The target leaves the tree without being deleted, so from here on the caller owns it,
    // together with the offsets set aside in it.
    morphTargets->Remove(target);
    return true;
}

bool Object::RenameMorphTarget(const char* oldName, const char* newName)
{
    MorphTarget* target = morphTargets->FindTarget(oldName);
    if (!target || !newName) return false;
    const std::string from = target->GetName(), to = newName;
    // Answered before the search for a clash, which would otherwise find the target itself and
    // report failure.
    if (from == to) return true;
    // Checked first: the components' records must not take a name that the
    // target itself cannot have.
    if (morphTargets->Find(to.c_str())) return false;
    // Holds pointers into from and to, so it is valid only during this call; a component has to
    // copy the new name.
    MorphTargetRename rename{from.c_str(), to.c_str()};
    ForEveryComponent([&](ComRec* c) { return c->RenameMorphTarget(this, &rename); });
    return morphTargets->Rename(target, to.c_str());
}

void Object::SwitchMorphTarget(MorphTarget* target)
{
    // A target that does not belong to this object is treated as none, which just ends the current
    // editing.
    if (target && !morphTargets->Contains(target)) target = nullptr;
    if (MorphTarget* ending = currentMorphTarget) {
        // The old target is ended in every component before any of them starts the new one.
        // Choosing the current target again therefore ends it and starts it afresh.
        ForEveryComponent([&](ComRec* c) { return c->EndEditMorphTarget(this, ending); });
        currentMorphTarget = nullptr;
    }
    if (target) {
        ForEveryComponent([&](ComRec* c) { return c->AddMorphTarget(this, target); });
        currentMorphTarget = target;
    }
}

void Object::SetCurrentMorphTarget(MorphTarget* target)
{
    if (UndoList* undo = GetActiveUndoList())
        undo->Add(std::make_unique<UndoSetMorphTarget>(this, currentMorphTarget, target));
    SwitchMorphTarget(target);
    for (int32_t i = 1; i <= morphTargetCount; i++) {
        // Menu items follow the target numbers, so target 2 has the item kMorphMenuTargetBase + 2.
        // At most one is checked, and with no current target each one is cleared.
        const bool checked = currentMorphTarget && currentMorphTarget->number == i;
        if (!theMorphMenuChecks->CheckMorphMenuItem(kMorphMenuTargetBase + i, checked) && OS())
            OS()->utils->ReportError(errno);
    }
    // Switching can change the shape of the meshes, so the stored bounds are computed again, for
    // group members and bound components too.
    ForEveryComponent([](ComRec* c) { return c->UpdateBounds(); });
}

// Makes the same switch and refreshes the bounds as SetCurrentMorphTarget does, but records no
// undo step and leaves the menu checks as they are.
void Object::SelectMorphTargetQuietly(MorphTarget* target)
{
    SwitchMorphTarget(target);
    ForEveryComponent([](ComRec* c) { return c->UpdateBounds(); });
}
