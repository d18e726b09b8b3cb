// WAV files written by us and read by sox, written by sox and read by us.
#include "SoundTestSupport.h"

#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"

#include <cstring>

using namespace soundtest;

namespace {

uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

void PutLe32At(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A chunk of the id and size with that many bytes of filler.
std::vector<uint8_t> Chunk(const char* id, uint32_t size)
{
    std::vector<uint8_t> chunk(8 + size + (size & 1), 'x');
    std::memcpy(chunk.data(), id, 4);
    PutLe32At(&chunk, 4, size);
    return chunk;
}

// The file with chunks put at a byte of its own: 36 between its 16-byte
// format chunk and its data, 12 before its format.
std::vector<uint8_t> WithChunksAt(size_t at, std::vector<uint8_t> bytes, const std::vector<std::vector<uint8_t>>& chunks)
{
    for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
        bytes.insert(bytes.begin() + at, chunk->begin(), chunk->end());
    PutLe32At(&bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

std::vector<uint8_t> WithChunksBeforeData(std::vector<uint8_t> bytes, const std::vector<std::vector<uint8_t>>& chunks)
{
    return WithChunksAt(36, std::move(bytes), chunks);
}

} // namespace

class WavFile : public SoundFiles {};

TEST_F(WavFile, WritesFilesSoxReads)
{
    // Two seconds of 8-bit mono at 22050 Hz, one piece.
    const std::string mono = Path("mono8.wav");
    {
        SoundObject sound("mix");
        ASSERT_TRUE(sound.CreateWavFile(mono.c_str(), 22050, 1, 8, 30));
        EXPECT_EQ(sound.GetWriteState(), SOUND_WRITE_OPEN);
        std::vector<uint8_t> samples(44100);
        for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
        ASSERT_TRUE(sound.AppendWAVEdata(samples.data(), 44100));
        sound.Close();
    }
    const std::vector<uint8_t> bytes = Bytes(mono);
    ASSERT_EQ(bytes.size(), 44144u);
    EXPECT_EQ(Le32At(bytes, 4), 44136u);
    EXPECT_EQ(Le32At(bytes, 40), 44100u);
    EXPECT_EQ(Shell("soxi -c " + Quoted(mono)), "1\n");
    EXPECT_EQ(Shell("soxi -r " + Quoted(mono)), "22050\n");
    EXPECT_EQ(Shell("soxi -b " + Quoted(mono)), "8\n");
    EXPECT_EQ(Shell("soxi -D " + Quoted(mono)), "2.000000\n");

    // 1.5 seconds of 16-bit stereo at 44100 Hz in uneven pieces.
    const std::string stereo = Path("stereo16.wav");
    std::vector<int16_t> samples(66150 * 2);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(i * 7919 % 65536 - 32768);
    {
        SoundObject sound("mix");
        ASSERT_TRUE(sound.CreateWavFile(stereo.c_str(), 44100, 2, 16, 24));
        int32_t done = 0;
        for (int32_t piece : {1, 1837, 1838, 333, 40000, 7}) {
            ASSERT_TRUE(sound.AppendWAVEdata(samples.data() + 2 * done, piece)) << done;
            done += piece;
        }
        ASSERT_TRUE(sound.AppendWAVEdata(samples.data() + 2 * done, 66150 - done));
        sound.Close();
    }
    EXPECT_EQ(Shell("soxi -s " + Quoted(stereo)), "66150\n");
    const std::string raw = SoxRaw(stereo);
    ASSERT_EQ(raw.size(), samples.size() * 2);
    EXPECT_EQ(std::memcmp(raw.data(), samples.data(), raw.size()), 0);

    // Starting over writes a data size of 0, and the next frames at the start.
    {
        SoundObject sound("mix");
        ASSERT_TRUE(sound.CreateWavFile(mono.c_str(), 22050, 1, 8, 30));
        const uint8_t loud[4] = {255, 0, 255, 0};
        ASSERT_TRUE(sound.AppendWAVEdata(loud, 4));
        ASSERT_TRUE(sound.ResetDataSize());
        ASSERT_TRUE(sound.AppendWAVEdata(loud, 2));
        sound.Close();
    }
    EXPECT_EQ(Shell("soxi -s " + Quoted(mono)), "2\n");
}

TEST_F(WavFile, ReadsSoxFilesSampleForSample)
{
    struct Case {
        const char* name;
        const char* format;
        const char* synth;
        int channels, bits, rate;
    };
    const Case cases[] = {
        {"stereo16.wav", "-r 44100 -b 16 -c 2", "0.5 sine 440 sine 660", 2, 16, 44100},
        {"mono8.wav", "-r 22050 -b 8 -c 1", "0.3 sine 440", 1, 8, 22050},
        {"stereo8.wav", "-r 8000 -b 8 -c 2", "0.2 sine 300 square 200", 2, 8, 8000},
        // 264 bytes in all: shorter than the 1024 bytes the header search reads.
        {"short.wav", "-r 11025 -b 16 -c 1", "0.01 sine 440", 1, 16, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        ASSERT_TRUE(MakeTone(path, c.format, c.synth));
        SoundMetaData format;
        const std::string ours = ReadAllFrames(path, &format);
        EXPECT_EQ(ours, SoxRaw(path));
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.bitsPerSample, c.bits);
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_NEAR(format.duration, std::stod(Shell("soxi -D " + Quoted(path))) * 1000, 1.0);
    }
    EXPECT_EQ(Bytes(Path("short.wav")).size(), 264u);
}

TEST_F(WavFile, SkipsAnyChunkBeforeTheFormatOrTheData)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 16 -c 1", "0.1 sine 440"));
    const std::vector<uint8_t> bytes = Bytes(tone);
    const std::string expected = SoxRaw(tone);
    struct Case {
        size_t at;  // 36: between the format and the data; 12: before the format
        std::vector<std::vector<uint8_t>> chunks;
    };
    const Case cases[] = {
        {36, {Chunk("INFO", 20)}},
        {36, {Chunk("LIST", 26)}},                     // as ffmpeg writes its tags
        {36, {Chunk("LIST", 3000), Chunk("fact", 4)}}, // past the first 1024 bytes
        {36, {Chunk("junk", 7)}},                      // odd, padded to an even length
        // Tags first, as some editors write them: a valid file.
        {12, {Chunk("LIST", 26)}},
        {12, {Chunk("LIST", 2000), Chunk("junk", 5)}},
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        const std::string path = Path("chunks" + std::to_string(i) + ".wav");
        WriteBytes(path, WithChunksAt(cases[i].at, bytes, cases[i].chunks));
        ASSERT_EQ(SoxRaw(path), expected);  // sox reads it as the same sound
        EXPECT_EQ(ReadAllFrames(path), expected);
    }
}

// Wider samples, floats and more channels read as 16-bit samples of the
// first two channels, as sox converts them (without dither; a float may
// round one step apart).
TEST_F(WavFile, ReadsWiderSamplesAndMoreChannelsAs16BitOfTheFirstTwo)
{
    struct Case {
        const char* name;
        const char* format;
        const char* synth;
        int channels;  // as read
        int rate;
    };
    const Case cases[] = {
        {"float96k.wav", "-r 96000 -e floating-point -b 32 -c 2", "0.2 sine 440 sine 660", 2, 96000},
        {"double.wav", "-r 8000 -e floating-point -b 64 -c 1", "0.2 sine 440", 1, 8000},
        {"24bit.wav", "-r 8000 -b 24 -c 2", "0.2 sine 440 square 200", 2, 8000},
        {"32bit.wav", "-r 8000 -b 32 -c 1", "0.2 sine 440", 1, 8000},
        {"eight.wav", "-r 8000 -b 16 -c 8", "0.2 sine 440 sine 660 sine 100", 2, 8000},
        {"eight8bit.wav", "-r 8000 -b 8 -c 3", "0.2 sine 440 square 660", 2, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        ASSERT_TRUE(MakeTone(path, c.format, c.synth));
        SoundMetaData format;
        const std::string ours = ReadAllFrames(path, &format);
        ASSERT_TRUE(format.valid) << format.message;
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.sampleRate, c.rate);
        EXPECT_NEAR(format.duration, 200, 1);
        const std::string remix = c.channels == 2 ? " remix 1 2" : "";
        const std::string sox = Shell("sox -D " + Quoted(path) + " -t raw -e signed -b 16 -" + remix);
        ASSERT_EQ(ours.size(), sox.size());
        int worst = 0;
        for (size_t i = 0; i < ours.size(); i += 2) {
            int16_t a, b;
            std::memcpy(&a, ours.data() + i, 2);
            std::memcpy(&b, sox.data() + i, 2);
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 1);
    }
}

// A file whose data is cut short reads what it holds, then silence.
TEST_F(WavFile, DataCutShortReadsAsSilence)
{
    const std::string whole = std::string(KX_TEST_DATA_DIR) + "/sound/tone.wav";
    const std::string cut = std::string(KX_TEST_DATA_DIR) + "/sound/tone-truncated.wav";
    SoundMetaData format;
    const std::string frames = ReadAllFrames(cut, &format);
    EXPECT_EQ(format.duration, 250);  // as its header says
    const size_t held = Bytes(cut).size() - 44;
    ASSERT_EQ(frames.size(), 4000u);
    EXPECT_EQ(frames.substr(0, held), ReadAllFrames(whole).substr(0, held));
    EXPECT_EQ(frames.substr(held), std::string(4000 - held, '\0'));
}

// Files we cannot read are refused with their reason, never read past their
// end; their waveform is flat. One that plays all the same is told once.
TEST_F(WavFile, RefusesWhatItCannotRead)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.1 sine 440"));
    const std::vector<uint8_t> good = Bytes(tone);
    const auto Changed = [&](size_t at, std::vector<uint8_t> values) {
        std::vector<uint8_t> bytes = good;
        std::copy(values.begin(), values.end(), bytes.begin() + at);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: sox makes it with the format below
        const char* format;
        const char* message;         // %s stands for the path
    };
    const Case cases[] = {
        {"adpcm.wav", {}, "-r 8000 -e ms-adpcm -c 1", "File '%s' compressed formats not supported.\n"},
        {"float8.wav", Changed(20, {3, 0}), nullptr, "File '%s' unsupported sample size 8.\n"},
        {"tag2.wav", Changed(20, {2, 0}), nullptr, "File '%s' compressed formats not supported.\n"},
        {"nine.wav", Changed(22, {9, 0}), nullptr, "File '%s' unsupported number of channels 9.\n"},
        {"none.wav", Changed(22, {0, 0}), nullptr, "File '%s' unsupported number of channels 0.\n"},
        // Rates no recorder makes: a few bytes would last for hours.
        {"2hz.wav", Changed(24, {2, 0, 0, 0}), nullptr, "File '%s' unsupported sample rate 2.\n"},
        {"999hz.wav", Changed(24, {0xE7, 3, 0, 0}), nullptr, "File '%s' unsupported sample rate 999.\n"},
        {"fast.wav", Changed(24, {1, 0xB8, 0x0B, 0}), nullptr, "File '%s' unsupported sample rate 768001.\n"},
        {"norate.wav", Changed(28, {0, 0, 0, 0}), nullptr, "File '%s' has a byte rate of 0.\n"},
        // A chunk size that no 32-bit offset holds: the walk stays in the file.
        {"huge.wav", WithChunksBeforeData(good, {{'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF}}), nullptr,
         "File '%s' missing data chunk.\n"},
        {"riff.wav", Changed(0, {'R', 'I', 'F', 'X'}), nullptr, "File '%s' not wave file.\n"},
        {"nofmt.wav", Changed(12, {'f', 'm', 't', 'x'}), nullptr, "File '%s' missing format chunk.\n"},
        {"shortfmt.wav", Changed(16, {14, 0, 0, 0}), nullptr, "File '%s' missing format chunk.\n"},
        // Cut inside the format, and inside the data chunk's header.
        {"cutfmt.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30), nullptr,
         "File '%s' missing format chunk.\n"},
        {"cut.wav", std::vector<uint8_t>(good.begin(), good.begin() + 40), nullptr, "File '%s' missing data chunk.\n"},
        {"tiny.wav", std::vector<uint8_t>(good.begin(), good.begin() + 8), nullptr, "File '%s' read failed.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        if (c.format) ASSERT_TRUE(MakeTone(path, c.format, "0.5 sine 440"));
        else WriteBytes(path, c.bytes);
        SoundMetaData format;
        EXPECT_EQ(ReadAllFrames(path, &format), "not valid");
        char message[512];
        std::snprintf(message, sizeof message, c.message, path.c_str());
        EXPECT_EQ(format.message, message);
        EXPECT_EQ(format.error, SOUND_FORMAT_INVALID);

        // Bound to a reference, the sound plays but draws flat, and the
        // user learns why, once.
        plat::Headless().sound.SetLength(path, 500);
        const size_t boxes = Boxes().size();
        for (int again = 0; again < 2; again++) {
            SoundObject sound("refused");
            ASSERT_TRUE(sound.SetFileName(path.c_str()));
            sound.Close();
            SoundEl reference("ref01", 0, 30);
            reference.SetSound(&sound);
            ASSERT_EQ(reference.slotCount, 120);
            EXPECT_EQ(reference.minimum, std::vector<uint8_t>(121, 128));
            EXPECT_EQ(reference.maximum, std::vector<uint8_t>(121, 128));
        }
        ASSERT_EQ(Boxes().size(), boxes + 1);
        message[std::strlen(message) - 1] = '\0';
        EXPECT_EQ(Boxes().back().text,
                  std::string("This sound plays, but it is silent in movies, in the merged soundtrack and in its "
                              "waveform:\n\n") + message);
    }
}
