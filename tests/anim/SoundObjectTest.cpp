// Sounds read from WAV files made by another program, and played to the end
// through SDL's dummy audio driver, which takes samples at the real rate.
#include "anim/sound/SoundObject.h"
#include "platform/MessageQueue.h"
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string SoundFile(const char* name) { return std::string(KX_TEST_DATA_DIR) + "/sound/" + name; }

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SoundObject, ReadsTheFormatAndRefusesDamagedFiles)
{
    plat::WaveData wave;
    ASSERT_TRUE(plat::ReadWaveFile(SoundFile("tone.wav"), &wave));
    EXPECT_EQ(wave.channels, 1);
    EXPECT_EQ(wave.sampleRate, 8000);
    EXPECT_EQ(wave.bitsPerSample, 16);
    EXPECT_EQ(wave.samples.size(), 4000u);
    EXPECT_EQ(wave.LengthMs(), 250);

    // Cut short, a chunk that claims more than the file holds, no format.
    std::vector<uint8_t> bytes = Bytes(SoundFile("tone.wav"));
    std::vector<uint8_t> huge = bytes;
    huge[40] = huge[41] = huge[42] = huge[43] = 0xFF;
    std::vector<uint8_t> noFormat = bytes;
    noFormat[12] = 'x';
    std::vector<uint8_t> compressed = bytes;
    compressed[20] = 2;
    for (const std::vector<uint8_t>* bad : {&huge, &noFormat, &compressed}) {
        std::string why;
        EXPECT_FALSE(plat::ParseWave(bad->data(), bad->size(), &wave, &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_FALSE(plat::ReadWaveFile(SoundFile("tone-truncated.wav"), &wave));
    EXPECT_FALSE(plat::ReadWaveFile(SoundFile("missing.wav"), &wave));

    // A pipe named like a sound is refused at once, not waited on.
    char folder[] = "/tmp/kestrix-sound-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pipe = std::string(folder) + "/pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string why;
    EXPECT_FALSE(plat::ReadWaveFile(pipe, &wave, &why));
    EXPECT_EQ(why, "not a regular file");
    unlink(pipe.c_str());
    rmdir(folder);

    SoundObject sound("-- NoName --");
    sound.SetFileName(SoundFile("tone-truncated.wav").c_str());
    EXPECT_FALSE(sound.Open());
    EXPECT_EQ(sound.GetState(), SOUND_ERROR);
    EXPECT_FALSE(sound.Play());
    EXPECT_EQ(sound.GetPlayPosition(), -1);
}

TEST(SoundObject, PlaysToTheEnd)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL is loaded at the first question; a build with it must find it.
    if (!plat::AudioAvailable()) {
        ASSERT_FALSE(plat::AudioBuiltIn()) << "SDL is built in but did not load";
        GTEST_SKIP() << "no audio driver in this build";
    }
    SoundObject sound("-- NoName --");
    sound.SetFileName(SoundFile("tone.wav").c_str());
    ASSERT_TRUE(sound.Open());
    EXPECT_EQ(sound.GetPlayPosition(), 0);
    const uint32_t start = plat::GetTickCount();
    ASSERT_TRUE(sound.Play());
    EXPECT_FALSE(sound.Play());  // only an opened sound starts
    EXPECT_EQ(WaitForSoundEnd(sound), SOUND_FINISHED);
    const uint32_t took = plat::GetTickCount() - start;
    EXPECT_GE(took, 200u);
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(sound.GetPlayPosition(), 250);
}
