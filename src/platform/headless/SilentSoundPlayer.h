// The headless back end's sound player: it opens, plays, pauses and seeks as
// the device's player does, and makes no sound. Its clock follows real time,
// so a program polling a sound in a loop sees it end; a test freezes the
// clock and moves it on with Advance.
#pragma once

#include "platform/Sound.h"

#include <map>
#include <string>

namespace plat {

class SilentSoundPlayer final : public SoundPlayer {
public:
    // The length a file opens with; files not set open with defaultLengthMs.
    // The player reads no file: tests say how long their sounds are.
    void SetLength(const std::string& path, int32_t ms) { lengths[path] = ms; }
    int32_t defaultLengthMs = 0;
    // While frozen, the clock moves only by Advance.
    void Freeze(bool frozen);
    void Advance(int32_t ms) { manual += ms; }
    // As a machine without an audio device: nothing opens.
    bool deviceMissing = false;
    // Forgets the lengths, closes any sound, thaws the clock, has a device.
    void Reset();

    // What the device saw, for tests: the last path opened and range played.
    std::string openedPath;
    int32_t playedFrom = -1, playedTo = -1;
    int32_t opens = 0;

protected:
    bool DeviceReady(std::string* why) override;
    bool Load(const std::string& path, int32_t* lengthMs, std::string* why) override;
    void Unload() override {}
    bool StartOutput(int32_t fromMs, int32_t toMs, std::string* why) override;
    void StopOutput() override {}
    bool OutputRunning() override { return true; }
    int64_t Now() override;

private:
    std::map<std::string, int32_t> lengths;
    bool frozen = false;
    int64_t manual = 0;
};

} // namespace plat
