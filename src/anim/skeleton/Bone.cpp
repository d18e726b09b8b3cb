/*
 * Builds, edits, measures and poses a tree of bones in which siblings are linked through next and
 * children hang from firstChild. Setters change a bone's sizes and joint records, then refresh
 * influence radii and whichever marker meshes already exist; the meshes and the track ball are
 * made on first request. Frames are composed from the root down: a bone starts at its parent's
 * tip, is turned by its orientation and runs along its own y axis, while a root adds no length for
 * its children. Rest frames use orientations alone, and posed frames add the joint angles. Other
 * parts walk the tree for selection, hiding and counting, weigh points for skinning, and copy or
 * list bones and joints for IK and animation tracks.
 */
#include "anim/skeleton/Bone.h"

#include "anim/scene/JointAngle.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/TrackVariable.h"
#include "draw/TrackBall.h"
#include "draw/ViewProjection.h"
#include "foundation/LayerTable.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/EditingSettings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// AssignChildColors finds a bone's entry by exact RGB match and steps through the table modulo 8,
// so entries must stay distinct and that literal must follow the table's size.
const uint8_t kBoneColorTable[8][3] = {
    {255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 0}, {128, 0, 192}, {255, 127, 0}, {0, 192, 0}, {255, 0, 255},
};

namespace {

// Degrees to radians with the factor the joint code has always used.
constexpr double kJointRadians = 0.017453292519943278;

// The track ball's part numbers as a bone sets them.
enum : int {
    // Picking and visibility number the same parts differently: the X ring is 0 for picking but 3
    // for visibility. SetupTrackBall adds 0 to 2 to each base for the X, Y and Z rings, so the
    // three must stay consecutive.
    kPickRingX = 0, kPickFree = 6, kPickInner = 7,  // pickable indices
    kShowRingX = 3,                                 // visibility indices
    kTrackBallPickPass = 13,
};

// Takes degrees, the unit of the stored joint angles, and converts them to the radians that the
// matrix call is given.
void Turn(Float4x4& m, char axis, float degrees)
{
    m.RotateAboutAxis(axis, float(degrees * kJointRadians));
}

// R(q) · m, the identity standing in for a degenerate q. Most bones rest
// unturned, and the identity leaves m as it is.
void TurnByOrientation(Float4x4& m, const Quaternion& q)
{
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f) return;
    m.RotateByQuaternion(q);
}


// Row 3 holds the frame's origin and row 1 its y axis, so the origin slides along the bone's own
// direction, whatever way the frame is turned.
void MoveAlongY(Float4x4& m, float distance)
{
    for (int c = 0; c < 3; c++) m.At(3, c) += distance * m.At(1, c);
}

// Treats the point as a box whose two corners coincide, so that points and component boxes go
// through the same merge and share one found flag.
void MergePoint(float box[6], const Point3& p, bool& found)
{
    const float point[6] = {p.x, p.y, p.z, p.x, p.y, p.z};
    MergeBox(box, point, found);
}

}  // namespace

// ---- Construction ------------------------------------------------------------------

Bone::Bone(const char* boneName) : Animatable(boneName)
{
    DeriveInfluence();
}

// Makes the ball on first use, with the free part pickable and the inner part not. Callers go
// through here rather than reading trackBall, which stays null until then.
TrackBall* Bone::Ball()
{
    if (trackBall) return trackBall.get();
    trackBall = std::make_unique<TrackBall>();
    trackBall->owner = this;
    trackBall->pickPass = kTrackBallPickPass;
    trackBall->SetPartPickable(true, kPickFree);
    for (int index : {int(kPickInner), 3, 4, 5}) trackBall->SetPartPickable(false, index);
    for (int index : {6, 7, 8}) trackBall->SetPartVisible(false, index);
    return trackBall.get();
}

// Defined here, where TrackBall and SimpleSolid are complete types, so that the owning pointers
// can destroy them.
Bone::~Bone() = default;

Animatable* Bone::GetChildren() { return firstChild; }
const char* Bone::GetClassName() { return "Bone"; }
const char* Bone::GetKindName() { return "bone"; }

// Copies the bone alone: no parent, children, components, colour or selection.
// CopyChildrenUncoloured adds children and components. The influence is assigned after the size
// setters, because SetLength derives a fresh one while the copy is still unedited.
Bone* Bone::Clone()
{
    auto* copy = new Bone(GetName());
    if (isRoot) copy->MakeRoot();
    copy->SetLength(length);
    copy->SetDiameter(diameter);
    copy->orientation = orientation;
    copy->dofX = dofX;
    copy->dofY = dofY;
    copy->dofZ = dofZ;
    copy->influence = influence;
    if (!folder.empty()) copy->folder = folder;
    return copy;
}

void Bone::DeriveInfluence()
{
    if (influence.edited != 0) return;
    influence.baseInner = influence.endInner = 0.15f * length;
    influence.baseOuter = influence.endOuter = 0.4f * length;
    influence.baseOffset = 0.25f;
    influence.endOffset = 0.75f;
}

// Drops both markers, since a root uses a different bone mesh; BoneShape and JointShape make them
// again on request. The flag must be set before SetDiameter, which chooses its sizing by it.
void Bone::MakeRoot()
{
    isRoot = true;
    boneShape.reset();
    jointShape.reset();
    DeriveInfluence();
    SetDiameter(diameter);
}

// Also rederives the influence radii, unless they were edited. A root's marker does not depend on
// the length and is left alone.
void Bone::SetLength(float value)
{
    length = value;
    if (!isRoot && boneShape) boneShape->StretchBoneMarker(value, 2.0f * diameter);
    DeriveInfluence();
}

// Runs down the whole subtree, because each child's marker is sized by its parent's diameter as
// well as its own. The values used are recorded even when no mesh exists, so that BoneShape can
// size one made later.
void Bone::SetDiameter(float value)
{
    diameter = value;
    const float parentDiameter = parent ? parent->diameter : value;
    markerResized = true;
    markerParentDiameter = parentDiameter;
    if (boneShape) {
        if (isRoot) boneShape->ResizeRootBoneMarker(2.0f * value);
        else boneShape->ResizeBoneMarker(2.0f * value, 2.0f * parentDiameter);
    }
    if (jointShape) jointShape->ResizeSphereMarker(2.0f * value);
    // Stretching comes after resizing because the stretch also takes the diameter; the call puts
    // the tip back at the current length.
    if (!isRoot) SetLength(length);
    for (Bone* c = firstChild; c; c = c->NextBone()) c->SetDiameter(c->diameter);
}

SimpleSolid* Bone::BoneShape()
{
    if (boneShape) return boneShape.get();
    // As the setters would have left it: the root's marker sized by the
    // diameter; a bone's ring sized as the last diameter set asked, its tip
    // at the length.
    if (isRoot) {
        boneShape = MakeRootBoneMarkerMesh();
        if (boneShape) boneShape->ResizeRootBoneMarker(2.0f * diameter);
        return boneShape.get();
    }
    boneShape = MakeBoneMarkerMesh();
    if (!boneShape) return nullptr;
    // Uses the parent diameter recorded by the last SetDiameter, not the parent's present one.
    // Attaching a bone with AddChild does not change it, so the marker keeps its size until a
    // diameter is next set.
    if (markerResized) boneShape->ResizeBoneMarker(2.0f * diameter, 2.0f * markerParentDiameter);
    boneShape->StretchBoneMarker(length, 2.0f * diameter);
    return boneShape.get();
}

// Made on first request at the current diameter; later changes reach it through SetDiameter.
SimpleSolid* Bone::JointShape()
{
    if (!jointShape) {
        jointShape = MakeSphereMarkerMesh();
        if (jointShape) jointShape->ResizeSphereMarker(2.0f * diameter);
    }
    return jointShape.get();
}

// Stores a unit quaternion, so (0, 0, 0, 2) becomes (0, 0, 0, 1). The frame builders apply the
// stored value without normalising it again.
void Bone::SetOrientation(const Quaternion& q)
{
    const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    // Dividing by a zero (or non-finite) length would poison every frame of
    // the subtree.
    if (!(n > 0.0) || !std::isfinite(n)) {
        orientation = Quaternion{};
        return;
    }
    orientation = {float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
}

void Bone::SetFolder(const char* text) { folder = text ? text : ""; }

// A letter other than Y or Z yields the X record, so a caller that must refuse unknown letters has
// to test first, as GetJointDOF does.
JointDOF& Bone::DOF(char axis) { return axis == 'Y' ? dofY : axis == 'Z' ? dofZ : dofX; }

namespace {

// An unlimited joint keeps no limits. If only its unlimited flag were cleared afterwards,
// SetJointAngle would clamp every angle to 0 until new limits were given.
JointDOF Stored(JointDOF r)
{
    if (r.unlimited) r.minAngle = r.maxAngle = 0.0f;
    return r;
}

}  // namespace

void Bone::SetJointDOFX(const JointDOF& r) { dofX = Stored(r); }
void Bone::SetJointDOFY(const JointDOF& r) { dofY = Stored(r); }
void Bone::SetJointDOFZ(const JointDOF& r) { dofZ = Stored(r); }

// Null stands for both an unknown axis letter and a joint that is not enabled.
JointDOF* Bone::GetJointDOF(char axis)
{
    if (axis != 'X' && axis != 'Y' && axis != 'Z') return nullptr;
    JointDOF& r = DOF(axis);
    return r.enabled ? &r : nullptr;
}

JointDOF* Bone::GetUnlockedJointDOF(char axis)
{
    JointDOF* r = GetJointDOF(axis);
    return r && !r->locked ? r : nullptr;
}

// Resets the record only when it was disabled, so old angles and limits do not come back; a joint
// already enabled keeps its settings.
JointDOF* Bone::EnableJointDOF(char axis)
{
    JointDOF& r = DOF(axis);
    if (!r.enabled) {
        r = JointDOF{};
        r.enabled = true;
    }
    return &r;
}

// A limited joint is clamped to its range. An unlimited one is brought within -360 to 360 in steps
// of two whole turns, which leaves the pose unchanged: 500 becomes -220. Infinity skips the loops,
// since subtracting 720 would never reduce it.
void Bone::SetJointAngle(char axis, float a)
{
    JointDOF& r = DOF(axis);
    if (!r.unlimited) {
        if (a < r.minAngle) a = r.minAngle;
        if (a > r.maxAngle) a = r.maxAngle;
    } else if (std::isfinite(a)) {
        while (a > 360.0f) a -= 720.0f;
        while (a < -360.0f) a += 720.0f;
    }
    r.angle = a;
}

// Covers the given bone, its later siblings and everything below them. Angles are written
// directly, without the clamping of SetJointAngle.
void Bone::ResetJointAngles(Bone* chain, bool useDefault)
{
    for (Bone* b = chain; b; b = b->NextBone()) {
        for (JointDOF* r : {&b->dofX, &b->dofY, &b->dofZ})
            if (r->enabled) r->angle = useDefault ? r->defaultAngle : 0.0f;
        ResetJointAngles(b->firstChild, useDefault);
    }
}

// Each test is written so that a NaN fails it, and a refused record changes nothing. Equal inner
// and outer radii are accepted: GetInfluenceWeight then returns 0 or 1 before it reaches its
// division. Setting edited stops DeriveInfluence from replacing the values.
bool Bone::SetInfluence(const BoneInfluence& r)
{
    if (!(r.baseInner > 0.0f) || !(r.baseOuter >= r.baseInner) || !(r.endInner > 0.0f) ||
        !(r.endOuter >= r.endInner))
        return false;
    influence = r;
    influence.edited = 1;
    return true;
}

// Freezes the current radii against later length changes. The reskin flag is raised only on the
// first call, when the state really changes.
void Bone::MarkInfluenceEdited()
{
    if (influence.edited == 1) return;
    needsReskin = true;
    influence.edited = 1;
}

// ---- Animatable ----------------------------------------------------------------------

void Bone::AddLayerToMask(uint32_t* mask)
{
    // A layer of -1 means none. Other values must be from 0 to 31 for the shift into a 32-bit mask
    // to be defined.
    if (mask && layer != -1) *mask |= 1u << layer;
    for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) c->AddLayerToMask(mask);
}

// The result describes the bone alone; the components are updated but their answers are not
// combined into it.
bool Bone::UpdateLayerState(const LayerTable* table)
{
    const bool hiddenByLayer = Animatable::UpdateLayerState(table);
    for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) c->UpdateLayerState(table);
    return hiddenByLayer;
}

namespace {

// The order the tree walks give: a bone, the bones after it, then the
// children of each of those, last bone's first. Sibling chains are walked
// in a loop and the children kept on a stack of their own, so a bone of
// many children takes no depth of the program's stack.
template <class Visit>
void WalkBoneChains(Bone* first, Visit visit)
{
    // With siblings A and B, where A has child C and B has child D, the visits run A, B, D, C,
    // because the chain pushed last is taken first.
    std::vector<Bone*> pending;
    if (first) pending.push_back(first);
    while (!pending.empty()) {
        Bone* chain = pending.back();
        pending.pop_back();
        for (Bone* b = chain; b; b = static_cast<Bone*>(b->next)) {
            visit(b);
            if (b->firstChild) pending.push_back(b->firstChild);
        }
    }
}

}  // namespace

// Counts the later siblings of this bone and their subtrees too, not only its own descendants.
int Bone::CountTree()
{
    int count = 0;
    WalkBoneChains(this, [&count](Bone*) { count++; });
    return count;
}

// Appends from *count onwards and advances it, so the array needs room for the entries already
// there plus CountTree() more. Both use the same walk, so the numbers agree.
void Bone::CollectTree(Animatable** array, int* count)
{
    if (!array || !count) return;
    WalkBoneChains(this, [&](Bone* b) { array[(*count)++] = b; });
}

// ---- Hierarchy -----------------------------------------------------------------------

void Bone::AddChild(Bone* child)
{
    if (!child) return;
    AppendToItemChain(firstChild, child);
    child->parent = this;
    AssignChildColors();
}

// Strict: a bone is not its own ancestor, and null gives false. FindIKChain relies on this when an
// end bone is null.
bool Bone::IsAncestorOf(const Bone* other) const
{
    for (const Bone* b = other ? other->parent : nullptr; b; b = b->parent)
        if (b == this) return true;
    return false;
}

bool Bone::IsDescendantOf(const Bone* other) const { return other && other->IsAncestorOf(this); }

// Pairs children by position, not by name, and stops at the shorter list, so extra bones on either
// side are left alone. Equal values skip the setters and the subtree work they cause.
void Bone::CopySizesFrom(const Bone* other)
{
    if (!other) return;
    if (length != other->length) SetLength(other->length);
    if (diameter != other->diameter) SetDiameter(other->diameter);
    const Bone* o = other->firstChild;
    for (Bone* c = firstChild; c && o; c = c->NextBone(), o = static_cast<const Bone*>(o->next)) c->CopySizesFrom(o);
}

// Gives the children the table entries after this bone's own, skipping that entry so that no child
// matches its parent. A bone with entry 2 colours its children 3, 4, 5, 6, 7, 0, 1 and then 3
// again. A colour not in the table counts as entry 7, so the first child gets entry 0.
void Bone::AssignChildColors()
{
    int p = 7;
    for (int i = 0; i < 8; i++)
        if (color[0] == kBoneColorTable[i][0] && color[1] == kBoneColorTable[i][1] && color[2] == kBoneColorTable[i][2]) {
            p = i;
            break;
        }
    int i = p;
    for (Bone* c = firstChild; c; c = c->NextBone()) {
        i = (i + 1) % 8;
        if (i == p) i = (i + 1) % 8;
        for (int k = 0; k < 3; k++) c->color[k] = kBoneColorTable[i][k];
        c->color[3] = 255;
        c->AssignChildColors();
    }
}

// ---- Selection and highlight -----------------------------------------------------------

int Bone::SetSelected(bool select, bool recursive, bool withComponents)
{
    int changed = (selected != 0) != select ? 1 : 0;
    selected = select ? 1 : 0;
    // Cleared on every deselect, even when the bone was not selected before.
    if (!select) pickedAxis = ' ';
    if (changed) {
        if (boneShape) boneShape->InvalidateGeometry();
        if (jointShape) jointShape->InvalidateGeometry();
    }
    if (!select && ikHighlighted) {
        ikHighlighted = false;
        changed = 1;
    }
    if (recursive) {
        for (Bone* c = firstChild; c; c = c->NextBone()) changed += c->SetSelected(select, recursive, withComponents);
        if (withComponents)
            for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next))
                changed += (select ? c->Select() : c->Deselect()) ? 1 : 0;
    }
    return changed;
}

bool Bone::SetHighlighted(bool on)
{
    if (highlighted == on) return false;
    highlighted = on;
    if (boneShape) boneShape->InvalidateGeometry();
    if (jointShape) jointShape->InvalidateGeometry();
    return true;
}

bool Bone::SetTrackBallPartFlag(int part, bool value) { return Ball()->SetPartHighlight(part, value); }

// The count covers bones and components in this subtree. A selected bone that is already hidden is
// counted again.
int Bone::HideSelected()
{
    int count = 0;
    if (selected) {
        hidden = 1;
        count++;
    }
    for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) count += c->HideIfSelected();
    for (Bone* c = firstChild; c; c = c->NextBone()) count += c->HideSelected();
    return count;
}

int Bone::UnhideAll()
{
    int count = hidden ? 1 : 0;
    hidden = 0;
    for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) count += c->Unhide();
    for (Bone* c = firstChild; c; c = c->NextBone()) count += c->UnhideAll();
    return count;
}

// ---- Walkers -------------------------------------------------------------------------------

namespace {

// Loops along siblings and recurses into children, so the depth follows the hierarchy's levels,
// not the number of siblings. Starting from a bone therefore includes its later siblings.
template <class Test>
int CountWhere(Bone* chain, Test test)
{
    int count = 0;
    for (Bone* b = chain; b; b = static_cast<Bone*>(b->next)) count += (test(b) ? 1 : 0) + CountWhere(b->firstChild, test);
    return count;
}

}  // namespace

int Bone::CountBones(Bone* chain)
{
    return CountWhere(chain, [](Bone*) { return true; });
}

int Bone::CountSelected(Bone* chain)
{
    return CountWhere(chain, [](Bone* b) { return b->selected != 0; });
}

int Bone::CountHidden(Bone* chain)
{
    return CountWhere(chain, [](Bone* b) { return b->hidden != 0; });
}

// Depth first: a bone is tested before its children, and its whole subtree before the next
// sibling.
Bone* Bone::FindFirstSelected(Bone* chain)
{
    for (Bone* b = chain; b; b = b->NextBone()) {
        if (b->selected) return b;
        if (Bone* found = FindFirstSelected(b->firstChild)) return found;
    }
    return nullptr;
}

// Adds to out without clearing it and returns only the number added here. Children of an
// unselected bone are still searched.
int Bone::CollectBones(std::vector<Bone*>& out, Bone* chain, bool selectedOnly)
{
    int count = 0;
    for (Bone* b = chain; b; b = b->NextBone()) {
        if (!selectedOnly || b->selected) {
            out.push_back(b);
            count++;
        }
        count += CollectBones(out, b->firstChild, selectedOnly);
    }
    return count;
}

// Starts at this bone and goes down, leaving its siblings out, unlike the walkers that take a
// chain. Returns the sum of the function's results; a null function adds nothing.
int Bone::ForEachBone(BoneFunction function, void* a, void* b)
{
    int sum = function ? function(this, a, b) : 0;
    for (Bone* c = firstChild; c; c = c->NextBone()) sum += c->ForEachBone(function, a, b);
    return sum;
}

int Bone::ForEachComponent(ComponentFunction function)
{
    int sum = 0;
    if (function)
        for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) sum += (c->*function)();
    for (Bone* c = firstChild; c; c = c->NextBone()) sum += c->ForEachComponent(function);
    return sum;
}

int Bone::ForEachComponentArgs(ComponentMember function, void* a, void* b)
{
    int sum = 0;
    if (function)
        for (ComRec* c = components; c; c = static_cast<ComRec*>(c->next)) sum += (c->*function)(a, b);
    for (Bone* c = firstChild; c; c = c->NextBone()) sum += c->ForEachComponentArgs(function, a, b);
    return sum;
}

// Has the argument list ForEachBone calls with, so it can be passed there to detach a whole
// subtree. It clears the pointer only and does not delete the chain.
int Bone::ClearIKChain(Bone* bone, void*, void*)
{
    if (bone) bone->ikChain = nullptr;
    return 0;
}

// A chain that several bones point to appears once for each of them.
std::vector<IKChain*> Bone::CollectIKChains()
{
    std::vector<IKChain*> chains;
    ForEachBone(
        [](Bone* b, void* out, void*) {
            if (b->ikChain) static_cast<std::vector<IKChain*>*>(out)->push_back(b->ikChain);
            return 0;
        },
        &chains, nullptr);
    return chains;
}

// ---- Transforms ----------------------------------------------------------------------------

void Bone::UpdateMatrices(Bone* chain, const Float4x4& parentTip)
{
    for (Bone* b = chain; b; b = b->NextBone()) {
        Float4x4 w = parentTip;
        TurnByOrientation(w, b->orientation);
        b->matrix = w;
        b->basePosition = w.Row(3);
        if (!b->isRoot) MoveAlongY(w, b->length);
        UpdateMatrices(b->firstChild, w);
    }
}

namespace {

// The enabled joint turns in joint order (X, Z, then Y negated), stopping
// before the named axis.
void TurnJointOrder(Float4x4& m, const Bone* b, char upToAxis)
{
    // A space applies all three turns, 'Y' applies X and Z, 'Z' applies X alone, and 'X' applies
    // none. This gives the frame in which the named axis itself turns.
    if (b->dofX.enabled && (upToAxis == ' ' || upToAxis == 'Z' || upToAxis == 'Y')) Turn(m, 'X', b->dofX.angle);
    if (b->dofZ.enabled && (upToAxis == ' ' || upToAxis == 'Y')) Turn(m, 'Z', b->dofZ.angle);
    if (b->dofY.enabled && upToAxis == ' ') Turn(m, 'Y', -b->dofY.angle);
}

}  // namespace

// Turns in X, Y, Z order with Y taken as stored, unlike TurnJointOrder. GetPoseFrame and GetBounds
// use this one and BuildMatrix the other, so their frames should not be mixed.
void Bone::TurnInListedOrder(Float4x4& m) const
{
    if (dofX.enabled) Turn(m, 'X', dofX.angle);
    if (dofY.enabled) Turn(m, 'Y', dofY.angle);
    if (dofZ.enabled) Turn(m, 'Z', dofZ.angle);
}

// Recurses to the root, taking each ancestor to its tip with all its joints applied; upToAxis
// limits the turns of the requested bone only. A root contributes its orientation alone, so toTip
// has no effect on it.
void Bone::BuildMatrix(const Bone* bone, Float4x4* out, bool toTip, char upToAxis)
{
    if (!out) return;
    out->SetIdentity();
    if (!bone) return;
    if (bone->isRoot || !bone->parent) {
        TurnByOrientation(*out, bone->orientation);
        if (bone->isRoot) return;
    } else {
        BuildMatrix(bone->parent, out, true, ' ');
        TurnByOrientation(*out, bone->orientation);
    }
    TurnJointOrder(*out, bone, upToAxis);
    if (toTip) MoveAlongY(*out, bone->length);
}

// Normalises after the conversion from a matrix, with the identity standing in when the length is
// not positive.
Quaternion* Bone::GetJointOrientation(Quaternion* out, const Bone* bone, char upToAxis)
{
    if (!out) return out;
    Float4x4 m;
    BuildMatrix(bone, &m, false, upToAxis);
    Quaternion q;
    q.FromMatrix(m);
    const float n = std::sqrt(q.Dot(q));
    *out = n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
    return out;
}

Point3* Bone::GetBasePosition(Point3* out, const Bone* bone)
{
    if (!out) return out;
    Float4x4 m;
    BuildMatrix(bone, &m, false, ' ');
    *out = m.Row(3);
    return out;
}

// Adds the length by hand instead of asking BuildMatrix for the tip, which would return a root's
// base. A null bone gives the origin.
Point3* Bone::GetTipPosition(Point3* out, const Bone* bone)
{
    if (!out) return out;
    Float4x4 m;
    BuildMatrix(bone, &m, false, ' ');
    *out = m.Row(3) + m.Row(1) * (bone ? bone->length : 0.0f);
    return out;
}

// Multiplies rest orientations from the root down, without joint angles, and normalises at each
// level so that rounding does not build up along a deep chain.
Quaternion Bone::GetFigureOrientation() const
{
    if (isRoot || !parent) return orientation;
    Quaternion q;
    parent->GetFigureOrientation().Multiply(q, orientation);
    const float n = std::sqrt(q.Dot(q));
    return n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
}

Quaternion Bone::GetParentFigureOrientation() const
{
    return parent && !isRoot ? parent->GetFigureOrientation() : Quaternion{};
}

Quaternion* Bone::GetJointRotation(Quaternion* out) const
{
    if (!out) return out;
    Quaternion q;
    q.FromAnglesXZY(dofX.angle, dofY.angle, dofZ.angle);
    const float n = std::sqrt(q.Dot(q));
    *out = n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
    return out;
}

// Measured from the root, whose own orientation is left out, whereas BuildMatrix includes it. The
// parent's length is applied before this bone's turns because the bone pivots at that tip.
Float4x4* Bone::GetPoseFrame(Float4x4* out) const
{
    if (!out) return out;
    out->SetIdentity();
    if (isRoot || !parent) return out;
    parent->GetPoseFrame(out);
    if (!parent->isRoot) MoveAlongY(*out, parent->length);
    TurnByOrientation(*out, orientation);
    TurnInListedOrder(*out);
    return out;
}

// Returns false with an all-zero box when nothing was merged, so the result must be checked before
// the box is used. The filter by selection applies to each bone separately: children of an
// unselected bone are still examined.
bool Bone::GetBounds(Bone* chain, float box[6], const Float4x4* parentTip, int filter, bool selectedOnly)
{
    for (int i = 0; i < 6; i++) box[i] = 0.0f;
    bool found = false;
    for (Bone* b = chain; b; b = b->NextBone()) {
        Float4x4 w = parentTip ? *parentTip : Float4x4{};
        TurnByOrientation(w, b->orientation);
        b->TurnInListedOrder(w);
        float part[6];
        if (b->components &&
            GetComRecListBoundingBox(b->components, part, &w, filter != 0, selectedOnly, false) > 0)
            MergeBox(box, part, found);
        if (b->selected || !selectedOnly) {
            MergePoint(box, w.Row(3), found);
            MergePoint(box, w.Row(3) + w.Row(1) * b->length, found);
        }
        if (!b->isRoot) MoveAlongY(w, b->length);
        // The recursive call clears part before filling it, so the component box left there
        // earlier cannot leak into the result.
        if (GetBounds(b->firstChild, part, &w, filter, selectedOnly)) MergeBox(box, part, found);
    }
    return found;
}

// For parts 4 to 6, gives the on-screen direction of a piece of the ball, found by projecting both
// of its ends. Without a view, or when an end cannot be projected, the answer stays (1, 0, 0).
Point3* Bone::GetTrackBallRotation(Point3* out, const ViewProjection* view, int part, int index)
{
    if (!out) return out;
    *out = {1, 0, 0};
    if (!view) return out;
    // 1. The joint frame. A figure shown in a scene would add the element's
    // world transform here; figures are not placed in scenes yet.
    Float4x4 f;
    BuildMatrix(this, &f, false, ' ');
    if (part >= 4 && part <= 6) {
        Point3 a, b;
        if (!Ball()->GetPartSegment(part, index, a, b)) return out;
        float ax, ay, ad, bx, by, bd;
        if (view->WorldToScreen(f.TransformPoint(a), ax, ay, ad) != 0) return out;
        if (view->WorldToScreen(f.TransformPoint(b), bx, by, bd) != 0) return out;
        // Depth is dropped, leaving a direction in the screen plane: ends at (100, 100) and (103,
        // 104) give (0.6, 0.8, 0). Ends that practically coincide keep the default rather than
        // divide by a tiny length.
        const Point3 d{bx - ax, by - ay, 0.0f};
        if (d.LengthSquared() > 1e-20f) *out = d * (1.0f / d.Length());
        return out;
    }
    const Point3 v = index == 1 ? Point3{1, 0, 0} : index == 2 || index == 3 ? Point3{0, 0, 1} : Point3{0, 1, 0};
    float x, y, depth;
    view->WorldToScreen(v, x, y, depth);
    *out = {x, y, depth};
    if (out->LengthSquared() > 1e-20f) *out = *out * (1.0f / out->Length());
    return out;
}

// Decides which rings can be seen and picked, always changing both together. Mode 1 clears the
// highlights and offers everything. Other modes depend on the coordinate system and on how many
// joints are unlocked; with two or more, outside object coordinates, the axis toggles apply as
// they are.
int Bone::SetupTrackBall(Bone* bone, const ViewProjection* view, int mode)
{
    if (!bone) return 0;
    TrackBall& ball = *bone->Ball();
    const auto apply = [&ball](bool x, bool y, bool z, bool free) {
        const bool rings[3] = {x, y, z};
        for (int i = 0; i < 3; i++) {
            ball.SetPartPickable(rings[i], kPickRingX + i);
            ball.SetPartVisible(rings[i], kShowRingX + i);
        }
        ball.SetPartPickable(free, kPickFree);
    };
    if (mode == 1) {
        for (int part : {4, 5, 6, 10}) ball.SetPartHighlight(part, false);
        apply(true, true, true, true);
        return 0;
    }
    const char letters[3] = {'X', 'Y', 'Z'};
    JointDOF* unlocked[3];
    int n = 0;
    for (int i = 0; i < 3; i++) n += (unlocked[i] = bone->GetUnlockedJointDOF(letters[i])) ? 1 : 0;
    const bool toggles[3] = {AxisEnabledX, AxisEnabledY, AxisEnabledZ};
    bool on[3] = {toggles[0], toggles[1], toggles[2]};
    bool free = true;
    const int system = CoordinateSystem == COORDINATES_OBJECT ? 2 : CoordinateSystem == COORDINATES_WORLD ? 1 : 0;
    if (system == 2) {
        // In object coordinates a ring stands for the joint of the same letter, so it needs both
        // its toggle and an unlocked joint.
        for (int i = 0; i < 3; i++) on[i] = toggles[i] && unlocked[i];
        free = false;
    } else if (n == 0) {
        on[0] = on[1] = on[2] = free = false;
    } else if (n == 1) {
        Quaternion q;
        GetJointOrientation(&q, bone, ' ');
        Float4x4 r;
        q.ToMatrix(r);
        if (system == 1) {
            const int i = unlocked[0] ? 0 : unlocked[1] ? 1 : 2;
            const Point3 v = r.Row(i);  // the axis' unit vector turned by q
            // With a single free joint, shows the world rings within 60 degrees of its axis, in
            // either direction, since the cosine of 60 degrees is 0.5. An axis of (0.6, 0.8, 0)
            // shows X and Y but not Z. The toggles are overridden here.
            on[0] = std::fabs(v.x) > 0.5f, on[1] = std::fabs(v.y) > 0.5f, on[2] = std::fabs(v.z) > 0.5f;
            free = false;
        } else {
            float distance = 0.0f;
            Point3 d{0, 0, -1}, up{0, 1, 0};
            if (view) view->GetScreenAxes(distance, d, up);
            // Keeps the rings whose axis is more than 60 degrees away from d in both directions;
            // without a view, d stays (0, 0, -1).
            for (int i = 0; i < 3; i++) on[i] = std::fabs(Dot(r.Row(i), d)) < 0.5f;
        }
    }
    apply(on[0], on[1], on[2], free);
    return 0;
}

// ---- Skinning ------------------------------------------------------------------------------

float Bone::GetInfluenceWeight(const Point3& p) const
{
    const BoneInfluence& c = influence;
    const float a = c.baseOffset * length, b = c.endOffset * length;
    const auto sphere = [&p](float centre, float inner, float outer) {
        const float dy = p.y - centre;
        const float d2 = p.x * p.x + dy * dy + p.z * p.z;
        if (d2 > outer * outer) return 0.0f;
        if (d2 <= inner * inner) return 1.0f;
        return 1.0f - (std::sqrt(d2) - inner) / (outer - inner);
    };
    if (p.y < a) return sphere(a, c.baseInner, c.baseOuter);
    if (p.y > b) return sphere(b, c.endInner, c.endOuter);
    // At either end t is 0 or 1, giving the radii of the sphere there, so the weight does not jump
    // at the join. The 0.5 serves only when both centres coincide, where the division would be by
    // zero.
    const float t = b > a ? (p.y - a) / (b - a) : 0.5f;
    const float inner = c.baseInner * (1.0f - t) + c.endInner * t;
    const float outer = c.baseOuter * (1.0f - t) + c.endOuter * t;
    const float r2 = p.x * p.x + p.z * p.z;
    if (r2 <= inner * inner) return 1.0f;
    if (r2 >= outer * outer) return 0.0f;
    return 1.0f - (std::sqrt(r2) - inner) / (outer - inner);
}

// ---- Copies and IK -------------------------------------------------------------------------

void Bone::CopyChildrenFrom(const Bone* source)
{
    if (!source || !source->firstChild) return;
    CopyChildrenUncoloured(source);
    // Coloured once, as adding and registering each copy would leave them.
    if (figure && figure->root) figure->root->AssignChildColors();
    // Needed for a bone that belongs to no figure, where the recolouring from the root is skipped.
    AssignChildColors();
}

// Appends copies after any existing children, in source order, then recurses into each. The source
// must not be this bone or one of its ancestors, or the walk would keep meeting its own new
// copies.
void Bone::CopyChildrenUncoloured(const Bone* source)
{
    Bone* tail = firstChild;
    while (tail && tail->next) tail = tail->NextBone();
    for (const Bone* c = source->firstChild; c; c = static_cast<const Bone*>(c->next)) {
        // The figure's bone names own the copy once it is registered.
        std::unique_ptr<Bone> made(const_cast<Bone*>(c)->Clone());
        if (figure) figure->RegisterBone(made.get(), false);
        Bone* n = made.release();
        for (ComRec* k = c->components; k; k = static_cast<ComRec*>(k->next))
            if (ComRec* copy = static_cast<ComRec*>(k->Clone())) n->AddComponent(copy);
        n->next = nullptr;
        if (tail)
            tail->next = n;
        else
            firstChild = n;
        tail = n;
        n->parent = this;
        n->CopyChildrenUncoloured(c);
    }
}

// Adds one entry per enabled axis, locked ones included, in X, Y, Z order. Each entry points into
// this bone's record, so the bone must outlive the list. The starting angle is kept beside the
// working one.
void Bone::AppendIKJoints(std::vector<IKJoint>& joints, int32_t goal)
{
    const char letters[3] = {'X', 'Y', 'Z'};
    JointDOF* records[3] = {&dofX, &dofY, &dofZ};
    for (int i = 0; i < 3; i++) {
        if (!records[i]->enabled) continue;
        IKJoint j;
        j.bone = this;
        j.dof = records[i];
        j.startAngle = j.angle = records[i]->angle;
        j.axis = letters[i];
        j.goal = goal;
        joints.push_back(j);
    }
}

// Appends a record for each enabled axis of this bone, its subtree and its later siblings. A
// bone's records come first, then its children's, then the next sibling's. Returns the head, which
// changes only if the list was empty.
JointAngle* Bone::AppendJointAngles(JointAngle* head, JointAngle** tail)
{
    // Without a tail given, or with a stale one, the end is found from the head.
    JointAngle* last = tail && *tail ? *tail : head;
    while (last && last->next) last = last->next;
    // Running out of memory part way frees the records made here and leaves
    // the list as it was given.
    JointAngle* const given = last;
    try {
        for (Bone* bone = this; bone; bone = bone->NextBone()) {
            for (char axis : {'X', 'Y', 'Z'}) {
                const JointDOF& dof = bone->DOF(axis);
                if (!dof.enabled) continue;
                auto joint = std::make_unique<JointAngle>(bone->GetName(), bone, axis);
                joint->track = std::make_unique<TrackVarBone>(bone, axis);
                // A bone named Arm gives track names such as Arm-X.
                joint->track->name = std::string(bone->GetName()) + "-" + axis;
                joint->track->SetBone(bone);
                joint->defaultAngle = dof.defaultAngle;
                JointAngle* linked = joint.release();
                if (last) last->next = linked;
                else head = linked;
                last = linked;
            }
            // Passing last lets the children append at the present end, and brings the new end
            // back for the next bone. If the call throws, it has already removed its own records
            // and last is unchanged, so the handler below can remove the rest.
            if (bone->firstChild) head = bone->firstChild->AppendJointAngles(head, &last);
        }
    } catch (...) {
        // With no earlier end the list began empty, so every record from the head on was made
        // here.
        if (given) {
            DeleteJointAngles(given->next);
            given->next = nullptr;
        } else {
            DeleteJointAngles(head);
        }
        throw;
    }
    if (tail) *tail = last;
    return head;
}

// Finds the first chain in the figure whose span includes this bone: as its start, its end, or
// strictly between them. It searches the figure's list and does not consult the bone's own
// ikChain.
IKChain* Bone::FindIKChain()
{
    if (!figure) return nullptr;
    for (IKChain* c = figure->ikChains; c; c = static_cast<IKChain*>(c->next)) {
        if (c->startBone == this || c->endBone == this) return c;
        if (c->startBone && c->startBone->IsAncestorOf(this) && IsAncestorOf(c->endBone)) return c;
    }
    return nullptr;
}

// Records the hovered part, or 0 when turned off. For parts 3 to 7 the result is true only when
// the hover is new, so turning on part 5 twice gives true, then false. Other parts return true
// whenever turned on, and turning off returns false.
bool Bone::SetIKHandleHighlight(int part, bool on)
{
    if (!ikChain) return false;
    const int v = on ? part : 0;
    const int previous = ikChain->hoveredPart;
    ikChain->hoveredPart = v;
    if (v >= 3 && v <= 7) return (v != previous && on) || (v == previous && !on);
    return on;
}
