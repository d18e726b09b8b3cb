// A sound of a project: a name and the sound file (WAV or MP3) it plays,
// through a KxSound_WAV player made on the first open. A sound is also what
// the scene's soundtrack mixer writes as a WAV file.
#pragma once

#include "model/ProjectSound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SoundBase;

// The playback states of a sound (there is no 5). Scene playback sets 4, 6
// and 1 itself while it drives the player.
enum SoundState : int32_t {
    SOUND_NEW = 0,
    SOUND_ERROR = 1,     // a position query failed while playing
    SOUND_NAMED = 2,     // the file is named
    SOUND_OPENED = 3,
    SOUND_PLAYING = 4,
    SOUND_FINISHED = 6,
    SOUND_CLOSED = 7,
};

// The states of a sound being written as a WAV file.
enum SoundWriteState : int32_t {
    SOUND_WRITE_NONE = 0,
    SOUND_WRITE_ERROR = 1,
    SOUND_WRITE_CREATED = 2,
    SOUND_WRITE_CLOSED = 7,
    SOUND_WRITE_OPEN = 8,
};

class SoundObject : public ProjectSound {
public:
    explicit SoundObject(const char* name);
    ~SoundObject() override;

    // Names the file, reads its format when it is a PCM WAV file and opens
    // it on the audio device. True when either succeeds: without a device a
    // WAV file stays named (state 2) with its format, length and samples;
    // false for an empty path or a file that neither reads nor opens. A file
    // that plays but whose samples we do not read is told once a run.
    bool SetFileName(const char* path);
    const char* GetFileName() const { return fileName.c_str(); }
    // In states 2 and 7 opens the file on a player (made when missing);
    // states 3 to 6 are already open. A failed open keeps a player that
    // holds the file's format.
    bool Open();
    // Starts an opened sound from its current position.
    bool Play();
    // While playing, asks the player: 1 when the query fails, 6 at the end.
    int32_t UpdateState();
    // Milliseconds, -1 without a player.
    int32_t GetPlayPosition() const;
    // Closes the sample file and the player's sound; the player stays for
    // the next Open. False without a player.
    bool Close();
    int32_t GetState() const { return state; }
    int32_t GetWriteState() const { return writeState; }
    SoundBase* GetPlayer() const { return player.get(); }

    // The player's sample format; 0 without a player or before a header was read.
    int32_t GetChannels() const;
    int32_t GetBitsPerSample() const;
    int32_t GetSampleRate() const;
    // The player's length in milliseconds, -1 without a player.
    int32_t GetDuration() const;
    SoundSampleFormat GetSampleFormat() const override { return {GetBitsPerSample(), GetChannels(), GetSampleRate()}; }

    // Writing a WAV file: a new player creates it with a 44-byte header.
    bool CreateWavFile(const char* path, int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                       int32_t frameRate);
    bool SetFormat(int32_t sampleRate, int32_t channels, int32_t bitsPerSample);
    // Appends frameCount frames in the sound's format.
    bool AppendWAVEdata(const void* samples, int32_t frameCount);
    // Writes a data size of 0 and starts writing over from the first frame.
    bool ResetDataSize();
    // Stores count float samples (-1 <= x < 1) of sourceChannels channels
    // in the sound's own format (16-bit without a player) at destination.
    void StoreFloatSamples(void* destination, const float* left, const float* right, int32_t count,
                           int32_t sourceChannels) const;

    // Outside code (scene playback) sets the state while it drives the player.
    void SetState(int32_t value) { state = value; }
    void SetWriteState(int32_t value) { writeState = value; }

private:
    bool ReopenForWriting();
    void TellSilentSound(std::string why);

    int32_t state = SOUND_NEW;
    int32_t writeState = SOUND_WRITE_NONE;
    std::string fileName;
    std::unique_ptr<SoundBase> player;
};

// Converts count sample frames between PCM layouts (8-bit unsigned or
// 16-bit signed, one or two channels interleaved).
void ConvertSamples(void* destination, const void* source, int32_t count, int32_t destinationChannels,
                    int32_t destinationBits, int32_t sourceChannels, int32_t sourceBits);

// A moving window over the samples of one sound, read sample by sample as
// values in -1..1 while mixing. Positions are sample frames; a fraction is
// cut off.
class SoundSampleReader {
public:
    explicit SoundSampleReader(SoundObject* sound) : sound(sound) {}
    float GetLeft(double position);
    // The second channel; the first on a one-channel sound.
    float GetRight(double position);
    bool Fill(int64_t index);
    void Allocate();

    SoundObject* sound;
    int32_t windowExtra = 1;
    int32_t bufferLength = 0;
    int32_t halfExtra = 0;
    bool needsAllocation = true;
    int64_t first = 0;
    int64_t last = -1;
    std::vector<uint8_t> raw;

private:
    float Sample(double position, int channel);
};
