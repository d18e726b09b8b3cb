/*
 * Keeps one animated channel as a key curve and answers value queries by controller kind: a
 * constant, the curve or an expression. The constructors make one of three typed curves and point
 * the shared base pointer curve at it; type-neutral work such as recomputing, knot modes and key
 * flags goes through that pointer, while typed reads and writes check their own curve first. Key
 * setters lengthen the track, change the curve, then raise changed and needsRecompute, and
 * Recompute clears the latter. Bone rows reuse all of this with a curve flagged as angles.
 */
#include "anim/tracks/TrackVariable.h"

#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"

#include <algorithm>

namespace {

constexpr int32_t kVariableClick = 1909, kVariableDoubleClick = 1915;
constexpr int32_t kBoneClick = 1906, kBoneDoubleClick = 1914;

bool IsCurveKind(int32_t k) { return k == CK_CURVE || k == CK_JOINT_ANGLE; }

} // namespace

// The base pointer curve owns nothing; it aliases whichever unique_ptr was filled. Code that
// replaces that owner must point curve at the new object as well.
TrackVariable::TrackVariable(int32_t kind, int32_t type) : Track(kind), channelType(type)
{
    clickCommand = kVariableClick;
    doubleClickCommand = kVariableDoubleClick;
    if (type == CT_BOOL) {
        boolCurve = std::make_unique<BezierB>();
        curve = boolCurve.get();
    } else if (type == CT_ROTATION) {
        rotationCurve = std::make_unique<BezierQ>();
        curve = rotationCurve.get();
    } else {
        pointCurve = std::make_unique<Bezier>();
        curve = pointCurve.get();
    }
}

// Makes a deep copy of the typed curve and points curve at the copy. Taking over the other's curve
// pointer instead would leave this track using an object that dies with the other.
TrackVariable::TrackVariable(const TrackVariable& other)
    : Track(other.GetControllerKind()), channelType(other.channelType)
{
    clickCommand = kVariableClick;
    doubleClickCommand = kVariableDoubleClick;
    if (other.boolCurve && channelType == CT_BOOL) {
        boolCurve = std::make_unique<BezierB>(*other.boolCurve);
        curve = boolCurve.get();
    } else if (other.rotationCurve && channelType == CT_ROTATION) {
        rotationCurve = std::make_unique<BezierQ>(*other.rotationCurve);
        curve = rotationCurve.get();
    } else {
        // A source without the curve its type calls for also lands here, so curve is non-null
        // after construction in every case.
        pointCurve = other.pointCurve ? std::make_unique<Bezier>(*other.pointCurve) : std::make_unique<Bezier>();
        curve = pointCurve.get();
    }
}

void TrackVariable::Recompute()
{
    // After one call nothing more runs until an edit raises the flag again, so callers may call
    // this freely before reading.
    if (!needsRecompute) return;
    if (curve) curve->Recompute();
    needsRecompute = false;
}

// None of the value readers runs Recompute, so after key edits it has to be called first for them
// to see up-to-date tables.
float TrackVariable::GetFloatValue(int32_t frame)
{
    switch (GetControllerKind()) {
    case CK_CONSTANT:
        return constantValue;
    case CK_CURVE:
    case CK_JOINT_ANGLE:
        // The clamp holds the end values outside the track: with length 10, frame 25 reads frame 9
        // and frame -3 reads frame 0.
        if (pointCurve && pointCurve->knotCount > 0) return pointCurve->GetValueAtFrame(ClampFrame(frame)).x;
        // Without keys a float channel gives openValue, whereas the point reader below gives a
        // default point.
        return openValue;
    case CK_EXPRESSION:
        // Expressions receive the frame unclamped, unlike curves: frame 25 of a 10-frame track is
        // evaluated at 25.
        return expressionController ? expressionController->EvalFloatExpression(frame) : 0.0f;
    default:
        return 0.0f;
    }
}

Point3 TrackVariable::GetPointValue(int32_t frame)
{
    switch (GetControllerKind()) {
    case CK_CONSTANT:
        return {constantValue, 0.0f, 0.0f};
    case CK_CURVE:
    case CK_JOINT_ANGLE:
        if (pointCurve && pointCurve->knotCount > 0) return pointCurve->GetValueAtFrame(ClampFrame(frame));
        return Point3();
    case CK_EXPRESSION:
        return expressionController ? expressionController->EvalPointExpression(frame) : Point3();
    default:
        return Point3();
    }
}

// No constant rotation is stored, so a constant row gives the default Quaternion, as do an empty
// curve and an expression row without a controller.
Quaternion TrackVariable::GetRotationValue(int32_t frame)
{
    const int32_t k = GetControllerKind();
    if (IsCurveKind(k) && rotationCurve && rotationCurve->knotCount > 0)
        return rotationCurve->GetValueAtFrame(ClampFrame(frame));
    if (k == CK_EXPRESSION && expressionController) return expressionController->EvalRotationExpression(frame);
    return Quaternion();
}

// Constant rows and curves without keys read as true; an expression row without a controller and
// any unlisted kind read as false.
bool TrackVariable::GetBoolValue(int32_t frame)
{
    switch (GetControllerKind()) {
    case CK_CONSTANT:
        return true;
    case CK_CURVE:
    case CK_JOINT_ANGLE:
        if (boolCurve && boolCurve->knotCount > 0) return boolCurve->GetValueAtFrame(ClampFrame(frame)) != 0;
        return true;
    case CK_EXPRESSION:
        return expressionController && expressionController->EvalBoolExpression(frame) != 0;
    default:
        return false;
    }
}

void TrackVariable::SetKey(int32_t frame, float value, bool refresh)
{
    SetPointKey(frame, {value, 0.0f, 0.0f}, refresh);
}

// BeginKey comes first because reads clamp to length - 1: a key stored past the end without
// lengthening could not be read. EndKey runs even when the channel has no point curve, so the
// track is still lengthened and marked changed although no key is stored. The rotation and bool
// setters follow the same pattern.
void TrackVariable::SetPointKey(int32_t frame, const Point3& value, bool refresh)
{
    BeginKey(frame);
    if (pointCurve) pointCurve->SetKey(frame, value, refresh);
    EndKey();
}

void TrackVariable::SetRotationKey(int32_t frame, const Quaternion& value)
{
    BeginKey(frame);
    if (rotationCurve) rotationCurve->SetKey(frame, value);
    EndKey();
}

void TrackVariable::SetBoolKey(int32_t frame, int32_t value)
{
    BeginKey(frame);
    if (boolCurve) boolCurve->SetKey(frame, value);
    EndKey();
}

PKnot* TrackVariable::PointKnotAt(int32_t frame)
{
    // FindKnotAtFrame reports a miss with a negative index, which GetKnot has to turn into null
    // for the callers' null checks to work.
    return pointCurve ? pointCurve->GetKnot(pointCurve->FindKnotAtFrame(frame)) : nullptr;
}

// Unlike SetKey, this adds no key and does not lengthen the track. A miss still marks the track
// changed, but only a real replacement asks for a recompute.
void TrackVariable::ReplaceKeyValue(int32_t frame, float value, bool refresh)
{
    changed = true;
    if (!pointCurve) return;
    const int32_t index = pointCurve->FindKnotAtFrame(frame);
    if (index < 0) return;
    pointCurve->SetKnotValue(index, {value, 0.0f, 0.0f});
    if (refresh) pointCurve->RefreshKnot(index);
    needsRecompute = true;
}

void TrackVariable::DeleteKey(int32_t frame)
{
    if (pointCurve && pointCurve->DeleteKeyAtFrame(frame)) {
        changed = true;
        needsRecompute = true;
    }
}

bool TrackVariable::SetKnotMode(int32_t frame, KnotMode mode, bool skipTangents)
{
    if (!curve) return false;
    KnotBase* knot = curve->GetKnot(curve->FindKnotAtFrame(frame));
    if (!knot) return false;
    // Goes through the base pointer, so one path serves point, rotation and bool channels.
    knot->SetMode(curve, mode, skipTangents);
    return true;
}

namespace {

// Stores one vector of the point knot at exactly the frame and recomputes.
void SetPointKnotVector(TrackVariable& track, PKnot* knot, Point3 PKnot::*field, const Point3& value)
{
    track.changed = true;
    if (!knot) return;
    // The member pointer selects outTangent, inTangent or stepValue, so the six setters below
    // share this one path.
    knot->*field = value;
    // No check of pointCurve is needed: PointKnotAt yields a non-null knot only when that curve
    // exists.
    track.pointCurve->Recompute();
    track.needsRecompute = true;
}

} // namespace

void TrackVariable::SetFloatOutTangent(int32_t frame, float value)
{
    // Float channels live in x, so the vector's y and z are overwritten with zero.
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::outTangent, {value, 0.0f, 0.0f});
}

void TrackVariable::SetFloatInTangent(int32_t frame, float value)
{
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::inTangent, {value, 0.0f, 0.0f});
}

void TrackVariable::SetFloatStepValue(int32_t frame, float value)
{
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::stepValue, {value, 0.0f, 0.0f});
}

void TrackVariable::SetPointOutTangent(int32_t frame, const Point3& value)
{
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::outTangent, value);
}

void TrackVariable::SetPointInTangent(int32_t frame, const Point3& value)
{
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::inTangent, value);
}

void TrackVariable::SetPointStepValue(int32_t frame, const Point3& value)
{
    SetPointKnotVector(*this, PointKnotAt(frame), &PKnot::stepValue, value);
}

void TrackVariable::SetRotationStepValue(int32_t frame, const Quaternion& value)
{
    changed = true;
    if (!rotationCurve) return;
    QKnot* knot = rotationCurve->GetKnot(rotationCurve->FindKnotAtFrame(frame));
    if (!knot) return;
    knot->stepValue = value;
    rotationCurve->Recompute();
    needsRecompute = true;
}

void TrackVariable::RefreshKeyAt(int32_t frame)
{
    if (!curve) return;
    const int32_t index = curve->FindKnotAtFrame(frame);
    if (index >= 0) curve->UpdateKnotTangents(index);
}

namespace {

// The curve's keys with frames 0..limit - 1 and what value() reads of each.
template <typename V, typename Read>
int32_t CollectKeys(const Bezier* curve, int32_t limit, int32_t* frames, V* values, Read value)
{
    if (!curve) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < curve->knotCount; i++) {
        const int32_t f = curve->GetKnotFrame(i);
        // Skips a key outside the range instead of stopping, and n advances only for stored keys,
        // so the output is packed. Keys at -2, 0, 5 and 12 with limit 10 give frames 0 and 5 and
        // the result 2.
        if (f < 0 || f >= limit) continue;
        frames[n] = f;
        values[n] = value(curve->knots[size_t(i)].value);
        n++;
    }
    return n;
}

} // namespace

int32_t TrackVariable::GetFloatKeys(int32_t, int32_t limit, int32_t* frames, float* values) const
{
    return CollectKeys(pointCurve.get(), limit, frames, values, [](const Point3& p) { return p.x; });
}

int32_t TrackVariable::GetPointKeys(int32_t, int32_t limit, int32_t* frames, Point3* values) const
{
    return CollectKeys(pointCurve.get(), limit, frames, values, [](const Point3& p) { return p; });
}

void TrackVariable::GetKeyValueRange(float& minimum, float& maximum) const
{
    minimum = maximum = 0.0f;
    if (!pointCurve || pointCurve->knotCount == 0) return;
    // Seeding from the first key rather than from zero keeps zero out of the range: keys 3 and 5
    // give 3 to 5, not 0 to 5.
    minimum = maximum = pointCurve->knots[0].value.x;
    for (int32_t i = 1; i < pointCurve->knotCount; i++) {
        minimum = std::min(minimum, pointCurve->knots[size_t(i)].value.x);
        maximum = std::max(maximum, pointCurve->knots[size_t(i)].value.x);
    }
}

void TrackVariable::OffsetKeys(float offset)
{
    if (!pointCurve) return;
    for (int32_t i = 0; i < pointCurve->knotCount; i++) pointCurve->knots[size_t(i)].value.x += offset;
    needsRecompute = true;
    changed = true;
}

void TrackVariable::OffsetPointKeys(const Point3& offset)
{
    if (!pointCurve) return;
    for (int32_t i = 0; i < pointCurve->knotCount; i++)
        pointCurve->knots[size_t(i)].value = pointCurve->knots[size_t(i)].value + offset;
    pointCurve->Recompute();
    changed = true;
    needsRecompute = true;
}

void TrackVariable::ScaleKeys(float factor)
{
    if (!pointCurve) return;
    for (int32_t i = 0; i < pointCurve->knotCount; i++) pointCurve->knots[size_t(i)].value.x *= factor;
    changed = true;
    needsRecompute = true;
    // The flag must be raised before this call, or Recompute would return at once. Afterwards the
    // flag is clear, whereas OffsetPointKeys recomputes the curve directly and leaves it set.
    Recompute();
}

uint8_t TrackVariable::SetFrameFlags(int32_t frame, uint8_t flags)
{
    // A negative frame lies before the first byte.
    if (frame < 0) return 0;
    // The length must exceed the frame number: frame 12 on a 10-frame track makes the length 13.
    if (frame >= length) {
        SetLength(frame + 1);
        changed = true;
        clearBackground = true;
    }
    // Length and flag bytes are separate, so a track can reach the frame and still have no byte
    // for it.
    if (size_t(frame) >= frameFlags.size()) return 0;
    const uint8_t previous = frameFlags[size_t(frame)];
    // Replaces the whole byte instead of merging bits; the returned old byte lets a caller put it
    // back.
    frameFlags[size_t(frame)] = flags;
    return previous;
}

void TrackVariable::ResizeFrameFlags(int32_t count)
{
    const int32_t k = GetControllerKind();
    // The compound assignment always makes the allocation call and keeps a change noted earlier.
    // Rows of other kinds get no flag bytes here.
    if (k == CK_CURVE || k == CK_EXPRESSION || k == CK_JOINT_ANGLE) changed |= AllocFrameFlags(count);
}

void TrackVariable::RebuildKeyFlags()
{
    if (frameFlags.empty()) return;
    const int32_t k = GetControllerKind();
    if (k != CK_EXPRESSION && !IsCurveKind(k)) return;
    std::fill(frameFlags.begin(), frameFlags.end(), 0);
    // An expression row ends with all its flags cleared, even if its curve still holds keys.
    if (k == CK_EXPRESSION || !curve) return;
    int32_t f = curve->startFrame;
    // Key frames are summed up from segment lengths. A segment counts both of its end frames, so
    // the next key lies segmentLength - 1 further on: start 0 and length 11 put it at frame 10.
    // The step must add the finished knot's length before i moves on.
    for (int32_t i = 0; i < curve->knotCount; f += curve->GetKnot(i)->segmentLength - 1, i++) {
        const KnotBase* knot = curve->GetKnot(i);
        if (f >= 0 && size_t(f) < frameFlags.size()) {
            frameFlags[size_t(f)] = uint8_t(FRAME_KEY | (knot->generated ? FRAME_GENERATED : 0) |
                                            (knot->generatedEnd ? FRAME_GENERATED_END : 0));
            changed = true;
        }
        // The key bit goes up to the summary rows.
        for (Track* row = parent; row; row = row->propagateKeys ? row->parent : nullptr) {
            if (f >= 0 && f < row->length && size_t(f) < row->frameFlags.size() &&
                !(row->frameFlags[size_t(f)] & FRAME_KEY)) {
                row->frameFlags[size_t(f)] |= FRAME_KEY;
                row->changed = true;
            }
        }
    }
}

TrackVarBone::TrackVarBone() : TrackVariable(CK_JOINT_ANGLE, CT_FLOAT)
{
    // The base constructor has already stored the plain variable commands, so they are overwritten
    // here, and again in the copy constructor.
    clickCommand = kBoneClick;
    doubleClickCommand = kBoneDoubleClick;
    // The pointer needs no check because CT_FLOAT takes the base constructor's point curve branch.
    pointCurve->angle = true;
}

TrackVarBone::TrackVarBone(Bone* bone, int32_t letter) : TrackVarBone()
{
    this->bone = bone;
    axis = letter;
}

TrackVarBone::TrackVarBone(const TrackVarBone& other) : TrackVariable(other)
{
    clickCommand = kBoneClick;
    doubleClickCommand = kBoneDoubleClick;
    if (pointCurve) pointCurve->angle = true;
    name = other.name;
    axis = other.axis;
}

void TrackVarBone::SetAxis(int32_t letter) { axis = letter == 'Y' || letter == 'Z' ? letter : 'X'; }

void TrackVarBone::SetBone(Bone* newBone)
{
    bone = newBone;
    if (bone) {
        unbound = false;
    } else {
        unbound = true;
        SetSelected(false, false);
    }
}

// Reads the bone's live angle, not the curve. An axis of 0, as a default-built row has until
// SetAxis, matches no case and gives 0.
float TrackVarBone::GetBoneAngle() const
{
    if (!bone) return 0.0f;
    switch (axis) {
    case 'X': return bone->dofX.angle;
    case 'Y': return bone->dofY.angle;
    case 'Z': return bone->dofZ.angle;
    default: return 0.0f;
    }
}

float PointComponent(const Point3& point, int32_t index)
{
    return index == 1 ? point.y : index == 2 ? point.z : point.x;
}
