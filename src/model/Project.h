// One open project: the container of a user's documents, textures, sounds and
// global materials, with its environment (grid, frame rate, clip planes, film,
// lighting, default font). Several projects can be open; they form one list,
// and exactly one of them (or none) is current.
#pragma once

#include "foundation/NamedItem.h"
#include "render/RenderImageSize.h"

#include <cstdint>
#include <cstdio>
#include <string>

class Animatable;
class EditableScreen;
class Material;

// The editor a project was last shown in.
enum EditorMode : int32_t {
    EDITOR_OBJECT = 1,
    EDITOR_2D = 2,
    EDITOR_BROWSER = 3,
    EDITOR_FIGURE = 4,
    EDITOR_SEQUENCE = 5,
    EDITOR_SCENE = 6,
    EDITOR_IMAGE_PREVIEW = 7,
};

// A document's menu command id is its kind's next serial plus the kind's base.
constexpr int32_t kObjectMenuIdBase = 3007;
constexpr int32_t kFigureMenuIdBase = 4007;
constexpr int32_t kSequenceMenuIdBase = 5007;
constexpr int32_t kSceneMenuIdBase = 6008;
constexpr int32_t kFirstWindowMenuId = 1003;

// Default scene lighting.
struct ProjectLighting {
    float intensity = 1.0f;
    float ambientIntensity = 0.2f;
    bool useDefaults = true;  // cleared once a value is read from a file
};

struct ProjectImageSize {
    int32_t width = 400;
    int32_t height = 300;
};

class Project {
public:
    // Counts the project in (its Window-menu id, number and autosave name) and
    // sets every field to its value for a new project. It is not listed:
    // NewProject lists it.
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    // Removes its Window-menu entry, deletes its autosave copy from the disk
    // and destroys everything it holds.
    ~Project();

    // Stores the path; the name becomes the path's file name without folder
    // and extension, the Window-menu entry follows; the fresh state ends.
    void SetPath(const char* newPath);
    // modified = flag; a change also marks the project for autosave and ends
    // its fresh state.
    void SetModified(bool flag);
    // Every document unmodified, then the project's own flags cleared.
    void ClearModified();
    // Clamped to 1..60.
    void SetFrameRate(int32_t rate);
    void SetDefaultFontName(const char* name);
    // Unmarks the component being placed, if any, then marks the new one
    // (null: none).
    void SetTexturePlacementComponent(Animatable* component);
    void SetEditedScreen(EditableScreen* screen);
    // The next menu command id for a document of a screen kind; never given
    // twice within the project. 0 for an unknown kind.
    int32_t NextMenuId(int screenKind);

    // The program's grid settings into the project and back.
    void StoreGridSettings();
    void LoadGridSettings() const;

    Project* next = nullptr;
    std::string path;         // empty: never read or saved
    std::string name;
    int32_t windowMenuId = 0;
    int32_t number = 0;
    std::string description;
    bool fresh = false;       // a new untitled project never changed
    bool modified = false;    // changed since read or saved
    EditableScreen* editedScreen = nullptr;
    EditableScreen* currentObject = nullptr;
    EditableScreen* currentFigure = nullptr;
    EditableScreen* currentSequence = nullptr;
    EditableScreen* currentScene = nullptr;
    // Each list is a name tree with its insertion-ordered chain (first).
    NameTree objects;
    NameTree figures;
    NameTree sequences;
    NameTree scenes;
    NameTree textures;
    NameTree sounds;
    int32_t objectMenuSerial = 0;
    int32_t figureMenuSerial = 0;
    int32_t sequenceMenuSerial = 0;
    int32_t sceneMenuSerial = 0;
    int32_t textureCount = 0;
    int32_t soundCount = 0;
    int32_t bitsPerSample = 0;
    int32_t channels = 0;     // 0: no sound format yet
    int32_t sampleRate = 0;
    Material* globalMaterials = nullptr;  // owned chain
    ProjectLighting lighting;
    int32_t editorMode = EDITOR_OBJECT;
    float objectGridSpacing = 10.0f;
    float sceneGridSpacing = 50.0f;
    float thirdGridSpacing = 50.0f;
    int32_t frameRate = 30;
    bool gridAuto = true;
    bool limitPlayback = true;
    float nearClip = 10.0f;
    float farClip = 10000.0f;
    RenderImageSize film;
    ProjectImageSize imageSize;
    std::string autosaveName;      // file name of its autosave copy
    std::string lastAutosavePath;  // empty: no copy on disk
    bool autosavePending = false;  // changed since the last autosave
    Animatable* texturePlacementComponent = nullptr;
    NameTree userViewpoints;
    bool defaultFontSet = false;
    bool bold = false;
    bool italic = false;
    int32_t fontSize = 100;
    std::string typeface = "Arial";
};

// The project the user works on; null when none is open.
extern Project* CurrentProject;

// Program-wide counters and the list of open projects.
struct OpenProjectList {
    Project* first = nullptr;
    int32_t nextWindowMenuId = kFirstWindowMenuId;
    int32_t projectCounter = 0;
    int32_t autosaveSerial = 0;
    bool firstProject = true;  // the program-wide objects are still to be made
};
extern OpenProjectList OpenProjects;

// The program settings projects read. The shell stores them here from its
// settings at start-up and when the user changes them.
struct ProjectSettingValues {
    int32_t frameRate = 30;         // "Movie.FrameRate"
    bool limitPlayback = true;      // "Movie.LimitPlayback"
    int32_t sessionNumber = 0;      // "SessionNumber": the run counter
    int32_t autosaveInterval = 1;   // "AutoSave.Interval", minutes
    // "Directory.AutoSave"; empty: the OS layer's temporary folder, which
    // must be private to the user.
    std::string autosaveDirectory;
};
extern ProjectSettingValues ProjectSettings;

// The views' grid settings; each project keeps its own while it is not current.
struct GridSettings {
    float objectSpacing = 10.0f;
    float sceneSpacing = 50.0f;
    float thirdSpacing = 50.0f;
    bool autoSpacing = true;
};
extern GridSettings ProgramGridSettings;

// Writes a whole project as a copy to an open stream, leaving its modified
// flags alone; false when the write failed.
using ProjectCopyWriter = bool (*)(Project* project, FILE* stream);

// What projects ask of the application shell and of the parts of the program
// that hold menus, editors and components. A null hook does nothing (a query
// answers 0); the menu hooks answer false when the menu call failed.
struct ProjectHooks {
    bool (*addWindowMenuItem)(const char* text, int32_t id) = nullptr;
    bool (*removeWindowMenuItem)(int32_t id) = nullptr;
    bool (*renameWindowMenuItem)(const char* text, int32_t id) = nullptr;
    bool (*checkWindowMenuItem)(int32_t id, bool checked) = nullptr;
    // Lists the project's objects, figures, sequences and scenes in the item
    // menus, none of them checked.
    void (*rebuildItemMenus)(Project* project) = nullptr;
    // The editor the frame shows (0 when none), and switching it.
    int32_t (*getEditorMode)() = nullptr;
    void (*setEditorMode)(int32_t mode, bool force) = nullptr;
    // Hands the current project (or null) to the frame's panes and editors.
    void (*setFrameProject)(Project* project) = nullptr;
    // Resets the editors and empties the browser before their project closes.
    void (*resetEditors)() = nullptr;
    // The global material "clay" of the new current project, or null.
    void (*selectModellingClay)(Material* clay) = nullptr;
    // Takes or gives up the autosave lock.
    void (*setAutosaveEnabled)(bool on) = nullptr;
    // Marks a component as having its texture placed, or unmarks it; does
    // nothing when it already is in that state.
    void (*setTexturePlacementMark)(Animatable* component, bool placed) = nullptr;
    // The writer of autosave copies.
    ProjectCopyWriter writeProjectCopy = nullptr;
};
extern ProjectHooks ProjectShell;

// Creates a project named by a copy of name, or by MakeUnnamedProjectName
// when name is null, lists it last and gives it its Window-menu entry. It
// does not become current.
Project* NewProject(const char* name);
// A fresh project named "<<Unnamed-%d>>" with the smallest free number.
Project* NewUntitledProject();
// "<<Unnamed-%d>>" with the smallest number from 1 that no open project has.
std::string MakeUnnamedProjectName();
// The first open project of exactly that name, or null.
Project* FindProjectByName(const char* name);
// Makes the project current: the old one keeps the grid settings and editor
// it was shown with, the new one's are brought back. Nothing when it already
// is current.
void SetCurrentProject(Project* project);
// Takes the project out of the list and destroys it. Only closing the current
// project changes the current one: to the project before it, or, for the
// first, to the one after it (none when it was the only one). A project that
// is not listed is left alone.
void CloseProject(Project* project);

// The program-wide objects made with the first project; FreeProgramWideObjects
// destroys them once at shutdown.
void CreateProgramWideObjects();
void FreeProgramWideObjects();

// The folder autosave copies go to, with a trailing '/'; empty when there is
// none that may be used.
std::string AutosaveFolder();
// Writes every project changed since its last autosave to its own autosave
// file. The previous copy is kept under a backup name until the new one is
// complete on the disk. Any failure is shown and switches autosave off.
// Answers the number of files written.
int32_t AutosaveProjects();
// The editors' 10-second timer while autosave is on and they are idle: runs
// AutosaveProjects once the autosave interval has passed. Answers the
// number of files written, 0 when it did not run.
int32_t AutosaveTimerTick();
extern int32_t AutosaveElapsedSeconds;
