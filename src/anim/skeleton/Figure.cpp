#include "anim/skeleton/Figure.h"

#include "model/ComRec.h"
#include "foundation/LayerTable.h"

Figure::Figure(const char* name) : EditableScreen(name) { SetLayerTable(std::make_unique<LayerTable>()); }
Figure::~Figure() = default;

int Figure::GetScreenKind() { return SCREEN_FIGURE; }
const char* Figure::GetClassName() { return "Figure"; }

int Figure::DeselectAll()
{
    int count = 0;
    for (NamedItem* c = components.first; c; c = c->next) count += static_cast<ComRec*>(c)->Deselect() ? 1 : 0;
    return count;
}

Animatable* Figure::GetItems() { return static_cast<ComRec*>(components.first); }

void Figure::Draw(Draw3D* drawer, int shadingMode, int pass)
{
    for (NamedItem* c = components.first; c; c = c->next) static_cast<ComRec*>(c)->Draw(drawer, shadingMode, pass);
}

void Figure::ResolveMaterials(Project*) {}

void Figure::ResolveObjectReferences(Project* project)
{
    for (NamedItem* c = components.first; c; c = c->next) static_cast<ComRec*>(c)->ResolveObjectReferences(project);
}

void Figure::ResolveFigureReferences(Project*) {}
void Figure::ResolveSequenceReferences(Project*) {}

int Figure::ReportMissingReferences(bool* keepAsking)
{
    int count = 0;
    for (NamedItem* c = components.first; c; c = c->next) count += static_cast<ComRec*>(c)->CountMissingObjects(keepAsking);
    return count;
}

int Figure::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    int count = 0;
    for (NamedItem* c = components.first; c; c = c->next)
        count += static_cast<ComRec*>(c)->CountObjectReferences(referenced, ask);
    return count;
}

int Figure::CountMaterialReferences(Material*, bool*) { return 0; }
void Figure::DropDanglingObjectReferences(Project*) {}

Bone* Figure::AddBone(std::unique_ptr<Bone> bone)
{
    bones.push_back(std::move(bone));
    return bones.back().get();
}

Bone* Figure::FindBone(const char* name) const
{
    if (!name) return nullptr;
    for (const auto& b : bones)
        if (b->name == name) return b.get();
    return nullptr;
}

void Figure::AddComponent(ComRec* c)
{
    if (!c) return;
    c->next = c->greater = c->smaller = nullptr;
    if (c->name.empty() || components.Find(c->GetName())) c->SetName(components.UniqueName(c->GetKindName()).c_str());
    components.Insert(c);
    AppendToItemChain(components.first, static_cast<NamedItem*>(c));
}

ComRec* Figure::FindComponent(const char* name) const { return static_cast<ComRec*>(components.Find(name)); }
