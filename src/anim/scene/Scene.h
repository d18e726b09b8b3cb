// Scene: the document the scene editor edits. Cameras, lights, targets and
// object and figure elements hang in one tree under the root target "world";
// every element, the root included, is also in the scene's element name tree,
// which owns them. The scene keeps the frame count (the length of its summary
// track), the current frame, the selected and play ranges, the render
// settings (background, fog, ground grid, clip planes, lighting levels) and
// its sound references.
//
// Drawing, picking and camera switching are in SceneDraw.cpp, the timeline
// rows in SceneRows.cpp.
#pragma once

#include "anim/scene/ElementKinds.h"
#include "anim/scene/SceneServices.h"
#include "anim/sound/SoundList.h"
#include "model/EditableScreen.h"
#include "model/SceneBackground.h"
#include "platform/FileAccess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Camera;
class EFigure;
class EObject;
class Figure;
class KeyframeClipboard;
class Light;
class Object;
class Material;
struct MaterialProperties;
class PhonemeRef;
class Project;
class SimpleSolid;
class SoundObject;
class Target;
class UndoEditController;
class ViewProjection;

struct SceneLighting {
    float lightLevel = 1.0f;
    float ambientLevel = 0.2f;
    bool useProjectDefault = true;
};

class Scene : public EditableScreen {
public:
    // An empty scene of 72 frames holding only "world"; no camera yet (the
    // project's maker adds it through EnsureCamera).
    Scene(Project* project, const char* name);
    ~Scene() override;

    // A new scene as the project makes it: its camera, not switched.
    static Scene* MakeNew(Project* project, const char* name);

    // ---- EditableScreen ----
    const char* SetName(const char* text) override;
    int GetScreenKind() override { return SCREEN_SCENE; }
    const char* GetClassName() override { return "Scene"; }
    SceneBackground* GetBackground() override { return &background; }
    void SetModified(bool flag) override;
    int32_t GetFrameCount() override;
    void SetFrameRange(int32_t first, int32_t last) override;
    void GetFrameRange(int32_t* first, int32_t* last) override;
    int DeselectAll() override;
    int CountSelectable(int mode) override;
    int CountHidden() override;
    Animatable* GetItems() override { return root; }
    void SetCurrentFrame(int32_t frame) override;
    int32_t GetCurrentFrame() override { return currentFrame; }
    bool GetKeyRange(int32_t* first, int32_t* last) override;
    int GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2) override;
    int CheckRenderRebuild() override;
    // The items' passes and the ground floor's.
    uint32_t PreparedPasses(Draw3D* drawer) const override;
    void DrawInPasses(Draw3D* drawer, PassContext* context, int shadingMode) override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project*) override {}
    void ResolveObjectReferences(Project* project) override;
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project* project) override;
    int ReportMissingReferences(bool* keepAsking) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    void DropDanglingObjectReferences(Project* project) override { PurgeMissingObjects(project); }
    void DropDanglingFigureReferences(Project* project) override { PurgeMissingFigures(project); }
    bool HasSounds() override { return soundList.first != nullptr; }

    // ---- Frames ----
    // At least 1 and at most kMaxFrameCount (anim/curves/Knots.h) frames.
    void SetFrameCount(int32_t count);
    // Whether the arguments differ from the stored range; first > last clears it.
    bool SetSelectedFrameRange(int32_t first, int32_t last);
    // Mode 2 evaluates without invalidating the windows.
    void SetCurrentFrame(int32_t frame, int32_t mode, bool force);
    void EvaluateAtFrame(int32_t frame);
    // Element::EvaluateTreeAtFrame's passes over the whole tree, in the order
    // of the evaluation plan.
    void EvaluateTree(int32_t frame);

    // ---- Elements ----
    // Counts and numbers a camera, names the element uniquely, records undo,
    // and makes it the last child of the parent (the root when null).
    void AddElement(Element* element, Element* parent = nullptr);
    // Takes the element and its subtree out: every pointer to them cleared,
    // kept whole in an undo record while recording, else destroyed. False
    // when the element is not the scene's (or is the root).
    bool DeleteElement(Element* element);
    // Takes the element (with its subtree) out of the tree and the name tree
    // without destroying it; the targets of the rest are bound again.
    void DetachElement(Element* element);
    // AddElement for an element that was in the scene before (undo puts it
    // back): a camera regains its old number.
    void PutBackElement(Element* element);
    // A new element of the object (named after it) or of the figure, added.
    EObject* AddObjectElement(Object* object);
    EFigure* AddFigureElement(Figure* figure);
    // DetachElement without the row rebuild and evaluation; undo records use it.
    void RemoveElement(Element* element);
    // function(element, a, b) on every element of the sibling chain and their
    // subtrees, children before their element; the sum of the results.
    using ElementFunction = int32_t (*)(Element* element, void* a, void* b);
    static int32_t ForEachElement(Element* first, ElementFunction function, void* a, void* b);
    Camera* GetActiveCamera();
    static Camera* FindCamera(Element* first, int32_t number);
    void ShiftCameraNumbers(int32_t from, int32_t to, int32_t delta);
    // Names the element (a free name when its own is taken), records its
    // addition and hangs it under the parent (the root when null).
    void AddElementNamed(Element* element, Element* parent = nullptr);
    static Light* FindLight(Element* first, int32_t index);
    void NumberLights();
    void ResolveElementTargets();
    int32_t CreateMorphControllers();
    void UpdateElementControllers();
    int32_t MarkReferencedItems(Project* project);
    // A project document renamed: the elements that name it follow, so the
    // scene still finds it after a save and a read.
    void RenameObjectReference(Project* project, const char* oldName, const char* newName) override;
    void RenameFigureReference(Project* project, const char* oldName, const char* newName) override;
    void RenameSequenceReference(Project* project, const char* oldName, const char* newName) override;
    std::vector<std::string> GetFolderNames();
    Element* FindElement(const char* name) const;
    // True when the element is in the scene's name tree.
    bool Holds(const Element* element) const;

    // ---- Selection ----
    int32_t SelectAll();
    int32_t ClearSelection(bool keepSelf);
    Element* GetFirstSelectedElement();
    Element* GetFirstSelectedFigureElement();
    // Every selected element but the root, children before their element.
    std::vector<Element*> CollectSelectedElements();

    // ---- References ----
    void PurgeMissingObjects(Project* project);
    void PurgeMissingFigures(Project* project);

    // ---- Rows (SceneRows.cpp) ----
    void BuildTrackTree(bool all);
    void LayoutTrackRows();
    void RebuildTrackRows();
    int32_t SyncTrackRowSelection();
    void UpdateAllControllers(bool rebuildFolders);
    // The rows as the scene adds and deletes elements: the tree without
    // collapsed children, connector lines, layout.
    void RefreshRows();
    // A controller just made on an element of the scene: its rows are linked
    // and laid out, or (when that cannot be done for it alone) all rows are
    // rebuilt.
    void ControllerAdded(Element* element, Controller* controller);
    // While one is held, RefreshRows and RebuildTrackRows only note that they
    // are due; Release of the last one runs the one that covers them. A read
    // making thousands of elements and controllers rebuilds the rows once,
    // not once for each. A hold that ends unreleased (an exception leaving
    // the read) runs nothing: a destructor must not build rows, which may
    // run out of memory.
    class RowUpdateHold {
    public:
        explicit RowUpdateHold(Scene* scene);
        ~RowUpdateHold();
        RowUpdateHold(const RowUpdateHold&) = delete;
        RowUpdateHold& operator=(const RowUpdateHold&) = delete;
        // Ends the hold; the last one to end brings the rows up to date
        // (which may throw std::bad_alloc).
        void Release();

    private:
        Scene* scene;
    };

    // ---- Drawing, picking and cameras (SceneDraw.cpp) ----
    uint32_t BlendFogColor(uint32_t colour) const;
    bool EnsureCamera();
    void SetupCameraSwitching(bool remove);
    Element* PickElement(ViewProjection* view, int32_t x, int32_t y);
    bool PickElementPart(ViewProjection* view, int32_t x, int32_t y, int32_t* part, Animatable** item,
                         bool skipSelected, bool bonePass);
    bool PickElementPartPreferSelected(ViewProjection* view, int32_t x, int32_t y, int32_t* part, Animatable** item);
    bool PickBone(ViewProjection* view, int32_t x, int32_t y, Element** figureElement, Bone** bone, int32_t* hitId);
    Animatable* PickInMode(ViewProjection* view, int32_t x, int32_t y, int32_t kind, int32_t* part, float* depth,
                           int32_t* id);
    Animatable* PickIKHandle(ViewProjection* view, int32_t x, int32_t y, int32_t* hitKind);
    // Every element hit in the rectangle (left, bottom, right, top), in hit order.
    std::vector<Animatable*> PickElementsInRect(ViewProjection* view, const int32_t rect[4]);

    // ---- Sounds and lip-sync tracks (SceneSound.cpp) ----
    // Inserts after the references that start at the same frame or earlier;
    // the merged soundtrack is to be rebuilt. Always true.
    bool AddSoundRef(SoundEl* reference);
    // Unlinks and destroys the reference.
    void RemoveSoundRef(SoundEl* reference);
    // The start frames the reference may move to without touching the
    // references before and after it (overlapping ones do not count).
    void GetSoundRefRange(SoundEl* reference, int32_t* first, int32_t* last);
    SoundEl* FindOverlappingSoundRef(SoundEl* reference);
    // Asks for a WAV file and makes it one of the project's sounds, named
    // uniquely in the project; the sound, with the chosen path, or null when
    // cancelled or failed.
    SoundObject* LoadSoundFile(std::string* path);
    // References bind the project's sound of their sound name (keeping the
    // name when there is none yet); lip-sync entries without an element take
    // the scene's element of their name.
    void BindSoundsAndLipSync(Project* project);
    void BindLipSyncEntries();
    void BindPhonemeRefs();
    // Every lip-sync element builds its phoneme keys again, then the rows;
    // whether a morph channel had to be made.
    bool RebuildLipSyncKeys();
    // False when the element already has an entry.
    bool AddPhonemeTrack(Element* element);
    void RemovePhonemeTrack(const char* elementName);
    LipSyncEl* FindLipSyncEntry(const Element* element) const;
    // Lip-sync entries of elements leaving the scene let go of them (they
    // bind again by name when the elements come back); with drop, entries
    // of those names that hold no element go (the elements are destroyed).
    void ReleaseLipSyncElements(const std::vector<Element*>& leaving, bool drop);
    int32_t CountLipSyncEntries() const;
    // The sound window shows the lists; its track buttons follow.
    void UpdateSoundWindow();
    // Mixes the references into one WAV file in the project's sound format,
    // when flagged and there is a format.
    void BuildSoundTrack();
    // The merged soundtrack and its file (a file of the private temporary
    // folder that this scene made), or null.
    SoundObject* GetSoundTrack() const { return soundtrack.get(); }
    const std::string& GetSoundTrackFile() const { return soundtrackFile; }

    // ---- Undo ----
    // The list to record into, or null.
    UndoList* RecordingList() { return GetActiveUndoList(); }

    // ---- Keying and the key clipboard (SceneKeys.cpp) ----
    // Each keys the value at the frame (a negative frame: the current one) on
    // the element's channel, making the channel's controller (keyed at frame
    // 0 with the channel's value before) when it has none; the controller is
    // selected. With an undo list, one "Edit Controller" record is appended.
    // False, with nothing keyed, for a channel the element does not have.
    bool KeyPoint3Channel(UndoList* undo, Element* element, const char* channel, const Point3& value, int32_t frame,
                          void* user);
    bool KeyBoolChannel(UndoList* undo, Element* element, const char* channel, uint8_t value, int32_t frame,
                        void* user);
    bool KeyRotationChannel(UndoList* undo, Element* element, const char* channel, int32_t frame,
                            const Quaternion& value);
    // (value, 0, 0) on the camera's "fov" channel at the current frame.
    bool KeyFieldOfView(UndoList* undo, Camera* camera, float value);
    // The selected channels' keys of the selected range (or of the current
    // frame) of every element, an element before its children.
    void CopyKeys(KeyframeClipboard* clipboard);
    // The copied curves land at the current frame on the channels of the same
    // element, name and type, cut at the last frame (tracks copied from a
    // sequence's joints land nowhere); copied phoneme references follow,
    // refused before frame 0 and asking before they replace overlapped ones.
    void PasteKeys(KeyframeClipboard* clipboard);
    // The channels a paste would write whose sequence ranges it overlaps;
    // with remove, the sequence references over the pasted frames go (keys
    // kept, one "Edit Element" record per element while recording).
    int32_t CountPasteConflicts(KeyframeClipboard* clipboard, bool remove);
    // The sequences placed on figure elements over first..last (first =
    // last + 1: those straddling first), on every channel or the selected
    // ones: how many; with convert their references go, keys kept.
    int32_t SequenceConflicts(int32_t first, int32_t last, bool convert, bool all);
    // A key edit over first..last that placed sequences cover asks (with the
    // operation's name) to turn them into keys and does on OK; false when
    // the user declined and the edit must not go on.
    bool ConvertSequenceConflicts(int32_t first, int32_t last, bool all, const char* operation);

    Project* project = nullptr;
    bool sceneRowSelected = false;
    int32_t currentFrame = 0;
    int32_t selectedFirst = -1, selectedLast = -1;
    int32_t playFirst = -1, playLast = -1;
    NameTree elementNames;
    Target* root = nullptr;
    ItemListNode itemRow;
    Track sceneTrack{CK_SUMMARY};
    SceneLighting lighting;
    uint32_t backgroundColour = 0x999999;
    SceneBackground background;
    std::unique_ptr<SimpleSolid> groundGridMesh;
    float groundGridSpacing = -1.0f;
    std::unique_ptr<MaterialProperties> gridColours[2];
    std::unique_ptr<Material> gridMaterials[2];
    uint32_t fogColour = 0x999999;
    int32_t fogPercent = 100;
    float fogStart = 500.0f;
    float fogEnd = 1000.0f;
    bool fogOn = false;
    bool fogRadial = false;
    bool lightsDirty = true;
    bool groundGrid = true;
    int32_t lightCount = 0;
    float shadowBias = 0.001f;
    float nearPlane = 50.0f;
    float farPlane = 10000.0f;
    bool clipPlanesSet = false;
    int32_t cameraCount = 0;
    bool cameraSwitching = false;
    PassContext* drawingView = nullptr;
    SoundList soundList;
    SimpleList lipSyncList;
    bool soundtrackDirty = false;
    // The folder of the last sound file loaded, for the next file dialog.
    static std::string lastSoundFolder;

private:
    // What an evaluation walks, in the order the tree walks gave it: the
    // elements in the order Animatable::TreeEvaluate evaluates them (parents
    // and sources first; elements on a dependency loop left out), the object
    // and figure elements before and after their children, the cameras and
    // the lights. Made again when the element tree or any dependency link
    // changed since (the two version counters), so that an evaluation of an
    // unchanged scene is one pass over arrays, not a dozen walks of linked
    // lists. Not usable when a link reaches an element outside the tree: the
    // walks then run as they are.
    struct EvaluationPlan {
        uint64_t treeVersion = 0;
        uint64_t linkVersion = 0;
        const Element* root = nullptr;
        bool made = false;
        bool usable = false;
        std::vector<Element*> order;
        std::vector<Element*> instancesPreorder;
        std::vector<Element*> instancesPostorder;
        std::vector<Camera*> cameras;
        std::vector<Element*> lights;
    };
    // The plan, made again first when out of date.
    const EvaluationPlan& CurrentEvaluationPlan();
    void MakeEvaluationPlan();
    EvaluationPlan evaluationPlan;
    // What the last whole refresh of the rows left, so that an element or a
    // controller added after it can have its own rows linked, lined and laid
    // out alone, the rest left as they are: the tree's version, the track
    // window's rectangle, label width and scroll offset, whether the scroll
    // bar showed, and the height of the shown rows. Any other operation on
    // the rows forgets it, and the next addition refreshes them all.
    struct RowsMemo {
        bool valid = false;
        uint64_t treeVersion = 0;
        int32_t left = 0, bottom = 0, width = 0, height = 0, labelWidth = 0;
        int32_t offset = 0;
        bool barShown = false;
        int32_t content = 0;
    };
    RowsMemo rowsMemo;
    // Records the memo after a whole refresh.
    void RememberRows();
    // The incremental steps; false, having changed nothing, when the rows
    // must be refreshed whole. previous is the element's sibling before it.
    bool AddElementRows(Element* element, Element* previous);
    bool AddControllerRows(Element* element, Controller* controller);
    // The window as the memo has it, with content rows shown: false when
    // anything differs. Tells the windows the content height.
    bool WindowAsRemembered(int32_t content);
    // RowUpdateHold's count, and what came due while one lived: 1 the
    // refresh, 2 the whole rebuild.
    int32_t rowUpdateHolds = 0;
    int32_t rowUpdateDue = 0;
    // DeleteElement's steps for one element; with rebuild, the rows and
    // cameras are brought up to date after it.
    bool RemoveAndDispose(Element* element, bool rebuild);
    // The targets of every element pointing into the subtree are cleared.
    void ClearPointersInto(Element* subtreeRoot);
    void AfterRemoval();
    // The keying operations' shared steps: the controller found or made and
    // selected, the record begun; then the key marked and the record added.
    Controller* BeginChannelKey(UndoList* undo, Element* element, const char* channel, int32_t* frame, void* user,
                                std::unique_ptr<UndoEditController>* record);
    bool EndChannelKey(UndoList* undo, Controller* controller, int32_t frame,
                       std::unique_ptr<UndoEditController> record);
    // The controller a copied track pastes into, or null.
    Controller* PasteTarget(const KeyframeClipboard& clipboard, int32_t index, Element** element);
    // Closes, deletes (only the file this scene made) and destroys it.
    void DiscardSoundTrack();
    std::string MakeSoundTrackFile();

    std::unique_ptr<SoundObject> soundtrack;
    std::string soundtrackFile;
    // The file as this scene last left it: another file in its place is
    // never deleted.
    plat::FileStamp soundtrackStamp;

};

// The kind name elements are named after ("camera", "light", ...).
const char* ElementKindName(Element* element);
// Lays a document's root row out at the top of the track window (its open
// rows under it, a scroll bar when they do not fit) and its summary track
// over the frames beside it; answers the frame area's left edge and the
// window's width.
void LayoutTimelineRoot(ItemListNode& row, Track& track, int32_t* frameLeft, int32_t* windowWidth);
