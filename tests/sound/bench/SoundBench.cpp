// The waveform of a 10-minute 16-bit stereo sound at 44.1 kHz (about 106 MB)
// built by a scene's sound reference, beside a plain read of the same file
// from the page cache, its ceiling. Rates are bytes of the file per second.
//
// The merged soundtrack of a scene holding one minute of that sound, laid
// into a track at 22050 Hz (every sample resampled), beside the plain read
// of the same minute's samples; items are seconds of sound, so items per
// second are times real time.
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/sound/SoundBase.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "foundation/OSLayer.h"
#include "model/Project.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRate = 44100, kSeconds = 600, kTrackSeconds = 60, kTrackRate = 22050;

// A sound of that many seconds: a sweep that is never silent.
std::string MakeSound(const char* tag, int32_t seconds)
{
    const char* root = std::getenv("TMPDIR");
    std::string made = std::string(root && *root ? root : "/tmp") + "/kestrix-bench-" + tag + "-" +
                       std::to_string(getpid()) + ".wav";
    SoundObject writer("bench");
    writer.CreateWavFile(made.c_str(), kRate, 2, 16, 30);
    std::vector<int16_t> second(size_t(kRate) * 2);
    for (int32_t s = 0; s < seconds; s++) {
        for (size_t i = 0; i < second.size(); i++) second[i] = static_cast<int16_t>((i * (s + 7) * 13) % 60000 - 30000);
        writer.AppendWAVEdata(second.data(), kRate);
    }
    writer.Close();
    return made;
}

// The sounds, written once for the run.
const std::string& SoundPath()
{
    static const std::string path = [] {
        std::string made = MakeSound("long", kSeconds);
        std::atexit([] { unlink(SoundPath().c_str()); });
        return made;
    }();
    return path;
}

const std::string& MinutePath()
{
    static const std::string path = [] {
        std::string made = MakeSound("minute", kTrackSeconds);
        std::atexit([] { unlink(MinutePath().c_str()); });
        return made;
    }();
    return path;
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

void BM_SoundPlainRead(benchmark::State& state)
{
    const std::string& path = SoundPath();
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) total += n;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

void BM_SoundWaveform(benchmark::State& state)
{
    const std::string& path = SoundPath();
    plat::Headless().sound.SetLength(path, kSeconds * 1000);
    SoundObject sound("bench");
    sound.SetFileName(path.c_str());
    sound.Close();
    SoundEl reference("ref01", 0, 30);
    for (auto _ : state) {
        reference.SetSound(&sound);
        benchmark::DoNotOptimize(reference.maximum.data());
    }
    if (reference.slotCount != 30 * kSeconds * 8) state.SkipWithError("the waveform has the wrong length");
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize(path));
}

// The samples of the minute, read as plainly as can be: the data after the
// 44-byte header, from the page cache.
void BM_SoundtrackPlainRead(benchmark::State& state)
{
    const std::string& path = MinutePath();
    std::vector<char> block(1 << 20);
    int64_t samples = 0;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 44, SEEK_SET);
        size_t total = 0, n;
        while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) total += n;
        std::fclose(file);
        samples = int64_t(total) / 4;
        benchmark::DoNotOptimize(total);
    }
    if (samples != int64_t(kRate) * kTrackSeconds) state.SkipWithError("the read missed samples");
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackSeconds);
    state.SetBytesProcessed(int64_t(state.iterations()) * samples * 4);
}

// A scene of a minute at 30 frames a second with the minute's sound from
// frame 0, its track 16-bit stereo at 22050 Hz: each pass lays the whole
// sound into the track file again, each sample read, resampled and stored.
void BM_SoundtrackResampled(benchmark::State& state)
{
    const std::string& path = MinutePath();
    if (!OS()) CreateOSContainer();  // the track's private folder
    InstallAnimationDocuments();
    plat::Headless().sound.SetLength(path, kTrackSeconds * 1000);
    Project project;
    project.frameRate = 30;
    project.sampleRate = kTrackRate;
    project.channels = 2;
    project.bitsPerSample = 16;
    auto* sound = new SoundObject("minute");
    sound->SetFileName(path.c_str());
    sound->Close();
    project.AddSound(sound);
    auto scene = std::make_unique<Scene>(&project, "bench");
    scene->SetFrameCount(30 * kTrackSeconds);
    auto* reference = new SoundEl("ref01", 0, project.frameRate);
    reference->SetSoundName("minute");
    scene->AddSoundRef(reference);
    scene->BindSoundsAndLipSync(&project);
    for (auto _ : state) {
        scene->soundtrackDirty = true;
        scene->BuildSoundTrack();
    }
    SoundObject* track = scene->GetSoundTrack();
    SoundBase* player = track ? track->GetPlayer() : nullptr;
    if (!player || player->writePosition != int64_t(kTrackRate) * kTrackSeconds * 4)
        state.SkipWithError("the track has the wrong length");
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrackSeconds);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRate * kTrackSeconds * 4);
}

} // namespace

BENCHMARK(BM_SoundtrackPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoundtrackResampled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoundPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundWaveform)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
