// The drag of one key in the graph editor, from the press to the release:
// working copies of the key that every move changes live (the curve, the
// scene's evaluation and the views follow), and saved copies the release
// puts back. The drag loop drives it through its hook; the kept result is
// written once more under an undo step by the graph editor.
#pragma once

#include "app/GraphEditorWindow.h"
#include "foundation/Math3D.h"

#include <cstdint>

// One drag at a time: the graph editor keeps one record.
class GraphKeyDragRecord {
public:
    // The key the drag works on, and the time scroll at the press.
    void SetUp(NewTrackWindow* w, const GraphKeyHit& hit, int32_t scroll);
    // The press at (x, y), then a move to (x, y) from (px, py); window
    // coordinates, y up.
    void Press(int32_t x, int32_t y);
    void Move(int32_t x, int32_t y, int32_t px, int32_t py);
    // Puts the saved copies back.
    void Restore();

    NewTrackWindow* window = nullptr;
    BezierBase* curve = nullptr;
    KnotBase* knot = nullptr;
    int32_t component = 0, part = 0, index = 0;
    int32_t pressTimeScroll = 0;
    int32_t x0 = 0, y0 = 0;
    int32_t keyX = 0;  // the key's x before the time scroll
    int32_t referenceY = 0;
    float lengthIn = 1.0f, lengthOut = 1.0f;
    float k = 0.0f;  // the handle's length in frames
    float lastAngle = 0.0f;
    // Working and saved copies: value, in and out tangent, arriving value.
    Point3 value, inTangent, outTangent, second;
    Point3 savedValue, savedIn, savedOut, savedSecond;
    Quaternion rotation, arriving, savedRotation, savedArriving;
    int32_t boolValue = 0, savedBool = 0;

private:
    // The scene follows the drag: evaluated again, the graph and views drawn.
    void Changed();
};

