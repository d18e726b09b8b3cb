/*
 * Carries out undo and redo for components that enter or leave an object, move in or out of a
 * group, or are bound to a modifier. Each record stores which way Redo goes, and both directions
 * run through the same pair of opposite helpers, so Undo is the Redo step reversed. The records
 * hold plain pointers to the object, group and modifier and change them directly. A flag in each
 * record tells which state it is in after the last step.
 */
#include "model/UndoComList.h"

#include "model/ComRec.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"

namespace {

// Out of the object: off the top-level list and out of the name tree.
void TakeOut(Object* object, ComRec* component)
{
    component->RemoveFromList(&object->container.components.first);
    object->container.components.Remove(component);
}

void PutBack(Object* object, ComRec* component, Project* project)
{
    object->AddComponent(component);
    // Runs after the add, so materials are resolved with the component already back in the object.
    object->ResolveMaterials(project);
    component->Select();
}

} // namespace

// ---- Components entering and leaving the object ----

UndoComInOut::UndoComInOut(Object* o, ComRec* c, bool redoRemovesIt)
    : object(o), component(c), removed(redoRemovesIt ? 1 : 0), redoRemoves(redoRemovesIt)
{
    size = 28;
}

UndoComInOut::~UndoComInOut()
{
    // While removed is 0 the object holds the component, so deleting it here would leave the
    // object with a dangling pointer.
    if (removed) delete component;
}

void UndoComInOut::Move(bool out, Project* project)
{
    if (out) TakeOut(object, component);
    else PutBack(object, component, project);
    // Ownership changes hands here: 1 makes the destructor delete the component, 0 leaves it to
    // the object.
    removed = out ? 1 : 0;
}

int32_t UndoComInOut::Undo(Project* project)
{
    // For a delete record redoRemoves is true, so this calls Move(false): the component goes back
    // and removed becomes 0.
    Move(!redoRemoves, project);
    return 1;
}

int32_t UndoComInOut::Redo(Project* project)
{
    Move(redoRemoves, project);
    return 1;
}

UndoAddCom::UndoAddCom(Object* o, ComRec* c) : UndoComInOut(o, c, false) {}

UndoDeleteCom::UndoDeleteCom(Object* o, ComRec* c) : UndoComInOut(o, c, true) {}

// ---- Group moves ----

// The member placement is relative to the group's base frame: applying the
// group's placement gives the same place in the object, and removing it
// takes it back exactly, so grouping, ungrouping and both undo directions
// all keep the component where it is.
void LeaveGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component)
{
    component->ApplyPlacement(group->GetBase());
    object->MoveComponentOutOfGroup(component, group);
}

void EnterGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component)
{
    component->RemovePlacement(group->GetBase());
    object->MoveComponentIntoGroup(component, group);
}

UndoGroupMove::UndoGroupMove(Object* o, GroupCom* g, ComRec* c, bool redoEntersIt)
    : object(o), group(g), component(c), redoEnters(redoEntersIt)
{
    size = 32;
}

void UndoGroupMove::Move(bool enter)
{
    if (enter) {
        EnterGroupKeepingPlace(object, group, component);
        group->Select();
    } else {
        LeaveGroupKeepingPlace(object, group, component);
        component->Select();
    }
}

int32_t UndoGroupMove::Undo(Project*)
{
    // A record made with redoEnters true leaves the group here; one made with false enters it
    // again.
    Move(!redoEnters);
    undone = 1;
    return 1;
}

int32_t UndoGroupMove::Redo(Project*)
{
    Move(redoEnters);
    undone = 0;
    return 1;
}

UndoAddComToGroup::UndoAddComToGroup(Object* o, GroupCom* g, ComRec* c) : UndoGroupMove(o, g, c, true) {}

UndoRemoveComFromGroup::UndoRemoveComFromGroup(Object* o, GroupCom* g, ComRec* c) : UndoGroupMove(o, g, c, false)
{
}

// ---- Modifier binding ----

UndoBindUnbindModifier::UndoBindUnbindModifier(Object* o, ComRec* c, ModifierCom* m, int32_t isBind)
    : object(o), modifier(m), component(c), bound(isBind)
{
    size = 36;
}

void UndoBindUnbindModifier::Rebind() { modifier->Bind(object, component); }

void UndoBindUnbindModifier::Release()
{
    // Read before the pointer is cleared, since it is needed below to put the component back in
    // the list.
    ComRec* released = modifier->boundComponent;
    modifier->boundComponent = nullptr;
    modifier->deformedMesh.reset();
    modifier->rebuild = 1;
    if (!released) return;
    // The record follows the component actually released, so a later Rebind binds that one and the
    // callers select it.
    component = released;
    AppendToItemChain(object->container.components.first, static_cast<NamedItem*>(released));
}

int32_t UndoBindUnbindModifier::Undo(Project*)
{
    if (bound)
        Release();
    else
        Rebind();
    // Comes after the release or rebind because Release may have changed component.
    component->Select();
    modifier->Select();
    undone = 1;
    return 1;
}

int32_t UndoBindUnbindModifier::Redo(Project*)
{
    if (bound)
        Rebind();
    else
        Release();
    component->Select();
    modifier->Select();
    undone = 0;
    return 1;
}
