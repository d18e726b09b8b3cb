// Add Bones, Bone Length and the bone-influence operation of the weight tools.
#include "edit/figure/FigureBoneTools.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoEditNamedCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/Settings.h"
#include "edit/base/DragCallback.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/HoverItem.h"
#include "edit/figure/JointDrag.h"
#include "edit/base/PickIdentity.h"
#include "edit/base/ViewPane.h"
#include "foundation/FormatNumber.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace {


// In Drag this turn is placed between the view orientation and its inverse, which makes it a turn
// about the view's own Z axis.
Quaternion TurnZ(float radians)
{
    Quaternion q;
    q.SetAxisAngle({0, 0, 1}, radians);
    return q;
}

// The nearest multiple of the step, ties away from zero; a step below 1e-6
// changes nothing.
float SnapRadians(float a, float step)
{
    if (step < 1e-6f) return a;
    return SnapToStep(a, step);
}

// Builds the joint record of one axis from its default setting. A disabled axis gives the default
// record, an enabled one without restriction gives an unlimited record, and a restricted one
// copies its three angles only when they are in order. With -30, 0, 90 the angles are copied; with
// 10, 0, 90 the minimum lies above the default and the default record comes back.
JointDOF NewJointRecord(const JointAxisDefaults& d)
{
    JointDOF r;
    if (!d.enabled) return r;
    r.enabled = true;
    if (!d.restricted) {
        r.unlimited = true;
        return r;
    }
    // Three zeros count as no range at all. Both refusals return a fresh record instead of r,
    // because r already has its enabled flag set.
    const bool allZero = d.minAngle == 0 && d.defaultAngle == 0 && d.maxAngle == 0;
    if (allZero || !(d.minAngle <= d.defaultAngle && d.defaultAngle <= d.maxAngle)) return JointDOF{};
    r.minAngle = static_cast<float>(d.minAngle);
    r.defaultAngle = static_cast<float>(d.defaultAngle);
    r.maxAngle = static_cast<float>(d.maxAngle);
    r.angle = 0.0f;
    return r;
}

}  // namespace

// Rounds to the nearest multiple of the grid spacing, halves upwards, but never below one step.
// With a spacing of 5, 12.4 becomes 10, 12.5 becomes 15 and 3 becomes 5. The spacing test keeps
// the division away from zero.
float SnapBoneLength(float length)
{
    const float s = GridSpacing;
    if (GridSnap && s >= 1e-6f) length = length <= s ? s : std::trunc((length + s / 2) / s) * s;
    // The lower limit applies after snapping and without it too, so a drag back past the base
    // still leaves a positive length. With a spacing of 0.25, 0.3 snaps to 0.25 and then becomes
    // 1.
    return length < 1.0f ? 1.0f : length;
}

// Picks the format by magnitude: 0.5 reads "0.5000", 12.3456 reads "12.35" and 1234.6 reads
// "1235". Values above 1000 leave the %g format because it would turn 12345 into exponent form,
// and tiny ones become "0.0" so that no "-0.0000" shows.
std::string BoneReadoutNumber(float value)
{
    const float magnitude = std::fabs(value);
    char text[64];
    if (magnitude <= 5e-05f) std::snprintf(text, sizeof text, "0.0");
    else if (magnitude < 1.0f) std::snprintf(text, sizeof text, "%6.4f", value);
    else if (magnitude > 1000.0f) std::snprintf(text, sizeof text, "%10.0f", value);
    else std::snprintf(text, sizeof text, "%6.4g", value);
    std::string out(text);
    // The field widths in the formats pad short numbers on the left; the readout sets the number
    // inside a sentence, so the padding goes.
    out.erase(0, out.find_first_not_of(' '));
    if (out.size() > 32) out.resize(32);
    return out;
}

// Each axis is checked on its own, so a range refused on one axis leaves the other two as set. A
// null bone is ignored.
void ApplyNewBoneDefaults(Bone* bone)
{
    if (!bone) return;
    bone->SetJointDOFX(NewJointRecord(theSettings.jointDefaults[0]));
    bone->SetJointDOFY(NewJointRecord(theSettings.jointDefaults[1]));
    bone->SetJointDOFZ(NewJointRecord(theSettings.jointDefaults[2]));
    bone->SetDiameter(theSettings.boneDiameter);
}

// Finds the bone's two ends in space and in the window, and from them the unit direction and pixel
// length that the drags measure against. It fails when an end has no window position or when the
// bone covers no more than minPixels, as one seen end on does. The drags divide by screenLength,
// so they must not run after a failure.
bool BoneDragFigCB::ProjectBone(float minPixels)
{
    if (!view || !bone) return false;
    Bone::GetBasePosition(&base, bone);
    Bone::GetTipPosition(&tip, bone);
    float out[3] = {};
    if (!view->WorldToScreen(base, out)) return false;
    baseScreen = {out[0], out[1], out[2]};
    if (!view->WorldToScreen(tip, out)) return false;
    tipScreen = {out[0], out[1], out[2]};
    // Depth is left out here so that the length counts window pixels only; baseScreen and
    // tipScreen keep theirs for the foreshortening ratio in Setup.
    screenDirection = {tipScreen.x - baseScreen.x, tipScreen.y - baseScreen.y, 0.0f};
    screenLength = screenDirection.Length();
    if (!(screenLength > minPixels) || !screenDirection.Normalize()) return false;
    if (editor) {
        editor->SetStatusLeft("%s", bone->GetName());
        editor->SetStatusRight("%s", "");
    }
    return true;
}

// ---- Add Bones ----------------------------------------------------------------------------------

bool ArrowAddBoneFigCB::Setup(EditFigure* e, ViewPane* v, Figure* f, Bone* p, Bone* existing, int x, int y,
                              bool newLength, bool newDirection)
{
    editor = e;
    view = v;
    figure = f;
    parent = p;
    changeLength = newLength;
    changeDirection = newDirection;
    angle = 0.0f;
    if (!view || !figure || !parent) return false;
    Quaternion V;
    view->GetOrientation(V);
    viewInverse = V.Inverse();
    Bone::GetJointOrientation(&parentOrientation, parent, '\0');

    // A new bone joins the figure before the drag begins, so that it can be drawn while it is
    // being shaped. Each way out that does not commit therefore has to go through TakeOutNewBone.
    if (!existing) {
        bone = new Bone();
        bone->SetLength(1.0f);
        bone->SetSelected(true, false, false);
        figure->RegisterBone(bone);
        parent->AddChild(bone);
        // A bone's orientation is relative to its parent, hence the parent's inverse in front: the
        // new bone starts lined up with the view, turned by -90 degrees about the view's Z. When
        // the direction is not to change, the identity makes it carry on in its parent's
        // orientation.
        bone->SetOrientation(changeDirection
                                 ? UnitQuaternion(QuaternionProduct(QuaternionProduct(parentOrientation.Inverse(), V), TurnZ(-std::numbers::pi / 2)))
                                 : Quaternion{});
        ApplyNewBoneDefaults(bone);
        isNewBone = true;
        // The bone has only just entered the tree, so the matrices are worked out from the root
        // before ProjectBone asks for its ends.
        Bone::UpdateMatrices(figure->root, Float4x4{});
    } else {
        bone = existing;
        isNewBone = false;
    }

    // The start values serve twice: a cancelled drag puts them back, and the undo records take
    // them as the state before.
    length = startLength = bone->length;
    startOrientation = bone->orientation;
    // A base or tip behind the eye has no window position to start from.
    if (!ProjectBone(0.0f)) {
        // Does nothing for an existing bone, which has not been changed yet.
        TakeOutNewBone();
        return false;
    }
    direction = tip - base;
    direction.Normalize();
    if (!isNewBone) {
        // An existing bone measures from the pointer's angle at the press, so it turns by as much
        // as the pointer goes round the base and does not jump when grabbed.
        startAngle = ScreenAngleAbout(baseScreen.x, baseScreen.y, static_cast<float>(x), static_cast<float>(y));
    } else {
        float out[3] = {};
        // A new bone measures from its own direction in the window, so that it turns towards the
        // pointer. Its length is only 1, so a point 100 units out gives a steadier angle than the
        // tip; the tip is used when that point cannot be projected.
        const Point3 far = base + direction * 100.0f;
        startAngle = view->WorldToScreen(far, out) ? ScreenAngleAbout(baseScreen.x, baseScreen.y, out[0], out[1])
                                                   : ScreenAngleAbout(baseScreen.x, baseScreen.y, tipScreen.x,
                                                                      tipScreen.y);
    }
    const float whole = (tipScreen - baseScreen).Length();
    // The share of the bone's projected length that lies in the window plane. If the ends differ
    // by 30 across and 40 in depth, the whole is 50 and the ratio 0.6, so Drag turns a distance of
    // 6 from the base into a length of 10.
    lengthRatio = whole > 0.0f ? screenLength / whole : 1.0f;
    return true;
}

void ArrowAddBoneFigCB::TakeOutNewBone()
{
    // Only a bone made by this drag is ever deleted; for an existing one the call has no effect.
    if (!isNewBone || !bone) return;
    // Nothing the editor keeps may point at the bone once it is gone.
    if (editor && editor->hover && editor->hover->identity.GetItem() == bone) editor->hover->Clear();
    if (editor && editor->weightBone == bone) editor->SetWeightBone(nullptr);
    figure->DeleteBone(bone);
    // With bone null, a later Drag or Finish returns at once.
    bone = nullptr;
    isNewBone = false;
    Refresh();
}

void ArrowAddBoneFigCB::Refresh()
{
    if (figure) UndoRefreshFigure(figure, 2, 6);
}

void ArrowAddBoneFigCB::StartDrag(int, int)
{
    // In this mode a drag with button 1 leaves the dragged bone as the only selected one.
    if (FastSelect && button == 1 && bone) {
        figure->DeselectAll();
        bone->SetSelected(true, false, false);
    }
}

void ArrowAddBoneFigCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!bone) return;
    float L, a = angle;
    Quaternion turned = bone->orientation;
    if (!changeDirection) {
        // Length alone: pointer travel since the press, taken along the bone, is converted at the
        // press-time scale of startLength units to screenLength pixels.
        L = startLength + Along(static_cast<float>(x - x0), static_cast<float>(y - y0)) * startLength / screenLength;
    } else {
        // Moves a copy of the base to the pointer's place; its distance from the base, corrected
        // for foreshortening, is the new length.
        Point3 p = base;
        view->MovePointByScreenDelta(p, static_cast<float>(static_cast<int32_t>(x - baseScreen.x)),
                                     static_cast<float>(static_cast<int32_t>(y - baseScreen.y)), 0.0f);
        L = (p - base).Length() / lengthRatio;
        a = ScreenAngleAbout(baseScreen.x, baseScreen.y, static_cast<float>(x), static_cast<float>(y));
        // What is snapped is the pointer's angle about the base, not the turn since the press.
        // With both settings on, the right-angle snap works on the stepped result: 50 degrees with
        // a step of 30 becomes 60 and then 90.
        if (AngleSnapping.angleSnap) a = SnapRadians(a, static_cast<float>(AngleSnapping.angleStep * kDegreesToRadians));
        if (AngleSnapping.rightAngles) a = SnapRadians(a, static_cast<float>(std::numbers::pi / 2));
        const Quaternion V = viewInverse.Inverse();
        // Read from the right: the start orientation is taken out of the parent's frame, turned
        // about the view's Z axis by the angle since the start, and brought back into the parent's
        // frame. Working from startOrientation each time keeps rounding errors from piling up over
        // many moves.
        turned = QuaternionProduct(QuaternionProduct(QuaternionProduct(QuaternionProduct(QuaternionProduct(parentOrientation.Inverse(), V), TurnZ(a - startAngle)),
                                         viewInverse),
                                 parentOrientation),
                         startOrientation);
    }
    L = SnapBoneLength(L);
    // Whatever this drag may not change is put back before the comparison, so that only a
    // permitted change leads to a refresh.
    if (!changeLength) L = length;
    if (!changeDirection) a = angle;
    // With snapping on, many pointer moves end at the same values; those skip the skinning refresh
    // and the redraw.
    if (L == length && a == angle) return;
    length = L;
    angle = a;
    if (changeLength) bone->SetLength(L);
    if (changeDirection) bone->SetOrientation(UnitQuaternion(turned));
    Refresh();

    if (editor) {
        const float degrees = static_cast<float>(angle * kRadiansToDegrees);
        if (!changeDirection) {
            editor->SetStatusRight("%s: %s", "length", FormatNumber(4, length).c_str());
        } else if (!changeLength) {
            editor->SetStatusRight("%s: %s", "angle", FormatNumber(4, degrees).c_str());
        } else {
            editor->SetStatusRight("length %s, angle %s", BoneReadoutNumber(length).c_str(),
                                   BoneReadoutNumber(degrees).c_str());
        }
    }
    RedrawStatusNow();
    RedrawViewsNow();
}

void ArrowAddBoneFigCB::Finish(UndoList* undoList, bool commit)
{
    if (!bone) return;
    // A plain click also comes through here, since the presses finish it with commit false.
    if (!commit) {
        if (isNewBone) {
            TakeOutNewBone();
        } else {
            bone->SetLength(startLength);
            bone->SetOrientation(UnitQuaternion(startOrientation));
        }
        if (editor) {
            editor->SetStatusLeft("%s", "");
            editor->SetStatusRight("%s", "");
        }
    } else if (undoList) {
        if (isNewBone) {
            // One record covers a new bone; its length and orientation need none of their own, as
            // undoing the step removes the whole bone.
            undoList->Add(std::make_unique<UndoAddBone>(figure, parent, bone));
        } else {
            if (changeLength && length != startLength)
                undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, length));
            if (changeDirection)
                undoList->Add(std::make_unique<UndoSetBoneZeroOrientation>(bone, startOrientation, bone->orientation));
        }
    }
    Refresh();
}

// ---- Bone Length --------------------------------------------------------------------------------

bool ArrowScaleBoneFigCB::Setup(EditFigure* e, ViewPane* v, Figure* f, Bone* b)
{
    editor = e;
    view = v;
    figure = f;
    bone = b;
    if (!bone) return false;
    startLength = length = bone->length;
    // ProjectBone checks the view as well, and refuses a bone seen end on, whose pixel length Drag
    // could not divide by.
    return ProjectBone(0.0f);
}

void ArrowScaleBoneFigCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!bone) return;
    // Computed from the press point and the start length, so snapping does not add up from move to
    // move. A bone 10 long drawn over 50 pixels and pulled 25 pixels along itself comes to 15; a
    // grid of 4 then makes it 16.
    const float L = SnapBoneLength(startLength + Along(static_cast<float>(x - x0), static_cast<float>(y - y0)) * startLength / screenLength);
    if (L == length) return;
    length = L;
    bone->SetLength(L);
    if (figure) UndoRefreshFigure(figure, 2, 6);
    if (editor) editor->SetStatusRight("%s: %s", "length", FormatNumber(4, L).c_str());
    RedrawStatusNow();
    RedrawViewsNow();
}

void ArrowScaleBoneFigCB::Finish(UndoList* undoList, bool commit)
{
    if (!bone) return;
    if (!commit) {
        bone->SetLength(startLength);
        if (editor) editor->SetStatusRight("%s", "");
    } else {
        bone->SetLength(length);
        if (undoList) undoList->Add(std::make_unique<UndoSetBoneLength>(bone, startLength, length));
    }
    if (figure) UndoRefreshFigure(figure, 2, 6);
}

// ---- The presses ----------------------------------------------------------------------------------

int32_t EditFigure::StartAddBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed, bool notShift)
{
    if (!pressed || !pane) return 0;
    // Ctrl alone borrows the Select tool; Ctrl with Shift stays here and edits the picked bone.
    if (theKeyState.ctrl && notShift) return StartSelect(pane, x, y, button, pressed);
    redrawViews = true;
    if (!figure) return 1;
    const int32_t action = button == 1 ? 4 : button;
    PickIdentity pick;
    bool fromIK = false;
    if (!PickIKHandleOrBone(pane, x, y, &pick, &fromIK)) {
        // Empty space: as with the other bone tools, the selection goes
        // (the right button adds, so it keeps it).
        if (button != 3) figure->DeselectAll();
        return 1;
    }
    Bone* picked = pick.bone;
    if (FastSelect && SelectPickedItemWithStatus(action, pick, 0)) redrawViews = true;
    // The selection step above may leave the bone unselected, and then nothing is dragged. With
    // Shift the bone is turned relative to its parent, so the root is turned away; without Shift
    // the root may still be given a child.
    if (!picked->selected || (!notShift && picked->isRoot)) {
        picked->SetHighlighted(false);
        return 1;
    }
    // Without Shift the picked bone becomes the parent of a new one; with Shift it is itself the
    // bone being edited.
    Bone* parent = notShift ? picked : picked->parent;
    Bone* existing = notShift ? nullptr : picked;
    ArrowAddBoneFigCB cb;
    // A new bone can always change length, but changes direction only with FastSelect. With Shift
    // the direction is always free, and the length only when the pick set fromIK. A failed Setup
    // has already removed any bone it made, so returning is enough.
    if (!cb.Setup(this, pane, figure, parent, existing, x, y, fromIK || !existing, FastSelect || !notShift)) return 1;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Cancelled: cb.Finish(nullptr, false); break;
    case DragOutcome::Click:
        // A click must not leave a bone behind: this removes the new one, or restores the existing
        // one, before the selection is handled.
        cb.Finish(nullptr, false);
        if (FastSelect && SelectPickedItem(button == 2 ? 2 : button == 3 ? 3 : 1, pick)) redrawViews = true;
        break;
    case DragOutcome::Committed:
        BeginUndo(theKeyState.shift ? "manipulate bone" : "add bone");
        // Finish may add both a length and an orientation record; the surrounding BeginUndo and
        // EndUndo make them one step.
        cb.Finish(figure->GetActiveUndoList(), true);
        EndUndo();
        SetScreenFlag(true);
        break;
    }
    return 1;
}

int32_t EditFigure::StartScaleBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !pane) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return StartSelect(pane, x, y, button, pressed);
    redrawViews = true;
    if (!figure) return 1;
    const int32_t action = button == 1 ? 4 : button;
    PickIdentity pick;
    if (!PickIKHandleOrBone(pane, x, y, &pick, nullptr)) {
        figure->DeselectAll();
        return 1;
    }
    Bone* bone = pick.bone;
    // With FastSelect one press selects and drags. Otherwise a press on an unselected bone only
    // selects it, and a second press is needed to drag.
    if (FastSelect) {
        SelectPickedItemWithStatus(action, pick, 0);
    } else if (!bone->selected) {
        SelectPickedItem(button == 3 ? 3 : 1, pick);
        return 1;
    }
    // Even after the selection step the bone may be unselected; then its highlight is dropped and
    // no drag starts.
    if (!bone->selected) {
        bone->SetHighlighted(false);
        return 1;
    }
    ArrowScaleBoneFigCB cb;
    if (!cb.Setup(this, pane, figure, bone)) return 1;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Cancelled: cb.Finish(nullptr, false); break;
    case DragOutcome::Click:
        // Puts the start length back, so a slight movement during a click does not change the
        // bone.
        cb.Finish(nullptr, false);
        if (FastSelect) SelectPickedItem(button == 2 ? 2 : button == 3 ? 3 : 1, pick);
        break;
    case DragOutcome::Committed:
        BeginUndo("bone length");
        cb.Finish(figure->GetActiveUndoList(), true);
        EndUndo();
        figure->UpdateBoneMatrices();
        SetScreenFlag(true);
        break;
    }
    return 1;
}

// ---- Bone influence -------------------------------------------------------------------------------

void EditFigure::AllowBoneInfluence(NamedObjectCom* object, Bone* bone, int32_t skinningMode, const char* undoName)
{
    if (!figure || !object || !bone) return;
    Bone* owner = Bone::FindComponentOwner(figure->root, object);
    BeginUndo(undoName ? undoName : "");
    // Both records are made before the object and bone are touched and completed by CaptureAfter
    // once they have changed. Moving an edit outside this span would leave it out of the undo
    // step.
    auto boneRecord = std::make_unique<UndoEditBone>(figure, bone);
    auto objectRecord = std::make_unique<UndoEditNamedCom>(figure, owner, object);
    object->SetSkinningMode(skinningMode);
    object->AddWeightedByBone(bone);
    // From now on a length change leaves the bone's capsule as it is.
    bone->MarkInfluenceEdited();
    boneRecord->CaptureAfter(bone, false);
    objectRecord->CaptureAfter(object);
    // While the figure's recording is suspended these two are destroyed here
    // rather than kept or added to a list that is not there.
    AddUndoRecord(std::move(boneRecord));
    AddUndoRecord(std::move(objectRecord));
    EndUndo();
    UpdateToolbarButtons();
}
