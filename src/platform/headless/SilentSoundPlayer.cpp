/*
 * Carries out a sound player's device steps without output: loading checks that the file exists
 * and takes its length from a table, and starting only notes the range. Time is the steady clock
 * plus an offset, or the stored value alone while frozen.
 */
#include "platform/headless/SilentSoundPlayer.h"

#include "platform/System.h"

#include <chrono>

namespace plat {

namespace {

int64_t RealMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void SilentSoundPlayer::Freeze(bool freeze)
{
    // The clock goes on from where it stands, either way.
    manual = Now();
    frozen = freeze;
    // Thawed, manual is an offset from real time: standing at 5000 when RealMs gives 90000, it
    // becomes -85000, and Now still answers 5000.
    if (!frozen) manual -= RealMs();
}

int64_t SilentSoundPlayer::Now() { return frozen ? manual : RealMs() + manual; }

void SilentSoundPlayer::Reset()
{
    if (IsOpen()) Close();
    lengths.clear();
    defaultLengthMs = 0;
    deviceMissing = false;
    frozen = false;
    manual = 0;
    openedPath.clear();
    playedFrom = playedTo = -1;
    opens = 0;
}

bool SilentSoundPlayer::DeviceReady(std::string* why)
{
    if (deviceMissing) *why = "No audio device.";
    return !deviceMissing;
}

bool SilentSoundPlayer::Load(const std::string& path, int32_t* lengthMs, std::string* why)
{
    // As the device's player: only a regular file opens.
    if (GetFileKind(path.c_str()) != FILE_REGULAR) {
        *why = "No such file.";
        return false;
    }
    // The path must match the one given to SetLength character for character.
    const auto known = lengths.find(path);
    *lengthMs = known != lengths.end() ? known->second : defaultLengthMs;
    openedPath = path;
    opens++;
    return true;
}

bool SilentSoundPlayer::StartOutput(int32_t fromMs, int32_t toMs, std::string*)
{
    playedFrom = fromMs;
    playedTo = toMs;
    return true;
}

} // namespace plat
