// Scene references to sounds: their frames, their waveforms, the list's
// names; and the sample reader the soundtrack mixer reads sounds with.
#include "SoundTestSupport.h"

#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"

#include <algorithm>

using namespace soundtest;

class SoundReference : public SoundFiles {
protected:
    // A sound of the file, its player answering the length given.
    std::unique_ptr<SoundObject> OpenedSound(const std::string& path, int32_t lengthMs)
    {
        plat::Headless().sound.SetLength(path, lengthMs);
        auto sound = std::make_unique<SoundObject>("sound");
        EXPECT_TRUE(sound->SetFileName(path.c_str()));
        sound->Close();
        return sound;
    }
};

TEST_F(SoundReference, CoversTheFramesOfItsSound)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.2 sine 440"));
    struct Case {
        int32_t frameRate, start, lengthMs;
        int32_t end, slots, boundLength;
    };
    const Case cases[] = {
        {25, 4, 1500, 41, 300, 1500},
        {30, 0, 2000, 59, 480, 2000},
        {24, 10, 1000, 33, 192, 1000},
        // A player that reports no length: one frame.
        {30, 7, 0, 7, 7, 33},
        {25, 7, 0, 7, 8, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameRate << " fps, " << c.lengthMs << " ms");
        auto sound = OpenedSound(tone, c.lengthMs);
        SoundEl reference("ref01", c.start, c.frameRate);
        EXPECT_EQ(reference.length, 1000 / c.frameRate);
        EXPECT_EQ(reference.endFrame, c.start);
        EXPECT_EQ(reference.soundName, " --- none ---");
        reference.SetSound(sound.get());
        EXPECT_EQ(reference.length, c.boundLength);
        EXPECT_EQ(reference.endFrame, c.end);
        EXPECT_EQ(reference.slotCount, c.slots);
        EXPECT_EQ(reference.minimum.size(), size_t(c.slots) + 1);
        EXPECT_EQ(reference.soundName, "sound");
        EXPECT_EQ(reference.GetSampleRate(), 8000);
        EXPECT_EQ(reference.GetBitsPerSample(), 8);
        EXPECT_EQ(reference.GetChannels(), 1);
        reference.SetSound(nullptr);
        EXPECT_EQ(reference.length, 1000 / c.frameRate);
        EXPECT_EQ(reference.endFrame, c.start);
        EXPECT_EQ(reference.slotCount, 0);
        EXPECT_TRUE(reference.minimum.empty());
        EXPECT_EQ(reference.soundName, " --- none ---");
    }

    // A sound whose file does not open has no player: one frame, flat.
    SoundObject missing("missing");
    EXPECT_FALSE(missing.SetFileName(Path("missing.wav").c_str()));
    EXPECT_EQ(missing.GetState(), SOUND_NAMED);
    EXPECT_EQ(missing.GetPlayer(), nullptr);
    SoundEl reference("ref01", 3, 30);
    reference.SetSound(&missing);
    EXPECT_EQ(reference.length, 33);
    EXPECT_EQ(reference.endFrame, 3);
    EXPECT_EQ(reference.GetSampleRate(), 0);
    EXPECT_TRUE(std::all_of(reference.maximum.begin(), reference.maximum.end(), [](uint8_t v) { return v == 128; }));
}

TEST_F(SoundReference, ListNamesAndHighlights)
{
    SoundList list;
    EXPECT_EQ(list.MakeUniqueName("Sound"), "Sound01");
    for (const char* name : {"Sound01", "Sound02", "sound03"}) list.Append(new SoundEl(name, 0, 30));
    EXPECT_EQ(list.MakeUniqueName("Sound"), "Sound03");
    EXPECT_EQ(list.Find("Sound02"), list.Next(list.First()));
    EXPECT_EQ(list.Find("sound02"), nullptr);
    EXPECT_FALSE(list.ClearHighlight());
    list.Next(list.First())->highlighted = true;
    EXPECT_TRUE(list.ClearHighlight());
    EXPECT_FALSE(list.Next(list.First())->highlighted);
}

// Slots of a waveform split the sound's frames evenly: a 16-bit ramp shows
// where each slot begins and ends.
TEST_F(SoundReference, EnvelopeSlotsSplitTheFrames)
{
    const std::string ramp = Path("ramp.wav");
    {
        SoundObject writer("ramp");
        ASSERT_TRUE(writer.CreateWavFile(ramp.c_str(), 44100, 1, 16, 30));
        std::vector<int16_t> samples(4410);
        for (int i = 0; i < 4410; i++) samples[size_t(i)] = static_cast<int16_t>(i * 14 - 32768);
        ASSERT_TRUE(writer.AppendWAVEdata(samples.data(), 4410));
        writer.Close();
    }
    auto sound = OpenedSound(ramp, 100);
    SoundEl reference("ref01", 0, 30);
    reference.SetSound(sound.get());
    ASSERT_EQ(reference.slotCount, 24);
    // Slot s holds frames a..b-1; the ramp maps frame j to (14 j) >> 8.
    int first = 0;
    for (int s = 0; s < 24; s++) {
        SCOPED_TRACE(s);
        const int next = 44100 * (s + 1) / 240;
        EXPECT_TRUE(next - first == 183 || next - first == 184);
        EXPECT_EQ(reference.minimum[size_t(s)], (first * 14) >> 8);
        EXPECT_EQ(reference.maximum[size_t(s)], ((next - 1) * 14) >> 8);
        first = next;
    }
    EXPECT_EQ(first, 4410);
}

// Each slot holds the extremes of the frames' values (a stereo frame's the
// mean of its two samples) among the samples sox reads from the file.
TEST_F(SoundReference, EnvelopeHoldsTheExtremesOfEachSlot)
{
    struct Case {
        const char* format;
        int channels, bits;
    };
    for (const Case& c : {Case{"-r 44100 -b 16 -c 2", 2, 16}, Case{"-r 22050 -b 16 -c 1", 1, 16},
                          Case{"-r 8000 -b 8 -c 2", 2, 8}}) {
        SCOPED_TRACE(c.format);
        const std::string path = Path("tone.wav");
        ASSERT_TRUE(MakeTone(path, c.format, "1.3 sine 300 square 110"));
        const std::string raw = SoxRaw(path);
        const int frameBytes = c.channels * c.bits / 8;
        const int64_t frames = int64_t(raw.size()) / frameBytes;
        const auto Value = [&](int64_t j) {
            const auto Sample = [&](int k) {
                const size_t at = size_t(j) * frameBytes + size_t(k) * (c.bits / 8);
                return c.bits == 8 ? int(uint8_t(raw[at])) : int(int16_t(uint8_t(raw[at]) | uint8_t(raw[at + 1]) << 8));
            };
            return c.channels == 2 ? (Sample(0) + Sample(1)) >> 1 : Sample(0);
        };
        auto sound = OpenedSound(path, 1300);
        SoundEl reference("ref01", 0, 24);
        reference.SetSound(sound.get());
        ASSERT_EQ(reference.slotCount, 24 * 1300 * 8 / 1000);
        const int64_t rate = sound->GetSampleRate();
        for (int s = 0; s < reference.slotCount; s++) {
            const int64_t a = rate * s / 192, b = std::max(rate * (s + 1) / 192, a + 1);
            int lo = 1 << 20, hi = -(1 << 20);
            for (int64_t j = a; j < b; j++) {
                const int v = j < frames ? Value(j) : 128;  // past the data: 128, as a sample read fails
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (c.bits == 16) lo = (lo + 32768) >> 8, hi = (hi + 32768) >> 8;
            ASSERT_EQ(reference.minimum[size_t(s)], lo) << s;
            ASSERT_EQ(reference.maximum[size_t(s)], hi) << s;
        }
    }
}

// Long sounds: slot boundaries past 2^31 / 44100 frames (about 203 seconds
// at 30 frames a second) still fall on the sound.
TEST_F(SoundReference, LongSoundsKeepAFullEnvelope)
{
    const std::string tone = Path("long.wav");
    // sox makes a sine of amplitude 0.71: 37..219 on the 8-bit scale.
    ASSERT_TRUE(MakeTone(tone, "-r 44100 -b 8 -c 1", "240 sine 440"));
    auto sound = OpenedSound(tone, 240000);
    SoundEl reference("ref01", 0, 30);
    reference.SetSound(sound.get());
    ASSERT_EQ(reference.slotCount, 57600);
    int flat = 0;
    for (int s = 0; s < reference.slotCount; s++)
        if (reference.maximum[size_t(s)] < 200 || reference.minimum[size_t(s)] > 56) flat++;
    EXPECT_EQ(flat, 0);
}

TEST_F(SoundReference, SampleReaderReadsWhatSoxReads)
{
    const std::string stereo = Path("stereo.wav"), mono = Path("mono.wav");
    ASSERT_TRUE(MakeTone(stereo, "-r 8000 -b 16 -c 2", "2.5 sine 440 sine 660"));
    ASSERT_TRUE(MakeTone(mono, "-r 8000 -b 8 -c 1", "2.5 sine 300"));
    const std::string stereoRaw = SoxRaw(stereo), monoRaw = SoxRaw(mono);
    auto stereoSound = OpenedSound(stereo, 2500);
    auto monoSound = OpenedSound(mono, 2500);
    SoundSampleReader stereoReader(stereoSound.get()), monoReader(monoSound.get());
    // In order across the reader's one-second windows, then back again.
    std::vector<int64_t> positions;
    for (int64_t i = 0; i < 20000; i += 7) positions.push_back(i);
    positions.push_back(3);
    for (int64_t i : positions) {
        const bool inside = i < 20000;
        const auto* s = reinterpret_cast<const int16_t*>(stereoRaw.data()) + 2 * i;
        ASSERT_FLOAT_EQ(stereoReader.GetLeft(double(i) + 0.75), inside ? s[0] / 32768.0f : 0.0f) << i;
        ASSERT_FLOAT_EQ(stereoReader.GetRight(double(i)), inside ? s[1] / 32768.0f : 0.0f) << i;
        const float m = inside ? (uint8_t(monoRaw[size_t(i)]) - 128) * 0.0078125f : 0.0f;
        ASSERT_FLOAT_EQ(monoReader.GetLeft(double(i)), m) << i;
        // One channel: the right is the left.
        ASSERT_FLOAT_EQ(monoReader.GetRight(double(i)), m) << i;
    }
    // Before the first sample and past the last: silence, for 8-bit too.
    for (double p : {-5000.0, -1.0, 20000.0, 1e7}) {
        EXPECT_EQ(monoReader.GetLeft(p), 0.0f) << p;
        EXPECT_EQ(stereoReader.GetRight(p), 0.0f) << p;
    }
}
