/*
 * Keeps the state of the one open sound and leaves the device work to the back end's virtual
 * methods. A sound must be opened before it can be played, moved or closed. The position is not
 * stored while playing: it is worked out from the back end's clock at each poll, and the end of a
 * range is noticed only then.
 */
#include "platform/Sound.h"

#include "platform/Backend.h"

#include <algorithm>

namespace plat {

namespace {

const char* ResultText(uint32_t result)
{
    switch (result) {
    case SOUND_OK: return "The command completed.";
    case SOUND_BUSY: return "Another sound is open.";
    case SOUND_CANNOT_OPEN: return "The file cannot be played.";
    case SOUND_NOT_OPEN: return "No sound is open.";
    case SOUND_NO_DEVICE: return "No audio device takes the sound.";
    case SOUND_BAD_POSITION: return "The position lies outside the sound.";
    default: return "Unknown sound error.";
    }
}

} // namespace

uint32_t SoundPlayer::Fail(uint32_t result, const std::string& why)
{
    lastError = ResultText(result);
    if (!why.empty()) lastError += " " + why;
    return result;
}

// Position works from the start still held in position, so the new value is stored last. It may
// also find the range over and stop the output itself, hence the second test of playing.
void SoundPlayer::Halt()
{
    if (!playing) return;
    int32_t at = 0;
    Position(&at);
    if (playing) StopOutput();
    playing = false;
    position = at;
}

uint32_t SoundPlayer::Open(const std::string& path)
{
    if (open) return Fail(SOUND_BUSY);
    std::string why;
    if (!DeviceReady(&why)) return Fail(SOUND_NO_DEVICE, why);
    int32_t ms = 0;
    if (!Load(path, &ms, &why)) return Fail(SOUND_CANNOT_OPEN, why);
    open = true;
    playing = false;
    length = std::max(ms, 0);
    position = 0;
    return SOUND_OK;
}

bool SoundPlayer::HasDevice()
{
    std::string why;
    if (DeviceReady(&why)) return true;
    Fail(SOUND_NO_DEVICE, why);
    return false;
}

uint32_t SoundPlayer::Length(int32_t* ms)
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    *ms = length;
    return SOUND_OK;
}

uint32_t SoundPlayer::Position(int32_t* ms)
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    if (playing) {
        const int64_t at = position + (Now() - startedAt);
        // Whichever ends first, clock or device, the position lands on the range's end: 2000 to
        // 3000 polled after 1200 ms gives 3000, not 3200.
        if (at >= end || !OutputRunning()) {
            StopOutput();
            playing = false;
            position = end;
        } else {
            *ms = static_cast<int32_t>(at);
            return SOUND_OK;
        }
    }
    *ms = position;
    return SOUND_OK;
}

uint32_t SoundPlayer::Play()
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    // Until halted, position is where the range started, not where the sound is now.
    Halt();
    return PlayRange(position, length);
}

uint32_t SoundPlayer::PlayRange(int32_t fromMs, int32_t toMs)
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    // Checked before Halt, so a refused range leaves the current one playing. An end past the
    // sound is cut instead: with length 5000, 4000 to 9000 plays 4000 to 5000.
    if (fromMs < 0 || fromMs > length || toMs < fromMs) return Fail(SOUND_BAD_POSITION);
    Halt();
    toMs = std::min(toMs, length);
    position = fromMs;
    end = toMs;
    std::string why;
    if (!StartOutput(fromMs, toMs, &why)) return Fail(SOUND_NO_DEVICE, why);
    startedAt = Now();
    playing = true;
    return SOUND_OK;
}

uint32_t SoundPlayer::Pause()
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    Halt();
    return SOUND_OK;
}

uint32_t SoundPlayer::Seek(int32_t ms)
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    if (ms < 0 || ms > length) return Fail(SOUND_BAD_POSITION);
    Halt();
    position = ms;
    return SOUND_OK;
}

uint32_t SoundPlayer::Stop()
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    Halt();
    return SOUND_OK;
}

uint32_t SoundPlayer::Close()
{
    if (!open) return Fail(SOUND_NOT_OPEN);
    // Output stops before the samples it may be playing from are released.
    Halt();
    Unload();
    open = false;
    length = position = end = 0;
    return SOUND_OK;
}

SoundPlayer& TheSoundPlayer() { return CurrentBackend().Sound(); }

} // namespace plat
