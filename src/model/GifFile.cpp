// GIF reading: the first picture of a GIF87a or GIF89a file, decoded with our
// own LZW decoder. Animation, the logical screen, image offsets, comments and
// application data are ignored.

#include "model/ImageFiles.h"

#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "model/ImageFileSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kMaxCodes = 4096;    // codes are at most 12 bits
constexpr int kMaxInitialSize = 11; // leaves room for the clear and end codes
constexpr int kEndOfFile = -1;
constexpr int kExtensionCut = -2; // the file ends inside an extension

// One colour table of 256 entries; entries no table gave stay black.
struct GifColourTable {
    uint8_t blue[256] = {};
    uint8_t green[256] = {};
    uint8_t red[256] = {};
};

// The transparent colour a graphic control extension names.
struct GifTransparency {
    bool on = false;
    int index = 0;
};

// The next byte of the file, -1 at its end.
int GifByte(FILE* f) { return std::getc(f); }

bool GifBytes(FILE* f, uint8_t* bytes, size_t count) { return std::fread(bytes, 1, count, f) == count; }

// Reads count RGB entries into a table cleared to black first.
bool GifReadColourTable(FILE* f, GifColourTable& table, int count)
{
    uint8_t rgb[3 * 256];
    if (!GifBytes(f, rgb, 3 * size_t(count))) return false;
    table = GifColourTable{};
    for (int i = 0; i < count; i++) {
        table.red[i] = rgb[3 * i];
        table.green[i] = rgb[3 * i + 1];
        table.blue[i] = rgb[3 * i + 2];
    }
    return true;
}

// The next sub-block: its declared length (0 ends a run of sub-blocks) or -1
// when the file ends before the length byte. available tells how many of its
// bytes the file still held; they are in buffer.
int GifReadSubBlock(FILE* f, uint8_t (&buffer)[255], size_t& available)
{
    available = 0;
    int length = GifByte(f);
    if (length <= 0) return length;
    available = std::fread(buffer, 1, size_t(length), f);
    return length;
}

// Skips one extension by its sub-blocks (its data may hold any byte value) and
// returns the byte after it, or kExtensionCut when the file ends first. A
// graphic control extension reports its transparent colour.
int GifSkipExtension(FILE* f, int label, GifTransparency& transparency)
{
    uint8_t block[255];
    size_t available = 0;
    for (bool first = true;; first = false) {
        int length = GifReadSubBlock(f, block, available);
        if (length < 0 || available < size_t(length)) return kExtensionCut;
        if (length == 0) break;
        // Packed flags, two delay bytes, then the transparent index.
        if (first && label == 0xF9 && length >= 4 && (block[0] & 1)) {
            transparency.on = true;
            transparency.index = block[3];
        }
    }
    int next = GifByte(f);
    return next < 0 ? kExtensionCut : next;
}

// The LZW decoder of the picture data. Codes are taken least significant bit
// first across the data's sub-blocks; the data ends at its zero-length
// sub-block or at the end of the file, whichever comes first.
class GifDecoder {
public:
    static constexpr int kEnd = -2;     // end code, or no more data
    static constexpr int kDamaged = -1; // a code the table cannot hold yet

    GifDecoder(FILE* f, int initialSize) : file_(f), initialSize_(initialSize) { ResetTables(); }

    // The next colour index of the picture, or kEnd or kDamaged.
    int GifDecodeNextIndex()
    {
        if (top_ > 0) return stack_[--top_];
        int code = GifNextCode();
        if (!started_ || code == clearCode_) {
            // At the start and after a clear code the first code is a plain index.
            while (code == clearCode_) {
                ResetTables();
                code = GifNextCode();
            }
            if (code < 0 || code == endCode_) return kEnd;
            if (code >= clearCode_) return kDamaged;
            started_ = true;
            first_ = previous_ = code;
            GrowCodeSize(); // only with an initial size of 1 is the limit reached already
            return code;
        }
        if (code < 0 || code == endCode_) return kEnd;
        if (code > nextFree_) return kDamaged;

        int current = code;
        if (code == nextFree_) {
            // The string being defined: the previous one plus its own first index.
            stack_[top_++] = static_cast<uint16_t>(first_);
            current = previous_;
        }
        // Every entry's prefix is a lower code, so this ends; the bound only
        // guards the stack.
        while (current >= clearCode_) {
            if (top_ >= kMaxCodes) return kDamaged;
            stack_[top_++] = suffix_[current];
            current = prefix_[current];
        }
        first_ = current;
        stack_[top_++] = static_cast<uint16_t>(first_);

        if (nextFree_ < kMaxCodes) {
            prefix_[nextFree_] = static_cast<uint16_t>(previous_);
            suffix_[nextFree_] = static_cast<uint16_t>(first_);
            nextFree_++;
            GrowCodeSize();
        }
        previous_ = code;
        return stack_[--top_];
    }

private:
    // Codes get one bit longer once the next free code no longer fits.
    void GrowCodeSize()
    {
        if (nextFree_ >= codeLimit_ && codeLimit_ < kMaxCodes) {
            codeLimit_ *= 2;
            codeSize_++;
        }
    }

    void ResetTables()
    {
        clearCode_ = 1 << initialSize_;
        endCode_ = clearCode_ + 1;
        codeSize_ = initialSize_ + 1;
        codeLimit_ = 2 * clearCode_;
        nextFree_ = clearCode_ + 2;
        // Only entries from clearCode_ + 2 up to nextFree_ are ever read, and each
        // is written before: the tables need no clearing, which a file of
        // nothing but clear codes would otherwise pay for on every code.
        top_ = 0;
    }

    // The next code of the current size, -1 when the data ends first.
    int GifNextCode()
    {
        while (bitCount_ < codeSize_) {
            if (blockUsed_ == blockLength_) {
                if (dataEnded_) return -1;
                size_t available = 0;
                int length = GifReadSubBlock(file_, block_, available);
                blockUsed_ = 0;
                blockLength_ = available;
                // A zero-length block, the end of the file or a block cut short
                // ends the data once what arrived is used.
                if (length <= 0 || available < size_t(length)) dataEnded_ = true;
                if (available == 0) return -1;
            }
            bits_ |= uint32_t(block_[blockUsed_++]) << bitCount_;
            bitCount_ += 8;
        }
        int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
        bits_ >>= codeSize_;
        bitCount_ -= codeSize_;
        return code;
    }

    FILE* file_;
    int initialSize_;
    int clearCode_ = 0;
    int endCode_ = 0;
    int codeSize_ = 0;
    int codeLimit_ = 0;
    int nextFree_ = 0;
    uint16_t prefix_[kMaxCodes] = {};
    uint16_t suffix_[kMaxCodes] = {};
    uint16_t stack_[kMaxCodes + 2];
    int top_ = 0;
    bool started_ = false;
    int first_ = 0;
    int previous_ = 0;

    uint8_t block_[255];
    size_t blockLength_ = 0;
    size_t blockUsed_ = 0;
    bool dataEnded_ = false;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// Decodes the picture data into rows already cleared to zero (bottom row first).
// False only when the data does not begin with a usable code size.
bool GifReadPixels(FILE* f, std::vector<uint8_t>& pixels, int width, int height, const GifColourTable& table,
                   bool interlaced, const GifTransparency& transparency)
{
    int initialSize = GifByte(f);
    if (initialSize < 0 || initialSize > kMaxInitialSize) return false;
    auto decoder = std::make_unique<GifDecoder>(f, initialSize);

    const size_t rowSize = TBBitmap24::RowBytes(width, transparency.on ? 32 : 24);
    const int step = transparency.on ? 4 : 3;
    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int x = 0, y = 0; // y counts from the top
    while (y < height) {
        int index = decoder->GifDecodeNextIndex();
        if (index < 0) break; // the rest stays zero
        uint8_t* p = pixels.data() + size_t(height - 1 - y) * rowSize + size_t(x) * step;
        if (index < 256) {
            p[0] = table.blue[index];
            p[1] = table.green[index];
            p[2] = table.red[index];
        }
        if (transparency.on) p[3] = index == transparency.index ? 0 : 255;
        if (++x < width) continue;
        x = 0;
        if (!interlaced) {
            y++;
            continue;
        }
        y += kPassStep[pass];
        while (y >= height && pass < 3) y = kPassStart[++pass];
    }
    return true;
}

// The most pixels count bytes of picture data can give, doubled so that no
// real file comes near it. The k-th code after a clear code gives at most k
// indices (each table entry is one longer than the string before it), never
// more than the decoder's stack holds; codes are as long as the decoder takes
// them. Clear codes only make strings shorter again, so a table never cleared
// gives the most.
uint64_t GifMostPixels(uint64_t count, int initialSize)
{
    uint64_t bits = count * 8;
    uint64_t pixels = 0;
    const int clearCode = 1 << initialSize;
    int codeSize = initialSize + 1;
    int codeLimit = 2 * clearCode;
    int nextFree = clearCode + 2;
    constexpr uint64_t kLongest = kMaxCodes + 1;
    for (uint64_t k = 1;; k++) {
        if (codeSize == 12 && nextFree >= kMaxCodes) return 2 * (pixels + bits / 12 * kLongest);
        if (bits < uint64_t(codeSize)) return 2 * pixels;
        bits -= uint64_t(codeSize);
        pixels += std::min(k, kLongest);
        if (k > 1 && nextFree < kMaxCodes) nextFree++;
        if (nextFree >= codeLimit && codeLimit < kMaxCodes) {
            codeLimit *= 2;
            codeSize++;
        }
    }
}

// Whether the rest of the file can hold a picture of that size; the initial
// code size byte is peeked at, not taken.
bool GifDataCanHold(FILE* f, uint64_t pixels)
{
    if (pixels <= imagefile::kPixelsAlwaysRead) return true;
    struct stat status;
    const long position = std::ftell(f);
    if (position < 0 || fstat(fileno(f), &status) != 0 || status.st_size < position) return false;
    const int initialSize = GifByte(f);
    if (initialSize < 0 || std::ungetc(initialSize, f) == EOF || initialSize > kMaxInitialSize) return false;
    return pixels <= GifMostPixels(uint64_t(status.st_size - position), initialSize);
}

} // namespace

bool ReadFileGIF(TBBitmap24& image, const std::string& path)
{
    imagefile::OpenFile file = imagefile::OpenImageFile(path);
    FILE* f = file.get();
    if (!f) return false;

    uint8_t signature[6];
    if (!GifBytes(f, signature, 6) || std::memcmp(signature, "GIF", 3) != 0 ||
        (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0))
        return false;

    uint8_t screen[7];
    if (!GifBytes(f, screen, 7)) return false;
    GifColourTable table;
    if ((screen[4] & 0x80) && !GifReadColourTable(f, table, 2 << (screen[4] & 7))) return false;

    // Extensions up to the first image descriptor; stray bytes between blocks
    // are passed over.
    GifTransparency transparency;
    int introducer = GifByte(f);
    while (introducer != 0x2C) {
        if (introducer == kEndOfFile) return false;
        if (introducer != 0x21) {
            introducer = GifByte(f);
            continue;
        }
        int label = GifByte(f);
        introducer = label < 0 ? kExtensionCut : GifSkipExtension(f, label, transparency);
        if (introducer == kExtensionCut) {
            ShowMessage("Can't handle extensions yet!");
            return false;
        }
    }

    uint8_t descriptor[9];
    if (!GifBytes(f, descriptor, 9)) return false;
    const int width = descriptor[4] | (descriptor[5] << 8);
    const int height = descriptor[6] | (descriptor[7] << 8);
    const uint8_t flags = descriptor[8];
    if (width < 1 || height < 1) return false;

    const int bits = transparency.on ? 32 : 24;
    const uint64_t bytes = uint64_t(TBBitmap24::RowBytes(width, bits)) * uint64_t(height);
    if (bytes > imagefile::maxPixelBytes) return false;

    // A local table takes the place of the global one.
    if ((flags & 0x80) && !GifReadColourTable(f, table, 2 << (flags & 7))) return false;
    // A few bytes declaring a huge picture would otherwise cost its whole
    // memory for a picture of nothing but zeros.
    if (!GifDataCanHold(f, uint64_t(width) * uint64_t(height))) return false;
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!GifReadPixels(f, pixels, width, height, table, (flags & 0x40) != 0, transparency)) return false;
    file.reset();

    auto header = std::make_unique<BitmapInfoHeader>();
    header->width = width;
    header->height = height;
    header->bitCount = static_cast<uint16_t>(bits);
    header->sizeImage = static_cast<uint32_t>(bytes);
    image.Replace(std::move(header), std::move(pixels));
    return true;
}
