// Element: the base of everything placed in a scene (cameras, targets,
// lights, object and figure instances). A scene owns one tree of elements
// under its root "world"; children are chained through the NamedItem next
// links. An element owns its item row, its summary row in the track window,
// its controllers (one per animated channel, in creation order), its group
// rows, its shadow draw lists and its phoneme track.
//
// Positions are relative to the parent; orientations are quaternions
// (x, y, z, w) applied as row vectors (Quaternion::RotateVector). An
// evaluation stores the world orientation W and the parent-relative one Rp.
#pragma once

#include "anim/scene/PhonemeRef.h"
#include "anim/tracks/Controller.h"
#include "foundation/Animatable.h"
#include "mesh/ShapeDrawList.h"
#include "model/ItemListNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Element;
class Figure;
class KeyframeClipboard;
struct LightParameters;
class Object;
class Scene;
class UndoList;

enum ElementKind : int32_t {
    ELEMENT_CAMERA = 1,
    ELEMENT_TARGET = 2,
    ELEMENT_LIGHT = 3,
    ELEMENT_OBJECT = 4,
    ELEMENT_FIGURE = 5,
};

// A group row under an element's rows: a folder of its children (tag 1) or a
// bone folder of a figure element (tag 2).
class ChannelGroup {
public:
    ChannelGroup(const char* name, Element* element, int32_t index, int32_t tag, int32_t frames);

    std::string name;
    Element* element = nullptr;
    ItemListNode itemRow;
    Track track{CK_ELEMENT};
    int32_t index = 0;
    int32_t tag = 0;
};

// What an element dialog's undo record keeps of the element.
class ElementTempState {
public:
    explicit ElementTempState(Element* element);
    virtual ~ElementTempState() = default;
    // Writes the fields back; the target is bound again by the next
    // ResolveTarget. The layer is clamped to 0..7.
    virtual bool Restore(Scene* scene, Element* element);

    bool hasTarget = false;
    std::string targetName;
    Point3 position;
    Quaternion orientation;
    float scale = 1.0f;
    bool visible = true;
    bool facesPath = false, facesTarget = false, orientsLikeTarget = false;
    int32_t layer = 0;
};

class Element : public Animatable {
public:
    explicit Element(int32_t kind);
    // Frees what it owns; children, target and scene are not touched.
    ~Element() override;

    // ---- Animatable ----
    const char* SetName(const char* text) override;
    NamedItem* GetSubItems() override { return firstChild; }
    Animatable* GetChildren() override { return firstChild; }
    Animatable* GetParent() override { return parent; }
    // This element, its following siblings and all their descendants, the
    // scene's root left out: what the item list offers. Walked without
    // recursion, however long the sibling runs.
    int CountTree() override;
    void CollectTree(Animatable** array, int* count) override;
    const char* GetClassName() override { return "Element"; }
    void RenameElementReference(Project* project, const char* oldName, const char* newName) override;
    // Applies every controller at the frame, then EvaluatePosition.
    void Evaluate(int32_t frame) override;
    // The shadow draw lists.
    void DrawDrawLists(Draw3D* drawer, int mode, int pass) override;

    // ---- The element interface ----
    // Shows "No edit method exists for this Element"; 0.
    virtual int32_t Edit(void* window, int32_t a, int32_t b, int32_t c);
    virtual int32_t CountSelectedChannels(int32_t a = 0, int32_t b = 0, int32_t c = 0);
    // Keys the "position" channel's own value at the frame.
    virtual bool SetupPositionController(int32_t frame, bool onlySelected, bool onlyEditable);
    // Keys every channel's own value at the frame; how many.
    virtual int32_t KeyAllChannels(int32_t frame, bool onlySelected, bool onlyEditable);
    virtual int32_t KeyJointChannels(int32_t, bool, bool, bool) { return 0; }
    virtual int32_t KeyMorphChannels(int32_t, bool, bool) { return 0; }
    // The element's own box under the matrix (min x, y, z, max x, y, z);
    // false when it has none.
    virtual bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected);
    // W and Rp at the frame.
    virtual void EvaluatePosition(int32_t frame);
    virtual void RefreshInstanceObjects() {}
    virtual void SkinInstance() {}
    virtual void FinishInstanceMeshes() {}
    virtual void ReleaseInstance() {}
    virtual void RefreshInstance() {}
    // Whether the kind has an instance that the four instance passes above
    // (and ResetInstanceMorphs) work on: object and figure elements.
    virtual bool HasInstance() const { return false; }
    // A figure element hands its placement and bone marks to its instance
    // and binds the named objects of its bones; nothing for other kinds.
    virtual void ApplySettingsToFigure() {}
    // Object and figure elements put their joint controllers in bone order,
    // changed or not.
    void SortControllers() { SortJointControllersIfChanged(this, nullptr, false); }
    virtual void ResetInstanceMorphs() {}
    virtual bool SetFlag1(bool flag) { return receivesShadows = flag; }
    virtual bool SetFlag2(bool flag) { return castsShadows = flag; }
    // Selects or deselects the element (and its children, its controllers and
    // group rows); how many flags changed.
    virtual int32_t SetSelectedTree(bool on, bool children, bool keys);
    // Marks the object, figure and sequences the element uses in the given
    // project (what a partial save or an import must carry along); how many.
    virtual int32_t MarkReferenceChanged(Project*) { return 0; }
    virtual int32_t ClearSelectionTree(bool keepSelf);
    int32_t HideSelected();
    int32_t UnhideAll();
    // Every track of the element gets max(count, 1) frames.
    virtual void SetFrameCount(int32_t count);
    // Binds the target by name among the tree under root (the scene's root).
    virtual void ResolveTarget(Element* root);
    // Counts the controllers whose expression leads back to their element and
    // tells of each; names are looked up in the tree under root (the
    // element's topmost ancestor when null).
    virtual int32_t CheckScriptDependencies(Element* root = nullptr);
    virtual bool IsReferenceMissing(Project*) { return false; }
    virtual void CheckRenderRebuild(int32_t, int32_t) {}
    virtual void ResolveReference(Project*) {}
    virtual void ResolveFigureReference(Project*) {}
    virtual void ResolveSequenceReferences(Project*) {}
    virtual void BindIKControllers(Project*) {}
    virtual void ApplySequences() {}
    // Counts the element's missing references; while *keepAsking (a null
    // pointer counts as cleared) the user is asked about each one and may
    // stop the asking.
    virtual int32_t ReportMissingReference(bool* keepAsking) { return (void)keepAsking, 0; }
    // The figure's bone oldName is now newName.
    virtual int32_t RenameBoneReference(Figure*, const char*, const char*) { return 0; }
    virtual int32_t RenameMorphTargetReference(Object*, const char*, const char*) { return 0; }
    virtual int32_t DeleteMorphTargetReference(Object*, const char*) { return 0; }
    // The names of the morph targets the element's channels can drive, in
    // tree order.
    virtual std::vector<std::string> GetMorphTargetNames() { return {}; }
    virtual int32_t IndexMorphTargets() { return 0; }
    virtual int32_t CreateMorphControllers() { return 0; }
    virtual void SyncInstanceLayers() {}
    virtual bool SetOption(int32_t, bool) { return false; }
    virtual bool GetOption(int32_t) { return false; }
    // A light element's parameters; null for the other kinds.
    virtual LightParameters* GetLightParameters() { return nullptr; }
    // The number the scene gives a light (its shadow list's index).
    virtual void SetLightNumber(int32_t) {}
    virtual int32_t GetLightNumber() { return -1; }
    // Object and figure elements fill their shadow list of a light from the
    // light given in their own frame (a direction toward the light, or its
    // position).
    virtual void BuildShadowList(const Point3& light, bool directional, int32_t index)
    {
        (void)light;
        (void)directional;
        (void)index;
    }
    virtual NameTree* GetMorphTargetTree() { return nullptr; }
    // The rows a kind links under its summary row; the chain unchanged here.
    virtual Track* AppendTrackRows(Track* rows, Track* parent, bool expandAll);
    // Appends the item rows of a group array under the element's row.
    void FillChannelRecords(std::vector<std::unique_ptr<ChannelGroup>>& groups);
    // Copies each item row's vertical place, expanded and hidden flags into its track.
    virtual void SyncTrackRowLayout(int32_t left, int32_t right);
    // Every controller takes its pending values into its track.
    virtual void UpdateControllers();
    // Selection and lock into the rows; how many flags changed.
    virtual int32_t SyncTrackRowFlags();
    virtual Track* GetNamedRecord();

    // Channel table: whether the element has the channel, and its type and
    // callbacks; false and null callbacks for a channel no table has.
    virtual bool FindChannel(const char* name, int32_t* type);
    virtual bool GetChannelApplier(const char* name, int32_t* type, ChannelApply* out);
    virtual bool GetChannelGetter(const char* name, int32_t* type, ChannelGet* out);
    virtual bool GetChannelSetter(const char* name, int32_t* type, ChannelSet* out);
    virtual float GetChannelScale(const char* name);
    // "scale" gives 1.0 and true; any other name the type's zero and false.
    virtual bool GetChannelDefault(const char* name, ChannelValue* out, int32_t type);
    // The morph channel's apply callback of object and figure elements.
    virtual ChannelApply GetMorphApplier() { return nullptr; }
    virtual NamedItem* FindSubItem(const char*) { return nullptr; }

    // Copies the selected controllers' keys of first..last, moved to start at
    // 0, into the clipboard, with the phoneme references named like them.
    virtual void CopyKeysToClipboard(KeyframeClipboard* clipboard, int32_t first, int32_t last);
    // Frames inserted or deleted at a frame in the selected controllers (all
    // with allChannels); how many curves changed.
    virtual int32_t InsertFrames(int32_t at, int32_t count, bool allChannels);
    virtual int32_t DeleteFrames(int32_t at, int32_t count, bool allChannels);
    virtual void* FindSequenceReferenceAt(const char*, int32_t, int32_t) { return nullptr; }
    virtual void RemoveSequenceReference(void*, bool) {}
    virtual std::unique_ptr<ElementTempState> MakeTempState();

    // Moves the element and its "position" keys by the same offset.
    virtual void SetPosition(const Point3& p);
    virtual void SetPositionValue(const Point3& p) { position = p; }
    // Keyed setters: key the value at the frame (making the controller, keyed
    // with the current value at frame 0, when there is none), then store it.
    virtual void SetPositionKeyed(int32_t frame, const Point3& p);
    virtual void SetVisibilityValue(bool on) { visible = on; }
    virtual void SetVisibilityKeyed(int32_t frame, bool on);
    void SetScaleKeyed(int32_t frame, float value);
    virtual void SetOrientationValue(const Quaternion& q) { orientation = q; }
    virtual void SetOrientationValue2(const Quaternion& q) { orientation = q; }
    virtual void SetOrientationKeyed(int32_t frame, const Quaternion& q);

    // ---- The tree ----
    Element* NextSibling() const { return static_cast<Element*>(next); }
    // Moves the element to the end of the new parent's children.
    void SetParent(Element* newParent);
    void SetTargetName(const char* name);
    // Trims space characters; all blanks give the empty string.
    void SetFolder(const char* text);
    int32_t SelectFolder(ChannelGroup* group, int32_t mode);
    // The distinct non-empty folders of the children, in byte order.
    std::vector<std::string> CollectChildFolders() const;
    // Sorts every child list of the subtree: foldered children first, by
    // folder, then by name.
    void SortChildren(bool skipShortLists);
    int32_t RebuildFolderGroups();
    void ResolveChildFolderRows();
    // Rebuilds one group array from the names, keeping the expanded state of
    // a surviving name.
    void BuildRowGroups(const std::vector<std::string>& names, std::vector<std::unique_ptr<ChannelGroup>>& groups,
                        int32_t tag);
    // The track rows of the sibling chain from first and their subtrees, in
    // order, the last one's next being following. Siblings are walked in a
    // loop, so a long chain takes no stack.
    static Track* BuildTrackRows(Element* first, Track* parentTrack, bool expandAll, Track* following = nullptr);
    static void BuildItemRows(ItemListNode* parentRow, Element* first);

    // ---- Controllers ----
    // Replaces a controller of the same name; the new one goes to the end.
    // Given an index of the element's controllers, the name is looked up and
    // the end found there, and the index keeps up with the change.
    Controller* CreateController(const char* name, int32_t type, ChannelApply apply, ChannelGet get,
                                 ChannelSet set, bool isJoint, Bone* bone, int32_t axis,
                                 ControllerIndex* index = nullptr);
    Controller* NewChannelController(const char* name, bool isJoint, Bone* bone, int32_t axis,
                                     ControllerIndex* index = nullptr);
    Controller* NewUserController(const char* name, int32_t type, ControllerIndex* index = nullptr);
    Controller* NewMorphController(const char* targetName, int32_t elementKind);
    Controller* FindController(const char* name) { return ::FindController(controllers, name); }
    bool DeleteController(const char* name);
    std::unique_ptr<ControllerSnapshot> SaveControllerSnapshot(const char* name);
    bool IsChannelLocked(const char* name);
    BezierBase* GetChannelCurve(const char* name);
    // The channel's controller takes the curve (a curve of null deletes the
    // controller); without a controller one is made for the curve.
    void SetControllerBezier(const char* name, std::unique_ptr<Bezier> curve, int32_t type);
    void SetControllerBezierQ(const char* name, std::unique_ptr<BezierQ> curve);
    void SetControllerBezierB(const char* name, std::unique_ptr<BezierB> curve);
    // The project reader's entry points; the reader of many channels passes
    // an index of the element's controllers, which they keep up to date.
    void SetChannelTrack(const char* name, std::unique_ptr<TrackVariable> track, ControllerIndex* index = nullptr);
    void SetChannelOpenValue(const char* name, bool isJoint, float value, ControllerIndex* index = nullptr);
    // Position, orientation, scale, layer and folder of the other; the
    // "scale" keys follow the scale.
    void CopyPlacementFrom(Element* other);
    // Deletes the selected controllers' keys in first..last; a controller
    // left with nothing to drive it goes. How many keys.
    int32_t DeleteKeysInRange(int32_t first, int32_t last);

    // ---- Placement ----
    void GetWorldTransform(Point3& position, Quaternion& orientation);
    Point3 GetWorldPosition();
    Quaternion GetOrientation() const { return worldOrientation; }
    Quaternion GetRelativeOrientation() const { return relativeOrientation; }
    Point3 LocalToWorld(const Point3& local);
    Quaternion RotateByWorldOrientation(const Quaternion& q) const;
    // The common start of drawing: false when nothing is to be drawn;
    // otherwise the drawer's matrix is pushed and holds the element's frame.
    bool BeginDraw(Draw3D* drawer, bool skipInvisible, int32_t pass);
    void AllocShadowDrawLists(int32_t count);

    // ---- Phoneme references (ElementPhonemes.cpp) ----
    bool DeselectPhonemeRefs();
    // The first reference holding the frame (frame <= f < frame + length).
    PhonemeRef* FindPhonemeRefAt(int32_t frame);
    // name: a phoneme or its morph channel name. The first reference of that
    // name with a key of its own at the frame (lead-in, start, end or tail).
    PhonemeRef* FindPhonemeRefKeyAt(const char* name, int32_t frame);
    // The first reference of that name whose span (lead-in to tail) holds the frame.
    PhonemeRef* FindPhonemeRefCovering(const char* name, int32_t frame);
    // Whether a reference of the list with the same name has a span that
    // overlaps the reference's (spans that only touch do not).
    bool HasOverlappingPhonemeRef(const PhonemeRef* reference);
    // Every such reference (the given one too when listed) is recorded as
    // deleted on the list, stripped of its keys and deleted; how many.
    int32_t DeleteOverlappingPhonemeRefs(const PhonemeRef* reference, UndoList* undo);
    // The generated keys of the reference's span on its morph channel.
    void ClearPhonemeRefKeys(const PhonemeRef* reference);
    // The generated keys of first - 1 .. first + count on the morph channel.
    void ClearMorphKeys(const char* targetName, int32_t first, int32_t count);
    // Keys of the morph channels built from the bound references; true when
    // a morph controller had to be made.
    bool BuildPhonemeKeys();

    // ---- Tree walkers over a sibling chain and its subtrees ----
    static int32_t CountSelectedInTree(Element* first, bool onlyEditable);
    static void CollectSelectedInTree(Element* first, Element** array, int32_t* count, bool onlyEditable);
    static Element* FindFirstSelected(Element* first, bool skipLocked);
    static int32_t CountKindInTree(Element* first, int32_t kind);
    static void CollectKindInTree(Element* first, Element** array, int32_t* count, int32_t capacity, int32_t kind);
    static Element* FindElementByName(Element* first, const char* name);
    static int32_t DeleteKeysInRangeInTree(Element* first, int32_t firstFrame, int32_t lastFrame);
    static void MarkControllerRangesInTree(Element* first);
    static void SetFrameCountInTree(Element* first, int32_t count);
    static int32_t InsertFramesInTree(Element* first, int32_t at, int32_t count, bool all);
    static int32_t DeleteFramesInTree(Element* first, int32_t at, int32_t count, bool all);
    // The evaluation passes at a frame: instance morphs reset, the tree
    // evaluated (Animatable::TreeEvaluate), instances skinned and finished.
    // A scene's root alone goes through the scene's evaluation plan.
    static void EvaluateTreeAtFrame(Element* first, int32_t frame);
    // The same passes as walks of the tree.
    static void EvaluateTreeWalked(Element* first, int32_t frame);
    // Elements counted: those whose own box was taken and those whose
    // children gave one. The box is six zeros when none was.
    static int32_t GetBoundsInTree(Element* first, const Float4x4* parentMatrix, float box[6], bool skipHidden,
                                   bool onlySelected);
    // Gives each light element the next number of the counter.
    static int32_t NumberLights(Element* element, int32_t* counter);
    // Fills the shadow lists of the casting object and figure elements of the
    // tree for one shadow-casting (not soft) light element.
    static void BuildShadowListsForLight(Element* light, Element* first);
    // Hands every light element's world position and parameters to the drawer.
    static void SetupLightsInTree(Draw3D* drawer, Element* first);
    // Scene callbacks: rebuilds render data; re-sorts the joint controllers of
    // object and figure elements when they changed (or always, onlyChanged off).
    static int32_t CallCheckRenderRebuild(Element* element);
    static int32_t SortJointControllersIfChanged(Element* element, void* unused, bool onlyChanged);

    // Counts every change of any element tree (a parent, a child list, an
    // order of children, an element destroyed) and every controller or group
    // row taken away: a scene's evaluation plan or remembered rows made at
    // another count are out of date.
    static uint64_t treeVersion;

    Scene* scene = nullptr;
    Element* parent = nullptr;
    Element* firstChild = nullptr;
    // The last child as SetParent and SortChildren left it, so that adding a
    // child does not walk its siblings; trusted only while it is still a
    // child of this element with nothing after it.
    Element* lastChild = nullptr;
    std::unique_ptr<ItemListNode> itemRow;
    std::unique_ptr<Track> summaryTrack;
    bool facesPath = false;
    bool facesTarget = false;
    bool orientsLikeTarget = false;
    Element* target = nullptr;
    bool hasTargetName = false;
    std::string targetName;
    bool receivesShadows = false;
    bool castsShadows = false;
    int32_t kind;
    bool highlighted = false;
    bool isRoot = false;
    Controller* controllers = nullptr;  // owned chain
    bool controllersChanged = false;
    Point3 position;
    float scale = 1.0f;
    Quaternion orientation;
    bool rollEnabled = true;
    bool visible = true;
    Quaternion worldOrientation;
    Quaternion relativeOrientation;
    std::vector<std::unique_ptr<ShapeDrawList>> shadowLists;
    std::vector<std::unique_ptr<ChannelGroup>> channelGroups;
    std::string folder;
    int32_t folderRowIndex = -1;
    std::vector<std::unique_ptr<ChannelGroup>> folderGroups;
    PhonemeRefList phonemes;
    bool hasPhonemeTrack = false;

protected:
    // Unlinks and deletes a controller.
    void RemoveController(Controller* controller);
    // The keyed setters' shared steps: the controller (made and keyed at
    // frame 0 with the current value when missing), lengthened to the frame.
    Controller* KeyedController(const char* name, int32_t frame);
    // The scene's frame count, 0 outside a scene.
    int32_t SceneFrameCount() const;
    void FreeGroups(std::vector<std::unique_ptr<ChannelGroup>>& groups);
};

// Channel callbacks of channels whose value lives only in their track (morph
// weights): nothing to read or write on the element.
void GetNothing(Element* element, void* user, ChannelValue* out);
void SetNothing(Element* element, void* user, const ChannelValue& value);

// Channel callbacks of users' own channels: they only say that they should
// not have been called.
void ApplyElementUserNA(Element* element, void* user, TrackVariable* track, int32_t frame);
void GetElementUserNA(Element* element, void* user, ChannelValue* out);
void SetElementUserNA(Element* element, void* user, const ChannelValue& value);
