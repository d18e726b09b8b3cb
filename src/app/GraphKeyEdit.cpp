// Key editing in the graph editor: picking keys of the selected rows on the
// shapes the drawing makes, the key drag (value, arriving value, tangent
// handles, a rotation about its row's axis, a boolean's value) with the
// scene following it live, and the key dialogs of double clicks. A kept drag
// is one undo step.
#include "anim/scene/FigureElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/tracks/Controller.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/GraphKeyDrag.h"
#include "app/GraphicsArea.h"
#include "app/MouseDrag.h"
#include "app/SceneUndoStep.h"
#include "app/SoundWindow.h"
#include "draw/DrawerRoles.h"
#include "foundation/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int32_t kSpot = 3;          // a point is on a spot within 3 pixels both ways
constexpr int32_t kBarReach = 33;     // a selected rotation key's bar, from its x
constexpr float kRadiansPerDegree = 0.017453292519943278f;

// The square is inclusive, so a spot covers 7 by 7 pixels: with sx = 100, px from 97 to 103 is a
// hit and 104 is not.
bool On(int32_t px, int32_t py, int32_t sx, int32_t sy)
{
    return std::abs(px - sx) <= kSpot && std::abs(py - sy) <= kSpot;
}

// The clamp keeps the index within the three coordinates, so a component outside 0..2 turns about
// the nearest valid axis.
Point3 UnitAxis(int32_t component)
{
    Point3 axis;
    axis[std::clamp(component, 0, 2)] = 1.0f;
    return axis;
}

} // namespace

namespace {
// The drag loop calls a plain function, which reaches the drag's state through this record. A null
// window marks it idle, and DragKey resets it to that after the loop ends.
GraphKeyDragRecord theKeyDrag;
} // namespace

// Takes over what the hit test found. The value copies are filled later by Press, which needs
// these fields, so this has to run before the loop starts.
void GraphKeyDragRecord::SetUp(NewTrackWindow* w, const GraphKeyHit& hit, int32_t scroll)
{
    window = w;
    curve = hit.curve;
    knot = hit.knot;
    component = std::clamp(hit.component, 0, 2);
    part = hit.part;
    index = hit.index;
    pressTimeScroll = scroll;
}

// Loads the working and saved copies from the key. The part chooses the key type: 0 value, 1 in
// handle, 2 out handle and 3 arriving value of a point key; 4 value and 7 arriving value of a
// rotation key; 8 a boolean.
void GraphKeyDragRecord::Press(int32_t x, int32_t y)
{
    x0 = x;
    y0 = y;
    lastAngle = 0.0f;
    const NewTrackWindow& w = *window;
    // A window without a time scale gives 0 here, which makes Move refuse handle drags instead of
    // dividing by zero.
    k = w.pixelsPerFrame > 0.0f ? float(NewTrackWindow::kHandleLength) / w.pixelsPerFrame : 0.0f;
    if (part <= 3) {
        const PKnot* p = dynamic_cast<const PKnot*>(knot);
        if (!p) return;
        value = savedValue = p->value;
        inTangent = savedIn = p->inTangent;
        outTangent = savedOut = p->outTangent;
        second = savedSecond = p->stepValue;
        curve->GetNeighbourSegmentLengths(index, lengthIn, lengthOut);
        keyX = w.FrameToX(curve->GetKnotFrame(index));
        // A step key has two heights at one frame. Its in handle and arriving value are measured
        // from the second value, everything else from the first.
        const bool fromSecond = p->mode == KnotMode::Step && (part == 1 || part == 3);
        referenceY = w.YOfValue(fromSecond ? second[component] : value[component]);
    } else if (part <= 7) {
        const QKnot* q = dynamic_cast<const QKnot*>(knot);
        if (!q) return;
        rotation = savedRotation = q->value;
        arriving = savedArriving = q->stepValue;
    } else if (const BKnot* b = dynamic_cast<const BKnot*>(knot)) {
        boolValue = savedBool = b->value;
    }
}

// Changes the live key through its curve and then has the scene follow. Moves that leave the
// result unchanged return early, which spares the evaluation and drawing in Changed.
void GraphKeyDragRecord::Move(int32_t x, int32_t y, int32_t px, int32_t py)
{
    if (x == px && y == py) return;
    const NewTrackWindow& w = *window;
    // Without a value scale nothing maps pixels to values.
    const float ppu = w.pixelsPerUnit;
    // Written as a negated comparison so that a NaN scale is turned away as well as zero and
    // negative ones.
    if (!(ppu > 0.0f) || !std::isfinite(ppu)) return;
    // keyX does not include the scroll, so the scroll at the press is added to the pointer's x
    // before the two are compared.
    const int32_t dx = x + pressTimeScroll - keyX;
    const int32_t dyP = y - y0, dyR = y - referenceY;
    switch (part) {
    case 0:
    case 3: {
        Bezier* c = dynamic_cast<Bezier*>(curve);
        if (!c) return;
        // The movement since the press is added to the key's own height, so a key grabbed slightly
        // off centre does not jump. With bottom 100, referenceY 150, 10 pixels per unit and
        // valueMin 0, a press at y 152 moved to 172 gives (50 + 20) / 10 = 7, up from 5.
        const float v = float(referenceY - w.bottom + dyP) / ppu + w.valueMin;
        Point3& working = part == 0 ? value : second;
        if (v == working[component]) return;
        working[component] = v;
        if (part == 0) c->SetKnotValue(index, working);
        else c->SetKnotStepValue(index, working);
        break;
    }
    case 1:
    case 2: {
        Bezier* c = dynamic_cast<Bezier*>(curve);
        if (!c || !(k > 0.0f)) return;
        const float length = part == 1 ? lengthIn : lengthOut;
        float t = 0.0f;
        // Turns the slope from key to pointer into a tangent scaled by the segment length. With 10
        // pixels per unit, length 20, k 10, dyR 15 and dx 30 it is 3 * 20 / 30 * 0.5 = 1. A
        // pointer straight above or below the key has no slope to divide by and gives a flat
        // tangent of 0.
        if (dx != 0) t = (30.0f / ppu) * length / (3.0f * k) * float(dyR) / float(dx);
        // The in tangent is stored with the opposite sign: an in handle pulled to dx -30, dyR -15
        // has the same slope as the example above but is kept as -1.
        if (part == 1) t = -t;
        if (!std::isfinite(t)) return;
        Point3& working = part == 1 ? inTangent : outTangent;
        if (t == working[component]) return;
        working[component] = t;
        if (part == 1) {
            // Setting one tangent may affect the other, so the opposite one is read back. DragKey
            // writes both working tangents into the key after the release, and a stale copy would
            // undo that effect.
            c->SetInTangent(index, inTangent, true);
            c->GetKnotVector(outTangent, index, 1);
        } else {
            c->SetOutTangent(index, outTangent, true);
            c->GetKnotVector(inTangent, index, 2);
        }
        break;
    }
    case 4:
    case 7: {
        BezierQ* c = dynamic_cast<BezierQ*>(curve);
        if (!c) return;
        // The angle in degrees is the whole distance from the press, and dragging down is
        // positive: at 2 pixels per unit, 60 pixels down is 30 degrees.
        const float a = float(y0 - y) / ppu;
        if (a == lastAngle) return;
        lastAngle = a;
        Quaternion r;
        r.SetAxisAngle(UnitAxis(component), a * kRadiansPerDegree);
        // The total turn is combined with the saved rotation, not with the previous move's result,
        // so rounding does not build up and returning to the press height gives back the original.
        Quaternion& working = part == 4 ? rotation : arriving;
        (part == 4 ? savedRotation : savedArriving).Multiply(working, r);
        QKnot* q = c->GetKnot(index);
        if (!q) return;
        (part == 4 ? q->value : q->stepValue) = working;
        // The quaternion was written straight into the key, so the curve has to be told about this
        // key before it is recomputed.
        c->RefreshKnot(index);
        c->Recompute();
        break;
    }
    case 8: {
        BezierB* c = dynamic_cast<BezierB*>(curve);
        if (!c) return;
        // The pointer's own height decides, without regard to where the key was grabbed. With
        // bottom 100, 40 pixels per unit and valueMin 0, y 121 is 0.525 and gives 1, while y 120
        // is exactly 0.5 and gives 0.
        const int32_t v = float(y - w.bottom) / ppu + w.valueMin > 0.5f ? 1 : 0;
        if (v == boolValue) return;
        boolValue = v;
        c->SetKnotValue(index, v);
        break;
    }
    default: return;
    }
    Changed();
}

void GraphKeyDragRecord::Changed()
{
    // Evaluation comes before the drawing below, so the graph and the views show the scene with
    // the changed key.
    if (Scene* scene = window->scene) scene->EvaluateAtFrame(scene->currentFrame);
    if (theFrame) {
        window->Update();
        // The views are drawn at once so the scene follows the pointer.
        if (theGraphicsArea && theDrawers.openGLDrawing) theFrame->DrawGraphicsWindows(0);
    }
}

// Runs at the release, whether or not the drag is kept. The key then holds its old data when
// DragKey builds the undo record, while the working copies stay in the record for DragKey to
// apply. The fields are written directly, hence the recompute at the end.
void GraphKeyDragRecord::Restore()
{
    if (part <= 3) {
        PKnot* p = dynamic_cast<PKnot*>(knot);
        if (!p) return;
        p->value = savedValue;
        p->inTangent = savedIn;
        p->outTangent = savedOut;
        p->stepValue = savedSecond;
    } else if (part <= 7) {
        QKnot* q = dynamic_cast<QKnot*>(knot);
        if (!q) return;
        q->value = savedRotation;
        q->stepValue = savedArriving;
        curve->RefreshKnot(index);
    } else if (BKnot* b = dynamic_cast<BKnot*>(knot)) {
        b->value = savedBool;
    }
    curve->Recompute();
}

namespace {

// The drag loop's hook: 0 the press, 1 a move, 2 the release.
int GraphKeyDrag(int kind, int x, int y, int a, int b)
{
    // Without a drag set up there is no key to act on, and Press and Move would dereference a null
    // window.
    if (!theKeyDrag.window) return 0;
    switch (kind) {
    case 0: theKeyDrag.Press(x, y); break;
    case 1: theKeyDrag.Move(x, y, a, b); break;
    case 2: theKeyDrag.Restore(); break;
    default: break;
    }
    return 0;
}

// The frames of a curve's keys, in order.
template <class Each>
void ForEachKeyFrame(BezierBase& curve, Each each)
{
    // Neighbouring segments share the key's frame, so a key lies segmentLength - 1 frames after
    // the one before. From start frame 0, lengths 11 and 21 put keys at 0, 10 and 30. The callback
    // returns false to stop the walk.
    int32_t f = curve.startFrame;
    for (int32_t i = 0; i < curve.knotCount; i++) {
        KnotBase* k = curve.GetKnot(i);
        if (!each(i, f, *k)) return;
        f += k->segmentLength - 1;
    }
}

} // namespace

// Projects the point onto the segment and accepts it within 4 pixels, provided the foot lies
// between the ends. For (0,0) to (10,0), the point (5,4) has t 0.5 and squared distance 16, a hit;
// (11,0) has t 1.1 and misses. A segment without length is never hit.
bool PointNearSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py)
{
    const double ux = double(bx) - ax, uy = double(by) - ay;
    const double length2 = ux * ux + uy * uy;
    if (!(length2 > 0.0)) return false;
    const double t = ((double(px) - ax) * ux + (double(py) - ay) * uy) / length2;
    if (t < 0.0 || t > 1.0) return false;
    const double dx = px - (ax + t * ux), dy = py - (ay + t * uy);
    return dx * dx + dy * dy <= 16.0;
}

// Scores each key and returns the index of the best, or -1, with the grabbed part in the out
// parameter. A selected key's value spot or handle end scores 3, an unselected key's value spot 2,
// a line of a selected key 1. Overlapping keys thus favour the selected one.
int32_t NewTrackWindow::HitTestPointKeys(int32_t x, int32_t y, Bezier& curve, int32_t component, int32_t& part)
{
    const uint32_t bit = 1u << component;
    int32_t best = -1, bestScore = 0, bestPart = 0;
    ForEachKeyFrame(curve, [&](int32_t i, int32_t f, KnotBase& base) {
        const PKnot& k = static_cast<PKnot&>(base);
        const int32_t sel = (k.graphSelectionMask & bit) ? 1 : 0;
        // Slopes through the drawing's own guard against segments without length.
        const KnotSlopes s = GetKnotSlopes(curve, i);
        const HandlePoints h = GetHandlePoints(f, s.inSlope, s.value, s.second, s.outSlope, component);
        int32_t score = 0, hitPart = 0;
        if (On(x, y, h.outAnchorX, h.outAnchorY)) {
            score = sel + 2;
        } else if (On(x, y, h.inEndX, h.inEndY)) {
            // Handle ends of an unselected key score 0, so they cannot be grabbed until the key is
            // selected.
            score = sel ? 3 : 0;
            hitPart = 1;
        } else if (On(x, y, h.outEndX, h.outEndY)) {
            score = sel ? 3 : 0;
            hitPart = 2;
        } else if (PointNearSegment(h.outAnchorX, h.outAnchorY, h.outEndX, h.outEndY, x, y)) {
            // Grabbing a handle by its line instead of its end leaves the part at 0, so the drag
            // moves the value and not the tangent.
            score = sel;
        } else if (k.mode == KnotMode::Step) {
            // On a step key the in handle hangs from the arriving value, so its anchor and line
            // stand for that value.
            hitPart = 3;
            if (On(x, y, h.inAnchorX, h.inAnchorY)) score = sel + 2;
            else if (PointNearSegment(h.inEndX, h.inEndY, h.inAnchorX, h.inAnchorY, x, y)) score = sel;
        } else if (PointNearSegment(h.inEndX, h.inEndY, h.outAnchorX, h.outAnchorY, x, y)) {
            score = sel;
        }
        // The strict comparison keeps the earlier key on a tie and never accepts a score of 0.
        if (score > bestScore) {
            best = i;
            bestScore = score;
            bestPart = hitPart;
        }
        return true;
    });
    part = bestPart;
    return best;
}

// Returns the first selected key under the pointer, or else the first unselected one, or -1. The
// part is 0 for the value and 3 for the arriving value; HitTestKeys shifts these to 4 and 7.
int32_t NewTrackWindow::HitTestRotationKeys(int32_t x, int32_t y, BezierQ& curve, int32_t component, int32_t& part)
{
    const uint32_t bit = 1u << component;
    int32_t found = -1;
    ForEachKeyFrame(curve, [&](int32_t i, int32_t f, KnotBase& base) {
        const QKnot& q = static_cast<QKnot&>(base);
        const bool sel = (q.graphSelectionMask & bit) != 0;
        const bool step = q.mode == KnotMode::Step;
        const int32_t kx = XOfFrame(f);
        // Keys are stored as quaternions but placed by their Euler angle in degrees, so the test
        // has to convert in the same way. In the test below, a selected key is also hit along its
        // bar: 33 pixels both ways, or on a step key to the right for the value and to the left
        // for the arriving value.
        const int32_t ya = YOfValue(EulerDegrees(q.value)[component]);
        int32_t hitPart = -1;
        if (On(x, y, kx, ya) ||
            (sel && std::abs(y - ya) <= kSpot && x >= kx - (step ? kSpot : kBarReach) && x <= kx + kBarReach)) {
            hitPart = 0;
        } else if (step) {
            const int32_t yb = YOfValue(EulerDegrees(q.stepValue)[component]);
            if (On(x, y, kx, yb) || (sel && std::abs(y - yb) <= kSpot && x >= kx - kBarReach && x <= kx + kSpot))
                hitPart = 3;
        }
        if (hitPart < 0) return true;
        if (sel) {
            found = i;
            part = hitPart;
            return false;
        }
        // An unselected hit is remembered but the walk goes on, since a later selected key may lie
        // on the same spot and takes precedence.
        if (found < 0) {
            found = i;
            part = hitPart;
        }
        return true;
    });
    return found;
}

int32_t NewTrackWindow::HitTestBoolKeys(int32_t x, int32_t y, BezierB& curve)
{
    int32_t found = -1;
    ForEachKeyFrame(curve, [&](int32_t i, int32_t f, KnotBase& base) {
        const BKnot& b = static_cast<BKnot&>(base);
        if (!On(x, y, XOfFrame(f), YOfValue(b.value != 0 ? 1.0f : 0.0f))) return true;
        // A boolean has a single component, so its graph selection is bit 0.
        if (b.graphSelectionMask & 1u) {
            found = i;
            return false;
        }
        if (found < 0) found = i;
        return true;
    });
    return found;
}

// Tries the selected rows in order and stops at the first with a key under the pointer, even if a
// later row's key is closer. The hit record is filled on success and left alone otherwise.
bool NewTrackWindow::HitTestKeys(int32_t x, int32_t y, GraphKeyHit& hit)
{
    for (const auto& row : channels) {
        Controller* c = row->controller;
        // Rows whose curve is an expression draw no keys, so none are hit.
        if (!row->selected || !c || c->hasExpression || !c->track) continue;
        TrackVariable& track = *c->track;
        // Brings the track up to date before frames and slopes are read from its curves.
        track.Recompute();
        int32_t index = -1, part = 0;
        BezierBase* curve = nullptr;
        // Float and boolean channels have one component, so the row's own component number is
        // ignored for them and the selection bit is bit 0.
        const int32_t component = c->channelType == CT_POINT3 || c->channelType == CT_ROTATION ? row->component : 0;
        switch (c->channelType) {
        case CT_FLOAT:
        case CT_POINT3:
            if ((curve = track.pointCurve.get())) index = HitTestPointKeys(x, y, *track.pointCurve, component, part);
            break;
        case CT_ROTATION:
            if ((curve = track.rotationCurve.get()))
                index = HitTestRotationKeys(x, y, *track.rotationCurve, component, part);
            // Moves rotation parts clear of the point parts 0 to 3, which lets the drag tell the
            // key type from the part alone. On a miss the number is unused.
            part += 4;
            break;
        case CT_BOOL:
            if ((curve = track.boolCurve.get())) index = HitTestBoolKeys(x, y, *track.boolCurve);
            part = 8;
            break;
        default: break;
        }
        if (index < 0 || !curve) continue;
        hit.controller = c;
        hit.curve = curve;
        hit.knot = curve->GetKnot(index);
        hit.index = index;
        hit.component = component;
        hit.part = part;
        hit.channelType = c->channelType;
        hit.frame = curve->GetKnotFrame(index);
        return hit.knot != nullptr;
    }
    return false;
}

void NewTrackWindow::AfterKeyEdit()
{
    Repaint();
    if (theFrame) theFrame->RedrawAll();
}

// Button 2 takes the component out of the key's selection; buttons 1 and 3 select it, and button 1
// first clears all others. A drag starts when button 1 goes down on a component already selected,
// so the first click on a key selects it without moving it.
void NewTrackWindow::ClickGraph(int32_t x, int32_t y, int32_t button)
{
    GraphKeyHit hit;
    if (!scene || !ShownElement() || !HitTestKeys(x, y, hit)) return;
    KnotBase& key = *hit.knot;
    const uint32_t bit = 1u << hit.component;
    if (button == 2) {
        key.graphSelectionMask &= ~bit;
        // The key stays selected while another component's bit remains: mask 5 without bit 1
        // leaves 4, and just clearing the last bit deselects the key itself.
        if (key.graphSelectionMask == 0 && key.selected) key.selected = false;
    } else if ((button == 1 || button == 3) && !(key.graphSelectionMask & bit)) {
        if (button == 1) {
            // Every key of every row, shown or not, gives up its selection.
            for (const auto& row : channels) {
                BezierBase* curve = row->controller && row->controller->track ? row->controller->track->curve : nullptr;
                if (!curve) continue;
                curve->DeselectAllKnots();
                for (int32_t i = 0; i < curve->knotCount; i++) curve->GetKnot(i)->graphSelectionMask = 0;
            }
            key.graphSelectionMask = bit;
        } else {
            key.graphSelectionMask |= bit;
        }
        key.selected = true;
    } else if (button == 1) {
        DragKey(hit, x, y);
    }
    AfterKeyEdit();
}

// Runs the whole drag inside TrackMouseDown, where the hook edits the key live and puts it back at
// the release. If the pointer was let go inside the graph, the kept result is then written again
// under an undo step, so the record sees a clean before and after.
void NewTrackWindow::DragKey(const GraphKeyHit& hit, int32_t x, int32_t y)
{
    theKeyDrag.SetUp(this, hit, timeScroll);
    if (theFrame) theFrame->BeginInteractiveDrag();
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = GraphKeyDrag;
    int px = x, py = y;
    const bool inside = TrackMouseDown(this, &px, &py, 1, TrackRect{left, bottom, right, top});
    if (theFrame) theFrame->EndInteractiveDrag();
    // The working copies are taken out before the global record is reset, since they hold the
    // result of the drag and the key itself has its old data again.
    GraphKeyDragRecord drag = theKeyDrag;
    theKeyDrag = GraphKeyDragRecord{};
    // Released outside: the key keeps its old data, nothing is recorded.
    if (!inside) return;
    Element* element = ShownElement();
    Controller* controller = hit.controller;
    if (!element || !scene) return;

    // A phoneme reference owns the generated keys it made on its morph channel.
    PhonemeRef* reference = nullptr;
    // The lookup may find no reference, and the key is then edited like an ordinary one.
    if (hit.knot->generated) reference = element->FindPhonemeRefKeyAt(controller->fullName.c_str(), hit.frame);
    auto* figure = dynamic_cast<EFigure*>(element);
    const bool conflicts =
        figure && figure->RemoveSequenceReferencesOfController(hit.frame, hit.frame, false, controller);
    // Up to here the third argument was false and the call just answers whether sequences are in
    // the way; removal follows with true once the user agrees. Declining leaves the key as it was
    // before the drag.
    if (conflicts && AskConvertSequencesToKeys("Edit") != 1) return;

    // The step opens first, so converted sequences and the key change undo together.
    SceneUndoStep step(scene, reference ? "edit phoneme controller" : "edit controller");
    if (conflicts) {
        figure->RemoveSequenceReferencesOfController(hit.frame, hit.frame, true, controller);
        scene->RebuildTrackRows();
    }
    // Exactly one record is made, and it has to exist before the key is written below, while the
    // old data is still in place.
    std::unique_ptr<UndoEditPhonemeRef> phonemeRecord;
    std::unique_ptr<UndoEditController> record;
    if (reference) phonemeRecord = std::make_unique<UndoEditPhonemeRef>(scene, element, reference);
    else record = std::make_unique<UndoEditController>(scene, element, controller, controller->fullName.c_str());

    BezierBase& curve = *hit.curve;
    if (reference) {
        // Only the reference's own start and end values can take the drag; at
        // its lead-in or tail the keys are made again from it as they were.
        if (hit.frame == reference->frame) reference->value = drag.value.x;
        else if (hit.frame == reference->End()) reference->endValue = drag.value.x;
        else phonemeRecord.reset();
        // The generated keys follow from the reference, so they are rebuilt from it and the
        // dragged key is not written directly.
        scene->RebuildLipSyncKeys();
        if (theFrame) theFrame->InvalidateSoundWindow();
    } else if (hit.part <= 3) {
        PKnot& k = static_cast<PKnot&>(*hit.knot);
        k.value = drag.value;
        k.inTangent = drag.inTangent;
        k.outTangent = drag.outTangent;
        k.stepValue = drag.second;
    } else if (hit.part <= 7) {
        // As in Move, a quaternion written directly needs the key refreshed before the curve is
        // recomputed.
        QKnot& q = static_cast<QKnot&>(*hit.knot);
        q.value = drag.rotation;
        q.stepValue = drag.arriving;
        curve.RefreshKnot(hit.index);
    } else {
        static_cast<BKnot&>(*hit.knot).value = drag.boolValue;
    }
    curve.Recompute();

    // The after state is captured once the key and curve are final. For a drag at a reference's
    // lead-in or tail both records are null and nothing is added.
    if (phonemeRecord) {
        phonemeRecord->CaptureAfter(reference);
        step.Add(std::move(phonemeRecord));
    } else if (record) {
        record->CaptureAfter();
        step.Add(std::move(record));
    }
    const bool recorded = step.End();
    // Converted sequences change the scene even when the step reports nothing recorded.
    if (recorded || conflicts) scene->SetModified(true);
    scene->EvaluateAtFrame(scene->currentFrame);
    // The value scale follows the edited curve unless it is locked.
    UpdateValueScale();
}

// Opens the dialog for the key under the pointer. Generated keys go to the phoneme track's dialog,
// since their values come from a reference; others go to the controller's own, where an answer of
// 1 means accepted.
void NewTrackWindow::EditKeyAt(int32_t x, int32_t y)
{
    GraphKeyHit hit;
    Element* element = ShownElement();
    if (!scene || !element || !HitTestKeys(x, y, hit)) return;
    if (hit.knot->generated) {
        if (EditPhonemeTrackStep(scene, element, hit.frame, nullptr)) {
            if (theFrame) {
                Send(CMD_REFRESH, 0);
                Send(CMD_DOCUMENT_CHANGED, 0);
            }
            AfterKeyEdit();
        }
        return;
    }
    SceneUndoStep step(scene, "edit controller");
    if (hit.controller->EditKey(scene, hit.frame) != 1) {
        // Cancelled: takes back only what this step recorded.
        step.Discard();
        return;
    }
    scene->SetModified(true);
    step.End();
    UpdateValueScale();
    AfterKeyEdit();
}

// Edits the clicked row's channel at the current frame, with no need for a key under the pointer.
// Clicks up to 25 pixels above the bottom edge are ignored.
void NewTrackWindow::EditChannelKey(int32_t y)
{
    if (y <= bottom + 25) return;
    const int32_t r = RowAtY(y);
    // Rows count from 1 and channels from 0, so row 1 is channels[0]; row 0 and rows past the last
    // channel are turned away.
    if (r <= 0 || r > channelCount || !scene || !ShownElement()) return;
    Controller* controller = channels[size_t(r - 1)]->controller;
    if (!controller) return;
    SceneUndoStep step(scene, "edit controller");
    if (controller->EditKey(scene, currentFrame) != 1) return;
    scene->SetModified(true);
    scene->RebuildTrackRows();
    RebuildChannels();
    UpdateValueScale();
    step.End();
    AfterKeyEdit();
}
