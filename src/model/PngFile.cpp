// PNG files through libpng's simplified interface. That interface writes no
// resolution, so the writer adds the pHYs chunk to the finished file itself.

#include "model/ImageFiles.h"

#include "app/Messages.h"
#include "model/Bitmap.h"
#include "model/ImageFileSupport.h"
#include "platform/FileAccess.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

bool ReadFilePNG(TBBitmap24& image, const std::string& path)
{
    if (!imagefile::IsRegularFile(path)) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false; // not a PNG: no message

    png.format = PNG_FORMAT_BGRA;
    const uint64_t bytes = uint64_t(png.width) * uint64_t(png.height) * 4;
    std::vector<uint8_t> pixels;
    bool allocated = bytes <= imagefile::maxPixelBytes && png.width <= INT32_MAX && png.height <= INT32_MAX;
    if (allocated) {
        try {
            pixels.resize(static_cast<size_t>(bytes));
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        ShowMessagef("ReadFilePNG(): out of memory: %lu bytes\n", static_cast<unsigned long>(bytes));
        png_image_free(&png);
        return false;
    }

    // Row stride 0: rows top row first without padding.
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        ShowMessagef("ReadFilePNG(): read %s: %s\n", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);

    auto header = std::make_unique<BitmapInfoHeader>();
    header->width = static_cast<int32_t>(png.width);
    header->height = static_cast<int32_t>(png.height);
    header->bitCount = 32;
    header->sizeImage = static_cast<uint32_t>(bytes);
    header->xPelsPerMeter = 0;
    header->yPelsPerMeter = 0;
    image.Replace(std::move(header), std::move(pixels));
    image.FlipVertical(); // PNG rows run top row first
    return true;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutU32BE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Inserts a pHYs chunk (pixels per metre in both directions) right after the
// header chunk, which always comes first. False when the bytes are not a PNG.
bool InsertPhysChunk(std::vector<uint8_t>& file, uint32_t pixelsPerMetre)
{
    constexpr size_t kAfterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR chunk
    if (file.size() < kAfterHeader || std::memcmp(file.data() + 12, "IHDR", 4) != 0) return false;
    uint8_t chunk[4 + 4 + 9 + 4];
    PutU32BE(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    PutU32BE(chunk + 8, pixelsPerMetre);
    PutU32BE(chunk + 12, pixelsPerMetre);
    chunk[16] = 1; // unit: metre
    PutU32BE(chunk + 17, Crc32(chunk + 4, 4 + 9));
    file.insert(file.begin() + kAfterHeader, chunk, chunk + sizeof chunk);
    return true;
}

} // namespace

bool WriteFilePNG(const TBBitmap24& image, const std::string& path, bool keepAlpha, float dpi)
{
    if (image.width < 1 || image.height < 1) return false;
    if (image.pixels.size() < image.RowSize() * size_t(image.height) || image.RowSize() > size_t(INT32_MAX)) return false;

    // Without keepAlpha a 32-bit image is written from an opaque copy.
    const TBBitmap24* source = &image;
    std::unique_ptr<TBBitmap24> opaque;
    if (image.bitsPerPixel == 32 && !keepAlpha) {
        opaque = std::make_unique<TBBitmap24>(image.width, image.height, nullptr, 24);
        opaque->CopyPixelsFrom(image, image.width, image.height);
        source = opaque.get();
    }

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(source->width);
    png.height = static_cast<png_uint_32>(source->height);
    png.format = source->bitsPerPixel == 24 ? PNG_FORMAT_BGR : PNG_FORMAT_BGRA;
    png.flags = 0;

    // The stride counts one-byte components; negative, because the first row in
    // memory is the bottom one. The picture is made in memory (asked for its
    // size first), given the resolution, and written in the target's place.
    const png_int_32 stride = -static_cast<png_int_32>(source->RowSize());
    std::vector<uint8_t> bytes;
    png_alloc_size_t size = 0;
    bool encoded = png_image_write_to_memory(&png, nullptr, &size, 0, source->pixels.data(), stride, nullptr);
    if (encoded) {
        bytes.resize(size);
        encoded = png_image_write_to_memory(&png, bytes.data(), &size, 0, source->pixels.data(), stride, nullptr);
        bytes.resize(size);
    }
    if (!encoded) {
        ShowMessagef("WriteFilePNG(): write %s: %s\n", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);

    bool ok = true;
    if (dpi > 0) {
        float perMetre = dpi * 39.3701f;
        uint32_t resolution = perMetre < 2.0e9f ? 1 + static_cast<uint32_t>(perMetre) : uint32_t(INT32_MAX);
        ok = InsertPhysChunk(bytes, resolution);
    }
    plat::ReplacementFile file;
    if (ok && plat::BeginReplacement(path.c_str(), &file)) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size())
            plat::NoteReplacementError(&file, errno);
        ok = plat::FinishReplacement(&file, true);
        if (!ok) ShowMessagef("WriteFilePNG(): write %s: %s\n", path.c_str(), plat::FileErrorText(file.error).c_str());
    } else if (ok) {
        ok = false;
        ShowMessagef("WriteFilePNG(): write %s: %s\n", path.c_str(), plat::FileErrorText(file.error).c_str());
    }
    return ok;
}
