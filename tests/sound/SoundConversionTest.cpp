// Sample conversions between the PCM layouts, float samples stored as PCM,
// and the drawing scale of waveforms.
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Converts one frame; the result as the destination's values (bytes or 16-bit).
std::vector<int> ConvertFrame(std::vector<int> source, int sourceChannels, int sourceBits, int destinationChannels,
                              int destinationBits)
{
    // Room for one frame of at most two 16-bit channels. A 16-bit value goes in low byte first:
    // -256 becomes the bytes 0 and 255.
    uint8_t in[4] = {}, out[4] = {};
    for (size_t i = 0; i < source.size(); i++) {
        if (sourceBits == 8) in[i] = static_cast<uint8_t>(source[i]);
        else in[2 * i] = static_cast<uint8_t>(source[i]), in[2 * i + 1] = static_cast<uint8_t>(source[i] >> 8);
    }
    // Converts a single frame; the destination's layout comes before the source's in the
    // arguments.
    ConvertSamples(out, in, 1, destinationChannels, destinationBits, sourceChannels, sourceBits);
    std::vector<int> result;
    // The cast to int16_t brings the sign back: the bytes 0 and 255 join to 65280, which reads as
    // -256. 8-bit values stay unsigned.
    for (int i = 0; i < destinationChannels; i++)
        result.push_back(destinationBits == 8 ? out[i] : int16_t(out[2 * i] | out[2 * i + 1] << 8));
    return result;
}

} // namespace

TEST(SoundConversion, ConvertsBetweenLayouts)
{
    // source holds one value per source channel, expected one per destination channel.
    struct Case {
        std::vector<int> source;
        int sourceChannels, sourceBits, destinationChannels, destinationBits;
        std::vector<int> expected;
    };
    // 8-bit samples centre on 128 and 16-bit ones on 0, so 200 becomes (200 - 128) * 256 = 18432.
    // Two channels going to one are averaged: 100 and 200 give 150, then 22 * 256 = 5632.
    // Downward, -1000 / 256 is about -3.9, which lands on 124.
    const Case cases[] = {
        {{200}, 1, 8, 1, 16, {18432}},
        {{100, 200}, 2, 8, 1, 16, {5632}},
        {{200}, 1, 8, 2, 16, {18432, 18432}},
        // The loudest 16-bit samples stay loud (they once wrapped to 0).
        {{32767}, 1, 16, 1, 8, {255}},
        {{32641}, 1, 16, 1, 8, {255}},
        {{32640}, 1, 16, 1, 8, {255}},
        {{-32768}, 1, 16, 1, 8, {0}},
        {{0}, 1, 16, 1, 8, {128}},
        {{-256, 256}, 2, 16, 1, 8, {128}},
        {{32767, 32767}, 2, 16, 1, 8, {255}},
        {{-1000}, 1, 16, 2, 8, {124, 124}},
        {{100, 201}, 2, 8, 1, 8, {150}},
        {{-3, 0}, 2, 16, 1, 16, {-2}},  // halved downward
        {{7}, 1, 16, 2, 16, {7, 7}},
        {{7, -9}, 2, 16, 2, 16, {7, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source[0] << " " << c.sourceChannels << "x" << c.sourceBits << " to "
                                        << c.destinationChannels << "x" << c.destinationBits);
        EXPECT_EQ(ConvertFrame(c.source, c.sourceChannels, c.sourceBits, c.destinationChannels, c.destinationBits),
                  c.expected);
    }
}

TEST(SoundConversion, StoresFloatSamples)
{
    // Without a player a sound stores 16-bit samples in the source's channels.
    SoundObject sound("mix");
    const float left[] = {0.5f, -0.5f, -1.0f}, right[] = {0.25f, 0.0f, 0.5f};
    int16_t out16[6] = {};
    // Three frames of two channels come out interleaved, left first, scaled by 32768: 0.5 and 0.25
    // give 16384 and 8192, and -1.0 gives exactly -32768.
    sound.StoreFloatSamples(out16, left, right, 3, 2);
    EXPECT_EQ(std::vector<int16_t>(out16, out16 + 6), (std::vector<int16_t>{16384, 8192, -16384, 0, -32768, 16384}));

    // An 8-bit mono sound: 128 + 128 x, the mean of two channels.
    SoundObject eight("mix8");
    char folder[] = "/tmp/kestrix-sound-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/mix8.wav";
    // StoreFloatSamples takes no destination format as an argument; creating the file is what
    // makes this sound 8-bit mono.
    ASSERT_TRUE(eight.CreateWavFile(path.c_str(), 8000, 1, 8, 30));
    uint8_t out8[3] = {};
    const float one[] = {0.5f, -0.5f, 0.0f};
    // With one source channel the right pointer may be null.
    eight.StoreFloatSamples(out8, one, nullptr, 3, 1);
    EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 3), (std::vector<uint8_t>{192, 64, 128}));
    // The first frame averages 0.5 and 0.25 to 0.375, so 128 + 48 = 176. The other two both
    // average to -0.25, so 96.
    eight.StoreFloatSamples(out8, left, right, 3, 2);
    EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 3), (std::vector<uint8_t>{176, 96, 96}));
    // The file is closed and removed first, because rmdir takes only an empty folder.
    eight.Close();
    std::remove(path.c_str());
    rmdir(folder);
}

TEST(SoundConversion, ScalesWaveformsForDrawing)
{
    SoundEl reference("ref01", 0, 30);
    // One less than the six values below: the last value lies past the slots in use and has to
    // keep its 128.
    reference.slotCount = 5;
    reference.minimum = {0, 64, 128, 200, 255, 128};
    reference.maximum = reference.minimum;
    reference.scaledMinimum = reference.scaledMaximum = reference.minimum;
    reference.ScaleWaveform();
    EXPECT_TRUE(reference.scaled);
    // Slots are divided by 8 and rounded down, which maps 0 to 255 onto 0 to 31: 200 gives 25, and
    // 255 gives 31.
    EXPECT_EQ(reference.scaledMinimum, (std::vector<uint8_t>{0, 8, 16, 25, 31, 128}));
    EXPECT_EQ(reference.scaledMaximum, reference.scaledMinimum);
}
