/*
 * Replays edits of a figure's bones, weights, bone components and IK chains in both directions.
 * Undo and Redo write saved values back or relink a detached object, and steps that change the
 * pose or the skin generally end in UndoRefreshFigure. The records that add or delete bones and
 * components switch a flag at each step, which their destructors read to learn whether the object
 * is theirs to delete. IK chain records hold names instead of chains, so they depend on the steps
 * being replayed in list order, when the chain bears the expected name.
 */
#include "anim/skeleton/UndoFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "foundation/Messages.h"
#include "model/ComRec.h"
#include "model/Project.h"

#include <algorithm>

bool JointResetUsesDefaultAngles = false;

void UndoRefreshFigure(Figure* figure, int from, int to)
{
    // A null figure or one without bones is skipped here, so records can pass their figure on
    // unchecked.
    if (!figure || !figure->root) return;
    Bone* root = figure->root;
    // Both bounds are inclusive: 2 to 6 leaves out just the first step, and 1 to 1 runs it alone.
    // The steps keep their order whatever the range.
    const auto step = [from, to](int n) { return n >= from && n <= to; };
    if (step(1)) Bone::UpdateObjectReferences(root);
    if (step(2)) Bone::UpdateMatrices(root, Float4x4{});
    if (step(3)) Bone::BindOwnedObjects(root);
    if (step(4)) figure->ClearMorphTargetOffsets();
    if (step(5)) Bone::SkinOwnedObjects(root);
    if (step(6)) Bone::SubdivideOwnedObjects(root);
}

void UndoRefreshFigureSkins(Figure* figure)
{
    // Two ranges leave out steps 2 and 3, the matrices and the binding, which depend on a skeleton
    // that has not changed.
    UndoRefreshFigure(figure, 1, 1);
    UndoRefreshFigure(figure, 4, 6);
}

namespace {

// Length and orientation as the record saved them: the capsule follows the
// length unless it was edited; the orientation is stored normalised.
void RestoreLength(Bone* bone, float length) { bone->SetLength(length); }
void RestoreOrientation(Bone* bone, const Quaternion& q) { bone->SetOrientation(q); }

void SelectAlone(Bone* bone) { bone->SetSelected(true, false, true); }

// The end of a length or orientation step: the figure refreshed around the
// restored bone, which is selected alone.
int32_t RefreshedAndSelected(Bone* bone)
{
    // The length and orientation records store no figure, so it is read from the bone at replay
    // time.
    UndoRefreshFigure(bone->figure);
    SelectAlone(bone);
    return 1;
}

// Puts a bone back at the end of its parent's children, renamed when its
// name was taken meanwhile.
void PutBoneBack(Figure* figure, Bone* parent, Bone* bone)
{
    // The name is tested before the bone enters the name table, as afterwards the lookup could
    // find the bone itself. If another bone became "Arm" while this "Arm" was out, this one comes
    // back under a new name.
    if (bone->name.empty() || figure->boneNames.Find(bone->GetName())) bone->SetName(figure->NewBoneName().c_str());
    bone->figure = figure;
    figure->boneNames.Insert(bone);
    if (figure->root) figure->root->AssignChildColors();
    if (parent) parent->AddChild(bone);
}

void MoveBone(Bone* bone, Bone* from, Bone* to)
{
    // Without a bone or a destination nothing is unlinked, so the bone cannot end up outside both
    // lists. A null source means there is no list to leave.
    if (!bone || !to) return;
    if (from) bone->RemoveFromList(&from->firstChild);
    to->AddChild(bone);
    SelectAlone(bone);
}

// From the end of the parent's children to the index (-1: stays there).
void PlaceAtIndex(Bone* bone, Bone* parent, int32_t index)
{
    if (index < 0 || !parent) return;
    // The bone is unlinked first, so the index counts the other children without it.
    bone->RemoveFromList(&parent->firstChild);
    Bone* before = nullptr;  // the child it follows
    // Walks to the child that the bone will follow. With children A, B, C, X and index 2 for X,
    // the list without X is A, B, C, the walk stops at B, and the result is A, B, X, C. An index
    // past the end stops at the last child, which puts the bone at the end.
    for (int32_t i = 0; i < index; i++) {
        Bone* nextChild = before ? static_cast<Bone*>(before->next) : parent->firstChild;
        if (!nextChild) break;
        before = nextChild;
    }
    // No preceding child means index 0 or an otherwise empty list; the bone then becomes the first
    // child.
    if (before) {
        bone->next = before->next;
        before->next = bone;
    } else {
        bone->next = parent->firstChild;
        parent->firstChild = bone;
    }
}

}  // namespace

// ---- Orientation and length ------------------------------------------------------------

UndoSetBoneZeroOrientation::UndoSetBoneZeroOrientation(Bone* b, const Quaternion& before, const Quaternion& after)
    : bone(b), orientationBefore(before), orientationAfter(after)
{
    size = 52;
}

int32_t UndoSetBoneZeroOrientation::Undo(Project*)
{
    RestoreOrientation(bone, orientationBefore);
    return RefreshedAndSelected(bone);
}

int32_t UndoSetBoneZeroOrientation::Redo(Project*)
{
    RestoreOrientation(bone, orientationAfter);
    return RefreshedAndSelected(bone);
}

UndoSetBoneLength::UndoSetBoneLength(Bone* b, float before, float after) : bone(b), lengthBefore(before), lengthAfter(after)
{
    size = 28;
}

int32_t UndoSetBoneLength::Undo(Project*)
{
    RestoreLength(bone, lengthBefore);
    return RefreshedAndSelected(bone);
}

int32_t UndoSetBoneLength::Redo(Project*)
{
    RestoreLength(bone, lengthAfter);
    return RefreshedAndSelected(bone);
}

// ---- Adding, deleting and moving bones --------------------------------------------------

UndoAddBone::UndoAddBone(Figure* f, Bone* p, Bone* b) : figure(f), parent(p), bone(b) { size = 352; }

UndoAddBone::~UndoAddBone()
{
    // After Undo the detached bone belongs to this record; after Redo, or if Undo never ran, the
    // figure has it and it must survive the record.
    if (flag == 1) delete bone;
}

int32_t UndoAddBone::Undo(Project*)
{
    figure->DetachBone(bone);
    UndoRefreshFigure(figure);
    flag = 1;
    return 1;
}

int32_t UndoAddBone::Redo(Project*)
{
    PutBoneBack(figure, parent, bone);
    UndoRefreshFigure(figure);
    SelectAlone(bone);
    flag = 0;
    return 1;
}

UndoDeleteBone::UndoDeleteBone(Figure* f, Bone* p, Bone* b, int32_t i) : figure(f), parent(p), bone(b), index(i)
{
    size = 352;
}

UndoDeleteBone::~UndoDeleteBone()
{
    // The flag runs the opposite way to the one in UndoAddBone. It starts at 0 with the bone
    // already out, so a record dropped without being undone deletes the bone.
    if (flag == 0) delete bone;
}

int32_t UndoDeleteBone::Undo(Project*)
{
    PutBoneBack(figure, parent, bone);
    // Relies on PutBoneBack having linked the bone under the parent, since placing it starts by
    // unlinking it from that list.
    PlaceAtIndex(bone, parent, index);
    SelectAlone(bone);
    flag = 1;
    return 1;
}

int32_t UndoDeleteBone::Redo(Project*)
{
    figure->DetachBone(bone);
    flag = 0;
    return 1;
}

UndoMoveBone::UndoMoveBone(Figure* f, Bone* from, Bone* to, Bone* b, int32_t index)
    : figure(f), oldParent(from), newParent(to), bone(b), oldIndex(index)
{
    size = 32;
}

int32_t UndoMoveBone::Undo(Project*)
{
    // With no old parent there is no list to return to, so the bone stays where it is and the step
    // still reports 1.
    if (!bone || !oldParent) return 1;
    MoveBone(bone, newParent, oldParent);
    // MoveBone appends the bone to the old parent's children, and this then shifts it to its
    // former position among them.
    PlaceAtIndex(bone, oldParent, oldIndex);
    return 1;
}

int32_t UndoMoveBone::Redo(Project*)
{
    MoveBone(bone, oldParent, newParent);
    return 1;
}

// ---- The bone dialog ---------------------------------------------------------------------

UndoEditBone::State UndoEditBone::Capture(Bone* b)
{
    State s;
    s.length = b->length;
    s.orientation = b->orientation;
    s.joints[0] = b->dofX, s.joints[1] = b->dofY, s.joints[2] = b->dofZ;
    s.locked = b->IsLocked();
    s.influence = b->influence;
    s.layer = b->layer;
    s.diameter = b->diameter;
    s.folder = b->folder;
    return s;
}

UndoEditBone::UndoEditBone(Figure* f, Bone* b) : figure(f), bone(b)
{
    // Both sides start equal, so until CaptureAfter runs, Redo writes the same values as Undo.
    before = after = Capture(b);
    nameBefore = b->name;
    size = 176;
}

void UndoEditBone::CaptureAfter(Bone* b, bool changed)
{
    after = Capture(b);
    nameChanged = changed;
    // Names are kept for a rename alone. Restore reads its name argument just when nameChanged is
    // set, so the cleared string is not applied to the bone.
    if (changed) nameAfter = b->name;
    else nameBefore.clear();
}

void UndoEditBone::Restore(Project* project, const State& s, const std::string& name)
{
    RestoreLength(bone, s.length);
    RestoreOrientation(bone, s.orientation);
    bone->SetJointDOFX(s.joints[0]);
    bone->SetJointDOFY(s.joints[1]);
    bone->SetJointDOFZ(s.joints[2]);
    bone->SetLocked(s.locked);
    if (bone->diameter != s.diameter) bone->SetDiameter(s.diameter);
    bone->SetFolder(s.folder.c_str());
    if (nameChanged && figure) figure->RenameBone(project, bone, name.c_str());
    SelectAlone(bone);
    bone->influence = s.influence;
    // Joint angles are reset just when the project's edited screen is the figure screen. This
    // comes before the refresh so that the matrices are updated after the reset.
    if (figure && project && project->editedScreen && project->editedScreen->GetScreenKind() == SCREEN_FIGURE)
        Bone::ResetJointAngles(figure->root, JointResetUsesDefaultAngles);
    // Step 1 is left out because the saved state holds bone values and no named object's
    // references.
    UndoRefreshFigure(figure, 2, 6);
    // The layer is held to 0..7: a saved 9 becomes 7 and a saved -1 becomes 0.
    bone->layer = std::clamp(s.layer, 0, 7);
}

int32_t UndoEditBone::Undo(Project* project)
{
    Restore(project, before, nameBefore);
    return 1;
}

int32_t UndoEditBone::Redo(Project* project)
{
    Restore(project, after, nameAfter);
    return 1;
}

// ---- Weights -----------------------------------------------------------------------------------

UndoEditBoneWeights::UndoEditBoneWeights(Figure* f, Bone* b, NamedObjectCom* named)
    : figure(f), bone(b), namedObject(named)
{
    int32_t bytes = 0;
    // Without a named object the table list stays empty and the size is 36; Undo and Redo then
    // just refresh the skins.
    if (named) weightsBefore = named->CopyWeightTables(&bytes);
    size = 36 + bytes;
}

UndoEditBoneWeights::~UndoEditBoneWeights() = default;

int32_t UndoEditBoneWeights::Undo(Project*)
{
    if (namedObject) namedObject->RestoreWeightTables(&weightsBefore);
    // Weights change how the skin follows the bones but not the bones themselves, so the skeleton
    // steps are not needed.
    UndoRefreshFigureSkins(figure);
    return 1;
}

int32_t UndoEditBoneWeights::Redo(Project*)
{
    if (namedObject) namedObject->RestoreWeightTables(&weightsAfter);
    UndoRefreshFigureSkins(figure);
    return 1;
}

// ---- Bone components ---------------------------------------------------------------------------

UndoBoneComBase::UndoBoneComBase(Bone* b, ComRec* c) : bone(b), component(c) { size = 28; }

void UndoBoneComBase::PutBack()
{
    // Putting a component back is the history replaying, not a new edit:
    // nothing is recorded while the list is being walked.
    Figure* figure = bone->figure;
    // A count, not a switch, so a suspension already begun elsewhere still holds after this one
    // ends. The increment and decrement must stay paired around AddComponent, and a bone without a
    // figure has nothing to suspend.
    if (figure) figure->undoSuspended++;
    bone->AddComponent(component);
    if (figure) figure->undoSuspended--;
    component->Select();
}

void UndoBoneComBase::TakeOut() { bone->RemoveComponent(component); }

UndoAddBoneCom::~UndoAddBoneCom()
{
    // A flag of 0 means Undo took the component out and no Redo followed, so no bone is left to
    // delete it.
    if (flag == 0) delete component;
}

int32_t UndoAddBoneCom::Undo(Project*)
{
    TakeOut();
    flag = 0;
    return 1;
}

int32_t UndoAddBoneCom::Redo(Project*)
{
    PutBack();
    flag = 1;
    return 1;
}

UndoDeleteBoneCom::~UndoDeleteBoneCom()
{
    // Here 1 means the component is out, the reverse of UndoAddBoneCom. It is the starting value,
    // so a deletion that is never undone frees the component along with its record.
    if (flag == 1) delete component;
}

int32_t UndoDeleteBoneCom::Undo(Project*)
{
    PutBack();
    flag = 0;
    return 1;
}

int32_t UndoDeleteBoneCom::Redo(Project*)
{
    TakeOut();
    flag = 1;
    return 1;
}

// ---- IK chains -----------------------------------------------------------------------------------

UndoAddIKChain::UndoAddIKChain(IKChain* chain, bool deleting)
    : figure(chain->figure), name(chain->name), startBone(chain->startBone), endBone(chain->endBone),
      offset(chain->handleOffset), scale(chain->handleScale), rotateChildren(chain->rotateChildren),
      isDelete(deleting)
{
    size = 1056;
}

void UndoAddIKChain::Create(Project* project)
{
    if (!figure) return;
    // Each call makes a new object, so pointers to the earlier chain do not lead to this one; the
    // name is what links the steps.
    auto* chain = new IKChain(name.c_str());
    chain->SetBones(figure, startBone, endBone, false);
    // The saved handle values are written after the bones are set, so they are what the chain
    // holds when it joins the figure.
    chain->handleOffset = offset;
    chain->handleScale = scale;
    chain->rotateChildren = rotateChildren;
    figure->AddIKChain(chain);
    if (project) project->UpdateIKChains();
}

void UndoAddIKChain::Delete(Project* project)
{
    // If the figure has no chain of this name nothing is removed, but the project's chains are
    // still updated.
    if (figure)
        if (IKChain* chain = figure->FindIKChain(name.c_str())) figure->RemoveIKChain(chain);
    if (project) project->UpdateIKChains();
}

int32_t UndoAddIKChain::Undo(Project* project)
{
    // One record type serves both edits: undoing a deletion creates the chain, undoing an addition
    // deletes it, and Redo does the reverse.
    if (isDelete) Create(project);
    else Delete(project);
    undone = 1;
    return 1;
}

int32_t UndoAddIKChain::Redo(Project* project)
{
    if (isDelete) Delete(project);
    else Create(project);
    undone = 0;
    return 1;
}

UndoEditIKChain::State UndoEditIKChain::Capture(IKChain* c)
{
    State s;
    s.startBone = c->startBone;
    s.endBone = c->endBone;
    s.offset = c->handleOffset;
    s.point = c->goalPosition;
    s.orientation = c->goalOrientation;
    s.scale = c->handleScale;
    s.rotateChildren = c->rotateChildren;
    s.goalFlag1 = c->lockPosition;
    s.goalFlag2 = c->lockOrientation;
    return s;
}

UndoEditIKChain::UndoEditIKChain(IKChain* chain) : figure(chain->figure), nameBefore(chain->name), nameAfter(chain->name)
{
    before = after = Capture(chain);
    size = 1152;
}

void UndoEditIKChain::CaptureAfter(IKChain* chain)
{
    nameAfter = chain->name;
    // Comparing the names here lets Restore skip the name table when the edit left the name alone.
    nameChanged = nameAfter != nameBefore;
    after = Capture(chain);
}

void UndoEditIKChain::Restore(Project* project, const State& s, const std::string& from, const std::string& to)
{
    // The chain is sought under the name it bears now. After a rename from "A" to "B", Undo looks
    // for "B" and gives back "A", while Redo looks for "A".
    IKChain* chain = figure ? figure->FindIKChain(from.c_str()) : nullptr;
    if (chain) {
        chain->Invalidate();
        chain->SetBones(figure, s.startBone, s.endBone, false);
        chain->handleOffset = s.offset;
        chain->handleScale = s.scale;
        chain->rotateChildren = s.rotateChildren;
        chain->lockPosition = s.goalFlag1;
        chain->lockOrientation = false;
        chain->goalPosition = s.point;
        chain->goalOrientation = s.orientation;
        if (nameChanged) {
            // Chains are found by name, so two must not share one. If the wanted name is taken,
            // the chain keeps its present name, the settings written above stay, and a message is
            // shown.
            if (!figure->FindIKChain(to.c_str())) {
                // The chain leaves the name table before its name changes and returns afterwards,
                // so that it is filed under the new name.
                figure->ikChainNames.Remove(chain);
                chain->SetName(to.c_str());
                figure->ikChainNames.Insert(chain);
            } else {
                ShowMessage2("IK name already exists in figure", to.c_str());
            }
        }
    }
    if (project) project->UpdateIKChains();
}

int32_t UndoEditIKChain::Undo(Project* project)
{
    // The names are passed crosswise to the state: the before state goes with a search for the
    // after name.
    Restore(project, before, nameAfter, nameBefore);
    undone = 1;
    return 1;
}

int32_t UndoEditIKChain::Redo(Project* project)
{
    Restore(project, after, nameBefore, nameAfter);
    undone = 0;
    return 1;
}
