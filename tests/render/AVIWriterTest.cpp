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
#include <cmath>
#include <filesystem>
#include <fstream>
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

// ---- The file's structure, as a plain RIFF reader and an OpenDML one see it ----

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string IdAt(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// One chunk as the walk met it: its id ("RIFF" and "LIST" followed by their
// form, "LIST/movi"), where its header stands, its data's size and depth.
struct Chunk {
    std::string id;
    size_t at;
    uint32_t size;
    int depth;
};

// Walks the chunks from..to the way a plain RIFF reader does, into every
// list; false (with why) when a chunk reaches past its list or the chunks
// do not fill it exactly.
bool WalkChunks(const std::vector<uint8_t>& b, size_t from, size_t to, int depth, std::vector<Chunk>& out,
                std::string& why)
{
    size_t at = from;
    while (at < to) {
        if (to - at < 8) {
            why = "a chunk header cut short at " + std::to_string(at);
            return false;
        }
        const std::string id = IdAt(b, at);
        const uint32_t size = U32At(b, at + 4);
        if (size > to - at - 8) {
            why = id + " at " + std::to_string(at) + " reaches past its list";
            return false;
        }
        const bool list = id == "RIFF" || id == "LIST";
        out.push_back({list ? id + "/" + IdAt(b, at + 8) : id, at, size, depth});
        if (list && !WalkChunks(b, at + 12, at + 8 + size, depth + 1, out, why)) return false;
        at += 8 + size + (size & 1);
    }
    if (at != to) {
        why = "the chunks overrun their list ending at " + std::to_string(to);
        return false;
    }
    return true;
}

// The chunks of the file's top level and their lists.
std::vector<Chunk> Walk(const std::vector<uint8_t>& bytes)
{
    std::vector<Chunk> chunks;
    std::string why;
    EXPECT_TRUE(WalkChunks(bytes, 0, bytes.size(), 0, chunks, why)) << why;
    return chunks;
}

std::vector<Chunk> Filter(const std::vector<Chunk>& chunks, const std::function<bool(const Chunk&)>& keep)
{
    std::vector<Chunk> out;
    std::copy_if(chunks.begin(), chunks.end(), std::back_inserter(out), keep);
    return out;
}

// Frames that look rendered: a sky gradient, a lit ball that moves, its
// shadow, and a hard-edged floor.
std::unique_ptr<TBBitmap24> RenderedFrame(int32_t width, int32_t height, int32_t frame)
{
    auto made = std::make_unique<TBBitmap24>(width, height, nullptr, 24);
    const double cx = width * (0.25 + 0.5 * frame / 60.0), cy = height * 0.55, r = height * 0.2;
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = made->Row(y);
        for (int32_t x = 0; x < width; x++) {
            uint8_t* p = row + x * 3;
            double red = 90 + 100.0 * y / height, green = 120 + 80.0 * y / height, blue = 200;
            if (y < height / 3) {
                red = 60 + (x % 64 < 32 ? 40 : 0);
                green = 90;
                blue = 50;
            }
            const double dx = (x - cx) / r, dy = (y - cy) / r;
            if (dx * dx + dy * dy < 1) {
                const double shade = 0.3 + 0.7 * std::max(0.0, -0.5 * dx + 0.6 * dy + 0.62 * std::sqrt(1 - dx * dx - dy * dy));
                red = 230 * shade;
                green = 80 * shade;
                blue = 40 * shade;
            }
            p[0] = static_cast<uint8_t>(std::clamp(blue, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(green, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(red, 0.0, 255.0));
        }
    }
    return made;
}

// The frame's pixels as ffmpeg's rgb24 gives them: top row first.
std::string RGBOf(const TBBitmap24& image)
{
    std::string out;
    for (int32_t y = image.height - 1; y >= 0; y--) {
        const uint8_t* row = image.Row(y);
        for (int32_t x = 0; x < image.width; x++) {
            out += static_cast<char>(row[x * 3 + 2]);
            out += static_cast<char>(row[x * 3 + 1]);
            out += static_cast<char>(row[x * 3]);
        }
    }
    return out;
}

double PSNR(const std::string& a, const std::string& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) {
        const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// A 60-frame Motion JPEG movie at quality 90: ffprobe reads it as mjpeg
// with its size, rate and frame count, and every frame ffmpeg decodes is
// within 30 dB of the image written.
TEST_F(AVIWriterTest, MotionJpegFramesDecodeCloseToTheRenderedImages)
{
    const std::string path = PathOf("mjpeg.avi");
    AVIWriter writer;
    writer.compression = {AVICodec::MotionJpeg, 90};
    ASSERT_TRUE(writer.Open(path, 320, 240, 30));
    std::vector<std::string> rendered;
    for (int f = 0; f < 60; f++) {
        const auto frame = RenderedFrame(320, 240, f);
        ASSERT_TRUE(writer.WriteFrame(*frame)) << writer.ErrorText();
        rendered.push_back(RGBOf(*frame));
    }
    ASSERT_TRUE(writer.Close()) << writer.ErrorText();
    EXPECT_EQ(Probe(path, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames", "-count_frames"),
              "codec_name=mjpeg\nwidth=320\nheight=240\nr_frame_rate=30/1\nnb_read_frames=60\n");
    const std::string decoded =
        RunTool("ffmpeg -v error -i " + Quoted(path) + " -f rawvideo -pix_fmt rgb24 -");
    const size_t frameBytes = 320 * 240 * 3;
    ASSERT_EQ(decoded.size(), 60 * frameBytes);
    double worst = 99;
    for (int f = 0; f < 60; f++) worst = std::min(worst, PSNR(decoded.substr(f * frameBytes, frameBytes), rendered[f]));
    EXPECT_GE(worst, 30.0);
    // Far smaller than the frames it stores.
    EXPECT_LT(std::filesystem::file_size(path), 60 * frameBytes / 5);
}

// A movie under the segment size is one plain RIFF 'AVI ' list: the header
// list, the frames and their sound in 'movi', and an 'idx1' whose every entry
// names the chunk it points at, room kept for a longer movie's indexes as
// 'JUNK'. Both codecs.
TEST_F(AVIWriterTest, AMovieUnderTheSegmentSizeIsOnePlainRiffList)
{
    for (const AVICodec codec : {AVICodec::Uncompressed, AVICodec::MotionJpeg}) {
        SCOPED_TRACE(codec == AVICodec::Uncompressed ? "uncompressed" : "Motion JPEG");
        const std::string path = PathOf("plain.avi");
        AVIWriter writer;
        writer.compression.codec = codec;
        ASSERT_TRUE(writer.Open(path, 40, 30, 25));
        ASSERT_TRUE(writer.AddAudioStream(SoundSampleFormat{8, 1, 8000}));
        for (int f = 0; f < 9; f++) {
            ASSERT_TRUE(writer.WriteFrame(*PatternFrame(40, 30, 24, f)));
            const std::vector<uint8_t> block = SoundBlock(320 + (f & 1), size_t(f) * 321);
            ASSERT_TRUE(writer.WriteAudio(block.data(), int32_t(block.size())));
        }
        ASSERT_TRUE(writer.Close());
        const std::vector<uint8_t> bytes = FileBytes(path);
        const std::vector<Chunk> chunks = Walk(bytes);
        const auto top = Filter(chunks, [](const Chunk& c) { return c.depth <= 1; });
        ASSERT_EQ(top.size(), 4u);
        EXPECT_EQ(top[0].id, "RIFF/AVI ");
        EXPECT_EQ(top[0].size + 8, bytes.size());
        EXPECT_EQ(top[1].id, "LIST/hdrl");
        EXPECT_EQ(top[2].id, "LIST/movi");
        EXPECT_EQ(top[3].id, "idx1");
        EXPECT_TRUE(Filter(chunks, [](const Chunk& c) { return c.id == "indx" || c.id == "LIST/odml" || c.id.rfind("ix", 0) == 0; }).empty());
        const char* video = codec == AVICodec::Uncompressed ? "00db" : "00dc";
        const auto frames = Filter(chunks, [&](const Chunk& c) { return c.id == video; });
        const auto sound = Filter(chunks, [](const Chunk& c) { return c.id == "01wb"; });
        EXPECT_EQ(frames.size(), 9u);
        EXPECT_EQ(sound.size(), 9u);
        // Every entry of the index points at the chunk it names, in order.
        const size_t moviKeyword = top[2].at + 8;
        const auto movi = Filter(chunks, [&](const Chunk& c) { return c.depth == 2 && c.at > top[2].at && c.at < top[3].at; });
        ASSERT_EQ(top[3].size, movi.size() * 16);
        for (size_t i = 0; i < movi.size(); i++) {
            const size_t entry = top[3].at + 8 + i * 16;
            EXPECT_EQ(IdAt(bytes, entry), movi[i].id) << i;
            EXPECT_EQ(U32At(bytes, entry + 8) + moviKeyword, movi[i].at) << i;
            EXPECT_EQ(U32At(bytes, entry + 12), movi[i].size) << i;
        }
        EXPECT_EQ(Probe(path, "v:0", "nb_read_frames", "-count_frames"), "nb_read_frames=9\n");
        std::filesystem::remove(path);
    }
}

// Past the segment size (lowered to 1 MB) a 200-frame movie with sound goes
// on in 'AVIX' lists, none past the size; ffprobe counts every frame and
// the whole sound, frame 199 decodes to its pixels, and the OpenDML indexes
// lead from each stream's 'indx' to every chunk.
TEST_F(AVIWriterTest, AMoviePastTheSegmentSizeGoesOnInFurtherRiffLists)
{
    const std::string path = PathOf("long.avi");
    AVIWriter writer;
    writer.segmentBytes = 1 << 20;
    ASSERT_TRUE(writer.Open(path, 128, 96, 25));
    ASSERT_TRUE(writer.AddAudioStream(SoundSampleFormat{16, 2, 44100}));
    std::vector<uint8_t> samples;
    for (int f = 0; f < 200; f++) {
        ASSERT_TRUE(writer.WriteFrame(*PatternFrame(128, 96, 24, f))) << f << ": " << writer.ErrorText();
        const std::vector<uint8_t> block = SoundBlock(7056, samples.size());
        ASSERT_TRUE(writer.WriteAudio(block.data(), 7056));
        samples.insert(samples.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(writer.Close()) << writer.ErrorText();

    const std::vector<uint8_t> bytes = FileBytes(path);
    const std::vector<Chunk> chunks = Walk(bytes);
    const auto top = Filter(chunks, [](const Chunk& c) { return c.depth == 0; });
    ASSERT_GE(top.size(), 5u);
    EXPECT_EQ(top[0].id, "RIFF/AVI ");
    for (size_t i = 1; i < top.size(); i++) EXPECT_EQ(top[i].id, "RIFF/AVIX") << i;
    for (const Chunk& riff : top) EXPECT_LE(riff.size + 8, 1u << 20);

    EXPECT_EQ(Probe(path, "v:0", "nb_frames,nb_read_frames", "-count_frames"), "nb_frames=200\nnb_read_frames=200\n");
    EXPECT_EQ(RunTool("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(path)), "8.000000\n");
    const std::string raw = RunTool("ffmpeg -v error -i " + Quoted(path) + " -map 0:a -c:a copy -f s16le -");
    EXPECT_TRUE(raw == std::string(samples.begin(), samples.end()))
        << "the sound read back differs: " << raw.size() << " bytes of " << samples.size();
    const std::string png = PathOf("last.png");
    RunTool("ffmpeg -v error -y -i " + Quoted(path) + " -vf 'select=eq(n\\,199)' -frames:v 1 " + Quoted(png));
    EXPECT_TRUE(RunTool("convert " + Quoted(png) + " -depth 8 rgb:-") == PatternRGB(128, 96, 199))
        << "frame 199 differs";

    // Each stream's 'indx' lists one chunk index a segment; the entries of
    // those indexes, in order, are the stream's chunks.
    for (const char* stream : {"00db", "01wb"}) {
        SCOPED_TRACE(stream);
        const auto want = Filter(chunks, [&](const Chunk& c) { return c.id == stream; });
        const auto indx = Filter(chunks, [&](const Chunk& c) { return c.id == "indx" && IdAt(bytes, c.at + 16) == stream; });
        ASSERT_EQ(indx.size(), 1u);
        const size_t at = indx[0].at + 8;
        const uint32_t segments = U32At(bytes, at + 4);
        EXPECT_EQ(segments, top.size());
        size_t found = 0, units = 0;
        for (uint32_t s = 0; s < segments; s++) {
            const size_t ix = size_t(U32At(bytes, at + 24 + s * 16)) | size_t(U32At(bytes, at + 28 + s * 16)) << 32;
            ASSERT_EQ(IdAt(bytes, ix), std::string(stream == std::string("00db") ? "ix00" : "ix01"));
            units += U32At(bytes, at + 36 + s * 16);
            const uint32_t entries = U32At(bytes, ix + 12);
            const size_t base = size_t(U32At(bytes, ix + 20)) | size_t(U32At(bytes, ix + 24)) << 32;
            for (uint32_t e = 0; e < entries; e++, found++) {
                ASSERT_LT(found, want.size());
                EXPECT_EQ(base + U32At(bytes, ix + 32 + e * 8), want[found].at + 8);
                EXPECT_EQ(U32At(bytes, ix + 36 + e * 8), want[found].size);
            }
        }
        EXPECT_EQ(found, want.size());
        EXPECT_EQ(units, stream == std::string("00db") ? 200u : 200u * 1764u);
    }
}

// A frame whose chunk would pass maxChunkBytes is refused whole, as is a
// Motion JPEG picture that outgrows it; the frames before it make a movie
// that ffmpeg decodes without an error.
TEST_F(AVIWriterTest, AFrameLargerThanAChunkMayBeIsRefusedWhole)
{
    struct Case {
        AVICodec codec;
        int64_t limit;
    } cases[] = {{AVICodec::Uncompressed, 20000}, {AVICodec::MotionJpeg, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec == AVICodec::Uncompressed ? "uncompressed" : "Motion JPEG");
        const std::string path = PathOf("chunk.avi");
        AVIWriter writer;
        writer.compression = {c.codec, 95};
        writer.maxChunkBytes = c.limit;
        ASSERT_TRUE(writer.Open(path, 100, 100, 25));
        // A flat frame compresses to fit; noise does not, either way.
        const auto flat = std::make_unique<TBBitmap24>(100, 100, nullptr, 24);
        std::fill(flat->pixels.begin(), flat->pixels.end(), uint8_t(90));
        const auto noise = std::make_unique<TBBitmap24>(100, 100, nullptr, 24);
        uint32_t seed = 12345;
        for (uint8_t& b : noise->pixels) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        if (c.codec == AVICodec::MotionJpeg) {
            ASSERT_TRUE(writer.WriteFrame(*flat)) << writer.ErrorText();
        }
        EXPECT_FALSE(writer.WriteFrame(*noise));
        EXPECT_EQ(writer.lastError, AVI_ERROR_FRAME_TOO_LARGE);
        EXPECT_NE(writer.ErrorText().find("larger than"), std::string::npos) << writer.ErrorText();
        const int32_t kept = writer.framesWritten;
        ASSERT_TRUE(writer.Close()) << writer.ErrorText();
        const auto frames = Filter(Walk(FileBytes(path)), [](const Chunk& ch) { return ch.id.rfind("00d", 0) == 0; });
        EXPECT_EQ(int32_t(frames.size()), kept);
        for (const Chunk& frame : frames) EXPECT_LE(frame.size, c.limit);
        if (kept) {
            EXPECT_EQ(RunTool("ffmpeg -v error -i " + Quoted(path) + " -f null - 2>&1 | cat"), "");
        }
        std::filesystem::remove(path);
    }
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
