// Undo records of an object's morph targets: adding, renaming and deleting a
// target, and choosing the current one. While a record undoes or redoes, the
// object records nothing of its own.
#pragma once

#include "foundation/Installed.h"
#include "model/UndoList.h"

#include <cstdint>
#include <string>

class MorphTarget;
class Object;

enum MorphTargetOperation : int32_t {
    MORPH_ADD = 0,
    MORPH_RENAME = 1,
    MORPH_DELETE = 2,
};

// What the records tell the object editor when they replay: its Morph menu
// lists the object's targets and its caption names the current one. The
// object editor installs itself; the base does nothing (no editor).
class MorphTargetNotices {
public:
    virtual ~MorphTargetNotices() = default;
    // A target was added or deleted again: the Morph menu is rebuilt.
    virtual void MorphTargetsChanged() {}
    // Another target became current: the caption follows.
    virtual void CurrentMorphTargetChanged() {}
};
extern Installed<MorphTargetNotices> theMorphTargetNotices;

class UndoMorphTarget : public UndoObj {
public:
    // Built before a rename (newName given) or after an add or delete. Size 44,
    // plus the lengths of both names for a rename.
    UndoMorphTarget(Object* object, MorphTarget* target, const char* newName, int32_t operation);
    // Destroys the target when it is outside the object: an add that is
    // undone or a delete that is not.
    ~UndoMorphTarget() override;

    const char* GetName() const override { return "MorphTarget"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    uint8_t undone = 0;
    Object* object;
    MorphTarget* morphTarget;
    std::string oldName, newName;  // empty unless a rename
    bool hasNames = false;
    int32_t operation;

private:
    void Rename(Project* project, const std::string& from, const std::string& to);
};

// The current morph target changing; appended by Object::SetCurrentMorphTarget.
// Size 32.
class UndoSetMorphTarget : public UndoObj {
public:
    UndoSetMorphTarget(Object* object, MorphTarget* previous, MorphTarget* current);

    const char* GetName() const override { return "SetMorphTarget"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    uint8_t undone = 0;
    Object* object;
    MorphTarget* previous;  // either may be null: no current target
    MorphTarget* current;
};
