/*
 * Supplies the behaviour the document kinds share, with zero, null or false as the answer to
 * queries a kind does not override. Drawing takes two stages: DrawPrePass stores the passes the
 * items and materials need, and DrawInPasses later draws the passes its context names, which a
 * view takes from PreparedPasses. The layer operations work through an optional table and do
 * nothing, or answer a default, without one.
 */
#include "model/EditableScreen.h"
#include "foundation/HandleItems.h"

#include "model/CustomDrawControl.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/Animatable.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Project.h"

#include <algorithm>
#include <string_view>

EditableScreen::EditableScreen(const char* name) : NamedItem(name), undoList(std::make_unique<UndoList>()) {}

EditableScreen::~EditableScreen() { ForgetHandleItem(this); }

void EditableScreen::SetModified(bool flag)
{
    modified = flag;
    // Clearing stops here: the change counter, the untouched state and the project's own flag keep
    // their values.
    if (!flag) return;
    changeCounter++;
    untouched = false;
    if (CurrentProject) CurrentProject->SetModified(true);
}

void EditableScreen::ClearModified() { modified = false; }

int32_t EditableScreen::GetFrameCount() { return 0; }
void EditableScreen::SetFrameRange(int32_t, int32_t) {}

void EditableScreen::GetFrameRange(int32_t* first, int32_t* last)
{
    *first = 0;
    *last = 0;
}

int EditableScreen::CountSelectable(int) { return 0; }
int EditableScreen::CountHidden() { return 0; }
void EditableScreen::SetCurrentFrame(int32_t) {}
int32_t EditableScreen::GetCurrentFrame() { return 0; }
Animatable* EditableScreen::GetItems2() { return nullptr; }

bool EditableScreen::GetKeyRange(int32_t* first, int32_t* last)
{
    *first = 0;
    *last = 0;
    return false;
}

bool EditableScreen::GetPlayRange(int32_t* first, int32_t* last)
{
    // GetKeyRange is virtual, so a document with keys gets this behaviour by overriding that
    // alone. Without a key range, 30 frames give 0 to 29, and a frame count of 0 gives 0 to -1, an
    // empty range.
    if (GetKeyRange(first, last)) return true;
    // The frame has no time slider to offer a marked range.
    *first = 0;
    *last = GetFrameCount() - 1;
    return false;
}

void EditableScreen::RecomputeTracks() {}
int EditableScreen::UpdateTracks() { return 0; }

// The frame has no time slider to show the range in.
void EditableScreen::UpdateTimeSlider() {}

// Assigns the whole struct, so whatever the caller had gathered in it before is lost.
void EditableScreen::AddStatistics(StatisticsCounters* counters) { *counters = StatisticsCounters{}; }

Material* EditableScreen::FindMaterial(const char*) { return nullptr; }
Material* EditableScreen::GetMaterials() { return nullptr; }
SceneBackground* EditableScreen::GetBackground() { return nullptr; }
int32_t EditableScreen::AddMaterial(std::unique_ptr<Material>) { return 0; }
void EditableScreen::RemoveMaterial(const char*) {}
int32_t EditableScreen::RenameMaterial(const char*, const char*) { return 0; }
bool EditableScreen::RenameOwnMaterial(const char*, const char*) { return false; }
void EditableScreen::RenameUsedMaterials(const MaterialRenames&) {}
int EditableScreen::GlobalMaterialRenamed(Project*, const char*, const char*) { return 0; }

int EditableScreen::GetBounds(float* box, const Float4x4*, int, int, int)
{
    // The caller must provide room for six floats.
    std::fill(box, box + 6, 0.0f);
    return 0;
}

int EditableScreen::CheckRenderRebuild() { return 0; }

void EditableScreen::RenameObjectReference(Project*, const char*, const char*) {}
void EditableScreen::RenameFigureReference(Project*, const char*, const char*) {}
void EditableScreen::RenameSequenceReference(Project*, const char*, const char*) {}
void EditableScreen::DropDanglingFigureReferences(Project*) {}
bool EditableScreen::HasSounds() { return false; }

UndoList* EditableScreen::GetActiveUndoList()
{
    // A null answer can be passed straight on as an edit's undo argument:
    // CylinderCom::ScaleSelected, for one, then scales without making a record.
    return undoEnabled && undoSuspended == 0 ? undoList.get() : nullptr;
}

bool EditableScreen::PushUndoList()
{
    // A second push would overwrite the history set aside first and destroy its records.
    if (setAsideUndoList) return false;
    setAsideUndoList = std::move(undoList);
    // The move left undoList null; without a new list GetActiveUndoList would answer null, as if
    // recording were off.
    undoList = std::make_unique<UndoList>();
    return true;
}

void EditableScreen::SetLayerTable(std::unique_ptr<LayerTable> table) { layerTable = std::move(table); }

void EditableScreen::UpdateUsedLayers()
{
    if (!layerTable) return;
    layerTable->SetUsedMask(0);
    uint32_t mask = 0;
    // The callback gathers the layers in the local mask through the pointer, and the table
    // receives the finished mask in one call after the walk.
    Animatable::ForEachInTree(GetItems(), &Animatable::AddLayerToMaskCallback, &mask, nullptr);
    layerTable->SetUsedMask(static_cast<int32_t>(mask));
}

void EditableScreen::ApplyLayerTable()
{
    if (!layerTable) return;
    Animatable::ForEachInTree(GetItems(), &Animatable::UpdateLayerStateCallback, layerTable.get(), nullptr);
}

bool EditableScreen::IsLayerLocked(int32_t layer) const { return layerTable && layerTable->IsLocked(layer); }

// Without a table this answers false as well, so false alone does not mean that the layer was
// hidden.
bool EditableScreen::IsLayerVisible(int32_t layer) const { return layerTable && layerTable->IsVisible(layer); }

int32_t EditableScreen::GetNewItemLayer() const
{
    // The clamp keeps an out-of-range default usable as a layer: 12 becomes 7 and -1 becomes 0.
    return layerTable ? std::clamp(layerTable->defaultLayer, 0, LayerTable::kLayerCount - 1) : 0;
}

void EditableScreen::SetFolder(const char* text)
{
    std::string_view view = text ? text : "";
    size_t begin = view.find_first_not_of(' ');
    // Null, empty and all-space texts end here and mean no folder.
    if (begin == std::string_view::npos) {
        folder.clear();
        return;
    }
    // Only spaces are trimmed, not tabs, and inner spaces stay: "  Old parts " has begin 2 and end
    // 10, which keeps the 9 characters "Old parts".
    size_t end = view.find_last_not_of(' ');
    folder.assign(view.substr(begin, end - begin + 1));
}

std::vector<std::string> CollectFolderNames(EditableScreen* first, int32_t* count)
{
    std::vector<std::string> names;
    for (NamedItem* item = first; item; item = item->next) {
        // The cast is unchecked, so the chain must hold nothing but documents.
        const std::string& folder = static_cast<EditableScreen*>(item)->folder;
        // Folders B, none, A, B leave B and A here, which the sort below turns into A, B with a
        // count of 2.
        if (!folder.empty() && std::find(names.begin(), names.end(), folder) == names.end()) names.push_back(folder);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a.c_str(), b.c_str()) < 0; });
    if (count) *count = static_cast<int32_t>(names.size());
    return names;
}

void EditableScreen::DrawPrePass(Draw3D* drawer)
{
    if (!drawer) return;
    int flags = drawer->GetGlobalDrawFlags();
    bool soft = drawer->IsSoftDrawer();
    // Hardware and software drawers need different passes; each keeps its own mask.
    auto prepare = [&](Material* chain) {
        // The conditional yields the mask member itself, so the assignment changes only the one
        // for this kind of drawer.
        for (Material* m = chain; m; m = m->next) (soft ? m->passMaskB : m->passMaskA) = drawer->GetMaterialPassMask(m, flags);
    };
    if (CurrentProject) prepare(CurrentProject->globalMaterials);
    prepare(GetMaterials());
    // Selected faces are drawn in this built-in material: without its mask a
    // drawer would skip them in the passes it needs.
    if (theDefaultMaterials)
        if (Material* selectedFaces = theDefaultMaterials->GetMaterial(MATERIAL_SELECTED_FACES))
            (soft ? selectedFaces->passMaskB : selectedFaces->passMaskA) =
                drawer->GetMaterialPassMask(selectedFaces, flags);
    // Only the items' passes go into the document's own mask; PreparedPasses adds those of the
    // built-in materials.
    auto passes = static_cast<int32_t>(Animatable::TreeGetDrawPasses(GetItems(), drawer, soft, flags));
    (soft ? passMaskB : passMaskA) = passes;
}

uint32_t EditableScreen::PreparedPasses(Draw3D* drawer) const
{
    const bool soft = drawer && drawer->IsSoftDrawer();
    // A null drawer counts as a hardware one here.
    int32_t passes = soft ? passMaskB : passMaskA;
    // Meshes draw in the built-in materials too (selected and hovered
    // faces, clay, the see-through marks), each in its own passes.
    if (theDefaultMaterials)
        for (int slot = MATERIAL_DEFAULT; slot < DefaultMaterials::kSlotCount; slot++)
            if (const Material* m = theDefaultMaterials->GetMaterial(slot)) passes |= soft ? m->passMaskB : m->passMaskA;
    // Pass 0 is added even when nothing asked for it: a mask of 4 becomes 5.
    return static_cast<uint32_t>(passes) | 1u;
}

void EditableScreen::DrawInPasses(Draw3D* drawer, PassContext* context, int shadingMode)
{
    if (!drawer) return;
    int count = drawer->GetPassCount(shadingMode);
    drawer->SetupPass(context, shadingMode, kFirstDrawPass);
    Draw(drawer, shadingMode, kFirstDrawPass);
    // Each element, bone or component walks every pass it is asked to draw
    // in, setting its matrices for nothing where none of its materials
    // draws: passes nothing needs are left out.
    const uint32_t passes = context ? context->passes | 1u : ~0u;
    for (int pass = 0; pass < count; pass++) {
        // The mask has no bit for passes from 32 up, so they are always drawn; testing the number
        // first also avoids a shift by 32 or more, which is undefined.
        if (pass < 32 && !(passes & (1u << pass))) continue;
        drawer->SetupPass(context, shadingMode, pass);
        Draw(drawer, shadingMode, pass);
    }
    drawer->SetupPass(context, shadingMode, kLastDrawPass);
    Draw(drawer, shadingMode, kLastDrawPass);
    // A running tool's overlay follows the document, but is never picked.
    if (customDrawControl && context && context->view && theDrawers.role != ROLE_PICKING)
        customDrawControl->DrawInView(drawer, context->view);
}
