#include "anim/sound/SoundMetaData.h"

#include "foundation/Trace.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutLe16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// The header is looked for in the first bytes of the file; the chunks
// between the format and the data are walked through the file.
constexpr size_t kHeadBytes = 1024;
// Frames read at once while a waveform walks the whole sound: few reads of
// the file, at most 1 MB of buffer.
constexpr int32_t kRunFrames = 1 << 18;
// A file with more chunks than this before its data is not a sound we read;
// the walk stays short on any input.
constexpr int kMostChunks = 4096;

bool ReadAt(FILE* file, int64_t offset, uint8_t* out, size_t size)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

} // namespace

int32_t SoundMetaData::Invalid(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    DebugPrint("%s", text);
    message = text;
    error = SOUND_FORMAT_INVALID;
    valid = false;
    fileName.clear();
    return 1;
}

namespace {

// The tail that the sub-format GUID of an extensible format chunk shares
// with every standard format; its first two bytes are the format tag.
constexpr uint8_t kStandardGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kTagPCM = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;

} // namespace

int32_t SoundMetaData::ReadHeader(FILE* file, const char* name)
{
    error = SOUND_FORMAT_OK;
    message.clear();
    fileName = name ? name : "";
    const std::string shown = fileName;
    const char* n = shown.c_str();
    ClearBuffer();
    uint8_t head[kHeadBytes];
    size_t got = 0;
    if (file && std::fseek(file, 0, SEEK_SET) == 0) got = std::fread(head, 1, sizeof head, file);
    // A short file is read when the chunks it needs lie in what it holds.
    if (got < 12) return Invalid("File '%s' read failed.\n", n);
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Invalid("File '%s' not wave file.\n", n);

    // The chunks are walked from the first on, each skipped by its size
    // padded to an even length, within the file: the format and the data
    // may have any others (LIST, INFO, fact, ...) before, between and after.
    const auto ReadBytes = [&](int64_t offset, uint8_t* out, size_t size) {
        if (offset + int64_t(size) <= int64_t(got)) {
            std::memcpy(out, head + offset, size);
            return true;
        }
        return ReadAt(file, offset, out, size);
    };
    uint8_t fmt[40] = {};
    uint32_t fmtSize = 0;
    bool haveFormat = false, haveData = false;
    int64_t offset = 12;
    for (int chunks = 0; chunks < kMostChunks && !(haveFormat && haveData); chunks++) {
        uint8_t chunk[8];
        if (!ReadBytes(offset, chunk, 8)) break;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            // A format chunk cut by the end of the file is none.
            fmtSize = size;
            if (size < 16 || !ReadBytes(offset + 8, fmt, std::min<size_t>(size, sizeof fmt))) break;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            dataSize = size;
            dataOffset = offset + 8;
            haveData = true;
        }
        offset += 8 + int64_t(size) + (size & 1);
    }
    if (!haveFormat) return Invalid("File '%s' missing format chunk.\n", n);
    if (!haveData) return Invalid("File '%s' missing data chunk.\n", n);

    uint32_t tag = Le16(fmt);
    if (tag == kTagExtensible) {
        // The real tag is the sub-format's; a GUID of no standard format is
        // one we do not know.
        tag = fmtSize >= 40 && std::memcmp(fmt + 26, kStandardGuidTail, sizeof kStandardGuidTail) == 0 ? Le16(fmt + 24)
                                                                                                         : 0;
    }
    const int bits = Le16(fmt + 14), channelCount = Le16(fmt + 2);
    const bool integer = tag == kTagPCM, floats = tag == kTagFloat;
    if (!integer && !floats) return Invalid("File '%s' compressed formats not supported.\n", n);
    const bool bitsRead = integer ? bits == 8 || bits == 16 || bits == 24 || bits == 32 : bits == 32 || bits == 64;
    if (!bitsRead) return Invalid("File '%s' unsupported sample size %d.\n", n, bits);
    if (channelCount < 1 || channelCount > kMostFileChannels)
        return Invalid("File '%s' unsupported number of channels %d.\n", n, channelCount);
    const uint32_t rate = Le32(fmt + 4), byteRate = Le32(fmt + 8);
    if (rate < uint32_t(kLowestSampleRate) || rate > uint32_t(kHighestSampleRate))
        return Invalid("File '%s' unsupported sample rate %u.\n", n, rate);
    // The duration divides by the byte rate.
    if (byteRate == 0) return Invalid("File '%s' has a byte rate of 0.\n", n);

    // Wider samples and more channels are read as 16-bit samples of the
    // first two channels.
    const bool plain = integer && bits <= 16 && channelCount <= 2;
    SetFields(static_cast<int32_t>(rate), std::min(channelCount, 2), plain ? bits : 16);
    fileBits = bits;
    fileChannels = channelCount;
    fileBlockAlign = bits / 8 * channelCount;
    encoding = floats ? SOUND_FLOAT : SOUND_INTEGER;
    // A data size past the end of the file (a cut or still growing file) is
    // kept; reads stop where the file does.
    fileSize = fseeko(file, 0, SEEK_END) == 0 ? std::max<int64_t>(ftello(file), 0) : 0;
    duration = static_cast<int32_t>(std::min<int64_t>(dataSize * 1000 / byteRate, INT32_MAX));
    valid = true;
    return 0;
}

void SoundMetaData::SetFields(int32_t rate, int32_t channelCount, int32_t bits)
{
    bitsPerSample = bits;
    channels = channelCount;
    blockAlign = bits * channelCount / 8;
    sampleRate = rate;
    // As written: the file's layout is the samples'.
    fileBits = bits;
    fileChannels = channelCount;
    fileBlockAlign = blockAlign;
    encoding = SOUND_INTEGER;
}

void SoundMetaData::BuildHeader(uint8_t* header, int64_t size) const
{
    const uint32_t data = static_cast<uint32_t>(size);
    std::memcpy(header, "RIFF", 4);
    PutLe32(header + 4, 36 + data);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, 1);
    PutLe16(header + 22, static_cast<uint32_t>(channels));
    PutLe32(header + 24, static_cast<uint32_t>(sampleRate));
    PutLe32(header + 28, static_cast<uint32_t>(int64_t(sampleRate) * bitsPerSample * channels / 8));
    PutLe16(header + 32, static_cast<uint32_t>(blockAlign));
    PutLe16(header + 34, static_cast<uint32_t>(bitsPerSample));
    std::memcpy(header + 36, "data", 4);
    PutLe32(header + 40, data);
}

bool SoundMetaData::CreateFile(FILE* file, const char* name, int32_t rate, int32_t channelCount, int32_t bits,
                               int32_t frames)
{
    error = SOUND_FORMAT_OK;
    fileName = name ? name : "";
    SetFields(rate, channelCount, bits);
    frameRate = frames;
    duration = 0;
    dataOffset = kWaveHeaderSize;
    dataSize = 0;
    valid = false;
    ClearBuffer();
    uint8_t header[kWaveHeaderSize];
    BuildHeader(header, 0);
    if (!file || std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header) {
        DebugPrint("File '%s' write failed.\n", fileName.c_str());
        error = SOUND_FORMAT_INVALID;
        return false;
    }
    return true;
}

bool SoundMetaData::SetFormat(FILE* file, int32_t rate, int32_t channelCount, int32_t bits)
{
    SetFields(rate, channelCount, bits);
    uint8_t header[kWaveHeaderSize];
    BuildHeader(header, 0);
    if (!file) {
        error = SOUND_FORMAT_INVALID;
        return false;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) DebugPrint("SoundMetaData::SetFormat() fseek#2 failed '%s'\n", fileName.c_str());
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
        DebugPrint("SoundMetaData::SetFormat() '%s' write failed.\n", fileName.c_str());
        error = SOUND_FORMAT_INVALID;
        return false;
    }
    return true;
}

bool SoundMetaData::WriteDataSize(FILE* file, int64_t size)
{
    uint8_t field[4];
    PutLe32(field, static_cast<uint32_t>(36 + size));
    if (!file || std::fseek(file, 4, SEEK_SET) != 0 || std::fwrite(field, 1, 4, file) != 4) {
        DebugPrint("SoundMetaData::WriteDataSize(): WAVE ChunkSize write failed.\n");
        return false;
    }
    PutLe32(field, static_cast<uint32_t>(size));
    if (std::fseek(file, 40, SEEK_SET) != 0 || std::fwrite(field, 1, 4, file) != 4) {
        DebugPrint("SoundMetaData::WriteDataSize(): \"data\" SubChunkSize write failed.\n");
        return false;
    }
    return true;
}

bool SoundMetaData::AppendData(FILE* file, const void* samples, int32_t frameCount, int64_t atFrame)
{
    const int64_t bytes = int64_t(channels) * bitsPerSample * frameCount / 8;
    const int64_t at = int64_t(channels) * bitsPerSample * atFrame / 8;
    WriteDataSize(file, at + bytes);
    if (!file || bytes < 0 || fseeko(file, static_cast<off_t>(kWaveHeaderSize + at), SEEK_SET) != 0 ||
        std::fwrite(samples, 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes)) {
        DebugPrint("SoundMetaData::AppendData(): \"data\" SubChunkSize write failed.\n");
        return false;
    }
    return true;
}

void SoundMetaData::ClearBuffer()
{
    bufferFirst = 0;
    bufferEnd = -1;
    currentFrame = -1;
}

int32_t SoundMetaData::Seek(FILE* file, int64_t frame)
{
    // Frames before the data are none of its samples.
    if (frameRate < 1 || !file || frame < 0 || fileBlockAlign < 1) return error = SOUND_FORMAT_SEEK;
    if (fseeko(file, static_cast<off_t>(dataOffset + int64_t(fileBlockAlign) * frame), SEEK_SET) != 0)
        return error = SOUND_FORMAT_SEEK;
    currentFrame = frame;
    return error = SOUND_FORMAT_OK;
}

bool SoundMetaData::Reserve(int32_t frames)
{
    if (frames < 0 || blockAlign < 1) return false;
    // Grown only: single frames and long runs read through the same buffer.
    if (frames > bufferCapacity) {
        buffer.assign(size_t(frames) * blockAlign, 0);
        bufferCapacity = frames;
    }
    return true;
}

namespace {

// One sample of the file as a 16-bit value, rounded to the nearest and
// kept within the 16-bit range: integers by their top 16 bits, floats
// (-1..1) scaled by 32768; a float that is no number is silence.
int32_t Sample16(const uint8_t* p, int32_t bits, int32_t encoding)
{
    double x = 0.0;
    if (encoding == SOUND_FLOAT) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            x = f;
        } else {
            std::memcpy(&x, p, 8);
        }
        if (!(x == x)) return 0;
        x *= 32768.0;
    } else if (bits == 8) {
        return (p[0] - 128) * 256;
    } else if (bits == 16) {
        return int16_t(Le16(p));
    } else {
        // 24 or 32 bits, as a 32-bit value over 65536.
        const uint32_t top = bits == 24 ? uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24 : Le32(p);
        x = double(int32_t(top)) / 65536.0;
    }
    return static_cast<int32_t>(std::floor(std::clamp(x, -32768.0, 32767.0) + 0.5));
}

} // namespace

int64_t SoundMetaData::ReadConverted(FILE* file, int32_t frames)
{
    if (fileBlockAlign == blockAlign && encoding == SOUND_INTEGER && fileBits == bitsPerSample)
        return int64_t(std::fread(buffer.data(), 1, size_t(frames) * blockAlign, file) / size_t(blockAlign));
    // Read a piece at a time, so that the file's wider frames never need
    // a buffer of their own as long as the run.
    uint8_t piece[1 << 16];
    const int32_t perPiece = int32_t(sizeof piece) / fileBlockAlign;
    const int32_t step = fileBits / 8;
    int64_t done = 0;
    while (done < frames) {
        const int32_t want = static_cast<int32_t>(std::min<int64_t>(frames - done, perPiece));
        const int32_t got = static_cast<int32_t>(std::fread(piece, 1, size_t(want) * fileBlockAlign, file) /
                                                 size_t(fileBlockAlign));
        for (int32_t i = 0; i < got; i++) {
            const uint8_t* from = piece + size_t(i) * fileBlockAlign;
            uint8_t* to = buffer.data() + size_t(done + i) * blockAlign;
            for (int32_t c = 0; c < channels; c++) {
                const int32_t value = Sample16(from + c * step, fileBits, encoding);
                to[2 * c] = static_cast<uint8_t>(value);
                to[2 * c + 1] = static_cast<uint8_t>(value >> 8);
            }
        }
        done += got;
        if (got < want) break;
    }
    return done;
}

int32_t SoundMetaData::Fill(FILE* file, int32_t frames)
{
    // Only the data's own bytes are samples: what follows it is other
    // chunks. The buffer holds no more than the data has left.
    const int64_t held = std::min(dataSize, std::max<int64_t>(fileSize - dataOffset, 0));
    const int64_t left = std::max<int64_t>(held / std::max(fileBlockAlign, 1) - currentFrame, 0);
    frames = static_cast<int32_t>(std::min<int64_t>(frames, left));
    if (!Reserve(frames) || fileBlockAlign < 1) return error = SOUND_FORMAT_INVALID;
    const int64_t got = frames > 0 && file ? ReadConverted(file, frames) : 0;
    if (got == 0) {
        bufferFirst = bufferEnd = currentFrame = -1;
        return error = SOUND_FORMAT_END;
    }
    bufferFirst = currentFrame;
    bufferEnd = currentFrame + got;
    return error = SOUND_FORMAT_OK;
}

void SoundMetaData::GetFrame(FILE* file, int64_t frame, uint8_t* out)
{
    if ((frame < bufferFirst || frame >= bufferEnd) && Seek(file, frame) == SOUND_FORMAT_OK) Fill(file, 10000);
    if (frame >= bufferFirst && frame < bufferEnd) {
        std::memcpy(out, buffer.data() + (frame - bufferFirst) * blockAlign, size_t(blockAlign));
        return;
    }
    if (bitsPerSample == 8) std::memset(out, 128, size_t(std::max(blockAlign, 0)));
    else std::memset(out, 0, size_t(std::max(blockAlign, 0)));
}

namespace {

// The frame values of a run of frames in the buffer, as GetSample gives
// them (two channels: their mean, halved downward). One loop per layout, so
// that the compiler keeps it tight.
template <typename Value, int Channels>
int32_t FrameValue(const uint8_t* bytes, int64_t i)
{
    Value s[Channels];
    std::memcpy(s, bytes + i * int64_t(sizeof s), sizeof s);
    return Channels == 2 ? (int32_t(s[0]) + int32_t(s[Channels - 1])) >> 1 : int32_t(s[0]);
}

// 16-bit frames four at a time, each frame one 32-bit lane: a stereo
// frame's two samples are its low and high halves, sign-extended.
typedef int32_t Lanes __attribute__((vector_size(16)));
typedef uint32_t UnsignedLanes __attribute__((vector_size(16)));

template <int Channels>
int64_t RangeOf16Lanes(const uint8_t* bytes, int64_t frames, int32_t* lo, int32_t* hi)
{
    constexpr int kStep = Channels == 2 ? 4 : 8;  // frames a step
    if (frames < kStep) return 0;
    // Two pairs of running extremes, so that a step need not wait on the last.
    Lanes low[2], high[2];
    low[0] = low[1] = Lanes{*lo, *lo, *lo, *lo};
    high[0] = high[1] = Lanes{*hi, *hi, *hi, *hi};
    const auto Take = [&](int pair, Lanes v) {
        const Lanes below = v < low[pair], above = v > high[pair];
        low[pair] = (v & below) | (low[pair] & ~below);
        high[pair] = (v & above) | (high[pair] & ~above);
    };
    const auto Step = [&](int64_t at, int pair) {
        UnsignedLanes u;
        std::memcpy(&u, bytes + at * 2 * Channels, sizeof u);
        const Lanes first = Lanes(u << 16) >> 16, second = Lanes(u) >> 16;
        if (Channels == 2) {
            Take(pair, (first + second) >> 1);
        } else {
            Take(0, first);
            Take(1, second);
        }
    };
    int64_t i = 0;
    for (; i + 2 * kStep <= frames; i += 2 * kStep) {
        Step(i, 0);
        Step(i + kStep, 1);
    }
    for (; i + kStep <= frames; i += kStep) Step(i, 0);
    for (int pair = 0; pair < 2; pair++)
        for (int k = 0; k < 4; k++) *lo = std::min(*lo, low[pair][k]), *hi = std::max(*hi, high[pair][k]);
    return i;
}

template <typename Value, int Channels>
void RangeOf(const uint8_t* bytes, int64_t frames, int32_t* lo, int32_t* hi)
{
    if constexpr (sizeof(Value) == 2) {
        const int64_t done = RangeOf16Lanes<Channels>(bytes, frames, lo, hi);
        bytes += done * 2 * Channels;
        frames -= done;
    }
    // Eight running pairs, so that no comparison waits on the one before.
    constexpr int kLanes = 8;
    int32_t low[kLanes], high[kLanes];
    for (int k = 0; k < kLanes; k++) low[k] = *lo, high[k] = *hi;
    int64_t i = 0;
    for (; i + kLanes <= frames; i += kLanes) {
        for (int k = 0; k < kLanes; k++) {
            const int32_t v = FrameValue<Value, Channels>(bytes, i + k);
            low[k] = v < low[k] ? v : low[k];
            high[k] = v > high[k] ? v : high[k];
        }
    }
    for (; i < frames; i++) {
        const int32_t v = FrameValue<Value, Channels>(bytes, i);
        low[0] = v < low[0] ? v : low[0];
        high[0] = v > high[0] ? v : high[0];
    }
    for (int k = 0; k < kLanes; k++) *lo = std::min(*lo, low[k]), *hi = std::max(*hi, high[k]);
}

} // namespace

void SoundMetaData::SampleRange(FILE* file, int64_t first, int64_t end, int32_t* lo, int32_t* hi)
{
    *lo = *hi = GetSample(file, first);
    const auto Silent = [&] {
        *lo = std::min(*lo, 128);
        *hi = std::max(*hi, 128);
    };
    for (int64_t j = first + 1; j < end;) {
        if (!valid || blockAlign < 1) {
            Silent();
            return;
        }
        if (j < 0) {
            // Before the data: silence up to its first frame.
            Silent();
            j = 0;
            continue;
        }
        if (j < bufferFirst || j >= bufferEnd) {
            // Outside the buffer: a block from here on; nothing left to
            // read means silence to the end.
            if (Seek(file, j) == SOUND_FORMAT_OK) Fill(file, kRunFrames);
            if (j < bufferFirst || j >= bufferEnd) {
                Silent();
                return;
            }
        }
        const int64_t run = std::min(end, bufferEnd) - j;
        const uint8_t* bytes = buffer.data() + (j - bufferFirst) * blockAlign;
        if (bitsPerSample == 8) {
            if (channels == 2) RangeOf<uint8_t, 2>(bytes, run, lo, hi);
            else RangeOf<uint8_t, 1>(bytes, run, lo, hi);
        } else if (channels == 2) {
            RangeOf<int16_t, 2>(bytes, run, lo, hi);
        } else {
            RangeOf<int16_t, 1>(bytes, run, lo, hi);
        }
        j += run;
    }
}

int32_t SoundMetaData::GetSample(FILE* file, int64_t frame)
{
    if (!valid || blockAlign < 1) return 128;
    uint8_t bytes[4];
    if ((frame < bufferFirst || frame >= bufferEnd) && Seek(file, frame) == SOUND_FORMAT_OK) Fill(file, 10000);
    if (frame < bufferFirst || frame >= bufferEnd) return 128;
    std::memcpy(bytes, buffer.data() + (frame - bufferFirst) * blockAlign, size_t(blockAlign));
    if (bitsPerSample == 8) return channels == 2 ? (bytes[0] + bytes[1]) >> 1 : bytes[0];
    const int32_t left = int16_t(Le16(bytes));
    return channels == 2 ? (left + int16_t(Le16(bytes + 2))) >> 1 : left;
}
