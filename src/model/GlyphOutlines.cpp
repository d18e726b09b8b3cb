#include "model/GlyphOutlines.h"

#include "platform/FontPicker.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

plat::LogicalFont CreateScaledFont(const plat::DeviceMetrics& device, const char* face, int32_t height, int32_t width,
                                   int32_t styles, bool screenResolution)
{
    // Pixels per inch of the surface.
    double resX = device.logPixelsX, resY = device.logPixelsY;
    if (!screenResolution) {
        if (device.widthMM > 0) resX = device.widthPixels * 25.4 / device.widthMM;
        if (device.heightMM > 0) resY = device.heightPixels * 25.4 / device.heightMM;
    }
    // Tenths of a point to tenths of a pixel.
    auto pixelsX = static_cast<int32_t>(width * resX / 72);
    auto pixelsY = static_cast<int32_t>(height * resY / 72);

    plat::LogicalFont font;
    font.face = face ? face : "";
    font.height = -static_cast<int32_t>(std::abs(pixelsY) / 10 + 0.5);
    font.weight = (styles & SCALED_FONT_BOLD) ? 700 : 0;
    font.italic = styles & SCALED_FONT_ITALIC;
    font.underline = styles & SCALED_FONT_UNDERLINE;
    font.strikeOut = styles & SCALED_FONT_STRIKEOUT;
    if (width != 0 && pixelsY != 0) {
        // The width scales the face's own average character width.
        plat::FontMetrics metrics;
        if (plat::GetFontMetrics(font.face.c_str(), font.Style(), font.EmPixels(), &metrics))
            font.width = static_cast<int32_t>(std::abs(pixelsX) * double(metrics.averageWidth) / std::abs(pixelsY) + 0.5);
    }
    return font;
}

bool ChooseFontDialog(std::string* face, int32_t* size, bool* bold, bool* italic)
{
    if (!face || !size || !bold || !italic) return false;
    plat::FontChoice choice;
    choice.size = *size > 9 ? *size : 100;
    if (!face->empty()) {
        choice.face = *face;
        choice.bold = *bold;
        choice.italic = *italic;
    }
    if (!plat::ChooseFont(nullptr, &choice)) return false;
    *face = choice.face;
    *size = choice.size;
    *bold = choice.bold;
    *italic = choice.italic;
    return true;
}

namespace {

// cos(k · 10°) for k = 0..18, so a turning angle's sector is found by bisection
// instead of an arccosine per segment.
const std::array<float, 19>& CosineTable()
{
    static const std::array<float, 19> table = [] {
        std::array<float, 19> t{};
        for (int k = 0; k <= 18; k++) t[size_t(k)] = float(std::cos(k * 10.0 * std::numbers::pi / 180.0));
        return t;
    }();
    return table;
}

constexpr int32_t kLineSteps = 2;

using plat::GlyphPointKind;

// Builds one closed curve from a contour, knot by knot.
class ContourBuilder {
public:
    explicit ContourBuilder(float scale) : scale(scale)
    {
        curve->spatial = true;
        curve->SetClosed(true);
        // Recomputed once in Finish, not once a knot: a glyph of many points
        // would take time growing with the square of them.
        curve->HoldRecompute();
    }

    void Start(const plat::GlyphPoint& p)
    {
        start = Scaled(p);
        current = start;
        AddCorner(start);
    }

    void LineTo(const plat::GlyphPoint& point, bool lastOfContour)
    {
        Point3 p = Scaled(point);
        // A repeated point would make a segment of no length.
        if (p == current) return;
        if (lastOfContour && p == start) return;
        Point3 t = (p - current) * 0.5f;
        int32_t previous = lastKnot;
        AddCorner(p);
        Knot(previous).outTangent = t;
        Knot(lastKnot).inTangent = -t;
        Knot(previous).SetUserSegmentLength(curve.get(), kLineSteps);
        current = p;
    }

    // A segment with the cubic controls c1 and c2; closes on the first knot
    // when it is the contour's last and ends on its start.
    void CurveTo(const Point3& c1, const Point3& c2, const Point3& end, bool lastOfContour)
    {
        int32_t previous = lastKnot;
        int32_t endKnot;
        if (lastOfContour && end == start) {
            endKnot = 0;
            closedAtStart = true;
        } else {
            AddCorner(end);
            endKnot = lastKnot;
        }
        PKnot& from = Knot(previous);
        PKnot& to = Knot(endKnot);
        from.outTangent = c1 - current;
        to.inTangent = c2 - end;
        from.selected = true;
        to.selected = true;
        to.mode = KnotMode::Corner;
        from.SetUserSegmentLength(curve.get(), GlyphSegmentSteps(c1 - current, c2 - end));
        current = end;
    }

    void Quadratic(const plat::GlyphPoint& control, const plat::GlyphPoint& endPoint, bool lastOfContour)
    {
        Point3 c = Scaled(control), end = Scaled(endPoint);
        CurveTo((current + c * 2.0f) / 3.0f, (end + c * 2.0f) / 3.0f, end, lastOfContour);
    }

    void Cubic(const plat::GlyphPoint& c1, const plat::GlyphPoint& c2, const plat::GlyphPoint& end, bool lastOfContour)
    {
        CurveTo(Scaled(c1), Scaled(c2), Scaled(end), lastOfContour);
    }

    // Closes with a straight segment unless the last curve ended on the start.
    std::unique_ptr<Bezier> Finish()
    {
        if (curve->knotCount >= 2 && !closedAtStart) {
            Point3 t = (start - current) * 0.5f;
            Knot(lastKnot).outTangent = t;
            Knot(0).inTangent = -t;
            Knot(lastKnot).SetUserSegmentLength(curve.get(), kLineSteps);
        }
        curve->recomputePending = false;
        curve->ReleaseRecompute();
        curve->Recompute();
        return std::move(curve);
    }

private:
    Point3 Scaled(const plat::GlyphPoint& p) const { return {float(p.x) * scale, float(p.y) * scale, 0.0f}; }
    PKnot& Knot(int32_t index) { return curve->knots[size_t(index)]; }

    // Knots are corners: their tangents stay as the outline sets them.
    void AddCorner(const Point3& p)
    {
        lastKnot = curve->AddKnot(p);
        Knot(lastKnot).mode = KnotMode::Corner;
    }

    float scale;
    std::unique_ptr<Bezier> curve = std::make_unique<Bezier>();
    Point3 start, current;
    int32_t lastKnot = -1;
    bool closedAtStart = false;
};

} // namespace

int32_t GlyphSegmentSteps(const Point3& a, const Point3& b)
{
    float product = a.LengthSquared() * b.LengthSquared();
    if (!(product > 0.00001f)) return 6;
    // The cosine of the angle the segment turns through, from its start
    // direction a to its end direction -b.
    float c = -Dot(a, b) / std::sqrt(product);
    const auto& table = CosineTable();
    // An angle within a hair of a sector's edge counts to the lower sector.
    constexpr float kSlack = 1e-6f;
    int32_t k;
    if (c > 1.0f) {
        k = 1;
    } else if (c < -1.0f) {
        k = 18;
    } else {
        int32_t lo = 1, hi = 18;
        while (lo < hi) {
            int32_t mid = (lo + hi) / 2;
            if (c >= table[size_t(mid)] - kSlack) hi = mid;
            else lo = mid + 1;
        }
        k = lo;
    }
    return k + 1;
}

void ConvertGlyphOutline(const plat::GlyphOutline& outline, float scale, std::vector<std::unique_ptr<Bezier>>* curves)
{
    for (const plat::GlyphContour& contour : outline.contours) {
        const auto& points = contour.points;
        if (points.empty()) continue;
        ContourBuilder builder(scale);
        builder.Start(points[0]);
        size_t i = 1;
        while (i < points.size()) {
            const plat::GlyphPoint& p = points[i];
            if (p.kind == GlyphPointKind::OnCurve) {
                builder.LineTo(p, i + 1 == points.size());
                i++;
            } else if (p.kind == GlyphPointKind::Cubic) {
                // Two controls and the end; a broken run ends the contour.
                if (i + 2 >= points.size() || points[i + 1].kind != GlyphPointKind::Cubic ||
                    points[i + 2].kind != GlyphPointKind::OnCurve)
                    break;
                builder.Cubic(p, points[i + 1], points[i + 2], i + 3 == points.size());
                i += 3;
            } else {
                // Quadratic controls in a row meet at their midpoints.
                if (i + 1 >= points.size()) break;
                const plat::GlyphPoint& next = points[i + 1];
                plat::GlyphPoint end = next;
                if (next.kind == GlyphPointKind::Quadratic) {
                    end = {(p.x + next.x) / 2, (p.y + next.y) / 2, GlyphPointKind::OnCurve};
                } else if (next.kind != GlyphPointKind::OnCurve) {
                    break;
                }
                bool last = next.kind == GlyphPointKind::OnCurve && i + 2 == points.size();
                builder.Quadratic(p, end, last);
                i += next.kind == GlyphPointKind::OnCurve ? 2 : 1;
            }
        }
        std::unique_ptr<Bezier> curve = builder.Finish();
        if (curve->knotCount >= 2) curves->push_back(std::move(curve));
    }
}

bool GetGlyphOutlines(uint32_t code, const char* typeface, int32_t size, int32_t style,
                      std::vector<std::unique_ptr<Bezier>>* outlines, float* advance)
{
    if (outlines) outlines->clear();
    if (advance) *advance = 0.0f;
    plat::GlyphOutline outline;
    if (!plat::GetGlyphOutline(code, typeface, style & (plat::FONT_BOLD | plat::FONT_ITALIC), &outline)) return false;
    // The platform's outlines come at an em height of 1000.
    float scale = float(size / plat::kOutlineHeight);
    if (advance) *advance = float(outline.advance) * scale;
    if (size == 0 || !outlines) return true;
    ConvertGlyphOutline(outline, scale, outlines);
    return true;
}
