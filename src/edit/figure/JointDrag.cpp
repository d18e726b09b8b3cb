// The joint drag shared by the animation editors and the records that hold
// the dragged bone's children in place.
#include "edit/figure/JointDrag.h"

#include "anim/skeleton/Bone.h"
#include "anim/skeleton/UndoFigure.h"
#include "edit/base/DragCallback.h"
#include "edit/base/EditKx.h"
#include "edit/base/PickIdentity.h"
#include "edit/base/ViewPane.h"
#include "foundation/Trace.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {


Point3 TipOf(const Bone* b)
{
    Point3 p;
    Bone::GetTipPosition(&p, b);
    return p;
}

}  // namespace

// A zero length, or one that is not a number, fails the test and gives the default quaternion
// instead of a division by zero.
Quaternion UnitQuaternion(const Quaternion& q)
{
    const float n = std::sqrt(q.Dot(q));
    return n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
}

// Quaternion products do not commute, so the operand order in the nested calls below is part of
// each formula.
Quaternion QuaternionProduct(const Quaternion& a, const Quaternion& b)
{
    Quaternion out;
    a.Multiply(out, b);
    return out;
}

// Angle of the line from the base to (x, y), in radians, above -pi and up to pi. Coordinates are
// cut to whole pixels first. The arctangent covers only the right half plane, so pi is added for
// negative dx: for dx = dy = -10 it gives 0.785, then 3.927, and taking off a full turn leaves
// -2.356. A point on the base itself answers pi/2.
float ScreenAngleAbout(float baseX, float baseY, float x, float y)
{
    const int32_t dx = static_cast<int32_t>(x) - static_cast<int32_t>(baseX);
    const int32_t dy = static_cast<int32_t>(y) - static_cast<int32_t>(baseY);
    double a;
    if (dx == 0) {
        a = dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    } else {
        a = std::atan(static_cast<double>(dy) / dx);
        if (dx < 0) a += std::numbers::pi;
    }
    if (a > std::numbers::pi) a -= 2 * std::numbers::pi;
    return static_cast<float>(a);
}

// Rotation that carries direction s to direction t, with its axis expressed in the coordinates of
// frame. Both must be unit vectors, or the arccosine of their dot product is not the angle between
// them. For s = (1,0,0) and t = (0,1,0) the axis is (0,0,1) before the change of frame and the
// angle is pi/2. The clamp matters because rounding can push the dot product just past 1, where
// acos gives no number.
Quaternion JointTurn(const Point3& s, const Point3& t, const Quaternion& frame)
{
    Point3 axis = Cross(s, t);
    axis.Normalize();
    frame.Inverse().RotateVector(axis);
    Quaternion q;
    q.SetAxisAngle(axis, std::acos(std::clamp(Dot(s, t), -1.0f, 1.0f)));
    return q;
}

bool JointDragCanProject(const ViewPane* view, const Point3& a, const Point3& b)
{
    float out[3] = {};
    return view && view->WorldToScreen(a, out) && view->WorldToScreen(b, out);
}

// ---- The drag -------------------------------------------------------------------------------

ArrowRotateJointKxCB::~ArrowRotateJointKxCB() { FreeChildBoneData(); }

// Resets the drag frame to no rotation and reads the bone's end points untransformed; Begin
// applies the frame. A different dragMatrix or dragRotation therefore has to be set after this
// call and before Begin. A null bone is accepted and turns Begin and Drag into no-ops.
bool ArrowRotateJointKxCB::Setup(EditKx* e, ViewPane* v, Figure* f, Bone* b, int32_t mode, bool stretch,
                                 bool keepTips, bool editRest, bool animated)
{
    editor = e;
    view = v;
    figure = f;
    bone = b;
    coordMode = mode;
    stretchBone = stretch;
    keepChildTips = keepTips;
    editRestOrientation = editRest;
    animate = animated;
    dragRotation = Quaternion{};
    dragMatrix.SetIdentity();
    boneIsRoot = b && b->isRoot;
    FreeChildBoneData();
    if (b) {
        Bone::GetBasePosition(&basePoint, b);
        Bone::GetTipPosition(&tipPoint, b);
    }
    if (editor) {
        editor->SetStatusLeft("%s", b ? b->GetName() : "");
        editor->SetStatusRight("%s", "");
    }
    return true;
}

void ArrowRotateJointKxCB::Begin(int b)
{
    Reset();
    button = b;
    angle = 0.0f;
    projected = false;
    if (!bone) return;
    base = dragMatrix.TransformPoint(basePoint);
    tipStart = target = dragMatrix.TransformPoint(tipPoint);

    // A point behind the near limit has no window coordinates: such a drag
    // moves nothing rather than work from unset values.
    float out[3] = {};
    if (view && view->WorldToScreen(base, out)) {
        baseScreen = {out[0], out[1], out[2]};
        if (view->WorldToScreen(tipStart, out)) {
            tipScreen = {out[0], out[1], out[2]};
            projected = true;
        }
    }
    // With both points equal, the flat length below is zero, which also switches stretching off.
    if (!projected) baseScreen = tipScreen = Point3{};

    const Point3 d = tipScreen - baseScreen;
    // The share of the base-to-tip distance that shows in the window plane, depth being the rest.
    // A difference of (30, 40, 120) has a flat length of 50 and a full length of 130, so the ratio
    // is about 0.385. Drag divides by it, so a bone seen end-on gets 1 instead of 0.
    const float flat = d.x * d.x + d.y * d.y;
    if (flat <= 1e-20f) {
        lengthRatio = 1.0f;
        stretchBone = false;
    } else {
        lengthRatio = std::sqrt(flat) / d.Length();
    }
    startScreenAngle = ScreenAngleAbout(baseScreen.x, baseScreen.y, tipScreen.x, tipScreen.y);

    currentLength = startLength = previousLength = bone->length;
    restCopy = bone->orientation;
    // Two kinds of drag share these fields: one edits the bone's rest orientation, the other its
    // joint rotation. Each takes the start value, the figure orientation and the parent
    // orientation from the matching source, so Drag and the child records can use one set of
    // formulas.
    if (editRestOrientation) {
        startOrientation = newOrientation = bone->orientation;
        initialFigureOrientation = currentFigureOrientation = QuaternionProduct(dragRotation, bone->GetFigureOrientation());
        parentOrientation = bone->GetParentFigureOrientation();
    } else {
        bone->GetJointRotation(&startOrientation);
        newOrientation = startOrientation;
        Quaternion joint;
        Bone::GetJointOrientation(&joint, bone, ' ');
        initialFigureOrientation = currentFigureOrientation = QuaternionProduct(dragRotation, joint);
        parentOrientation = Quaternion{};
        if (bone->parent && !bone->isRoot) Bone::GetJointOrientation(&parentOrientation, bone->parent, ' ');
    }
    // Fixed for the whole drag; Drag multiplies it by the bone's new orientation to get the
    // current figure orientation.
    framedParent = QuaternionProduct(dragRotation, parentOrientation);

    stepX = stepY = Point3{};
    if (!projected) return;
    // A copy of the tip is moved one unit across the window to measure how far that is in space at
    // the tip's depth. The steps below are scaled by this distance.
    Point3 p = tipStart;
    view->MovePointByScreenDelta(p, 1.0f, 0.0f, 0.0f);
    const float pixel = (p - tipStart).Length();
    // Mode 0 drags along the axes of the view. With the default f and u, Cross(u, f) is (-1,0,0),
    // so the minus sign makes stepX point along +X. Button 3 uses only the horizontal mouse
    // motion, for depth. A disabled axis keeps its zero step, so the tip does not move along it.
    if (coordMode == 0) {
        float distance = 0.0f;
        Point3 f{0, 0, -1}, u{0, 1, 0};
        view->GetScreenAxes(distance, f, u);
        if (button == 3) {
            if (AxisEnabledZ) stepX = f * pixel;
        } else {
            if (AxisEnabledX) stepX = -Cross(u, f) * pixel;
            if (AxisEnabledY) stepY = u * pixel;
        }
    } else if (coordMode == 1 || coordMode == 2) {
        if (button == 3) {
            if (AxisEnabledZ) stepX = {0, 0, pixel};
        } else {
            if (AxisEnabledX) stepX = {pixel, 0, 0};
            if (AxisEnabledY) stepY = {0, pixel, 0};
        }
    }
}

// Each record is a separate allocation. The caller must store the same count in childCount,
// because FreeChildBoneData deletes by it.
ChildBoneDataKx** ArrowRotateJointKxCB::AllocChildBoneData(int32_t count)
{
    auto** records = new ChildBoneDataKx*[count];
    for (int32_t i = 0; i < count; i++) records[i] = new ChildBoneDataKx;
    return records;
}

// Clearing the pointer and the count lets Setup, StartDrag and the destructor all call this, in
// any order, without deleting twice.
void ArrowRotateJointKxCB::FreeChildBoneData()
{
    if (children)
        for (int32_t i = 0; i < childCount; i++) delete children[i];
    delete[] children;
    children = nullptr;
    childCount = 0;
}

void ArrowRotateJointKxCB::StartDrag(int, int)
{
    if (editor && pick) {
        editor->SelectPickedItem(selectMode, *pick);
        pick->Highlight();
    }
    // The records are rebuilt at each press, before Drag has moved the bone, because Init takes
    // the children's present state as their start state. The children are counted first since the
    // array has a fixed size.
    FreeChildBoneData();
    if (!bone) return;
    int32_t count = 0;
    for (Bone* c = bone->firstChild; c; c = static_cast<Bone*>(c->next)) count++;
    if (count == 0) return;
    children = AllocChildBoneData(count);
    childCount = count;
    int32_t i = 0;
    for (Bone* c = bone->firstChild; c; c = static_cast<Bone*>(c->next), i++)
        children[i]->Init(this, figure, c, boneIsRoot, stretchBone, keepChildTips, editRestOrientation, animate);
}

void ArrowRotateJointKxCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!bone || !projected) return;
    previousLength = currentLength;
    const float dAngle = ScreenAngleAbout(baseScreen.x, baseScreen.y, static_cast<float>(x), static_cast<float>(y)) -
                         startScreenAngle;

    // Measured from the tip's start position by the whole offset of the mouse from the tip's
    // window position, not step by step, so errors do not add up. With a stepX length of 0.5, a
    // mouse 20 pixels to the right of the tip moves it 10 units.
    Point3 p = tipStart + stepX * (static_cast<float>(x) - tipScreen.x) + stepY * (static_cast<float>(y) - tipScreen.y);
    // Snapping comes before the length is enforced, so a bone of fixed length points towards the
    // grid point but need not end on it.
    if (GridSnap) p.SnapToGrid(GridSpacing);
    float candidate;
    // The point is pulled onto the sphere of radius startLength around the base: an offset of (6,
    // 8, 0) with length 5 becomes (3, 4, 0). An offset of almost zero skips the division.
    if (!stretchBone) {
        const Point3 w = p - base;
        p = w.LengthSquared() <= 1e-20f ? base + w * startLength : base + w * (startLength / w.Length());
        candidate = startLength;
    } else {
        // Undoes the foreshortening: a distance of 4 at a ratio of 0.8 gives a length of 5.
        candidate = (p - base).Length() / lengthRatio;
    }

    if (dAngle == 0.0f && candidate == currentLength) return;
    angle = dAngle;
    target = p;
    currentLength = candidate;
    // The order from here on matters. The bone is aimed first, then target is replaced by the tip
    // the bone really has, and then the figure orientation is renewed. The child records read both
    // in Update, so they come after these, and the redraw comes last.
    AimAtTarget();
    target = dragMatrix.TransformPoint(TipOf(bone));
    if (editRestOrientation) currentFigureOrientation = QuaternionProduct(framedParent, bone->orientation);
    else currentFigureOrientation = QuaternionProduct(framedParent, newOrientation);
    for (int32_t i = 0; i < childCount; i++) children[i]->Update();
    RefreshPose();
    RedrawViewsNow();
}

// ---- The child records ------------------------------------------------------------------------

int32_t ChildBoneDataKx::dumpCounter = 0;

ChildBoneDataKx::~ChildBoneDataKx() { FreeGrandchildren(); }

// Only the arrays are freed. The grandchildren are bones of the skeleton, which this record merely
// points to.
void ChildBoneDataKx::FreeGrandchildren()
{
    delete[] grandchildren;
    delete[] savedGrandchild;
    delete[] currentGrandchild;
    grandchildren = nullptr;
    savedGrandchild = currentGrandchild = nullptr;
    grandchildCount = 0;
}

// Takes the child's start state, so it must run before the drag changes a bone. With no drag or no
// bone it still answers true, and Update then does nothing. The last parameter is not used.
bool ChildBoneDataKx::Init(ArrowRotateJointKxCB* d, Figure* f, Bone* b, bool isRoot, bool stretch, bool keepTips,
                           bool editRest, bool)
{
    drag = d;
    figure = f;
    bone = b;
    parentIsRoot = isRoot;
    stretchBone = stretch;
    keepChildTips = keepTips;
    editRestOrientation = editRest;
    dumpCounter = 0;
    FreeGrandchildren();
    if (!drag || !bone) return true;

    startOwn = own = bone->orientation;
    startDragOrientation = dragOrientation = QuaternionProduct(drag->GetJointRotation(), bone->GetFigureOrientation());
    bone->GetJointRotation(&startJointRotation);
    jointRotation = startJointRotation;
    startAngleX = bone->dofX.angle;
    startAngleY = bone->dofY.angle;
    startAngleZ = bone->dofZ.angle;
    // Brought into the drag's frame, because Update subtracts the drag's target and start tip from
    // it.
    startTip = drag->GetJointMatrix().TransformPoint(TipOf(bone));
    startLength = length = bone->length;

    // Only a child that turns to hold its own tip would swing its children along, so they are
    // recorded in that case alone. Otherwise the count stays 0 and the grandchild loops do
    // nothing.
    if (!parentIsRoot && keepChildTips) {
        int32_t count = 0;
        for (Bone* c = bone->firstChild; c; c = static_cast<Bone*>(c->next)) count++;
        if (count > 0) {
            grandchildren = new Bone*[count];
            savedGrandchild = new Quaternion[count];
            currentGrandchild = new Quaternion[count];
            int32_t i = 0;
            for (Bone* c = bone->firstChild; c; c = static_cast<Bone*>(c->next), i++) {
                grandchildren[i] = c;
                if (editRestOrientation) savedGrandchild[i] = c->orientation;
                else c->GetJointRotation(&savedGrandchild[i]);
                currentGrandchild[i] = savedGrandchild[i];
            }
            grandchildCount = count;
        }
    }
    return true;
}

// Works out the child's values afresh from the start state at each step. D is the turn the dragged
// bone has made since the press, seen from its own start frame, so that F0 times D equals F.
void ChildBoneDataKx::Update()
{
    if (!drag || !bone) return;
    const Quaternion F0 = drag->GetInitialFigureOrientation(), F = drag->GetCurrentFigureOrientation();
    const Quaternion D = QuaternionProduct(F0.Inverse(), F);
    if (parentIsRoot) {
        // Cancels the parent's turn: F times own is F0 D times the inverse of D times startOwn,
        // which leaves F0 times startOwn, the value at the press.
        own = QuaternionProduct(D.Inverse(), startOwn);
    } else if (keepChildTips) {
        // The child now begins at the dragged tip and should still end at startTip, so w is its
        // new bone vector. If the dragged tip goes from (0,0,0) to (3,0,0) and startTip is
        // (3,4,0), the length drops from 5 to 4 and the direction from (0.6,0.8,0) to (0,1,0). The
        // product first cancels the parent's turn, then turns s onto t.
        const Point3 w = startTip - drag->target;
        length = w.Length();
        const Point3 t = UnitOrAsIs(w), s = UnitOrAsIs(startTip - drag->tipStart);
        own = QuaternionProduct(QuaternionProduct(JointTurn(s, t, F), D.Inverse()), startOwn);
    } else {
        const Quaternion J0 = drag->GetStartOrientation(), J = drag->GetNewOrientation();
        // While the dragged joint is at its start, J equals J0, the inner factors cancel and the
        // result is startJointRotation.
        jointRotation = QuaternionProduct(QuaternionProduct(QuaternionProduct(QuaternionProduct(startJointRotation, startOwn.Inverse()), J0), J.Inverse()),
                                startOwn);
        // A quaternion and its negative are the same rotation; taking the one nearer the start
        // keeps the components from jumping in sign.
        if (jointRotation.Dot(startJointRotation) < 0.0f)
            jointRotation = {-jointRotation.x, -jointRotation.y, -jointRotation.z, -jointRotation.w};
    }
    // Without stretching the child only aims at its old tip; at its old length it may end short of
    // it or beyond it.
    if (!stretchBone) length = startLength;
    // The counter is shared by all records, and Init resets it. With three children, the first
    // child prints on step one and the third child on step three, which is the ninth call.
    if (dumpCounter++ % 8 == 0) Dump();
    Apply();

    // Read after Apply, since it depends on the orientation just written. G is the child's own
    // turn since the press, and its inverse in front of each saved value cancels it for the
    // grandchildren, as D does above.
    dragOrientation = QuaternionProduct(drag->GetJointRotation(), bone->GetFigureOrientation());
    const Quaternion G = QuaternionProduct(startDragOrientation.Inverse(), dragOrientation);
    for (int32_t i = 0; i < grandchildCount; i++) {
        currentGrandchild[i] = QuaternionProduct(G.Inverse(), savedGrandchild[i]);
        grandchildren[i]->SetOrientation(UnitQuaternion(currentGrandchild[i]));
    }
}

// The orientation is scaled to unit length on the way to the bone, because repeated products drift
// away from it.
void ChildBoneDataKx::Apply()
{
    if (!bone) return;
    bone->SetLength(length);
    bone->SetOrientation(UnitQuaternion(own));
}

// Cancelling writes back the values Init saved, for the child and its recorded children.
// Committing keeps the last Update, and with a list adds one record per changed item; length gets
// one only if it differs from the start.
void ChildBoneDataKx::Finish(UndoList* undoList, bool commit)
{
    if (!bone) return;
    if (!commit) {
        bone->SetLength(startLength);
        bone->SetOrientation(UnitQuaternion(startOwn));
        for (int32_t i = 0; i < grandchildCount; i++)
            grandchildren[i]->SetOrientation(UnitQuaternion(savedGrandchild[i]));
    } else {
        bone->SetOrientation(UnitQuaternion(own));
        if (undoList) {
            undoList->Add(std::make_unique<UndoSetBoneZeroOrientation>(bone, startOwn, own));
            if (length != startLength) undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, length));
            for (int32_t i = 0; i < grandchildCount; i++)
                undoList->Add(std::make_unique<UndoSetBoneZeroOrientation>(grandchildren[i], savedGrandchild[i],
                                                                           currentGrandchild[i]));
        }
    }
    DebugPrint("******** joint drag %s: child %s ********\n", commit ? "kept" : "cancelled", bone->GetName());
}

// Uses drag and bone unchecked; Update has tested both before it calls this. It prints before
// Apply, so the current line shows the computed value, not one read back from the bone.
void ChildBoneDataKx::Dump() const
{
    const Quaternion F0 = drag->GetInitialFigureOrientation(), F = drag->GetCurrentFigureOrientation();
    const Quaternion D = QuaternionProduct(F0.Inverse(), F);
    const Quaternion& start = editRestOrientation ? startOwn : startJointRotation;
    const Quaternion& now = editRestOrientation ? own : jointRotation;
    auto line = [](const char* label, const Quaternion& q) {
        DebugPrint("  %-8s %10.6f %10.6f %10.6f %10.6f\n", label, q.x, q.y, q.z, q.w);
    };
    DebugPrint("****************************************\n");
    DebugPrint("  child bone %s\n", bone->GetName());
    line("F0", F0);
    line("F", F);
    line("D", D);
    line("start", start);
    line("current", now);
    DebugPrint("****************************************\n");
}
