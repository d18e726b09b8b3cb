/*
 * Draws lines, filled shapes, stretched pictures and text in software into blue-green-red pixel
 * memory, and keeps one such picture per window. A context holds a view of the memory, a clip
 * rectangle, a raster operation and a pen position; lines, polygons, pictures and glyphs end in
 * Plot, while FillRect writes whole rows itself. Callers count y downwards from the top, but row 0
 * in memory is the bottom row, so each access flips y. Selecting a picture resets the clip, so a
 * clip has to be set afterwards. GetWindowContext makes or resizes a window's picture,
 * GetWindowPicture reads it back and ForgetWindowPicture frees it.
 */
#include "platform/Drawing2D.h"
#include "platform/Dialog.h"

#include "platform/System.h"
#include "platform/Window.h"

#include <algorithm>
#include <utility>
#include <cstring>
#include <cmath>
#include <map>
#include <mutex>
#include <new>

namespace plat {

namespace {

// Code points of a UTF-8 text; a broken sequence counts as one U+FFFD.
std::vector<uint32_t> CodePoints(const char* text)
{
    std::vector<uint32_t> codes;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (s && *s) {
        uint32_t c = *s;
        // The lead byte's high bits give the number of continuation bytes; -1 marks a stray
        // continuation byte or an impossible lead, which is skipped alone.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            codes.push_back(0xFFFD);
            s++;
            continue;
        }
        // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 continuation bytes. E2 82 AC
        // starts with 2, becomes 0x82 and ends as 0x20AC.
        c &= extra == 0 ? 0x7F : (0x3F >> extra);
        int i = 1;
        // The terminating zero is no continuation byte, so a sequence cut off by the end of the
        // text stops here and never reads past it.
        for (; i <= extra && (s[i] & 0xC0) == 0x80; i++) c = (c << 6) | (s[i] & 0x3F);
        if (i <= extra) c = 0xFFFD;
        codes.push_back(c);
        // Moves on only over the bytes that were consumed, so the byte that broke a sequence is
        // decoded afresh: E2 82 41 gives U+FFFD and then "A".
        s += i;
    }
    return codes;
}

} // namespace

// --- Pictures ---------------------------------------------------------------------

bool PixelRows::Valid() const
{
    // The pitch may exceed the pixel bytes, since rows can end in padding; it must not be smaller,
    // or neighbouring rows would overlap.
    return bits && width > 0 && height > 0 && (bitsPerPixel == 24 || bitsPerPixel == 32) &&
           pitch >= size_t(width) * (bitsPerPixel / 8);
}

// Takes a memory row, not a y from the top: callers pass height - 1 - y. Null means outside the
// picture; the clip plays no part here.
uint8_t* PixelRows::At(int x, int row) const
{
    if (!bits || x < 0 || row < 0 || x >= width || row >= height) return nullptr;
    return bits + size_t(row) * pitch + size_t(x) * (bitsPerPixel / 8);
}

// Sizes below 1 become 1 and a depth other than 24 becomes 32, so the bitmap always has at least
// one pixel. Throws std::bad_alloc when no memory is to be had.
MemoryBitmap::MemoryBitmap(int w, int h, int depth)
    : width(std::max(w, 1)), height(std::max(h, 1)), bits(depth == 24 ? 24 : 32)
{
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a
    // pitch of 16.
    pitch = (size_t(width) * (bits / 8) + 3) & ~size_t(3);
    const size_t bytes = pitch * size_t(height);
    pixels.reset(static_cast<uint8_t*>(AllocateBlockMemory(bytes)));
    if (!pixels) throw std::bad_alloc();
    if (bits == 32) {
        // Black, opaque: blue, green and red 0, alpha 255.
        const uint8_t black[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < bytes; i += 4) std::memcpy(pixels.get() + i, black, 4);
    } else {
        std::memset(pixels.get(), 0, bytes);
    }
}

// The block comes from AllocateBlockMemory, so it has to go back through the matching call rather
// than delete.
void MemoryBitmap::FreeBlock::operator()(uint8_t* block) const { FreeBlockMemory(block); }

// The view does not own the pixels; it is good only as long as this bitmap lives.
PixelRows MemoryBitmap::Rows()
{
    return {pixels.get(), width, height, bits, pitch};
}

// --- Context state ------------------------------------------------------------------

DrawingContext::DrawingContext(const PixelRows& rows)
{
    SelectPicture(rows);
}

// Rows that fail Valid are replaced by an empty view. The clip is reset after the target is set
// because ClearClip takes its size from the target. Pen, brush and the other settings stay as they
// were.
void DrawingContext::SelectPicture(const PixelRows& rows)
{
    target = rows.Valid() ? rows : PixelRows{};
    ClearClip();
}

Paint DrawingContext::SelectPen(Paint p)
{
    Paint previous = pen;
    pen = p;
    return previous;
}

Paint DrawingContext::SelectBrush(Paint b)
{
    Paint previous = brush;
    brush = b;
    return previous;
}

RasterOp DrawingContext::SetRasterOp(RasterOp op)
{
    RasterOp previous = rop;
    rop = op;
    return previous;
}

// Replaces the former clip rather than intersecting with it. Corners may come in either order;
// right and bottom are exclusive. Clamping to the picture means a clip wholly outside it ends up
// empty.
void DrawingContext::SetClip(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    clipL = std::clamp(left, 0, target.width);
    clipR = std::clamp(right, 0, target.width);
    clipT = std::clamp(top, 0, target.height);
    clipB = std::clamp(bottom, 0, target.height);
}

void DrawingContext::ClearClip()
{
    clipL = clipT = 0;
    clipR = target.width;
    clipB = target.height;
}

uint32_t DrawingContext::SetTextColour(uint32_t colour)
{
    uint32_t previous = textColour;
    // Only the three colour bytes are kept, red in the lowest.
    textColour = colour & 0xFFFFFF;
    return previous;
}

// --- Pixels ---------------------------------------------------------------------------

void DrawingContext::Plot(int x, int y, uint32_t colour)
{
    if (!Inside(x, y)) return;
    uint8_t* p = target.At(x, target.height - 1 - y);
    if (!p) return;
    const uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Xor leaves the alpha byte alone, and plotting the same colour twice restores the pixel.
    if (rop == RasterOp::Xor) {
        p[0] ^= b;
        p[1] ^= g;
        p[2] ^= r;
    } else {
        p[0] = b;
        p[1] = g;
        p[2] = r;
        if (target.bitsPerPixel == 32) p[3] = 255;  // what is drawn is opaque
    }
}

void DrawingContext::SetPixel(int x, int y, uint32_t colour)
{
    // Plot obeys the raster operation, so Copy is put in place for this one pixel and the former
    // operation restored.
    RasterOp saved = rop;
    rop = RasterOp::Copy;
    Plot(x, y, colour);
    rop = saved;
}

// Reads regardless of the clip. Outside the picture it returns 0xFFFFFFFF, which no pixel can
// yield because the top byte of a real colour is 0.
uint32_t DrawingContext::GetPixel(int x, int y) const
{
    const uint8_t* p = target.At(x, target.height - 1 - y);
    if (!p || y < 0) return 0xFFFFFFFF;
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

// --- Lines and shapes -----------------------------------------------------------------

void DrawingContext::MoveTo(int x, int y)
{
    penX = x;
    penY = y;
}

// Draws from the pen position up to, but not including, the given point, then moves the pen there
// even when nothing was drawn. 64-bit coordinates keep the differences of two far-apart ints from
// overflowing.
void DrawingContext::LineTo(int x, int y)
{
    if (!pen.null && target.Valid()) {
        int64_t x0 = penX, y0 = penY, x1 = x, y1 = y;
        // A line far longer than the picture is cut down to the part near it
        // first, so that walking it stays cheap.
        const int64_t limit = 4 * (int64_t(target.width) + target.height) + 16;
        // For a picture of 100 by 50 the limit is 616 steps. A false result means the line misses
        // the picture, so only the pen moves.
        if (std::max(std::llabs(x1 - x0), std::llabs(y1 - y0)) > limit && !CutLongLine(x0, y0, x1, y1)) {
            penX = x;
            penY = y;
            return;
        }
        // Bresenham; the last pixel is left out.
        const int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        // The longer axis sets the step count. From (0,0) to (3,1) three steps plot (0,0), (1,0)
        // and (2,1); (3,1) is left for the next line, so joined lines do not plot the joint twice,
        // which would cancel it under Xor.
        const int64_t steps = std::max(dx, -dy);
        for (int64_t i = 0; i < steps; i++) {
            Plot(int(x0), int(y0), pen.colour);
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    penX = x;
    penY = y;
}

// Shortens the line to the part from t0 to t1 of its length, or returns false and leaves the ends
// untouched when no part is near the picture. With a width of 100, a level line from x = -1000 to
// 1000 becomes -2 to 102. The margin keeps a cut end, whose last pixel LineTo omits, out of sight.
bool DrawingContext::CutLongLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const
{
    // Liang-Barsky against the picture widened by two pixels.
    const double left = -2, top = -2, right = target.width + 2.0, bottom = target.height + 2.0;
    const double dx = double(x1 - x0), dy = double(y1 - y0);
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x0) - left, right - double(x0), double(y0) - top, bottom - double(y0)};
    for (int i = 0; i < 4; i++) {
        // The line runs parallel to this edge: it lies wholly on one side, so it is either
        // rejected or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p enters through this edge and can only raise t0; a positive one leaves
        // through it and can only lower t1.
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // The start is copied first, because x1 and y1 are also worked out from it after x0 and y0
    // have been overwritten.
    const double ox = double(x0), oy = double(y0);
    x0 = std::llround(ox + t0 * dx);
    y0 = std::llround(oy + t0 * dy);
    x1 = std::llround(ox + t1 * dx);
    y1 = std::llround(oy + t1 * dy);
    return true;
}

// Fills with the paint passed in, not the selected brush. Corners may come in either order, right
// and bottom are exclusive, and the current raster operation applies.
void DrawingContext::FillRect(int left, int top, int right, int bottom, Paint b)
{
    if (b.null) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, clipL);
    top = std::max(top, clipT);
    right = std::min(right, clipR);
    bottom = std::min(bottom, clipB);
    // Row by row rather than pixel by pixel: whole panes are filled at every paint.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target.width);
    bottom = std::min(bottom, target.height);
    if (left >= right || top >= bottom || !target.bits) return;
    const uint8_t red = b.colour & 0xFF, green = (b.colour >> 8) & 0xFF, blue = (b.colour >> 16) & 0xFF;
    const int step = target.bitsPerPixel / 8;
    for (int y = top; y < bottom; y++) {
        uint8_t* p = target.At(left, target.height - 1 - y);
        if (!p) continue;
        if (rop == RasterOp::Xor) {
            for (int x = left; x < right; x++, p += step) {
                p[0] ^= blue;
                p[1] ^= green;
                p[2] ^= red;
            }
        } else if (step == 4) {
            // Stored on a little-endian machine, this word gives the bytes blue, green, red and an
            // opaque alpha, as Plot writes them.
            const uint32_t pixel = uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16 | 0xFF000000u;
            for (int x = left; x < right; x++, p += 4) std::memcpy(p, &pixel, 4);
        } else {
            for (int x = left; x < right; x++, p += 3) {
                p[0] = blue;
                p[1] = green;
                p[2] = red;
            }
        }
    }
}

// Takes count points as x, y pairs. The inside is filled first by the even-odd rule, so the
// outline lies on top; two points give only the outline. The pen ends at the first point.
void DrawingContext::Polygon(const int* xy, int count)
{
    if (!xy || count < 2) return;
    if (!brush.null && count >= 3) {
        int minY = xy[1], maxY = xy[1];
        for (int i = 1; i < count; i++) {
            minY = std::min(minY, xy[2 * i + 1]);
            maxY = std::max(maxY, xy[2 * i + 1]);
        }
        minY = std::max(minY, clipT);
        maxY = std::min(maxY, clipB);
        std::vector<double> crossings;
        for (int y = minY; y < maxY; y++) {
            // Corners have whole coordinates, so a line through the pixel centres never hits one
            // and each edge is either crossed or not. Level edges have both ends on one side and
            // drop out, which also avoids dividing by zero.
            const double cy = y + 0.5;
            crossings.clear();
            for (int i = 0; i < count; i++) {
                const int j = (i + 1) % count;
                const double y0 = xy[2 * i + 1], y1 = xy[2 * j + 1];
                if ((y0 <= cy) == (y1 <= cy)) continue;
                const double x0 = xy[2 * i], x1 = xy[2 * j];
                crossings.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings pair up as entry and exit. For the triangle (0,0), (4,0), (0,4),
            // the row at y = 0 crosses at 0 and 3.5 and fills x = 0 to 2.
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                // Pixels whose centre x + 0.5 lies in [a, b).
                const int from = std::max(int(std::ceil(crossings[k] - 0.5)), clipL);
                const int to = std::min(int(std::ceil(crossings[k + 1] - 0.5)), clipR);
                for (int x = from; x < to; x++) Plot(x, y, brush.colour);
            }
        }
    }
    if (!pen.null) {
        MoveTo(xy[0], xy[1]);
        for (int i = 1; i < count; i++) LineTo(xy[2 * i], xy[2 * i + 1]);
        LineTo(xy[0], xy[1]);
    }
}

// Stretches by taking the nearest earlier source pixel, without blending: 2 rows drawn 4 high are
// read as 0, 0, 1, 1 from the top. Plot applies the raster operation, and the source's alpha is
// ignored.
void DrawingContext::DrawPicture(const PixelRows& source, int x, int y, int width, int height)
{
    if (!source.Valid() || width <= 0 || height <= 0) return;
    const int step = source.bitsPerPixel / 8;
    // The far edges are added up in 64 bits, so a large position plus a large size cannot overflow
    // before the clip cuts it down.
    const int top = std::max(y, clipT), bottom = std::min(int64_t(y) + height, int64_t(clipB));
    const int left = std::max(x, clipL), right = int(std::min(int64_t(x) + width, int64_t(clipR)));
    for (int dy = top; dy < bottom; dy++) {
        // Row dy - y from the top of the stretched picture.
        const int64_t fromTop = (int64_t(dy - y) * source.height) / height;
        const int row = source.height - 1 - int(fromTop);
        for (int dx = left; dx < right; dx++) {
            const int sx = int((int64_t(dx - x) * source.width) / width);
            const uint8_t* p = source.bits + size_t(row) * source.pitch + size_t(sx) * step;
            Plot(dx, dy, uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16);
        }
    }
}

// --- Text -------------------------------------------------------------------------------

bool DrawingContext::TextExtent(const char* text, plat::TextExtent* extent) const
{
    if (!text) return false;
    return GetTextExtent(text, font.face.c_str(), font.Style(), font.EmPixels() > 0 ? font.EmPixels() : 13.0,
                         extent);
}

// Reads y as the top of the line unless the alignment is BaselineLeft. Returns false with the pen
// unmoved when the text is null or the font has no metrics.
bool DrawingContext::TextOut(int x, int y, const char* text)
{
    if (!text) return false;
    const double em = font.EmPixels() > 0 ? font.EmPixels() : 13.0;
    FontMetrics metrics;
    if (!GetFontMetrics(font.face.c_str(), font.Style(), em, &metrics)) return false;
    const int baseline = textAlign == TextAlign::BaselineLeft ? y : y + metrics.ascent;
    // The background has to be filled before the glyphs, or it would paint over them.
    if (!transparentText) {
        plat::TextExtent e;
        if (TextExtent(text, &e))
            FillRect(x, baseline - metrics.ascent, x + e.width, baseline + metrics.descent, {false, backgroundColour});
    }
    // The sum stays fractional and is rounded per glyph, so errors do not pile up: advances of 7.4
    // place glyphs at 0, 7 and 15, not 14.
    double advance = 0.0;
    for (uint32_t code : CodePoints(text)) {
        GlyphBitmap glyph;
        // One-bit glyphs: a thin stroke that falls between two pixels still
        // shows, where half-coverage pixels would drop it ("stee" for "steel").
        if (!GetGlyphBitmap(code, font.face.c_str(), font.Style(), em, GlyphBitmapFormat::Mono1Text, &glyph) &&
            !GetGlyphBitmap(0xFFFD, font.face.c_str(), font.Style(), em, GlyphBitmapFormat::Mono1Text, &glyph))
            continue;
        const int originX = x + int(std::lround(advance)) + glyph.left;
        const int originY = baseline - glyph.top;
        for (int gy = 0; gy < glyph.height; gy++)
            for (int gx = 0; gx < glyph.width; gx++)
                if (glyph.IsSet(gx, gy)) Plot(originX + gx, originY + gy, textColour);
        advance += glyph.advance;
    }
    // Only the horizontal pen position follows the text; penY stays.
    penX = x + int(std::lround(advance));
    return true;
}

// --- Window pictures --------------------------------------------------------------------

namespace {

// The context points into the bitmap's memory, so the two are kept together and the context must
// select the new rows whenever the bitmap is replaced.
struct WindowPicture {
    std::unique_ptr<MemoryBitmap> bitmap;
    DrawingContext context;
};

std::mutex windowPicturesLock;
// Callers hold windowPicturesLock while they use the map.
std::map<const Window*, WindowPicture>& WindowPictures()
{
    static std::map<const Window*, WindowPicture> pictures;
    return pictures;
}

} // namespace

// Returns null for something that is not a window. A changed client size brings a fresh picture,
// so earlier drawing is lost, while the context keeps its pen, brush and font. Map entries do not
// move when others are added, so the pointer holds until ForgetWindowPicture.
DrawingContext* GetWindowContext(Window* window)
{
    if (!window || !IsWindow(window)) return nullptr;
    const Rect client = GetClientRect(window);
    // An empty client area still gets one pixel, matching the bitmap's own minimum; otherwise the
    // size test below would fail at every call.
    const int w = std::max(client.Width(), 1), h = std::max(client.Height(), 1);
    std::lock_guard<std::mutex> hold(windowPicturesLock);
    WindowPicture& picture = WindowPictures()[window];
    if (!picture.bitmap || picture.bitmap->Width() != w || picture.bitmap->Height() != h) {
        picture.bitmap = std::make_unique<MemoryBitmap>(w, h, 32);
        picture.context.SelectPicture(picture.bitmap->Rows());
        // A dialog's picture is its background, shown beneath its controls.
        if (DialogOf(window)) picture.context.FillRect(0, 0, w, h, Paint{false, kDialogFaceColour});
    }
    return &picture.context;
}

// Returns rectangles that do not overlap and together make up what the covers leave free. A 10 by
// 10 picture with a 4 by 5 cover at (2,3) has edges 0, 3, 8, 10 and gives a full band above,
// strips 2 and 4 wide beside the cover, and a full band below.
std::vector<PictureRect> UncoveredParts(int width, int height, const std::vector<PictureRect>& covers)
{
    std::vector<PictureRect> parts;
    if (width <= 0 || height <= 0) return parts;
    // Covers clipped to the picture; the rows where one starts or ends split
    // the picture into bands, each with one set of covered columns.
    std::vector<PictureRect> clipped;
    std::vector<int> edges{0, height};
    for (const PictureRect& c : covers) {
        const int left = std::max(c.x, 0), right = std::min(c.x + c.width, width);
        const int top = std::max(c.y, 0), bottom = std::min(c.y + c.height, height);
        if (left >= right || top >= bottom) continue;
        clipped.push_back({left, top, right - left, bottom - top});
        edges.push_back(top);
        edges.push_back(bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t i = 0; i + 1 < edges.size(); i++) {
        const int top = edges[i], bottom = edges[i + 1];
        spans.clear();
        // Each cover's top and bottom is an edge, so a cover either spans a band completely or
        // misses it.
        for (const PictureRect& c : clipped)
            if (c.y <= top && c.y + c.height >= bottom) spans.push_back({c.x, c.x + c.width});
        std::sort(spans.begin(), spans.end());
        int x = 0;
        for (const auto& [left, right] : spans) {
            if (left > x) parts.push_back({x, top, left - x, bottom - top});
            // The larger value counts because covers may overlap: after columns 0 to 6, a span
            // from 2 to 4 must not pull x back.
            x = std::max(x, right);
        }
        if (x < width) parts.push_back({x, top, width - x, bottom - top});
    }
    return parts;
}

// Looks up without creating, so a window never drawn to gives an empty view. The view is good only
// until the picture is resized or forgotten.
PixelRows GetWindowPicture(const Window* window)
{
    std::lock_guard<std::mutex> hold(windowPicturesLock);
    auto found = WindowPictures().find(window);
    if (found == WindowPictures().end() || !found->second.bitmap) return {};
    return found->second.bitmap->Rows();
}

// Frees the bitmap and the context, so pointers and views handed out for this window end here.
// Entries are keyed by address; one left behind could be found by a later window at the same
// address.
void ForgetWindowPicture(const Window* window)
{
    std::lock_guard<std::mutex> hold(windowPicturesLock);
    WindowPictures().erase(window);
}

} // namespace plat
