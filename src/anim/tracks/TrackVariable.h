// TrackVariable: a timeline row that stores one animated channel: its value
// type and the key curve of that type (a point curve for point3 and float
// channels, floats in x; a rotation or a bool curve otherwise), and the
// controller whose expression drives it while the expression flag is set.
// TrackVarBone is the joint-angle channel of one axis of one bone: a float
// curve of angles in degrees.
//
// Values are read at a frame clamped to 0..length - 1. Every key setter first
// lengthens the track to reach the frame; edits set needsRecompute and the
// next Recompute brings the curve's tables up to date.
#pragma once

#include "anim/curves/Bezier.h"
#include "anim/curves/BezierB.h"
#include "anim/curves/BezierQ.h"
#include "anim/tracks/Track.h"

#include <memory>

class Bone;
class Controller;

class TrackVariable : public Track {
public:
    // Makes the empty curve of the type (a point curve for any unknown type).
    TrackVariable(int32_t kind, int32_t type);
    // The other's effective kind, type and a copy of its curve; name, flags,
    // length, rectangle and selection are not copied.
    explicit TrackVariable(const TrackVariable& other);
    ~TrackVariable() override = default;

    void Recompute() override;
    float GetFloatValue(int32_t frame) override;
    // Only a float key at exactly the frame takes the value.
    void ReplaceKeyValue(int32_t frame, float value, bool refresh) override;
    int32_t CountKeys() const override { return curve ? curve->knotCount : 0; }
    // Key bits (with the generated bits) from the curve's keys, carried up to
    // the parent row, and on past each row whose propagateKeys is set.
    void RebuildKeyFlags() override;
    // A float key (v, 0, 0) on the point curve.
    void SetKey(int32_t frame, float value, bool refresh) override;
    // Removes the point curve's key at exactly the frame.
    void DeleteKey(int32_t frame) override;
    // Lengthens the track to reach the frame; 0, storing nothing, for a
    // negative frame or a track without flag bytes.
    uint8_t SetFrameFlags(int32_t frame, uint8_t flags) override;
    void ResizeFrameFlags(int32_t count) override;

    virtual void SetAxis(int32_t letter) { (void)letter; }
    virtual void SetBone(Bone* bone) { (void)bone; }
    virtual float GetBoneAngle() const { return 0.0f; }
    virtual Bone* GetBone() const { return nullptr; }

    Point3 GetPointValue(int32_t frame);
    Quaternion GetRotationValue(int32_t frame);
    bool GetBoolValue(int32_t frame);

    void SetPointKey(int32_t frame, const Point3& value, bool refresh);
    void SetRotationKey(int32_t frame, const Quaternion& value);
    void SetBoolKey(int32_t frame, int32_t value);
    // The mode of the key at exactly the frame; false when none is there.
    bool SetKnotMode(int32_t frame, KnotMode mode, bool skipTangents);
    // Vectors of the key at exactly the frame; nothing when none is there.
    void SetFloatOutTangent(int32_t frame, float value);
    void SetFloatInTangent(int32_t frame, float value);
    void SetFloatStepValue(int32_t frame, float value);
    void SetPointOutTangent(int32_t frame, const Point3& value);
    void SetPointInTangent(int32_t frame, const Point3& value);
    void SetPointStepValue(int32_t frame, const Point3& value);
    void SetRotationStepValue(int32_t frame, const Quaternion& value);
    // Automatic tangents of the key at exactly the frame.
    void RefreshKeyAt(int32_t frame);
    // The point curve's keys with frames 0..limit - 1, in order: frames and x
    // values (or whole points); how many. The caller makes room for every key.
    int32_t GetFloatKeys(int32_t unused, int32_t limit, int32_t* frames, float* values) const;
    int32_t GetPointKeys(int32_t unused, int32_t limit, int32_t* frames, Point3* values) const;
    // Least and greatest x of the point curve's keys; 0 and 0 without keys.
    void GetKeyValueRange(float& minimum, float& maximum) const;
    // Adds to the keys' x values; the tables follow at the next Recompute.
    void OffsetKeys(float offset);
    // Adds to the keys' values and recomputes at once.
    void OffsetPointKeys(const Point3& offset);
    // Multiplies the keys' x values and recomputes at once.
    void ScaleKeys(float factor);

    int32_t channelType;
    std::unique_ptr<Bezier> pointCurve;
    std::unique_ptr<BezierQ> rotationCurve;
    std::unique_ptr<BezierB> boolCurve;
    BezierBase* curve = nullptr;  // the one of the three the type uses
    Controller* expressionController = nullptr;
    bool hasOpenValue = false;
    float openValue = 0.0f;

protected:
    int32_t ClampFrame(int32_t frame) const { return frame < 0 ? 0 : frame >= length ? length - 1 : frame; }
    // The point curve's knot at exactly the frame, else null (also without a
    // point curve).
    PKnot* PointKnotAt(int32_t frame);
    // What every key setter does first and after its curve's SetKey.
    void BeginKey(int32_t frame) { LengthenForKey(frame); }
    void EndKey()
    {
        changed = true;
        needsRecompute = true;
    }
};

class TrackVarBone : public TrackVariable {
public:
    TrackVarBone();
    // Stores the bone and the letter as given.
    TrackVarBone(Bone* bone, int32_t letter);
    // The other's kind, type, curve (as an angle curve), name and axis; no bone.
    explicit TrackVarBone(const TrackVarBone& other);

    // 'X', 'Y' or 'Z'; any other letter stores 'X'.
    void SetAxis(int32_t letter) override;
    // A null bone marks the row unbound and deselects it.
    void SetBone(Bone* bone) override;
    // The current joint angle of the bone about the axis; 0 without a bone.
    float GetBoneAngle() const override;
    Bone* GetBone() const override { return bone; }

    Bone* bone = nullptr;
    int32_t axis = 0;
};

// y for index 1, z for 2, x for any other index.
float PointComponent(const Point3& point, int32_t index);
