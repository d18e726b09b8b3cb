// One open project: the container of a user's documents, textures, sounds and
// global materials, with its environment (grid, frame rate, clip planes, film,
// lighting, default font). Several projects can be open; they form one list,
// and exactly one of them (or none) is current.
#pragma once

#include "foundation/Installed.h"
#include "foundation/NamedItem.h"
#include "model/UserViewpoint.h"
#include "model/RenderImageSize.h"
#include "platform/FileAccess.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class Animatable;
class EditableScreen;
class Material;
class Object;
class ProjectTexture;
class ProjectSound;
class TextureObject;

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
// The Window menu's project ids end before the Render menu's 1101.
constexpr int32_t kLastWindowMenuId = 1100;
// Each kind's item ids end before the next kind's fixed entries (4001, 5001,
// 6001) and the Scripts menu (7000).
constexpr int32_t kObjectMenuIdLast = 4000;
constexpr int32_t kFigureMenuIdLast = 5000;
constexpr int32_t kSequenceMenuIdLast = 6000;
constexpr int32_t kSceneMenuIdLast = 6999;

// What the four document kinds of a project differ in (indexed by ScreenKind).
struct ProjectItemKind {
    const char* nameFormat;    // default names, counted from 1
    int32_t menuIdBase;
    const char* statusText;    // before the current item's name in the title
    int32_t menuFirstPosition; // where the kind's menu lists the items
    const char* kindWord;      // in the import question
};
extern const ProjectItemKind kProjectItemKinds[4];

// View sets, numbered like the editor modes they belong to.
constexpr int kViewSetCount = 7;
constexpr int kViewSetRecords = 22;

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

// A top-level chunk of a project file that nothing in the program builds (a
// document kind read by a later version, a chunk of an unknown keyword),
// kept byte for byte so that saving writes it back where it stood: after the
// chunk that was read before it (place, and that chunk's item name where the
// project holds several of its kind).
struct KeptChunk {
    int32_t place = 0;
    std::string afterName;
    std::string text;  // from its keyword up to its closing brace
};

// A chunk inside a known chunk that the reader did not know, kept to be
// written back in its place (projectfile/ChunkTrail.h says how places read).
struct KeptSubChunk {
    std::string path;   // the places of the chunks around it, outermost first
    std::string after;  // the place of the chunk before it; empty: none
    std::string text;   // from its keyword up to its closing brace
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
    // The kind's next menu command id: the one after the id given last, even
    // when documents were removed since; once that would leave the kind's
    // block, the lowest id no document of the kind holds. 0 for an unknown
    // kind or when the block is used up (the document then has no menu entry).
    int32_t NextMenuId(int screenKind);
    // Gives every document that has no menu id yet (read from a file) the
    // next of its kind, in list order.
    void NumberMenuIds();

    // The program's grid settings into the project and back.
    void StoreGridSettings();
    void LoadGridSettings() const;

    // ------------------------------------------------ contents and names
    // Documents are given and taken as EditableScreens of the matching kind;
    // the project owns what it holds. Add answers false (nothing changed)
    // when the name is taken; it numbers the item's menu id and makes it
    // current when the kind has no current item.
    bool AddObject(EditableScreen* object);
    bool AddFigure(EditableScreen* figure);
    bool AddSequence(EditableScreen* sequence);
    bool AddScene(EditableScreen* scene);
    bool AddTexture(ProjectTexture* texture);
    bool AddSound(ProjectSound* sound);
    // False when the new name is taken; references and menu text follow.
    bool RenameObject(EditableScreen* object, const char* newName);
    bool RenameFigure(EditableScreen* figure, const char* newName);
    bool RenameSequence(EditableScreen* sequence, const char* newName);
    bool RenameScene(EditableScreen* scene, const char* newName);
    bool RenameTexture(ProjectTexture* texture, const char* newName);
    // An empty document under the kind's first free default name, added.
    // Figures, sequences and scenes need their maker (theProjectDocuments); null
    // without one.
    Object* NewObject();
    EditableScreen* NewFigure();
    EditableScreen* NewSequence();
    EditableScreen* NewScene();
    // Makes the item current and edited, with menu check marks and title;
    // null or an item of another project only detaches the edited screen.
    void SelectObject(EditableScreen* object);
    void SelectFigure(EditableScreen* figure);
    void SelectSequence(EditableScreen* sequence);
    void SelectScene(EditableScreen* scene);
    // Takes the item out (not destroyed: the caller owns it again); false
    // when the project does not hold it.
    bool RemoveObject(EditableScreen* object);
    bool RemoveFigure(EditableScreen* figure);
    bool RemoveSequence(EditableScreen* sequence);
    bool RemoveScene(EditableScreen* scene);
    // Also has every scene background look its cube map up again before it
    // is next drawn, so none keeps pointing at a texture the caller frees.
    bool RemoveTexture(ProjectTexture* texture);
    // Sets every item's mark; answers the number of items.
    int SetObjectMarks(uint8_t value);
    int SetFigureMarks(uint8_t value);
    int SetSequenceMarks(uint8_t value);
    // Moves the source's marked items of the kind here, asking about each
    // name clash; the source's other items are destroyed. Answers how many
    // were added.
    int ImportObjects(Project* source);
    int ImportFigures(Project* source);
    int ImportSequences(Project* source);
    int ImportTextures(Project* source);
    EditableScreen* FindObjectByMenuId(int32_t id) const;
    // A taken name becomes its stem without trailing digits followed by the
    // first free "%02d" from 0 ("object" for a stem that is empty). True when
    // the name was free and stays.
    bool MakeObjectNameUnique(EditableScreen* object) const;

    // Global materials.
    int AddGlobalMaterial(Material* material);  // takes it; answers its position
    int CountGlobalMaterials() const;
    int RenameGlobalMaterial(const char* oldName, const char* newName);
    void SelectClayMaterial();
    void FlagGlobalMaterialsInEditedScreen();
    int SetMaterialMarks(bool value);
    int ImportGlobalMaterials(Project* source);
    // Materials of the document being edited in a mode (1 object, 4 figure).
    int32_t AddEditedScreenMaterial(std::unique_ptr<Material> material, int32_t mode);
    int32_t FindEditedScreenMaterialIndex(const Material* material, int32_t mode);
    int32_t RenameEditedScreenMaterial(const char* oldName, const char* newName, int32_t mode);
    int32_t UpdateEditedScreenMaterial(Material* material, int32_t mode);

    // Textures and sounds.
    TextureObject* FindTexture(const char* textureName) const;
    int CountTextureUses(const TextureObject* texture);
    int CountMaterialsUsingTexture(const TextureObject* texture);
    // What deleting the texture would leave pointing at nothing: the
    // documents' materials using it and the scene backgrounds naming it as
    // their cube map.
    int CountTextureReferences(const TextureObject* texture);
    // Only when a value differs: stores them and has the scenes rebuild
    // their sound tracks.
    void SetSoundSpec(int32_t bits, int32_t channelCount, int32_t rate);
    bool UpdateSoundSpec();
    void RebindSounds();

    // Every document of the project (objects, figures, sequences, scenes).
    void ResolveMaterials();
    void ResolveObjectReferences();
    void ResolveFigureReferences();
    void ResolveSequenceReferences();
    void ResolveTextures();
    int ReportMissingReferences();
    // The references to items the project lacks; with list, each is shown
    // (the user may stop the listing).
    int CountMissingItems(bool list);
    int CountReferences(NamedItem* referenced, bool* ask);
    int CountMaterialReferences(Material* material, bool* ask);
    void UpdateUsedLayers();
    void ApplyLayerFlags();
    // Passed on to the documents that hold elements, bones and IK chains.
    void ResolveElementTargets();
    void UpdateIKChains();
    void RenameBoneReferences(EditableScreen* figure, const char* oldName, const char* newName);
    void RenameMorphTargetReferences(EditableScreen* object, const char* oldName, const char* newName);
    // Every figure counts a change; answers the figures plus what the
    // scenes' elements answer.
    int MorphTargetsChanged(EditableScreen* object, const char* targetName);
    void RefreshObjectMaterialSamples();

    // ------------------------------------------------ view sets and viewpoints
    // Set 1..7 to its default records; others: nothing.
    void ResetViewSet(int set);
    // The stored view of a set and view type; false with *out null when the
    // set or the index is not valid.
    bool GetViewpoint(ViewParams** out, int set, int index);
    // Front, Left, Right or Back copied into User1..User4.
    void CopyViewToUserSlot(int set, int index);
    // Overwrites the view of a viewpoint of that name, or makes a new one.
    UserViewpoint* AddUserViewpoint(const ViewParams& view, const char* viewName);
    bool DeleteUserViewpoint(const char* viewName);
    UserViewpoint* FindUserViewpointByIndex(int32_t index) const;
    int CountUserViewpoints() const;
    // At most maximum viewpoints in name order; answers how many it stored.
    int GetUserViewpoints(UserViewpoint** array, int maximum) const;
    // "view%02d" with the first number from 1 no viewpoint has.
    std::string MakeUserViewpointName() const;
    void RenumberUserViewpoints();

    Project* next = nullptr;
    std::string path;         // empty: never read or saved
    // The file at path as this project last read or wrote it: a save asks
    // before it replaces what someone else wrote there since.
    plat::FileStamp diskStamp;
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
    std::vector<ViewParams> viewSets[kViewSetCount];  // set n at index n - 1
    bool defaultFontSet = false;
    bool bold = false;
    bool italic = false;
    int32_t fontSize = 100;
    std::string typeface = "Arial";
    // In the order read.
    std::vector<KeptChunk> keptChunks;
    std::vector<KeptSubChunk> keptSubChunks;

    // What the shell keeps with a project for as long as it lives: the
    // browser pane's thumbnails of its objects. They only refer to the
    // objects, so they go with the project whatever the order.
    struct ShellData {
        virtual ~ShellData() = default;
    };
    std::unique_ptr<ShellData> browserThumbnails;

private:
    bool AddDocument(int kind, EditableScreen* item);
    bool RenameDocument(int kind, EditableScreen* item, const char* newName);
    EditableScreen* NewDocument(int kind);
    void SelectDocument(int kind, EditableScreen* item);
    bool RemoveDocument(int kind, EditableScreen* item);
    int ImportDocuments(int kind, Project* source);
    void AddedToProject();
};

// The name of the built-in texture every new project holds.
extern const char* const kChecksTextureName;

// The project the user works on; null when none is open.
extern Project* CurrentProject;

// What the project passes on to the element trees of scenes, the bones and
// IK chains of figures and the figure of a sequence.
enum DocumentNotice : int {
    NOTICE_RESOLVE_ELEMENT_TARGETS = 0,  // elements re-link paths and targets by name
    NOTICE_UPDATE_IK_CHAINS = 1,
    NOTICE_BONE_RENAMED = 2,            // subject: the figure; a, b: old and new name
    NOTICE_MORPH_TARGET_RENAMED = 3,    // subject: the object; a, b: old and new name
    NOTICE_MORPH_TARGETS_CHANGED = 4,   // subject: the object; a: the target
};

// Program-wide counters and the list of open projects.
struct OpenProjectList {
    Project* first = nullptr;
    // Which Window-menu ids projects hold, from kFirstWindowMenuId on, and
    // the one given last: each new project takes the next, and a closed
    // project's id is given again only once the ids reach the block's end.
    std::vector<bool> windowMenuIdTaken;
    int32_t lastWindowMenuId = 0;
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

// What projects ask of the parts of the program above them: the shell's
// menus, the frame and its editors, the documents' own code, the autosave
// lock, the project writer and the material pane. Each is installed by the
// part that answers it; every base body does what a project does with none
// installed (nothing; a query answers 0 or null; a menu call answers true,
// so no failure is reported).

// The Window menu lists the open projects, the item menus the current
// project's objects, figures, sequences and scenes (kind: a ScreenKind). An
// entry is found by its command id; position, when above 0, also names its
// entry in a folder submenu. A menu call answers false when it failed.
class ProjectMenuEntries {
public:
    virtual ~ProjectMenuEntries() = default;

    virtual bool AddWindowMenuItem(const char* text, int32_t id) { return (void)text, (void)id, true; }
    virtual bool RemoveWindowMenuItem(int32_t id) { return (void)id, true; }
    virtual bool RenameWindowMenuItem(const char* text, int32_t id) { return (void)text, (void)id, true; }
    virtual bool CheckWindowMenuItem(int32_t id, bool checked) { return (void)id, (void)checked, true; }
    // Lists the project's objects, figures, sequences and scenes in the item
    // menus, the current ones checked.
    virtual void RebuildItemMenus(Project* project) { (void)project; }

    virtual bool AppendItemMenuEntry(int kind, const char* text, int32_t id)
    {
        return (void)kind, (void)text, (void)id, true;
    }
    virtual bool RemoveItemMenuEntry(int kind, int32_t id) { return (void)kind, (void)id, true; }
    virtual bool RenameItemMenuEntry(int kind, const char* text, int32_t id)
    {
        return (void)kind, (void)text, (void)id, true;
    }
    virtual bool CheckItemMenuEntry(int kind, int32_t id, int32_t position, bool checked)
    {
        return (void)kind, (void)id, (void)position, (void)checked, true;
    }
    // Lists the project's items of the kind again, the current one checked.
    virtual void RebuildItemMenu(int kind, Project* project) { (void)kind, (void)project; }
};
extern Installed<ProjectMenuEntries> theProjectMenuEntries;

// The frame and its editors, which show the current project.
class ProjectFrame {
public:
    virtual ~ProjectFrame() = default;

    // The editor the frame shows (0 when none), and switching it.
    virtual int32_t EditorMode() { return 0; }
    virtual void SetEditorMode(int32_t mode, bool force) { (void)mode, (void)force; }
    // Hands the current project (or null) to the frame's panes and editors.
    virtual void SetFrameProject(Project* project) { (void)project; }
    // Resets the editors and empties the browser before their project closes.
    virtual void ResetEditors() {}
    virtual void SetFrameTitle(const char* text) { (void)text; }
    // The frame's item list shows the document (or nothing).
    virtual void ShowItemList(EditableScreen* screen) { (void)screen; }
};
extern Installed<ProjectFrame> theProjectFrame;

// The documents' own code, which the model does not hold: making figures,
// sequences and scenes, and telling documents what changed in their project.
class ProjectDocuments {
public:
    virtual ~ProjectDocuments() = default;

    // An empty figure, sequence or scene (a scene with its default camera);
    // objects are made by the project itself. Null: none can be made.
    virtual EditableScreen* MakeDocument(int kind, const char* name) { return (void)kind, (void)name, nullptr; }
    // A sequence or scene became current: the track window and the graph
    // editor follow it.
    virtual void DocumentSelected(int kind, EditableScreen* screen) { (void)kind, (void)screen; }
    // A scene entered the project (owner set, element scripts checked), or
    // left it (when it was current, the track window is emptied).
    virtual void SceneAdded(Project* project, EditableScreen* scene) { (void)project, (void)scene; }
    virtual void SceneRemoved(Project* project, EditableScreen* scene, bool wasCurrent)
    {
        (void)project, (void)scene, (void)wasCurrent;
    }
    // The scene rebuilds its sound track from the project's sound format, or
    // binds its sounds again.
    virtual void RebuildSceneSoundTrack(EditableScreen* scene) { (void)scene; }
    virtual void RebindSceneSounds(EditableScreen* scene) { (void)scene; }
    // A DocumentNotice for one document; answers what the document counted.
    virtual int TellDocument(EditableScreen* screen, int notice, EditableScreen* subject, const char* a,
                             const char* b)
    {
        return (void)screen, (void)notice, (void)subject, (void)a, (void)b, 0;
    }
    // Marks a component as having its texture placed, or unmarks it; does
    // nothing when it already is in that state.
    virtual void SetTexturePlacementMark(Animatable* component, bool placed) { (void)component, (void)placed; }
};
extern Installed<ProjectDocuments> theProjectDocuments;

// The autosave lock of the running copy of the program.
class AutosaveSwitch {
public:
    virtual ~AutosaveSwitch() = default;

    // Takes or gives up the autosave lock.
    virtual void SetAutosaveEnabled(bool on) { (void)on; }
};
extern Installed<AutosaveSwitch> theAutosaveSwitch;

// The writer of autosave copies, which lives with the project file above the
// model. Without one no autosave file is made.
class ProjectCopyWriter {
public:
    virtual ~ProjectCopyWriter() = default;

    // Whether Write writes anything at all.
    virtual bool CanWrite() { return false; }
    // Writes a whole project as a copy to an open stream, leaving its
    // modified flags alone; false when the write failed.
    virtual bool Write(Project* project, FILE* stream) { return (void)project, (void)stream, false; }
};
extern Installed<ProjectCopyWriter> theProjectCopyWriter;

// The views and the material pane, which show a project's materials.
class MaterialDisplay {
public:
    virtual ~MaterialDisplay() = default;

    // Views and the material pane draw again.
    virtual void Redraw() {}
    // Renders the material's sample image again.
    virtual void RenderSample(Material* material) { (void)material; }
};
extern Installed<MaterialDisplay> theMaterialDisplay;

// Reports the system's error when a change to a project's menu entries failed
// (done false).
void ReportMenuFailure(bool done);

// Creates a project named by a copy of name, or by MakeUnnamedProjectName
// when name is null, lists it last and gives it its Window-menu entry. It
// does not become current. Null, after telling the user, when every
// Window-menu id is held by an open project.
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

// Clears the marks of the current project's textures.
void ClearTextureMarks();
// Loads the image files still pending for the current project's textures.
void LoadPendingTextures();

// The program-wide objects made with the first project; FreeProgramWideObjects
// destroys them once at shutdown.
void CreateProgramWideObjects();
void FreeProgramWideObjects();

// The folder autosave copies go to, with a trailing '/'; empty when there is
// none that may be used. A configured folder that other users can write is
// refused (said once per folder) in favour of the private temporary folder.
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
