// 2D drawing in software: pictures in memory with bottom-up rows of 24 or 32
// bits, and a drawing context over one with a pen, a brush, a copy or XOR
// raster operation, a clip rectangle, lines, rectangles, polygons, pictures
// and text through the font service.
//
// Context coordinates are pixels with y counted downwards from the top row of
// the picture, as window contexts count them. Colours are 0x00BBGGRR. Lines
// leave out their last pixel, and fills cover the pixels whose centres lie
// inside, so shapes that share an edge never paint a pixel twice. Copied
// pixels of a 32-bit picture become opaque; XOR leaves alpha alone.
#pragma once

#include "platform/Fonts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct Window;

// A view onto rows of pixels: blue, green, red (and alpha at 32 bits) per
// pixel, row 0 the bottom row, rows pitch bytes apart. It owns nothing.
struct PixelRows {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 24 or 32
    size_t pitch = 0;

    bool Valid() const;
    // The bytes of the pixel at (x, row counted from the bottom); null outside.
    uint8_t* At(int x, int row) const;
};

// A picture in memory of its own. Rows are padded to four bytes; at 32 bits
// every alpha byte starts at 255.
//
// The pixels come from the block store (System.h): a window's picture is
// megabytes, and filled in small fresh pages it cost one fault a page, most
// of its first drawing's time.
class MemoryBitmap {
public:
    // Sizes below 1 become 1; any depth other than 24 is 32.
    MemoryBitmap(int width, int height, int bitsPerPixel);
    PixelRows Rows();
    int Width() const { return width; }
    int Height() const { return height; }

private:
    struct FreeBlock {
        void operator()(uint8_t* block) const;
    };
    int width, height, bits;
    size_t pitch;
    std::unique_ptr<uint8_t[], FreeBlock> pixels;
};

enum class RasterOp : uint8_t {
    Copy,  // the pixel becomes the colour
    Xor,   // the pixel is XORed with the colour; drawing twice restores it
};

enum class TextAlign : uint8_t {
    TopLeft,       // the point is the top-left corner of the text's line
    BaselineLeft,  // the point is on the baseline at the left of the text
};

// A pen or brush: a colour, or nothing at all (a null pen draws no outline,
// a null brush fills nothing).
struct Paint {
    bool null = false;
    uint32_t colour = 0;
    bool operator==(const Paint&) const = default;
};

class DrawingContext {
public:
    // A context with no picture: it keeps its state and draws nothing.
    DrawingContext() = default;
    explicit DrawingContext(const PixelRows& rows);

    // Binds a picture; the clip becomes the whole picture.
    void SelectPicture(const PixelRows& rows);
    const PixelRows& Picture() const { return target; }
    int Width() const { return target.width; }
    int Height() const { return target.height; }

    // Each answers what was selected before. The initial pen and brush are black.
    Paint SelectPen(Paint pen);
    Paint SelectBrush(Paint brush);
    Paint GetPen() const { return pen; }
    Paint GetBrush() const { return brush; }
    RasterOp SetRasterOp(RasterOp op);
    RasterOp GetRasterOp() const { return rop; }

    // Clips to left..right-1, top..bottom-1 within the picture; reversed
    // edges are put in order.
    void SetClip(int left, int top, int right, int bottom);
    void ClearClip();

    void MoveTo(int x, int y);
    // From the pen position to (x, y) without that last pixel; the position
    // moves there.
    void LineTo(int x, int y);
    int PenX() const { return penX; }
    int PenY() const { return penY; }
    // left..right-1 by top..bottom-1 with the brush (reversed edges put in order).
    void FillRect(int left, int top, int right, int bottom, Paint brush);
    // Filled with the brush, pixels whose centres lie inside by the even-odd
    // rule, then outlined with the pen.
    void Polygon(const int* xy, int count);

    // Stretches the picture to width by height with its top-left at (x, y),
    // taking the nearest source pixel; copy or XOR as the raster operation.
    void DrawPicture(const PixelRows& source, int x, int y, int width, int height);

    void SetPixel(int x, int y, uint32_t colour);
    // 0x00BBGGRR; 0xFFFFFFFF outside the picture.
    uint32_t GetPixel(int x, int y) const;

    // Text. The font is resolved through the font service when drawn.
    void SelectFont(const LogicalFont& font) { this->font = font; }
    const LogicalFont& GetFont() const { return font; }
    uint32_t SetTextColour(uint32_t colour);
    void SetTextAlign(TextAlign align) { textAlign = align; }
    // Opaque backgrounds fill the text's line box with the background colour first.
    void SetTransparentText(bool transparent) { transparentText = transparent; }
    void SetBackgroundColour(uint32_t colour) { backgroundColour = colour; }
    // Draws UTF-8 text from (x, y) as the alignment says; false when the
    // font cannot be found. Glyphs are drawn one bit a pixel, every stroke kept.
    bool TextOut(int x, int y, const char* text);
    // The width of the text in the selected font; false when it cannot be measured.
    bool TextExtent(const char* text, TextExtent* extent) const;

private:
    void Plot(int x, int y, uint32_t colour);
    // Shortens a line to the stretch near the picture; false when it misses it.
    bool CutLongLine(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) const;
    bool Inside(int x, int y) const { return x >= clipL && x < clipR && y >= clipT && y < clipB; }

    PixelRows target;
    Paint pen, brush;
    RasterOp rop = RasterOp::Copy;
    int clipL = 0, clipT = 0, clipR = 0, clipB = 0;
    int penX = 0, penY = 0;
    LogicalFont font{"Arial", -13};
    uint32_t textColour = 0;
    uint32_t backgroundColour = 0xFFFFFF;
    TextAlign textAlign = TextAlign::TopLeft;
    bool transparentText = false;
};

// A window's picture (its client area; kept for the run, resized to the
// client area on every call) and a context over it. Null for no window.
DrawingContext* GetWindowContext(Window* window);
// The window's picture as it was last drawn; invalid when none was made.
PixelRows GetWindowPicture(const Window* window);
// Frees the picture of a window that is being destroyed (a window made later
// at the same place starts without one).
void ForgetWindowPicture(const Window* window);

// A rectangle of a picture: x and y from its top-left pixel, in pixels.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The parts of a width x height picture that none of the covers hides, as
// rectangles that do not overlap, top band first and left to right within a
// band; covers may reach outside the picture or overlap each other. A
// window's child windows hide its picture where they lie, so only these
// parts need to reach the screen.
std::vector<PictureRect> UncoveredParts(int width, int height, const std::vector<PictureRect>& covers);

} // namespace plat
