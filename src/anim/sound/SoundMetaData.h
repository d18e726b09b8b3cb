// WAV files: the header read and written, and a buffer of sample frames read
// from the file for waveforms and mixing. Frames are addressed by index from
// the start of the data.
//
// The program's samples are 8-bit unsigned (128 silence) or 16-bit signed
// little-endian, one or two channels interleaved left first: the format the
// fields below describe and the buffer holds. A file whose samples are wider
// (24 or 32-bit integers, 32 or 64-bit floats) or that has up to eight
// channels is read converted to that: 16-bit samples of its first two
// channels. The file's own layout is kept apart (fileBlockAlign, encoding).
#pragma once

#include "platform/Sound.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum : int32_t {
    SOUND_FORMAT_OK = 0,
    SOUND_FORMAT_INVALID = 1,  // a header or write failure
    SOUND_FORMAT_SEEK = 2,     // a seek failed
    SOUND_FORMAT_END = 3,      // a read found nothing
};

// The header the program writes: 44 bytes, then the frames.
constexpr int32_t kWaveHeaderSize = 44;
// The sample rates a sound or a project's sound format may have (the
// player's).
constexpr int32_t kLowestSampleRate = plat::kLowestSoundRate;
constexpr int32_t kHighestSampleRate = plat::kHighestSoundRate;
// The most channels a file of ours is read with (the first two are heard).
constexpr int32_t kMostFileChannels = 8;

// How the file stores a sample.
enum SoundEncoding : int32_t {
    SOUND_INTEGER = 0,  // PCM: 8-bit unsigned, wider signed
    SOUND_FLOAT = 1,    // IEEE floats, -1..1
};

class SoundMetaData {
public:
    // Reads the header of the file from its start, walking its chunks for the
    // format and the data; 0 on success, else 1 with the reason in message
    // and on the trace console and the description cleared.
    int32_t ReadHeader(FILE* file, const char* name);
    // Writes a 44-byte header with a data size of 0 at the start of the file.
    bool CreateFile(FILE* file, const char* name, int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                    int32_t frameRate);
    bool SetFormat(FILE* file, int32_t sampleRate, int32_t channels, int32_t bitsPerSample);
    // Writes the data size (bytes) and the RIFF size that follows from it.
    bool WriteDataSize(FILE* file, int64_t dataSize);
    // Writes frameCount frames at frame atFrame of the data and the new data size.
    bool AppendData(FILE* file, const void* samples, int32_t frameCount, int64_t atFrame);

    // The sample buffer.
    int32_t Seek(FILE* file, int64_t frame);
    int32_t Fill(FILE* file, int32_t frames);
    bool Reserve(int32_t frames);
    // Copies the frame, as the buffer holds it, to out (blockAlign bytes);
    // silence when it lies outside the data.
    void GetFrame(FILE* file, int64_t frame, uint8_t* out);
    // One value of the frame: 0..255 for 8-bit, signed for 16-bit sounds, the
    // mean of two channels; silence (128) when anything failed.
    int32_t GetSample(FILE* file, int64_t frame);
    // The smallest and largest GetSample of frames first..end-1 (end > first),
    // read a block at a time: waveforms of long sounds read them all.
    void SampleRange(FILE* file, int64_t first, int64_t end, int32_t* lo, int32_t* hi);

    // Silence of one sample: 128 for 8-bit, 0 for 16-bit sounds.
    int32_t Silence() const { return bitsPerSample == 8 ? 128 : 0; }
    void ClearBuffer();

    std::string fileName;
    // The samples as the buffer holds them: 8 or 16 bits, 1 or 2 channels.
    int32_t bitsPerSample = 0;
    int32_t blockAlign = 0;
    int32_t channels = 0;
    // The file's own layout (equal to the above for the files we write).
    int32_t fileBlockAlign = 0;
    int32_t fileBits = 0;
    int32_t fileChannels = 0;
    int32_t encoding = SOUND_INTEGER;
    int32_t sampleRate = 0;
    int32_t duration = 0;  // milliseconds
    int64_t dataOffset = 0;
    int64_t dataSize = 0;  // bytes: frames of fileBlockAlign bytes each
    int64_t fileSize = 0;  // bytes of the file when its header was read
    bool valid = false;
    int32_t error = SOUND_FORMAT_OK;
    std::string message;  // why the last header was refused, as traced
    int32_t frameRate = 0;  // frames per second of the animation; reading samples needs 1 or more
    int32_t bufferCapacity = 0;  // frames
    int64_t bufferFirst = 0;
    int64_t bufferEnd = -1;
    int64_t currentFrame = -1;
    std::vector<uint8_t> buffer;

private:
    // Reads frames of the file's layout at the current position into the
    // buffer, converted; the frames read.
    int64_t ReadConverted(FILE* file, int32_t frames);
    int32_t Invalid(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void BuildHeader(uint8_t* header, int64_t dataSize) const;
    void SetFields(int32_t sampleRate, int32_t channels, int32_t bitsPerSample);
};
