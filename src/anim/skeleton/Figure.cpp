#include "anim/skeleton/Figure.h"

#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "draw/Draw3D.h"
#include "draw/SelectionBox.h"
#include "foundation/LayerTable.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "model/ComRec.h"
#include "model/GlobalData.h"
#include "model/Object.h"
#include "model/Project.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

Figure::Figure(const char* name) : EditableScreen(name)
{
    boneMaterials = theBoneMaterials;
    root = new Bone("root");
    root->MakeRoot();
    root->figure = this;
    boneNames.Insert(root);
    SetLayerTable(std::make_unique<LayerTable>());
}

Figure::~Figure()
{
    FreeMaterialList(materials);
    ikChainNames.DeleteAll();
    ikChains = nullptr;
    componentNames.DeleteAll();
    boneNames.DeleteAll();
    root = nullptr;
}

// ---- The document --------------------------------------------------------------------

int Figure::GetScreenKind() { return SCREEN_FIGURE; }
const char* Figure::GetClassName() { return "Figure"; }

int Figure::DeselectAll()
{
    int changes = allSelected ? 1 : 0;
    allSelected = false;
    if (root) changes += root->SetSelected(false, true, true);
    for (IKChain* c = ikChains; c; c = static_cast<IKChain*>(c->next)) {
        if (c->selected) changes++;
        c->selected = false;
    }
    return changes;
}

int Figure::CountSelectable(int) { return Bone::CountSelected(root) + Bone::CountSelectedComponents(root); }
int Figure::CountHidden() { return Bone::CountHidden(root) + Bone::CountHiddenComponents(root); }
Animatable* Figure::GetItems() { return root; }

Material* Figure::FindMaterial(const char* name) { return FindMaterialByName(materials, name); }
Material* Figure::GetMaterials() { return materials; }

int32_t Figure::AddMaterial(std::unique_ptr<Material> material)
{
    return material ? AddMaterialToList(materials, material.release()) : 0;
}

void Figure::RemoveMaterial(const char* name) { RemoveMaterialFromList(materials, name); }

int Figure::GetBounds(float* box, const Float4x4* matrix, int mode, int, int flag2)
{
    return box && Bone::GetBounds(root, box, matrix, mode, flag2 != 0) ? 1 : 0;
}

int Figure::CheckRenderRebuild() { return root ? root->CheckRenderRebuild(nullptr, nullptr) : 0; }

void Figure::Draw(Draw3D* drawer, int shadingMode, int pass)
{
    if (!drawer) return;
    drawer->PushMatrix();
    for (Bone* b = root; b; b = static_cast<Bone*>(b->next)) b->Draw(drawer, shadingMode, pass);
    drawer->PopMatrix();
}

void Figure::ResolveMaterials(Project* project)
{
    if (root && HoldsComponents()) root->ResolveMaterials(project ? project->globalMaterials : nullptr, materials);
    ResolveMaterialChainTextures(materials, project);
}

int32_t Figure::RenameMaterial(const char* oldName, const char* newName)
{
    if (!oldName || !newName) return 0;
    const std::string from = oldName, to = newName;  // the names may be the material's own
    const int32_t own = RenameOwnMaterial(from.c_str(), to.c_str()) ? 1 : 0;
    return own + (root ? root->RenameMaterialReferences(from.c_str(), to.c_str()) : 0);
}

bool Figure::RenameOwnMaterial(const char* oldName, const char* newName)
{
    Material* m = oldName && newName ? FindMaterial(oldName) : nullptr;
    if (!m) return false;
    m->SetName(std::string(newName).c_str());
    return true;
}

void Figure::RenameUsedMaterials(const MaterialRenames& renames)
{
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, root, false);
    for (Bone* b : bones)
        for (ComRec* c = b->components; c; c = static_cast<ComRec*>(c->next)) c->ReplaceMaterialNames(renames);
}

int Figure::GlobalMaterialRenamed(Project*, const char* oldName, const char* newName)
{
    if (!oldName || !newName || FindMaterial(oldName) || !root) return 0;
    return root->RenameMaterialReferences(oldName, newName);
}

void Figure::ResolveObjectReferences(Project* project)
{
    if (root && HoldsComponents()) root->ResolveObjectReferences(project);
}

void Figure::ResolveFigureReferences(Project*) {}
void Figure::ResolveSequenceReferences(Project*) {}

void Figure::RenameObjectReference(Project* project, const char* oldName, const char* newName)
{
    Animatable::TreeRenameObjectReference(root, project, oldName, newName);
}

int Figure::ReportMissingReferences(bool* keepAsking) { return root ? root->ReportMissingObjects(keepAsking) : 0; }

int Figure::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    return Bone::CountObjectReferencesInTree(root, referenced, ask);
}

int Figure::CountMaterialReferences(Material* material, bool* ask)
{
    return Bone::CountMaterialReferencesInTree(root, material, ask);
}

void Figure::DropDanglingObjectReferences(Project* project)
{
    // Children before their parent, then the next sibling.
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, root, false);
    for (auto b = bones.rbegin(); b != bones.rend(); ++b) (*b)->RemoveMissingObjectComponents(project);
}

// ---- Copies ----------------------------------------------------------------------------

namespace {

// The number of each copy of a figure made bone by bone in one walk: a
// bone's copyMade belongs to the copy of its copySerial.
std::atomic<uint64_t> copySerials{0};

// The bones below source's root copied below copy's (a new figure holding
// its root alone), as CopyChildrenFrom copies them, when every bone keeps
// its name: the copy's bone names take the shape of source's instead of
// being searched bone by bone. False, with the copy as it was, when the
// names differ (the roots' names, a bone without one, a bone not in
// source's names): the copy then names them bone by bone.
bool CopyBonesKeepingNames(Figure& source, Figure& copy)
{
    Bone* from = source.root;
    if (!from || !from->firstChild || !copy.root || copy.root->name != from->name) return false;
    // Parents before children, each bone before its next sibling, as
    // CopyChildrenFrom goes. Each bone notes its copy (copyMade, under this
    // copy's number), which the name tree's shape then finds.
    // Kept by the tree: counting its items would walk every one.
    const int64_t count = source.boneNames.Size();
    const uint64_t serial = copySerials.fetch_add(1, std::memory_order_relaxed) + 1;
    std::vector<std::unique_ptr<Bone>> made;
    made.reserve(size_t(std::max<int64_t>(count, 1)));
    from->copyMade = copy.root;
    from->copySerial = serial;
    struct Step {
        Bone* source;
        Bone* parent;   // the copy below which it goes
        Bone* previous; // the copy it follows, or null for the first child
    };
    std::vector<Step> steps{{from->firstChild, copy.root, nullptr}};
    // False once a bone has no name, or there are more bones than names.
    bool matching = true;
    try {
        while (!steps.empty() && matching) {
            const Step step = steps.back();
            steps.pop_back();
            if (!step.source) continue;
            matching = !step.source->name.empty() && int64_t(made.size()) + 1 < count;
            if (!matching) break;
            made.emplace_back(step.source->Clone());
            Bone* n = made.back().get();
            n->figure = &copy;
            n->parent = step.parent;
            n->next = nullptr;
            if (step.previous) step.previous->next = n;
            else step.parent->firstChild = n;
            step.source->copyMade = n;
            step.source->copySerial = serial;
            steps.push_back({static_cast<Bone*>(step.source->next), step.parent, n});
            steps.push_back({step.source->firstChild, n, nullptr});
        }
    } catch (...) {
        // The copies made so far go with made.
        copy.root->firstChild = nullptr;
        throw;
    }
    // The copy's root, which its names hold alone, comes back into them as
    // the counterpart of source's root. Every item of a figure's bone names
    // is a bone.
    const auto counterpart = [serial](const NamedItem* item) -> NamedItem* {
        const auto* bone = static_cast<const Bone*>(item);
        return bone->copySerial == serial ? bone->copyMade : nullptr;
    };
    bool shaped = false;
    try {
        // As many bones as names, each name's item one of the bones: one
        // copy for each name.
        shaped = matching && count == int64_t(made.size()) + 1 &&
                 copy.boneNames.TakeShapeOf(source.boneNames, counterpart);
    } catch (...) {
        copy.root->firstChild = nullptr;
        throw;
    }
    if (!shaped) {
        copy.root->firstChild = nullptr;
        return false;
    }
    // The copy's bone names own the copies now.
    for (std::unique_ptr<Bone>& bone : made) bone.release();
    if (source.HoldsComponents()) {
        std::vector<Bone*> originals;
        Bone::CollectBones(originals, from->firstChild, false);
        for (Bone* original : originals)
            for (ComRec* k = original->components; k; k = static_cast<ComRec*>(k->next))
                if (ComRec* component = static_cast<ComRec*>(k->Clone())) original->copyMade->AddComponent(component);
    }
    copy.root->AssignChildColors();
    return true;
}

}  // namespace

Figure* Figure::Clone()
{
    // Out of memory part way frees the copy: what it holds is its own by then.
    auto copy = std::make_unique<Figure>(GetName());
    if (!CopyBonesKeepingNames(*this, *copy)) copy->root->CopyChildrenFrom(root);
    for (IKChain* c = ikChains; c; c = static_cast<IKChain*>(c->next)) {
        std::unique_ptr<IKChain> chain(c->CloneInto(copy.get()));
        copy->AddIKChain(chain.get());
        chain.release();
    }
    return copy.release();
}

void Figure::CopyBoneSizesFrom(const Figure* other)
{
    if (!other || !root || !other->root) return;
    if (root->length != other->root->length) root->SetLength(other->root->length);
    if (root->diameter != other->root->diameter) root->SetDiameter(other->root->diameter);
    const Bone* o = other->root->firstChild;
    for (Bone* c = root->firstChild; c && o; c = static_cast<Bone*>(c->next), o = static_cast<const Bone*>(o->next))
        c->CopySizesFrom(o);
}

// ---- Bones -------------------------------------------------------------------------------

std::string Figure::NewBoneName() const { return boneNames.UniqueName("bone"); }

void Figure::RegisterBone(Bone* bone, bool colour)
{
    if (!bone) return;
    bone->figure = this;
    // One walk down the tree: the insert fails only when the name is taken.
    if (bone->name.empty() || !boneNames.Insert(bone)) {
        bone->SetName(NewBoneName().c_str());
        boneNames.Insert(bone);
    }
    if (root && colour) root->AssignChildColors();
}

Bone* Figure::FindBone(const char* name) const { return static_cast<Bone*>(boneNames.Find(name)); }

bool Figure::RenameBone(Project* project, Bone* bone, const char* newName)
{
    if (!bone || !newName) return false;
    if (boneNames.Find(newName)) {
        ShowMessage2("Bone name already exists in figure", newName);
        return false;
    }
    const std::string oldName = bone->name;
    boneNames.Remove(bone);
    bone->SetName(newName);
    boneNames.Insert(bone);
    ForEachBone([](Bone* b, void*, void*) { return b->UpdateWeightBoneNames(); }, nullptr, nullptr);
    if (project) project->RenameBoneReferences(this, oldName.c_str(), newName);
    return true;
}

bool Figure::InsertBone(Bone* reference, Bone* n, bool aboveReference, UndoList* undo)
{
    if (!reference || !n) return false;
    // Above the root there is no place to link a bone: refuse before the
    // bone is registered, so no unlinked bone is left in the tree.
    if (aboveReference && (reference->isRoot || !reference->parent)) return false;
    RegisterBone(n);
    if (aboveReference) {
        Bone* p = reference->parent;
        int32_t index = 0;
        for (Bone* c = p->firstChild; c && c != reference; c = static_cast<Bone*>(c->next)) index++;
        reference->RemoveFromList(&p->firstChild);
        p->AddChild(n);
        n->AddChild(reference);
        if (undo) {
            undo->Add(std::make_unique<UndoAddBone>(this, p, n));
            undo->Add(std::make_unique<UndoMoveBone>(this, p, n, reference, index));
        }
    } else {
        if (undo) undo->Add(std::make_unique<UndoAddBone>(this, reference, n));
        // Each child leaves from the front, so undone in reverse each goes
        // back to the front and the old order returns.
        while (Bone* c = reference->firstChild) {
            c->RemoveFromList(&reference->firstChild);
            n->AddChild(c);
            if (undo) undo->Add(std::make_unique<UndoMoveBone>(this, reference, n, c, 0));
        }
        reference->AddChild(n);
    }
    if (root) root->AssignChildColors();
    return true;
}

void Figure::DetachBone(Bone* bone)
{
    if (!bone) return;
    Bone::RemoveBoneWeights(root, bone);
    if (bone->parent) bone->RemoveFromList(&bone->parent->firstChild);
    boneNames.Remove(bone);
    if (root) root->AssignChildColors();
}

bool Figure::DeleteBone(Bone* bone)
{
    // A bone with children would leave them (and their components) owned by
    // the tree but linked nowhere.
    if (!bone || bone == root || bone->firstChild || !boneNames.Contains(bone)) return false;
    DetachBone(bone);
    delete bone;
    if (root) root->AssignChildColors();
    return true;
}

int Figure::ForEachBone(Bone::BoneFunction function, void* a, void* b)
{
    if (!root || !function) return 0;
    int sum = function(root, a, b);
    for (Bone* c = root->firstChild; c; c = static_cast<Bone*>(c->next)) sum += c->ForEachBone(function, a, b);
    return sum;
}

std::vector<std::string> Figure::CollectBoneFolders()
{
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, root, false);
    std::set<std::string> folders;
    for (Bone* b : bones)
        if (!b->folder.empty()) folders.insert(b->folder);
    return {folders.begin(), folders.end()};
}

int Figure::CountBones() { return Bone::CountBones(root); }
int Figure::CountSelectedBones() { return Bone::CountSelected(root); }
Bone* Figure::FindFirstSelectedBone() { return Bone::FindFirstSelected(root); }

Bone* Figure::GetFirstSelectedBone()
{
    if (!root) return nullptr;
    if (root->selected) return root;
    return Bone::FindFirstSelected(root->firstChild);
}

// ---- IK chains -----------------------------------------------------------------------------

std::string Figure::NewIKChainName() const { return ikChainNames.UniqueName("IKchain"); }

void Figure::AddIKChain(IKChain* chain)
{
    if (!chain) return;
    if (chain->name.empty() || ikChainNames.Find(chain->GetName())) chain->SetName(NewIKChainName().c_str());
    chain->figure = this;
    ikChainNames.Insert(chain);
    AppendToItemChain(ikChains, chain);
}

void Figure::DetachIKChain(IKChain* chain)
{
    if (!chain) return;
    ikChainNames.Remove(chain);
    chain->RemoveFromList(&ikChains);
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, root, false);
    for (Bone* b : bones)
        if (b->ikChain == chain) b->ikChain = nullptr;
}

void Figure::RemoveIKChain(IKChain* chain)
{
    if (!chain) return;
    DetachIKChain(chain);
    delete chain;
}

IKChain* Figure::FindIKChain(const char* name) const { return static_cast<IKChain*>(ikChainNames.Find(name)); }

bool Figure::RenameIKChain(IKChain* chain, const char* newName)
{
    if (!chain || !newName) return false;
    if (ikChainNames.Find(newName)) {
        ShowMessage2("IK name already exists in figure", newName);
        return false;
    }
    ikChainNames.Remove(chain);
    chain->SetName(newName);
    ikChainNames.Insert(chain);
    return true;
}

void Figure::PrepareIKChains()
{
    if (!root) return;
    root->ikChain = nullptr;
    ForEachBone(Bone::ClearIKChain, nullptr, nullptr);
    for (IKChain* c = ikChains; c; c = static_cast<IKChain*>(c->next)) {
        if (c->endBone && !c->endBone->ikChain) c->endBone->ikChain = c;
        c->Invalidate();
        c->resultError = -1.0f;
        c->BuildJointList();
    }
}

int Figure::CollectSelectedIKChains(std::vector<IKChain*>& chains, std::vector<Bone*>& endBones, int max)
{
    int count = 0;
    for (IKChain* c = ikChains; c && count < max; c = static_cast<IKChain*>(c->next))
        if (c->selected) {
            chains.push_back(c);
            endBones.push_back(c->endBone);
            count++;
        }
    return count;
}

// ---- Selection, visibility, materials --------------------------------------------------------

int Figure::HideSelected() { return root ? root->HideSelected() : 0; }
int Figure::UnhideAll() { return root ? root->UnhideAll() : 0; }

int Figure::SetMaterialOfSelected(Material* material)
{
    return Bone::SetMaterialOfSelected(root, material, GetActiveUndoList());
}

int Figure::CountMaterialsUsingTexture(const TextureObject* texture)
{
    return CountSurfacesUsingTexture(materials, texture);
}

ComRec* Figure::FindComponent(const char* name) const { return static_cast<ComRec*>(componentNames.Find(name)); }

// ---- Transforms and skins ------------------------------------------------------------------

void Figure::UpdateBoneMatrices()
{
    Bone::UpdateMatrices(root, Float4x4{});
    Bone::BindOwnedObjects(root);
}

int Figure::RefreshSkins()
{
    ClearMorphTargetOffsets();
    Bone::SkinOwnedObjects(root);
    Bone::SubdivideOwnedObjects(root);
    return 0;
}

void Figure::ClearMorphTargetOffsets()
{
    if (root) root->ForEachComponent(&ComRec::ClearMorphTargetOffsets);
}

void Figure::BeginEditMorphTarget()
{
    if (root && HoldsComponents()) root->ForEachComponent(&ComRec::BeginEditMorphTarget);
}

int Figure::MarkMorphTargetChanged(const char* name)
{
    return root && name ? root->ForEachComponentArgs(&ComRec::MarkMorphTargetChanged, nullptr, const_cast<char*>(name))
                        : 0;
}

void Figure::DrawBoundingBox(Draw3D* drawer, bool selected)
{
    float box[6];
    if (!drawer || !Bone::GetBounds(root, box, nullptr, 0, false)) return;
    uint32_t colour = 0xFFFFFF;
    if (selected) colour = kHighlightRed | (kHighlightGreen << 8) | (kHighlightBlue << 16);
    else if (Diagnostics.useManualBackground) colour = 0x00F0F0;
    DrawSelectionBox(drawer, {box[0], box[1], box[2]}, {box[3], box[4], box[5]}, colour);
}
