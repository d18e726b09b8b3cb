#include "anim/sound/SoundMetaData.h"

#include "foundation/Trace.h"

#include <algorithm>
#include <climits>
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
// Sample rates beyond this are refused: the readers buffer a second of samples.
constexpr uint32_t kHighestSampleRate = 1000000;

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
    if (got < 36 || std::memcmp(head + 12, "fmt ", 4) != 0 || Le32(head + 16) < 16)
        return Invalid("File '%s' missing format chunk.\n", n);

    // Any chunk between the format and the data (LIST, INFO, fact, ...) is
    // skipped by its size, padded to an even length, within the file.
    int64_t offset = 20 + int64_t(Le32(head + 16));
    bool found = false;
    for (int chunks = 0; chunks < kMostChunks && !found; chunks++) {
        uint8_t chunk[8];
        if (offset + 8 <= int64_t(got)) std::memcpy(chunk, head + offset, 8);
        else if (!ReadAt(file, offset, chunk, 8)) break;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataSize = size;
            dataOffset = offset + 8;
            found = true;
        } else {
            offset += 8 + int64_t(size) + (size & 1);
        }
    }
    if (!found) return Invalid("File '%s' missing data chunk.\n", n);

    const int bits = Le16(head + 34), channelCount = Le16(head + 22);
    if (bits != 8 && bits != 16) return Invalid("File '%s' unsupported sample size %d.\n", n, bits);
    if (channelCount != 1 && channelCount != 2)
        return Invalid("File '%s' unsupported number of channels %d.\n", n, channelCount);
    if (Le16(head + 20) != 1) return Invalid("File '%s' compressed formats not supported.\n", n);
    const uint32_t rate = Le32(head + 24), byteRate = Le32(head + 28);
    if (rate < 1 || rate > kHighestSampleRate) return Invalid("File '%s' unsupported sample rate %u.\n", n, rate);
    // The duration divides by the byte rate.
    if (byteRate == 0) return Invalid("File '%s' has a byte rate of 0.\n", n);

    SetFields(static_cast<int32_t>(rate), channelCount, bits);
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
    if (frameRate < 1 || !file || frame < 0 || blockAlign < 1) return error = SOUND_FORMAT_SEEK;
    if (fseeko(file, static_cast<off_t>(dataOffset + int64_t(blockAlign) * frame), SEEK_SET) != 0)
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

int32_t SoundMetaData::Fill(FILE* file, int32_t frames)
{
    // Only the data's own bytes are samples: what follows it is other
    // chunks. The buffer holds no more than the data has left.
    const int64_t held = std::min(dataSize, std::max<int64_t>(fileSize - dataOffset, 0));
    const int64_t left = std::max<int64_t>(held / std::max(blockAlign, 1) - currentFrame, 0);
    frames = static_cast<int32_t>(std::min<int64_t>(frames, left));
    if (!Reserve(frames)) return error = SOUND_FORMAT_INVALID;
    const size_t wanted = size_t(frames) * blockAlign;
    const size_t got = wanted > 0 && file ? std::fread(buffer.data(), 1, wanted, file) : 0;
    if (got / blockAlign == 0) {
        bufferFirst = bufferEnd = currentFrame = -1;
        return error = SOUND_FORMAT_END;
    }
    bufferFirst = currentFrame;
    bufferEnd = currentFrame + int64_t(got / blockAlign);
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
