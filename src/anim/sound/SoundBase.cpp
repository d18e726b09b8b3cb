/*
 * Plays sound files through the platform's sound player and, apart from that, reads and writes the
 * samples of WAV files. Playback starts with OpenOnPlayer, which sets mciOpen and duration; player
 * commands go through SendCommand, which keeps the result code that ReportMCIError turns into
 * errorMessage. Sample access goes through sampleFile and format, so a header must be read before
 * an envelope or samples show more than silence. Both sides work on fileName, so the file opened
 * for playback is also the one whose samples are read.
 */
#include "anim/sound/SoundBase.h"

#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/Trace.h"
#include "platform/FileAccess.h"
#include "platform/PrivateFiles.h"
#include "platform/MessageQueue.h"
#include "platform/Sound.h"
#include "platform/System.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

plat::SoundPlayer& Device() { return plat::TheSoundPlayer(); }

std::string Formatted(const char* format, va_list arguments)
{
    // The measuring pass uses up the list it is given, so it gets a copy and the second pass keeps
    // the original.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    // Zero is an empty result and a negative length a formatting failure; both give an empty
    // string.
    if (length <= 0) return std::string();
    std::vector<char> text(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return std::string(text.data(), size_t(length));
}

} // namespace

// Only the file is closed here: Stop is pure virtual in this class, so the derived destructors
// call their own.
SoundBase::~SoundBase() { CloseSampleFile(); }

void SoundBase::SetError(const char* format, ...)
{
    errorMessage.clear();
    if (!format) return;
    va_list arguments;
    va_start(arguments, format);
    errorMessage = Formatted(format, arguments);
    va_end(arguments);
    // The finished text goes through "%s", so a percent sign in a path is not taken as a format
    // again.
    DebugPrint("%s", errorMessage.c_str());
}

void SoundBase::ReportMCIError()
{
    // Has to run before the next SendCommand, which overwrites lastMCIResult.
    if (lastMCIResult == 0) return;
    errorText = Device().LastError();
    SetError("MCI Error: %s\n", errorText.c_str());
}

bool SoundBase::SendCommand(const std::string& text, const std::function<uint32_t()>& call)
{
    const bool traced = TracesCommands();
    if (traced) DebugPrint("MCI command: %s\n", text.c_str());
    // The call runs before this method returns, so callers may hand in lambdas that capture their
    // locals by reference.
    lastMCIResult = call();
    if (traced) {
        if (lastMCIResult != 0) DebugPrint("MCI result:  ERROR = %d\n", int(lastMCIResult));
        else DebugPrint("MCI result:  SUCCESS\n");
    }
    return lastMCIResult == 0;
}

bool SoundBase::IsSoundFileName(const char* path)
{
    std::string extension;
    SplitPath(path, nullptr, nullptr, &extension);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == "mp3" || extension == "wav";
}

bool SoundBase::ReadFormatOfFile(const char* path)
{
    if (!path || !IsSoundFileName(path)) return false;
    CloseSampleFile();
    fileName = path;
    format.error = SOUND_FORMAT_OK;
    if (!OpenSampleFile("rb")) return false;
    // KxSound_WAV answers true here even for a rejected header, so format.valid decides below.
    ReadFormat();
    CloseSampleFile();
    if (!format.valid) return false;
    duration = format.duration;
    return true;
}

bool SoundBase::OpenOnPlayer(const char* path, bool millisecondFormat)
{
    SetError(nullptr);
    // Stays false until the open succeeds, so a Stop after a failed open sends nothing to the
    // player.
    mciOpen = false;
    if (!IsSoundFileName(path)) {
        SetError("Unrecognizable file type.");
        return false;
    }
    if (plat::GetFileKind(path) != plat::FILE_REGULAR) {
        SetError("File '%s' not found.\n", path);
        return false;
    }
    DebugPrint("Opening file: %s\n", path);
    // The copy keeps the text usable even when path points into fileName, which is assigned next.
    const std::string file = path;
    fileName = file;
    mciName = file.find(' ') != std::string::npos ? "\"" + file + "\"" : file;
    if (!SendCommand("open " + mciName + " alias MEDIAFILE", [&] { return Device().Open(file); })) {
        ReportMCIError();
        return false;
    }
    const auto IsOpen = [] { return Device().IsOpen() ? uint32_t(plat::SOUND_OK) : uint32_t(plat::SOUND_NOT_OPEN); };
    // The player counts in milliseconds only: setting the format is asking
    // whether the sound is open.
    if (millisecondFormat) {
        if (SendCommand("set MEDIAFILE time format milliseconds", IsOpen)) {
            DebugPrint("Setting time format to milliseconds\n");
            timeFormat = 1;
        } else {
            ReportMCIError();
        }
    }
    if (SendCommand("status MEDIAFILE time format", IsOpen)) {
        reply = "milliseconds";
        DebugPrint("Time format: %s\n", reply.c_str());
    } else {
        ReportMCIError();
    }
    // A failed query from here on is reported but does not undo the open; duration then keeps its
    // earlier value.
    int32_t length = 0;
    if (SendCommand("status MEDIAFILE length", [&] { return Device().Length(&length); })) {
        reply = std::to_string(length);
        DebugPrint("Duration: %s msec.\n", reply.c_str());
        duration = length;
    } else {
        ReportMCIError();
    }
    mciOpen = true;
    return true;
}

bool SoundBase::PlayFromCurrentOnPlayer()
{
    if (SendCommand("play MEDIAFILE", [] { return Device().Play(); })) {
        active = true;
        return true;
    }
    ReportMCIError();
    return false;
}

bool SoundBase::StopOnPlayer()
{
    const bool wasOpen = mciOpen;
    // Cleared before the commands, so a second Stop, such as the destructor's after an explicit
    // one, finds nothing to do. The close is sent even when the stop fails.
    mciOpen = false;
    if (!wasOpen) return false;
    if (!SendCommand("stop MEDIAFILE", [] { return Device().Stop(); })) ReportMCIError();
    if (!SendCommand("close MEDIAFILE", [] { return Device().Close(); })) ReportMCIError();
    active = false;
    return true;
}

bool SoundBase::GetPositionOnPlayer()
{
    int32_t at = 0;
    const bool asked = SendCommand("status MEDIAFILE position", [&] { return Device().Position(&at); });
    reply = asked ? std::to_string(at) : std::string();
    DebugPrint("---mcidata = \"%s\".\n", reply.c_str());
    if (asked) {
        position = at;
        if (position >= duration) active = false;
    } else {
        // A failed query ends the sound as far as active goes, so a loop waiting on it does not
        // ask forever.
        ReportMCIError();
        active = false;
    }
    return true;
}

// Runs while the object is still a KxSound_WAV, so the sound is released before the base closes
// the sample file.
KxSound_WAV::~KxSound_WAV() { Stop(); }

bool KxSound_WAV::Play(int32_t fromMs, int32_t toMs)
{
    // OpenOnPlayer sets timeFormat to 1 once the player accepts milliseconds; without that the
    // range has no agreed unit.
    if (timeFormat != 1) {
        DebugPrint("KxSound_WAV::Play() - bad time format\n");
        return false;
    }
    const std::string text = "play MEDIAFILE from " + std::to_string(fromMs) + " to " + std::to_string(toMs);
    if (SendCommand(text, [&] { return Device().PlayRange(fromMs, toMs); })) {
        active = true;
        return true;
    }
    ReportMCIError();
    return false;
}

bool KxSound_WAV::Pause()
{
    if (SendCommand("pause MEDIAFILE", [] { return Device().Pause(); })) {
        active = true;
        return true;
    }
    ReportMCIError();
    return false;
}

bool KxSound_WAV::Seek(int32_t positionMs)
{
    if (SendCommand("seek MEDIAFILE to " + std::to_string(positionMs), [&] { return Device().Seek(positionMs); })) {
        active = true;
        return true;
    }
    ReportMCIError();
    return false;
}

MCIWinSound::~MCIWinSound() { Stop(); }

// ---- The sample file ----

bool SoundBase::OpenSampleFile(const char* mode)
{
    // Closing first lets a caller go from reading to writing without leaking the earlier handle.
    CloseSampleFile();
    if (fileName.empty()) return false;
    if (std::strcmp(mode, "rb") == 0) {
        int error = 0;
        sampleFile = plat::OpenRegularFileForReading(fileName.c_str(), &error);
    } else {
        // Writing replaces the contents of our own regular file only: never
        // through a link, never another user's file or a pipe.
        sampleFile = plat::OpenOwnFileForWriting(fileName.c_str());
    }
    sampleFileOpen = sampleFile != nullptr;
    return sampleFileOpen;
}

bool SoundBase::CloseSampleFile()
{
    if (!sampleFileOpen) return false;
    std::fclose(sampleFile);
    sampleFile = nullptr;
    sampleFileOpen = false;
    return true;
}

bool KxSound_WAV::ReadFormat()
{
    if (!sampleFileOpen) return false;
    // A header that cannot be used leaves format.valid false; true here means only that the file
    // was open.
    if (format.ReadHeader(sampleFile, fileName.c_str()) != 0) return true;
    // Must come before Seek, which refuses a frame rate below 1.
    format.frameRate = 30;
    format.Seek(sampleFile, 0);
    format.currentFrame = 0;
    // Fill reads from where Seek left the file and numbers its frames from currentFrame, so the
    // buffer now starts at frame 0.
    format.Fill(sampleFile, 1000);
    return true;
}

bool SoundBase::ReadEnvelope(uint8_t* minimum, uint8_t* maximum, int32_t frameRate, int32_t count, int32_t firstSlot,
                             int32_t slotsPerFrame)
{
    const bool wasOpen = sampleFileOpen;
    if (count <= 0) return true;
    // Silence goes in first, so a file that fails to open or a slot rate of 0 still leaves a flat
    // envelope.
    std::memset(minimum, 128, size_t(count));
    std::memset(maximum, 128, size_t(count));
    if (!sampleFileOpen) {
        format.error = SOUND_FORMAT_OK;
        if (!OpenSampleFile("rb")) return false;
    }
    // Slot boundaries in sample frames, in 64 bits: a long sound at a high
    // rate passes 32 bits within minutes.
    const int64_t d = int64_t(frameRate) * slotsPerFrame;
    if (d > 0) {
        const int64_t rate = format.sampleRate;
        const bool sixteen = format.bitsPerSample == 16;
        // At 44100 Hz, 30 frames a second and 8 slots, d is 240: slot 0 covers samples 0 to 182
        // and slot 1 covers 183 to 366. Each slot starts where the last ended, so rounding leaves
        // no gaps.
        int64_t a = rate * firstSlot / d;
        for (int32_t slot = 0; slot < count; slot++) {
            const int64_t b = rate * (int64_t(firstSlot) + slot + 1) / d;
            int32_t lo = 0, hi = 0;
            // With fewer samples than slots b can equal a; the slot then still reads one sample
            // frame.
            format.SampleRange(sampleFile, a, std::max(b, a + 1), &lo, &hi);
            // Maps -32768 to 0, 0 to 128 and 32767 to 255; 8-bit samples are on that scale
            // already.
            minimum[slot] = static_cast<uint8_t>(sixteen ? (lo + 32768) >> 8 : lo);
            maximum[slot] = static_cast<uint8_t>(sixteen ? (hi + 32768) >> 8 : hi);
            a = b;
        }
    }
    if (!wasOpen) CloseSampleFile();
    return true;
}

bool SoundBase::ReadSamples(void* destination, int32_t count, int64_t firstFrame)
{
    if (count <= 0) return true;
    const int32_t align = std::max(format.blockAlign, 0);
    auto* out = static_cast<uint8_t*>(destination);
    // Silence is 128 in unsigned 8-bit samples and 0 in 16-bit ones. The destination must hold
    // count frames: 100 stereo 16-bit frames take 400 bytes.
    if (format.bitsPerSample == 8) std::memset(out, 128, size_t(count) * format.channels);
    else std::memset(out, 0, size_t(count) * format.channels * 2);
    const bool wasOpen = sampleFileOpen;
    if (!sampleFileOpen && !OpenSampleFile("rb")) return false;
    // Without a valid header the silence stands and the call still succeeds.
    if (format.valid && align > 0)
        for (int32_t i = 0; i < count; i++) format.GetFrame(sampleFile, firstFrame + i, out + size_t(i) * align);
    if (!wasOpen) CloseSampleFile();
    return true;
}

// ---- Writing ----

bool SoundBase::CreateFile(const char* path, int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                           int32_t frameRate)
{
    fileName = path ? path : "";
    writePosition = 0;
    if (!OpenSampleFile("wb")) {
        fileName.clear();
        return false;
    }
    format.CreateFile(sampleFile, fileName.c_str(), sampleRate, channels, bitsPerSample, frameRate);
    return true;
}

bool SoundBase::SetFormat(int32_t sampleRate, int32_t channels, int32_t bitsPerSample)
{
    // Belongs before the first AppendSamples: the header is rewritten with a data size of 0, and
    // writePosition is later divided by the new frame size.
    if (!sampleFileOpen && !OpenSampleFile("wb")) return false;
    return format.SetFormat(sampleFile, sampleRate, channels, bitsPerSample);
}

bool SoundBase::AppendSamples(const void* samples, int32_t frameCount)
{
    if (!sampleFileOpen && !OpenSampleFile("wb")) return false;
    const int32_t frameBytes = format.channels * (format.bitsPerSample == 16 ? 2 : 1);
    if (frameBytes < 1) return false;
    // The byte position becomes a frame index: after 4000 bytes of 16-bit stereo, at 4 bytes a
    // frame, writing goes on at frame 1000. AppendData also brings the sizes in the header up to
    // date.
    const bool written = format.AppendData(sampleFile, samples, frameCount, writePosition / frameBytes);
    writePosition += int64_t(frameBytes) * frameCount;
    return written;
}

// ---- The sound test ----

void SleepToNextWholeSecond(int32_t positionMs)
{
    // A position of 2300 sleeps 700 ms and 3000 sleeps a full 1000. The -1 of a position not yet
    // asked sleeps 1 ms, so the first query comes almost at once.
    const int32_t at = std::max(positionMs, -1);
    plat::Sleep(static_cast<uint32_t>(std::max((at + 1000) / 1000 * 1000 - at, 1)));
}

// An unknown, negative duration counts as 0 and leaves the two seconds alone; a sound of 5000 ms
// gets 7000.
SoundWaitLimit::SoundWaitLimit(int32_t durationMs)
    : start(plat::GetTickCount()), limit(int64_t(std::max(durationMs, 0)) + 2000)
{
}

bool SoundWaitLimit::Passed() const { return int64_t(plat::GetTickCount() - start) > limit; }

int PlaySoundFileTest(const char* path)
{
    const char* shown = path ? path : "";
    MCIWinSound player;
    if (!player.Open(shown)) {
        ShowMessagef("Can't open sound file \"%s\".\n", shown);
        return 1;
    }
    if (!player.PlayFromCurrent()) {
        ShowMessagef("Can't play sound file \"%s\".\n", shown);
        return 1;
    }
    // Built after the play command, so time spent opening the file does not count against the
    // limit.
    const SoundWaitLimit limit(player.duration);
    // GetPosition clears active at the end of the sound or on a failed query; the limit covers a
    // position that stands still.
    while (player.active && !limit.Passed()) {
        SleepToNextWholeSecond(player.position);
        player.GetPosition();
    }
    player.Stop();
    return 0;
}
