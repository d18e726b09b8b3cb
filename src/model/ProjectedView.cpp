/*
 * Turns a view record and a pixel rectangle into the matrices and scalars that drawing and picking
 * use, loads them into a drawer, and moves the view to frame a document's contents.
 * ComputeMatrices has to run first, since SetupDrawer and FrameContents work with its results.
 * FrameContents measures through the current modelView but changes only the record and
 * viewDistance, so the matrices must be built again afterwards. The two also meet in viewDistance,
 * which limits the near plane of the next perspective projection.
 */
#include "model/ProjectedView.h"

#include "draw/DrawerRoles.h"
#include "model/EditableScreen.h"
#include "foundation/ProgramSwitches.h"

#include <algorithm>
#include <cmath>

ProjectedView::ProjectedView()
{
    view.Reset(1, VIEW_FRONT);
}

ProjectedView::~ProjectedView() = default;

void ProjectedView::ComputeMatrices(double outputAspect)
{
    // 1. Whatever put it there, a size the mappings would divide by is replaced.
    view.SetSize(view.size);

    // 2. The look-at: s, v and d are the eye's x, y and z axes in the world.
    Point3 d = view.eyepoint - view.center;
    // d points from the point of interest back to the eye, so the eye looks along its own negative
    // z.
    d.Normalize();
    Point3 u = view.up;
    u.Normalize();
    Point3 s = Cross(u, d);
    s.Normalize();
    // v is derived again from d and s, so the axes are perpendicular even when the record's up
    // vector leans. Up must not be parallel to d, or s has no direction.
    const Point3 v = Cross(d, s);
    const Point3& e = view.eyepoint;
    modelView.SetIdentity();
    const Point3 axes[3] = {s, v, d};
    for (int c = 0; c < 3; c++) {
        modelView.At(0, c) = axes[c].x;
        modelView.At(1, c) = axes[c].y;
        modelView.At(2, c) = axes[c].z;
        // Points are row vectors, so the translation sits in row 3. It takes the eye itself to the
        // origin.
        modelView.At(3, c) = -Dot(axes[c], e);
    }

    // 3. The scale k.
    const int32_t width = right - left, height = top - bottom;
    double k;
    if (view.camera) {
        k = 1.0;
        if (height > 0) {
            const double paneAspect = double(width) / double(height);
            // A pane wider than the image is limited by its height. For 800 x 300 pixels and an
            // output aspect of 4:3, k is 2.667 / 1.333 = 2, and the image takes the middle 400
            // pixels.
            if (paneAspect > outputAspect) k = paneAspect / outputAspect;
        }
        view.size = float(k);
    } else if (view.perspective) {
        view.size = 1.0f;
        k = 1.0;
    } else {
        k = view.size;
    }

    // 4. The aspect.
    double a = 0.75;
    // Counts one pixel more each way, as the half sizes below do: 399 x 299 gives 300 / 400 =
    // 0.75.
    if (width > 0 && height > 0) a = double(height + 1) / double(width + 1);

    // 5. The projection.
    projection.SetIdentity();
    if (!view.perspective) {
        // k is the world width shown: with k = 200 and a = 0.75, x from -100 to 100 and y from -75
        // to 75 map to -1 to 1.
        const double w = k / 2.0, h = w * a;
        projection.At(0, 0) = float(1.0 / w);
        projection.At(1, 1) = float(1.0 / h);
        // Eye depths from -2500 to 2500 map into -1 to 1, so things behind the eye still fall in
        // the depth range.
        projection.At(2, 2) = -0.0004f;
    } else {
        const double n = std::min(50.0, double(viewDistance)), f = 10000.0;
        // n cancels out of the x and y scales, so moving the near plane changes depth values but
        // not the size of the picture.
        const double r = n * k / view.fovCot, t = r * a;
        projection.At(0, 0) = float(n / r);
        projection.At(1, 1) = float(n / t);
        projection.At(2, 2) = float(-(f + n) / (f - n));
        projection.At(2, 3) = -1.0f;
        projection.At(3, 2) = float(-2.0 * f * n / (f - n));
        projection.At(3, 3) = 0.0f;
    }

    // 6. The pixel matrix: w/k pixels per unit about the point of interest.
    const double w = width != 0 ? width : 1;
    const Point3 p = modelView.TransformPoint(view.center);
    const double scale = w / k;
    pixelMatrix.SetIdentity();
    pixelMatrix.At(0, 0) = pixelMatrix.At(1, 1) = pixelMatrix.At(2, 2) = float(scale);
    // Puts the point of interest at the middle of the rectangle. With k = 200 and a width of 400
    // the scale is 2, and a point 10 units to its right lands 20 pixels further right.
    pixelMatrix.At(3, 0) = float((0.5 - p.x / k) * w + left);
    pixelMatrix.At(3, 1) = float(height / 2.0 - p.y * scale + bottom);

    // 7. Half sizes and centre.
    halfWidth = centerX = (width + 1) / 2.0f;
    halfHeight = centerY = (height + 1) / 2.0f;

    // What the drawers and pickers read.
    perspective = view.perspective;
    projectionScale = view.fovCot;
    nearDistance = -view.znear;
    viewportScale = halfWidth;
    viewportOffset = {centerX, centerY};
    heightPixels = height;
}

void ProjectedView::SetupDrawer(Draw3D* drawer, const ViewOptions& options)
{
    if (!drawer) return;
    // These switches are shared by the whole program and hold the options of the last view set up,
    // so each view needs this call before it draws.
    ViewOptions& switches = theViewOptions.drawing;
    switches.textures = options.textures;
    switches.mipMaps = options.mipMaps;
    switches.transparency = options.transparency;
    switches.shadows = options.shadows;
    switches.antiAliased = options.antiAliased;
    switches.option5 = options.option5;
    switches.fog = options.fog;
    switches.backside = options.backside;
    theDrawers.showTextures = options.textures;
    ShowShadows = options.shadows;
    DrawBackSides = options.backside;
    drawer->SetBlend(options.transparency);
    theDrawers.markSize = theGuiOptions.MarkerSize();
    theDrawers.lineWidth = theGuiOptions.WireWidth();
    drawer->SetPointSize(theDrawers.markSize);
    drawer->SetLineWidth(theDrawers.lineWidth);
    const DrawRect r = DrawerViewport();
    // The rectangle excludes its right and top, while the viewport takes the last pixel: 0 to 400
    // becomes 0 to 399.
    drawer->SetViewport(r.left, r.bottom, r.right - 1, r.top - 1);
    SetupDrawer(this, drawer, 0);
}

DrawRect ProjectedView::DrawerViewport() const
{
    return DrawRect{left, bottom, right, top};
}

FrameView ProjectedView::GetFrameView() const
{
    FrameView f;
    f.x0 = left, f.y0 = bottom;
    f.x1 = right, f.y1 = top;
    f.scale = view.perspective ? 1.0f : view.size;
    if (view.camera) f.scale = view.size;
    // The same limit as n in ComputeMatrices, so the drawer and the projection agree on the near
    // plane.
    f.nearDistance = std::min(50.0f, viewDistance);
    f.perspective = view.perspective;
    return f;
}

bool ProjectedView::FrameContents(EditableScreen* document, int selectedComponents, int selectedElements)
{
    if (!document) return false;
    // 1. The contents' box in eye space.
    float box[6] = {0, 0, 0, 0, 0, 0};
    if (document->GetBounds(box, &modelView, 1, selectedComponents, selectedElements) < 1) return false;
    // 2. Widen a thin box to 1 about its centre.
    float extent[3] = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
    for (int i = 0; i < 2; i++) {
        // A line is widened but a point is not: extents 0 x 5 become 1 x 5, while 0 x 0 stays for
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
            // At this distance half the visible width is distance / fovCot, or 0.525 of the
            // diagonal, which leaves a 5 % margin. With fovCot 2 and a diagonal of 100 the
            // distance is 105.
            const float distance = view.fovCot * 0.5f * diagonal * 1.05f;
            viewDistance = distance;
            view.center = c;
            // Half the depth is added so that the distance counts from the box's front face, not
            // its centre.
            view.eyepoint = c + d * (distance + extent[2] / 2.0f);
        } else {
            // 5. Wide enough for both extents, with a margin.
            const float width = float(right - left), height = float(top - bottom);
            const float aspect = height > 0.0f ? width / height : 1.0f;
            // The height is turned into the width that shows it: in a 400 x 200 pane, extents 100
            // x 80 need max(100, 160) = 160, and 192 with the margin.
            const float size = std::max(extent[0], extent[1] * aspect);
            // The eye moves before the centre is overwritten, because the shift needs the old
            // centre.
            view.eyepoint = view.eyepoint + (c - view.center);
            view.center = c;
            view.SetSize(size * 1.2f);
        }
        return true;
    }
    if (diagonal == 0.0f && selectedElements && invertible) {
        // 6. A single point: centred, the eye keeping its offset.
        view.eyepoint = view.eyepoint + (c - view.center);
        view.center = c;
        return true;
    }
    return false;
}
