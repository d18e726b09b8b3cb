/*
 * Projects world points into a pane and draws its overlays there: text, the grid with its labels,
 * origin and axis lines, and a few coloured shapes. ComputeGridSpec turns the pane's edges and
 * theGridOptions into a GridSpec, which DrawGridLines and DrawGridLabels then read, so it has to
 * run before them. DrawGridLabels first decides which labels fit and then hands them over in one
 * batch. The text helpers try the drawer's bitmap text and fall back on its raster text.
 */
#include "draw/ViewOverlays.h"

#include "draw/DrawerRoles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Shared by computing and drawing: a new spacing or label switch takes effect at the next
// ComputeGridSpec, whereas the colours are read at each draw.
GridOptions theGridOptions;

namespace {

void SetAxis(Point3& p, int axis, float value)
{
    if (axis == 0) p.x = value;
    else if (axis == 1) p.y = value;
    else p.z = value;
}

float AxisOf(const Point3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

void Ordered(int32_t& low, int32_t& high)
{
    if (low > high) std::swap(low, high);
}

// A grid coordinate as the labels show it, leading blanks removed.
std::string GridLabelText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, std::fabs(value) < 1000.0 ? "%15.4f" : "%15.3f", value);
    const char* p = text;
    while (*p == ' ') p++;
    return p;
}

} // namespace

bool OverlayPane::Project(const Point3& p, float* x, float* y) const
{
    // Points are row vectors with the translation in elements 12 to 15, so the model-view comes
    // first in the product.
    const Float4x4 m = Float4x4::Multiply(modelView, projection);
    const float* a = m.m;
    const double cx = p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12];
    const double cy = p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13];
    const double cw = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
    // A w of zero or less puts the point at or behind the eye, where the divide would fail or
    // mirror it. NaN is refused too, and x and y stay untouched.
    if (!(cw > 0.0)) return false;
    *x = static_cast<float>(std::trunc(cx / cw * viewportScale + viewportOffset.x + rect.left));
    *y = static_cast<float>(std::trunc(cy / cw * viewportScale + viewportOffset.y + rect.bottom));
    // By now x and y have been written, even when the answer is false.
    return std::isfinite(*x) && std::isfinite(*y);
}

int DrawOverlayText(Draw3D* drawer, int x, int y, const char* text, bool vertical)
{
    if (!drawer || !text || !*text) return 0;
    drawer->MoveTo2D(x, y);
    // A width of zero or less counts as not drawn, and the raster text below takes over, without
    // the vertical flag.
    if (const int width = drawer->DrawBitmapAlt(text, vertical); width > 0) return width;
    drawer->SetRasterPos2D(x, y);
    drawer->DrawText(text);
    return drawer->GetTextExtent(text);
}

void DrawOverlayTexts(Draw3D* drawer, const BitmapText* texts, int count)
{
    // If the drawer does not take the whole batch, the entries are drawn one by one in array
    // order, so a shadow must come before its text.
    if (!drawer || !texts || count <= 0 || drawer->DrawBitmapTexts(texts, count)) return;
    for (int i = 0; i < count; i++) {
        drawer->SetColourAlt(texts[i].colour);
        DrawOverlayText(drawer, texts[i].x, texts[i].y, texts[i].text, texts[i].vertical);
    }
}

int OverlayTextWidth(Draw3D* drawer, const char* text)
{
    if (!drawer || !text || !*text) return 0;
    // The same preference as in DrawOverlayText, so that the measured width belongs to the text
    // drawn.
    if (const int width = drawer->GetBitmapAltExtent(text); width > 0) return width;
    return drawer->GetTextExtent(text);
}

DrawRect OverlayTextBox(Draw3D* drawer, int x, int y, const char* text)
{
    // The labels' faces are about 11 pixels: capitals, digits and ascenders
    // take the baseline row and 8 above it, descenders 3 below.
    constexpr int kAbove = 8, kBelow = 3;
    const bool descends = text && std::strpbrk(text, "gjpqy,;()[]{}|@Q_") != nullptr;
    // Both edges belong to the box: width 30 at x = 10 covers 10 to 39. Missing or empty text
    // still gets one column.
    return {x, y - (descends ? kBelow : 0), x + std::max(OverlayTextWidth(drawer, text), 1) - 1, y + kAbove};
}

bool BoxesMeet(const DrawRect& a, const DrawRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// --- The grid -------------------------------------------------------------------------

double AutomaticGridSpacing(double c)
{
    // Finds a power of ten s at or below c, then returns a fraction of it, so that a positive c
    // spans 10 to 25 spacings. For c = 37, s is 10 and the spacing 2.5; for c = 70 it is 5.
    double s = 1.0;
    if (c < 1.0) {
        while (s > c) s /= 10.0;
    } else if (c > 10.0) {
        // The power of ten with s < c <= 10 s.
        s = std::pow(10.0, std::ceil(std::log10(c)) - 1.0);
        // log10 and pow can round across an exact power of ten; these two steps put s back in its
        // decade.
        if (c <= s) s /= 10.0;
        if (c > 10.0 * s) s *= 10.0;
    }
    if (c > 5.0 * s) return s / 2.0;
    if (c > 2.5 * s) return s / 4.0;
    return s / 10.0;
}

void GridRange(GridSpec* grid, float b, float t, float spacing, float l, float r)
{
    // Truncation goes towards zero, so the ordered range is widened by a line at each end to reach
    // past both edges whatever their sign. Edges of -7.3 and 12.1 with spacing 5 give -1 to 2,
    // then -2 to 3.
    grid->firstLow = static_cast<int32_t>(std::trunc(l / spacing));
    grid->firstHigh = static_cast<int32_t>(std::trunc(r / spacing));
    Ordered(grid->firstLow, grid->firstHigh);
    grid->firstLow--, grid->firstHigh++;
    grid->secondLow = static_cast<int32_t>(std::trunc(b / spacing));
    grid->secondHigh = static_cast<int32_t>(std::trunc(t / spacing));
    Ordered(grid->secondLow, grid->secondHigh);
    grid->secondLow--, grid->secondHigh++;
}

void ComputeGridSpec(GridSpec* grid, const OverlayPane& pane, float spacing)
{
    if (!grid) return;
    // A disabled spec keeps old values in its other fields, so readers must look at enabled first.
    if (pane.scale == 0.0f || std::isnan(pane.scale)) {
        grid->enabled = false;
        return;
    }
    grid->enabled = true;
    grid->labels = theGridOptions.labels;
    const float s = theGridOptions.automaticSpacing ? static_cast<float>(AutomaticGridSpacing(pane.scale)) : spacing;
    if (!(s > 0.0f) || !std::isfinite(s)) {
        grid->enabled = false;
        return;
    }
    const Point3& l = pane.edgeMidpoints[0];
    const Point3& r = pane.edgeMidpoints[1];
    const Point3& b = pane.edgeMidpoints[2];
    const Point3& t = pane.edgeMidpoints[3];
    switch (pane.viewType) {
    case 0:
    case 3:
        grid->letters[0] = 'X', grid->letters[1] = 'Y';
        GridRange(grid, b.y, t.y, s, l.x, r.x);
        break;
    case 1:
    case 2:
        grid->letters[0] = 'Z', grid->letters[1] = 'Y';
        GridRange(grid, b.y, t.y, s, l.z, r.z);
        break;
    case 4:
    case 5:
        grid->letters[0] = 'X', grid->letters[1] = 'Z';
        GridRange(grid, b.z, t.z, s, l.x, r.x);
        break;
    default:
        // An orthographic pane of another type gets a fixed 20 spacings each way, unlabelled. A
        // perspective pane keeps the ranges and letters already in the spec, so the caller must
        // have set them.
        if (!pane.perspective) {
            grid->firstLow = grid->secondLow = -20;
            grid->firstHigh = grid->secondHigh = 20;
            grid->letters[0] = 'X', grid->letters[1] = 'Z';
            grid->labels = false;
        }
        break;
    }
    grid->firstSpacing = grid->secondSpacing = s;
    Ordered(grid->firstLow, grid->firstHigh);
    Ordered(grid->secondLow, grid->secondHigh);
    grid->firstAxis = grid->letters[0] == ' ' ? 0 : grid->letters[0] - 'X';
    grid->secondAxis = grid->letters[1] == ' ' ? 0 : grid->letters[1] - 'X';
    const int a1 = grid->firstAxis, a2 = grid->secondAxis;
    // Clearing these leaves the third axis at zero, which puts the grid in a plane through the
    // origin.
    grid->firstStep = grid->secondStep = grid->start = grid->firstEnd = grid->secondEnd = Point3{};
    SetAxis(grid->firstStep, a1, s);
    SetAxis(grid->secondStep, a2, s);
    // For X from -2 to 3, Y from -1 to 4 and spacing 5, start is (-10, -5), firstEnd (-10, 20) and
    // secondEnd (15, -5). The first family's lines run from start to firstEnd, repeated by
    // firstStep.
    SetAxis(grid->start, a1, grid->firstLow * s);
    SetAxis(grid->start, a2, grid->secondLow * s);
    SetAxis(grid->firstEnd, a1, grid->firstLow * s);
    SetAxis(grid->firstEnd, a2, grid->secondHigh * s);
    SetAxis(grid->secondEnd, a1, grid->firstHigh * s);
    SetAxis(grid->secondEnd, a2, grid->secondLow * s);
}

void DrawGridLines(const GridSpec& grid, Draw3D* drawer)
{
    if (!drawer || !grid.enabled) return;
    const bool lighting = drawer->SetLighting(false);
    const uint32_t colour = theGridOptions.blackGrid ? 0x000000 : 0x666666;
    drawer->SetColourAlt(colour);
    auto family = [&](int low, int high, const Point3& from, const Point3& to, const Point3& step) {
        for (int i = low; i <= high; i++) {
            // Each line is a multiple of the step from the first one, so rounding does not add up
            // across the grid.
            const float k = static_cast<float>(i - low);
            const Point3 a = from + step * k, b = to + step * k;
            if (i == 0) drawer->SetColourAlt(0x999999);
            drawer->MoveToV(&a);
            drawer->LineToV(&b);
            if (i == 0) drawer->SetColourAlt(colour);
        }
    };
    family(grid.firstLow, grid.firstHigh, grid.start, grid.firstEnd, grid.firstStep);
    family(grid.secondLow, grid.secondHigh, grid.start, grid.secondEnd, grid.secondStep);
    drawer->SetLighting(lighting);
}

namespace {
// 1, 2, 5, 10, 20, 50, ...
int NextLabelStep(int k)
{
    int decade = 1;
    while (k >= decade * 10) decade *= 10;
    const int lead = k / decade;
    return lead < 2 ? 2 * decade : lead < 5 ? 5 * decade : 10 * decade;
}
} // namespace

int GridLabelStep(double d, bool firstFamily)
{
    // d is the pixels between neighbouring lines, and the answer k labels each kth one, or none
    // for 0. At d = 15 the first family labels every fifth line and the second every other, as
    // labels side by side need more room than stacked ones.
    if (firstFamily) {
        if (!(d > 7.0)) return 0;
        return d < 20.0 ? 5 : d < 40.0 ? 2 : 1;
    }
    if (!(d > 4.0)) return 0;
    return d < 15.0 ? 5 : d < 30.0 ? 2 : 1;
}

void DrawGridLabels(const GridSpec& grid, Draw3D* drawer, const OverlayPane& pane)
{
    if (!drawer || !grid.enabled || !grid.labels) return;
    const GridOptions& o = theGridOptions;
    const DrawRect& r = pane.rect;
    float ox = 0, oy = 0, sx = 0, sy = 0;
    if (!pane.Project(Point3{}, &ox, &oy)) return;

    // A label is shown whole or not at all: it stays inside the pane's frame
    // and off the places the pane's own labels and the other labels take.
    std::vector<DrawRect> taken = pane.keepClear;
    auto place = [&](const DrawRect& shadow, const DrawRect& text) {
        const DrawRect box{std::min(shadow.left, text.left), std::min(shadow.bottom, text.bottom),
                           std::max(shadow.right, text.right), std::max(shadow.top, text.top)};
        if (box.left <= r.left || box.right >= r.right - 1 || box.bottom < r.bottom || box.top >= r.top - 1)
            return false;
        // A pixel of space to the pane's own labels, none needed between two
        // grid labels' shadows.
        for (const DrawRect& other : pane.keepClear)
            if (BoxesMeet(box, {other.left - 1, other.bottom - 1, other.right + 1, other.top + 1})) return false;
        // The copies of keepClear at the front were tested above with their margin, so only what
        // was added since is compared here.
        for (size_t i = pane.keepClear.size(); i < taken.size(); i++)
            if (BoxesMeet(box, taken[i])) return false;
        taken.push_back(box);
        return true;
    };
    // Each label's shadow, then the label, all drawn at the end in one go.
    struct Placed {
        int x, y;
        std::string text;
    };
    std::vector<Placed> placed;
    auto draw = [&](int x, int y, const std::string& text) { placed.push_back({x, y, text}); };

    // Labels along the bottom edge for the first family. Their boxes may
    // reach below the pane's bottom by the shadow's descent.
    const int bottomY = r.bottom + 3;
    if (pane.Project(grid.firstStep, &sx, &sy)) {
        double d = std::fabs(sx - ox);
        // Halving makes labels sparser on fine grids: d = 30 counts as 15, and every fifth line is
        // labelled instead of every second.
        if (grid.firstSpacing < 0.02f) d /= 2.0;
        // With d = 12 the first choice is 5, a span of 60 pixels. A widest label of 70 needs 78,
        // so k goes to 10 and the span to 120.
        if (int k = GridLabelStep(d, true)) {
            // Labels that would run into each other are thinned further, in
            // the same 1-2-5 steps, until the widest one fits its span.
            const int widest = std::max(
                OverlayTextWidth(drawer, GridLabelText(AxisOf(grid.firstStep * static_cast<float>(grid.firstLow), grid.firstAxis)).c_str()),
                OverlayTextWidth(drawer, GridLabelText(AxisOf(grid.firstStep * static_cast<float>(grid.firstHigh), grid.firstAxis)).c_str()));
            while (d * k < widest + 8 && k < (1 << 20)) k = NextLabelStep(k);
            for (int i = grid.firstLow; i <= grid.firstHigh; i++) {
                if (std::abs(i) % k) continue;
                const Point3 at = grid.firstStep * static_cast<float>(i);
                float x = 0, y = 0;
                if (!pane.Project(at, &x, &y)) continue;
                const std::string text = GridLabelText(AxisOf(at, grid.firstAxis));
                const int w = OverlayTextWidth(drawer, text.c_str());
                const int lx = static_cast<int>(x) - w / 2;
                DrawRect shadow = OverlayTextBox(drawer, lx - 1, bottomY - 1, text.c_str());
                // A descender under the shadow's baseline at r.bottom + 2 would reach r.bottom -
                // 1, and place refuses boxes below the pane.
                shadow.bottom = std::max(shadow.bottom, r.bottom);
                const DrawRect box = OverlayTextBox(drawer, lx, bottomY, text.c_str());
                if (place(shadow, box)) draw(lx, bottomY, text);
            }
            // The left column stays above the bottom row, a pixel apart, so
            // no y label reads as one of the x labels.
            taken.push_back({r.left, r.bottom, r.right, bottomY + 9});
        }
    }
    // Labels along the left edge for the second family.
    if (pane.Project(grid.secondStep, &sx, &sy)) {
        const double d = std::fabs(sy - oy);
        // No further thinning here: labelled lines are over 20 pixels apart, and a label takes
        // about ten rows.
        if (const int k = GridLabelStep(d, false)) {
            for (int j = grid.secondLow; j <= grid.secondHigh; j++) {
                if (std::abs(j) % k) continue;
                const Point3 at = grid.secondStep * static_cast<float>(j);
                float x = 0, y = 0;
                if (!pane.Project(at, &x, &y)) continue;
                const std::string text = GridLabelText(AxisOf(at, grid.secondAxis));
                // Four pixels down centres the nine rows of text on the line.
                const int lx = r.left + 3, ly = static_cast<int>(y) - 4;
                if (place(OverlayTextBox(drawer, lx - 1, ly - 1, text.c_str()), OverlayTextBox(drawer, lx, ly, text.c_str())))
                    draw(lx, ly, text);
            }
        }
    }
    // Built only once placed is complete, because the entries point into its strings, which could
    // move if the vector grew.
    std::vector<BitmapText> texts;
    texts.reserve(placed.size() * 2);
    for (const Placed& p : placed) {
        texts.push_back({p.x - 1, p.y - 1, o.labelShadowColour, false, p.text.c_str()});
        texts.push_back({p.x, p.y, o.labelTextColour, false, p.text.c_str()});
    }
    DrawOverlayTexts(drawer, texts.data(), int(texts.size()));
}

// --- Lines and arrows ------------------------------------------------------------------

void DrawOriginLines(Draw3D* drawer, const OverlayPane& pane)
{
    float fx = 0, fy = 0;
    if (!drawer || !pane.Project(Point3{}, &fx, &fy)) return;
    if (std::fabs(fx) > 1e9f || std::fabs(fy) > 1e9f) return;
    const int x = static_cast<int>(fx), y = static_cast<int>(fy);
    const DrawRect& r = pane.rect;
    const bool inX = x >= r.left && x < r.right, inY = y >= r.bottom && y < r.top;
    // One coordinate inside is enough: with x in range, the vertical line crosses the pane even if
    // the origin lies above it.
    if (!inX && !inY) return;
    drawer->MoveTo2D(r.left, y);
    drawer->LineTo2D(r.right, y);
    drawer->MoveTo2D(x, r.bottom);
    drawer->LineTo2D(x, r.top);
}

void DrawWorldAxisLines(Draw3D* drawer)
{
    if (!drawer) return;
    constexpr float kFar = 1000000.0f;
    drawer->SetLineWidth(1.0f);
    drawer->MoveTo(-kFar, 0, 0), drawer->LineTo(kFar, 0, 0);
    drawer->MoveTo(0, -kFar, 0), drawer->LineTo(0, kFar, 0);
    drawer->MoveTo(0, 0, -kFar), drawer->LineTo(0, 0, kFar);
}

void DrawAxes(Draw3D* drawer)
{
    if (!drawer) return;
    drawer->SetLineWidth(theDrawers.lineWidth);
    auto arrow = [&](uint32_t colour, const Point3& tip, const Point3& a, const Point3& b) {
        drawer->SetColourRGB(colour);
        drawer->MoveTo(0, 0, 0);
        drawer->LineToV(&tip);
        drawer->LineToV(&a);
        drawer->LineToV(&b);
        drawer->LineToV(&tip);
    };
    // Red runs along z, green along y and blue along x; each head is 10 units deep and 10 wide.
    arrow(0xFF0000, {0, 0, 50}, {5, 0, 40}, {-5, 0, 40});
    arrow(0x00FF00, {0, 50, 0}, {5, 40, 0}, {-5, 40, 0});
    arrow(0x0000FF, {50, 0, 0}, {40, 5, 0}, {40, -5, 0});
    drawer->SetLineWidth(1.0f);
}

void DrawBackdropSquares(Draw3D* drawer, bool filled, bool highlighted)
{
    if (!drawer) return;
    // Highlighting fills a second channel of each square, turning red, green and blue into yellow,
    // cyan and magenta.
    const int h = highlighted ? 255 : 0;
    const struct {
        float z;
        int r, g, b;
    } squares[3] = {{0.0f, 255, h, 0}, {-10.0f, 0, 255, h}, {-20.0f, h, 0, 255}};
    const float c[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (const auto& s : squares) {
        drawer->SetColourBytes(s.r, s.g, s.b);
        if (filled) {
            drawer->Begin(DRAW_POLYGON);
            for (const auto& p : c) drawer->Vertex(p[0], p[1], s.z);
            drawer->End();
        } else {
            drawer->MoveTo(c[3][0], c[3][1], s.z);
            for (const auto& p : c) drawer->LineTo(p[0], p[1], s.z);
        }
    }
}

void DrawColouredBox(Draw3D* drawer, int turned)
{
    if (!drawer) return;
    constexpr float h = 30.0f;
    const Point3 corner[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                              {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Front and back, right and left, top and bottom.
    const int faces[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    // In the order of the faces: front blue, back cyan, right green, left yellow, top red, bottom
    // magenta.
    const uint32_t colours[6] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF};
    const bool lighting = drawer->SetLighting(false);
    // Confines the turn to this box; the matching pop waits until the outlines are drawn, since
    // they need the same turn.
    drawer->PushMatrix();
    if (turned) {
        drawer->Rotate(20.0 * M_PI / 180.0, 'X');
        drawer->Rotate(30.0 * M_PI / 180.0, 'Y');
    }
    for (int f = 0; f < 6; f++) {
        drawer->SetColourRGB(colours[f]);
        drawer->Begin(DRAW_POLYGON);
        for (int k = 0; k < 4; k++) drawer->VertexV(&corner[faces[f][k]]);
        drawer->End();
    }
    drawer->SetColourRGB(0x000000);
    for (int f = 0; f < 6; f++) {
        // Starting at the face's last corner lets four lines close the outline.
        drawer->MoveToV(&corner[faces[f][3]]);
        for (int k = 0; k < 4; k++) drawer->LineToV(&corner[faces[f][k]]);
    }
    drawer->PopMatrix();
    drawer->SetLighting(lighting);
}
