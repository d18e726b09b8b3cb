#include "model/Project.h"
#include "foundation/HandleItems.h"

#include "foundation/Paths.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/EditableScreen.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/ProjectTexture.h"
#include "platform/System.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

const char* const kChecksTextureName = "CHECKS";
Project* CurrentProject = nullptr;
OpenProjectList OpenProjects;
ProjectSettingValues ProjectSettings;
GridSettings ProgramGridSettings;
Installed<ProjectMenuEntries> theProjectMenuEntries;
Installed<ProjectFrame> theProjectFrame;
Installed<ProjectDocuments> theProjectDocuments;
Installed<AutosaveSwitch> theAutosaveSwitch;
Installed<ProjectCopyWriter> theProjectCopyWriter;
Installed<MaterialDisplay> theMaterialDisplay;

namespace {

// The built-in texture: 4 x 4 cells of white and a colour ramp, red rising
// towards the bottom row and green to the right.
std::unique_ptr<ProjectTexture> MakeChecksTexture()
{
    auto image = std::make_unique<TBBitmap24>(64, 64);
    for (int32_t r = 0; r < 64; r++) {
        uint8_t* row = image->Row(r);
        for (int32_t c = 0; c < 64; c++) {
            uint8_t* pixel = row + 3 * c;
            bool white = ((c >> 2) & 1) != ((r >> 2) & 1);
            pixel[0] = white ? 255 : 0;
            pixel[1] = white ? 255 : static_cast<uint8_t>(4 * c);
            pixel[2] = white ? 255 : static_cast<uint8_t>(252 - 4 * r);
        }
    }
    return std::make_unique<ProjectTexture>(std::make_unique<TextureObject>(kChecksTextureName, std::move(image)));
}

// The id after the one given last, whatever was freed since, so that ids
// follow the order things were made; only when that one would leave the
// block first..end (or is still held) the lowest free id of the block. 0 when
// every id of the block is held.
template <typename Held>
int32_t NextIdInBlock(int32_t last, int32_t first, int32_t end, Held held)
{
    const int32_t next = std::max(last + 1, first);
    if (next <= end && !held(next)) return next;
    for (int32_t id = first; id <= end; id++)
        if (!held(id)) return id;
    return 0;
}

// The next Window-menu id, now taken; 0 when all are held.
int32_t TakeWindowMenuId()
{
    std::vector<bool>& taken = OpenProjects.windowMenuIdTaken;
    taken.resize(static_cast<size_t>(kLastWindowMenuId - kFirstWindowMenuId + 1), false);
    const int32_t id = NextIdInBlock(OpenProjects.lastWindowMenuId, kFirstWindowMenuId, kLastWindowMenuId,
                                     [&](int32_t i) { return taken[static_cast<size_t>(i - kFirstWindowMenuId)]; });
    if (!id) return 0;
    taken[static_cast<size_t>(id - kFirstWindowMenuId)] = true;
    OpenProjects.lastWindowMenuId = id;
    return id;
}

// A failed menu call is reported and does not stop what called it.
void CheckWindowMenuItem(const Project* project, bool checked)
{
    ReportMenuFailure(theProjectMenuEntries->CheckWindowMenuItem(project->windowMenuId, checked));
}

void ClearModifiedInChain(NamedItem* first)
{
    for (NamedItem* item = first; item; item = item->next) static_cast<EditableScreen*>(item)->ClearModified();
}

} // namespace

void ReportMenuFailure(bool done)
{
    if (!done && OS()) OS()->utils->ReportError(errno);
}

// ---------------------------------------------------------------- the record

Project::Project()
{
    if (OpenProjects.firstProject) {
        CreateProgramWideObjects();
        OpenProjects.firstProject = false;
    }
    number = OpenProjects.projectCounter++;
    for (int set : {2, 3, 1, 4, 5, 6, 7}) ResetViewSet(set);
    editorMode = EDITOR_OBJECT;
    AddTexture(MakeChecksTexture().release());
    SetFrameRate(ProjectSettings.frameRate);
    limitPlayback = ProjectSettings.limitPlayback;
    film = RenderImageSize{};
    char text[64];
    std::snprintf(text, sizeof text, "_autosave%04d%04d.vqm", ProjectSettings.sessionNumber,
                  OpenProjects.autosaveSerial++);
    autosaveName = text;
    // Taken last: a constructor that runs out of memory before this point
    // leaves no id held (the destructor, which gives it back, would not run),
    // so failed opens never use up the Window menu.
    windowMenuId = TakeWindowMenuId();
}

Project::~Project()
{
    ForgetHandleItem(this);
    if (windowMenuId) {
        ReportMenuFailure(theProjectMenuEntries->RemoveWindowMenuItem(windowMenuId));
        std::vector<bool>& taken = OpenProjects.windowMenuIdTaken;
        const size_t slot = static_cast<size_t>(windowMenuId - kFirstWindowMenuId);
        if (slot < taken.size()) taken[slot] = false;
    }
    FreeMaterialList(globalMaterials);
    // Closing the project ends its autosave copy too.
    if (!lastAutosavePath.empty()) unlink(lastAutosavePath.c_str());
    userViewpoints.DeleteAll();
    sounds.DeleteAll();
    textures.DeleteAll();
    scenes.DeleteAll();
    sequences.DeleteAll();
    figures.DeleteAll();
    objects.DeleteAll();
}

void Project::SetPath(const char* newPath)
{
    if (!newPath) return;
    path = newPath;
    std::string baseName;
    SplitPath(newPath, nullptr, &baseName, nullptr);
    name = baseName;
    if (windowMenuId) ReportMenuFailure(theProjectMenuEntries->RenameWindowMenuItem(name.c_str(), windowMenuId));
    fresh = false;
}

void Project::SetModified(bool flag)
{
    modified = flag;
    autosavePending |= flag;
    if (flag) fresh = false;
}

void Project::ClearModified()
{
    ClearModifiedInChain(objects.first);
    ClearModifiedInChain(figures.first);
    ClearModifiedInChain(sequences.first);
    ClearModifiedInChain(scenes.first);
    autosavePending = false;
    modified = false;
}

void Project::SetFrameRate(int32_t rate) { frameRate = std::clamp<int32_t>(rate, 1, 60); }

void Project::SetDefaultFontName(const char* text) { typeface = text ? text : ""; }

void Project::SetTexturePlacementComponent(Animatable* component)
{
    if (texturePlacementComponent) theProjectDocuments->SetTexturePlacementMark(texturePlacementComponent, false);
    texturePlacementComponent = component;
    if (component) theProjectDocuments->SetTexturePlacementMark(component, true);
}

void Project::SetEditedScreen(EditableScreen* screen)
{
    editedScreen = screen;
    theProjectFrame->ShowItemList(screen);
    FlagGlobalMaterialsInEditedScreen();
    if (screen && screen->GetLayerTable()) screen->UpdateUsedLayers();
}

int32_t Project::NextMenuId(int screenKind)
{
    int32_t* serial = nullptr;
    const NameTree* list = nullptr;
    int32_t base = 0, last = 0;
    switch (screenKind) {
    case SCREEN_OBJECT: serial = &objectMenuSerial, list = &objects, base = kObjectMenuIdBase, last = kObjectMenuIdLast; break;
    case SCREEN_FIGURE: serial = &figureMenuSerial, list = &figures, base = kFigureMenuIdBase, last = kFigureMenuIdLast; break;
    case SCREEN_SEQUENCE:
        serial = &sequenceMenuSerial, list = &sequences, base = kSequenceMenuIdBase, last = kSequenceMenuIdLast;
        break;
    case SCREEN_SCENE: serial = &sceneMenuSerial, list = &scenes, base = kSceneMenuIdBase, last = kSceneMenuIdLast; break;
    default: return 0;
    }
    // The block ends where the next kind's commands start, so a full block
    // gives no id at all.
    std::vector<bool> used(static_cast<size_t>(last - base), false);
    for (NamedItem* item = list->first; item; item = item->next) {
        const int32_t id = static_cast<EditableScreen*>(item)->menuId;
        if (id > base && id <= last) used[static_cast<size_t>(id - base - 1)] = true;
    }
    const int32_t id = NextIdInBlock(base + *serial, base + 1, last,
                                     [&](int32_t i) { return used[static_cast<size_t>(i - base - 1)]; });
    if (id) *serial = id - base;
    return id;
}

void Project::NumberMenuIds()
{
    const std::pair<int, NameTree*> lists[] = {
        {SCREEN_OBJECT, &objects}, {SCREEN_FIGURE, &figures}, {SCREEN_SEQUENCE, &sequences}, {SCREEN_SCENE, &scenes}};
    for (auto [kind, list] : lists)
        for (NamedItem* item = list->first; item; item = item->next) {
            auto* document = static_cast<EditableScreen*>(item);
            if (!document->menuId) document->menuId = NextMenuId(kind);
        }
}

void Project::StoreGridSettings()
{
    objectGridSpacing = ProgramGridSettings.objectSpacing;
    sceneGridSpacing = ProgramGridSettings.sceneSpacing;
    thirdGridSpacing = ProgramGridSettings.thirdSpacing;
    gridAuto = ProgramGridSettings.autoSpacing;
}

void Project::LoadGridSettings() const
{
    ProgramGridSettings.objectSpacing = objectGridSpacing;
    ProgramGridSettings.sceneSpacing = sceneGridSpacing;
    ProgramGridSettings.thirdSpacing = thirdGridSpacing;
    ProgramGridSettings.autoSpacing = gridAuto;
}

// ---------------------------------------------------------------- the list

// The frame specs of rendering and printing and the element
// clipboard join the built-in display materials here once they exist.
void CreateProgramWideObjects() { CreateGlobalData(); }

void FreeProgramWideObjects() { FreeGlobalData(); }

std::string MakeUnnamedProjectName()
{
    for (int number = 1;; number++) {
        std::string candidate = "<<Unnamed-" + std::to_string(number) + ">>";
        if (!FindProjectByName(candidate.c_str())) return candidate;
    }
}

Project* NewProject(const char* name)
{
    auto made = std::make_unique<Project>();
    if (!made->windowMenuId) {
        ShowMessage("Too many projects are open. Close a project before you open or create another.");
        return nullptr;
    }
    made->name = name ? name : MakeUnnamedProjectName();
    Project* project = made.release();
    Project** link = &OpenProjects.first;
    while (*link) link = &(*link)->next;
    *link = project;
    ReportMenuFailure(theProjectMenuEntries->AddWindowMenuItem(project->name.c_str(), project->windowMenuId));
    return project;
}

Project* NewUntitledProject()
{
    Project* project = NewProject(MakeUnnamedProjectName().c_str());
    project->fresh = true;
    return project;
}

Project* FindProjectByName(const char* name)
{
    if (!name) return nullptr;
    for (Project* p = OpenProjects.first; p; p = p->next)
        if (p->name == name) return p;
    return nullptr;
}

void SetCurrentProject(Project* project)
{
    if (project == CurrentProject) return;
    int32_t shownMode = theProjectFrame->EditorMode();
    if (Project* old = CurrentProject) {
        CheckWindowMenuItem(old, false);
        old->StoreGridSettings();
        if (shownMode != 0) old->editorMode = shownMode;
    }
    CurrentProject = project;
    if (project) {
        CheckWindowMenuItem(project, true);
        theProjectMenuEntries->RebuildItemMenus(project);
    }
    SetModelingClayMaterial(project ? FindMaterialByName(project->globalMaterials, "clay") : nullptr);
    theProjectFrame->SetFrameProject(project);
    if (!project) return;
    if (shownMode != 0) theProjectFrame->SetEditorMode(project->editorMode, true);
    project->LoadGridSettings();
}

void CloseProject(Project* project)
{
    Project* before = nullptr;
    Project* p = OpenProjects.first;
    while (p && p != project) {
        before = p;
        p = p->next;
    }
    if (!p) return;

    bool wasCurrent = project == CurrentProject;
    if (wasCurrent) {
        project->SetEditedScreen(nullptr);
        CheckWindowMenuItem(project, false);
        theProjectFrame->ResetEditors();
    }
    if (before) before->next = project->next;
    else OpenProjects.first = project->next;
    if (wasCurrent) {
        // Nothing of the closing project may be touched by the switch.
        CurrentProject = nullptr;
        Project* successor = before ? before : OpenProjects.first;
        if (successor) SetCurrentProject(successor);
        else theProjectFrame->SetFrameProject(nullptr);
    }
    project->next = nullptr;
    delete project;
    // The pages its meshes leave kept are not worth holding for whatever is
    // opened next, which may be small or nothing. Its heap is: a project
    // read next reuses it, and the idle release trims what nothing took.
    plat::ReleaseKeptMemory(plat::HeapTrim::WhenIdle);
}
