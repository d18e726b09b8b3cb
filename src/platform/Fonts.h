// Typefaces and glyphs: faces found by name, glyph outlines for the text
// component, text extents and glyph bitmaps for the drawing back ends.
// Typefaces are looked up once and kept for the run; every call is thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// Style value of a typeface request: italic·2 + bold.
enum FontStyle : int { FONT_BOLD = 1, FONT_ITALIC = 2 };

// The outline height: glyph outlines come at an em height of this many font units.
constexpr double kOutlineHeight = 1000.0;

// A typeface as resolved for a name and style. A face without a real bold or
// italic cut gets it synthesised (thickened or slanted outlines).
struct TypefaceInfo {
    std::string family;  // the family name of the face found
    std::string file;    // the font file
    int faceIndex = 0;   // face number inside the file
    bool syntheticBold = false;
    bool syntheticItalic = false;
};

// Finds the face for a name: "Arial", "Times New Roman" and "Courier New" stand
// for their metric twins (Liberation Sans, Serif, Mono), any other name goes to
// the best match installed; a null or empty name asks for the default face.
// False only when no scalable font is installed at all.
bool FindTypeface(const char* name, int style, TypefaceInfo* info);

// Starts the font service and resolves these typefaces (name and style, as
// FindTypeface takes them) on a thread of its own, so that the program's
// first text finds them ready instead of waiting for fontconfig to read its
// configuration. Only the first call starts the thread; a lookup the
// program makes meanwhile waits for the face in hand at most. The thread is joined
// before the service goes at exit.
void PrepareTypefaces(std::vector<std::pair<std::string, int>> typefaces);

// The kinds of the points of an outline contour.
enum class GlyphPointKind : uint8_t {
    OnCurve,    // a point the outline passes through
    Quadratic,  // control point of a quadratic segment
    Cubic,      // one of the two control points of a cubic segment
};

struct GlyphPoint {
    double x = 0;
    double y = 0;
    GlyphPointKind kind = GlyphPointKind::OnCurve;
};

// One closed contour. The first point is on the curve. Each segment is a run of
// control points ending on an on-curve point; two quadratic controls in a row
// have an implied on-curve point at their midpoint. A contour whose last segment
// is a curve repeats its first point as that curve's end; otherwise it closes
// with a straight line back to the first point.
struct GlyphContour {
    std::vector<GlyphPoint> points;
};

// A glyph's outline in font units (em height kOutlineHeight), y up, origin on
// the baseline at the pen position; advance is the horizontal pen step.
struct GlyphOutline {
    std::vector<GlyphContour> contours;
    double advance = 0;
};

// The outline of a character (a Unicode code point) of a typeface. A character
// without an outline (a blank) gives true, no contours and its advance; a code
// the face has no glyph for gives false.
bool GetGlyphOutline(uint32_t code, const char* typeface, int style, GlyphOutline* outline);

// The extent of a UTF-8 text at an em height in pixels: the sum of the
// advances, and the line height (ascent + descent), all in whole pixels.
struct TextExtent {
    int width = 0;
    int height = 0;
    int ascent = 0;   // baseline to the top of the line
    int descent = 0;  // baseline to the bottom of the line, positive
};
bool GetTextExtent(const char* text, const char* typeface, int style, double pixelHeight, TextExtent* extent);

enum class GlyphBitmapFormat : uint8_t {
    Gray8,  // one byte of coverage per pixel, 0..255
    Mono1,  // one bit per pixel, the leftmost pixel in the high bit
    // One bit per pixel as Mono1, from the outline as Gray8 fits it to the
    // pixels, so the advance is the one GetTextExtent adds up; the one-bit
    // rasteriser keeps strokes thinner than a pixel that a coverage
    // threshold would lose.
    Mono1Text,
};

// A rendered glyph. Rows run top to bottom, pitch bytes apart. The bitmap's
// top-left pixel sits left pixels right of the pen and top pixels above the
// baseline; the pen then moves on by advance pixels.
struct GlyphBitmap {
    GlyphBitmapFormat format = GlyphBitmapFormat::Gray8;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int left = 0;
    int top = 0;
    double advance = 0;
    std::vector<uint8_t> bits;

    // Whether a pixel is covered (in Gray8, coverage of at least half).
    bool IsSet(int x, int y) const;
};
bool GetGlyphBitmap(uint32_t code, const char* typeface, int style, double pixelHeight, GlyphBitmapFormat format,
                    GlyphBitmap* bitmap);

// Metrics of a typeface at an em height in pixels, in whole pixels.
struct FontMetrics {
    int ascent = 0;
    int descent = 0;       // positive
    int height = 0;        // ascent + descent
    int averageWidth = 0;  // the face's average character width
    int maxWidth = 0;      // the widest glyph's advance
};
bool GetFontMetrics(const char* typeface, int style, double pixelHeight, FontMetrics* metrics);

// A font as a drawing surface selects it: the layer's font handle. The
// typeface and style are resolved by FindTypeface when it is drawn.
struct LogicalFont {
    std::string face;
    int height = 0;  // em height in pixels; negative as fonts are asked for by character height
    int width = 0;   // average character width in pixels; 0 keeps the face's own proportions
    int weight = 0;  // 0 the face's default, 400 normal, 700 bold; 600 and above draw bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    int Style() const { return (italic ? FONT_ITALIC : 0) | (weight >= 600 ? FONT_BOLD : 0); }
    double EmPixels() const { return height < 0 ? -height : height; }
    bool operator==(const LogicalFont&) const = default;
};

// What font sizes depend on of a drawing surface: its logical resolution and
// its size in pixels and millimetres.
struct DeviceMetrics {
    double logPixelsX = 96;
    double logPixelsY = 96;
    int widthPixels = 0;
    int heightPixels = 0;
    double widthMM = 0;
    double heightMM = 0;
};
// The screen's, for the primary monitor at 96 pixels per inch.
DeviceMetrics ScreenMetrics();

} // namespace plat
