// A sound of a project: a name and the WAV file its samples come from, and
// while it is opened for playing, the playback through the platform layer.
#pragma once

#include "model/ProjectSound.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class SoundPlayback;
}

// The states of a sound's playback.
enum SoundState : int32_t {
    SOUND_ERROR = 1,
    SOUND_OPENED = 3,
    SOUND_PLAYING = 4,
    SOUND_FINISHED = 6,
    SOUND_CLOSED = 7,
};

class SoundObject : public ProjectSound {
public:
    explicit SoundObject(const char* name);
    ~SoundObject() override;

    // Stores the file name; the samples are read when the sound is opened.
    bool SetFileName(const char* path)
    {
        fileName = path ? path : "";
        return !fileName.empty();
    }
    const char* GetFileName() const { return fileName.c_str(); }
    void SetFrameRate(int32_t rate) { frameRate = rate; }

    // Opens the file for playing and takes its format; false (state error)
    // when it is not a WAV file we can play.
    bool Open();
    // In the opened state starts playing; false otherwise or when no audio
    // device takes the sound.
    bool Play();
    // While playing asks the platform: an error gives SOUND_ERROR, the end
    // of the sound SOUND_FINISHED.
    int32_t UpdateState();
    // Milliseconds played; -1 when not opened.
    int64_t GetPlayPosition() const;
    void Close();
    int32_t GetState() const { return state; }
    SoundSampleFormat GetSampleFormat() const override { return {bitsPerSample, channels, sampleRate}; }
    int64_t GetLength() const;  // milliseconds; 0 when not opened

    std::string fileName;
    int32_t frameRate = 30;
    // Sample format, 0 while unknown.
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;

private:
    int32_t state = SOUND_CLOSED;
    std::unique_ptr<plat::SoundPlayback> playback;
};

// Waits while the sound plays, waking at each next whole second of its play
// position; answers the state it ended in.
int32_t WaitForSoundEnd(SoundObject& sound);
// Plays a sound file from start to end, waiting to each next whole second
// of play position while it plays (the developers' sound test).
void PlaySoundTest(const char* path);
