// PNG files through libpng: reading through its regular interface, writing
// through the simplified one. That interface writes no resolution, so the
// writer adds the pHYs chunk to the finished file itself. The reader's error
// method jumps back to it; nothing between the jump and its target owns a
// destructor, and everything the jump must not lose lives in a job record
// reached through a pointer.

#include "model/ImageFiles.h"

#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "model/ImageFileSupport.h"
#include "platform/FileAccess.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace {

// Deflate turns at most 1032 bytes into one (a 258-byte match coded in two
// bits), so a file of n bytes holds at most 1032 * n bytes of rows.
constexpr uint64_t kMaxInflation = 1032;
// Memory libpng may take at once whatever the file's size: its own rows of
// the widest picture it reads fit, and so do a chunk's decompressed text.
constexpr png_alloc_size_t kLibraryMemory = png_alloc_size_t(32) << 20;

struct PngReadJob {
    FILE* file = nullptr;
    uint64_t fileSize = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf escape;
    char message[200] = {};
    bool decoding = false; // past the header: errors are told
    bool tooLarge = false; // the picture passes the program's limit
    bool tooShort = false; // the file cannot hold the rows its header declares
    uint64_t bytes = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
};

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngReadJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    std::longjmp(job->escape, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng takes memory for a whole chunk before it reads it, by the length the
// chunk declares, and its own limit does not hold for every kind of chunk. No
// chunk is longer than its file: anything larger is refused, which libpng
// treats as a damaged chunk.
png_voidp PngAllocate(png_structp png, png_alloc_size_t size)
{
    const auto* job = static_cast<const PngReadJob*>(png_get_mem_ptr(png));
    if (size > std::max<uint64_t>(kLibraryMemory, 2 * job->fileSize)) return nullptr;
    return std::malloc(size);
}

void PngFree(png_structp, png_voidp memory) { std::free(memory); }

bool AllocatePngRows(PngReadJob& job)
{
    try {
        job.pixels.assign(static_cast<size_t>(job.bytes), 0);
        job.rows.resize(job.height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Row pointers top row first into rows kept bottom row first.
    const size_t rowSize = size_t(job.width) * 4;
    for (png_uint_32 r = 0; r < job.height; r++) job.rows[r] = job.pixels.data() + size_t(job.height - 1 - r) * rowSize;
    return true;
}

// Decodes the whole file into job.pixels as blue, green, red, alpha with 8 bits
// a channel (bottom row first). Runs between the jump target and the library;
// keep its locals plain.
bool DecodePng(PngReadJob& job)
{
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning, &job, PngAllocate, PngFree);
    if (!job.png) return false;
    job.info = png_create_info_struct(job.png);
    if (!job.info) {
        png_destroy_read_struct(&job.png, nullptr, nullptr);
        return false;
    }
    if (setjmp(job.escape)) {
        png_destroy_read_struct(&job.png, &job.info, nullptr);
        return false;
    }
    png_init_io(job.png, job.file);
    png_read_info(job.png, job.info);

    png_structp png = job.png;
    png_infop info = job.info;
    job.width = png_get_image_width(png, info);
    job.height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    job.bytes = uint64_t(job.width) * job.height * 4;
    if (job.bytes > imagefile::maxPixelBytes || job.width > INT32_MAX || job.height > INT32_MAX) {
        job.tooLarge = true;
        png_destroy_read_struct(&job.png, &job.info, nullptr);
        return false;
    }
    // A few bytes declaring a huge picture would otherwise cost its whole
    // memory and the time to fill it before the missing data is noticed.
    const uint64_t rowBytes = (uint64_t(job.width) * png_get_channels(png, info) * depth + 7) / 8;
    if (rowBytes * job.height > kMaxInflation * job.fileSize) {
        job.tooShort = true;
        png_destroy_read_struct(&job.png, &job.info, nullptr);
        return false;
    }

    // Everything becomes 8-bit blue, green, red, alpha. Sixteen-bit samples
    // are scaled (not cut) to 8 bits. Samples are taken to be sRGB unless the
    // file gives its gamma, which is then brought to sRGB; alpha stays linear
    // and colour is not multiplied by it.
    if (depth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(job.width) * 4) png_error(png, "unexpected row layout");

    job.decoding = true;
    if (!AllocatePngRows(job)) {
        job.tooLarge = true;
        png_destroy_read_struct(&job.png, &job.info, nullptr);
        return false;
    }
    png_read_image(png, job.rows.data());
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    return true;
}

} // namespace

bool ReadFilePNG(TBBitmap24& image, const std::string& path)
{
    imagefile::OpenFile file = imagefile::OpenImageFile(path);
    if (!file) return false;
    uint8_t signature[8];
    struct stat status;
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0 ||
        fstat(fileno(file.get()), &status) != 0)
        return false; // not a PNG: no message
    // libpng reads the signature again.
    std::rewind(file.get());

    auto job = std::make_unique<PngReadJob>();
    job->file = file.get();
    job->fileSize = uint64_t(status.st_size);
    if (!DecodePng(*job)) {
        if (job->tooLarge) {
            ShowMessagef("ReadFilePNG(): out of memory: %lu bytes\n", static_cast<unsigned long>(job->bytes));
        } else if (job->tooShort) {
            ShowMessagef("ReadFilePNG(): read %s: %s\n", path.c_str(), "Not enough image data");
        } else if (job->decoding) {
            ShowMessagef("ReadFilePNG(): read %s: %s\n", path.c_str(), job->message);
        }
        return false;
    }
    file.reset();

    auto header = std::make_unique<BitmapInfoHeader>();
    header->width = static_cast<int32_t>(job->width);
    header->height = static_cast<int32_t>(job->height);
    header->bitCount = 32;
    header->sizeImage = static_cast<uint32_t>(job->bytes);
    header->xPelsPerMeter = 0;
    header->yPelsPerMeter = 0;
    image.Replace(std::move(header), std::move(job->pixels));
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
