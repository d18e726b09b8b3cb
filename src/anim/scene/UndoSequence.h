// The undo record of a sequence's settings: its frame count, its name and
// the keys of its joint angles (deep copies before and after). A rename goes
// through the project's sequence list, so the name tree, the scenes that
// name the sequence and the Sequence menu follow; a name another sequence
// took meanwhile is refused and the sequence keeps its own.
#pragma once

#include "model/UndoList.h"

#include <cstdint>
#include <string>

class JointAngle;
class Sequence;

class UndoEditSequence : public UndoObj {
public:
    explicit UndoEditSequence(Sequence* sequence);
    ~UndoEditSequence() override;
    const char* GetName() const override { return "Edit Sequence"; }
    void CaptureAfter(Sequence* sequence, bool nameChanged);
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Sequence* sequence;
    JointAngle* jointAnglesBefore = nullptr;  // owned
    JointAngle* jointAnglesAfter = nullptr;   // owned
    std::string nameBefore, nameAfter;
    int32_t frameCountBefore = 0, frameCountAfter = 0;
    int32_t undone = 0;
    bool nameChanged = false;

private:
    void Apply(Project* project, int32_t frames, const JointAngle* angles, const std::string& name);
};
