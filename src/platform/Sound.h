// Sound playback: one sound file (WAV or MP3) open at a time, played on the
// audio device, polled for its position. Every call is typed and answers a
// result code (0 success); a path is passed as it stands and never becomes
// part of a command text.
//
// Back ends: SDL2_mixer, loaded when a sound is first opened (the dummy
// driver where no device exists), and the headless back end's silent player,
// whose clock follows real time or, frozen, the test that advances it.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The sample rates a sound may have: below the lowest no recorder or
// converter makes a WAV file, and past the highest a movie takes no sound.
constexpr int32_t kLowestSoundRate = 1000;
constexpr int32_t kHighestSoundRate = 768000;
// The most bytes a sound decoded for the device may take: about 100 minutes
// of 16-bit stereo at 44.1 kHz.
constexpr int64_t kLargestDecodedSound = int64_t(1) << 30;

enum SoundResult : uint32_t {
    SOUND_OK = 0,
    SOUND_BUSY = 1,          // another sound is open
    SOUND_CANNOT_OPEN = 2,   // missing, unreadable or not a sound we decode
    SOUND_NOT_OPEN = 3,      // no sound is open
    SOUND_NO_DEVICE = 4,     // no audio device takes the sound
    SOUND_BAD_POSITION = 5,  // a position outside the sound
};

// The player of the one open sound. Times are milliseconds from the start of
// the sound. Playing runs on while the caller polls Position; it stops at
// the end of the range played.
class SoundPlayer {
public:
    SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    virtual ~SoundPlayer() = default;

    // SOUND_BUSY while a sound is open: Close it first; SOUND_NO_DEVICE
    // where no audio device takes sound.
    uint32_t Open(const std::string& path);
    // Whether an audio device takes sound here (opening it on first use);
    // without one, the reason is in LastError.
    bool HasDevice();
    uint32_t Length(int32_t* ms);
    uint32_t Position(int32_t* ms);
    // From the current position to the end.
    uint32_t Play();
    // From one position to another; playing stops at the second.
    uint32_t PlayRange(int32_t fromMs, int32_t toMs);
    // Pause and Seek stop playing; the position stays (or moves) for the next Play.
    uint32_t Pause();
    uint32_t Seek(int32_t ms);
    uint32_t Stop();
    uint32_t Close();
    bool IsOpen() const { return open; }
    // The text of the last failure (the code's meaning and what the device said).
    const std::string& LastError() const { return lastError; }

protected:
    // What a back end does for the shared bookkeeping above.
    // Opens the audio device when it is not open yet; false with the reason
    // when there is none.
    virtual bool DeviceReady(std::string* why) = 0;
    // Loads the file; its length on success, the device's reason otherwise.
    virtual bool Load(const std::string& path, int32_t* lengthMs, std::string* why) = 0;
    virtual void Unload() = 0;
    // Starts the sound at fromMs, to stop by itself at toMs.
    virtual bool StartOutput(int32_t fromMs, int32_t toMs, std::string* why) = 0;
    virtual void StopOutput() = 0;
    // False once the device has played to the end of the range.
    virtual bool OutputRunning() = 0;
    // A millisecond clock the position runs on.
    virtual int64_t Now() = 0;

private:
    uint32_t Fail(uint32_t result, const std::string& why = std::string());
    void Halt();

    bool open = false;
    bool playing = false;
    int32_t length = 0;
    int32_t position = 0;  // while stopped; while playing, where it started
    int32_t end = 0;       // where the range being played stops
    int64_t startedAt = 0;
    std::string lastError;
};

// The back end's player (headless: the silent one).
SoundPlayer& TheSoundPlayer();
// The player over SDL2_mixer, whichever back end runs.
SoundPlayer& MixerSoundPlayer();
// True when SDL2_mixer was found by the build and loads here.
bool MixerAvailable();

} // namespace plat
