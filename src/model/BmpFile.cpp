/*
 * Turns BMP files into TBBitmap24 pictures and back. Reading loads the whole file into memory,
 * parses the headers, bit masks and colour table into local variables, then converts row by row
 * into a fresh pixel buffer. Each size is checked against the loaded bytes before it is used as an
 * offset or an allocation, so the order of the checks matters. The picture is handed over in one
 * step at the end. Writing builds a fixed 54-byte header and streams padded rows into a
 * replacement file, which takes the old one's place last.
 */
#include "model/BmpFile.h"

#include "foundation/Messages.h"
#include "foundation/ByteOrder.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/ImageFileSupport.h"
#include "platform/FileAccess.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The information header starts at this offset, and its first 4 bytes hold its own size.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
// No file may pass this; it keeps a damaged size field from asking for an
// absurd allocation. Decoded pictures have the program's own limit.
constexpr uint64_t kMaxBytes = uint64_t(1) << 31;

// A short read counts as failure. A negative st_size turns into a huge unsigned number and is
// refused by the same comparison as an oversized file. An empty file passes with no data, so
// ReadFileBMP still has to check that its headers are there.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    imagefile::OpenFile file = imagefile::OpenImageFile(path);
    if (!file) return false;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || uint64_t(info.st_size) > kMaxBytes) return false;
    data.resize(static_cast<size_t>(info.st_size));
    return std::fread(data.data(), 1, data.size(), file.get()) == data.size();
}

// The 8 bits of a channel under its mask: the mask's top bit is brought to bit 31
// and the byte below it kept, so a 5-bit channel of 31 gives 248.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask)
{
    // countl_zero gives 32 for a zero mask, and shifting a 32-bit value by 32 is undefined.
    if (mask == 0) return 0;
    // With mask 0x03E0 there are 22 leading zeros, so bit 9 moves to bit 31: a channel value of 16
    // becomes 128.
    return static_cast<uint8_t>(((pixel & mask) << std::countl_zero(mask)) >> 24);
}

// Width and height are 64-bit so that the most negative 32-bit height can be negated and sizes
// multiplied without overflow.
struct BmpLayout {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows top row first
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
};

} // namespace

bool ReadFileBMP(TBBitmap24& image, const std::string& path)
{
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file)) return false;
    const uint8_t* data = file.data();
    const size_t size = file.size();

    // File header and the size of the information header after it.
    uint32_t dataOffset = 0;
    BmpLayout bmp;
    if (!GetU32LE(data, size, 10, dataOffset) || !GetU32LE(data, size, kFileHeaderSize, bmp.headerSize)) return false;
    if (bmp.headerSize != 12 && bmp.headerSize != 40 && bmp.headerSize != 108 && bmp.headerSize != 124) {
        if (TextureWarningsEnabled)
            ShowMessagef("Unknown .bmp header size: %d bytes.", static_cast<int>(bmp.headerSize));
        return false;
    }
    if (!ByteRangeInside(size, kFileHeaderSize, bmp.headerSize)) return false;

    // Starts 4 bytes into the information header because its size field has been read already.
    ByteReader in(data, size, kFileHeaderSize + 4);
    // The 12-byte header has unsigned 16-bit sizes, so its rows are never top-down; compression,
    // resolution and colour count keep their zero defaults.
    if (bmp.headerSize == 12) {
        bmp.width = in.U16();
        bmp.height = in.U16();
        bmp.planes = in.U16();
        bmp.bitCount = in.U16();
    } else {
        bmp.width = in.I32();
        bmp.height = in.I32();
        bmp.planes = in.U16();
        bmp.bitCount = in.U16();
        bmp.compression = in.U32();
        in.U32(); // image size: the real amount follows from width, height and depth
        bmp.xPelsPerMeter = in.I32();
        bmp.yPelsPerMeter = in.I32();
        bmp.clrUsed = in.U32();
        in.U32(); // colours important
        if (bmp.headerSize >= 108)
            for (uint32_t& mask : bmp.masks) mask = in.U32();
    }
    if (!in.ok()) return false;

    const uint16_t bits = bmp.bitCount;
    if (bmp.planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        if (TextureWarningsEnabled) ShowMessagef("Unsupported .BMP format: %d bits/pixel.", static_cast<int>(bits));
        return false;
    }
    // Bit fields make sense only where a pixel is a whole 16- or 32-bit number; at other depths
    // this compression type is refused below.
    const bool bitFields = bmp.compression == kCompressionBitFields && (bits == 16 || bits == 32);
    if (bmp.compression != kCompressionNone && !bitFields) {
        if (TextureWarningsEnabled)
            ShowMessagef("Unsupported .BMP format: compressed pixel data (type %u).",
                         static_cast<unsigned>(bmp.compression));
        return false;
    }
    if (bmp.width < 1 || bmp.height == 0) return false;
    const bool topDown = bmp.height < 0;
    const int64_t width = bmp.width;
    const int64_t height = topDown ? -bmp.height : bmp.height;

    // From here position marks the end of what has been parsed, moving past the masks and the
    // colour table in turn.
    size_t position = kFileHeaderSize + bmp.headerSize;
    // The 108- and 124-byte headers hold the masks inside themselves, so nothing extra is skipped
    // for them.
    if (bitFields && bmp.headerSize == 40) {
        // The red, green and blue masks follow the short header.
        ByteReader maskIn(data, size, position);
        for (int i = 0; i < 3; i++) bmp.masks[i] = maskIn.U32();
        if (!maskIn.ok()) return false;
        position = maskIn.position();
    }
    if (bmp.masks[0] == 0 && bmp.masks[1] == 0 && bmp.masks[2] == 0) {
        // The format's defaults: 5-5-5 for 16 bits, 8-8-8 for 32.
        bmp.masks[0] = bits == 16 ? 0x7C00 : 0x00FF0000;
        bmp.masks[1] = bits == 16 ? 0x03E0 : 0x0000FF00;
        bmp.masks[2] = bits == 16 ? 0x001F : 0x000000FF;
    }

    // Colour table: 4-byte entries, 3-byte ones with the old 12-byte header.
    uint32_t colors[256];
    uint32_t colorCount = 0;
    if (bits <= 8) {
        const uint32_t maxColors = 1u << bits;
        // Zero means a full table: 16 entries at 4 bits per pixel. The check after it keeps the
        // loop below inside colors[256].
        colorCount = bmp.clrUsed == 0 ? maxColors : bmp.clrUsed;
        if (colorCount > maxColors) return false;
        const size_t entrySize = bmp.headerSize == 12 ? 3 : 4;
        if (!ByteRangeInside(size, position, colorCount * entrySize)) return false;
        for (uint32_t i = 0; i < colorCount; i++) {
            const uint8_t* e = data + position + i * entrySize;
            // Blue ends up in the low byte, then green, then red, the order in which the pixel
            // loop writes them out.
            colors[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
        }
        position += colorCount * entrySize;
    }

    // The pixels start where the file header says when that lies past the
    // tables (writers may leave a gap), else right after them.
    if (dataOffset >= position && dataOffset <= size) position = dataOffset;
    // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4
    // gives 16 bytes. The product with the height stays below 2^64 even at the largest sizes the
    // header can hold.
    const uint64_t sourceRow = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t sourceBytes = sourceRow * uint64_t(height);
    if (sourceBytes > kMaxBytes || !ByteRangeInside(size, position, static_cast<size_t>(sourceBytes))) return false;

    const int32_t outBits = bits == 32 ? 32 : 24;
    const uint64_t outRow = TBBitmap24::RowBytes(static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)), outBits);
    const uint64_t outBytes = outRow * uint64_t(height);
    // Checked apart from the source size because a 1-bit picture grows about 24 times when
    // decoded. A height of 2^31, from the most negative header value, is refused here too, before
    // it is narrowed to int32_t.
    if (height > INT32_MAX || outBytes > imagefile::maxPixelBytes) return false;

    std::vector<uint8_t> pixels(static_cast<size_t>(outBytes), 0);
    for (int64_t r = 0; r < height; r++) {
        const uint8_t* src = data + position + static_cast<size_t>(r * sourceRow);
        // The result is stored bottom row first. In a top-down picture of height 3, source row 0
        // goes to output row 2.
        uint8_t* dst = pixels.data() + static_cast<size_t>((topDown ? height - 1 - r : r) * outRow);
        if (bits == 24 || (bits == 32 && !bitFields)) {
            // Depth and byte order match, so the row is copied with its padding. This needs outRow
            // to be no shorter than sourceRow, so RowBytes must pad rows as the file does.
            std::memcpy(dst, src, static_cast<size_t>(sourceRow));
        } else if (bits == 32) {
            for (int64_t x = 0; x < width; x++, src += 4, dst += 4) {
                uint32_t p = 0;
                GetU32LE(src, 4, 0, p);
                dst[0] = MaskedChannel(p, bmp.masks[2]);
                dst[1] = MaskedChannel(p, bmp.masks[1]);
                dst[2] = MaskedChannel(p, bmp.masks[0]);
                dst[3] = bmp.masks[3] ? MaskedChannel(p, bmp.masks[3]) : 255;
            }
        } else if (bits == 16) {
            for (int64_t x = 0; x < width; x++, src += 2, dst += 3) {
                uint32_t p = uint32_t(src[0]) | (uint32_t(src[1]) << 8);
                dst[0] = MaskedChannel(p, bmp.masks[2]);
                dst[1] = MaskedChannel(p, bmp.masks[1]);
                dst[2] = MaskedChannel(p, bmp.masks[0]);
            }
        } else {
            // Indices, the leftmost pixel in the highest bits of a byte.
            const uint32_t perByte = 8 / bits;
            const uint32_t indexMask = (1u << bits) - 1;
            for (int64_t x = 0; x < width; x++, dst += 3) {
                // At 4 bits, pixel 0 takes shift 4 and pixel 1 shift 0; at 1 bit, pixel 0 takes
                // shift 7.
                uint32_t shift = bits * (perByte - 1 - uint32_t(x % perByte));
                uint32_t index = (src[x / perByte] >> shift) & indexMask;
                // Entries from colorCount on were never filled, so an index there refuses the
                // whole picture.
                if (index >= colorCount) return false;
                dst[0] = static_cast<uint8_t>(colors[index]);
                dst[1] = static_cast<uint8_t>(colors[index] >> 8);
                dst[2] = static_cast<uint8_t>(colors[index] >> 16);
            }
        }
    }

    if (bits == 32 && !bitFields) {
        // Without an alpha mask the fourth byte may be mere padding: when it is 0
        // everywhere the picture is opaque, not invisible.
        bool anyAlpha = false;
        for (size_t i = 3; i < pixels.size() && !anyAlpha; i += 4) anyAlpha = pixels[i] != 0;
        if (!anyAlpha)
            for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    }

    auto header = std::make_unique<BitmapInfoHeader>();
    header->width = static_cast<int32_t>(width);
    header->height = static_cast<int32_t>(height);
    header->bitCount = static_cast<uint16_t>(outBits);
    header->sizeImage = static_cast<uint32_t>(outBytes);
    header->xPelsPerMeter = bmp.xPelsPerMeter;
    header->yPelsPerMeter = bmp.yPelsPerMeter;
    // Must stay the last step: no return after it can fail, so a refused file never leaves a
    // half-changed image.
    image.Replace(std::move(header), std::move(pixels));
    return true;
}

bool WriteFileBMP(const TBBitmap24& image, const std::string& path, float dpi)
{
    const size_t rowSize = TBBitmap24::RowBytes(image.width, 24);
    const uint64_t dataBytes = uint64_t(rowSize) * uint64_t(std::max(image.height, 0));
    // The file size, 14 + 40 header bytes plus the pixels, has to fit the 32-bit size field.
    if (image.width < 1 || image.height < 1 || 54 + dataBytes > UINT32_MAX) return false;
    if (image.pixels.size() < image.RowSize() * size_t(image.height)) return false;

    // Copying the image's header carries its resolution over; the layout fields are then
    // overwritten, since the source may be 32-bit.
    BitmapInfoHeader info = image.header ? *image.header : BitmapInfoHeader{};
    info.size = 40;
    info.width = image.width;
    info.height = image.height;
    info.planes = 1;
    info.bitCount = 24;
    info.compression = 0;
    info.sizeImage = static_cast<uint32_t>(dataBytes);
    info.clrUsed = 0;
    info.clrImportant = 0;
    if (dpi > 0) {
        float perMetre = dpi * 39.3701f;
        // At 72 dpi, 72 * 39.3701 is about 2834.6, which is cut to 2834 and becomes 2835. The
        // comparison keeps the cast within int32_t.
        int32_t resolution = perMetre < 2.0e9f ? 1 + static_cast<int32_t>(perMetre) : INT32_MAX;
        info.xPelsPerMeter = info.yPelsPerMeter = resolution;
    }

    uint8_t headers[54] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    PutU32LE(headers, sizeof headers, 2, static_cast<uint32_t>(54 + dataBytes));
    PutU32LE(headers, sizeof headers, 10, 54);
    PutU32LE(headers, sizeof headers, 14, info.size);
    PutI32LE(headers, sizeof headers, 18, info.width);
    PutI32LE(headers, sizeof headers, 22, info.height);
    PutU16LE(headers, sizeof headers, 26, info.planes);
    PutU16LE(headers, sizeof headers, 28, info.bitCount);
    PutU32LE(headers, sizeof headers, 30, info.compression);
    PutU32LE(headers, sizeof headers, 34, info.sizeImage);
    PutI32LE(headers, sizeof headers, 38, info.xPelsPerMeter);
    PutI32LE(headers, sizeof headers, 42, info.yPelsPerMeter);
    PutU32LE(headers, sizeof headers, 46, info.clrUsed);
    PutU32LE(headers, sizeof headers, 50, info.clrImportant);

    plat::ReplacementFile file;
    if (!plat::BeginReplacement(path.c_str(), &file)) {
        DebugPrint("WriteFileBMP: can't create a file beside %s: %s", path.c_str(),
                   plat::FileErrorText(file.error).c_str());
        return false;
    }
    FILE* f = file.stream;
    bool ok = std::fwrite(headers, 1, sizeof headers, f) == sizeof headers;
    std::vector<uint8_t> row(rowSize, 0); // the padding stays 0
    const int32_t step = image.bitsPerPixel / 8;
    for (int32_t r = 0; ok && r < image.height; r++) {
        const uint8_t* src = image.Row(r);
        // step is 4 for a 32-bit image, so the fourth byte is passed over; only the first three
        // are copied.
        for (int32_t x = 0; x < image.width; x++, src += step) std::memcpy(&row[size_t(x) * 3], src, 3);
        ok = std::fwrite(row.data(), 1, rowSize, f) == rowSize;
    }
    // Has to come before FinishReplacement, which must know of the failure to leave the old file
    // in place. FinishReplacement runs on both paths, so the started replacement is ended either
    // way.
    if (!ok) plat::NoteReplacementError(&file, errno);
    if (!plat::FinishReplacement(&file, true)) {
        DebugPrint("WriteFileBMP: can't replace %s: %s", path.c_str(), plat::FileErrorText(file.error).c_str());
        return false;
    }
    return true;
}
