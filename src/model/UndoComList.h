// Undo records of components entering and leaving an object and its groups.
// A record that takes a component out of the object owns it while it is out,
// and destroys it when the record itself goes.
#pragma once

#include "model/UndoList.h"

#include <cstdint>

class ComRec;
class GroupCom;
class ModifierCom;
class Object;

// A component entering or leaving the object; the two records below differ
// only in which way Redo goes. removed is 1 while the component is out of the
// object, and the record owns it then.
class UndoComInOut : public UndoObj {
public:
    ~UndoComInOut() override;

    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    ComRec* component;
    int32_t removed;

protected:
    UndoComInOut(Object* object, ComRec* component, bool redoRemoves);

private:
    void Move(bool out, Project* project);
    bool redoRemoves;
};

// A component added to the object. Size 28.
class UndoAddCom : public UndoComInOut {
public:
    UndoAddCom(Object* object, ComRec* component);
    const char* GetName() const override { return "Add Com"; }
};

// A component removed from the object. Size 28.
class UndoDeleteCom : public UndoComInOut {
public:
    UndoDeleteCom(Object* object, ComRec* component);
    const char* GetName() const override { return "Delete Com"; }
};

// A component moved into a group, or out of one. Each direction converts the
// component's base placement with the group's so that the component keeps
// its place in the object, then moves it; the two records below differ only
// in which way Redo goes. Size 32.
class UndoGroupMove : public UndoObj {
public:
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    GroupCom* group;
    ComRec* component;
    int32_t undone = 0;

protected:
    UndoGroupMove(Object* object, GroupCom* group, ComRec* component, bool redoEnters);

private:
    // Into the group (which is then selected) or out of it (the component is).
    void Move(bool enter);
    bool redoEnters;
};

class UndoAddComToGroup : public UndoGroupMove {
public:
    UndoAddComToGroup(Object* object, GroupCom* group, ComRec* component);
    const char* GetName() const override { return "AddComToGroup"; }
};

class UndoRemoveComFromGroup : public UndoGroupMove {
public:
    UndoRemoveComFromGroup(Object* object, GroupCom* group, ComRec* component);
    const char* GetName() const override { return "RemoveComFromGroup"; }
};

// A component bound to a modifier (bound = 1) or released from it (0).
// Size 36.
class UndoBindUnbindModifier : public UndoObj {
public:
    UndoBindUnbindModifier(Object* object, ComRec* component, ModifierCom* modifier, int32_t bound);

    const char* GetName() const override { return "BindUnbindModifier"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    ModifierCom* modifier;
    ComRec* component;
    int32_t bound;
    int32_t undone = 0;

private:
    void Rebind();
    // The bound component goes back to the end of the object's top-level list.
    void Release();
};

// Shared by both records: out of the group keeping the place in the object,
// or into it likewise.
void LeaveGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component);
void EnterGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component);
