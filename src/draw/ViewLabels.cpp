/*
 * Draws read-out text, dimension lines and arrowheads at the pixels where points land. The first
 * three functions project through the ViewProjection, or through the drawer when that is null, and
 * end in DrawAt. The later ones take an OverlayPane, project with ProjectToPixel and write through
 * DrawShadowedText. DrawBoxDimensions joins the pieces: it formats the sizes, asks
 * PlaceDimensionLabel where the text fits and lays the arrows around the answer.
 */
#include "draw/ViewLabels.h"

#include "draw/TextLabel.h"
#include "draw/Draw3D.h"
#include "draw/ViewOverlays.h"
#include "draw/ViewProjection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kLabelOffset = 6;  // pixels between a point and its label
constexpr float kAngleReach = 20.0f;

bool ToScreen(ViewProjection* view, Draw3D* drawer, const Point3& p, float out[3])
{
    return view ? view->WorldToScreen(p, out) : drawer->Project(p, out);
}

void DrawAt(Draw3D* drawer, float x, float y, const TextLabel& label)
{
    // Casting a float beyond int's range is undefined, so the limit comes before the casts below.
    // NaN needs isfinite, as it would pass the fabs comparison.
    if (!label.enabled || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9f || std::fabs(y) > 1e9f)
        return;
    drawer->SetColourRGB(label.color);
    drawer->SetRasterPos2D(int(x), int(y));
    drawer->DrawText(label.text.c_str());
}

} // namespace

void DrawPointLabel(ViewProjection* view, Draw3D* drawer, const Point3& point, const TextLabel& label)
{
    float s[3];
    if (!drawer || !ToScreen(view, drawer, point, s)) return;
    DrawAt(drawer, s[0] + kLabelOffset, s[1] + kLabelOffset, label);
}

void DrawLengthLabel(ViewProjection* view, Draw3D* drawer, const Point3& first, const Point3& second,
                     const TextLabel& label)
{
    float a[3], b[3];
    if (!drawer || !ToScreen(view, drawer, first, a) || !ToScreen(view, drawer, second, b)) return;
    // Taken between the projected ends: under perspective this is the middle of the line as seen.
    DrawAt(drawer, (a[0] + b[0]) / 2 + kLabelOffset, (a[1] + b[1]) / 2 + kLabelOffset, label);
}

void DrawAngleLabel(ViewProjection* view, Draw3D* drawer, const Point3& corner, const Point3& previous,
                    const Point3& next, const TextLabel& label)
{
    float c[3], p[3], n[3];
    if (!drawer || !ToScreen(view, drawer, corner, c)) return;
    float x = c[0], y = c[1];
    if (ToScreen(view, drawer, previous, p) && ToScreen(view, drawer, next, n)) {
        // Along the bisector of the two screen directions.
        Point2 a{p[0] - c[0], p[1] - c[1]}, b{n[0] - c[0], n[1] - c[1]};
        // Unit lengths keep the longer leg from pulling the bisector its way. A leg of zero length
        // stays zero and leaves the direction to the other.
        if (a.Length() > 0.0f) a = a / a.Length();
        if (b.Length() > 0.0f) b = b / b.Length();
        Point2 m = a + b;
        // Opposite legs cancel, and the label then stays on the corner. Legs pointing right and up
        // give about (0.71, 0.71), a shift of 14 pixels each way.
        if (m.Length() > 1e-3f) {
            m = m / m.Length();
            x += m.x * kAngleReach;
            y += m.y * kAngleReach;
        }
    }
    DrawAt(drawer, x, y, label);
}

// ---- Dimension lines and attached labels --------------------------------------

std::string FormatDimensionValue(double value)
{
    const double magnitude = std::fabs(value);
    // Written as a negation so that NaN also comes out as "0.0".
    if (!(magnitude > 0.00005)) return "0.0";
    char text[400];
    // For example 0.5 gives "0.5000", 12.3456 gives "12.35" and 1234.6 gives "1235", once the
    // padding blanks are skipped.
    const char* format = magnitude < 1.0 ? "%6.4f" : magnitude > 1000.0 ? "%10.0f" : "%6.4g";
    std::snprintf(text, sizeof text, format, value);
    const char* p = text;
    while (*p == ' ') p++;
    return std::string(p).substr(0, 63);
}

int PlaceDimensionLabel(int left, int right, int a, int b, int width, int* position)
{
    constexpr int kMargin = 29, kGap = 8;
    int side, at;
    // The span must hold the text, the gap and 51 more pixels: text 40 wide needs b - a of at
    // least 99.
    if (b - a - width - kGap < 51) {
        // No room between the arrows: outside, on the side with more room.
        if (right - b - width - kGap < a - left - width - kGap) at = a - width - kMargin, side = 0;
        else at = b + kMargin, side = 4;
    } else {
        // In a pane from 0 to 400, a span of 100 to 300 with text 40 wide has m = 200, and the
        // text starts at 180, side 2.
        const int m = (a + b) / 2;
        if (m + width / 2 + kMargin > right) {
            // Centred text would run into the far edge, so it is pinned there if the span's
            // visible part is wide enough. A span of 300 to 600 in a pane ending at 400 shows 100
            // pixels, above the 98 needed, and the text starts at 331.
            if (right - a > width + 2 * kMargin) at = right - width - kMargin, side = 1;
            else at = a - width - kMargin, side = 0;
        } else if (m - width / 2 - kMargin >= left) {
            at = m - width / 2, side = 2;
        } else if (b - left > width + 2 * kMargin) {
            at = left + kMargin, side = 3;
        } else {
            at = b + kMargin, side = 4;
        }
    }
    if (position) *position = at;
    return side;
}

void DrawDimensionArrow(Draw3D* drawer, int tailX, int tailY, int tipX, int tipY)
{
    if (!drawer) return;
    const float x = static_cast<float>(tipX), y = static_cast<float>(tipY);
    drawer->Begin(DRAW_TRIANGLES);
    drawer->Vertex(x, y, 0.0f);
    // Equal y values mean a horizontal arrow, even when the tail lies on the tip. The head is
    // 11.75 pixels long and 8.5 wide.
    if (tailY == tipY) {
        const float back = tailX < tipX ? x - 11.75f : x + 11.75f;
        drawer->Vertex(back, y + 4.25f, 0.0f);
        drawer->Vertex(back, y - 4.25f, 0.0f);
    } else {
        const float back = tailY < tipY ? y - 11.75f : y + 11.75f;
        drawer->Vertex(x + 4.25f, back, 0.0f);
        drawer->Vertex(x - 4.25f, back, 0.0f);
    }
    drawer->End();
    drawer->MoveTo2D(tipX, tipY);
    drawer->LineTo2D(tailX, tailY);
}

void DrawShadowedText(Draw3D* drawer, const char* text, uint32_t colour, uint32_t shadow, int x, int y,
                      bool vertical)
{
    if (!drawer || !text) return;
    drawer->SetColourRGB(shadow);
    DrawOverlayText(drawer, x - 1, y - 1, text, vertical);
    drawer->SetColourRGB(colour);
    DrawOverlayText(drawer, x, y, text, vertical);
}

namespace {

bool ProjectToPixel(const OverlayPane& pane, const Point3& p, int* x, int* y)
{
    float fx = 0, fy = 0;
    // Coordinates past 1e9 are refused as well, to keep the casts within int. The outputs are
    // written only on success.
    if (!pane.Project(p, &fx, &fy) || std::fabs(fx) > 1e9f || std::fabs(fy) > 1e9f) return false;
    *x = static_cast<int>(fx), *y = static_cast<int>(fy);
    return true;
}

} // namespace

void DrawSegmentLabel(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const Point3& q,
                      const TextLabel& label)
{
    int x = 0, y = 0;
    if (!drawer || !ProjectToPixel(pane, (p + q) * 0.5f, &x, &y)) return;
    if (!label.vertical) {
        float px = 0, py = 0, qx = 0, qy = 0;
        if (pane.Project(p, &px, &py) && pane.Project(q, &qx, &qy)) {
            const double dx = qx - px, dy = qy - py;
            const double n = std::sqrt(dx * dx + dy * dy);
            // Ends within a pixel of each other give no usable direction, so the text starts at
            // the midpoint.
            if (n > 1.0) {
                const int w = drawer->GetTextExtent(label.text.c_str());
                // Together with the x shift this moves the text to the left-hand side of the
                // direction from p to q. Running right, y gains 5; running left, it loses 15.
                y += -5 - static_cast<int>(std::trunc(-10.0 * dx / n));
                // Text 40 wide shifts by -20 on a level segment, which centres it, by -43 on one
                // going up, ending 3 pixels short of the line, and by 3 on one going down.
                x += 3 + static_cast<int>(std::floor(std::trunc((w + 6) * (-1.0 - dy / n)) / 2.0));
            }
        }
    }
    DrawShadowedText(drawer, label.text.c_str(), label.color, label.shadowColor, x, y, label.vertical);
}

void DrawPointLabel(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const TextLabel& label)
{
    int x = 0, y = 0;
    if (!drawer || !ProjectToPixel(pane, p, &x, &y)) return;
    DrawShadowedText(drawer, label.text.c_str(), label.color, label.shadowColor, x + 8, y - 5, label.vertical);
}

void DrawPointLabelLeft(Draw3D* drawer, const OverlayPane& pane, const Point3& p, const TextLabel& label)
{
    int x = 0, y = 0;
    if (!drawer || !ProjectToPixel(pane, p, &x, &y)) return;
    const int w = drawer->GetTextExtent(label.text.c_str());
    DrawShadowedText(drawer, label.text.c_str(), label.color, label.shadowColor, x - w - 8, y - 5, label.vertical);
}

void DrawBoxDimensions(Draw3D* drawer, const OverlayPane& pane, const float box[6], int32_t colourCounter)
{
    if (!drawer || !box || pane.perspective) return;
    static const uint32_t kColours[5] = {0x80FF80, 0xFF8040, 0x00C000, 0xE080C0, 0xD2D2D2};
    // The remainder of a negative counter is negative in C++, so 5 is added before the second one:
    // -1 picks entry 4.
    const uint32_t colour = kColours[((colourCounter % 5) + 5) % 5];

    // The view-space box projected: its matrices are the projection alone.
    OverlayPane view = pane;
    // The box is already in eye space, so the model-view must not be applied a second time.
    view.modelView.SetIdentity();
    int left = 0, bottom = 0, right = 0, top = 0;
    if (!ProjectToPixel(view, {box[0], box[1], box[2]}, &left, &bottom)) return;
    if (!ProjectToPixel(view, {box[3], box[4], box[5]}, &right, &top)) return;
    // PlaceDimensionLabel needs its span in rising order, and the projection may turn the corners
    // round.
    if (left > right) std::swap(left, right);
    if (bottom > top) std::swap(bottom, top);
    const std::string hText = FormatDimensionValue(box[3] - box[0]);
    const std::string vText = FormatDimensionValue(box[4] - box[1]);
    const DrawRect& r = pane.rect;

    // Extension lines.
    drawer->SetColourRGB(colour);
    drawer->SetLineStipplePattern(0x7272, 2);
    drawer->SetLineStipple(true);
    drawer->MoveTo2D(left, r.bottom), drawer->LineTo2D(left, r.top);
    drawer->MoveTo2D(right, r.bottom), drawer->LineTo2D(right, r.top);
    drawer->MoveTo2D(r.left, bottom), drawer->LineTo2D(r.right, bottom);
    drawer->MoveTo2D(r.left, top), drawer->LineTo2D(r.right, top);
    drawer->SetLineStipple(false);

    auto arrowPair = [&](int side, int lo, int hi, int text, int width, auto draw) {
        // With the text inside, the arrows start 4 pixels off it and point out to the edges.
        // Otherwise shafts of 25 pixels point in from beyond the edges.
        if (side >= 1 && side <= 3) {
            draw(text - 4, lo);
            draw(text + width + 4, hi);
        } else {
            draw(lo - 25, lo);
            draw(hi + 25, hi);
        }
    };

    // Horizontal dimension below the box.
    int hx = 0;
    const int hw = drawer->GetTextExtent(hText.c_str());
    const int hSide = PlaceDimensionLabel(r.left, r.right, left, right, hw, &hx);
    // Sixteen pixels below the box, but held inside the pane: a box at 10 in a pane from 0 puts
    // the line at 6.
    const int hy = std::min(std::max(bottom - 16, r.bottom + 6), r.top - 12);
    arrowPair(hSide, left, right, hx, hw, [&](int tail, int tip) { DrawDimensionArrow(drawer, tail, hy, tip, hy); });
    DrawShadowedText(drawer, hText.c_str(), colour, 0x000000, hx, hy - 3, false);

    // Vertical dimension left of the box.
    int vy = 0;
    const int vw = drawer->GetTextExtent(vText.c_str());
    // The same placement turned upright: bottom and top stand in for left and right, and the
    // text's width runs along y.
    const int vSide = PlaceDimensionLabel(r.bottom, r.top, bottom, top, vw, &vy);
    const int vx = std::min(std::max(left - 16, r.left + 8), r.right - 11);
    arrowPair(vSide, bottom, top, vy, vw, [&](int tail, int tip) { DrawDimensionArrow(drawer, vx, tail, vx, tip); });
    DrawShadowedText(drawer, vText.c_str(), colour, 0x000000, vx - 3, vy, true);

    // Coordinates of the box's edges by view type.
    const char* hPrefix = nullptr;
    const char* vPrefix = nullptr;
    double h0 = box[0], h1 = box[3], v0 = box[1], v1 = box[4];
    // The negated values belong to views whose eye axis runs against the named one. In view 3 a
    // box from -50 to 20 reads "X = 50" and "X = -20". Other view types keep the arrows and sizes
    // drawn above but get no coordinates.
    switch (pane.viewType) {
    case 0: hPrefix = "X = ", vPrefix = "Y = "; break;
    case 1: hPrefix = "Z = ", vPrefix = "Y = ", h0 = -h0, h1 = -h1; break;
    case 2: hPrefix = "Z = ", vPrefix = "Y = "; break;
    case 3: hPrefix = "X = ", vPrefix = "Y = ", h0 = -h0, h1 = -h1; break;
    case 4: hPrefix = "X = ", vPrefix = "Z = ", v0 = -v0, v1 = -v1; break;
    case 5: hPrefix = "X = ", vPrefix = "Z = "; break;
    default: return;
    }
    const std::string hMin = hPrefix + FormatDimensionValue(h0), hMax = hPrefix + FormatDimensionValue(h1);
    const std::string vMin = vPrefix + FormatDimensionValue(v0), vMax = vPrefix + FormatDimensionValue(v1);
    const int hMinW = drawer->GetTextExtent(hMin.c_str()), hMaxW = drawer->GetTextExtent(hMax.c_str());
    int y = top + 14;
    // If either text would pass the pane's top, both go below the box: with its bottom at 100 and
    // texts 50 long, they run from 26 to 76.
    if (y + std::max(hMinW, hMaxW) > r.top) y = bottom - hMinW - 24;
    DrawShadowedText(drawer, hMin.c_str(), colour, 0x000000, left + 6, y, true);
    DrawShadowedText(drawer, hMax.c_str(), colour, 0x000000, right + 6, y, true);
    const int vMinW = drawer->GetTextExtent(vMin.c_str()), vMaxW = drawer->GetTextExtent(vMax.c_str());
    int x = right + 14;
    if (x + std::max(vMinW, vMaxW) > r.right) x = left - vMinW - 24;
    DrawShadowedText(drawer, vMin.c_str(), colour, 0x000000, x, bottom + 6, false);
    DrawShadowedText(drawer, vMax.c_str(), colour, 0x000000, x, top + 6, false);
}
