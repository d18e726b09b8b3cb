/*
 * Draws a wireframe box slightly larger than the given bounds, as two closed loops at the x ends
 * joined by four edges, with lighting off meanwhile.
 */
#include "draw/SelectionBox.h"

#include "draw/DrawerRoles.h"

void DrawSelectionBox(Draw3D* drawer, const Point3& min, const Point3& max, uint32_t colour)
{
    if (!drawer) return;
    Point3 lo = min, hi = max;
    for (int axis = 0; axis < 3; axis++) {
        // Taken from the original bounds, so both ends grow equally: 0 to 10 becomes -0.2 to 10.2.
        // An axis without extent stays flat.
        const float margin = (max[axis] - min[axis]) * 0.02f;
        lo[axis] -= margin;
        hi[axis] += margin;
    }
    const bool lighting = drawer->SetLighting(false);
    drawer->SetLineWidth(theDrawers.lineWidth);
    drawer->SetColourAlt(colour);
    // The faces at the minimum and the maximum x as closed loops.
    for (float x : {lo.x, hi.x}) {
        drawer->MoveTo(x, lo.y, lo.z);
        drawer->LineTo(x, hi.y, lo.z);
        drawer->LineTo(x, hi.y, hi.z);
        drawer->LineTo(x, lo.y, hi.z);
        drawer->LineTo(x, lo.y, lo.z);
    }
    // The four edges along x.
    for (float y : {lo.y, hi.y})
        for (float z : {lo.z, hi.z}) {
            drawer->MoveTo(lo.x, y, z);
            drawer->LineTo(hi.x, y, z);
        }
    drawer->SetLighting(lighting);
    drawer->SetLineWidth(1.0f);
}
