// PCM WAV files: the header read and written, and a buffer of sample frames
// read from the file for waveforms and mixing. Frames are addressed by index
// from the start of the data; a frame holds one sample per channel, 8-bit
// samples unsigned (128 silence), 16-bit samples signed little-endian, two
// channels interleaved left first.
#pragma once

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

class SoundMetaData {
public:
    // Reads the header of the file from its start; 0 on success, else 1 with
    // the reason on the trace console and the description cleared.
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
    // Copies the frame, in the file's layout, to out (BlockAlign bytes);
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
    int32_t bitsPerSample = 0;
    int32_t blockAlign = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int32_t duration = 0;  // milliseconds
    int64_t dataOffset = 0;
    int64_t dataSize = 0;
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
    int32_t Invalid(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void BuildHeader(uint8_t* header, int64_t dataSize) const;
    void SetFields(int32_t sampleRate, int32_t channels, int32_t bitsPerSample);
};
