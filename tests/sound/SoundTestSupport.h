// Sound files made and judged by sox, which we did not write.
#pragma once

#include "anim/sound/SoundBase.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

// A path as one word of a shell command.
inline std::string Quoted(const std::string& path)
{
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A shell command's standard output (its errors are dropped).
inline std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

inline bool HaveSox() { return !Shell("sox --version").empty(); }

// sox makes a tone: "-r 44100 -b 16 -c 2" and the like as format, and the
// synth arguments (length, then the tones).
inline bool MakeTone(const std::string& path, const std::string& format, const std::string& synth)
{
    return std::system(("sox -n " + format + " " + Quoted(path) + " synth " + synth + " 2>/dev/null").c_str()) == 0;
}

// The samples as sox reads them from the file, in the file's own encoding.
inline std::string SoxRaw(const std::string& path) { return Shell("sox " + Quoted(path) + " -t raw -"); }

inline std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads every sample frame of a WAV file through a player's sample access.
inline std::string ReadAllFrames(const std::string& path, SoundMetaData* format = nullptr)
{
    KxSound_WAV player;
    player.fileName = path;
    if (!player.OpenSampleFile("rb") || !player.ReadFormat()) return "no file";
    if (format) *format = player.format;
    if (!player.format.valid) return "not valid";
    const int64_t frames = player.format.dataSize / player.format.fileBlockAlign;
    std::string out(size_t(frames) * player.format.blockAlign, '\0');
    player.ReadSamples(out.data(), static_cast<int32_t>(frames), 0);
    return out;
}

} // namespace soundtest

// Each test in a fresh headless world with a temporary folder; sox is
// installed with the build's packages.
class SoundFiles : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ASSERT_TRUE(soundtest::HaveSox()) << "sox is missing (scripts/packages.txt)";
        folder = MakeTempFolder();
    }
    void TearDown() override
    {
        if (!folder.empty()) std::filesystem::remove_all(folder);
        HeadlessTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string folder;
};
