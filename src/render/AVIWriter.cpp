#include "render/AVIWriter.h"

#include "foundation/ByteOrder.h"
#include "model/Bitmap.h"
#include "model/ProjectSound.h"
#include "model/ImageFiles.h"
#include "platform/FileAccess.h"
#include "render/AVIFileLayer.h"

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
constexpr uint32_t kIndexEntryBytes = 16;   // 'idx1'
// The OpenDML parts: the index of a stream's segment indexes ('indx', one
// entry a segment), each segment's index of one stream's chunks ('ix00'),
// and the extended header ('dmlh' in an 'odml' list).
constexpr uint32_t kSuperIndexBytes = 24 + 16 * kAVIMaxSegments;
constexpr uint32_t kSegmentIndexHeaderBytes = 8 + 24;
constexpr uint32_t kSegmentIndexEntryBytes = 8;
constexpr uint32_t kExtendedHeaderBytes = 248;
constexpr uint32_t kExtendedListBytes = 12 + 8 + kExtendedHeaderBytes;
constexpr int64_t kSegmentHeaderBytes = 24; // 'RIFF' size 'AVIX' 'LIST' size 'movi'

constexpr uint32_t kHasIndex = 0x10;      // main header flags
constexpr uint32_t kInterleaved = 0x100;
constexpr uint32_t kKeyFrame = 0x10;      // index entry flags
constexpr uint8_t kIndexOfIndexes = 0;    // 'indx' index types
constexpr uint8_t kIndexOfChunks = 1;

// The largest frame side: the stream header holds the frame rectangle in 16 bits.
constexpr int32_t kMaxSide = 32767;
constexpr int32_t kMaxFrameRate = 1000;
constexpr int32_t kMaxSampleRate = 768000;

constexpr int kVideo = 0, kAudio = 1;

} // namespace

// The records of the indexes, kept by the writer between its calls.
namespace avirecords {

struct IndexEntry {
    char id[4];
    uint32_t flags;
    uint32_t offset; // of the chunk's header, from the 'movi' keyword
    uint32_t size;
};

// One stream's chunks in the segment being written.
struct SegmentChunks {
    std::vector<std::pair<int64_t, uint32_t>> chunks; // where each one's data starts, its size
    int64_t units = 0;                                  // frames, or sample frames
    int64_t IndexBytes(int64_t added) const
    {
        const int64_t n = int64_t(chunks.size()) + added;
        return n ? kSegmentIndexHeaderBytes + kSegmentIndexEntryBytes * n : 0;
    }
};

// One entry of a stream's 'indx': a segment's index of the stream.
struct SegmentIndexEntry {
    int64_t offset;
    uint32_t size;
    uint32_t duration;
};

} // namespace avirecords

namespace {

// A growing little-endian byte record of RIFF chunks.
class ChunkBytes {
public:
    void Id(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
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

uint32_t FourCC(const char* id)
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

// "1 GB", "256 MB", "100000 bytes".
std::string SizeText(int64_t bytes)
{
    const struct {
        int shift;
        const char* unit;
    } units[] = {{30, "GB"}, {20, "MB"}, {10, "KB"}};
    for (const auto& u : units)
        if (bytes >= (int64_t(1) << u.shift) && bytes % (int64_t(1) << u.shift) == 0)
            return std::to_string(bytes >> u.shift) + " " + u.unit;
    return std::to_string(bytes) + " bytes";
}

} // namespace

Installed<MovieCompressionDialog> theMovieCompressionDialog;

struct AVIWriter::Handles {
    std::unique_ptr<AVIOutputFile> file;
    int32_t framesPerSecond = 0;
    AVICompression compression;
    // The video format, from the first frame.
    BitmapInfoHeader format;
    bool formatSet = false;
    int64_t frameBytes = 0;     // of an uncompressed frame
    int64_t largestFrame = 0;
    std::vector<uint8_t> picture; // a compressed frame
    // The sound stream.
    bool audio = false;
    SoundSampleFormat sound;
    int32_t blockAlign = 0;
    int64_t audioBytes = 0;
    int64_t largestAudioBlock = 0;
    // The file as written so far.
    bool headerWritten = false;
    int64_t end = 0;          // bytes written
    int64_t moviKeyword = 0;  // where the first segment's 'movi' keyword stands
    std::vector<avirecords::IndexEntry> index; // the first segment's chunks ('idx1')
    // The segments: the first is the 'AVI ' list, the others 'AVIX' lists.
    int32_t segments = 1;
    int64_t segmentStart = 0;
    avirecords::SegmentChunks current[2];
    std::vector<avirecords::SegmentIndexEntry> segmentIndexes[2];
    int32_t firstSegmentFrames = 0;
    int64_t firstMoviEnd = 0;     // once the first segment is finished
    int64_t firstSegmentEnd = 0;
    int32_t firstError = 0;   // the failed write that gave the file up

    bool Compressed() const { return compression.codec == AVICodec::MotionJpeg; }
    const char* VideoId() const { return Compressed() ? "00dc" : "00db"; }
    bool OpenDML() const { return segments > 1; }

    int64_t HeaderBytes() const
    {
        const int64_t video = 12 + 8 + kStreamHeaderBytes + 8 + kBitmapFormatBytes + 8 + kSuperIndexBytes;
        const int64_t sound = audio ? 12 + 8 + kStreamHeaderBytes + 8 + kWaveFormatBytes + 8 + kSuperIndexBytes : 0;
        return 12 + 12 + 8 + kMainHeaderBytes + video + sound + kExtendedListBytes + 12;
    }

    // The bytes that finish the current segment, with a chunk of the stream
    // added or not: its chunk indexes and, in the first, the 'idx1'.
    int64_t SegmentTail(int stream, bool added) const
    {
        int64_t bytes = 0;
        for (int s = 0; s < 2; s++) bytes += current[s].IndexBytes(added && s == stream ? 1 : 0);
        if (segments == 1) bytes += 8 + int64_t(index.size() + (added ? 1 : 0)) * kIndexEntryBytes;
        return bytes;
    }

    bool Write(const void* data, size_t size)
    {
        if (firstError) return false;
        int32_t error = 0;
        if (file->Write(data, size, &error)) return true;
        firstError = error ? error : EIO;
        return false;
    }
    bool Write(const ChunkBytes& chunk) { return Write(chunk.bytes.data(), chunk.bytes.size()); }
    // A 32-bit number at a place written before; the position comes back to the end.
    bool Patch(int64_t at, uint32_t value)
    {
        uint8_t bytes[4];
        PutU32LE(bytes, sizeof bytes, 0, value);
        int32_t error = 0;
        if (!file->Seek(at, &error) || !Write(bytes, 4) || !file->Seek(end, &error)) {
            if (!firstError) firstError = error ? error : EIO;
            return false;
        }
        return true;
    }

    // Each stream's index of its chunks in this segment, noted in its 'indx'.
    bool WriteSegmentIndexes()
    {
        for (int s = 0; s < 2; s++) {
            const avirecords::SegmentChunks& c = current[s];
            if (c.chunks.empty()) continue;
            ChunkBytes ix;
            const size_t at = ix.Open(s == kVideo ? "ix00" : "ix01");
            ix.U16(2);
            ix.U8(0);
            ix.U8(kIndexOfChunks);
            ix.U32(static_cast<uint32_t>(c.chunks.size()));
            ix.Id(s == kVideo ? VideoId() : "01wb");
            ix.U64(static_cast<uint64_t>(segmentStart));
            ix.U32(0);
            for (const auto& [offset, size] : c.chunks) {
                ix.U32(static_cast<uint32_t>(offset - segmentStart));
                ix.U32(size); // the top bit clear: a key frame
            }
            ix.Close(at);
            if (!Write(ix)) return false;
            segmentIndexes[s].push_back({end, static_cast<uint32_t>(ix.bytes.size()), Clamp32(c.units)});
            end += static_cast<int64_t>(ix.bytes.size());
        }
        return true;
    }

    bool WriteLegacyIndex()
    {
        ChunkBytes idx1;
        idx1.Id("idx1");
        idx1.U32(static_cast<uint32_t>(index.size() * kIndexEntryBytes));
        for (const avirecords::IndexEntry& e : index) {
            idx1.bytes.insert(idx1.bytes.end(), e.id, e.id + 4);
            idx1.U32(e.flags);
            idx1.U32(e.offset);
            idx1.U32(e.size);
        }
        if (!Write(idx1)) return false;
        end += static_cast<int64_t>(idx1.bytes.size());
        return true;
    }

    // Finishes the segment being written: with openDML its chunk indexes
    // close its 'movi' list; the first one's 'idx1' follows, whose header
    // Close writes; another's sizes are set in place.
    bool FinishSegment(bool openDML, int32_t framesWritten)
    {
        if (openDML && !WriteSegmentIndexes()) return false;
        if (segments == 1) {
            firstMoviEnd = end;
            firstSegmentFrames = framesWritten;
            if (!WriteLegacyIndex()) return false;
            firstSegmentEnd = end;
            return true;
        }
        return Patch(segmentStart + 4, static_cast<uint32_t>(end - segmentStart - 8)) &&
               Patch(segmentStart + 16, static_cast<uint32_t>(end - segmentStart - 20));
    }

    bool BeginSegment()
    {
        ChunkBytes h;
        h.Open("RIFF", "AVIX");
        h.Open("LIST", "movi");
        if (!Write(h)) return false;
        segments++;
        segmentStart = end;
        end += kSegmentHeaderBytes;
        for (avirecords::SegmentChunks& c : current) c = avirecords::SegmentChunks{};
        return true;
    }

    // A stream's 'indx' (its segments' indexes) or, in a plain file, the room
    // kept for it.
    void SuperIndex(ChunkBytes& h, int stream) const
    {
        if (!OpenDML()) {
            h.Id("JUNK");
            h.U32(kSuperIndexBytes);
            h.Zeros(kSuperIndexBytes);
            return;
        }
        const std::vector<avirecords::SegmentIndexEntry>& entries = segmentIndexes[stream];
        const size_t at = h.Open("indx");
        h.U16(4);
        h.U8(0);
        h.U8(kIndexOfIndexes);
        h.U32(static_cast<uint32_t>(entries.size()));
        h.Id(stream == kVideo ? VideoId() : "01wb");
        h.Zeros(12);
        for (const avirecords::SegmentIndexEntry& e : entries) {
            h.U64(static_cast<uint64_t>(e.offset));
            h.U32(e.size);
            h.U32(e.duration);
        }
        h.Zeros(16 * (kAVIMaxSegments - entries.size()));
        h.Close(at);
    }

    ChunkBytes BuildHeader(int32_t width, int32_t height, int32_t frames) const
    {
        ChunkBytes h;
        const size_t riff = h.Open("RIFF", "AVI ");
        const size_t hdrl = h.Open("LIST", "hdrl");
        const size_t avih = h.Open("avih");
        const int64_t audioPerSecond = audio ? int64_t(blockAlign) * sound.sampleRate : 0;
        const int64_t largest = Compressed() ? largestFrame : frameBytes;
        h.U32(Clamp32((1000000 + framesPerSecond / 2) / framesPerSecond));
        h.U32(Clamp32(largest * framesPerSecond + audioPerSecond));
        h.U32(0);
        h.U32(kHasIndex | (audio ? kInterleaved : 0));
        h.U32(Clamp32(OpenDML() ? firstSegmentFrames : frames)); // the frames of this RIFF list
        h.U32(0);
        h.U32(audio ? 2 : 1);
        h.U32(Clamp32(std::max(largest, largestAudioBlock) + 8));
        h.U32(Clamp32(width));
        h.U32(Clamp32(height));
        for (int i = 0; i < 4; i++) h.U32(0);
        h.Close(avih);

        // The video stream, frames per second as rate over a scale of 1.
        const size_t vlist = h.Open("LIST", "strl");
        const size_t vh = h.Open("strh");
        h.Id("vids");
        h.Id(Compressed() ? "MJPG" : "\0\0\0\0"); // handler: none for plain bitmaps
        h.U32(0);                          // flags
        h.U16(0);                          // priority
        h.U16(0);                          // language
        h.U32(0);                          // initial frames
        h.U32(1);                          // scale
        h.U32(Clamp32(framesPerSecond));   // rate
        h.U32(0);                          // start
        h.U32(Clamp32(frames));            // length: the whole movie's
        h.U32(Clamp32(largest));           // suggested buffer size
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
        h.U32(Compressed() ? FourCC("MJPG") : 0);
        h.U32(Clamp32(Compressed() ? int64_t(width) * height * 3 : frameBytes));
        h.U32(static_cast<uint32_t>(format.xPelsPerMeter));
        h.U32(static_cast<uint32_t>(format.yPelsPerMeter));
        h.U32(0);
        h.U32(0);
        h.Close(vf);
        SuperIndex(h, kVideo);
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
            SuperIndex(h, kAudio);
            h.Close(alist);
        }
        // The whole movie's frame count, or the room kept for it.
        if (OpenDML()) {
            const size_t odml = h.Open("LIST", "odml");
            const size_t dmlh = h.Open("dmlh");
            h.U32(Clamp32(frames));
            h.Zeros(kExtendedHeaderBytes - 4);
            h.Close(dmlh);
            h.Close(odml);
        } else {
            h.Id("JUNK");
            h.U32(kExtendedListBytes - 8);
            h.Zeros(kExtendedListBytes - 8);
        }
        h.Close(hdrl);
        h.Id("LIST");
        // The 'movi' list runs to the first segment's index; its size is
        // known once the frames are in.
        h.U32(Clamp32((firstMoviEnd ? firstMoviEnd : end) - (HeaderBytes() - 4)));
        h.Id("movi");
        (void)riff; // its size is the first segment's, set apart by Close
        return h;
    }
};

AVIWriter::AVIWriter() : handles(std::make_unique<Handles>()) {}

// The unfinished file goes with the handles.
AVIWriter::~AVIWriter() = default;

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
    int32_t error = 0;
    handles->file = theAVIFileLayer->Create(fileName, &error);
    if (!handles->file) {
        lastError = error ? error : EIO;
        return false;
    }
    AVICompression choice = compression;
    if (!theMovieCompressionDialog->Choose(fileName, &choice)) {
        handles = std::make_unique<Handles>(); // the new file is removed
        return false;
    }
    choice.quality = std::clamp(choice.quality, AVICompression::kMinQuality, AVICompression::kMaxQuality);
    compression = choice;
    handles->compression = choice;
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

bool AVIWriter::AppendChunk(int stream, const char* id, const uint8_t* data, size_t size)
{
    Handles& h = *handles;
    uint8_t header[8];
    std::memcpy(header, id, 4);
    PutU32LE(header, sizeof header, 4, static_cast<uint32_t>(size));
    const uint8_t pad = 0;
    if (!h.Write(header, 8) || !h.Write(data, size) || ((size & 1) && !h.Write(&pad, 1))) {
        lastError = h.firstError;
        return false;
    }
    if (h.segments == 1) {
        avirecords::IndexEntry entry{};
        std::memcpy(entry.id, id, 4);
        entry.flags = kKeyFrame;
        entry.offset = static_cast<uint32_t>(h.end - h.moviKeyword);
        entry.size = static_cast<uint32_t>(size);
        h.index.push_back(entry);
    }
    h.current[stream].chunks.emplace_back(h.end + 8, static_cast<uint32_t>(size));
    h.end += 8 + Padded(static_cast<int64_t>(size));
    return true;
}

bool AVIWriter::WriteFrame(const TBBitmap24& image)
{
    lastError = 0;
    if (!open) return false;
    if (image.width != width || image.height != height) return false;
    Handles& h = *handles;
    const int32_t bits = image.bitsPerPixel == 24 ? 24 : 32;
    int64_t bytes = int64_t(image.RowSize()) * height;
    if (int64_t(image.pixels.size()) < bytes || (!h.Compressed() && h.formatSet && bits != h.format.bitCount)) {
        lastError = AVI_ERROR_FRAME_FORMAT;
        return false;
    }
    const uint8_t* data = image.pixels.data();
    if (h.Compressed()) {
        switch (EncodeJPEG(image, h.compression.quality, static_cast<size_t>(maxChunkBytes), &h.picture)) {
        case JPEG_ENCODED: break;
        case JPEG_TOO_LARGE: lastError = AVI_ERROR_FRAME_TOO_LARGE; return false;
        case JPEG_FAILED: lastError = AVI_ERROR_ENCODE_FAILED; return false;
        }
        data = h.picture.data();
        bytes = static_cast<int64_t>(h.picture.size());
    }
    if (bytes > maxChunkBytes) {
        lastError = AVI_ERROR_FRAME_TOO_LARGE;
        return false;
    }
    if (!h.formatSet) {
        h.format.bitCount = static_cast<uint16_t>(h.Compressed() ? 24 : bits);
        if (image.header) {
            h.format.xPelsPerMeter = image.header->xPelsPerMeter;
            h.format.yPelsPerMeter = image.header->yPelsPerMeter;
        }
        if (!h.Compressed()) h.frameBytes = bytes;
    }
    if (!ReadyForChunk(bytes, kVideo)) return false;
    h.formatSet = true;
    if (!AppendChunk(kVideo, h.VideoId(), data, static_cast<size_t>(bytes))) return false;
    h.current[kVideo].units++;
    h.largestFrame = std::max(h.largestFrame, bytes);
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
    if (byteCount > maxChunkBytes) {
        lastError = AVI_ERROR_FRAME_TOO_LARGE;
        return false;
    }
    if (!ReadyForChunk(byteCount, kAudio)) return false;
    if (!AppendChunk(kAudio, "01wb", static_cast<const uint8_t*>(buffer), static_cast<size_t>(byteCount)))
        return false;
    h.current[kAudio].units += byteCount / h.blockAlign;
    h.audioBytes += byteCount;
    h.largestAudioBlock = std::max<int64_t>(h.largestAudioBlock, byteCount);
    return true;
}

bool AVIWriter::ReadyForChunk(int64_t chunkBytes, int stream)
{
    Handles& h = *handles;
    if (h.firstError) {
        lastError = AVI_ERROR_FAILED;
        return false;
    }
    const int64_t chunk = 8 + Padded(chunkBytes);
    const int64_t start = h.headerWritten ? h.end : h.HeaderBytes();
    const bool segmentHasChunks = !h.current[kVideo].chunks.empty() || !h.current[kAudio].chunks.empty();
    // A segment holds at least one chunk, however large.
    const bool newSegment = segmentHasChunks && start + chunk + h.SegmentTail(stream, true) - h.segmentStart > segmentBytes;
    // The file's size were it finished just after this chunk.
    int64_t size = 0;
    if (newSegment) {
        // The current segment with its chunk indexes, then a new one holding
        // the chunk and its index.
        size = start + h.SegmentTail(stream, false) + kSegmentHeaderBytes + chunk + kSegmentIndexHeaderBytes +
               kSegmentIndexEntryBytes;
    } else if (h.segments == 1) {
        // Still a plain file: its 'idx1' alone.
        size = start + chunk + 8 + int64_t(h.index.size() + 1) * kIndexEntryBytes;
    } else {
        size = start + chunk + h.SegmentTail(stream, true);
    }
    if (size > maxFileBytes) {
        lastError = AVI_ERROR_FILE_TOO_LARGE;
        return false;
    }
    if (newSegment && h.segments >= kAVIMaxSegments) {
        lastError = AVI_ERROR_INDEX_FULL;
        return false;
    }
    if (!h.headerWritten) {
        // The header goes first with zero counts; Close writes it again in
        // place with the final ones.
        const ChunkBytes header = h.BuildHeader(width, height, 0);
        if (!h.Write(header)) {
            lastError = h.firstError;
            return false;
        }
        h.headerWritten = true;
        h.end = static_cast<int64_t>(header.bytes.size());
        h.moviKeyword = h.end - 4;
    }
    if (newSegment && !(h.FinishSegment(true, framesWritten) && h.BeginSegment())) {
        lastError = h.firstError;
        return false;
    }
    return true;
}

bool AVIWriter::Close()
{
    if (!open) return true;
    open = false;
    Handles& h = *handles;
    lastError = 0;
    // A movie without frames still gets its header.
    bool ok = !h.firstError && (h.headerWritten || ReadyForChunk(0, kVideo));
    if (ok) ok = h.FinishSegment(h.OpenDML(), framesWritten);
    if (ok) {
        // The header again with the final counts, sizes and indexes.
        ChunkBytes header = h.BuildHeader(width, height, framesWritten);
        PutU32LE(header.bytes.data(), header.bytes.size(), 4, static_cast<uint32_t>(h.firstSegmentEnd - 8));
        int32_t error = 0;
        if (!h.file->Seek(0, &error)) h.firstError = error ? error : EIO;
        ok = h.Write(header);
    }
    int32_t error = 0;
    if (!h.file->Finish(ok && !h.firstError, &error) || h.firstError) {
        lastError = h.firstError ? h.firstError : (error ? error : EIO);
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
    case AVI_ERROR_FILE_TOO_LARGE: return "The movie file would grow past " + SizeText(maxFileBytes);
    case AVI_ERROR_FRAME_FORMAT: return "The frame's format differs from the movie's";
    case AVI_ERROR_TOO_LATE: return "A sound track must be added before the first frame";
    case AVI_ERROR_FAILED: return "An earlier write to the movie file failed";
    case AVI_ERROR_FRAME_TOO_LARGE: return "The frame is larger than a movie file's chunk may be (" + SizeText(maxChunkBytes) + ")";
    case AVI_ERROR_ENCODE_FAILED: return "The frame could not be compressed";
    case AVI_ERROR_INDEX_FULL:
        return "The movie would need more than " + std::to_string(kAVIMaxSegments) + " segments of " +
               SizeText(segmentBytes);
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
