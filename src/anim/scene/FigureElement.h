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
    void BindJointControllers();
    // Axis 'X', 'Y', 'Z' or ' ' for all three; how many flags changed.
    int32_t SelectJointControllers(Bone* bone, bool select, char axis);
    // The joint controllers of the chain's joints selected; how many were not.
    int32_t SelectIKChainJointControllers(IKChain* chain);

    Figure* figure = nullptr;
    std::unique_ptr<Figure> instance;
    int32_t instanceCounter = 0;  // the figure's change counter when cloned
    std::string figureName;
    MorphTargetTree morphTargets;
    // Per bone name, the inverse of its remembered inactive mark, in the
    // order first toggled.
    std::vector<std::pair<std::string, bool>> boneFlags;

private:
    void DropInstance();
    // The figure's scene placement from the element's world transform.
    void PlaceInstance();
    // Joint controllers lose their bones (the rows show them unbound).
    void UnbindJointControllers();
    void SolveIK();
};

// "joint." followed by at least three bytes whose second-to-last is '-': the
// bone part (as a string) and the axis byte; false otherwise.
bool ParseJointChannelName(const char* channel, std::string* bonePart, char* axis);
// The chain name of an IK channel of that prefix ("ikpos", ...), else null.
const char* ParseIKChannelName(const char* channel, const char* prefix);
