// The waveform of a 10-minute 16-bit stereo sound at 44.1 kHz (about 106 MB)
// built by a scene's sound reference, beside a plain read of the same file
// from the page cache, its ceiling. Rates are bytes of the file per second.
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "platform/headless/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t kRate = 44100, kSeconds = 600;

// The sound, written once for the run: a sweep that is never silent.
const std::string& SoundPath()
{
    static const std::string path = [] {
        const char* root = std::getenv("TMPDIR");
        std::string made = std::string(root && *root ? root : "/tmp") + "/kestrix-bench-" + std::to_string(getpid()) + ".wav";
        SoundObject writer("bench");
        writer.CreateWavFile(made.c_str(), kRate, 2, 16, 30);
        std::vector<int16_t> second(size_t(kRate) * 2);
        for (int32_t s = 0; s < kSeconds; s++) {
            for (size_t i = 0; i < second.size(); i++) second[i] = static_cast<int16_t>((i * (s + 7) * 13) % 60000 - 30000);
            writer.AppendWAVEdata(second.data(), kRate);
        }
        writer.Close();
        std::atexit([] { unlink(SoundPath().c_str()); });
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

} // namespace

BENCHMARK(BM_SoundPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundWaveform)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
