// The aids a pane draws over its scene: frame, name labels, axis cross,
// point-of-interest sign, rotate guide, camera frame and overlay track ball.
// Pixel positions are graphics-window pixels with y counted from the bottom.
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "model/EditingSettings.h"
#include "draw/TrackBall.h"
#include "edit/base/ViewPane.h"
#include "model/EditableScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The width that the guide, the point-of-interest sign, the camera frame and the overlay ball are
// drawn with. It is read from the options at each drawing, so a changed setting shows at the next
// redraw, and each user sets the width back to 1 afterwards because the drawer keeps it.
float ThickLineWidth()
{
    return theGuiOptions.WireWidth();
}

}  // namespace

// Turns the pane's rectangle into the guide's centre, radius, handle positions and a quarter
// circle of offsets. DrawArcRotateCircle and HitArcRotateGuide both read these fields, so what is
// drawn and what is hit stay the same shape.
void ViewPane::LayOutArcRotateGuide()
{
    const int32_t width = right - left, height = top - bottom;
    guideWidth = width;
    guideHeight = height;
    guideCenterX = (left + right) / 2;
    guideCenterY = (bottom + top) / 2;
    // Three eighths of the shorter side, multiplied before the integer division: an 800 x 600 pane
    // gives 600 * 3 / 8 = 225, leaving 75 pixels between circle and edge above and below.
    guideRadius = std::min(width, height) * 3 / 8;
    // A shorter side under 54 pixels (53 * 3 / 8 = 19) gets no guide. The size and the small
    // radius are already stored, so the drawing sees them and stops too.
    if (guideRadius < 20) return;
    const int32_t r = guideRadius;
    guideLeftX = guideCenterX - r;
    guideBottomY = guideCenterY - r;
    guideRightX = guideCenterX + r;
    guideTopY = guideCenterY + r;
    // Seventeen points span 0 to 90 degrees in 16 steps, as offsets from the centre. With radius
    // 225, point 8 lies at 45 degrees and is stored as (159, 159), the fraction of 159.09 being
    // cut off.
    for (int i = 0; i <= 16; i++) {
        const double a = i * M_PI / 32.0;
        guideQuarter[i][0] = int32_t(std::trunc(r * std::cos(a)));
        guideQuarter[i][1] = int32_t(std::trunc(r * std::sin(a)));
    }
}

void ViewPane::DrawArcRotateCircle(Draw3D* drawer, uint32_t colour)
{
    if (!drawer) return;
    // The layout is kept until the width or height differs from the one it was made for, which
    // spares the sines and cosines on most redraws.
    if (right - left != guideWidth || top - bottom != guideHeight) LayOutArcRotateGuide();
    if (guideRadius < 20) return;
    drawer->SetLineWidth(ThickLineWidth());
    drawer->SetColourAlt(colour);
    const int32_t cx = guideCenterX, cy = guideCenterY;
    const int32_t handles[4][2] = {{cx, guideBottomY}, {guideLeftX, cy}, {cx, guideTopY}, {guideRightX, cy}};
    // Squares reaching 5 pixels to each side of the four points where the circle meets its axes,
    // the same reach that HitArcRotateGuide accepts.
    for (const auto& h : handles) drawer->FrameRect2D(h[0] - 5, h[1] - 5, h[0] + 5, h[1] + 5);
    const int signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // One stored quarter makes the whole circle: the sign pairs mirror it into the four quadrants.
    // Each arc starts with its own move, since the end of one arc is not the start of the next.
    for (const auto& s : signs) {
        drawer->MoveTo2D(cx + s[0] * guideQuarter[0][0], cy + s[1] * guideQuarter[0][1]);
        for (int i = 0; i <= 16; i++) drawer->LineTo2D(cx + s[0] * guideQuarter[i][0], cy + s[1] * guideQuarter[i][1]);
    }
    drawer->SetLineWidth(1.0f);
}

int ViewPane::HitArcRotateGuide(int x, int y) const
{
    const int cx = guideCenterX, cy = guideCenterY;
    // A squared distance below 26 means at most 5 pixels off (25 passes, 36 does not), without
    // taking an absolute value.
    auto near = [](int a, int b) { return (a - b) * (a - b) < 26; };
    // The handles are tested before the circle because they straddle it: half of each square lies
    // outside and would otherwise answer 3, the other half 0.
    if (near(y, cy) && (near(x, guideLeftX) || near(x, guideRightX))) return 1;
    if (near(x, cx) && (near(y, guideTopY) || near(y, guideBottomY))) return 2;
    const long dx = x - cx, dy = y - cy;
    // Compared as squares, so no root is needed. A point exactly on the circle counts as inside.
    return dx * dx + dy * dy > long(guideRadius) * guideRadius ? 3 : 0;
}

// The label's box starts at the same 15 and 20 pixel offsets as DrawViewNameLabel. The width is
// the one stored by the last drawing, so before the first one only the column at left + 15
// answers.
bool ViewPane::HitViewLabel(int x, int y) const
{
    return x >= left + 15 && x <= left + 15 + labelWidth && y >= top - 20 && y <= top - 10;
}

void ViewPane::DrawPaneFrame(Draw3D* drawer) const
{
    if (!drawer) return;
    drawer->SetColourAlt(0xD2D2D2);
    drawer->MoveTo2D(left, bottom);
    // Right and top lie one past the last pixel, hence the - 1: a pane from 0 to 400 has its right
    // edge drawn at 399, inside its own rectangle.
    drawer->LineTo2D(left, top - 1);
    drawer->LineTo2D(right - 1, top - 1);
    drawer->LineTo2D(right - 1, bottom);
    drawer->LineTo2D(left, bottom);
}

void ViewPane::DrawPOIMarker(Draw3D* drawer) const
{
    if (!drawer) return;
    drawer->SetLineWidth(ThickLineWidth());
    drawer->SetColourAlt(0x00FF00);
    const Point3& c = view.center;
    // The arms are 30 world units long from the view's centre, not pixels, so they grow and shrink
    // with the zoom. The marker therefore has to be drawn in the pane's 3D frame, not between
    // Begin2D and End2D.
    const Point3 ends[3] = {c + Point3{30, 0, 0}, c + Point3{0, 30, 0}, c + Point3{0, 0, 30}};
    for (const Point3& e : ends) {
        drawer->MoveToV(&c);
        drawer->LineToV(&e);
    }
    drawer->SetLineWidth(1.0f);
}

void ViewPane::DrawOverlayObject(Draw3D* drawer)
{
    if (!drawer || !overlay) return;
    drawer->SetLineWidth(ThickLineWidth());
    drawer->PushMatrix();
    // The ball is drawn about its own origin, and the translation carries it to the view's centre.
    // The push and pop keep the shift from reaching whatever is drawn next.
    drawer->TranslateV(&view.center);
    overlay->DrawAndDrag(drawer, this);
    drawer->PopMatrix();
    drawer->SetLineWidth(1.0f);
}

void ViewPane::DrawViewNameLabel(Draw3D* drawer, const char* text, uint32_t colour)
{
    if (!drawer || !text) return;
    // The shadow comes first, one pixel right and down, so that the coloured text covers it where
    // the two overlap.
    const BitmapText texts[2] = {{left + 16, top - 21, theViewPanes.labelShadowColour, false, text},
                                 {left + 15, top - 20, colour, false, text}};
    DrawOverlayTexts(drawer, texts, 2);
    const int width = drawer->GetTextExtent(text);
    // The width is kept for HitViewLabel. When the drawer gives no positive extent the overlay
    // text's own width is used, and when that fails too the former width stays.
    if (width > 0) labelWidth = width;
    else if (const int drawn = *text ? OverlayTextWidth(drawer, text) : 0; drawn > 0) labelWidth = drawn;
}

void ViewPane::DrawRightLabel(Draw3D* drawer, const char* text, uint32_t colour) const
{
    if (!drawer || !text) return;
    const int width = drawer->GetTextExtent(text);
    // The text is placed by its width so that it ends 15 pixels from the right edge, mirroring the
    // name label's distance from the left.
    const BitmapText texts[2] = {{right - width - 16, top - 21, theViewPanes.labelShadowColour, false, text},
                                 {right - width - 15, top - 20, colour, false, text}};
    DrawOverlayTexts(drawer, texts, 2);
}

void ViewPane::DrawAxisIndicator(Draw3D* drawer, const char* horizontalName, const char* verticalName,
                                 uint32_t horizontalColour, uint32_t verticalColour, bool flipHorizontal,
                                 bool flipVertical) const
{
    if (!drawer) return;
    // A flipped arm runs toward the pane's edge, so the corner moves 34 pixels inward to make
    // room. Unflipped, the arm covers left + 21 to left + 41 with its letter at left + 51;
    // flipped, it covers left + 55 back to left + 35 with the letter at left + 18.
    const int x0 = left + 21 + (flipHorizontal ? 34 : 0);
    const int y0 = bottom + 19 + (flipVertical ? 34 : 0);
    const uint32_t shadow = theViewPanes.labelShadowColour;
    // First the shadow at the corner, then the colours one pixel left and up.
    // The letters lie clear of the lines, so they are drawn after all four
    // lines, in one go.
    BitmapText letters[4];
    // Two passes of at most two names fill at most the four entries of the array. An empty or null
    // name takes no entry.
    int count = 0;
    for (int pass = 0; pass < 2; pass++) {
        const int x = x0 - pass, y = y0 + pass;
        const uint32_t h = pass ? horizontalColour : shadow, v = pass ? verticalColour : shadow;
        drawer->SetColourAlt(h);
        drawer->MoveTo2D(x, y);
        drawer->LineTo2D(flipHorizontal ? x - 20 : x + 20, y);
        drawer->SetColourAlt(v);
        drawer->MoveTo2D(x, y);
        drawer->LineTo2D(x, flipVertical ? y - 20 : y + 20);
        if (horizontalName && *horizontalName)
            letters[count++] = {flipHorizontal ? x - 37 : x + 30, y - 5, h, false, horizontalName};
        if (verticalName && *verticalName)
            letters[count++] = {x - 5, flipVertical ? y - 37 : y + 30, v, false, verticalName};
    }
    DrawOverlayTexts(drawer, letters, count);
    // The colour is left as the lines and letters one by one left it.
    if (count == 0 || letters[count - 1].colour != verticalColour) drawer->SetColourAlt(verticalColour);
}

namespace {
// The smallest rectangle holding both. Boxes without width or height, such as a single line, still
// count with their position.
DrawRect Union(const DrawRect& a, const DrawRect& b)
{
    return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}
} // namespace

// The offsets must stay equal to those in DrawViewNameLabel, shadow and text alike, or the grid
// labels would keep clear of the wrong place.
DrawRect ViewPane::ViewNameLabelBox(Draw3D* drawer, const char* text) const
{
    return Union(OverlayTextBox(drawer, left + 16, top - 21, text), OverlayTextBox(drawer, left + 15, top - 20, text));
}

DrawRect ViewPane::AxisIndicatorBox(Draw3D* drawer, const char* horizontalName, const char* verticalName,
                                    bool flipHorizontal, bool flipVertical) const
{
    // As DrawAxisIndicator draws it: both passes, their lines and names.
    const int x0 = left + 21 + (flipHorizontal ? 34 : 0);
    const int y0 = bottom + 19 + (flipVertical ? 34 : 0);
    // Starts as the single corner point and grows from there. With left and bottom 0 and no flips,
    // the lines of both passes give x 20 to 41 and y 19 to 40 before the names are added.
    DrawRect box{x0, y0, x0, y0};
    for (int pass = 0; pass < 2; pass++) {
        const int x = x0 - pass, y = y0 + pass;
        // A flipped line runs backwards from the corner, so its ends are swapped here to keep left
        // at or below right; the vertical line below does the same.
        box = Union(box, {flipHorizontal ? x - 20 : x, y, flipHorizontal ? x : x + 20, y});
        box = Union(box, {x, flipVertical ? y - 20 : y, x, flipVertical ? y : y + 20});
        if (horizontalName && *horizontalName)
            box = Union(box, OverlayTextBox(drawer, flipHorizontal ? x - 37 : x + 30, y - 5, horizontalName));
        if (verticalName && *verticalName)
            box = Union(box, OverlayTextBox(drawer, x - 5, flipVertical ? y - 37 : y + 30, verticalName));
    }
    return box;
}

void ViewPane::DrawCameraFrame(Draw3D* drawer, int outputWidth, int outputHeight, uint32_t colour) const
{
    // Written as a negated comparison so that a size that is not a number is turned away along
    // with zero and negative ones, before the division by it.
    if (!drawer || outputWidth <= 0 || outputHeight <= 0 || !(view.size > 0.0f)) return;
    // These locals are in pixels and hide the pane's members of the same names. A 400 x 300 pane
    // at size 1 with a 640 x 480 output gives 200 and 150; size 2 halves both.
    const double halfWidth = (right - left) / 2.0 / view.size;
    const double halfHeight = halfWidth * outputHeight / outputWidth;
    const int cx = (left + right) / 2, cy = (bottom + top) / 2;
    // The outline is drawn 2 pixels inside the computed edges, so that it stays visible when the
    // output fills the pane: 2 to 398 in a pane 400 wide.
    const int x0 = int(cx - halfWidth) + 2, x1 = int(cx + halfWidth) - 2;
    const int y0 = int(cy - halfHeight) + 2, y1 = int(cy + halfHeight) - 2;
    drawer->SetLineWidth(ThickLineWidth());
    drawer->SetColourAlt(colour);
    drawer->FrameRect2D(x0, y0, x1, y1);
    drawer->SetLineWidth(1.0f);
}

void ViewPane::UpdateOverlayTrackBall()
{
    // The ball is made on the first call and kept; size and orientation are set anew on each call.
    // It holds a plain pointer to this pane, so it cannot be shared with another one.
    if (!overlay) {
        auto ball = std::make_unique<TrackBall>();
        ball->owner = this;
        ball->pickPass = 14;
        // The two setters number the parts differently: pickable takes the part less 4, visible
        // the part less 1. Parts 7 to 9 thus become pickable indexes 3 to 5, and parts 4 to 11
        // visible indexes 3 to 10.
        ball->SetPartPickable(false, 10 - 4);
        ball->SetPartPickable(false, 11 - 4);
        for (int part = 7; part <= 9; part++) ball->SetPartPickable(true, part - 4);
        for (int part = 4; part <= 11; part++) ball->SetPartVisible(true, part - 1);
        const uint32_t colours[3] = {0x00FF00, 0xFF0000, 0xFF00FF};
        for (int i = 0; i < 3; i++) ball->rings[i].colour = ball->handles[i].colour = colours[i];
        overlay = std::move(ball);
    }
    // The cast is unchecked, so nothing but a TrackBall may be put into the pane's overlay.
    auto* ball = static_cast<TrackBall*>(overlay.get());
    // The radius in pixels, bounded by both sides: 800 x 600 gives min(480, 480) / 2 = 240.
    // Multiplied by the world length of a pixel at the centre, it keeps the ball the same size on
    // screen at any zoom.
    const float pixels = std::min(0.6f * (right - left), 0.8f * (top - bottom)) / 2.0f;
    ball->SetSize(pixels * PixelWorldLength(view.center));
    Quaternion orientation;
    if (CoordinateSystem == COORDINATES_SCREEN) GetOrientation(orientation);
    ball->SetOrientation(orientation);
    ball->SetReferenceOrientation({0, 0, 0, 1});
}

// --- Everything besides the scene -------------------------------------------------------

void ViewPane::GetOverlayPane(OverlayPane& out) const
{
    out.rect = {left, bottom, right, top};
    out.scale = view.size;
    out.viewType = view.viewType;
    out.perspective = view.perspective;
    out.modelView = modelView;
    // One scale for x and y: the projection's y is brought to the x scale.
    out.projection = projection;
    // Clip y is normally scaled by half the height. Folding the ratio into the projection lets
    // halfWidth serve both axes: for 800 x 600, k is 0.75 and 0.75 * 400 gives the 300 that y
    // needs. Vectors are rows, so column 1 makes y.
    if (halfWidth > 0.0f) {
        const float k = halfHeight / halfWidth;
        for (int r = 0; r < 4; r++) out.projection.At(r, 1) *= k;
    }
    out.viewportScale = halfWidth;
    out.viewportOffset = {centerX, centerY};
    const float midX = (left + right) / 2.0f, midY = (bottom + top) / 2.0f;
    // The edge midpoints go out in the order left, right, bottom, top.
    const float xs[4] = {float(left), float(right), midX, midX};
    const float ys[4] = {midY, midY, float(bottom), float(top)};
    for (int i = 0; i < 4; i++) {
        Point3 p = view.center;
        ScreenToWorld(p, xs[i], ys[i]);
        out.edgeMidpoints[i] = p;
    }
}

void ViewPane::DrawAnnotations(Draw3D* drawer, bool grid)
{
    if (!drawer) return;
    OverlayPane overlayPane;
    GetOverlayPane(overlayPane);
    // The former lighting state is kept and put back at the end, as the grid, axes and labels are
    // drawn unlit.
    const bool lighting = drawer->SetLighting(false);
    // In the pane's 3D frame: the grid and the world axes.
    GridSpec gridLines;
    // The grid is computed once here and used again for the labels in the 2D part, so lines and
    // labels agree.
    if (grid) {
        ComputeGridSpec(&gridLines, overlayPane, GridSpacing);
        DrawGridLines(gridLines, drawer);
    }
    DrawAxes(drawer);
    // The axis cross of the six axis views: the world axes nearest screen
    // right and screen up, flipped when they point the other way.
    static const char* const names[3] = {"X", "Y", "Z"};
    static const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const bool axisCross = !view.perspective && view.viewType >= VIEW_FRONT && view.viewType <= VIEW_BOTTOM;
    bool flipH = false, flipV = false;
    int h = 0, v = 1;
    if (axisCross) {
        // Picks the component of largest size, ties going to X before Y before Z, and reports its
        // sign. An axis of (0, 0, -1) gives index 2 and negative, so Z is shown flipped.
        auto dominant = [](const Point3& axis, bool* negative) {
            const float a[3] = {std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)};
            const int i = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
            *negative = (i == 0 ? axis.x : i == 1 ? axis.y : axis.z) < 0.0f;
            return i;
        };
        Float4x4 r;
        GetInverseRotation(r);
        h = dominant({r.At(0, 0), r.At(0, 1), r.At(0, 2)}, &flipH);
        v = dominant({r.At(1, 0), r.At(1, 1), r.At(1, 2)}, &flipV);
    }
    // In the pane's pixels: grid labels (clear of the name and the axis
    // cross), frame, name and axis cross.
    drawer->Begin2D(left, bottom, right, top);
    if (grid) {
        // The boxes must be listed before DrawGridLabels runs, although the name and the cross
        // themselves are drawn after it.
        overlayPane.keepClear.push_back(ViewNameLabelBox(drawer, GetName()));
        if (axisCross) overlayPane.keepClear.push_back(AxisIndicatorBox(drawer, names[h], names[v], flipH, flipV));
        DrawGridLabels(gridLines, drawer, overlayPane);
    }
    DrawPaneFrame(drawer);
    DrawViewNameLabel(drawer, GetName(), 0xFFFFFF);
    if (axisCross) DrawAxisIndicator(drawer, names[h], names[v], colours[h], colours[v], flipH, flipV);
    drawer->End2D();
    drawer->SetLighting(lighting);
}

void ViewPane::DrawDocument(Draw3D* drawer, EditableScreen* document, bool grid)
{
    if (!drawer) return;
    // The matrices come first, since the drawer's setup and the frame view are taken from this
    // pane.
    UpdateMatrices();
    SetupDrawer(drawer, theViewOptions.workspace);
    const FrameView frame = GetFrameView();
    drawer->BeginFrame(&frame);
    if (document) {
        PassContext context;
        // The scope ends with this block, so the annotations are drawn outside it. Without a
        // document the pane still gets its frame and annotations.
        const Draw3D::PassScope passScope(drawer);
        context.view = this;
        context.drawnDocument = context.editedDocument = document;
        context.clay = clay;
        document->DrawInPasses(drawer, &context, shading);
    }
    DrawAnnotations(drawer, grid);
    drawer->EndFrame();
}
