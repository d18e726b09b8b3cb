// Bone: one segment of a figure's skeleton. Bones form a tree under the
// figure's root bone; each has a length along its own +Y axis, a rest
// orientation relative to its parent's tip, up to three joint axes (X, Y, Z)
// with limits and a current angle, an influence capsule that weights mesh
// points for skinning, a display colour, two drawing shapes, a track ball and
// the components it carries.
//
// Ownership: a bone deletes neither its children nor its components; the
// figure's bone-name and component-name trees own them.
//
// Frames are Float4x4 used with row vectors (p' = p · M): rows 0..2 are the
// frame's X, Y and Z axes, row 3 its origin; a local turn pre-multiplies
// (M := R · M). Two posing orders exist: the joint order (X, then Z, then Y
// by -angle) that drawing and skinning use, and the listed order (X, Y, Z by
// their angles) of GetPoseFrame, GetBounds and the silhouettes. They agree
// while at most one non-Y angle is set.
#pragma once

#include "foundation/Animatable.h"
#include "foundation/Math3D.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ComRec;
class Draw3D;
class Figure;
class IKChain;
class Material;
class Project;
class ShapeDrawList;
class SimpleSolid;
class JointAngle;
class TrackBall;
class UndoList;
class ViewProjection;
struct IKJoint;
struct LightParameters;

// One rotational degree of freedom, angles in degrees.
struct JointDOF {
    float minAngle = 0.0f;
    float defaultAngle = 0.0f;
    float maxAngle = 0.0f;
    float angle = 0.0f;
    bool unlimited = false;
    bool enabled = false;
    bool locked = false;
};

// The skinning capsule: a sphere at baseOffset and one at endOffset (fractions
// of the length along the bone), joined by a cone; full weight inside the
// inner radii, none outside the outer ones.
struct BoneInfluence {
    int32_t edited = 0;  // 1: set explicitly; 0: follows the length
    float baseInner = 1.5f;
    float baseOuter = 4.0f;
    float baseOffset = 0.25f;
    float endInner = 1.5f;
    float endOuter = 4.0f;
    float endOffset = 0.75f;
};

// The dashed arrow at one angle of an axis's limit arc, in the current colour.
void DrawJointAngleArrow(Draw3D* drawer, char axis, float degrees, float radius);

// The colours a bone gives its children in turn (R, G, B; alpha is 255).
extern const uint8_t kBoneColorTable[8][3];

class Bone : public Animatable {
public:
    explicit Bone(const char* name = nullptr);
    ~Bone() override;

    // Bones come from blocks of many, the thread's current block slot after
    // slot, and each is still deleted alone, from any thread: a block goes
    // back to the heap with its last bone (BoneBlocks.cpp).
    static void* operator new(size_t bytes);
    static void operator delete(void* bone) noexcept;
    // The blocks holding bones now (the calling thread's current block
    // among them).
    static int64_t LiveBoneBlocks();
    // The bones each new block holds (below 1: as the build chooses); the
    // calling thread's current block is left to its bones. The count before.
    static int32_t SetBonesPerBlock(int32_t count);

    // ---- Animatable ----
    Animatable* GetChildren() override;
    const char* GetClassName() override;
    const char* GetKindName() override;
    // A new bone of the same name in no figure: size, orientation, joint
    // records (current angles too), influence and folder; not the colour,
    // selection, children or components.
    Bone* Clone() override;
    void AddLayerToMask(uint32_t* mask) override;
    bool UpdateLayerState(const LayerTable* table) override;
    int CountTree() override;
    void CollectTree(Animatable** array, int* count) override;
    void Draw(Draw3D* drawer, int mode, int pass) override;
    using Animatable::SetSelected;
    // Passed on to the owned components, then (where the scope says so) to
    // the children.
    void ResolveObjectReferences(Project* project) override;
    void ResolveMaterials(Material* projectMaterials, Material* figureMaterials) override;
    void RenameObjectReference(Project* project, const char* oldName, const char* newName) override;
    void MarkMaterialsUsed(bool force) override;
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;

    // ---- Settings ----
    void MakeRoot();
    void SetLength(float value);
    // Resizes the markers; the children's base widths follow.
    void SetDiameter(float value);
    // The joint's sphere marker, made at the bone's diameter on first use.
    SimpleSolid* JointShape();
    SimpleSolid* BoneShape();
    // The bone's track ball, made when first asked for.
    TrackBall* Ball();
    // Stored normalised; a zero quaternion (a damaged file can hold one)
    // stores the identity.
    void SetOrientation(const Quaternion& q);
    void SetFolder(const char* text);
    // An unlimited record stores 0 as both limits.
    void SetJointDOFX(const JointDOF& record);
    void SetJointDOFY(const JointDOF& record);
    void SetJointDOFZ(const JointDOF& record);
    // The record of 'X', 'Y' or 'Z' when that axis is enabled (and, for the
    // unlocked form, not locked); null otherwise or for another letter.
    JointDOF* GetJointDOF(char axis);
    JointDOF* GetUnlockedJointDOF(char axis);
    // Enables the axis ('Y', 'Z', any other letter X), clearing the record
    // first when it was disabled.
    JointDOF* EnableJointDOF(char axis);
    // Clamps into the limits, or on an unlimited axis brings the angle back
    // into [-360, 360] by 720. Any letter but 'Y' and 'Z' means X.
    void SetJointAngle(char axis, float degrees);
    // Every enabled axis of the chain and its descendants to its default
    // angle, or to 0.
    static void ResetJointAngles(Bone* chain, bool useDefault);
    // Stores the capsule when both inner radii are positive and no outer one
    // is smaller than its inner one; answers whether it did.
    bool SetInfluence(const BoneInfluence& record);
    void MarkInfluenceEdited();

    // ---- Hierarchy ----
    void AddChild(Bone* child);
    bool IsAncestorOf(const Bone* other) const;
    bool IsDescendantOf(const Bone* other) const;
    // Copies the subtree below source under this bone: each child cloned,
    // given a free "bone%02d" name when its own is empty or taken in this
    // bone's figure, registered there, its components cloned onto it.
    void CopyChildrenFrom(const Bone* source);
    // CopyChildrenFrom without the colouring, which the top call does once.
    void CopyChildrenUncoloured(const Bone* source);
    // Length and diameter from a tree of the same shape, pairing children
    // in order.
    void CopySizesFrom(const Bone* other);
    // Children cycle through the colour table after this bone's own entry,
    // never taking it.
    void AssignChildColors();

    // ---- Selection and highlight ----
    // The number of changes (a cleared IK highlight counts); components are
    // visited only when recursive.
    int SetSelected(bool select, bool recursive, bool components);
    bool SetHighlighted(bool on);
    bool SetTrackBallPartFlag(int part, bool value);
    // Sets the IK handle part shown highlighted on the bone's chain; false
    // without a chain.
    bool SetIKHandleHighlight(int part, bool on);
    int HideSelected();
    int UnhideAll();

    // ---- Walkers over a sibling chain and its descendants ----
    static int CountBones(Bone* chain);
    static int CountSelected(Bone* chain);
    static int CountHidden(Bone* chain);
    // Depth first: a bone, its children, then its next sibling.
    static Bone* FindFirstSelected(Bone* chain);
    static int CollectBones(std::vector<Bone*>& out, Bone* chain, bool selectedOnly);
    // Over this bone and its descendants (not its siblings); the sums of
    // the results.
    using BoneFunction = int (*)(Bone* bone, void* a, void* b);
    using ComponentFunction = int (ComRec::*)();
    using ComponentMember = int (ComRec::*)(void* a, void* b);
    int ForEachBone(BoneFunction function, void* a, void* b);
    int ForEachComponent(ComponentFunction function);
    int ForEachComponentArgs(ComponentMember function, void* a, void* b);
    static int ClearIKChain(Bone* bone, void*, void*);
    // The chains the tree's bones end (non-null ikChain), this bone first.
    std::vector<IKChain*> CollectIKChains();
    // One joint per enabled axis, X, Y, Z, serving the goal (0 position,
    // 1 direction).
    void AppendIKJoints(std::vector<IKJoint>& joints, int32_t goal);
    // The first chain of the figure that starts or ends at this bone or runs
    // through it; null when none.
    IKChain* FindIKChain();
    // Appends one joint channel for every enabled axis (X, then Y, then Z) of
    // this bone and its following siblings, each bone before its children:
    // a joint-angle track "<bone>-<axis>" bound to the bone, the axis' default
    // angle. The list's head (the first record when it was empty) is returned
    // and *tail is kept at its last record. Out of memory (std::bad_alloc)
    // leaves the list as it was given.
    JointAngle* AppendJointAngles(JointAngle* head, JointAngle** tail);

    // ---- Owned components ----
    // Appended after the last one; named uniquely in the figure and entered
    // in its component-name tree; an "Add Bone Com" step while the figure
    // records undo.
    void AddComponent(ComRec* component);
    // Off the list and the figure's tree, not deleted; null when not owned.
    ComRec* RemoveComponent(ComRec* component);
    // Every selected owned component of the chain and its descendants taken
    // out: kept alive by a "Delete Bone Com" step with an undo list, deleted
    // without one. Returns how many.
    static int DeleteSelectedComponents(Bone* chain, UndoList* undo);
    static Bone* FindComponentOwner(Bone* chain, const ComRec* component);
    // Every selected bone but the root removed, children first: its
    // children move to its parent, every chain starting or ending at it is
    // removed and the chains through it rebuilt. With an undo list the
    // records keep the bones; without one the bones and their components
    // are deleted. Returns how many.
    static int DeleteSelectedBones(Bone* chain, UndoList* undo);
    static int CountSelectedComponents(Bone* chain);
    static int CountHiddenComponents(Bone* chain);
    // Each component's selected parts, with the owning bone at the same index.
    static int CollectSelectedComponents(std::vector<ComRec*>& out, std::vector<Bone*>& owners, Bone* chain);
    // Every selected owned component but named objects; how many.
    static int SetMaterialOfSelected(Bone* chain, Material* material, UndoList* undo);
    static int CountObjectReferencesInTree(Bone* chain, NamedItem* referenced, bool* ask);
    static int CountMaterialReferencesInTree(Bone* chain, Material* material, bool* ask);
    // Named objects rebuilt from their objects (or waiting to be bound again)
    // are bound; the count.
    static int UpdateObjectReferences(Bone* chain);
    static int SyncWeightTables(Bone* chain);
    int CheckRenderRebuild(void* a, void* b);
    // This bone and its descendants: components using the old material name
    // take the new one; how many did.
    int RenameMaterialReferences(const char* oldName, const char* newName);
    // This bone's named objects whose object the project lacks, deleted.
    int RemoveMissingObjectComponents(Project* project);
    // Components of the tree that miss their object; while *keepAsking the
    // user is told and may stop the telling.
    int ReportMissingObjects(bool* keepAsking);
    // Weight lists of the named objects of this bone and its descendants.
    void ResolveWeightBones(Figure* inFigure);
    void DropMissingWeightBones(Figure* inFigure);
    // This bone's own components only: the stored names follow renamed bones.
    int UpdateWeightBoneNames();
    static int RemoveBoneWeights(Bone* chain, Bone* removed);
    // This bone and its descendants: every owned component resolves its
    // textures against the project's.
    void ResolveTextures(Project* project);
    // This bone and its descendants, for writing what a figure needs: the
    // textures used by the objects that the named objects refer to, and those
    // objects themselves (their tag), are marked; each answers how many it
    // newly marked.
    int MarkUsedMaterials();
    int MarkReferencedObjects();
    // A sibling chain and its descendants: each named object's instances
    // linked again to their parts of the referenced object. Returns 0.
    static int RelinkObjectParts(Bone* chain);

    // ---- Skinning ----
    void BindObjects();
    static void BindOwnedObjects(Bone* chain);
    static void SkinOwnedObjects(Bone* chain);
    static int SubdivideOwnedObjects(Bone* chain);
    // The components' silhouettes under the frames posed in listed order.
    static int BuildSilhouettes(Bone* chain, const Float4x4& parentTip, ShapeDrawList* list, const Point3& light,
                                const LightParameters* lightRecord);

    // ---- Transforms (figure space) ----
    // Rest-pose forward kinematics of a sibling chain and its descendants,
    // parentTip being the parent's tip frame: writes matrix and basePosition.
    static void UpdateMatrices(Bone* chain, const Float4x4& parentTip);
    Float4x4 GetMatrix() const { return matrix; }
    // The posed frame in joint order, moved to the tip with toTip. upToAxis
    // stops before an axis's turn: 'X' before every joint turn, 'Z' after X,
    // 'Y' after X and Z, ' ' complete. The root has only its orientation.
    static void BuildMatrix(const Bone* bone, Float4x4* out, bool toTip, char upToAxis = ' ');
    static Quaternion* GetJointOrientation(Quaternion* out, const Bone* bone, char upToAxis);
    static Point3* GetBasePosition(Point3* out, const Bone* bone);
    static Point3* GetTipPosition(Point3* out, const Bone* bone);
    // Rest orientations in figure space; the parent's is the identity for
    // the root.
    Quaternion GetFigureOrientation() const;
    Quaternion GetParentFigureOrientation() const;
    // The enabled joint turns in listed order (X, Y, Z by their angles),
    // applied in the frame's own space.
    void TurnInListedOrder(Float4x4& m) const;
    // The three current angles (enabled or not) as one rotation, XZY.
    Quaternion* GetJointRotation(Quaternion* out) const;
    // The posed base frame in listed order; the root's orientation is not
    // applied.
    Float4x4* GetPoseFrame(Float4x4* out) const;
    // Min x, y, z then max x, y, z of the bones (all, or the selected ones)
    // and their components, posed in listed order; zeroed first. Answers
    // whether anything was merged.
    static bool GetBounds(Bone* chain, float box[6], const Float4x4* parentTip, int filter, bool selectedOnly);
    // The unit screen direction in which a drag on a track ball part turns
    // the bone: along the ring segment for the rings (4, 5, 6), else the
    // screen projection of an axis; (1, 0, 0) when the segment is missing or
    // clipped.
    Point3* GetTrackBallRotation(Point3* out, const ViewProjection* view, int part, int index);
    // Which rings the bone's track ball offers: mode 1 resets every ring;
    // otherwise the editing settings' coordinate system and axis toggles, the
    // unlocked axes and (with one unlocked axis in the screen system) the
    // view's direction decide. Returns 0.
    static int SetupTrackBall(Bone* bone, const ViewProjection* view, int mode);

    // ---- Drawing (BoneDraw.cpp) ----
    // The limit arcs of the enabled axes in joint order, each in the frame
    // the earlier axes' turns make; axis ' ' draws all of them.
    void DrawJointLimits(Draw3D* drawer, char axis, float radius);
    // Sizes (a fixed number of pixels), colours and orients the track ball
    // and has it draw itself in the bone's posed frame.
    void DrawTrackBall(Draw3D* drawer);
    // One influence capsule along +Y from y0 to y1; which is 0 for the inner
    // capsule, 1 for the outer. Its handle marks are parts which, which + 2
    // and, for the inner one, 4 and 5.
    void DrawInfluenceCapsule(Draw3D* drawer, float y0, float y1, float r0, float r1, int which);
    // The end handle, the target (a fixed pixel size) with its axes and the
    // dashed goal line of the chain ending at this bone.
    void DrawIKHandles(Draw3D* drawer, int mode, int pass, bool drawEndHandle, bool drawTargetAxes,
                       bool drawTarget);

    // ---- Skinning ----
    // The weight, 0 to 1, of a point of the bone's rest frame (origin at the
    // base, +Y along the bone) in the influence capsule.
    float GetInfluenceWeight(const Point3& p) const;

    Figure* figure = nullptr;
    Bone* parent = nullptr;
    Bone* firstChild = nullptr;  // further children through next
    std::string folder;
    bool isRoot = false;
    bool ikHighlighted = false;
    bool needsReskin = false;
    bool highlighted = false;
    bool inactive = false;
    char pickedAxis = ' ';
    // The row group of the bone's folder in the figure element posing it; -1
    // when none.
    int32_t rowGroup = -1;
    float length = 10.0f;
    float diameter = 1.0f;
    Quaternion orientation;  // rest, relative to the parent's tip frame
    Point3 basePosition;     // rest, in the figure
    Float4x4 matrix;         // rest frame, in the figure
    ComRec* components = nullptr;  // through the components' next links
    JointDOF dofX, dofY, dofZ;
    BoneInfluence influence;
    uint8_t color[4] = {0, 0, 0, 255};
    // Both made when first asked for (BoneShape, JointShape): a figure read
    // from a file, and each element's copy of it, build every bone, most of
    // which may never be drawn.
    std::unique_ptr<SimpleSolid> boneShape;
    std::unique_ptr<SimpleSolid> jointShape;
    // What the last diameter set sized the bone's marker by, for a marker
    // made later.
    bool markerResized = false;
    float markerParentDiameter = 1.0f;
    std::unique_ptr<TrackBall> trackBall;  // see Ball
    IKChain* ikChain = nullptr;
    // The bone's counterpart in the copy of its figure made last
    // (Figure::Clone), valid while copySerial is that copy's number: the
    // copy finds each bone's counterpart here instead of in a table of every
    // bone. Only the thread making copies of the figure uses them.
    Bone* copyMade = nullptr;
    uint64_t copySerial = 0;

private:
    JointDOF& DOF(char axis);
    void DeriveInfluence();
    Bone* NextBone() const { return static_cast<Bone*>(next); }
};
