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

// A component added to the object. Size 28.
class UndoAddCom : public UndoObj {
public:
    UndoAddCom(Object* object, ComRec* component);
    ~UndoAddCom() override;

    const char* GetName() const override { return "Add Com"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    ComRec* component;
    int32_t inDocument = 1;  // the record owns the component while 0
};

// A component removed from the object. Size 28.
class UndoDeleteCom : public UndoObj {
public:
    UndoDeleteCom(Object* object, ComRec* component);
    ~UndoDeleteCom() override;

    const char* GetName() const override { return "Delete Com"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    ComRec* component;
    int32_t removed = 1;  // the record owns the component while 1
};

// A component moved into a group, or out of one. Each direction converts the
// component's base placement with the group's so that the component keeps
// its place in the object, then moves it. Size 32.
class UndoAddComToGroup : public UndoObj {
public:
    UndoAddComToGroup(Object* object, GroupCom* group, ComRec* component);

    const char* GetName() const override { return "AddComToGroup"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    GroupCom* group;
    ComRec* component;
    int32_t undone = 0;
};

class UndoRemoveComFromGroup : public UndoObj {
public:
    UndoRemoveComFromGroup(Object* object, GroupCom* group, ComRec* component);

    const char* GetName() const override { return "RemoveComFromGroup"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Object* object;
    GroupCom* group;
    ComRec* component;
    int32_t undone = 0;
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
