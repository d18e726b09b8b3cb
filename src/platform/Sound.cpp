#include "platform/Sound.h"

#include "platform/FileAccess.h"
#include "platform/MessageQueue.h"

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef KX_HAVE_SDL2
#include <SDL.h>
#include <dlfcn.h>
#endif

namespace plat {

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool Fail(std::string* why, const char* text)
{
    if (why) *why = text;
    return false;
}

#ifdef KX_HAVE_SDL2
// SDL and the many libraries it brings are loaded when a sound is first
// played or asked about, not with the program: most runs play none.
struct SdlAudio {
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_GetNumAudioDevices) GetNumAudioDevices = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_QueueAudio) QueueAudio = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
};

template <typename F>
bool Find(void* library, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

// The library's entry points, or null when it cannot be loaded whole.
const SdlAudio* Sdl()
{
    static const SdlAudio* loaded = [] () -> const SdlAudio* {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static SdlAudio sdl;
        bool all = Find(library, sdl.InitSubSystem, "SDL_InitSubSystem");
        all &= Find(library, sdl.GetNumAudioDevices, "SDL_GetNumAudioDevices");
        all &= Find(library, sdl.OpenAudioDevice, "SDL_OpenAudioDevice");
        all &= Find(library, sdl.QueueAudio, "SDL_QueueAudio");
        all &= Find(library, sdl.CloseAudioDevice, "SDL_CloseAudioDevice");
        all &= Find(library, sdl.PauseAudioDevice, "SDL_PauseAudioDevice");
        all &= Find(library, sdl.GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus");
        all &= Find(library, sdl.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
        // Kept loaded for the run, as the audio it starts is.
        return all ? &sdl : nullptr;
    }();
    return loaded;
}

// SDL's audio is started once, on first use, and kept for the run.
bool StartAudio()
{
    static int started = -1;
    if (started < 0) started = Sdl() && Sdl()->InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : 0;
    return started == 1;
}
#endif

} // namespace

int64_t WaveData::LengthMs() const
{
    const int64_t rate = BytesPerSecond();
    return rate > 0 ? int64_t(samples.size()) * 1000 / rate : 0;
}

bool ParseWave(const uint8_t* data, size_t size, WaveData* out, std::string* why)
{
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Fail(why, "not a RIFF WAVE file");
    bool haveFormat = false;
    WaveData wave;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const uint32_t length = Le32(chunk + 4);
        const size_t body = at + 8;
        if (length > size - body) return Fail(why, "a chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16) return Fail(why, "the format chunk is too short");
            const uint16_t format = Le16(data + body);
            wave.channels = Le16(data + body + 2);
            wave.sampleRate = static_cast<int>(Le32(data + body + 4));
            wave.bitsPerSample = Le16(data + body + 14);
            if (format != 1) return Fail(why, "only uncompressed PCM is played");
            if (wave.channels < 1 || wave.channels > 2 || (wave.bitsPerSample != 8 && wave.bitsPerSample != 16) ||
                wave.sampleRate < 1000 || wave.sampleRate > 192000)
                return Fail(why, "an unsupported sample format");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return Fail(why, "the data chunk comes before the format");
            const size_t frame = size_t(wave.channels) * (wave.bitsPerSample / 8);
            wave.samples.assign(data + body, data + body + (length / frame) * frame);
            *out = std::move(wave);
            return true;
        }
        // Chunks are padded to an even length.
        at = body + length + (length & 1);
    }
    return Fail(why, haveFormat ? "no data chunk" : "no format chunk");
}

bool ReadWaveFile(const std::string& path, WaveData* out, std::string* why)
{
    // A pipe or device named like a sound is refused, never waited on.
    int error = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> f(OpenRegularFileForReading(path.c_str(), &error), &std::fclose);
    if (!f) return Fail(why, error == kNotARegularFile ? "not a regular file" : "the file cannot be opened");
    // Sounds of a scene are short; a file past 1 GB is not one.
    constexpr long kLargest = 1L << 30;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return Fail(why, "the file cannot be read");
    const long size = std::ftell(f.get());
    if (size < 0 || size > kLargest) return Fail(why, "the file is too large");
    std::rewind(f.get());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
        return Fail(why, "the file cannot be read");
    return ParseWave(bytes.data(), bytes.size(), out, why);
}

bool AudioAvailable()
{
#ifdef KX_HAVE_SDL2
    return StartAudio() && Sdl()->GetNumAudioDevices(0) != 0;
#else
    return false;
#endif
}

bool AudioBuiltIn()
{
#ifdef KX_HAVE_SDL2
    return true;
#else
    return false;
#endif
}

SoundPlayback::~SoundPlayback() { Close(); }

bool SoundPlayback::Open(const std::string& path)
{
    Close();
    if (!ReadWaveFile(path, &wave)) {
        state = Failed;
        return false;
    }
    state = Opened;
    return true;
}

bool SoundPlayback::Play()
{
    if (state != Opened) return false;
#ifdef KX_HAVE_SDL2
    if (!StartAudio()) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = wave.sampleRate;
    wanted.format = wave.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(wave.channels);
    wanted.samples = 1024;
    device = Sdl()->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) return false;
    if (!wave.samples.empty() && Sdl()->QueueAudio(device, wave.samples.data(), static_cast<Uint32>(wave.samples.size())) != 0) {
        Sdl()->CloseAudioDevice(device);
        device = 0;
        return false;
    }
    Sdl()->PauseAudioDevice(device, 0);
    startTick = GetTickCount();
    state = Playing;
    return true;
#else
    return false;
#endif
}

SoundPlayback::State SoundPlayback::Update()
{
#ifdef KX_HAVE_SDL2
    if (state == Playing && device) {
        if (Sdl()->GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) state = Failed;
        else if (Sdl()->GetQueuedAudioSize(device) == 0) state = Finished;
    }
#endif
    return state;
}

int64_t SoundPlayback::PositionMs() const
{
    if (state == Closed || state == Failed) return -1;
    if (state == Opened) return 0;
    if (state == Finished) return LengthMs();
#ifdef KX_HAVE_SDL2
    const int64_t rate = wave.BytesPerSecond();
    if (device && rate > 0) {
        const int64_t played = int64_t(wave.samples.size()) - int64_t(Sdl()->GetQueuedAudioSize(device));
        return played * 1000 / rate;
    }
#endif
    return static_cast<int64_t>(static_cast<uint32_t>(GetTickCount() - startTick));
}

void SoundPlayback::Close()
{
#ifdef KX_HAVE_SDL2
    if (device) Sdl()->CloseAudioDevice(device);
#endif
    device = 0;
    wave = WaveData{};
    state = Closed;
}

} // namespace plat
