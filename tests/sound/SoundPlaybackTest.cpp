// Playing sounds: the players and sound objects on the headless back end's
// silent player, whose clock the tests move; and the device's player over
// SDL2_mixer with SDL's dummy driver, which takes samples at the real rate.
#include "SoundTestSupport.h"

#include "anim/sound/SoundObject.h"
#include "foundation/Trace.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "platform/Sound.h"
#include "platform/System.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

using namespace soundtest;

class SoundPlayback : public SoundFiles {
protected:
    void SetUp() override
    {
        SoundFiles::SetUp();
        silent().Freeze(true);
    }
    plat::SilentSoundPlayer& silent() { return plat::Headless().sound; }
    std::string Tone(const std::string& name, int32_t lengthMs)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(MakeTone(path, "-r 8000 -b 8 -c 1", "0.1 sine 440"));
        silent().SetLength(path, lengthMs);
        return path;
    }
};

TEST_F(SoundPlayback, SoundObjectStates)
{
    const std::string first = Tone("first.wav", 1500), second = Tone("second.wav", 800);
    SoundObject sound("first");
    EXPECT_EQ(sound.GetState(), SOUND_NEW);
    EXPECT_FALSE(sound.Play());  // only an opened sound plays
    EXPECT_FALSE(sound.Close());  // no player yet
    EXPECT_FALSE(sound.SetFileName(""));
    ASSERT_TRUE(sound.SetFileName(first.c_str()));
    EXPECT_EQ(sound.GetState(), SOUND_OPENED);
    EXPECT_EQ(sound.GetDuration(), 1500);
    EXPECT_EQ(sound.GetSampleRate(), 8000);  // the format, read from the file

    // While one sound is open no other opens: the player has one. The
    // other is named with the format its file gives.
    SoundObject other("second");
    EXPECT_TRUE(other.SetFileName(second.c_str()));
    EXPECT_EQ(other.GetState(), SOUND_NAMED);
    EXPECT_EQ(other.GetSampleRate(), 8000);
    EXPECT_FALSE(other.Open());

    ASSERT_TRUE(sound.Play());
    EXPECT_EQ(sound.GetState(), SOUND_PLAYING);
    EXPECT_FALSE(sound.Play());
    silent().Advance(600);
    EXPECT_EQ(sound.UpdateState(), SOUND_PLAYING);
    EXPECT_EQ(sound.GetPlayPosition(), 600);
    silent().Advance(900);
    EXPECT_EQ(sound.UpdateState(), SOUND_FINISHED);
    EXPECT_EQ(sound.GetPlayPosition(), 1500);
    EXPECT_FALSE(sound.Play());
    EXPECT_TRUE(sound.Close());
    EXPECT_EQ(sound.GetState(), SOUND_CLOSED);

    // Closed, the other opens; the first opens again from state 7.
    EXPECT_TRUE(other.Open());
    EXPECT_EQ(other.GetState(), SOUND_OPENED);
    EXPECT_TRUE(other.Open());  // already open: nothing changes
    other.Close();
    EXPECT_TRUE(sound.Open());
    EXPECT_EQ(sound.GetState(), SOUND_OPENED);
}

TEST_F(SoundPlayback, PlayersSpeakToTheOneDevice)
{
    const std::string tone = Tone("tone.wav", 2000);
    KxSound_WAV player;
    ASSERT_TRUE(player.Open(tone.c_str()));
    EXPECT_EQ(player.timeFormat, 1);
    EXPECT_EQ(player.duration, 2000);
    EXPECT_EQ(player.mciName, tone);

    // A range stops at its end, short of the sound's.
    ASSERT_TRUE(player.Play(500, 900));
    EXPECT_EQ(silent().playedFrom, 500);
    EXPECT_EQ(silent().playedTo, 900);
    silent().Advance(300);
    player.GetPosition();
    EXPECT_EQ(player.position, 800);
    silent().Advance(1000);
    player.GetPosition();
    EXPECT_EQ(player.position, 900);
    EXPECT_TRUE(player.active);  // only the sound's end ends the play

    ASSERT_TRUE(player.Seek(1900));
    ASSERT_TRUE(player.PlayFromCurrent());
    silent().Advance(100);
    EXPECT_TRUE(player.GetPosition());
    EXPECT_EQ(player.position, 2000);
    EXPECT_FALSE(player.active);

    // Out of range: the device's error is kept, with its text.
    EXPECT_FALSE(player.Seek(5000));
    EXPECT_EQ(player.errorMessage, "MCI Error: The position lies outside the sound.\n");

    // The test's player pauses and seeks nowhere, plays no ranges.
    MCIWinSound test;
    EXPECT_TRUE(test.Pause());
    EXPECT_TRUE(test.Seek(100));
    EXPECT_FALSE(test.Play(0, 100));
    EXPECT_FALSE(test.Open(tone.c_str()));  // the device is taken
    EXPECT_EQ(test.errorMessage, "MCI Error: Another sound is open.\n");
    EXPECT_TRUE(player.Stop());
    EXPECT_FALSE(player.Stop());
    ASSERT_TRUE(test.Open(tone.c_str()));
    EXPECT_EQ(test.timeFormat, 0);
    test.Stop();
}

// The trace reads as media command lines; KxSound_WAV writes the commands
// only while its trace flag is set.
TEST_F(SoundPlayback, TracesCommandsAsText)
{
    const std::string tone = Path("a tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.1 sine 440"));
    silent().SetLength(tone, 100);
    const int32_t flags = TraceFlags;
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    {
        KxSound_WAV player;
        player.Open(tone.c_str());
        player.Play(20, 80);
        player.GetPosition();
        player.trace = false;
        player.Pause();
    }
    const std::string text = testing::internal::GetCapturedStderr();
    TraceFlags = flags;
    EXPECT_EQ(text, "Opening file: " + tone + "\n"
                    "MCI command: open \"" + tone + "\" alias MEDIAFILE\n"
                    "MCI result:  SUCCESS\n"
                    "MCI command: set MEDIAFILE time format milliseconds\n"
                    "MCI result:  SUCCESS\n"
                    "Setting time format to milliseconds\n"
                    "MCI command: status MEDIAFILE time format\n"
                    "MCI result:  SUCCESS\n"
                    "Time format: milliseconds\n"
                    "MCI command: status MEDIAFILE length\n"
                    "MCI result:  SUCCESS\n"
                    "Duration: 100 msec.\n"
                    "MCI command: play MEDIAFILE from 20 to 80\n"
                    "MCI result:  SUCCESS\n"
                    "MCI command: status MEDIAFILE position\n"
                    "MCI result:  SUCCESS\n"
                    "---mcidata = \"20\".\n");
}

TEST_F(SoundPlayback, OpensOnlySoundFilesThatExist)
{
    const std::string tone = Tone("tone.wav", 100);
    const std::string upper = Path("UPPER.WAV"), odd = Path("a \"quoted\" name.mp3"), ogg = Path("tone.ogg");
    for (const std::string& path : {upper, odd, ogg}) WriteBytes(path, Bytes(tone));
    const int opens = silent().opens;
    KxSound_WAV player;
    EXPECT_FALSE(player.Open(ogg.c_str()));
    EXPECT_EQ(player.errorMessage, "Unrecognizable file type.");
    EXPECT_FALSE(player.Open(Path("missing.wav").c_str()));
    EXPECT_EQ(player.errorMessage, "File '" + Path("missing.wav") + "' not found.\n");
    EXPECT_FALSE(player.Open(folder.c_str()));
    EXPECT_EQ(silent().opens, opens);  // refused before the device

    ASSERT_TRUE(player.Open(upper.c_str()));
    player.Stop();
    // A path with blanks and quotes reaches the device as it stands; the
    // trace shows it quoted.
    ASSERT_TRUE(player.Open(odd.c_str()));
    EXPECT_EQ(silent().openedPath, odd);
    EXPECT_EQ(player.mciName, "\"" + odd + "\"");
    EXPECT_TRUE(player.PlayFromCurrent());
    player.Stop();
}

TEST_F(SoundPlayback, SoundTestPlaysToTheEnd)
{
    const std::string tone = Tone("tone.wav", 300);
    silent().Freeze(false);  // the test waits on real time
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PlaySoundFileTest(tone.c_str()), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    EXPECT_FALSE(silent().IsOpen());
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(PlaySoundFileTest(Path("tone.ogg").c_str()), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Can't open sound file \"" + Path("tone.ogg") + "\".\n");
}

// Where no audio device takes sound (a render server), a WAV file still
// gives its format, length and samples, from the file itself: a project
// read there binds its sounds and takes its sound format from them. Only
// playback fails, and a sound the file alone cannot describe (an MP3) does
// not load.
TEST_F(SoundPlayback, WithoutADeviceAWavKeepsItsFormatLengthAndSamples)
{
    const std::string wav = Path("tone.wav"), mp3 = Path("tone.mp3");
    ASSERT_TRUE(MakeTone(wav, "-r 22050 -b 16 -c 1", "1.5 sine 300-3000"));
    std::vector<uint8_t> frames(4096, 0xFB);  // no RIFF header: nothing the file alone describes
    frames[0] = 'I', frames[1] = 'D', frames[2] = '3';
    WriteBytes(mp3, frames);
    silent().deviceMissing = true;

    SoundObject sound("tone");
    ASSERT_TRUE(sound.SetFileName(wav.c_str()));
    EXPECT_EQ(sound.GetState(), SOUND_NAMED);
    EXPECT_EQ(sound.GetSampleRate(), 22050);
    EXPECT_EQ(sound.GetChannels(), 1);
    EXPECT_EQ(sound.GetDuration(), 1500);
    const std::string raw = SoxRaw(wav);
    std::string read(raw.size(), '\0');
    ASSERT_TRUE(sound.GetPlayer()->ReadSamples(read.data(), static_cast<int32_t>(raw.size() / 2), 0));
    EXPECT_EQ(read, raw);
    // Playback asks the device, which is not there; the format stays.
    EXPECT_FALSE(sound.Open());
    ASSERT_NE(sound.GetPlayer(), nullptr);
    EXPECT_EQ(sound.GetSampleRate(), 22050);
    EXPECT_EQ(silent().opens, 0);
    EXPECT_FALSE(SoundObject("mp3").SetFileName(mp3.c_str()));

    std::ofstream(Path("sound.vqm")) << "sound { name { \"tone\" } file { \"" << wav << "\" } }\n";
    Project* project = ReadProjectFile(Path("sound.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(project, nullptr);
    auto* loaded = dynamic_cast<SoundObject*>(project->sounds.Find("tone"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDuration(), 1500);
    EXPECT_EQ(project->sampleRate, 22050);
    EXPECT_EQ(project->channels, 1);
    EXPECT_EQ(project->bitsPerSample, 16);
    CloseProject(project);
}

// The device's player over SDL2_mixer, on SDL's dummy driver: a WAV made by
// sox and the MP3 lame made from it play to their end, as long as soxi says.
TEST_F(SoundPlayback, MixerPlaysWavAndMp3)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(plat::MixerAvailable()) << "SDL2_mixer is missing (scripts/packages.txt)";
    ASSERT_FALSE(Shell("lame --version").empty()) << "lame is missing (scripts/packages.txt)";
    const std::string wav = Path("tone with blank.wav"), mp3 = Path("tone \"quoted\".mp3");
    ASSERT_TRUE(MakeTone(wav, "-r 44100 -b 16 -c 2", "0.6 sine 440 sine 660"));
    ASSERT_EQ(std::system(("lame --quiet " + Quoted(wav) + " " + Quoted(mp3)).c_str()), 0);
    plat::SoundPlayer& device = plat::MixerSoundPlayer();
    for (const std::string& path : {wav, mp3}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(device.Open(path), plat::SOUND_OK) << device.LastError();
        EXPECT_EQ(device.Open(path), plat::SOUND_BUSY);
        int32_t length = 0;
        ASSERT_EQ(device.Length(&length), plat::SOUND_OK);
        EXPECT_NEAR(length, 600, 30);
        EXPECT_NEAR(length, std::stod(Shell("soxi -D " + Quoted(wav))) * 1000, 30);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(device.Play(), plat::SOUND_OK) << device.LastError();
        int32_t position = 0;
        while (device.Position(&position) == plat::SOUND_OK && position < length &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            plat::Sleep(20);
        EXPECT_EQ(position, length);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(length - 50));

        // A range ends where it is told, and the player holds there.
        ASSERT_EQ(device.PlayRange(100, 200), plat::SOUND_OK);
        plat::Sleep(250);
        ASSERT_EQ(device.Position(&position), plat::SOUND_OK);
        EXPECT_EQ(position, 200);
        EXPECT_EQ(device.Close(), plat::SOUND_OK);
    }
    EXPECT_EQ(device.Open(Path("missing.wav")), plat::SOUND_CANNOT_OPEN);
    WriteBytes(Path("damaged.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(device.Open(Path("damaged.wav")), plat::SOUND_CANNOT_OPEN);
    EXPECT_FALSE(device.LastError().empty());
}

namespace {

// A WAV header of the format, with dataBytes of samples to follow.
std::vector<uint8_t> WavHeader(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes)
{
    std::vector<uint8_t> h(44);
    const auto Put = [&h](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; i++) h[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    std::memcpy(h.data(), "RIFF", 4);
    Put(4, 36 + dataBytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    Put(16, 16, 4);
    Put(20, 1, 2);
    Put(22, channels, 2);
    Put(24, rate, 4);
    Put(28, rate * channels * bits / 8, 4);
    Put(32, channels * bits / 8, 2);
    Put(34, bits, 2);
    std::memcpy(h.data() + 36, "data", 4);
    Put(40, dataBytes, 4);
    return h;
}

} // namespace

// The mixer decodes a sound whole at the device's rate: a file whose length
// at that rate would take past 1 GB, or whose rate no recorder makes, is
// refused before it is decoded. Files our own reader refuses but the mixer
// takes still play.
TEST_F(SoundPlayback, MixerRefusesSoundsThatWouldDecodeTooLarge)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(plat::MixerAvailable()) << "SDL2_mixer is missing (scripts/packages.txt)";
    plat::SoundPlayer& device = plat::MixerSoundPlayer();

    // 1 KB at 1 Hz: 17 minutes, 180 MB at 44.1 kHz stereo.
    std::vector<uint8_t> slow = WavHeader(1, 1, 8, 1024);
    slow.resize(slow.size() + 1024, 128);
    WriteBytes(Path("slow.wav"), slow);
    EXPECT_EQ(device.Open(Path("slow.wav")), plat::SOUND_CANNOT_OPEN);
    EXPECT_EQ(device.LastError(),
              "The file cannot be played. A sample rate of 1 Hz is below the lowest a sound may have (1000 Hz).");

    // 6.2 MB of 8-bit mono at 1000 Hz (a file with a hole: silence): 103
    // minutes, 1,043 MB at 44.1 kHz stereo.
    const std::string long_ = Path("long.wav");
    WriteBytes(long_, WavHeader(1000, 1, 8, 6200000));
    std::filesystem::resize_file(long_, 44 + 6200000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.Open(long_), plat::SOUND_CANNOT_OPEN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(device.LastError(),
              "The file cannot be played. The sound is too long to play: decoded it would take 1043 MB, more than "
              "1024 MB.");

    // Tags before the format, floats and eight channels play.
    const std::string tagged = Path("tagged.wav"), floats = Path("float.wav"), eight = Path("eight.wav");
    ASSERT_TRUE(MakeTone(tagged, "-r 8000 -b 16 -c 1", "0.3 sine 440"));
    std::vector<uint8_t> bytes = Bytes(tagged);
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    bytes.insert(bytes.begin() + 12, list.begin(), list.end());
    const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; i++) bytes[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    WriteBytes(tagged, bytes);
    ASSERT_TRUE(MakeTone(floats, "-r 96000 -e floating-point -b 32 -c 2", "0.3 sine 440"));
    ASSERT_TRUE(MakeTone(eight, "-r 8000 -b 16 -c 8", "0.3 sine 440"));
    for (const std::string& path : {tagged, floats, eight}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(device.Open(path), plat::SOUND_OK) << device.LastError();
        int32_t length = 0;
        ASSERT_EQ(device.Length(&length), plat::SOUND_OK);
        EXPECT_NEAR(length, 300, 10);
        EXPECT_EQ(device.Close(), plat::SOUND_OK);
    }
}
