// EFigure: the element that places a skeleton figure in a scene and animates
// it. It names its figure and poses a private copy of it, its instance, so
// that several elements can show one figure in different poses. The pose of
// a frame comes from the element's own channels: one float channel per
// enabled joint axis ("joint.<bone>-<axis>"), the four channels of each IK
// chain ("ikpos", "ikdir", "ikact", "ikdac", a dot and the chain's name) and
// the morph channels of the targets of the objects the bones carry.
//
// The controllers never keep anything the instance owns beyond its life:
// joint controllers hold the instance's bone only while the instance lives
// (every binding is cleared when it goes), and the IK and morph channels
// find their chain or target by a name their controller owns.
#pragma once

#include "anim/scene/Element.h"
#include "model/MorphTarget.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Bone;
class Figure;
class IKChain;
class Sequence;

// A sequence placed on a figure element's timeline. It is bound to the
// project's sequence by name; an unbound one (no such sequence) covers its
// start frame alone and writes nothing.
struct SequenceReference {
    Sequence* sequence = nullptr;
    std::string name;
    int32_t start = 0;
    int32_t end = 0;  // start + frame count - 1, or start while unbound
};

class EFigure : public Element {
public:
    // An element of the figure: its name taken, no instance, no own name.
    explicit EFigure(Figure* figure);
    // The project reader's and Clone's form: named, the figure unbound.
    EFigure(const char* elementName, const char* figureName);
    ~EFigure() override;

    // ---- Animatable ----
    const char* GetKindName() override { return "efigure"; }
    const char* GetClassName() override { return "EFigure"; }
    // The same element and figure names and shadow flags; no controllers,
    // no instance.
    EFigure* Clone() override;
    void RenameFigureReference(Project* project, const char* oldName, const char* newName) override;
    void MarkMaterialsUsed(bool force) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;
    void Evaluate(int32_t frame) override;
    void Draw(Draw3D* drawer, int mode, int pass) override;
    void BuildShadowList(const Point3& light, bool directional, int32_t index) override;

    // ---- Element ----
    void CheckRenderRebuild(int32_t a, int32_t b) override;
    int32_t Edit(void* window, int32_t a, int32_t b, int32_t c) override;
    int32_t KeyMorphChannels(int32_t frame, bool onlySelected, bool onlyEditable) override;
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected) override;
    void RefreshInstanceObjects() override;
    void SkinInstance() override;
    void FinishInstanceMeshes() override;
    void ReleaseInstance() override { DropInstance(); }
    void RefreshInstance() override;
    bool HasInstance() const override { return true; }
    void ApplySettingsToFigure() override;
    void ResetInstanceMorphs() override;
    int32_t SetSelectedTree(bool on, bool children, bool keys) override;
    int32_t MarkReferenceChanged(Project* project) override;
    int32_t ClearSelectionTree(bool keepSelf) override;
    void ResolveFigureReference(Project* project) override;
    void BindIKControllers(Project* project) override;
    int32_t ReportMissingReference(bool* keepAsking) override;
    bool IsReferenceMissing(Project* project) override;
    int32_t RenameBoneReference(Figure* renamedIn, const char* oldName, const char* newName) override;
    NameTree* GetMorphTargetTree() override { return &morphTargets; }
    int32_t RenameMorphTargetReference(Object* object, const char* oldName, const char* newName) override;
    int32_t DeleteMorphTargetReference(Object* object, const char* name) override;
    std::vector<std::string> GetMorphTargetNames() override;
    int32_t IndexMorphTargets() override;
    int32_t CreateMorphControllers() override;
    void SyncInstanceLayers() override;
    bool FindChannel(const char* name, int32_t* type) override;
    bool GetChannelApplier(const char* name, int32_t* type, ChannelApply* out) override;
    bool GetChannelGetter(const char* name, int32_t* type, ChannelGet* out) override;
    bool GetChannelSetter(const char* name, int32_t* type, ChannelSet* out) override;
    ChannelApply GetMorphApplier() override;
    NamedItem* FindSubItem(const char* name) override;

    // The figure changes: its name taken, the instance made again and the
    // joint controllers bound to it.
    void SetFigure(Figure* newFigure);
    // The morph controllers of the targets that lack one (their names bound).
    void EnsureMorphControllers();
    // The instance's chains; with either flag, only those whose position
    // (or direction) goal is on.
    std::vector<IKChain*> CollectIKChains(bool withPositionGoal, bool withDirectionGoal);
    // The operation on the instance's root bone and every bone below it; the
    // sum, 0 without instance.
    int ForEachInstanceBone(int (*operation)(Bone* bone, void* a, void* b), void* a, void* b);
    // A bone of the instance in the world.
    void GetBoneTipWorldPosition(Point3* out, const Bone* bone);
    void GetBoneWorldOrientation(Quaternion* out, const Bone* bone);

    // ---- Bone marks ----
    // Inverts the bone's inactive mark and remembers it by the bone's name;
    // the new mark.
    bool ToggleBoneFlag(Bone* bone);
    // The per-bone step of ForEachInstanceBone (a: the element, b: non-null
    // for true): toggles the bone when its mark equals the value; 1 then.
    static int SetBoneFlag(Bone* bone, void* element, void* value);
    void ApplyBoneFlags();

    // ---- Bone groups ----
    void RebuildBoneGroups();
    // Modes 1 and 3 select the group's bones with their joint channels, the
    // others deselect them; how many flags changed.
    int32_t SelectBoneGroup(ChannelGroup* group, int32_t mode);

    // ---- Joint controllers (FigureElementJoints.cpp) ----
    // "joint.<bone>-<axis>".
    static std::string MakeJointChannelName(const char* boneName, char axis);
    // The first joint controller of the bone's name and the axis letter.
    Controller* FindJointController(const Bone* bone, char axis);
    void EnsureJointControllers();
    // Binds the joint controllers to the instance's bones; a controller
    // without an open value reads its bone's rest angle while it has no keys.
    void BindJointControllers();
    // Axis 'X', 'Y', 'Z' or ' ' for all three; how many flags changed.
    int32_t SelectJointControllers(Bone* bone, bool select, char axis);
    // The joint controllers of the chain's joints selected; how many were not.
    int32_t SelectIKChainJointControllers(IKChain* chain);

    // ---- Placed sequences (FigureElementSequences.cpp) ----
    // A new reference in front of the list; it writes no keys.
    SequenceReference* AddSequenceReference(Sequence* sequence, int32_t start);
    // Writes the reference's keys, shifted by its start, into the joint
    // channels and records its range there; with refresh only the automatic
    // tangents of those keys are recomputed. Callers write every reference
    // before refreshing any, so that tangents see the neighbouring keys.
    void ApplySequenceReference(SequenceReference* reference, bool refresh);
    void ApplySequences() override;
    void ResolveSequenceReferences(Project* project) override;
    void RenameSequenceReference(Project* project, const char* oldName, const char* newName);
    // The reference over the frames (first = last + 1 asks for one that holds
    // first strictly inside) whose sequence animates the channel's bone.
    SequenceReference* FindSequenceReference(const char* channel, int32_t first, int32_t last);
    void* FindSequenceReferenceAt(const char* channel, int32_t first, int32_t last) override
    {
        return FindSequenceReference(channel, first, last);
    }
    void RemoveSequenceReference(void* reference, bool deleteKeys) override;
    // False when the reference is not in the list. Its range leaves the joint
    // channels; with deleteKeys the keys in its range go too.
    bool RemoveSequenceReference(SequenceReference* reference, bool deleteKeys);
    // The selected controllers (all with allChannels) holding a range over
    // first..last and, with a sequence, keyed by it: how many; with remove
    // the references behind them go, their keys kept.
    int32_t RemoveSequenceReferencesInRange(int32_t first, int32_t last, bool remove, bool allChannels,
                                            Sequence* sequence);
    bool RemoveSequenceReferencesOfController(int32_t first, int32_t last, bool remove, Controller* controller);
    // References after the change move with the keys, and then every channel
    // takes the change. A reference whose keys the change splits, cuts or
    // empties is taken off, its keys kept; one whose channels the change
    // leaves alone stays where it is.
    int32_t InsertFrames(int32_t at, int32_t count, bool allChannels) override;
    int32_t DeleteFrames(int32_t at, int32_t count, bool allChannels) override;
    // Keys every float joint channel at the frame with its value there; a
    // reference covering the frame on the channel is taken off first, so its
    // keys become ordinary keys. How many keys.
    int32_t KeyJointChannels(int32_t frame, bool onlySelected, bool onlyEditable, bool onlyWithSelectedBones) override;
    std::unique_ptr<ElementTempState> MakeTempState() override;

    Figure* figure = nullptr;
    std::unique_ptr<Figure> instance;
    int32_t instanceCounter = 0;  // the figure's change counter when cloned
    std::string figureName;
    MorphTargetTree morphTargets;
    // Per bone name, the inverse of its remembered inactive mark, in the
    // order first toggled.
    std::vector<std::pair<std::string, bool>> boneFlags;
    // Newest first.
    std::vector<std::unique_ptr<SequenceReference>> sequenceReferences;

private:
    void DropInstance();
    // The figure's scene placement from the element's world transform.
    void PlaceInstance();
    // Joint controllers lose their bones (the rows show them unbound).
    void UnbindJointControllers();
    void SolveIK();
    // Removes every reference over the controller's frames, keys kept, under
    // one element undo record; how many.
    int32_t DetachReferences(Controller* c, int32_t first, int32_t last);
    // Whether the reference wrote keys into a channel the change works on
    // (every channel, or the selected ones).
    bool WritesKeysInto(const SequenceReference& r, bool allChannels);
    // Moves the references after the change, takes off those whose keys it
    // splits, cuts or empties; true when one moved (every channel follows).
    bool MoveReferences(int32_t at, int32_t count, bool deleting, bool allChannels);
};

// What an element undo record keeps of a figure element: besides the base
// state, the placed sequences and the frame ranges of its channels.
class EFigureTempState : public ElementTempState {
public:
    explicit EFigureTempState(EFigure* figure);
    bool Restore(Scene* scene, Element* element) override;

    std::vector<SequenceReference> references;
    std::vector<std::pair<std::string, std::vector<SequenceRange>>> ranges;
};

// "joint." followed by at least three bytes whose second-to-last is '-': the
// bone part (as a string) and the axis byte; false otherwise.
bool ParseJointChannelName(const char* channel, std::string* bonePart, char* axis);
// The chain name of an IK channel of that prefix ("ikpos", ...), else null.
const char* ParseIKChannelName(const char* channel, const char* prefix);
