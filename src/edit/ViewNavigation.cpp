// Zooming and framing a pane. Each operation writes through to the project's
// stored view and updates the matrices.
#include "edit/ViewPane.h"
#include "model/EditableScreen.h"

#include <algorithm>
#include <cmath>

void ViewPane::Zoom(float factor)
{
    // A factor below 1 magnifies in both cases, by shrinking the view size or narrowing the field
    // of view.
    if (!view.perspective) {
        SetViewSize(view.size * factor);
    } else {
        float fov = view.fov * factor;
        const float whole = std::round(fov);
        // Pulls a result such as 45.004 back to 45, so rounding errors do not pile up over
        // repeated zooms.
        if (std::fabs(fov - whole) < 0.01f) fov = whole;
        SetFOV(fov);
    }
    UpdateMatrices();
}

void ViewPane::Dolly(float factor)
{
    // The centre stays put and the eye slides along its line to it; a factor of 0.5 halves the
    // distance.
    SetEye(view.center + (view.eyepoint - view.center) * factor);
    UpdateMatrices();
}

void ViewPane::ZoomAt(int x, int y, bool dolly, float factor)
{
    if (view.perspective) {
        // Cursor offset from the pane's middle in pixels: left 100, right 500 and x 350 give dx =
        // 50.
        const int dx = x - left - (right - left) / 2, dy = y - bottom - (top - bottom) / 2;
        Point3 c = view.center;
        if (MovePointByScreenDelta(c, float(dx), float(dy), 0.0f)) {
            const Point3 offset = c - view.center;
            SetCenter(c);
            if (dolly) Dolly(factor);
            else Zoom(factor);
            SetCenter(view.center - offset * factor);
        } else if (dolly) {
            Dolly(factor);
        } else {
            Zoom(factor);
        }
    } else {
        const float width = float(right - left), height = float(top - bottom);
        if (width > 0.0f && height > 0.0f) {
            float distance = 0.0f;
            Point3 direction{0, 0, -1}, up{0, 1, 0};
            GetScreenAxes(distance, direction, up);
            const Point3 screenRight = Cross(direction, up);
            const float size = view.size;
            // The view size spans the pane's width, and the height gets its share by proportion.
            // With size 10 in a 400 by 200 pane, the top right corner is 5 right and 2.5 up.
            const Point3 o = screenRight * (((x - left) / width - 0.5f) * size) +
                             up * (((y - bottom) / height - 0.5f) * size * height / width);
            // Centre and eye shift together, so the viewing direction does not turn.
            SetCenter(view.center + o);
            SetEye(view.eyepoint + o);
            Zoom(factor);
            // Moving back by the scaled offset keeps the point under the cursor. With an offset of
            // 10 and a factor of 0.5 the centre ends 5 from the point, the same fraction of the
            // halved view.
            SetCenter(view.center - o * factor);
            SetEye(view.eyepoint - o * factor);
        } else {
            Zoom(factor);
        }
    }
    // Zoom and Dolly updated the matrices before the centre was moved back, so they are computed
    // again.
    UpdateMatrices();
}

void ViewPane::FrameBox(EditableScreen* document, int flag1, int flag2)
{
    if (!document) return;
    // 1. The contents' box in eye space.
    float box[6] = {0, 0, 0, 0, 0, 0};
    const int items = document->GetBounds(box, &modelView, 1, flag1, flag2);
    if (items < 1) {
        UpdateMatrices();
        return;
    }
    // 2. Widen a thin box to 1 about its centre.
    float extent[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    for (int i = 0; i < 2; i++) {
        // At least one extent must be positive: a single point keeps its zero size and reaches
        // step 6.
        if (extent[i] >= 0.0f && extent[i] < 1.0f && (extent[0] > 0.0f || extent[1] > 0.0f)) {
            const float mid = (box[i] + box[i + 3]) / 2.0f;
            box[i] = mid - 0.5f, box[i + 3] = mid + 0.5f;
            extent[i] = 1.0f;
        }
    }
    // 3. Its diagonal and centre in the world.
    const float diagonal = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1]);
    Float4x4 toWorld;
    bool invertible = false;
    modelView.Inverse(toWorld, &invertible);
    const Point3 eyeCentre{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const Point3 c = toWorld.TransformPoint(eyeCentre);
    if (diagonal > 0.0f && invertible) {
        if (view.perspective) {
            // 4. Far enough back that the diagonal fills the view.
            Point3 d = view.eyepoint - view.center;
            if (d.LengthSquared() > 1e-20f) d = d * (1.0f / d.Length());
            // Half the diagonal times fovCot, plus 5 percent: a diagonal of 10 and a fovCot of 2
            // give 10.5.
            const float distance = view.fovCot * 0.5f * diagonal * 1.05f;
            viewDistance = distance;
            SetCenter(c);
            // Half the depth is added so that the distance counts from the box's near side, not
            // its centre.
            SetEye(c + d * (distance + extent[2] / 2.0f));
        } else {
            // 5. Wide enough for both extents, with a margin.
            const float width = float(right - left), height = float(top - bottom);
            const float aspect = height > 0.0f ? width / height : 1.0f;
            // The view size is a width, so the height is converted: a 3 by 4 box at aspect 2 needs
            // max(3, 8) = 8, or 9.6 with the margin.
            const float size = std::max(extent[0], extent[1] * aspect);
            // The eye moves first because its shift is measured from the old centre.
            SetEye(view.eyepoint + (c - view.center));
            SetCenter(c);
            SetViewSize(size * 1.2f);
        }
    } else if (diagonal == 0.0f && flag2 && invertible) {
        // 6. A single point: centred, the eye keeping its offset.
        SetEye(view.eyepoint + (c - view.center));
        SetCenter(c);
    }
    UpdateMatrices();
}
