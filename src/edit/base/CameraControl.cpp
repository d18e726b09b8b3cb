/*
 * Draws three pairs of arrows as pickable parts and keeps their highlight flags. Resize only marks
 * the geometry as out of date; the next DrawAndDrag rebuilds it before drawing. Both sides share
 * the layout of the point list, twelve points per axis in the order X, Y, Z, so a change in
 * BuildGeometry must be matched in the drawing loop.
 */
#include "edit/base/CameraControl.h"

#include "draw/Draw3D.h"

CameraControl::CameraControl()
{
    // Six arrows of three segments with two ends each make 36 points; the first draw fills them
    // in.
    points.resize(36);
}

CameraControl::~CameraControl() = default;

bool CameraControl::GetPartFlag(int part)
{
    return part >= 7 && part <= 9 ? axisHighlight[part - 7] : false;
}

bool CameraControl::SetPartFlag(int part, bool value)
{
    const bool before = GetPartFlag(part);
    if (part >= 7 && part <= 9) axisHighlight[part - 7] = value;
    return before != value;
}

void CameraControl::Resize(float length)
{
    if (length == size) return;
    size = length;
    geometryDirty = true;
}

void CameraControl::BuildGeometry()
{
    const float s = size;
    points.resize(36);
    size_t n = 0;
    // Shaft from `from` to the tip, then two barbs from the tip back to 0.8 s
    // along the shaft and 0.2 s aside.
    auto arrow = [&](const Point3& from, const Point3& direction, const Point3& aside) {
        const Point3 tip = from + direction * s;
        const Point3 back = from + direction * (0.8f * s);
        points[n++] = from, points[n++] = tip;
        points[n++] = tip, points[n++] = back + aside * (0.2f * s);
        points[n++] = tip, points[n++] = back - aside * (0.2f * s);
    };
    // The start points do not scale with the size. At size 20 this arrow runs from x = -11 to -31,
    // and its barbs end at x = -27, 4 units to either side.
    arrow({-11, 0, 0}, {-1, 0, 0}, {0, 1, 0});
    arrow({11, 0, 0}, {1, 0, 0}, {0, 1, 0});
    arrow({0, -11, 0}, {0, -1, 0}, {1, 0, 0});
    arrow({0, 11, 0}, {0, 1, 0}, {1, 0, 0});
    arrow({0, 0, -51}, {0, 0, -1}, {1, 0, 0});
    arrow({0, 0, 1}, {0, 0, 1}, {1, 0, 0});
    geometryDirty = false;
}

void CameraControl::DrawAndDrag(Draw3D* drawer, ViewProjection*)
{
    if (!drawer) return;
    if (geometryDirty) BuildGeometry();
    WidgetPickScope scope(drawer, owner, InWidgetPickPass(pickPass));
    const uint32_t axisColours[3] = {0x00FF00, 0xFF0000, 0xFF00FF};
    for (int axis = 0; axis < 3; axis++) {
        scope.SetPart(7 + axis, true);
        // Highlight takes precedence over emphasis, and emphasis over the axis's own colour.
        drawer->SetColourAlt(axisHighlight[axis]  ? 0x00FFFF
                             : axisEmphasis[axis] ? colour
                                                  : axisColours[axis]);
        // Six segments per axis: its two arrows.
        for (int segment = 0; segment < 6; segment++) {
            // The last segment, axis 2 and segment 5, gives 34, so its end is point 35, the last
            // in the list.
            const size_t i = size_t(axis * 12 + segment * 2);
            drawer->MoveToV(&points[i]);
            drawer->LineToV(&points[i + 1]);
        }
    }
}
