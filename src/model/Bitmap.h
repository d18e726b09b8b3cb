// The program's image: TBBitmap24, a rectangle of 24- or 32-bit pixels kept
// exactly as a device-independent bitmap (a 40-byte information header plus
// bottom-up pixel rows), so that drawing, texture upload and the BMP writer use
// the rows unchanged. TBBitmap is the small base it shares with the one-bit
// glyph bitmaps.
//
// Pixel layout:
//   24 bits: blue, green, red per pixel; rows padded to a multiple of 4 bytes.
//   32 bits: blue, green, red, alpha per pixel (255 opaque); rows of 4 * width.
//   Row 0 is the bottom row of the picture.
#pragma once

#include "foundation/Installed.h"

#include "platform/Fonts.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The bitmap information header, laid out as in a BMP file (40 bytes).
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;          // positive: rows run bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;      // bytes of pixel rows, 0 when not given
    int32_t xPelsPerMeter = 2834; // 72 dots per inch
    int32_t yPelsPerMeter = 2834;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "the header is stored as the file holds it");

class TBBitmap {
public:
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<BitmapInfoHeader> header;
    std::vector<uint8_t> pixels; // rows, bottom row first
    uint32_t displayList = 0;    // GL display list of a one-bit bitmap, 0 when none
    int32_t bitsPerPixel = 0;    // kept equal to header->bitCount

    // --- The one-bit form: glyphs, small pictures and text labels ----------
    // Rows of ((width + 31) / 32) 32-bit words, the leftmost pixel in the
    // highest bit of the first byte; a colour table of 0x00RRGGBB entries.

    TBBitmap() = default;
    // A text label: the text rendered in GUI font
    // fontIndex (below 0: 2; 10 or more: the default face), placed 5 pixels
    // from the left (alignment below 0), centred (0) or 5 pixels from the
    // right (above 0), baseline at height / 2 + 4 from the top. Text pixels
    // are 1 (textColour), the rest 0 (background). Colours are 0x00BBGGRR.
    // A text that would not fit that way is moved in from the edge, and one
    // still wider than the bitmap is drawn a pixel smaller at a time (down to
    // kSmallestLabelPixels), so a label is never cut off.
    TBBitmap(int32_t width, int32_t height, const char* text, uint32_t background, uint32_t textColour,
             int fontIndex, int alignment);
    // Where the text label above puts a text: its left edge, its width and the
    // font it is drawn in.
    struct LabelPlacement {
        int x = 0;
        int textWidth = 0;
        plat::LogicalFont font;
    };
    static constexpr int kSmallestLabelPixels = 8;
    static LabelPlacement PlaceLabel(int32_t width, const char* text, int fontIndex, int alignment);
    // Releases the display list.
    virtual ~TBBitmap();
    TBBitmap(const TBBitmap&) = delete;
    TBBitmap& operator=(const TBBitmap&) = delete;

    // From an icon record: width, height, colour count, the colours
    // (0x00RRGGBB), then one word per row, top row first, the leftmost pixel
    // in bit width - 1. With blank, every pixel is 0 and no rows are read.
    // False, leaving an empty bitmap, for a width outside 1..32 or a height
    // below 1.
    bool InitFromIconData(const uint32_t* record, bool blank);
    // Width of the text in GUI font 1; 0 when it cannot be measured.
    static int MeasureText(const char* text);
    // Bit counts below 8 and an index of the table: 0xFFRRGGBB; otherwise 0xffffff.
    uint32_t GetPaletteColour(int index) const;
    // The display list, made on first use through the drawing back end's hooks.
    uint32_t GetDisplayList();
    void ReleaseDisplayList();

    // A packed colour; the form depends on the kind of bitmap. The one-bit
    // form answers the palette colour of the pixel (y counted from the bottom
    // row), 0xffffff outside or at another depth.
    virtual uint32_t GetPixel(int32_t x, int32_t y) const;

    std::vector<uint32_t> colourTable;  // 0x00RRGGBB (bytes blue, green, red, 0)
};

// How one-bit bitmaps get their GL display lists: the GL back end installs
// its own; the base makes none.
class BitmapLists {
public:
    virtual ~BitmapLists() = default;
    // The list's name, 0 on failure.
    virtual uint32_t Make(const TBBitmap& bitmap) { return (void)bitmap, 0; }
    virtual void Release(uint32_t list) { (void)list; }
};
extern Installed<BitmapLists> theBitmapLists;

class TBBitmap24 : public TBBitmap {
public:
    // Width and height below 1 become 1; bits 24 makes a 24-bit image, any other
    // value a 32-bit one. With pixels given, rows in this image's layout are
    // copied from them; otherwise every byte is 0 (black, transparent at 32 bits).
    TBBitmap24(int32_t width, int32_t height, const uint8_t* pixels = nullptr, int32_t bits = 24);

    // Bytes in one stored row of the given width and depth.
    static size_t RowBytes(int32_t width, int32_t bits);
    size_t RowSize() const { return RowBytes(width, bitsPerPixel); }
    uint8_t* Row(int32_t row) { return pixels.data() + static_cast<size_t>(row) * RowSize(); }
    const uint8_t* Row(int32_t row) const { return pixels.data() + static_cast<size_t>(row) * RowSize(); }

    std::unique_ptr<TBBitmap24> Clone() const;

    // Copies the lower-left width by height pixels of source into the same
    // places here, clipped to both images, converting depth (alpha 255 when
    // the source has none). False only when width or height is below 1.
    bool CopyPixelsFrom(const TBBitmap24& source, int32_t width, int32_t height);

    void FlipVertical();

    // Write columns first..last of one row from 32-bit pixels (blue, green,
    // red, alpha bytes); pixels[0] goes to column first. A 24-bit image drops
    // alpha. Nothing happens unless the row and both columns lie inside.
    void SetPixelRow(const uint8_t* pixels, int32_t first, int32_t last, int32_t row);
    // Same bounds; each pixel becomes the grey 255 - its alpha (alpha 255 at
    // 32 bits).
    void SetRowFromAlpha(const uint8_t* pixels, int32_t first, int32_t last, int32_t row);

    // 0 outside the image. 32 bits: 0xAABBGGRR. 24 bits: 0xFFRRGGBB.
    uint32_t GetPixel(int32_t x, int32_t y) const override;

    // Installs what a file reader decoded: the header's size and depth rule.
    void Replace(std::unique_ptr<BitmapInfoHeader> newHeader, std::vector<uint8_t> newPixels);
};

// Program-wide state of the image files.
struct ImageFileSettings {
    std::string textureFolder = "."; // the "Directory.Texture" setting
    std::string imageFolder = ".";   // where the image chooser starts; follows the user's picks
    int32_t filterIndex = 0;         // the chooser's filter, kept between picks
};
extern ImageFileSettings ImageFiles;

// Start-up: the texture folder from the settings, also the chooser's first folder.
void SetTextureFolder(const std::string& folder);

// Warnings about unreadable textures and image files; once the user turns them
// off they stay off for the run.
extern bool TextureWarningsEnabled;

// Reads a file into an existing image, choosing the reader by the extension
// (bmp, gif, jpg, png in any case). The image is unchanged on failure; no
// message is shown here.
bool ReadImageFile(TBBitmap24& image, const std::string& path);

// Asks the user for an image file and reads it. Null when cancelled or when the
// file cannot be read (the user is told why); on success path holds the file.
std::unique_ptr<TBBitmap24> ChooseImageFile(std::string& path);

// The file picker behind ChooseImageFile: (title, filter, start folder, filter
// index in and out) -> the chosen path, empty when cancelled. The filter is
// pairs of shown name and patterns, all separated by '|', patterns by ';'.
// Null (the default) counts as cancelled.
using ImageFilePicker = std::string (*)(const char* title, const char* filter, const char* folder,
                                        int32_t* filterIndex);
extern ImageFilePicker ImageChooserPickFile;

// Bounds of the search for a texture file that moved: a file is looked for
// at most this many folders below where the search starts, the search of one
// read looks at this many folder entries in all, and links to folders are
// never taken.
// A file missing from a project opened in a large folder (or in "/") costs a
// moment, not minutes.
constexpr int32_t kTextureSearchDepth = 4;
constexpr int32_t kTextureSearchEntries = 4000;

// The one search of a project read for texture files that moved. The first
// lookup walks the folders below its start folders once, within the bounds
// above and with one budget for all of them, and notes every file it sees;
// that lookup and every later one take the files from what the walk saw, so
// that a read naming thousands of missing files lists each folder at most
// once. A file put in place after the walk is found by the next read.
class TextureSearchIndex {
public:
    // Walks the start folders in their order (empty ones and one the same
    // as an earlier one are left out); does nothing once walked.
    void Walk(const std::vector<std::string>& starts);
    // The paths of the files named file ("wood.bmp") seen below the start
    // folders, in the order a search tries them: below the first start
    // folder first; below each folder, the files of all its subfolders
    // before anything deeper. Null when the walk saw none.
    const std::vector<std::string>* PathsOf(const std::string& file) const;

    // What the lookups of this read found, by file name: the path read, or
    // empty when nothing could be read.
    std::map<std::string, std::string> found;

private:
    class Walker;
    bool walked = false;
    std::map<std::string, std::vector<std::string>> paths;
};

// Finds a texture's image file that may have moved: the file's name in folder,
// then in the texture folder, then storedPath itself, then (with search) below
// folder and below the texture folder. storedPath becomes the path that was
// read. With index, the folders are walked once for all the lookups of a read
// and a name is looked up once: a later lookup of it takes the earlier result.
std::unique_ptr<TBBitmap24> LoadTextureImage(std::string& storedPath, const std::string& folder, bool search,
                                             TextureSearchIndex* index = nullptr);

// Looks for name.extension below folder, one level wide before going deeper,
// within the bounds above, and reads the first one found into image (folder
// itself is not tried). path receives the file's path.
bool FindFileInFolders(TBBitmap24& image, std::string& path, const std::string& folder, const std::string& name,
                       const std::string& extension);


