/*
 * Lets a list of components act as one: most operations run the same call on each member and add
 * up the integer results, with a check on selection, visibility or editability in front where one
 * applies. Rectangle selection, facing and silhouettes first combine the incoming matrix with the
 * group's base placement, so members work in coordinates relative to the group. The cached box
 * goes stale when members change; operations then either set the rebuild flag or refresh the box
 * at once. Conversions can swap a member for a new component, which has to be done in the member
 * chain and in the owning object alike.
 */
#include "model/GroupCom.h"

#include "foundation/ProgramSwitches.h"
#include "model/ComponentDialogs.h"
#include "draw/DrawerRoles.h"
#include "draw/SelectionBox.h"
#include "model/UndoComRec.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include <vector>

namespace {

// Runs f on every member, the next one taken first (f may unlink it).
template <class F>
void ForMembers(ComRec* members, F&& f)
{
    // Reading the link before the call lets f unlink or even delete m. It must leave the following
    // member alone, though, since that pointer is already held; a component f links in directly
    // behind m is not visited.
    for (ComRec* m = members; m;) {
        ComRec* following = m->NextComponent();
        f(m);
        m = following;
    }
}

// No early exit: each member gets the call even after a nonzero result, so calls made for their
// side effects reach the whole list. An empty list gives 0.
template <class F>
int SumMembers(ComRec* members, F&& f)
{
    int sum = 0;
    ForMembers(members, [&](ComRec* m) { sum += f(m); });
    return sum;
}

} // namespace

// The kind is more than a label: SelectCounting and DeselectCounting cast a member to GroupCom on
// the strength of it.
GroupCom::GroupCom() { kind = SHAPE_GROUP; }

GroupCom::~GroupCom()
{
    // The object's name tree owns the members.
    members = nullptr;
}

NamedItem* GroupCom::GetSubItems() { return members; }
ComRec* GroupCom::GetChildComponents() { return members; }
const char* GroupCom::GetClassName() { return "GroupCom"; }
const char* GroupCom::GetKindName() { return "group"; }

GroupCom* GroupCom::Clone()
{
    auto* copy = new GroupCom;
    CopyCommon(copy);
    std::copy(box, box + 6, copy->box);
    copy->members = CloneComRecList(members, false);
    // The clones must name the copy as their group, so that no member of the copy refers back to
    // the source group.
    for (ComRec* m = copy->members; m; m = m->NextComponent()) m->parentGroup = copy;
    return copy;
}

void GroupCom::ResolveObjectReferences(Project* project)
{
    ForMembers(members, [&](ComRec* m) { m->ResolveObjectReferences(project); });
}

void GroupCom::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    ComRec::ResolveMaterials(projectMaterials, objectMaterials);
    ForMembers(members, [&](ComRec* m) { m->ResolveMaterials(projectMaterials, objectMaterials); });
}

// A selected group turns force on for itself and its members, even when the caller passed false.
void GroupCom::MarkMaterialsUsed(bool force)
{
    force = force || selected;
    ComRec::MarkMaterialsUsed(force);
    TreeMarkMaterialsUsed(members, force);
}

int GroupCom::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    return TreeCountObjectReferences(members, referenced, ask);
}

int GroupCom::CountMaterialReferences(Material* wanted, bool* ask)
{
    return TreeCountMaterialReferences(members, wanted, ask);
}

// Nested groups are called through SelectCounting because Select answers only true or false and
// would lose their count. An unselected group holding an unselected group of two unselected meshes
// gives 1 + (1 + 2) = 4.
int GroupCom::SelectCounting()
{
    int count = selected ? 0 : 1;
    selected = 1;
    ForMembers(members, [&](ComRec* m) { count += m->kind == SHAPE_GROUP ? static_cast<GroupCom*>(m)->SelectCounting()
                                                                         : (m->Select() ? 1 : 0); });
    return count;
}

int GroupCom::DeselectCounting()
{
    int count = selected ? 1 : 0;
    selected = 0;
    ForMembers(members, [&](ComRec* m) {
        count += m->kind == SHAPE_GROUP ? static_cast<GroupCom*>(m)->DeselectCounting() : (m->Deselect() ? 1 : 0);
    });
    return count;
}

// True as soon as the group or anything in it changed, so an already selected group still answers
// true when one of its members was not selected.
bool GroupCom::Select() { return SelectCounting() != 0; }
bool GroupCom::Deselect() { return DeselectCounting() != 0; }

// The early returns for hidden groups and layers come before any shared state is touched. Once
// DrawSetup succeeds there must be no return before the end, where the pick is closed, the matrix
// popped and the options put back.
void GroupCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer || hidden) return;
    const PassLayers layers(drawer);
    if (!layers.Shows(GetLayer())) return;

    ComponentDrawOptions& options = theComponentDrawOptions;
    // The options are shared by all drawing, and members read them while they draw. This copy
    // serves both to put back the three changed fields and to recall whether the caller wanted
    // bounding boxes.
    const ComponentDrawOptions saved = options;
    if (selected) options.drawAsSelected = true;
    options.boundingBoxes = false;
    auto restore = [&] {
        options.drawAsSelected = saved.drawAsSelected;
        options.boundingBoxes = saved.boundingBoxes;
        options.showAxis = saved.showAxis;
    };
    // On failure only the options are put back; PopMatrix belongs to a setup that succeeded.
    if (!DrawSetup(drawer, passKind)) {
        restore();
        return;
    }

    const int mode = theDrawers.pickMode;
    const bool onLockedLayer = layers.Locked(GetLayer());
    bool pickChanged = false;
    bool skip = false;
    if (mode == kPickComponents) {
        // A hit on any member names the group.
        if (BeginComponentPick(drawer, this, SHAPE_GROUP)) {
            // The members draw under mode 1 while the group's pick is open; the earlier mode is
            // kept in a local and put back after the pick ends.
            theDrawers.pickMode = 1;
            pickChanged = true;
            // On a locked layer the members are left out, but the pick just begun is still ended
            // below, so begin and end stay paired.
            skip = onLockedLayer;
        }
    } else if (mode == 9 || mode == 10 || mode == 11) {
        // These modes open no pick for the group; they only leave out members on a locked layer.
        // In the remaining modes a locked layer does not stop drawing.
        skip = onLockedLayer;
    }

    if (!skip) {
        options.showAxis = false;
        ForMembers(members, [&](ComRec* m) {
            const uint8_t own = m->highlight;
            // In pass kind 0 a highlighted group lends its flag to each member for the length of
            // the call, then gives the member its own back. A group without highlight leaves the
            // members' flags as they are.
            const bool lend = highlight && passKind == 0;
            if (lend) m->SetDisplayFlag(highlight);
            m->Draw(drawer, passKind, pass);
            if (lend) m->SetDisplayFlag(own);
        });
        // The box is drawn once, in the last pass, after the members. The test reads the saved
        // option because the live one was switched off above to keep members from drawing boxes of
        // their own.
        if (pass == kLastDrawPass && passKind != 0 && ((selected && saved.boundingBoxes) || highlight)) {
            // The box is in the group's base frame, so it has to be current and drawn before the
            // matrix is popped.
            if (rebuild) UpdateBounds();
            DrawSelectionBox(drawer, Point3{box[0], box[1], box[2]}, Point3{box[3], box[4], box[5]},
                             GetGroupBoxColor(highlight != 0));
        }
    }

    if (pickChanged) {
        EndComponentPick(drawer);
        theDrawers.pickMode = mode;
    }
    drawer->PopMatrix();
    restore();
}

uint32_t GroupCom::GetGroupBoxColor(bool highlighted)
{
    if (highlighted) return 0x0084FF;                         // (255, 132, 0)
    if (Diagnostics.useManualBackground) return 0x00F0F0;     // (240, 240, 0)
    return 0xFFFFFF;
}

void GroupCom::Build()
{
    // Members are built first because the box is measured from their geometry.
    ForMembers(members, [](ComRec* m) { m->Build(); });
    // With no matrix and all three filters off, hidden and unselected members count towards the
    // box too.
    GetComRecListBoundingBox(members, box, nullptr, false, false, false);
    rebuild = 0;
}

int GroupCom::EditProperties(UndoList* undo)
{
    // The record is made before the dialog opens so that it holds the state before the edit. On
    // Cancel it is simply dropped and the undo list stays as it was.
    std::unique_ptr<UndoEditGroupCom> record;
    if (undo) record = std::make_unique<UndoEditGroupCom>(this);
    if (!theComponentDialogs->EditGroup(this)) return 0;
    if (record) {
        // The move leaves record empty, so the pointer is taken first; the state after the edit is
        // then captured in the record the list now holds.
        UndoEditGroupCom* kept = record.get();
        undo->Add(std::move(record));
        kept->CaptureAfter(this);
    }
    return 1;
}

int GroupCom::GetBoundsUnderMatrix(float out[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                   bool selectedElementsOnly)
{
    const int count = GetComRecListBoundingBox(members, out, matrix, skipHidden, onlySelected, selectedElementsOnly);
    rebuild = 0;
    return count;
}

// Refreshes the box alone, without building the members as Build does, and returns the count from
// the list helper.
int GroupCom::UpdateBounds()
{
    const int count = GetComRecListBoundingBox(members, box, nullptr, false, false, false);
    rebuild = 0;
    return count;
}

bool GroupCom::GetMeshBounds(float out[6])
{
    // A stale group is rebuilt members and all, not just measured again, before the box is handed
    // out.
    if (rebuild) Build();
    std::copy(box, box + 6, out);
    return true;
}

void GroupCom::SetProject(Project* project)
{
    ForMembers(members, [&](ComRec* m) { m->SetProject(project); });
}

int GroupCom::CountMissingObjects(bool* ask)
{
    return SumMembers(members, [&](ComRec* m) { return m->CountMissingObjects(ask); });
}

void GroupCom::RenameMaterial(const char* oldName, const char* newName)
{
    ForMembers(members, [&](ComRec* m) { m->RenameMaterial(oldName, newName); });
    ComRec::RenameMaterial(oldName, newName);
}

int GroupCom::MarkTexturesUsed()
{
    return ComRec::MarkTexturesUsed() + SumMembers(members, [](ComRec* m) { return m->MarkTexturesUsed(); });
}

void GroupCom::ResolveTextures(Project* project)
{
    ForMembers(members, [project](ComRec* m) { m->ResolveTextures(project); });
}

int GroupCom::DeselectIfUneditable()
{
    // An editable group stops here and does not ask its members. Otherwise the group drops its own
    // selection and each member decides for itself.
    if (IsEditable()) return 0;
    int count = selected ? 1 : 0;
    selected = 0;
    return count + SumMembers(members, [](ComRec* m) { return m->DeselectIfUneditable(); });
}

void GroupCom::SetMaterialName(const char* text)
{
    ComRec::SetMaterialName(text);
    ForMembers(members, [&](ComRec* m) { m->SetMaterialName(text); });
}

int GroupCom::GetMaterialName(const char** out)
{
    *out = nullptr;
    // The first member's name is the answer and the rest are compared with it; no name against
    // some name counts as a difference. Names red, red, blue give red and 1. A nested group that
    // reports several makes the result 1 as well, and an empty group gives null and 0.
    int several = 0;
    bool first = true;
    ForMembers(members, [&](ComRec* m) {
        const char* memberName = nullptr;
        if (m->GetMaterialName(&memberName)) several = 1;
        if (first) {
            *out = memberName;
            first = false;
        } else if ((memberName == nullptr) != (*out == nullptr) ||
                   (memberName && *out && std::string(memberName) != *out)) {
            several = 1;
        }
    });
    return several;
}

void GroupCom::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    ComRec::SetMaterial(newMaterial, undo, keepMesh);
    ForMembers(members, [&](ComRec* m) { m->SetMaterial(newMaterial, undo, keepMesh); });
}

int GroupCom::ProjectTextureCoordinates(const TexGen* generator, Object* object, UndoList* undo, int allFaces)
{
    const int sum = SumMembers(members, [&](ComRec* m) {
        // A selected member is projected over all its faces, whatever the caller asked for; the
        // others follow allFaces.
        return m->ProjectTextureCoordinates(generator, object, undo, allFaces || m->selected);
    });
    rebuild = 1;
    return sum;
}

// The group answers for itself alone, kind 0 standing for any kind. CollectSelected applies the
// same tests, so the two must change together.
int GroupCom::IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected)
{
    if (mode != 0 || !IsEditable()) return 0;
    return (selected || includeUnselected) && (wantedKind == 0 || wantedKind == SHAPE_GROUP);
}

void GroupCom::BaseFrameMatrix(Float4x4& out, bool withExtra) const
{
    RotationMatrixOf(base.orientation, out);
    // The left factor applies first: the rotation, then the extra matrix. The extra matrix is left
    // out during a pivot drag.
    if (withExtra && extraMatrix && !PivotDragActive) out = Float4x4::Multiply(out, *extraMatrix);
    // Added rather than assigned, because the extra matrix may already have put a translation in
    // these elements.
    out.m[12] += base.origin.x;
    out.m[13] += base.origin.y;
    out.m[14] += base.origin.z;
}

// Turns a point out of the group's frame, applies the matrix and turns it back. The base origin
// plays no part, so a translation is only rotated: if the group's rotation carries x onto y, a
// move by (0, 5, 0) becomes (5, 0, 0).
void GroupCom::CarryIntoFrame(const Float4x4& matrix, Float4x4& out) const
{
    Float4x4 rotation, inverse;
    RotationMatrixOf(base.orientation, rotation);
    RotationMatrixOf(base.orientation.Inverse(), inverse);
    out = Float4x4::Multiply(Float4x4::Multiply(rotation, matrix), inverse);
}

int GroupCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    std::unique_ptr<UndoEditGroupCom> record;
    if (undo) record = std::make_unique<UndoEditGroupCom>(this);
    // The group is transformed between making its record and capturing the state after, so the
    // record spans just this change.
    TransformAboutPivot(matrix);
    if (record) {
        record->CaptureAfter(this);
        undo->Add(std::move(record));
    }

    int sum = 0;
    ForMembers(members, [&](ComRec* m) {
        // Placed so that the member's own pivot step lands it where the
        // matrix carries it.
        std::unique_ptr<UndoEditComRec> memberRecord;
        if (undo) memberRecord = std::make_unique<UndoEditComRec>(m);
        const Point3 p = m->pivot.origin;
        // With a scale of 2, a pivot at x = 1 and a base at x = 3 this gives 2 + 6 - 1 = 7. The
        // pivot is read before the member's own ScaleSelected runs, which may move it.
        m->base.origin = matrix.TransformPoint(p) + matrix.TransformPoint(m->base.origin) - p;
        m->rebuild = 1;
        if (memberRecord) {
            memberRecord->CaptureAfter(m);
            undo->Add(std::move(memberRecord));
        }
        sum += m->ScaleSelected(matrix, undo);
    });

    if (undo) {
        // Nothing about the group changes between making this record and capturing it; its place
        // is what counts. With a group record on either side of the members' records, one comes
        // last whether they are walked forwards or backwards.
        auto closing = std::make_unique<UndoEditGroupCom>(this);
        closing->CaptureAfter(this);
        undo->Add(std::move(closing));
    }
    if (sum) rebuild = 1;
    return sum;
}

int GroupCom::TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo)
{
    if (hidden) return 0;
    const int sum = TransformPointsComRecList(members, matrix, allPoints, hook, undo);
    // The box is marked stale only when a member reports a change.
    if (sum) rebuild = 1;
    return sum;
}

int GroupCom::TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo)
{
    Float4x4 local;
    // Members are stored relative to the group's base frame, so they get the matrix as seen from
    // there. A nested group carries it on into its own frame in turn.
    CarryIntoFrame(matrix, local);
    const bool recordGroup = undo && IsSelectedAndEditable();
    if (recordGroup) {
        // This record holds the same state before and after; it opens the bracket around the
        // members' records that the closing one below completes.
        auto record = std::make_unique<UndoEditGroupCom>(this);
        record->CaptureAfter(this);
        undo->Add(std::move(record));
    }
    int changed = 0;
    ForMembers(members, [&](ComRec* m) {
        // Counts members that changed, not the sum of their results, so a member adds at most 1.
        if (m->TransformShape(local, xScale, yScale, flag, undo)) changed++;
        if (m->selected && undo) {
            auto record = std::make_unique<UndoEditComRec>(m);
            m->TransformPivotOfMesh(local);
            m->TransformBaseOfMesh(local);
            record->CaptureAfter(m);
            undo->Add(std::move(record));
        }
    });
    if (recordGroup) {
        auto closing = std::make_unique<UndoEditGroupCom>(this);
        closing->CaptureAfter(this);
        undo->Add(std::move(closing));
    }
    if (changed) rebuild = 1;
    return changed;
}

bool GroupCom::HasEditablePoints()
{
    for (ComRec* m = members; m; m = m->NextComponent())
        if (m->HasEditablePoints()) return true;
    return false;
}

// Moves the base origin while the members shift the opposite way, so the geometry stays where it
// is. For an unturned group, an identity matrix and a point of (2, 0, 0), the base gains 2 in x,
// each member moves by -2, and a box from 0 to 10 becomes -2 to 8.
int GroupCom::MoveWithUndo(const Float4x4& matrix, const Point3& point, UndoList*)
{
    if (!IsEditable()) return 0;
    base.origin += point;
    Point3 local;
    // The members live in the turned frame, so the offset has to be turned back before it is
    // applied to them.
    base.orientation.Inverse().RotatedVector(local, point);
    const Point3 d = matrix.TransformPoint(local);
    ForMembers(members, [&](ComRec* m) { m->Translate(-d); });
    // Minimum and maximum corners shift together with the members, which keeps the cached box
    // right without measuring again.
    for (int k = 0; k < 3; k++) {
        box[k] -= d[k];
        box[3 + k] -= d[k];
    }
    return 1;
}

ComRec* GroupCom::GetIfSelectedOfKind(int32_t wantedKind)
{
    return selected && (wantedKind == 0 || wantedKind == SHAPE_GROUP) ? this : nullptr;
}

// The count is both the next free slot and the running total, so several components can append to
// one array. The caller must provide the room; nothing here checks it.
void GroupCom::CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected)
{
    if (mode != 0 || !IsEditable()) return;
    if ((selected || includeUnselected) && (wantedKind == 0 || wantedKind == SHAPE_GROUP)) array[(*count)++] = this;
}

int GroupCom::RecomputeNormals(bool forced)
{
    // As with marking materials, a selected group forces the work on all its members.
    forced = forced || selected;
    return SumMembers(members, [&](ComRec* m) { return m->RecomputeNormals(forced); });
}

int GroupCom::MatchMaterialName(Material* candidate, UndoList* undo)
{
    return ComRec::MatchMaterialName(candidate, undo) +
           SumMembers(members, [&](ComRec* m) { return m->MatchMaterialName(candidate, undo); });
}

int GroupCom::ReplaceMaterialName(const char* oldName, const char* newName)
{
    return ComRec::ReplaceMaterialName(oldName, newName) +
           SumMembers(members, [&](ComRec* m) { return m->ReplaceMaterialName(oldName, newName); });
}

void GroupCom::ReplaceMaterialNames(const MaterialRenames& renames)
{
    // Renaming the group's own name passes it to the members between their
    // renames: then they go one rename at a time.
    if (renames.Touches(materialName)) ComRec::ReplaceMaterialNames(renames);
    else ForMembers(members, [&](ComRec* m) { m->ReplaceMaterialNames(renames); });
}

int GroupCom::ConvertMembers(Object* object, bool force, int (ComRec::*convert)(Object*, ComRec**, bool))
{
    // Selected as a whole, the group converts every member, layer lock or not.
    const bool memberForce = (selected && !hidden && !locked && !layerHidden) || force;
    // The loop works on a copy of the list because converted components are moved into the group
    // as it runs; walking the live chain could lose its place or meet the new ones.
    std::vector<ComRec*> original;
    for (ComRec* m = members; m; m = m->NextComponent()) original.push_back(m);
    int sum = 0;
    for (ComRec* m : original) {
        ComRec* made = nullptr;
        // The call through the member pointer is still virtual, so a nested group runs its own
        // conversion and converts its members inside itself.
        sum += (m->*convert)(object, &made, memberForce);
        // Without a new component there is nothing to swap, and without an object nothing can
        // carry out the swap; the member then stays in the group.
        if (!made || !object) continue;
        // The old member leaves the group before it is deleted, so the chain never holds a deleted
        // component.
        object->MoveComponentOutOfGroup(m, this);
        m->ApplyPlacement(base);
        object->DeleteComponent(m);
        object->MoveComponentIntoGroup(made, this);
        UpdateBounds();
    }
    return sum;
}

int GroupCom::ConvertToMesh(Object* object, ComRec** out, bool force)
{
    const int sum = ConvertMembers(object, force, &ComRec::ConvertToMesh);
    // The group itself is never replaced, only its members, and null tells the caller so. That is
    // also what keeps a nested group in place when its parent converts.
    if (out) *out = nullptr;
    return sum;
}

int GroupCom::ConvertToPaths(Object* object, ComRec** out, bool force)
{
    const int sum = ConvertMembers(object, force, &ComRec::ConvertToPaths);
    if (out) *out = nullptr;
    return sum;
}

// Unlike ConvertMembers, this splices each new component in where the old one stood, so the order
// of the members is kept. For A, B, C with B converted, A links to the new component and that one
// to C.
int GroupCom::ConvertEdgesToPaths(Object* object, ComRec** out, bool force)
{
    const bool memberForce = (selected && !hidden && !locked && !layerHidden) || force;
    int sum = 0;
    ComRec* before = nullptr;
    for (ComRec* m = members; m;) {
        ComRec* made = nullptr;
        sum += m->ConvertEdgesToPaths(object, &made, memberForce);
        if (!made) {
            // Trails the walk as the last member already settled; it is the one whose link changes
            // if the next member is replaced.
            before = m;
            m = m->NextComponent();
            continue;
        }
        // The new component takes the member's place in the list and the object.
        made->next = m->next;
        made->parentGroup = this;
        // With no member before it, the replaced one was the head of the list, so the head pointer
        // moves instead.
        if (before)
            before->next = made;
        else
            members = made;
        m->next = nullptr;
        m->parentGroup = nullptr;
        // The name tree must take the new component before the old one is deleted, or it would
        // keep a pointer to freed memory.
        if (object) object->ReplaceInNameTree(m, made);
        delete m;
        UpdateBounds();
        before = made;
        m = made->NextComponent();
    }
    if (out) *out = nullptr;
    return sum;
}

int GroupCom::ComputeFacing(const Float4x4& viewMatrix, bool perspective)
{
    Float4x4 frame;
    // The extra matrix is included here, while the rectangle selections and the silhouette leave
    // it out.
    BaseFrameMatrix(frame, true);
    const Float4x4 m = Float4x4::Multiply(frame, viewMatrix);
    return SumMembers(members, [&](ComRec* c) { return c->ComputeFacing(m, perspective); });
}

int GroupCom::SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object)
{
    if (hidden) return 0;
    Float4x4 frame;
    BaseFrameMatrix(frame, false);
    // Member coordinates go through the group's frame first, then the caller's matrix. A nested
    // group repeats this with its own frame, so the chain builds up level by level.
    const Float4x4 m = Float4x4::Multiply(frame, matrix);
    return SumMembers(members, [&](ComRec* c) { return c->SelectPointsInRect(view, m, select, object); });
}

int GroupCom::SelectEdgesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object)
{
    if (hidden) return 0;
    Float4x4 frame;
    BaseFrameMatrix(frame, false);
    const Float4x4 m = Float4x4::Multiply(frame, matrix);
    return SumMembers(members, [&](ComRec* c) { return c->SelectEdgesInRect(view, m, select, object); });
}

int GroupCom::SelectFacesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object)
{
    if (hidden) return 0;
    Float4x4 frame;
    BaseFrameMatrix(frame, false);
    const Float4x4 m = Float4x4::Multiply(frame, matrix);
    return SumMembers(members, [&](ComRec* c) { return c->SelectFacesInRect(view, m, select, object); });
}

// These three do not test whether the group is hidden, so the call reaches the members of a hidden
// group too, which the rectangle selections skip.
int GroupCom::DeselectAllPoints() { return SumMembers(members, [](ComRec* m) { return m->DeselectAllPoints(); }); }
int GroupCom::DeselectAllEdges() { return SumMembers(members, [](ComRec* m) { return m->DeselectAllEdges(); }); }
int GroupCom::DeselectAllFaces() { return SumMembers(members, [](ComRec* m) { return m->DeselectAllFaces(); }); }

int GroupCom::ClearFrontFacingFlags()
{
    return SumMembers(members, [](ComRec* m) { return m->ClearFrontFacingFlags(); });
}

int GroupCom::DeleteSelected(int command, UndoList* undo)
{
    const int sum = SumMembers(members, [&](ComRec* m) { return m->DeleteSelected(command, undo); });
    // The box is measured again at once rather than marked stale, and only when something was
    // deleted.
    if (sum) UpdateBounds();
    return sum;
}

int GroupCom::CountSelectedPoints()
{
    if (hidden) return 0;
    return SumMembers(members, [](ComRec* m) { return m->CountSelectedPoints(); });
}

int GroupCom::SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo)
{
    return SetSelectedFacesMaterialComRecList(members, newMaterial, undo);
}

int GroupCom::MergePoints(float distance, UndoList* undo)
{
    if (hidden) return 0;
    const int sum = MergePointsComRecList(members, distance, undo);
    if (sum) rebuild = 1;
    return sum;
}

int GroupCom::MovePoints(float dx, float dy, float dz, UndoList* undo)
{
    if (hidden) return 0;
    const int sum = MovePointsComRecList(members, dx, dy, dz, undo);
    if (sum) rebuild = 1;
    return sum;
}

int GroupCom::SetEdgeProperties(int value, bool allEdges)
{
    if (hidden) return 0;
    const int sum = SetEdgePropertiesComRecList(members, value, allEdges);
    if (sum) rebuild = 1;
    return sum;
}

int GroupCom::GetEdgeProperties(int* value, bool allEdges)
{
    return GetEdgePropertiesComRecList(members, value, allEdges);
}

int GroupCom::FlipNormals(UndoList* undo, bool selectedFacesOnly)
{
    // The group itself must be selected; a member selected alone inside an unselected group is not
    // reached through here.
    if (hidden || !selected) return 0;
    return FlipNormalsComRecList(members, undo, selectedFacesOnly);
}

int GroupCom::FixNormals(UndoList* undo)
{
    if (hidden || !selected) return 0;
    return FixNormalsComRecList(members, undo);
}

int GroupCom::BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                              const LightParameters* lightRecord)
{
    Float4x4 frame;
    BaseFrameMatrix(frame, false);
    const Float4x4 m = Float4x4::Multiply(frame, matrix);
    // Only the matrix is combined with the group's frame; the light is passed down as given.
    return SumMembers(members, [&](ComRec* c) { return c->BuildSilhouette(list, m, light, lightRecord); });
}

// Stops at the first member that finds the mesh and returns what that member answers, which may be
// a component deep in a nested group. The group has no mesh and never returns itself.
ComRec* GroupCom::FindByMesh(const SimpleSolid* wanted)
{
    for (ComRec* m = members; m; m = m->NextComponent())
        if (ComRec* found = m->FindByMesh(wanted)) return found;
    return nullptr;
}

int GroupCom::IsVisibleOfKind(int32_t wantedKind)
{
    if (wantedKind == 0 || wantedKind == SHAPE_GROUP) return ComRec::IsVisibleOfKind(wantedKind);
    if (!IsEditable()) return 0;
    // A visible mesh, a hidden mesh and a nested group of two visible meshes give 1 + 0 + 2 = 3
    // for the mesh kind.
    return SumMembers(members, [&](ComRec* m) { return m->IsVisibleOfKind(wantedKind); });
}

int GroupCom::CollectMesh(SimpleSolid** meshes, ComRec** components, int index)
{
    // This check matches the one in IsVisibleOfKind, so a group that counts as 0 also stores
    // nothing.
    if (!IsEditable()) return 0;
    int stored = 0;
    ForMembers(members, [&](ComRec* m) {
        // Only what the counts promise, so a caller's arrays sized by them hold it.
        if (m->IsVisibleOfKind(SHAPE_MESH) + m->IsVisibleOfKind(SHAPE_SUBDIVISION) > 0)
            stored += m->CollectMesh(meshes, components, index + stored);
    });
    // The number stored, not the next index: starting at 4, a first member that stores 2 makes the
    // next one write from 6, and the total begins at 2.
    return stored;
}

void GroupCom::CollectVisible(ComRec** array, int* count, int32_t wantedKind)
{
    if (wantedKind == 0 || wantedKind == SHAPE_GROUP) {
        ComRec::CollectVisible(array, count, wantedKind);
        return;
    }
    if (!IsEditable()) return;
    ForMembers(members, [&](ComRec* m) { m->CollectVisible(array, count, wantedKind); });
}

// A null component is ignored. The component is not taken out of a group it was in before, so the
// caller must do that first, or two lists would share its link. Ownership stays with the object.
void GroupCom::AddMember(ComRec* component)
{
    if (!component) return;
    AppendToItemChain(members, component);
    component->parentGroup = this;
    rebuild = 1;
}

bool GroupCom::RemoveMember(ComRec* component)
{
    if (!component || !component->RemoveFromList(&members)) return false;
    // With the link cleared, the component can be appended elsewhere without bringing the rest of
    // this list along. It stays alive, since the group does not own it.
    component->next = nullptr;
    component->parentGroup = nullptr;
    rebuild = 1;
    return true;
}
