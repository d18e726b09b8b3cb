// The sound player over SDL2_mixer. The library and the many it brings are
// loaded when a sound is first opened, not with the program: most runs play
// none. A sound is decoded whole into the device's format when it is
// opened, so a range plays as a view into those samples and stops exactly
// where the range ends.
#include "platform/Sound.h"

#include "platform/FileAccess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#ifdef KX_HAVE_SDL2_MIXER
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#endif

namespace plat {

namespace {

int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#ifdef KX_HAVE_SDL2_MIXER
struct MixerLibrary {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_RWFromFP) RWFromFP = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    // Optional: the length of a sound that is no WAV, before decoding it.
    decltype(&Mix_LoadMUS_RW) LoadMUS_RW = nullptr;
    decltype(&Mix_MusicDuration) MusicDuration = nullptr;
    decltype(&Mix_FreeMusic) FreeMusic = nullptr;
};

template <typename F>
bool Find(void* library, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

// The entry points, or null when the libraries cannot be loaded whole.
const MixerLibrary* Library()
{
    static const MixerLibrary* loaded = [] () -> const MixerLibrary* {
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* mixer = sdl ? dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
        if (!mixer) return nullptr;
        static MixerLibrary m;
        bool all = Find(sdl, m.InitSubSystem, "SDL_InitSubSystem");
        all &= Find(sdl, m.GetError, "SDL_GetError");
        all &= Find(sdl, m.RWFromFP, "SDL_RWFromFP");
        all &= Find(mixer, m.OpenAudio, "Mix_OpenAudio");
        all &= Find(mixer, m.QuerySpec, "Mix_QuerySpec");
        all &= Find(mixer, m.LoadWAV_RW, "Mix_LoadWAV_RW");
        all &= Find(mixer, m.FreeChunk, "Mix_FreeChunk");
        all &= Find(mixer, m.PlayChannelTimed, "Mix_PlayChannelTimed");
        all &= Find(mixer, m.HaltChannel, "Mix_HaltChannel");
        all &= Find(mixer, m.Playing, "Mix_Playing");
        if (all && !(Find(mixer, m.LoadMUS_RW, "Mix_LoadMUS_RW") && Find(mixer, m.MusicDuration, "Mix_MusicDuration") &&
                     Find(mixer, m.FreeMusic, "Mix_FreeMusic")))
            m.LoadMUS_RW = nullptr;
        // Kept loaded for the run, as the audio they start is.
        return all ? &m : nullptr;
    }();
    return loaded;
}

// The device is opened once, on first use, and kept for the run; its
// bytes per second, 0 when it cannot be opened.
int64_t DeviceBytesPerSecond(std::string* why)
{
    static int64_t rate = -1;
    static std::string reason;
    if (rate < 0) {
        rate = 0;
        const MixerLibrary* m = Library();
        if (!m) reason = "SDL2_mixer cannot be loaded.";
        else if (m->InitSubSystem(SDL_INIT_AUDIO) != 0 || m->OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0)
            reason = m->GetError();
        else {
            int frequency = 0, channels = 0;
            Uint16 format = 0;
            if (m->QuerySpec(&frequency, &format, &channels) == 1)
                rate = int64_t(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        }
    }
    if (rate == 0 && why) *why = reason;
    return rate;
}

// Files past 1 GB are no sounds of a scene; decoded whole, they would take
// the memory of the run.
constexpr off_t kLargestFile = off_t(1) << 30;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// What the header of a WAV file says of its length.
struct WavLength {
    bool wav = false;     // a RIFF WAVE file with a format and a data chunk
    uint32_t rate = 0;    // sample frames a second
    int64_t frames = 0;   // sample frames the data holds, as far as the file goes
};

// Walks the chunks of a RIFF WAVE file for its format and data, as the
// decoder does; leaves the file at its start.
WavLength ReadWavLength(FILE* file, int64_t fileSize)
{
    WavLength length;
    uint8_t head[12];
    if (std::fread(head, 1, sizeof head, file) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        std::rewind(file);
        return length;
    }
    uint8_t fmt[40] = {};
    uint32_t fmtSize = 0;
    int64_t dataOffset = -1, dataSize = 0;
    int64_t offset = 12;
    for (int chunks = 0; chunks < 4096 && (fmtSize == 0 || dataOffset < 0) && offset + 8 <= fileSize; chunks++) {
        uint8_t chunk[8];
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8) break;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && fmtSize == 0 && size >= 16) {
            const size_t wanted = std::min<size_t>(size, sizeof fmt);
            if (std::fread(fmt, 1, wanted, file) != wanted) break;
            fmtSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0 && dataOffset < 0) {
            dataOffset = offset + 8;
            dataSize = size;
        }
        offset += 8 + int64_t(size) + (size & 1);
    }
    std::rewind(file);
    if (fmtSize == 0 || dataOffset < 0) return length;
    uint32_t tag = Le16(fmt);
    if (tag == 0xFFFE && fmtSize >= 40) tag = Le16(fmt + 24);
    const uint32_t blockAlign = Le16(fmt + 12);
    length.wav = true;
    length.rate = Le32(fmt + 4);
    const int64_t bytes = std::max<int64_t>(std::min(dataSize, fileSize - dataOffset), 0);
    if (blockAlign == 0) return length;
    // The ADPCM formats pack a number of frames into each block; the rest
    // take blockAlign bytes a frame.
    const bool adpcm = tag == 2 || tag == 0x11;
    const uint32_t framesPerBlock = adpcm && fmtSize >= 20 ? Le16(fmt + 18) : 1;
    length.frames = (bytes + (adpcm ? blockAlign - 1 : 0)) / blockAlign * framesPerBlock;
    return length;
}

// Whether the file decodes to at most kLargestDecodedSound bytes at the
// device's rate, judged before decoding it; the reason when it does not.
bool DecodesWithinBounds(const MixerLibrary* m, FILE* file, int64_t fileSize, int64_t bytesPerSecond,
                         std::string* why)
{
    double seconds = 0.0;
    const WavLength wav = ReadWavLength(file, fileSize);
    if (wav.wav) {
        if (wav.rate < uint32_t(kLowestSoundRate)) {
            *why = "A sample rate of " + std::to_string(wav.rate) + " Hz is below the lowest a sound may have (" +
                   std::to_string(kLowestSoundRate) + " Hz).";
            return false;
        }
        seconds = double(wav.frames) / wav.rate;
    } else if (m->LoadMUS_RW) {
        // Another format: its decoder tells the length without decoding all.
        if (SDL_RWops* stream = m->RWFromFP(file, SDL_FALSE)) {
            if (Mix_Music* music = m->LoadMUS_RW(stream, 1)) {
                seconds = std::max(m->MusicDuration(music), 0.0);
                m->FreeMusic(music);
            }
        }
        std::rewind(file);
    }
    const double decoded = seconds * double(bytesPerSecond);
    if (decoded <= double(kLargestDecodedSound)) return true;
    *why = "The sound is too long to play: decoded it would take " + std::to_string(int64_t(decoded) >> 20) +
           " MB, more than " + std::to_string(kLargestDecodedSound >> 20) + " MB.";
    return false;
}

class MixerPlayer final : public SoundPlayer {
public:
    ~MixerPlayer() override
    {
        // The library stays loaded for the run; the chunk goes with the player.
        Unload();
    }

protected:
    bool DeviceReady(std::string* why) override { return DeviceBytesPerSecond(why) > 0; }

    bool Load(const std::string& path, int32_t* lengthMs, std::string* why) override
    {
        const int64_t rate = DeviceBytesPerSecond(why);
        if (rate <= 0) return false;
        // Opened here, never waiting on a pipe or device named like a sound.
        int error = 0;
        FILE* file = OpenRegularFileForReading(path.c_str(), &error);
        if (!file) {
            *why = FileErrorText(error);
            return false;
        }
        struct stat facts{};
        if (fstat(fileno(file), &facts) != 0 || facts.st_size > kLargestFile) {
            std::fclose(file);
            *why = "The file is too large.";
            return false;
        }
        const MixerLibrary* m = Library();
        if (!DecodesWithinBounds(m, file, facts.st_size, rate, why)) {
            std::fclose(file);
            return false;
        }
        SDL_RWops* stream = m->RWFromFP(file, SDL_TRUE);
        if (!stream) {
            std::fclose(file);
            *why = m->GetError();
            return false;
        }
        chunk = m->LoadWAV_RW(stream, 1);
        if (!chunk) {
            *why = m->GetError();
            return false;
        }
        bytesPerSecond = rate;
        *lengthMs = static_cast<int32_t>(int64_t(chunk->alen) * 1000 / rate);
        return true;
    }

    void Unload() override
    {
        StopOutput();
        if (chunk) Library()->FreeChunk(chunk);
        chunk = nullptr;
    }

    bool StartOutput(int32_t fromMs, int32_t toMs, std::string* why) override
    {
        if (!chunk) return false;
        // Whole sample frames of the device: 4 bytes, 16-bit stereo.
        const auto Offset = [this](int32_t ms) {
            const int64_t bytes = int64_t(ms) * bytesPerSecond / 1000;
            return static_cast<Uint32>(std::min<int64_t>(bytes - bytes % 4, chunk->alen));
        };
        const Uint32 from = Offset(fromMs), to = Offset(toMs);
        range = Mix_Chunk{0, chunk->abuf + from, to - from, MIX_MAX_VOLUME};
        if (range.alen == 0) return true;  // nothing to play: it is over at once
        channel = Library()->PlayChannelTimed(-1, &range, 0, -1);
        if (channel < 0) *why = Library()->GetError();
        return channel >= 0;
    }

    void StopOutput() override
    {
        if (channel >= 0) Library()->HaltChannel(channel);
        channel = -1;
    }

    bool OutputRunning() override { return channel >= 0 && Library()->Playing(channel) != 0; }

    int64_t Now() override { return MonotonicMs(); }

private:
    Mix_Chunk* chunk = nullptr;
    Mix_Chunk range{};  // the part of the chunk being played
    int channel = -1;
    int64_t bytesPerSecond = 0;
};
#else
// Built without SDL2_mixer: every sound fails to open, with the reason.
class MixerPlayer final : public SoundPlayer {
protected:
    bool DeviceReady(std::string* why) override
    {
        *why = "This build plays no sound.";
        return false;
    }
    bool Load(const std::string&, int32_t*, std::string* why) override
    {
        *why = "This build plays no sound.";
        return false;
    }
    void Unload() override {}
    bool StartOutput(int32_t, int32_t, std::string*) override { return false; }
    void StopOutput() override {}
    bool OutputRunning() override { return false; }
    int64_t Now() override { return MonotonicMs(); }
};
#endif

} // namespace

SoundPlayer& MixerSoundPlayer()
{
    static MixerPlayer player;
    return player;
}

bool MixerAvailable()
{
#ifdef KX_HAVE_SDL2_MIXER
    return Library() != nullptr;
#else
    return false;
#endif
}

} // namespace plat
