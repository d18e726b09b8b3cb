/*
 * Keeps a named object's skinning mode, weights, scale and bone list from both sides of an edit
 * and swaps between them. The constructor copies the state before the edit, and CaptureAfter has
 * to run once the edit is done, because the bone list and weights of the after side stay empty
 * until then. Undo and Redo run the base record first, then Restore with the wanted side, then
 * refresh the figure.
 */
#include "anim/skeleton/UndoEditNamedCom.h"

#include "anim/skeleton/UndoFigure.h"
#include "anim/skeleton/Bone.h"

UndoEditNamedCom::UndoEditNamedCom(Figure* inFigure, Bone* owner, NamedObjectCom* named)
    : UndoEditComRec(named), figure(inFigure), ownerBone(owner), namedObject(named)
{
    size = 200;
    skinningBefore = skinningAfter = named->skinningMode;
    // Weight tables are copied in painted mode alone; in other modes the list stays empty and
    // Restore does not read it.
    if (skinningBefore == SKINNING_PAINTED) {
        int32_t bytes = 0;
        weightsBefore = named->CopyWeightTables(&bytes);
        size += bytes;
    }
    scaleBefore = scaleAfter = named->GetScale();
    weightedByBefore = named->weightedByBones;
    weightedByCountBefore = static_cast<int32_t>(weightedByBefore.size());
    size += 4 * weightedByCountBefore;
}

void UndoEditNamedCom::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    skinningAfter = namedObject->skinningMode;
    weightsAfter.clear();
    if (skinningAfter == SKINNING_PAINTED) {
        int32_t bytes = 0;
        weightsAfter = namedObject->CopyWeightTables(&bytes);
        size += bytes;
    }
    weightedByAfter = namedObject->weightedByBones;
    weightedByCountAfter = static_cast<int32_t>(weightedByAfter.size());
    size += 4 * weightedByCountAfter;
    scaleAfter = namedObject->GetScale();
    // A record made without an owner bone takes the object's owner after the edit; one given at
    // construction is kept.
    if (!ownerBone) ownerBone = namedObject->ownerBone;
}

void UndoEditNamedCom::Restore(bool after)
{
    const std::vector<Bone*>& leaving = after ? weightedByBefore : weightedByAfter;
    const std::vector<Bone*>& coming = after ? weightedByAfter : weightedByBefore;
    // A bone on both sides is taken out and added again: with A, B before and B, C after, undo
    // removes B and C, then adds A and B.
    for (Bone* bone : leaving)
        if (bone) namedObject->RemoveWeightsOf(bone);
    for (Bone* bone : coming) {
        if (!bone) continue;
        namedObject->AddWeightedByBone(bone);
        bone->SetSelected(true, false, false);
    }
    namedObject->SetScale(after ? scaleAfter : scaleBefore);
    const int32_t mode = after ? skinningAfter : skinningBefore;
    namedObject->SetSkinningMode(mode);
    // The saved tables go in after the bone and mode calls, so they have the last word on the
    // weights.
    if (mode == SKINNING_PAINTED) namedObject->RestoreWeightTables(after ? &weightsAfter : &weightsBefore);
    // The figure redraws the skin from the restored state.
    namedObject->instanceDirty = 1;
}

int32_t UndoEditNamedCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    UndoRefreshFigure(figure);
    return 1;
}

int32_t UndoEditNamedCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    UndoRefreshFigure(figure);
    return 1;
}
