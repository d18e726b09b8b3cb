/*
 * Ties a project's sound to a file and runs playback and WAV writing through one player, with a
 * separate state variable for each. SetFileName names and opens the file, Play needs an opened
 * sound, and UpdateState notices the end or a failure. CreateWavFile makes the player that
 * SetFormat, AppendWAVEdata and ResetDataSize write through. The sample format lives in the player
 * and is lost with it; StoreFloatSamples reads it there to lay out mixed samples.
 * SoundSampleReader goes the other way, taking bytes from the player a window at a time and
 * handing out floats.
 */
#include "anim/sound/SoundObject.h"

#include "anim/sound/SoundBase.h"
#include "foundation/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

SoundObject::SoundObject(const char* name) : ProjectSound(name) {}

SoundObject::~SoundObject() { Close(); }

bool SoundObject::SetFileName(const char* path)
{
    fileName = path ? path : "";
    if (fileName.empty()) return false;
    // A new file: the player of the old one goes with it.
    Close();
    player.reset();
    // Close leaves state 7 when there was a player; 2 marks the new file as named but not yet
    // opened, and stays if Open fails.
    state = SOUND_NAMED;
    // The format, the length and the samples of a WAV file come from the
    // file itself: only playback needs the audio device, so a machine
    // without one (a render server) still binds, mixes and renders the sound.
    auto reader = std::make_unique<KxSound_WAV>();
    const bool read = reader->ReadFormatOfFile(fileName.c_str());
    // Copied before the move below, which leaves reader null.
    const std::string why = reader->format.message;
    // Open reuses this player, so the format survives a failed device. Without a readable header
    // Open makes a fresh player and drops it again on failure.
    if (read) player = std::move(reader);
    const bool opened = Open();
    if (opened && !read) TellSilentSound(why);
    return opened || read;
}

void SoundObject::TellSilentSound(std::string why)
{
    // Once a run for each file: a project opened again says it no more.
    static std::set<std::string> told;
    // The set is shared by all sounds of the process and keyed by file name, so two sounds on one
    // file give one message.
    if (!told.insert(fileName).second) return;
    while (!why.empty() && why.back() == '\n') why.pop_back();
    if (why.empty()) why = "File '" + fileName + "' is no WAV file the program reads.";
    ShowMessage2("This sound plays, but it is silent in movies, in the merged soundtrack and in its waveform:",
                 why.c_str());
}

bool SoundObject::Open()
{
    // States 0 and 1 are refused. After a failed query (1), Close sets 7, from which the file can
    // be opened again.
    if (state < SOUND_NAMED || state > SOUND_CLOSED) return false;
    if (state != SOUND_NAMED && state != SOUND_CLOSED) return true;
    if (!player) player = std::make_unique<KxSound_WAV>();
    if (!player->Open(fileName.c_str())) {
        // A player that read the file's format keeps it for the samples.
        if (!player->format.valid) player.reset();
        return false;
    }
    state = SOUND_OPENED;
    return true;
}

bool SoundObject::Play()
{
    // Only state 3 starts. A finished sound (6) must first go through Close and Open, since Open
    // alone returns true in state 6 and changes nothing.
    if (state != SOUND_OPENED || !player || !player->PlayFromCurrent()) return false;
    state = SOUND_PLAYING;
    return true;
}

int32_t SoundObject::UpdateState()
{
    if (state == SOUND_PLAYING && player) {
        // The query comes first, and active counts only when it succeeded. Either outcome leaves
        // state 4, so later calls no longer ask the player.
        if (!player->GetPosition()) state = SOUND_ERROR;
        else if (!player->active) state = SOUND_FINISHED;
    }
    return state;
}

int32_t SoundObject::GetPlayPosition() const { return player ? player->position : -1; }

bool SoundObject::Close()
{
    if (!player) return false;
    player->CloseSampleFile();
    player->Stop();
    state = SOUND_CLOSED;
    return true;
}

int32_t SoundObject::GetChannels() const { return player ? player->format.channels : 0; }
int32_t SoundObject::GetBitsPerSample() const { return player ? player->format.bitsPerSample : 0; }
int32_t SoundObject::GetSampleRate() const { return player ? player->format.sampleRate : 0; }
int32_t SoundObject::GetDuration() const { return player ? player->duration : -1; }

// ---- Writing ----

bool SoundObject::CreateWavFile(const char* path, int32_t sampleRate, int32_t channels, int32_t bitsPerSample,
                                int32_t frameRate)
{
    if (player) player->Stop();
    // The former player goes before the file is created, so its format is gone even when creation
    // fails.
    player = std::make_unique<KxSound_WAV>();
    fileName = path ? path : "";
    state = SOUND_NAMED;
    writeState = SOUND_WRITE_CREATED;
    writeState = player->CreateFile(path, sampleRate, channels, bitsPerSample, frameRate) ? SOUND_WRITE_OPEN
                                                                                          : SOUND_WRITE_ERROR;
    return writeState == SOUND_WRITE_OPEN;
}

bool SoundObject::ReopenForWriting()
{
    // Any other write state, an error included, tries to open the file again, so one failed write
    // does not block the next call.
    if (writeState == SOUND_WRITE_OPEN) return true;
    if (!player || !player->OpenSampleFile("wb")) {
        writeState = SOUND_WRITE_ERROR;
        return false;
    }
    writeState = SOUND_WRITE_OPEN;
    player->format.error = SOUND_FORMAT_OK;
    return true;
}

bool SoundObject::SetFormat(int32_t sampleRate, int32_t channels, int32_t bitsPerSample)
{
    if (!ReopenForWriting()) return false;
    if (player->SetFormat(sampleRate, channels, bitsPerSample)) return true;
    writeState = SOUND_WRITE_ERROR;
    // Closing goes with the error state: the next write finds the state not open and reopens the
    // file.
    player->CloseSampleFile();
    return false;
}

bool SoundObject::AppendWAVEdata(const void* samples, int32_t frameCount)
{
    if (!ReopenForWriting()) return false;
    if (player->AppendSamples(samples, frameCount)) return true;
    writeState = SOUND_WRITE_ERROR;
    player->CloseSampleFile();
    return false;
}

bool SoundObject::ResetDataSize()
{
    if (!player) return false;
    // Asks the player's own flag, not writeState, which outside code can set.
    if (!player->sampleFileOpen && !player->OpenSampleFile("wb")) {
        writeState = SOUND_WRITE_ERROR;
        return false;
    }
    const bool written = player->format.WriteDataSize(player->sampleFile, 0);
    player->writePosition = 0;
    writeState = written && player->sampleFileOpen ? SOUND_WRITE_OPEN : SOUND_WRITE_ERROR;
    return written;
}

// ---- Conversions ----

namespace {

// 8-bit samples are unsigned with 128 as silence; 16-bit ones signed.
int32_t To16(int32_t byte) { return (byte - 128) * 256; }

// The top byte of a 16-bit sample, rounded: kept to 0..255, so that the
// loudest samples stay loud instead of wrapping to the most negative value.
int32_t To8(int32_t sample) { return std::clamp(((sample + 127) >> 8) + 128, 0, 255); }

// Built from single bytes, so neither alignment nor the machine's byte order matters. The cast
// brings the sign back: bytes 0x00 0x80 give -32768.
int16_t Read16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// Keeps the low 16 bits without clamping; callers must pass values within -32768..32767.
void Write16(uint8_t* p, int32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

void ConvertSamples(void* destination, const void* source, int32_t count, int32_t destinationChannels,
                    int32_t destinationBits, int32_t sourceChannels, int32_t sourceBits)
{
    auto* out = static_cast<uint8_t*>(destination);
    const auto* in = static_cast<const uint8_t*>(source);
    const bool stereoIn = sourceChannels == 2, stereoOut = destinationChannels == 2;
    const int inBytes = sourceBits == 16 ? 2 : 1, outBytes = destinationBits == 16 ? 2 : 1;
    // Frames run front to back, each read whole before it is written. Source and destination may
    // therefore be the same buffer only if frames do not grow; larger ones would overwrite input
    // not yet read.
    for (int32_t i = 0; i < count; i++) {
        const uint8_t* frame = in + size_t(i) * inBytes * (stereoIn ? 2 : 1);
        uint8_t* to = out + size_t(i) * outBytes * (stereoOut ? 2 : 1);
        // The frame's samples, on the source's own scale.
        const int32_t a = inBytes == 2 ? Read16(frame) : frame[0];
        const int32_t b = stereoIn ? (inBytes == 2 ? Read16(frame + 2) : frame[1]) : a;
        int32_t left, right;
        if (inBytes == outBytes) {
            left = a;
            right = b;
            if (stereoIn && !stereoOut) left = (a + b) >> 1;  // unsigned bytes or signed values, halved downward
        } else if (outBytes == 1) {
            // Each channel is narrowed before the mean, so the sum stays within 0..510. To8(129)
            // is 129, To8(128) is 128, and 32767 would reach 256 but is clamped to 255.
            left = To8(a);
            right = To8(b);
            if (stereoIn && !stereoOut) left = (left + right) / 2;
        } else {
            left = To16(a);
            right = To16(b);
            // The mean of both widened values, taken before scaling so that the half step is kept:
            // bytes 129 and 128 give 1 * 128 = 128, between 256 and 0.
            if (stereoIn && !stereoOut) left = (a + b - 256) * 128;
        }
        if (!stereoIn) right = left;
        if (outBytes == 2) {
            Write16(to, left);
            if (stereoOut) Write16(to + 2, right);
        } else {
            to[0] = static_cast<uint8_t>(left);
            if (stereoOut) to[1] = static_cast<uint8_t>(right);
        }
    }
}

void SoundObject::StoreFloatSamples(void* destination, const float* left, const float* right, int32_t count,
                                    int32_t sourceChannels) const
{
    const bool eight = player && GetBitsPerSample() == 8;
    const int32_t channels = GetChannels() > 0 ? GetChannels() : sourceChannels;
    auto* out = static_cast<uint8_t*>(destination);
    // Truncates toward zero and does not clamp, hence the need for x below 1: in 8 bits 0.5 gives
    // 192 and -1 gives 0, but 1 would give 256, which wraps to 0.
    const auto Store = [&](size_t index, float x) {
        if (eight) out[index] = static_cast<uint8_t>(128 + static_cast<int32_t>(std::trunc(128.0f * x)));
        else Write16(out + 2 * index, static_cast<int32_t>(std::trunc(x * 32768.0f)));
    };
    // With one source channel right is not read, so it need not point to anything.
    for (int32_t i = 0; i < count; i++) {
        if (sourceChannels == 2 && channels == 1) {
            Store(size_t(i), (left[i] + right[i]) * 0.5f);
        } else if (sourceChannels == 1 && channels == 2) {
            Store(2 * size_t(i), left[i]);
            Store(2 * size_t(i) + 1, left[i]);
        } else if (channels == 2) {
            Store(2 * size_t(i), left[i]);
            Store(2 * size_t(i) + 1, right[i]);
        } else {
            Store(size_t(i), left[i]);
        }
    }
}

// ---- The sample reader ----

void SoundSampleReader::Allocate()
{
    const SoundBase* player = sound ? sound->GetPlayer() : nullptr;
    const int32_t rate = player ? player->format.sampleRate : 0;
    const int32_t align = player ? player->format.blockAlign : 0;
    // One second of frames and some spare. At 44100 Hz and windowExtra 1 that is 44111 frames,
    // while Fill offers only index to index + 44100. The size follows the format of this moment;
    // needsAllocation must be set again for another format.
    bufferLength = rate + 10 + windowExtra;
    halfExtra = windowExtra / 2;
    raw.assign(size_t(bufferLength) * std::max(align, 0), 0);
    first = 0;
    last = -1;
    needsAllocation = false;
}

bool SoundSampleReader::Fill(int64_t index)
{
    if (needsAllocation) Allocate();
    SoundBase* player = sound ? sound->GetPlayer() : nullptr;
    if (!player || raw.empty()) return false;
    // The player fills with silence what lies outside the data, before
    // the first sample too.
    const bool read = player->ReadSamples(raw.data(), bufferLength, index);
    // The window moves even when the read failed, so the following samples do not each repeat it.
    first = index;
    last = index + player->format.sampleRate;
    return read;
}

float SoundSampleReader::Sample(double position, int channel)
{
    const SoundBase* player = sound ? sound->GetPlayer() : nullptr;
    if (!player || player->format.blockAlign < 1) return 0.0f;
    const auto index = static_cast<int64_t>(position);
    // The initial window, 0 to -1, is empty, so the first call fills. A new window starts at the
    // index asked for: reading forward refills about once a second of sound, but a step back
    // before first reloads a whole window.
    if (index < first || index > last || needsAllocation) Fill(index);
    // Catches a Fill that gave up without a buffer and left the window where it was.
    if (index < first || index > last || raw.empty()) return 0.0f;
    const SoundMetaData& format = player->format;
    if (channel >= format.channels) channel = 0;
    const uint8_t* frame = raw.data() + size_t(index - first) * format.blockAlign;
    // Divides by 128, so bytes 0, 128 and 255 become -1, 0 and 0.9921875.
    if (format.bitsPerSample == 8) return float(frame[channel] - 128) * 0.0078125f;
    return float(Read16(frame + 2 * channel)) * (1.0f / 32768.0f);
}

float SoundSampleReader::GetLeft(double position) { return Sample(position, 0); }
float SoundSampleReader::GetRight(double position) { return Sample(position, 1); }
