#include "render/AVIWriter.h"

#include "foundation/ByteOrder.h"
#include "model/Bitmap.h"
#include "model/ProjectSound.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Sizes of the fixed parts of the file.
constexpr uint32_t kMainHeaderBytes = 56;   // 'avih'
constexpr uint32_t kStreamHeaderBytes = 56; // 'strh'
constexpr uint32_t kBitmapFormatBytes = 40; // 'strf' of the video stream
constexpr uint32_t kWaveFormatBytes = 18;   // 'strf' of the sound stream
constexpr uint32_t kIndexEntryBytes = 16;

constexpr uint32_t kHasIndex = 0x10;      // main header flags
constexpr uint32_t kInterleaved = 0x100;
constexpr uint32_t kKeyFrame = 0x10;      // index entry flags

// The largest frame side: the stream header holds the frame rectangle in 16 bits.
constexpr int32_t kMaxSide = 32767;
constexpr int32_t kMaxFrameRate = 1000;
constexpr int32_t kMaxSampleRate = 768000;

struct IndexEntry {
    char id[4];
    uint32_t flags;
    uint32_t offset; // of the chunk's header, from the 'movi' keyword
    uint32_t size;
};

// A growing little-endian byte record of RIFF chunks.
class ChunkBytes {
public:
    void Id(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    void U16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A chunk or list header whose size is filled in by Close.
    size_t Open(const char* id, const char* listType = nullptr)
    {
        Id(id);
        const size_t at = bytes.size();
        U32(0);
        if (listType) Id(listType);
        return at;
    }
    void Close(size_t sizeAt) { PutU32LE(bytes.data(), bytes.size(), sizeAt, uint32_t(bytes.size() - sizeAt - 4)); }
    std::vector<uint8_t> bytes;
};

uint32_t Clamp32(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

int64_t Padded(int64_t bytes) { return bytes + (bytes & 1); }

} // namespace

struct AVIWriter::Handles {
    plat::ReplacementFile file;
    int32_t framesPerSecond = 0;
    // The video format, from the first frame.
    BitmapInfoHeader format;
    bool formatSet = false;
    int64_t frameBytes = 0;
    // The sound stream.
    bool audio = false;
    SoundSampleFormat sound;
    int32_t blockAlign = 0;
    int64_t audioBytes = 0;
    int64_t largestAudioBlock = 0;
    // The file as written so far.
    bool headerWritten = false;
    int64_t end = 0;          // bytes written
    int64_t moviKeyword = 0;  // where the 'movi' keyword stands
    std::vector<IndexEntry> index;
    int32_t firstError = 0;   // the failed write that gave the file up

    int64_t HeaderBytes() const
    {
        const int64_t video = 12 + 8 + kStreamHeaderBytes + 8 + kBitmapFormatBytes;
        const int64_t sound = audio ? 12 + 8 + kStreamHeaderBytes + 8 + kWaveFormatBytes : 0;
        return 12 + 12 + 8 + kMainHeaderBytes + video + sound + 12;
    }

    // The file's size once a chunk of that many bytes and its index entry
    // are added and the index written.
    int64_t SizeWith(int64_t chunkBytes) const
    {
        const int64_t start = headerWritten ? end : HeaderBytes();
        return start + 8 + Padded(chunkBytes) + 8 + int64_t(index.size() + 1) * kIndexEntryBytes;
    }

    ChunkBytes BuildHeader(int32_t width, int32_t height, int32_t frames) const
    {
        ChunkBytes h;
        const size_t riff = h.Open("RIFF", "AVI ");
        const size_t hdrl = h.Open("LIST", "hdrl");
        const size_t avih = h.Open("avih");
        const int64_t audioPerSecond = audio ? int64_t(blockAlign) * sound.sampleRate : 0;
        h.U32(Clamp32((1000000 + framesPerSecond / 2) / framesPerSecond));
        h.U32(Clamp32(frameBytes * framesPerSecond + audioPerSecond));
        h.U32(0);
        h.U32(kHasIndex | (audio ? kInterleaved : 0));
        h.U32(Clamp32(frames));
        h.U32(0);
        h.U32(audio ? 2 : 1);
        h.U32(Clamp32(std::max(frameBytes, largestAudioBlock) + 8));
        h.U32(Clamp32(width));
        h.U32(Clamp32(height));
        for (int i = 0; i < 4; i++) h.U32(0);
        h.Close(avih);

        // The video stream: uncompressed bitmaps, frames per second as rate
        // over a scale of 1.
        const size_t vlist = h.Open("LIST", "strl");
        const size_t vh = h.Open("strh");
        h.Id("vids");
        h.U32(0);                          // handler: none, the frames are plain bitmaps
        h.U32(0);                          // flags
        h.U16(0);                          // priority
        h.U16(0);                          // language
        h.U32(0);                          // initial frames
        h.U32(1);                          // scale
        h.U32(Clamp32(framesPerSecond));   // rate
        h.U32(0);                          // start
        h.U32(Clamp32(frames));            // length
        h.U32(Clamp32(frameBytes));        // suggested buffer size
        h.U32(0xFFFFFFFFu);                // quality: the default
        h.U32(0);                          // sample size: frames vary in principle
        h.U16(0);
        h.U16(0);
        h.U16(static_cast<uint32_t>(width));
        h.U16(static_cast<uint32_t>(height));
        h.Close(vh);
        const size_t vf = h.Open("strf");
        h.U32(40);
        h.U32(static_cast<uint32_t>(width));
        h.U32(static_cast<uint32_t>(height)); // positive: rows run bottom-up
        h.U16(1);
        h.U16(format.bitCount);
        h.U32(0);
        h.U32(Clamp32(frameBytes));
        h.U32(static_cast<uint32_t>(format.xPelsPerMeter));
        h.U32(static_cast<uint32_t>(format.yPelsPerMeter));
        h.U32(0);
        h.U32(0);
        h.Close(vf);
        h.Close(vlist);

        // The sound stream: one sample frame per unit.
        if (audio) {
            const size_t alist = h.Open("LIST", "strl");
            const size_t ah = h.Open("strh");
            h.Id("auds");
            h.U32(0);
            h.U32(0);
            h.U16(0);
            h.U16(0);
            h.U32(0);
            h.U32(static_cast<uint32_t>(blockAlign));
            h.U32(Clamp32(audioPerSecond));
            h.U32(0);
            h.U32(Clamp32(audioBytes / blockAlign));
            h.U32(Clamp32(largestAudioBlock));
            h.U32(0xFFFFFFFFu);
            h.U32(static_cast<uint32_t>(blockAlign));
            for (int i = 0; i < 4; i++) h.U16(0);
            h.Close(ah);
            const size_t af = h.Open("strf");
            h.U16(1); // PCM
            h.U16(static_cast<uint32_t>(sound.channels));
            h.U32(static_cast<uint32_t>(sound.sampleRate));
            h.U32(Clamp32(audioPerSecond));
            h.U16(static_cast<uint32_t>(blockAlign));
            h.U16(static_cast<uint32_t>(sound.bitsPerSample));
            h.U16(0);
            h.Close(af);
            h.Close(alist);
        }
        h.Close(hdrl);
        h.Id("LIST");
        // The 'movi' list runs to the index; its size is known once the frames are in.
        h.U32(Clamp32(end - (HeaderBytes() - 4)));
        h.Id("movi");
        (void)riff; // its size is the whole file's, set apart by Close
        return h;
    }
};

AVIWriter::AVIWriter() : handles(std::make_unique<Handles>()) {}

AVIWriter::~AVIWriter()
{
    if (open) plat::FinishReplacement(&handles->file, false);
}

namespace {

// The system's error number of a failed stream write; EIO when it left none.
int32_t WriteError() { return errno ? errno : EIO; }

} // namespace

bool AVIWriter::Open(const std::string& fileName, int32_t newWidth, int32_t newHeight, int32_t framesPerSecond)
{
    if (open) Close();
    lastError = 0;
    width = newWidth;
    height = newHeight;
    framesWritten = 0;
    if (newWidth < 1 || newHeight < 1 || newWidth > kMaxSide || newHeight > kMaxSide || framesPerSecond < 1 ||
        framesPerSecond > kMaxFrameRate || fileName.empty()) {
        lastError = AVI_ERROR_BAD_SIZE;
        return false;
    }
    handles = std::make_unique<Handles>();
    handles->framesPerSecond = framesPerSecond;
    handles->format.width = newWidth;
    handles->format.height = newHeight;
    handles->format.bitCount = 24;
    handles->frameBytes = int64_t(TBBitmap24::RowBytes(newWidth, 24)) * newHeight;
    if (!plat::BeginReplacement(fileName.c_str(), &handles->file)) {
        lastError = handles->file.error ? handles->file.error : EIO;
        return false;
    }
    open = true;
    return true;
}

bool AVIWriter::AddAudioStream(const ProjectSound* sound)
{
    return AddAudioStream(sound ? sound->GetSampleFormat() : SoundSampleFormat{});
}

bool AVIWriter::AddAudioStream(const SoundSampleFormat& format)
{
    lastError = 0;
    if (!open) return false;
    if (handles->headerWritten || handles->audio) {
        lastError = AVI_ERROR_TOO_LATE;
        return false;
    }
    if ((format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.channels < 1 || format.channels > 2 ||
        format.sampleRate < 1 || format.sampleRate > kMaxSampleRate) {
        lastError = AVI_ERROR_BAD_SOUND;
        return false;
    }
    handles->audio = true;
    handles->sound = format;
    handles->blockAlign = format.channels * format.bitsPerSample / 8;
    audioChannels = format.channels;
    audioBits = format.bitsPerSample;
    audioRate = format.sampleRate;
    return true;
}

namespace {

// Appends one chunk to the 'movi' list and its index entry; false with the
// error number when the write failed.
bool AppendChunk(plat::ReplacementFile& file, std::vector<IndexEntry>& index, int64_t& end, int64_t moviKeyword,
                 const char* id, uint32_t flags, const uint8_t* data, size_t size, int32_t* error)
{
    uint8_t header[8];
    std::memcpy(header, id, 4);
    PutU32LE(header, sizeof header, 4, static_cast<uint32_t>(size));
    const uint8_t pad = 0;
    errno = 0;
    const bool ok = std::fwrite(header, 1, 8, file.stream) == 8 &&
                    (size == 0 || std::fwrite(data, 1, size, file.stream) == size) &&
                    ((size & 1) == 0 || std::fwrite(&pad, 1, 1, file.stream) == 1);
    if (!ok) {
        *error = WriteError();
        return false;
    }
    IndexEntry entry{};
    std::memcpy(entry.id, id, 4);
    entry.flags = flags;
    entry.offset = static_cast<uint32_t>(end - moviKeyword);
    entry.size = static_cast<uint32_t>(size);
    index.push_back(entry);
    end += 8 + Padded(static_cast<int64_t>(size));
    return true;
}

} // namespace

bool AVIWriter::WriteFrame(const TBBitmap24& image)
{
    lastError = 0;
    if (!open) return false;
    if (image.width != width || image.height != height) return false;
    Handles& h = *handles;
    const int32_t bits = image.bitsPerPixel == 24 ? 24 : 32;
    const int64_t bytes = int64_t(image.RowSize()) * height;
    if (h.formatSet && bits != h.format.bitCount) {
        lastError = AVI_ERROR_FRAME_FORMAT;
        return false;
    }
    if (int64_t(image.pixels.size()) < bytes) {
        lastError = AVI_ERROR_FRAME_FORMAT;
        return false;
    }
    if (!h.formatSet) {
        h.format.bitCount = static_cast<uint16_t>(bits);
        if (image.header) {
            h.format.xPelsPerMeter = image.header->xPelsPerMeter;
            h.format.yPelsPerMeter = image.header->yPelsPerMeter;
        }
        h.frameBytes = bytes;
    }
    if (!ReadyForChunk(bytes)) return false;
    h.formatSet = true;
    if (!AppendChunk(h.file, h.index, h.end, h.moviKeyword, "00db", kKeyFrame, image.pixels.data(),
                     static_cast<size_t>(bytes), &h.firstError)) {
        lastError = h.firstError;
        return false;
    }
    framesWritten++;
    return true;
}

bool AVIWriter::WriteAudio(const void* buffer, int32_t byteCount)
{
    lastError = 0;
    if (!open || !handles->audio) return false;
    Handles& h = *handles;
    if (byteCount < 0 || (byteCount > 0 && !buffer) || byteCount % h.blockAlign != 0) {
        lastError = AVI_ERROR_BAD_SOUND;
        return false;
    }
    if (byteCount == 0) return true;
    if (!ReadyForChunk(byteCount)) return false;
    if (!AppendChunk(h.file, h.index, h.end, h.moviKeyword, "01wb", kKeyFrame, static_cast<const uint8_t*>(buffer),
                     static_cast<size_t>(byteCount), &h.firstError)) {
        lastError = h.firstError;
        return false;
    }
    h.audioBytes += byteCount;
    h.largestAudioBlock = std::max<int64_t>(h.largestAudioBlock, byteCount);
    return true;
}

bool AVIWriter::ReadyForChunk(int64_t chunkBytes)
{
    Handles& h = *handles;
    if (h.firstError) {
        lastError = AVI_ERROR_FAILED;
        return false;
    }
    if (h.SizeWith(chunkBytes) > maxFileBytes) {
        lastError = AVI_ERROR_FILE_TOO_LARGE;
        return false;
    }
    if (h.headerWritten) return true;
    // The header goes first with zero counts; Close writes it again in place
    // with the final ones.
    const ChunkBytes header = h.BuildHeader(width, height, 0);
    errno = 0;
    if (std::fwrite(header.bytes.data(), 1, header.bytes.size(), h.file.stream) != header.bytes.size()) {
        h.firstError = WriteError();
        lastError = h.firstError;
        return false;
    }
    h.headerWritten = true;
    h.end = static_cast<int64_t>(header.bytes.size());
    h.moviKeyword = h.end - 4;
    return true;
}

bool AVIWriter::Close()
{
    if (!open) return true;
    open = false;
    Handles& h = *handles;
    lastError = 0;
    // A movie without frames still gets its header.
    bool ok = !h.firstError && (h.headerWritten || ReadyForChunk(0));
    if (ok) {
        // The index, then the header again with the final counts and sizes.
        ChunkBytes index;
        index.Id("idx1");
        index.U32(static_cast<uint32_t>(h.index.size() * kIndexEntryBytes));
        for (const IndexEntry& e : h.index) {
            index.bytes.insert(index.bytes.end(), e.id, e.id + 4);
            index.U32(e.flags);
            index.U32(e.offset);
            index.U32(e.size);
        }
        ChunkBytes header = h.BuildHeader(width, height, framesWritten);
        const int64_t total = h.end + static_cast<int64_t>(index.bytes.size());
        PutU32LE(header.bytes.data(), header.bytes.size(), 4, static_cast<uint32_t>(total - 8));
        errno = 0;
        ok = std::fwrite(index.bytes.data(), 1, index.bytes.size(), h.file.stream) == index.bytes.size() &&
             std::fseek(h.file.stream, 0, SEEK_SET) == 0 &&
             std::fwrite(header.bytes.data(), 1, header.bytes.size(), h.file.stream) == header.bytes.size();
        if (!ok) h.firstError = WriteError();
    }
    if (h.firstError) plat::NoteReplacementError(&h.file, h.firstError);
    if (!plat::FinishReplacement(&h.file, ok)) {
        if (!lastError) lastError = h.firstError ? h.firstError : (h.file.error ? h.file.error : EIO);
        return false;
    }
    return true;
}

std::string AVIWriter::ErrorText() const
{
    switch (lastError) {
    case AVI_ERROR_NONE: return "";
    case AVI_ERROR_BAD_SIZE: return "The movie's size or frame rate is out of range";
    case AVI_ERROR_BAD_SOUND: return "The sound is not 8- or 16-bit PCM of one or two channels";
    case AVI_ERROR_FILE_TOO_LARGE: return "The movie file would grow past 1 GB";
    case AVI_ERROR_FRAME_FORMAT: return "The frame's format differs from the movie's";
    case AVI_ERROR_TOO_LATE: return "A sound track must be added before the first frame";
    case AVI_ERROR_FAILED: return "An earlier write to the movie file failed";
    default: return plat::FileErrorText(lastError);
    }
}

std::string AVIMovieFileName(const std::string& outputName, const std::string& fileName, char kind)
{
    std::string name = outputName.empty() ? fileName : outputName;
    if (name.empty()) name = "movie.avi";
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    if (kind) name += kind;
    return name + ".avi";
}
