/*
 * Replays the adding, renaming and deleting of a morph target, and changes of the current one,
 * through the object's own operations. Each Undo or Redo works inside a Quiet scope, which closes
 * before the notices go out and the undone flag is set. For an add or a delete the target moves in
 * and out of the object while the record keeps the pointer, so the operation and the undone flag
 * together tell who must free it.
 */
#include "model/UndoMorphTarget.h"

#include "model/MorphTargetReferences.h"
#include "model/Object.h"

Installed<MorphTargetNotices> theMorphTargetNotices;

namespace {

// The object's own operations would record again while a record replays.
class Quiet {
public:
    // A count rather than a flag, so an enclosing suspension still holds after this one ends.
    explicit Quiet(Object* o) : object(o) { object->undoSuspended++; }
    ~Quiet() { object->undoSuspended--; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    Object* object;
};

} // namespace

UndoMorphTarget::UndoMorphTarget(Object* o, MorphTarget* t, const char* name, int32_t op)
    : object(o), morphTarget(t), operation(op)
{
    // A rename from "Nose" to "Jaw" counts 44 + 4 + 3 = 51.
    size = 44;
    if (op == MORPH_RENAME && name && t) {
        // The old name is read from the target itself, so the record must be built before the
        // rename happens.
        oldName = t->GetName();
        newName = name;
        hasNames = true;
        size += static_cast<int32_t>(oldName.size() + newName.size());
    }
}

UndoMorphTarget::~UndoMorphTarget()
{
    // After Undo of an add, or before Undo of a delete, the object no longer holds the target and
    // the record is its last owner. In the other states deleting it would leave the object with a
    // dangling pointer.
    const bool outside = (operation == MORPH_ADD && undone) || (operation == MORPH_DELETE && !undone);
    if (outside) delete morphTarget;
}

void UndoMorphTarget::Rename(Project* project, const std::string& from, const std::string& to)
{
    // The components' records follow with the target, and so does everyone
    // else who names it.
    if (object->RenameMorphTarget(from.c_str(), to.c_str()))
        RenameMorphTargetReferences(project, object, from.c_str(), to.c_str());
}

int32_t UndoMorphTarget::Undo(Project* project)
{
    {
        Quiet quiet(object);
        switch (operation) {
        case MORPH_ADD:
            object->RemoveMorphTarget(morphTarget);
            object->SetCurrentMorphTarget(nullptr);
            break;
        case MORPH_RENAME:
            if (hasNames) Rename(project, newName, oldName);
            object->SetCurrentMorphTarget(morphTarget);
            break;
        case MORPH_DELETE:
            object->AddMorphTarget(morphTarget);
            // The target is back in the object before this call; Redo mirrors the order and calls
            // MorphTargetRemoved while the target is still there.
            MorphTargetRestored(project, object, morphTarget->GetName());
            object->SetCurrentMorphTarget(morphTarget);
            break;
        default:
            break;
        }
    }
    theMorphTargetNotices->MorphTargetsChanged();
    undone = 1;
    return 1;
}

int32_t UndoMorphTarget::Redo(Project* project)
{
    {
        Quiet quiet(object);
        switch (operation) {
        case MORPH_ADD:
            object->AddMorphTarget(morphTarget);
            object->SetCurrentMorphTarget(morphTarget);
            break;
        case MORPH_RENAME:
            if (hasNames) Rename(project, oldName, newName);
            object->SetCurrentMorphTarget(morphTarget);
            break;
        case MORPH_DELETE:
            MorphTargetRemoved(project, object, morphTarget->GetName());
            object->RemoveMorphTarget(morphTarget);
            object->SetCurrentMorphTarget(nullptr);
            break;
        default:
            break;
        }
    }
    theMorphTargetNotices->MorphTargetsChanged();
    undone = 0;
    return 1;
}

UndoSetMorphTarget::UndoSetMorphTarget(Object* o, MorphTarget* p, MorphTarget* c) : object(o), previous(p), current(c)
{
    size = 32;
}

int32_t UndoSetMorphTarget::Undo(Project*)
{
    {
        Quiet quiet(object);
        // Object::SetCurrentMorphTarget is what appends these records, so without the Quiet scope
        // a replay would add a new one.
        object->SetCurrentMorphTarget(previous);
    }
    theMorphTargetNotices->CurrentMorphTargetChanged();
    undone = 1;
    return 1;
}

int32_t UndoSetMorphTarget::Redo(Project*)
{
    {
        Quiet quiet(object);
        object->SetCurrentMorphTarget(current);
    }
    theMorphTargetNotices->CurrentMorphTargetChanged();
    undone = 0;
    return 1;
}
