// The bone rotation drag shared by the animation editors, the figure
// editor's variant and its press handler.
#include "edit/figure/FigureRotateBone.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/FrameWindow.h"
#include "draw/TrackBall.h"
#include "edit/base/DragCallback.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/EditKx.h"
#include "edit/figure/JointDrag.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditableScreen.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <cmath>
#include <memory>

namespace {

// v expressed in the frame of q: the inverse rotation of q applied to v.
Point3 InFrame(const Quaternion& q, const Point3& v)
{
    Point3 out = v;
    q.Inverse().RotateVector(out);
    return out;
}

Point3 UnitOf(char letter)
{
    if (letter == 'Y') return {0, 1, 0};
    if (letter == 'Z') return {0, 0, 1};
    return {1, 0, 0};
}

// Divides q by its length. A zero quaternion cannot be divided, so it gives a default-constructed
// one; a NaN length fails the test n > 0 and takes the same way out.
Quaternion Normalised(const Quaternion& q)
{
    const float n = std::sqrt(q.Dot(q));
    return n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{};
}

}  // namespace

void BoneTurnPick::TakeRing(Bone* hit, ViewPane* pane, int32_t part, int32_t extra, char axis, int32_t ringSystem,
                            bool isRing)
{
    bone = hit;
    letter = axis;
    system = ringSystem;
    ringHit = isRing;
    bone->GetTrackBallRotation(&ring, pane, part, extra);
    // Drag projects the pointer motion on this direction, so negating it reverses the sense of the
    // turn. In the screen system that happens for X and Z, while Y keeps the direction as the
    // track ball gave it.
    if (system == 0 && (letter == 'X' || letter == 'Z')) ring = -ring;
}

// On false, bone can still be set: an IK handle leaves its bone in the field, an empty view leaves
// null. StartRotateBone uses false to let the tool change the length, and tests bone for null
// afterwards.
bool BoneTurnPick::TakeBody(Figure* figure, ViewPane* pane, int32_t x, int32_t y, int32_t button)
{
    bool gotIK = false;
    bone = dynamic_cast<Bone*>(figure->PickBoneOrIKHandle(pane, x, y, &gotIK));
    if (gotIK || !bone) {
        system = 0;
        letter = button == 2 ? 'X' : button == 3 ? 'Y' : 'Z';
        return false;
    }
    system = 2;
    letter = button == 2 ? 'Z' : button == 3 ? 'Y' : 'X';
    showAxis = true;
    return true;
}

int32_t BoneDragCoordinateMode()
{
    switch (CoordinateSystem) {
    case COORDINATES_WORLD: return 1;
    case COORDINATES_OBJECT: return 2;
    default: return 0;
    }
}

// ---- The shared drag -----------------------------------------------------------------------

bool ArrowRotateBoneKxCB::Setup(EditKx* e, ViewPane* v, EditableScreen* d, Figure* f, Bone* b, int32_t system,
                                char letter, bool adjust)
{
    editor = e;
    view = v;
    document = d;
    figure = f;
    bone = b;
    coordinateSystem = system;
    axisLetter = letter;
    adjustLength = adjust;
    // Everything from here to the placement matrix goes back to its default, so useParentFrame,
    // pick, selectMode, showAxis and the ring constraint must be set after Setup and before the
    // drag runs; set earlier, they would be lost.
    axis = chosenAxis = Point3{};
    useParentFrame = false;
    pick = nullptr;
    selectMode = 0;
    frameCount = currentFrame = 0;
    ringConstrained = showAxis = tracksRefreshed = false;
    placementRotation = Quaternion{};
    placementMatrix.SetIdentity();
    if (bone) {
        Bone::GetBasePosition(&basePoint, bone);
        Bone::GetTipPosition(&tipPoint, bone);
    }
    if (editor) {
        editor->SetStatusLeft("%s", bone ? bone->GetName() : "");
        editor->SetStatusRight("%s", "");
    }
    return true;
}

void ArrowRotateBoneKxCB::SetRotationAxis(int32_t kind, const Point3& direction, const Point3& direction2)
{
    // Kind 0 leaves the turn free of a ring, 1 uses ringDirection alone, and 2 makes Drag blend
    // two frame axes with both directions.
    constraintKind = kind;
    ringDirection = direction;
    ringDirection2 = direction2;
    ringConstrained = kind > 0;
}

float ArrowRotateBoneKxCB::ScreenAngle(float x, float y) const
{
    return ScreenAngleAbout(baseOnScreen.x, baseOnScreen.y, x, y);
}

float ArrowRotateBoneKxCB::SnapLength(float v)
{
    const float s = GridSpacing;
    if (!GridSnap || s < 1e-6f) return v;
    // Rounds to the nearest multiple of the spacing, halves going away from zero. With a spacing
    // of 0.25, 0.6 becomes trunc(0.725 / 0.25) = trunc(2.9) = 2 steps, or 0.5; -0.6 takes the
    // second line and gives -0.5.
    if (v >= 0.0f) return std::trunc((v + s / 2) / s) * s;
    return -std::trunc((s / 2 - v) / s) * s;
}

// Takes the state at the press against which Drag measures: the projected bone, its length and
// orientation, and the axis brought into the frame ApplyRotation needs. Without a bone it stops
// after the reset.
void ArrowRotateBoneKxCB::Begin(int b)
{
    Reset();
    button = b;
    if (!bone) return;
    Point3 base = basePoint, tip = tipPoint;
    if (coordinateSystem == 0 && !ringConstrained) {
        base = placementMatrix.TransformPoint(base);
        tip = placementMatrix.TransformPoint(tip);
    }
    if (view) {
        float out[3];
        if (view->WorldToScreen(base, out)) baseOnScreen = {out[0], out[1], out[2]};
        if (view->WorldToScreen(tip, out)) tipOnScreen = {out[0], out[1], out[2]};
    }
    const Point3 d = tipOnScreen - baseOnScreen;
    const float flat = d.x * d.x + d.y * d.y, whole = d.LengthSquared();
    // The share of the projected bone that lies flat in the window, from 0 to 1. A difference of
    // (30, 40, 120) gives 50 / 130, about 0.38. Drag divides by it to undo the foreshortening, so
    // a value near zero would blow up small motions.
    screenCosine = flat > 1e-20f && whole > 1e-20f ? std::sqrt(flat) / std::sqrt(whole) : 0.0f;
    // A bone pointing into the screen never changes length.
    if (flat <= 1e-20f || screenCosine < 0.1f) adjustLength = false;
    if (coordinateSystem == 0 && axisLetter == 'Z' && !ringConstrained) {
        boneScreenAngle = ScreenAngle(tipOnScreen.x, tipOnScreen.y);
        boneScreenAngleDegrees = static_cast<float>(boneScreenAngle * kRadiansToDegrees);
    } else {
        boneScreenAngle = boneScreenAngleDegrees = 0.0f;
    }
    angle = previousAngle = angleDegrees = previousAngleDegrees = 0.0f;
    length = startLength = previousLength = bone->length;
    newOrientation = startOrientation = bone->orientation;
    parentOrientation = bone->GetParentFigureOrientation();
    Quaternion F = parentOrientation;
    // F is the frame in which the axis will be expressed: the parent's figure orientation when
    // useParentFrame is set, as the figure editor does, else the joint's orientation.
    if (!useParentFrame) Bone::GetJointOrientation(&F, bone, ' ');
    Quaternion W;
    placementRotation.Multiply(W, F);
    switch (coordinateSystem) {
    case 2:
        chosenAxis = axis = UnitOf(axisLetter);
        frameX = {1, 0, 0};
        frameY = {0, 1, 0};
        frameZ = {0, 0, 1};
        break;
    case 1:
        chosenAxis = UnitOf(axisLetter);
        axis = InFrame(W, chosenAxis);
        frameX = InFrame(W, {1, 0, 0});
        frameY = InFrame(W, {0, 1, 0});
        frameZ = InFrame(W, {0, 0, 1});
        break;
    case 0: {
        float distance = 0.0f;
        Point3 V{0, 0, -1}, U{0, 1, 0};
        if (view) view->GetScreenAxes(distance, V, U);
        // V and U come from the view, and S completes them as their cross product. With the
        // defaults used when there is no view, U (0, 1, 0) and V (0, 0, -1) give S = (-1, 0, 0).
        const Point3 S = Cross(U, V);
        chosenAxis = axisLetter == 'Y' ? U : axisLetter == 'Z' ? V : S;
        axis = InFrame(W, chosenAxis);
        frameX = InFrame(W, S);
        frameY = InFrame(W, U);
        frameZ = InFrame(W, V);
        break;
    }
    default: break;
    }
    if (showAxis) {
        bone->pickedAxis = axisLetter;
        RedrawViewsNow();
    }
}

void ArrowRotateBoneKxCB::StartDrag(int, int)
{
    if (editor && pick) editor->SelectPickedItem(selectMode, *pick);
}

void ArrowRotateBoneKxCB::Drag(int x, int y)
{
    previousAngle = angle;
    previousAngleDegrees = angleDegrees;
    previousLength = length;
    TrackMouseDownCB::Drag(x, y);
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);

    double degrees = 0.0, radians = 0.0;
    if (ringConstrained && constraintKind == 2) {
        Point3 n{dx, dy, 0};
        if (n.LengthSquared() > 1e-20f) n /= n.Length();
        const float a = Dot(ringDirection, n), b = Dot(ringDirection2, n);
        Point3 turned;
        if (trackBallPart == 2) turned = frameX * a + frameZ * b;
        else if (trackBallPart == 3) turned = frameY * a + frameZ * b;
        else turned = frameX * a + frameY * b;
        if (turned.LengthSquared() > 1e-20f) turned /= turned.Length();
        axis = turned;
        degrees = 0.5 * (dx * axis.x + dy * axis.y);
        radians = degrees * kDegreesToRadians;
    } else if (ringConstrained) {
        // Half a degree for each pixel along the ring's direction: a motion of (10, 5) with the
        // direction (0.6, 0.8) gives 0.5 * (6 + 4) = 5 degrees.
        degrees = 0.5 * (dx * ringDirection.x + dy * ringDirection.y);
        radians = degrees * kDegreesToRadians;
    } else if (coordinateSystem == 0 && axisLetter == 'Z') {
        // The bone follows the pointer round its base. The difference may pass half a turn: a
        // pointer at -170 and a bone at 170 degrees give -340, which is the same rotation as 20.
        radians = ScreenAngle(static_cast<float>(x), static_cast<float>(y)) - boneScreenAngle;
        degrees = radians * kRadiansToDegrees;
    } else {
        degrees = 0.5 * dx;
        radians = degrees * kDegreesToRadians;
    }

    float newLength = previousLength;
    if (adjustLength && view && screenCosine > 0.0f) {
        // The base point is shifted by the window distance from base to pointer, and the length of
        // that shift, divided by screenCosine, becomes the bone's length: a shift of 3 with a
        // cosine of 0.5 gives 6 before snapping.
        Point3 moved = basePoint;
        const int32_t ox = x - static_cast<int32_t>(baseOnScreen.x), oy = y - static_cast<int32_t>(baseOnScreen.y);
        view->MovePointByScreenDelta(moved, static_cast<float>(ox), static_cast<float>(oy), 0.0f);
        newLength = SnapLength((moved - basePoint).Length() / screenCosine);
    }

    const float r = static_cast<float>(radians);
    if (r == previousAngle && newLength == previousLength) return;
    angle = r;
    angleDegrees = static_cast<float>(degrees);
    length = newLength;
    ApplyRotation();
    RedrawViewsNow();
    if (!tracksRefreshed) {
        RefreshTracks();
        tracksRefreshed = true;
    }
}

// ---- The figure editor's variant -------------------------------------------------------------

void ArrowRotateBoneFigCB::StartDrag(int x, int y)
{
    ArrowRotateBoneKxCB::StartDrag(x, y);
    if (showAxis && bone) bone->pickedAxis = axisLetter;
}

void ArrowRotateBoneFigCB::EvaluateFigure() { UndoRefreshFigure(figureDocument ? figureDocument : figure, 2, 6); }

void ArrowRotateBoneFigCB::ApplyRotation()
{
    if (!bone) return;
    // A quaternion holds half the angle, and the minus sign sets the sense of the turn: an angle
    // of 90 degrees gives h = -45 degrees, so q is about (-0.707 * axis, 0.707).
    const float h = -angle / 2.0f;
    const Quaternion q{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
    // The side of the product decides the frame of the axis. System 2 has its axis in the bone's
    // own frame; the others had theirs brought into the parent frame in Begin. Both start from
    // startOrientation, so rounding errors do not pile up over a drag.
    if (coordinateSystem == 2) startOrientation.Multiply(newOrientation, q);
    else q.Multiply(newOrientation, startOrientation);
    bone->SetOrientation(Normalised(newOrientation));
    if (adjustLength) bone->SetLength(length);
    EvaluateFigure();
}

void ArrowRotateBoneFigCB::FinishRotation(UndoList* undoList, bool commit)
{
    if (bone) {
        if (commit) {
            bone->SetOrientation(Normalised(newOrientation));
            if (undoList) {
                undoList->Add(std::make_unique<UndoSetBoneZeroOrientation>(bone, startOrientation, newOrientation));
                if (adjustLength && length != startLength)
                    undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, length));
            }
        } else {
            bone->SetOrientation(Normalised(startOrientation));
            if (adjustLength) bone->SetLength(startLength);
        }
    }
    EvaluateFigure();
    if (bone) bone->pickedAxis = ' ';
}

// ---- The press -----------------------------------------------------------------------------

int32_t EditFigure::StartRotateBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool live,
                                   bool lengthTool, bool useTrackBall)
{
    if (!live || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return StartSelect(pane, x, y, button, live);
    if (!figure) return 0;

    Bone* bone = nullptr;
    int32_t system = 0;
    char letter = 'Z';
    bool adjust = false, showAxis = false, ringHit = false;
    Point3 ring;
    // Indexed by button: 1 turns about Z, 2 about X, 3 about Y. Slot 0 is filler, and buttons
    // outside 1 to 3 are treated as 1.
    const char screenLetters[4] = {'Z', 'Z', 'X', 'Y'};
    if (!useTrackBall) {
        bone = dynamic_cast<Bone*>(figure->PickIKHandle(pane, x, y));
        if (!bone) bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, true));
        if (theKeyState.shift) {
            system = 2;
            letter = button == 2 ? 'Y' : button == 3 ? 'Z' : 'X';
        } else {
            letter = screenLetters[button >= 1 && button <= 3 ? button : 1];
        }
    } else {
        void* item = nullptr;
        int32_t id = 0, part = 0, extra = 0;
        Bone* hit = nullptr;
        // item comes back as void*, so the static_cast holds only if PickItemAt stored it as an
        // Animatable pointer. The dynamic_cast then leaves hit null for anything but a bone.
        if (PickItemAt(pane, x, y, kPickBoneHover, &item, &id, &part, &extra))
            hit = dynamic_cast<Bone*>(static_cast<Animatable*>(item));
        struct PartRow {
            int32_t part;
            char letter;
            bool current;  // the program's system, else the screen
            bool ring;
        };
        // Parts 4 to 6 are rings in the program's coordinate system; 7, 8 and 10 stay with the
        // screen, and of these only 10 is a ring. A part without a row, 9 for one, goes to
        // TakeBody.
        static const PartRow kParts[] = {{4, 'X', true, true},   {5, 'Y', true, true},  {6, 'Z', true, true},
                                         {7, 'Y', false, false}, {8, 'X', false, false}, {10, 'Z', false, true}};
        const PartRow* row = nullptr;
        for (const PartRow& r : kParts)
            if (hit && r.part == part) row = &r;
        BoneTurnPick turn;
        if (row)
            turn.TakeRing(hit, pane, part, extra, row->letter, row->current ? BoneDragCoordinateMode() : 0, row->ring);
        else if (!turn.TakeBody(figure, pane, x, y, button))
            adjust = lengthTool;
        std::tie(bone, letter, system, ringHit, showAxis, ring) = turn.Fields();
    }

    if (!bone) {
        if (button != 3) figure->DeselectAll();
        redrawViews = true;
        return 0;
    }
    PickIdentity pick;
    pick.MakeBone(PICK_BONE, bone, 0);
    // This comes before any drag, so Shift alone on a selected bone toggles inactive, and turning
    // it about its own axes without the track ball takes Ctrl and Shift together.
    if (bone->selected && theKeyState.shift && !theKeyState.ctrl) {
        bone->inactive = !bone->inactive;
        redrawViews = true;
        return 1;
    }
    int32_t action = 0, selectMode = 0;
    // A ring hit leaves action at 0: the press goes straight to the drag even on an unselected
    // bone, and the branch for an uncommitted drag then skips its selection.
    if (!ringHit) {
        action = button == 2 ? 2 : button == 3 ? 3 : 1;
        selectMode = bone->selected ? 0 : 1;
        if (!bone->selected && !FastSelect) {
            if (SelectPickedItem(action, pick)) redrawViews = true;
            return 1;
        }
    }

    ArrowRotateBoneFigCB cb;
    cb.Setup(this, pane, figure, figure, bone, system, letter, adjust);
    cb.useParentFrame = true;
    cb.figureDocument = figure;
    cb.SetRotationAxis(ringHit ? 1 : 0, ring, Point3{});
    cb.showAxis = showAxis;
    cb.pick = &pick;
    cb.selectMode = selectMode;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    if (OutcomeOf(inside, cb) == DragOutcome::Committed) {
        BeginUndo("rotate bone");
        cb.FinishRotation(figure->GetActiveUndoList(), true);
        EndUndo();
        SetScreenFlag(true);
    } else {
        cb.FinishRotation(nullptr, false);
        if (action && SelectPickedItem(action, pick)) redrawViews = true;
    }
    redrawViews = true;
    return 1;
}
