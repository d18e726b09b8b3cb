// The players of sound files. Playback goes to the platform's sound player,
// which holds one sound open at a time; every command a player gives it is
// written to the trace as a media command line ("open ... alias MEDIAFILE",
// "play MEDIAFILE from 0 to 500"), for reading only: the calls themselves
// are typed, and a path is never part of a command that anything parses.
//
// Apart from playback, a player reads the samples of a PCM WAV file (for
// waveforms and mixing) and writes WAV files, through its SoundMetaData.
#pragma once

#include "anim/sound/SoundMetaData.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class SoundBase {
public:
    SoundBase() = default;
    SoundBase(const SoundBase&) = delete;
    SoundBase& operator=(const SoundBase&) = delete;
    virtual ~SoundBase();

    // Whether the path names a file the players open: ".wav" or ".mp3", any case.
    static bool IsSoundFileName(const char* path);
    // Opens a sound file for playback on the audio device; false with the
    // reason in errorMessage.
    virtual bool Open(const char* path) = 0;
    // Reads the WAV header of the sample file for sample access.
    virtual bool ReadFormat() { return false; }
    // Reads the format of a PCM WAV file from its header, without the audio
    // device: the file becomes the player's, its length the header's. False
    // when the file is no sound file or no PCM WAV file we read.
    bool ReadFormatOfFile(const char* path);
    // Fills count slots of minimum and maximum (0..255, 128 silence) from
    // the samples: slotsPerFrame slots to each frame of an animation of
    // frameRate frames a second, from slot firstSlot on.
    virtual bool ReadEnvelope(uint8_t* minimum, uint8_t* maximum, int32_t frameRate, int32_t count, int32_t firstSlot,
                              int32_t slotsPerFrame);
    // Copies count sample frames from firstFrame on, in the layout the
    // format describes (blockAlign bytes each); frames outside the data are
    // silence.
    virtual bool ReadSamples(void* destination, int32_t count, int64_t firstFrame);
    // Plays from one millisecond to another.
    virtual bool Play(int32_t, int32_t) { return false; }
    virtual bool PlayFromCurrent() = 0;
    virtual bool Pause() = 0;
    virtual bool Seek(int32_t positionMs) = 0;
    // Stops and closes the sound on the player (only one that this player opened).
    virtual bool Stop() = 0;
    // Asks the play position into position; clears active at the end. Always true.
    virtual bool GetPosition() = 0;

    // The sample file, opened directly: "rb" for reading (never waiting on
    // what is not a regular file), "wb" for writing (our own regular file,
    // never through a link).
    bool OpenSampleFile(const char* mode);
    bool CloseSampleFile();
    // Writing a WAV file.
    bool CreateFile(const char* path, int32_t sampleRate, int32_t channels, int32_t bitsPerSample, int32_t frameRate);
    bool SetFormat(int32_t sampleRate, int32_t channels, int32_t bitsPerSample);
    bool AppendSamples(const void* samples, int32_t frameCount);

    // Replaces the error message (and traces it); null only clears it.
    void SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ReportMCIError();

    bool active = false;
    int32_t duration = -1;  // milliseconds, as the player reports it
    int32_t position = -1;  // milliseconds, last asked
    int32_t timeFormat = 0; // 1 once set to milliseconds
    std::string errorMessage;
    std::string fileName;
    std::string mciName;    // the path as the trace shows it: quoted when it holds a blank
    FILE* sampleFile = nullptr;
    bool mciOpen = false;
    bool sampleFileOpen = false;
    bool trace = true;
    int64_t writePosition = 0;  // bytes of sample data written
    SoundMetaData format;
    uint32_t lastMCIResult = 0;
    std::string reply;
    std::string errorText;

protected:
    // Gives one command to the sound player: text is what the trace shows,
    // call the typed call, answering its result code (0 success).
    bool SendCommand(const std::string& text, const std::function<uint32_t()>& call);
    // Whether this player writes its commands to the trace.
    virtual bool TracesCommands() const { return true; }
    // Open, shared by the players; only KxSound_WAV sets the time format.
    bool OpenOnPlayer(const char* path, bool millisecondFormat);
    bool PlayFromCurrentOnPlayer();
    bool StopOnPlayer();
    bool GetPositionOnPlayer();
};

// The player every SoundObject plays through.
class KxSound_WAV : public SoundBase {
public:
    ~KxSound_WAV() override;
    bool Open(const char* path) override { return OpenOnPlayer(path, true); }
    bool ReadFormat() override;
    bool Play(int32_t fromMs, int32_t toMs) override;
    bool PlayFromCurrent() override { return PlayFromCurrentOnPlayer(); }
    bool Pause() override;
    bool Seek(int32_t positionMs) override;
    bool Stop() override { return StopOnPlayer(); }
    bool GetPosition() override { return GetPositionOnPlayer(); }

protected:
    bool TracesCommands() const override { return trace; }
};

// The reduced player of the sound test: no ranges, pause or seek.
class MCIWinSound : public SoundBase {
public:
    ~MCIWinSound() override;
    bool Open(const char* path) override { return OpenOnPlayer(path, false); }
    bool PlayFromCurrent() override { return PlayFromCurrentOnPlayer(); }
    bool Pause() override { return true; }
    bool Seek(int32_t) override { return true; }
    bool Stop() override { return StopOnPlayer(); }
    bool GetPosition() override { return GetPositionOnPlayer(); }
};

// Waiting for a sound to play to its end, a second at a time: sleeps until
// the next whole second of the play position.
void SleepToNextWholeSecond(int32_t positionMs);
// A player whose position stops moving ends the wait two seconds past the
// sound's length at the latest.
class SoundWaitLimit {
public:
    explicit SoundWaitLimit(int32_t durationMs);
    bool Passed() const;

private:
    uint32_t start;
    int64_t limit;
};

// The sound test: plays the file to its end, waking at each next whole
// second of its position; 0 when it played, 1 (with a message shown) when
// it could not be opened or played.
int PlaySoundFileTest(const char* path);
