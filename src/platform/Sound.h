// Sound in place of the system's media commands: a WAV file read with our own
// bounds-checked reader and played on the default audio device through SDL
// (the dummy driver where there is no device). Without SDL in the build, or
// without a device, a sound opens but never starts playing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The format and the sample bytes of a PCM WAV file.
struct WaveData {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<uint8_t> samples;
    int64_t BytesPerSecond() const { return int64_t(channels) * sampleRate * (bitsPerSample / 8); }
    int64_t LengthMs() const;
};

// Reads an uncompressed PCM WAV file (8 or 16 bits, 1 or 2 channels); false,
// with the reason, for anything else or a damaged file.
bool ReadWaveFile(const std::string& path, WaveData* out, std::string* why = nullptr);
bool ParseWave(const uint8_t* data, size_t size, WaveData* out, std::string* why = nullptr);

// One sound playing from start to end.
class SoundPlayback {
public:
    enum State { Closed, Opened, Playing, Finished, Failed };

    SoundPlayback() = default;
    ~SoundPlayback();
    SoundPlayback(const SoundPlayback&) = delete;
    SoundPlayback& operator=(const SoundPlayback&) = delete;

    bool Open(const std::string& path);
    // Starts playing an opened sound; false when no audio device takes it.
    bool Play();
    // Playing until the device has played every sample, then Finished.
    State Update();
    // Milliseconds played, -1 when not opened.
    int64_t PositionMs() const;
    int64_t LengthMs() const { return wave.LengthMs(); }
    void Close();
    State GetState() const { return state; }

private:
    WaveData wave;
    State state = Closed;
    uint32_t device = 0;
    uint32_t startTick = 0;
};

// True when sounds can be played here (SDL built in and an audio driver that
// opens).
bool AudioAvailable();
// True when the build plays sounds through SDL (loaded when first used).
bool AudioBuiltIn();

} // namespace plat
