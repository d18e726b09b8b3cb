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
