// Letting a bone deform a bone-owned named object: one undo step that sets
// the object's skinning mode, adds the bone to its deforming bones and fixes
// the bone's influence capsule.
#include "edit/EditFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoEditNamedCom.h"
#include "anim/skeleton/UndoFigure.h"

#include <memory>

void EditFigure::AllowBoneInfluence(NamedObjectCom* object, Bone* bone, int32_t skinningMode, const char* undoName)
{
    if (!figure || !object || !bone) return;
    Bone* owner = Bone::FindComponentOwner(figure->root, object);
    BeginUndo(undoName);
    auto boneRecord = std::make_unique<UndoEditBone>(figure, bone);
    auto objectRecord = std::make_unique<UndoEditNamedCom>(figure, owner, object);
    object->SetSkinningMode(skinningMode);
    object->AddWeightedByBone(bone);
    // From now on the capsule no longer follows the bone's length.
    if (bone->influence.edited != 1) {
        bone->influence.edited = 1;
        bone->needsReskin = true;
    }
    boneRecord->CaptureAfter(bone, false);
    objectRecord->CaptureAfter(object);
    // While recording is suspended the records are dropped here.
    AddUndoRecord(std::move(boneRecord));
    AddUndoRecord(std::move(objectRecord));
    EndUndo();
    UpdateToolbarButtons();
}
