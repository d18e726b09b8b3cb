#include "model/Object.h"

#include "edit/UndoComList.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/LayerTable.h"
#include "model/Material.h"
#include "model/Project.h"

#include <vector>

Object::Object(const char* name) : EditableScreen(name) { SetLayerTable(std::make_unique<LayerTable>()); }

Object::~Object() { FreeMaterialList(container.materials); }

int Object::GetScreenKind() { return SCREEN_OBJECT; }
const char* Object::GetClassName() { return "Object"; }

int Object::DeselectAll()
{
    int count = selectedFlag ? 1 : 0;
    selectedFlag = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent())
        if (c->Deselect()) count++;
    return count;
}

Animatable* Object::GetItems() { return FirstComponent(); }
Material* Object::FindMaterial(const char* name) { return FindMaterialByName(container.materials, name); }
Material* Object::GetMaterials() { return container.materials; }

void Object::Draw(Draw3D* drawer, int shadingMode, int pass)
{
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) c->Draw(drawer, shadingMode, pass);
}

void Object::ResolveMaterials(Project* project)
{
    Animatable::TreeResolveMaterials(FirstComponent(), project ? project->globalMaterials : nullptr,
                                     container.materials);
}

void Object::ResolveObjectReferences(Project* project)
{
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) c->ResolveObjectReferences(project);
}

void Object::ResolveFigureReferences(Project*) {}
void Object::ResolveSequenceReferences(Project*) {}
int Object::ReportMissingReferences(bool*) { return 0; }

int Object::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    return Animatable::TreeCountObjectReferences(FirstComponent(), referenced, ask);
}

int Object::CountMaterialReferences(Material* material, bool* ask)
{
    return Animatable::TreeCountMaterialReferences(FirstComponent(), material, ask);
}

void Object::DropDanglingObjectReferences(Project*) {}

ComRec* Object::FirstComponent() const { return static_cast<ComRec*>(container.components.first); }

void Object::EnterInNameTree(ComRec* c)
{
    NameTree& tree = container.components;
    if (c->name.empty() || tree.Find(c->GetName())) c->SetName(tree.UniqueName(c->GetKindName()).c_str());
    tree.Insert(c);
    c->owner = &container;
}

void Object::RecomputeUsedLayers()
{
    LayerTable* table = GetLayerTable();
    if (!table) return;
    uint32_t mask = 0;
    Animatable::ForEachInTree(FirstComponent(), &Animatable::AddLayerToMaskCallback, &mask, nullptr);
    table->SetUsedMask(static_cast<int32_t>(mask));
}

void Object::AddComponent(ComRec* c)
{
    if (!c) return;
    c->next = c->greater = c->smaller = nullptr;
    EnterInNameTree(c);
    AppendToItemChain(container.components.first, static_cast<NamedItem*>(c));
    RecomputeUsedLayers();
    c->UpdateLayerState(GetLayerTable());
    if (UndoList* undo = GetActiveUndoList()) undo->Add(std::make_unique<UndoAddCom>(this, c));
}

void Object::DeleteComponent(ComRec* c)
{
    if (!c) return;
    c->RemoveFromList(&container.components.first);
    const bool held = container.components.Remove(c);
    if (UndoList* undo = GetActiveUndoList())
        undo->Add(std::make_unique<UndoDeleteCom>(this, c));
    else if (held)
        delete c;
    RecomputeUsedLayers();
}

void Object::MoveComponentIntoGroup(ComRec* c, GroupCom* group)
{
    if (!c || !group) return;
    if (!container.components.Contains(c)) AddComponent(c);
    if (UndoList* undo = GetActiveUndoList()) undo->Add(std::make_unique<UndoAddComToGroup>(this, group, c));
    c->RemoveFromList(&container.components.first);
    group->AddMember(c);
}

void Object::MoveComponentOutOfGroup(ComRec* c, GroupCom* group)
{
    if (!c || !group) return;
    if (UndoList* undo = GetActiveUndoList())
        undo->Add(std::make_unique<UndoRemoveComFromGroup>(this, group, c));
    group->RemoveMember(c);
    AppendToItemChain(container.components.first, static_cast<NamedItem*>(c));
}

int Object::UngroupSelected()
{
    int n = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent()) n += c->IsSelectableOfKind(SHAPE_GROUP, 0, false);
    if (n == 0) return 0;
    std::vector<ComRec*> groups(n);
    CollectSelectedComRecs(FirstComponent(), groups.data(), SHAPE_GROUP, 0, false);
    for (ComRec* g : groups) {
        auto* group = static_cast<GroupCom*>(g);
        while (ComRec* m = group->members) {
            m->ApplyPlacement(group->GetBase());
            MoveComponentOutOfGroup(m, group);
        }
        DeleteComponent(group);
    }
    return n;
}

void Object::ReplaceInNameTree(ComRec* old, ComRec* replacement)
{
    container.components.Remove(old);
    if (replacement) {
        replacement->greater = replacement->smaller = nullptr;
        EnterInNameTree(replacement);
    }
}
