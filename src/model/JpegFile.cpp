// JPEG files through libjpeg's stdio source and destination. The library ends
// the process on a fatal error unless its error-exit method leaves the library:
// ours jumps back to the reader or writer, which destroys the codec and fails.
// Nothing between the jump and its target owns a destructor, and everything the
// jump must not lose lives in a job record reached through a pointer.

#include "model/ImageFiles.h"

#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "model/ImageFileSupport.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

#include <jpeglib.h>

namespace {

struct JpegErrorManager {
    jpeg_error_mgr pub; // first: libjpeg sees only this part
    std::jmp_buf escape;
};

// Shows a formatted message of the library in the "JPEG Error" box.
void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    plat::MessageBox(nullptr, text, "JPEG Error", plat::MB_OK);
}

// A fatal error of the writer: the message, then back to the writer.
[[noreturn]] void JpegErrorExitShown(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->escape, 1);
}

// A fatal error of the reader: back to the reader without a message.
[[noreturn]] void JpegErrorExitQuiet(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->escape, 1);
}

void JpegResetQuiet(j_common_ptr) {}

// The library's standard manager (warnings, trace levels, message table) with
// our message box and an error exit that returns to the caller.
jpeg_error_mgr* JpegStdError(JpegErrorManager& errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.output_message = JpegOutputMessage;
    errors.pub.error_exit = JpegErrorExitShown;
    return &errors.pub;
}

// Integer part of a density times a unit factor, computed in single precision.
int32_t PixelsPerMetre(unsigned density, float factor) { return static_cast<int32_t>(float(density) * factor); }

// The largest arithmetic-coded picture read (4096 x 4096).
constexpr uint64_t kArithmeticPixelLimit = uint64_t(1) << 24;

struct JpegReadJob {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    FILE* file = nullptr;
    uint64_t fileSize = 0;
    std::vector<uint8_t> pixels;
    size_t rowSize = 0;
    bool outOfMemory = false;
    // What the reader keeps of the decompressor once it is destroyed.
    int32_t width = 0;
    int32_t height = 0;
    int32_t xPelsPerMeter = 2834;
    int32_t yPelsPerMeter = 2834;
};

// Whether the file can hold the picture its header declares. Every 8 by 8
// block of a full-resolution component takes at least one bit of Huffman code
// for its DC value, in the first scan of a progressive file too, so a file of
// n bytes holds at most 512 * n pixels.
bool JpegDataCanHold(const JpegReadJob& job)
{
    const jpeg_decompress_struct& info = job.info;
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    return pixels <= imagefile::kPixelsAlwaysRead || pixels <= 512 * job.fileSize;
}

bool AllocateRows(JpegReadJob& job, uint64_t bytes)
{
    if (bytes > imagefile::maxPixelBytes) return false;
    try {
        job.pixels.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// One decoded scanline into a 24-bit row (blue, green, red).
void ConvertRow(const JpegReadJob& job, const JSAMPLE* in, uint8_t* out)
{
    const jpeg_decompress_struct& info = job.info;
    const JDIMENSION width = info.output_width;
    switch (info.output_components) {
    case 1:
        for (JDIMENSION x = 0; x < width; x++, out += 3) out[0] = out[1] = out[2] = in[x];
        break;
    case 3:
        for (JDIMENSION x = 0; x < width; x++, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    case 4:
        // CMYK without a colour profile. Files with the Adobe marker store the
        // inks inverted (0 full ink), others as they are.
        for (JDIMENSION x = 0; x < width; x++, in += 4, out += 3) {
            unsigned c = in[0], m = in[1], y = in[2], k = in[3];
            if (!info.saw_Adobe_marker) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out[0] = static_cast<uint8_t>((y * k + 127) / 255);
            out[1] = static_cast<uint8_t>((m * k + 127) / 255);
            out[2] = static_cast<uint8_t>((c * k + 127) / 255);
        }
        break;
    }
}

// Decodes the whole file into job.pixels (bottom row first). Runs between the
// jump target and the library; keep its locals plain.
bool DecodeJpeg(JpegReadJob& job)
{
    jpeg_decompress_struct* info = &job.info;
    info->err = JpegStdError(job.errors);
    job.errors.pub.error_exit = JpegErrorExitQuiet;
    job.errors.pub.reset_error_mgr = JpegResetQuiet;
    if (setjmp(job.errors.escape)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    // The library's own buffers (a progressive file keeps every coefficient of
    // the picture) have the program's picture limit.
    info->mem->max_memory_to_use = static_cast<long>(imagefile::maxPixelBytes);
    jpeg_stdio_src(info, job.file);
    jpeg_read_header(info, TRUE);
    // The size is checked before the library allocates for it: a few bytes
    // declaring a huge picture would otherwise cost its whole memory and the
    // time to decode rows that are not there.
    if (TBBitmap24::RowBytes(static_cast<int32_t>(std::min<JDIMENSION>(info->image_width, INT32_MAX)), 24) *
            uint64_t(info->image_height) >
        imagefile::maxPixelBytes) {
        job.outOfMemory = true;
        jpeg_destroy_decompress(info);
        return false;
    }
    // Arithmetic coding holds a picture of any size in a few bytes, so the file
    // size bounds nothing: 193 bytes made the library take a quarter of a
    // gigabyte and decode a third of a gigapixel from nothing. Such files are
    // read up to a size no texture or backdrop goes past, which bounds the
    // memory and time a hostile one can cost.
    if (info->arith_code && uint64_t(info->image_width) * info->image_height > kArithmeticPixelLimit) {
        jpeg_destroy_decompress(info);
        return false;
    }
    if (!JpegDataCanHold(job)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    // CMYK and YCCK come out as CMYK, which ConvertRow turns into colour.
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) info->out_color_space = JCS_CMYK;
    jpeg_start_decompress(info);
    const int components = info->output_components;
    const uint64_t rowSize = TBBitmap24::RowBytes(static_cast<int32_t>(info->output_width), 24);
    if (components != 1 && components != 3 && components != 4) {
        jpeg_destroy_decompress(info);
        return false;
    }
    if (!AllocateRows(job, rowSize * info->output_height)) {
        job.outOfMemory = true;
        jpeg_destroy_decompress(info);
        return false;
    }
    job.rowSize = static_cast<size_t>(rowSize);

    JSAMPARRAY buffer = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                    info->output_width * JDIMENSION(components), 1);
    while (info->output_scanline < info->output_height) {
        if (jpeg_read_scanlines(info, buffer, 1) != 1) break; // a stdio source never suspends
        // Row n, counted from 1, is image row height - n.
        const size_t row = info->output_height - info->output_scanline;
        ConvertRow(job, buffer[0], job.pixels.data() + row * job.rowSize);
    }
    jpeg_finish_decompress(info);

    job.width = static_cast<int32_t>(info->output_width);
    job.height = static_cast<int32_t>(info->output_height);
    if (info->density_unit == 1) { // dots per inch
        job.xPelsPerMeter = PixelsPerMetre(info->X_density, 39.3701f);
        job.yPelsPerMeter = PixelsPerMetre(info->Y_density, 39.3701f);
    } else if (info->density_unit == 2) { // dots per centimetre
        job.xPelsPerMeter = PixelsPerMetre(info->X_density, 100.0f);
        job.yPelsPerMeter = PixelsPerMetre(info->Y_density, 100.0f);
    }
    jpeg_destroy_decompress(info);
    return true;
}

} // namespace

bool ReadFileJPEG(TBBitmap24& image, const std::string& path)
{
    imagefile::OpenFile file = imagefile::OpenImageFile(path);
    if (!file) return false;

    struct stat status;
    if (fstat(fileno(file.get()), &status) != 0) return false;
    auto job = std::make_unique<JpegReadJob>();
    std::memset(&job->info, 0, sizeof job->info);
    job->file = file.get();
    job->fileSize = uint64_t(status.st_size);
    if (!DecodeJpeg(*job)) {
        if (job->outOfMemory) ShowMessage("Can't allocate buffer for jpeg image");
        return false;
    }
    file.reset();

    auto header = std::make_unique<BitmapInfoHeader>();
    header->width = job->width;
    header->height = job->height;
    header->bitCount = 24;
    header->sizeImage = static_cast<uint32_t>(job->pixels.size());
    header->xPelsPerMeter = job->xPelsPerMeter;
    header->yPelsPerMeter = job->yPelsPerMeter;
    image.Replace(std::move(header), std::move(job->pixels));
    return true;
}

namespace {

// A destination in memory of a bounded size: the buffer grows as the codec
// fills it, and the picture is given up once it would pass the bound.
struct JpegMemoryDestination {
    jpeg_destination_mgr pub; // first: libjpeg sees only this part
    std::vector<uint8_t>* out = nullptr;
    size_t limit = 0;
    JpegErrorManager* errors = nullptr;
    bool tooLarge = false;
};

constexpr size_t kJpegFirstBuffer = size_t(64) << 10;

// Makes the buffer at least the given size (at most the limit); leaves the
// codec through its error exit when it cannot.
void GrowJpegBuffer(JpegMemoryDestination& dest, size_t wanted)
{
    const size_t used = dest.out->size() - dest.pub.free_in_buffer;
    // One byte past the limit: the codec asks for room as the buffer fills,
    // so a picture of exactly the limit fills it and asks once more.
    const size_t cap = dest.limit < SIZE_MAX ? dest.limit + 1 : dest.limit;
    if (wanted > cap) wanted = cap;
    if (wanted <= used) {
        dest.tooLarge = true;
        std::longjmp(dest.errors->escape, 1);
    }
    bool grown = true;
    try {
        dest.out->resize(wanted);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) std::longjmp(dest.errors->escape, 1);
    dest.pub.next_output_byte = dest.out->data() + used;
    dest.pub.free_in_buffer = dest.out->size() - used;
}

void JpegMemoryInit(j_compress_ptr info)
{
    auto& dest = *reinterpret_cast<JpegMemoryDestination*>(info->dest);
    dest.out->clear();
    dest.pub.free_in_buffer = 0;
    GrowJpegBuffer(dest, kJpegFirstBuffer);
}

boolean JpegMemoryEmpty(j_compress_ptr info)
{
    auto& dest = *reinterpret_cast<JpegMemoryDestination*>(info->dest);
    // The codec calls this with the buffer full.
    dest.pub.free_in_buffer = 0;
    GrowJpegBuffer(dest, dest.out->size() * 2);
    return TRUE;
}

void JpegMemoryTerm(j_compress_ptr info)
{
    auto& dest = *reinterpret_cast<JpegMemoryDestination*>(info->dest);
    dest.out->resize(dest.out->size() - dest.pub.free_in_buffer);
}

void JpegQuietMessage(j_common_ptr) {}

struct JpegWriteJob {
    jpeg_compress_struct info;
    JpegErrorManager errors;
    FILE* file = nullptr;                // the file written, else memory
    JpegMemoryDestination memory;
    const TBBitmap24* image = nullptr;
    std::vector<uint8_t> row; // one scanline, red, green, blue
    int quality = 75;
    float dpi = 0;
};

bool EncodeJpeg(JpegWriteJob& job)
{
    jpeg_compress_struct* info = &job.info;
    info->err = JpegStdError(job.errors);
    if (!job.file) {
        // In memory the caller tells what failed.
        job.errors.pub.output_message = JpegQuietMessage;
        job.errors.pub.error_exit = JpegErrorExitQuiet;
    }
    if (setjmp(job.errors.escape)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    if (job.file) {
        jpeg_stdio_dest(info, job.file);
    } else {
        job.memory.pub.init_destination = JpegMemoryInit;
        job.memory.pub.empty_output_buffer = JpegMemoryEmpty;
        job.memory.pub.term_destination = JpegMemoryTerm;
        job.memory.errors = &job.errors;
        info->dest = &job.memory.pub;
    }

    const TBBitmap24& image = *job.image;
    info->image_width = static_cast<JDIMENSION>(image.width);
    info->image_height = static_cast<JDIMENSION>(image.height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, job.quality, TRUE);
    if (job.dpi > 0) {
        const UINT16 density = job.dpi < 65535.0f ? static_cast<UINT16>(job.dpi) : UINT16(65535);
        info->density_unit = 1; // dots per inch
        info->X_density = density;
        info->Y_density = density;
    }
    jpeg_start_compress(info, TRUE);

    const int step = image.bitsPerPixel / 8;
    JSAMPROW rows[1] = {job.row.data()};
    while (info->next_scanline < info->image_height) {
        // Top row first; the image keeps its rows bottom row first.
        const uint8_t* src = image.Row(image.height - 1 - static_cast<int32_t>(info->next_scanline));
        uint8_t* dst = job.row.data();
        for (int32_t x = 0; x < image.width; x++, src += step, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

} // namespace

bool WriteFileJPEG(const TBBitmap24& image, const std::string& path, int32_t quality, float dpi)
{
    if (image.width < 1 || image.height < 1) return false;
    if (image.pixels.size() < image.RowSize() * size_t(image.height)) return false;

    auto job = std::make_unique<JpegWriteJob>();
    std::memset(&job->info, 0, sizeof job->info);
    job->image = &image;
    job->quality = quality;
    job->dpi = dpi;
    try {
        job->row.resize(size_t(image.width) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }

    plat::ReplacementFile file;
    if (!plat::BeginReplacement(path.c_str(), &file)) return false;
    job->file = file.stream;
    const bool encoded = EncodeJpeg(*job);
    return plat::FinishReplacement(&file, encoded) && encoded;
}

JpegEncodeResult EncodeJPEG(const TBBitmap24& image, int32_t quality, size_t maxBytes, std::vector<uint8_t>* out)
{
    if (!out || image.width < 1 || image.height < 1) return JPEG_FAILED;
    if (image.pixels.size() < image.RowSize() * size_t(image.height)) return JPEG_FAILED;

    auto job = std::make_unique<JpegWriteJob>();
    std::memset(&job->info, 0, sizeof job->info);
    std::memset(&job->memory.pub, 0, sizeof job->memory.pub);
    job->image = &image;
    job->quality = std::clamp(quality, 1, 100);
    job->memory.out = out;
    job->memory.limit = maxBytes;
    try {
        job->row.resize(size_t(image.width) * 3);
    } catch (const std::bad_alloc&) {
        return JPEG_FAILED;
    }
    if (EncodeJpeg(*job) && out->size() <= maxBytes) return JPEG_ENCODED;
    if (out->size() > maxBytes) job->memory.tooLarge = true;
    out->clear();
    return job->memory.tooLarge ? JPEG_TOO_LARGE : JPEG_FAILED;
}
