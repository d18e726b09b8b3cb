// AVI files written by us and judged by ffprobe and ffmpeg, which we did not
// write: stream counts, sizes, rates and sound formats as ffprobe reads them,
// frames decoded to PNG and read back by ImageMagick, the sound extracted as
// raw samples.
#include "model/Bitmap.h"
#include "model/ImageTestSupport.h"
#include "model/ProjectSound.h"
#include "render/AVIWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

bool HaveFfmpeg() { return RunTool("ffprobe -version").find("ffprobe") != std::string::npos; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// ffprobe's "key=value" lines for one stream ("v:0", "a:0").
std::string Probe(const std::string& path, const std::string& stream, const std::string& entries,
                  const std::string& extra = "")
{
    return RunTool("ffprobe -v error " + extra + " -select_streams " + stream + " -show_entries stream=" + entries +
                   " -of default=noprint_wrappers=1 " + Quoted(path));
}

// A frame whose every pixel tells its place and its frame apart.
std::unique_ptr<TBBitmap24> PatternFrame(int32_t width, int32_t height, int32_t bits, int32_t frame)
{
    auto made = std::make_unique<TBBitmap24>(width, height, nullptr, bits);
    TBBitmap24& image = *made;
    const int step = bits == 24 ? 3 : 4;
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < width; x++) {
            uint8_t* p = row + x * step;
            p[0] = static_cast<uint8_t>(x * 7 + frame * 13);  // blue
            p[1] = static_cast<uint8_t>(y * 11 + frame);      // green
            p[2] = static_cast<uint8_t>(x + y + frame * 29);  // red
            if (step == 4) p[3] = 255;
        }
    }
    return made;
}

// The pattern as ImageMagick reads "rgb:" pixels: top row first.
std::string PatternRGB(int32_t width, int32_t height, int32_t frame)
{
    std::string out;
    for (int32_t y = height - 1; y >= 0; y--)
        for (int32_t x = 0; x < width; x++) {
            out += static_cast<char>(static_cast<uint8_t>(x + y + frame * 29));
            out += static_cast<char>(static_cast<uint8_t>(y * 11 + frame));
            out += static_cast<char>(static_cast<uint8_t>(x * 7 + frame * 13));
        }
    return out;
}

// Sample bytes for one frame's block, different in every byte position.
std::vector<uint8_t> SoundBlock(size_t bytes, size_t start)
{
    std::vector<uint8_t> block(bytes);
    for (size_t i = 0; i < bytes; i++) block[i] = static_cast<uint8_t>((start + i) * 31 + 7);
    return block;
}

class AVIWriterTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        ASSERT_TRUE(HaveFfmpeg()) << "ffmpeg is missing (scripts/packages.txt)";
    }
    // The names in the folder, sorted: nothing left behind by a failed write.
    std::string Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += n + " ";
        return out;
    }
};

struct MovieCase {
    int32_t width, height, fps, bits, frames;
    SoundSampleFormat sound;  // bits 0: no sound stream
    const char* codec;        // ffprobe's name of the sound's codec
};

// Each case written whole, then read by ffprobe and ffmpeg: frame count,
// size, rate, one frame's pixels; the sound's format, length and samples.
TEST_F(AVIWriterTest, MoviesReadByFfmpeg)
{
    const MovieCase cases[] = {
        {320, 240, 25, 24, 12, {16, 2, 44100}, "pcm_s16le"},
        {401, 3, 30, 24, 5, {8, 1, 11025}, "pcm_u8"},  // odd row padding, odd sound blocks
        {33, 17, 24, 32, 4, {}, nullptr},
        {1, 1, 1, 24, 3, {}, nullptr},
        {7, 5, 60, 32, 6, {16, 1, 22050}, "pcm_s16le"},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.fps) + " " +
                     std::to_string(c.bits) + " bits");
        const std::string path = PathOf("movie.avi");
        AVIWriter writer;
        ASSERT_TRUE(writer.Open(path, c.width, c.height, c.fps));
        const bool sound = c.sound.bitsPerSample != 0;
        if (sound) {
            ASSERT_TRUE(writer.AddAudioStream(c.sound));
            EXPECT_EQ(writer.audioChannels, c.sound.channels);
            EXPECT_EQ(writer.audioBits, c.sound.bitsPerSample);
            EXPECT_EQ(writer.audioRate, c.sound.sampleRate);
        }
        const int32_t blockAlign = c.sound.channels * c.sound.bitsPerSample / 8;
        std::vector<uint8_t> samples;
        for (int32_t f = 0; f < c.frames; f++) {
            ASSERT_TRUE(writer.WriteFrame(*PatternFrame(c.width, c.height, c.bits, f))) << writer.ErrorText();
            if (!sound) continue;
            // The sample frames due by the end of this frame, less those written.
            const int64_t due = int64_t(f + 1) * c.sound.sampleRate / c.fps - int64_t(samples.size()) / blockAlign;
            const std::vector<uint8_t> block = SoundBlock(size_t(due * blockAlign), samples.size());
            ASSERT_TRUE(writer.WriteAudio(block.data(), int32_t(block.size()))) << writer.ErrorText();
            samples.insert(samples.end(), block.begin(), block.end());
        }
        EXPECT_EQ(writer.framesWritten, c.frames);
        ASSERT_TRUE(writer.Close()) << writer.ErrorText();
        EXPECT_FALSE(writer.open);
        EXPECT_EQ(Listing(), "movie.avi ");

        std::ostringstream video;
        video << "codec_name=rawvideo\nwidth=" << c.width << "\nheight=" << c.height << "\nr_frame_rate=" << c.fps
              << "/1\nnb_read_frames=" << c.frames << "\n";
        EXPECT_EQ(Probe(path, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames", "-count_frames"),
                  video.str());
        // Rows of 24-bit frames are padded to four bytes: 401 pixels take 1204.
        const size_t frameBytes = TBBitmap24::RowBytes(c.width, c.bits) * size_t(c.height);
        EXPECT_EQ(RunTool("ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " +
                          Quoted(path) + " | sort -u"),
                  std::to_string(frameBytes) + "\n");

        // The last frame, decoded to PNG, holds the pattern pixel for pixel.
        const std::string png = PathOf("frame.png");
        RunTool("ffmpeg -v error -y -i " + Quoted(path) + " -vf 'select=eq(n\\," + std::to_string(c.frames - 1) +
                ")' -frames:v 1 " + Quoted(png));
        EXPECT_TRUE(RunTool("convert " + Quoted(png) + " -depth 8 rgb:-") == PatternRGB(c.width, c.height, c.frames - 1))
            << "the decoded frame differs";
        std::filesystem::remove(png);

        if (sound) {
            std::ostringstream audio;
            audio << "codec_name=" << c.codec << "\nsample_rate=" << c.sound.sampleRate
                  << "\nchannels=" << c.sound.channels << "\n";
            EXPECT_EQ(Probe(path, "a:0", "codec_name,sample_rate,channels"), audio.str());
            const std::string raw = RunTool("ffmpeg -v error -i " + Quoted(path) + " -map 0:a -c:a copy -f " +
                                            (c.sound.bitsPerSample == 8 ? "u8" : "s16le") + " -");
            EXPECT_TRUE(raw == std::string(samples.begin(), samples.end()))
                << "the sound read back differs: " << raw.size() << " bytes of " << samples.size();
        } else {
            EXPECT_EQ(Probe(path, "a", "codec_name"), "");
        }
        std::filesystem::remove(path);
    }
}

// A 40-frame movie at 25 frames a second with 1/25 s of 16-bit stereo
// after each frame holds 1.6 s of sound.
TEST_F(AVIWriterTest, SoundLastsAsLongAsTheFrames)
{
    const std::string path = PathOf("walk.avi");
    AVIWriter writer;
    ASSERT_TRUE(writer.Open(path, 32, 24, 25));
    ASSERT_TRUE(writer.AddAudioStream(SoundSampleFormat{16, 2, 44100}));
    const std::vector<uint8_t> block = SoundBlock(7056, 0);  // 1764 sample frames
    for (int f = 0; f < 40; f++) {
        ASSERT_TRUE(writer.WriteFrame(*PatternFrame(32, 24, 24, f)));
        ASSERT_TRUE(writer.WriteAudio(block.data(), 7056));
    }
    ASSERT_TRUE(writer.Close());
    // 1.6 s of sample frames, and as long as the movie.
    EXPECT_EQ(Probe(path, "a:0", "nb_frames"), "nb_frames=70560\n");
    EXPECT_EQ(RunTool("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(path)), "1.600000\n");
}

// What the writer refuses, with the error it names, and what it leaves.
TEST_F(AVIWriterTest, RefusalsAndTheirErrors)
{
    const std::string path = PathOf("clip.avi");
    AVIWriter never;
    EXPECT_FALSE(never.WriteFrame(*PatternFrame(4, 4, 24, 0)));
    EXPECT_FALSE(never.WriteAudio("ab", 2));
    EXPECT_EQ(never.lastError, 0);
    EXPECT_TRUE(never.Close());
    EXPECT_EQ(Listing(), "");

    struct OpenCase {
        std::string name;
        int32_t width, height, fps, error;
    };
    const OpenCase opens[] = {
        {path, 0, 10, 25, AVI_ERROR_BAD_SIZE},
        {path, 10, -1, 25, AVI_ERROR_BAD_SIZE},
        {path, 40000, 10, 25, AVI_ERROR_BAD_SIZE},
        {path, 10, 10, 0, AVI_ERROR_BAD_SIZE},
        {"", 10, 10, 25, AVI_ERROR_BAD_SIZE},
        {PathOf("no/such/folder/clip.avi"), 10, 10, 25, ENOENT},
    };
    for (const OpenCase& o : opens) {
        AVIWriter writer;
        EXPECT_FALSE(writer.Open(o.name, o.width, o.height, o.fps)) << o.name;
        EXPECT_EQ(writer.lastError, o.error) << o.name;
        EXPECT_FALSE(writer.open);
        EXPECT_NE(writer.ErrorText(), "");
    }
    EXPECT_EQ(Listing(), "");

    AVIWriter writer;
    ASSERT_TRUE(writer.Open(path, 6, 4, 25));
    const SoundSampleFormat badSounds[] = {{}, {24, 2, 44100}, {16, 3, 44100}, {8, 1, 0}};
    for (const SoundSampleFormat& s : badSounds) {
        EXPECT_FALSE(writer.AddAudioStream(s));
        EXPECT_EQ(writer.lastError, AVI_ERROR_BAD_SOUND);
    }
    EXPECT_FALSE(writer.AddAudioStream(static_cast<const ProjectSound*>(nullptr)));
    ASSERT_TRUE(writer.AddAudioStream(SoundSampleFormat{16, 2, 8000}));
    EXPECT_FALSE(writer.WriteAudio("abc", 3));  // not whole sample frames
    EXPECT_EQ(writer.lastError, AVI_ERROR_BAD_SOUND);
    // A frame of another size is refused with no error number.
    EXPECT_FALSE(writer.WriteFrame(*PatternFrame(7, 4, 24, 0)));
    EXPECT_EQ(writer.lastError, 0);
    ASSERT_TRUE(writer.WriteFrame(*PatternFrame(6, 4, 24, 0)));
    EXPECT_FALSE(writer.WriteFrame(*PatternFrame(6, 4, 32, 1)));
    EXPECT_EQ(writer.lastError, AVI_ERROR_FRAME_FORMAT);
    EXPECT_FALSE(writer.AddAudioStream(SoundSampleFormat{8, 1, 8000}));
    EXPECT_EQ(writer.lastError, AVI_ERROR_TOO_LATE);
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Probe(path, "v:0", "nb_read_frames", "-count_frames"), "nb_read_frames=1\n");
}

// A frame that would take the file past its limit is refused; the frames
// before it make a whole, readable movie no larger than the limit.
TEST_F(AVIWriterTest, FileSizeLimitRefusesTheFrameThatPassesIt)
{
    const std::string path = PathOf("big.avi");
    AVIWriter writer;
    writer.maxFileBytes = 100000;
    ASSERT_TRUE(writer.Open(path, 100, 100, 25));  // 30000 bytes a frame
    int written = 0;
    while (writer.WriteFrame(*PatternFrame(100, 100, 24, written))) written++;
    EXPECT_EQ(writer.lastError, AVI_ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(written, 3);
    ASSERT_TRUE(writer.Close());
    EXPECT_LE(std::filesystem::file_size(path), 100000u);
    EXPECT_EQ(Probe(path, "v:0", "nb_read_frames", "-count_frames"), "nb_read_frames=3\n");
}

// A full disk (the file-size limit of the process stands for it), a writer
// destroyed before Close: the movie that stood at the name stays as it was
// and no temporary file is left.
TEST_F(AVIWriterTest, FailedWritesLeaveTheOldFile)
{
    const std::string path = PathOf("keep.avi");
    const std::string old = WriteBytes("keep.avi", {'o', 'l', 'd'});
    {
        AVIWriter writer;
        ASSERT_TRUE(writer.Open(path, 64, 64, 25));
        ASSERT_TRUE(writer.WriteFrame(*PatternFrame(64, 64, 24, 0)));
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), "keep.avi ");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    AVIWriter writer;
    ASSERT_TRUE(writer.Open(path, 64, 64, 25));
    rlimit small = saved;
    small.rlim_cur = 50000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    for (int f = 0; f < 10 && !failed; f++) failed = !writer.WriteFrame(*PatternFrame(64, 64, 24, f));
    // Once a write failed, later ones are refused (the buffered stream may
    // only fail as it is finished).
    if (failed) {
        EXPECT_FALSE(writer.WriteFrame(*PatternFrame(64, 64, 24, 0)));
    }
    const bool closed = writer.Close();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(closed);
    EXPECT_EQ(writer.lastError, EFBIG);
    EXPECT_NE(writer.ErrorText(), "");
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), "keep.avi ");
}

TEST(AVIMovieFileName, ImageAlphaAndDepthNames)
{
    struct Case {
        const char *output, *file;
        char kind;
        const char* name;
    };
    const Case cases[] = {
        {"clip.avi", "x.bmp", 0, "clip.avi"},   {"clip.avi", "", 'a', "clipa.avi"},
        {"", "clip.png", 'd', "clipd.avi"},     {"", "", 0, "movie.avi"},
        {"", "", 'a', "moviea.avi"},            {"out/run", "", 0, "out/run.avi"},
        {"my.dir/walk", "", 'd', "my.dir/walkd.avi"},
    };
    for (const Case& c : cases) EXPECT_EQ(AVIMovieFileName(c.output, c.file, c.kind), c.name);
}

} // namespace
