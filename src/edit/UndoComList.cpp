/*
 * Undoes and redoes changes to where a component lives: in an object, in a group or bound to a
 * modifier. The constructors only record a change; the caller makes it. Undo and Redo then
 * alternate, flipping a state flag each time. In the add and delete records that flag also decides
 * whether the destructor deletes the component. The group records share two helpers that convert
 * the placement before the move.
 */
#include "edit/UndoComList.h"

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
    // The component joins the object before materials are resolved, so that the pass over the
    // object can include it.
    object->AddComponent(component);
    object->ResolveMaterials(project);
    component->Select();
}

} // namespace

// ---- UndoAddCom ----

UndoAddCom::UndoAddCom(Object* o, ComRec* c) : object(o), component(c) { size = 28; }

UndoAddCom::~UndoAddCom()
{
    // Reached with 0 when the record goes while its addition is undone; the object no longer lists
    // the component then, so nothing else here would free it.
    if (!inDocument) delete component;
}

int32_t UndoAddCom::Undo(Project*)
{
    TakeOut(object, component);
    inDocument = 0;
    return 1;
}

int32_t UndoAddCom::Redo(Project* project)
{
    PutBack(object, component, project);
    inDocument = 1;
    return 1;
}

// ---- UndoDeleteCom ----

UndoDeleteCom::UndoDeleteCom(Object* o, ComRec* c) : object(o), component(c) { size = 28; }

UndoDeleteCom::~UndoDeleteCom()
{
    // The flag starts at 1, so the component must already be out of the object when the record is
    // made.
    if (removed) delete component;
}

int32_t UndoDeleteCom::Undo(Project* project)
{
    PutBack(object, component, project);
    removed = 0;
    return 1;
}

int32_t UndoDeleteCom::Redo(Project*)
{
    TakeOut(object, component);
    removed = 1;
    return 1;
}

// ---- Group moves ----

// The member placement is relative to the group's base frame: applying the
// group's placement gives the same place in the object, and removing it
// takes it back exactly, so grouping, ungrouping and both undo directions
// all keep the component where it is.
void LeaveGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component)
{
    // For a pure shift, a group base at (10, 0, 0) turns a member's (2, 0, 0) into (12, 0, 0) in
    // the object. EnterGroupKeepingPlace takes the 10 off again.
    component->ApplyPlacement(group->GetBase());
    object->MoveComponentOutOfGroup(component, group);
}

void EnterGroupKeepingPlace(Object* object, GroupCom* group, ComRec* component)
{
    component->RemovePlacement(group->GetBase());
    object->MoveComponentIntoGroup(component, group);
}

UndoAddComToGroup::UndoAddComToGroup(Object* o, GroupCom* g, ComRec* c) : object(o), group(g), component(c)
{
    size = 32;
}

int32_t UndoAddComToGroup::Undo(Project*)
{
    LeaveGroupKeepingPlace(object, group, component);
    component->Select();
    undone = 1;
    return 1;
}

int32_t UndoAddComToGroup::Redo(Project*)
{
    EnterGroupKeepingPlace(object, group, component);
    group->Select();
    undone = 0;
    return 1;
}

UndoRemoveComFromGroup::UndoRemoveComFromGroup(Object* o, GroupCom* g, ComRec* c)
    : object(o), group(g), component(c)
{
    size = 32;
}

int32_t UndoRemoveComFromGroup::Undo(Project*)
{
    EnterGroupKeepingPlace(object, group, component);
    group->Select();
    undone = 1;
    return 1;
}

int32_t UndoRemoveComFromGroup::Redo(Project*)
{
    LeaveGroupKeepingPlace(object, group, component);
    component->Select();
    undone = 0;
    return 1;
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
    // Read before the pointer is cleared. The record then adopts whatever component the modifier
    // really held, so a later Rebind and the selection use that one.
    ComRec* released = modifier->boundComponent;
    modifier->boundComponent = nullptr;
    modifier->deformedMesh.reset();
    modifier->rebuild = 1;
    if (!released) return;
    component = released;
    AppendToItemChain(object->container.components.first, static_cast<NamedItem*>(released));
}

int32_t UndoBindUnbindModifier::Undo(Project*)
{
    // A recorded binding is undone by releasing, a recorded release by binding again; Redo has the
    // two the other way round.
    if (bound)
        Release();
    else
        Rebind();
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
