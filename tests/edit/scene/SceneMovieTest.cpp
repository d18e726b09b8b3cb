// Scene movies: the names of the files a movie writes, the frame range, the
// player after a set-up that hands nothing over, the sound each frame adds,
// halting, and the files themselves read by tools we did not write (ffprobe
// and ffmpeg for the AVI files, ImageMagick for the numbered images). The
// preview editor's frame events are played by the test, with images of its
// own, so every frame is known.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/FilePaths.h"
#include "app/Settings.h"
#include "dialogs/FrameSpecDialogs.h"
#include "dialogs/MovieCompressionDialog.h"
#include "app/ToolbarWindow.h"
#include "app/FrameWindow.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/base/EditKx.h"
#include "model/Object.h"
#include "render/Renderer.h"
#include "support/ComponentFixtures.h"
#include "model/Bitmap.h"
#include "render/AVIFileLayer.h"
#include "render/AVIWriter.h"
#include "render/RenderDriver.h"
#include "support/Headless.h"
#include "platform/FileAccess.h"
#include "platform/Sound.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/SilentSoundPlayer.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool HasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

class SceneMovieTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        folder = MakeTempFolder();
        savedImageFolder = GetImageDirectory();
        SetImageDirectory(folder.c_str());
        savedMerged = MergedSoundtrackSetting();
        MergedSoundtrackSetting() = false;
        project.frameRate = 25;
        project.film.width = 320;
        project.film.height = 240;
        scene->SetFrameCount(40);
        MovieImageSpec = FrameSpec(1);
    }
    void TearDown() override
    {
        MergedSoundtrackSetting() = savedMerged;
        SetImageDirectory(savedImageFolder.c_str());
        DropSounds();
        SceneEditorTest::TearDown();
    }

    void DropSounds()
    {
        while (SoundEl* r = scene->soundList.First()) scene->RemoveSoundRef(r);
        sounds.clear();
    }
    // Each frame renders on the render thread; its report starts the next.
    // Waits (a minute at most) until the last frame's report is handled.
    void WaitForTheMovie()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            while (RenderInProgress() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            JoinRenderThread();
            DrainQueue();
        } while ((RenderInProgress() || editor->movie.rendering) && std::chrono::steady_clock::now() < until);
    }
    // The movie dialog answered OK, its output settings edited as the case
    // wants them.
    void Spec(const std::function<void(FrameSpec&)>& edit)
    {
        SetDialogResponder([edit](const char* name, void* subject) {
            if (std::string(name) != "EditMovieSpec") return 2;
            edit(static_cast<EditFrameSpecDialog*>(subject)->spec);
            return 1;
        });
    }
    // What the preview editor does after the hand-over, with images of the
    // movie's size whose colour, alpha and depth follow the frame number:
    // start, one frame event after another while the answer is 2, end.
    // stopAt halts (as Esc does) while that frame renders. Answers the
    // frames rendered.
    int32_t PlayFrames(int32_t stopAt = -1)
    {
        SetPlayerState(1);
        EXPECT_EQ(editor->HandleMovieFrame(0, nullptr), 2);
        int32_t frames = 0;
        int32_t answer = 2;
        while (answer == 2 && frames < 1000) {
            RenderImages images;
            const int32_t frame = editor->movie.currentFrame;
            for (int i = 0; i < 3; i++) {
                images.slot[i] = std::make_unique<TBBitmap24>(MovieImageSpec.width, MovieImageSpec.height, nullptr,
                                                              i == 0 && MovieImageSpec.bitsPerPixel == 24 ? 24 : 32);
                std::fill(images.slot[i]->pixels.begin(), images.slot[i]->pixels.end(),
                          static_cast<uint8_t>(frame * 5 + i * 60));
            }
            if (frame == stopAt) SetPlayerState(0);
            answer = editor->HandleMovieFrame(1, &images);
            frames++;
        }
        editor->HandleMovieFrame(2, nullptr);
        return frames;
    }
    // A WAV made by sox (a rising tone, so that every slice differs),
    // referenced at the start frame.
    SoundEl* AddSoxSound(const char* name, int32_t rate, int32_t channels, int32_t bits, double seconds, int32_t start)
    {
        const std::string path = folder + "/" + name + ".wav";
        char command[512];
        std::snprintf(command, sizeof command, "sox -n -r %d -c %d -b %d -e %s %s synth %.3f sine 300-3000 >/dev/null 2>&1",
                      rate, channels, bits, bits == 8 ? "unsigned-integer" : "signed-integer", Quoted(path).c_str(),
                      seconds);
        EXPECT_EQ(std::system(command), 0);
        // The silent player knows a sound's length only when told.
        plat::Headless().sound.SetLength(path, static_cast<int32_t>(seconds * 1000));
        auto sound = std::make_unique<SoundObject>(name);
        EXPECT_TRUE(sound->SetFileName(path.c_str()));
        sound->Close();
        auto* reference = new SoundEl(name, start, project.frameRate);
        reference->SetSound(sound.get());
        EXPECT_TRUE(scene->AddSoundRef(reference));
        sounds.push_back(std::move(sound));
        return reference;
    }
    // The raw PCM of the WAV's samples, as sox gives them.
    std::string RawOf(const std::string& wav, int32_t bits)
    {
        const std::string raw = folder + "/expected.raw";
        std::system(("sox " + Quoted(wav) + " -t raw -e " + (bits == 8 ? "unsigned-integer" : "signed-integer") + " " +
                     Quoted(raw) + " >/dev/null 2>&1")
                        .c_str());
        return ReadAll(raw);
    }
    // The movie's sound, taken out by ffmpeg in its own sample format.
    std::string MovieSound(const std::string& avi, int32_t bits)
    {
        const std::string raw = folder + "/movie.raw";
        std::remove(raw.c_str());
        std::system(("ffmpeg -v quiet -y -i " + Quoted(avi) + " -vn -f " + (bits == 8 ? "u8" : "s16le") + " " +
                     Quoted(raw))
                        .c_str());
        return ReadAll(raw);
    }
    std::string Probe(const std::string& avi, const char* stream, const char* entries)
    {
        return Output("ffprobe -v error -count_frames -select_streams " + std::string(stream) +
                   " -show_entries stream=" + entries + " -of csv=p=0 " + Quoted(avi));
    }

    std::string folder;
    std::string savedImageFolder;
    bool savedMerged = false;
    std::vector<std::unique_ptr<SoundObject>> sounds;
};

TEST_F(SceneMovieTest, FileNamesFollowTheNameTheFormatAndTheChannels)
{
    struct Case {
        const char* name;
        bool avi, jpeg, png, colour, alpha, depth;
        const char* image;
        const char* alphaName;
        const char* depthName;
        const char* outputName = "";  // the requester's name, before the dialog's
    } cases[] = {
        {"", true, false, false, true, true, true, "movie.avi", "moviea.avi", "movied.avi"},
        {"walk.mov", true, false, false, true, false, true, "walk.avi", "", "walkd.avi"},
        {"", false, false, true, true, false, false, "frame%04d.png", "", ""},
        {"", false, false, true, true, true, false, "frame%04d.png", "framea%04d.png", ""},
        {"shot.tga", false, false, true, true, true, false, "shot%04d.png", "shota%04d.png", ""},
        {"run", false, true, true, true, false, false, "run%04d.jpg", "", ""},
        {"", false, false, false, false, true, false, "", "frame%04d.bmp", ""},
        {"walk.mov", true, false, false, true, true, false, "clip.avi", "clipa.avi", "", "clip"},
        {"", false, false, true, true, false, false, "take%04d.png", "", "", "take.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.avi ? " avi" : " files"));
        Spec([&c](FrameSpec& spec) {
            spec.fileName = c.name;
            spec.outputName = c.outputName;
            spec.formatAvi = c.avi;
            spec.formatJpg = c.jpeg;
            spec.formatPng = c.png;
            spec.wantColour = c.colour;
            spec.wantAlpha = c.alpha;
            spec.wantDepth = c.depth;
        });
        ASSERT_TRUE(editor->PrepareMovie());
        EXPECT_EQ(BaseName(editor->movie.imageName), c.image);
        EXPECT_EQ(BaseName(editor->movie.alphaName), c.alphaName);
        EXPECT_EQ(BaseName(editor->movie.depthName), c.depthName);
        // Named or not, the output goes to the image folder.
        for (const std::string* made : {&editor->movie.imageName, &editor->movie.alphaName, &editor->movie.depthName})
            if (!made->empty()) {
                EXPECT_EQ(*made, folder + "/" + BaseName(*made));
            }
        if (c.avi) {
            EXPECT_EQ(editor->movie.imageWriter != nullptr, c.colour);
            EXPECT_EQ(editor->movie.depthWriter != nullptr, c.depth);
        }
        editor->HandleMovieFrame(2, nullptr);
        EXPECT_EQ(editor->movie.imageWriter, nullptr);
        EXPECT_TRUE(editor->movie.imageName.empty());
    }
}

TEST_F(SceneMovieTest, TheRangeIsClampedToTheSceneAndARangePastItsEndRendersNothing)
{
    struct Case {
        int32_t frames, first, last;
        bool renders;
        int32_t wantFirst, wantLast;
    } cases[] = {
        {240, 10, 500, true, 10, 239}, {120, 50, 400, true, 50, 119}, {120, -5, 3, true, 0, 3},
        {120, 150, 160, false, 0, 0},  {120, 30, 20, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        scene->SetFrameCount(c.frames);
        Spec([&c](FrameSpec& spec) {
            spec.useFrameRange = true;
            spec.firstFrame = c.first;
            spec.lastFrame = c.last;
            spec.formatAvi = false;
            spec.formatPng = true;
        });
        const size_t boxes = Boxes().size();
        ASSERT_EQ(editor->PrepareMovie(), c.renders);
        if (!c.renders) {
            EXPECT_EQ(Boxes().size(), boxes + 1);  // it says why
            continue;
        }
        EXPECT_EQ(editor->movie.firstFrame, c.wantFirst);
        EXPECT_EQ(editor->movie.lastFrame, c.wantLast);
        EXPECT_EQ(scene->GetCurrentFrame(), c.wantFirst);
        editor->HandleMovieFrame(2, nullptr);
    }
}

TEST_F(SceneMovieTest, ASetUpThatHandsNothingOverLeavesThePlayerStoppedAndTheHistoryAsItWas)
{
    UseFrontPane();
    AddTargetStep("add target", "t1");
    const std::string before = NewestStep(scene);
    // Cancelled, an empty range, and a movie file that cannot be made.
    const std::string missing = folder + "/no/such/folder/clip.avi";
    const std::function<void(FrameSpec&)> specs[] = {
        nullptr,
        [](FrameSpec& spec) {
            spec.useFrameRange = true;
            spec.firstFrame = 100;
            spec.lastFrame = 110;
        },
        [&missing](FrameSpec& spec) {
            spec.useFrameRange = false;
            spec.fileName = missing;
        },
    };
    for (const auto& edit : specs) {
        if (edit) Spec(edit);
        else SetDialogResponder([](const char*, void*) { return 2; });
        Command(CMD_RENDER_MOVIE);
        EXPECT_EQ(PlayerState, 0);
        bool down = false;
        ASSERT_TRUE(frame->GetToolButtonState(CMD_STOP, &down));
        EXPECT_TRUE(down);  // the player group shows Stop
        EXPECT_EQ(editor->movie.imageWriter, nullptr);
        EXPECT_EQ(NewestStep(scene), before);
        EXPECT_EQ(scene->setAsideUndoList, nullptr);
    }
    EXPECT_FALSE(Exists(missing));
    // The failed file is told with the system's reason, in words.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Create image .avi failed\n\n" + missing + "\n\nNo such file or directory");
}

// Each frame carries the sample frames of its own time, read on from the
// source without a gap or a repeat: N frames hold N x rate / frame rate of
// them, truncated once, and they are the source's byte for byte. At 22050
// Hz and 24 frames a second 48 frames carry 44,100, where a count of rate /
// frame rate a frame, truncated, would carry 44,064 and skip a sample in
// three frames of four. A movie that starts at frame 3 carries the source
// from that frame's time on.
TEST_F(SceneMovieTest, EachFrameAddsItsShareOfTheReferencesSamples)
{
    if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg judge the sound";
    struct Case {
        int32_t fps, rate, channels, bits, frames, first;
        int64_t samples; // the movie's sample frames
        int64_t from;    // the source's sample frame it starts at
    } cases[] = {
        {30, 44100, 2, 16, 6, 0, 8820, 0},  // 1470 a frame
        {24, 22050, 1, 16, 48, 0, 44100, 0},
        {30, 11025, 1, 8, 7, 0, 2572, 0},   // 367.5 a frame
        {24, 22050, 1, 16, 24, 3, 22050, 2757}, // frame 3 begins 2756.25 in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " at " + std::to_string(c.fps) + " from frame " + std::to_string(c.first));
        DropSounds();
        project.frameRate = c.fps;
        scene->SetFrameCount(c.first + c.frames);
        SoundEl* reference = AddSoxSound("tone", c.rate, c.channels, c.bits, 3.0, 0);
        Spec([this, &c](FrameSpec& spec) {
            spec.fileName = folder + "/sound.avi";
            spec.useFrameRange = true;
            spec.firstFrame = c.first;
            spec.lastFrame = c.first + c.frames - 1;
        });
        ASSERT_TRUE(editor->PrepareMovie());
        ASSERT_EQ(PlayFrames(), c.frames);
        const std::string got = MovieSound(folder + "/sound.avi", c.bits);
        const std::string wav = RawOf(reference->sound->GetFileName(), c.bits);
        const size_t frameBytes = size_t(c.channels) * (c.bits / 8);
        EXPECT_EQ(got.size(), size_t(c.samples) * frameBytes);
        EXPECT_TRUE(got == wav.substr(size_t(c.from) * frameBytes, size_t(c.samples) * frameBytes))
            << "the movie's sound is not the source's from sample frame " << c.from;
    }
}

TEST_F(SceneMovieTest, AReferenceOfAnotherFormatThanTheStreamGivesSilence)
{
    if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg judge the sound";
    scene->SetFrameCount(20);
    AddSoxSound("stereo", 44100, 2, 16, 0.4, 0);  // frames 0-9: the stream's format
    AddSoxSound("mono", 11025, 1, 8, 0.4, 10);  // frames 10-19
    Spec([this](FrameSpec& spec) { spec.fileName = folder + "/mixed.avi"; });
    ASSERT_TRUE(editor->PrepareMovie());
    ASSERT_EQ(PlayFrames(), 20);
    const std::string got = MovieSound(folder + "/mixed.avi", 16);
    const size_t frameBytes = 1764 * 4;
    ASSERT_EQ(got.size(), 20 * frameBytes);
    EXPECT_NE(got.substr(0, frameBytes), std::string(frameBytes, '\0'));
    EXPECT_EQ(got.substr(10 * frameBytes), std::string(10 * frameBytes, '\0'));
}

TEST_F(SceneMovieTest, AWalkMovieWithSoundAlphaAndDepthReadsBackInFfprobe)
{
    if (!HasTool("sox") || !HasTool("ffprobe")) GTEST_SKIP() << "sox, ffprobe and ffmpeg judge the movie";
    SoundEl* reference = AddSoxSound("walk", 44100, 2, 16, 2.0, 0);
    Spec([this](FrameSpec& spec) {
        spec.fileName = folder + "/walk";
        spec.wantAlpha = spec.wantDepth = true;
    });
    ASSERT_TRUE(editor->PrepareMovie());
    ASSERT_EQ(PlayFrames(), 40);
    for (const char* name : {"walk.avi", "walka.avi", "walkd.avi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Probe(folder + "/" + name, "v:0", "nb_read_frames,width,height,r_frame_rate"), "320,240,25/1,40");
    }
    EXPECT_EQ(Probe(folder + "/walk.avi", "a:0", "codec_name,sample_rate,channels"), "pcm_s16le,44100,2");
    // 1.6 s of the WAV, 1764 sample frames (7056 bytes) a frame.
    const std::string got = MovieSound(folder + "/walk.avi", 16);
    EXPECT_EQ(got.size(), 40u * 7056u);
    EXPECT_TRUE(got == RawOf(reference->sound->GetFileName(), 16).substr(0, 40 * 7056));
}

// Rendered for real by the scanline renderer through the preview editor: a
// box and the scene's camera over empty space. Every frame goes into the
// three movies; the alpha movie is black where something is drawn (the grey
// is 255 minus the coverage) and white elsewhere, the depth movie below
// white exactly there. (What the images hold is checked on a known view by
// the render preview's tests.)
TEST_F(SceneMovieTest, TheRendererFillsTheAlphaAndDepthMovies)
{
    if (!HasTool("ffprobe") || !HasTool("ffmpeg")) GTEST_SKIP() << "ffprobe and ffmpeg read the movies";
    int32_t surfaceHeight = 300;
    Draw3DGDI gdi(&surfaceHeight);
    gdi.CreateRenderers();
    UseFrontPane();
    auto* box = new Object("box");
    auto* shape = new TestShape(SHAPE_MESH, 20.0f);
    shape->Build();
    box->AddComponent(shape);
    ASSERT_TRUE(project.AddObject(box));
    ASSERT_NE(scene->AddObjectElement(box), nullptr);
    scene->SetFrameCount(3);
    editor->SetScene(scene);
    project.film.width = 80;
    project.film.height = 60;
    Spec([this](FrameSpec& spec) {
        spec.fileName = folder + "/box";
        spec.wantAlpha = spec.wantDepth = true;
    });
    Command(CMD_RENDER_MOVIE);
    WaitForTheMovie();
    DeleteAllRenderers();
    for (const char* name : {"box.avi", "boxa.avi", "boxd.avi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Probe(folder + "/" + name, "v:0", "nb_read_frames,width,height,r_frame_rate"), "80,60,25/1,3");
    }
    // The frames as grey bytes, rows from the top; the last one is looked at.
    auto frames = [this](const char* name) {
        const std::string text = Output("ffmpeg -v quiet -i " + Quoted(folder + "/" + name) +
                                        " -f rawvideo -pix_fmt gray - | od -An -v -tu1");
        std::vector<int> values;
        std::istringstream in(text);
        for (int v; in >> v;) values.push_back(v);
        return values;
    };
    const std::vector<int> alpha = frames("boxa.avi");
    const std::vector<int> depth = frames("boxd.avi");
    ASSERT_EQ(alpha.size(), 3u * 80u * 60u);
    ASSERT_EQ(depth.size(), 3u * 80u * 60u);
    // What is drawn is black in the alpha and nearer than the far distance
    // in the depth; what is not is white in both.
    int covered = 0, mismatched = 0;
    for (size_t i = 2 * 80 * 60; i < alpha.size(); i++) {
        covered += alpha[i] == 0;
        mismatched += (alpha[i] == 0) != (depth[i] < 255) || (alpha[i] != 0 && alpha[i] != 255);
    }
    EXPECT_EQ(mismatched, 0) << covered << " pixels covered";
    EXPECT_EQ(alpha[2 * 80 * 60], 255);
    EXPECT_EQ(PlayerState, 0);
}

// A light, a target and a camera in front of the pane are editing aids: the
// movie's alpha shows nothing drawn, and "Show Camera" is on again after it.
TEST_F(SceneMovieTest, MarkersOfLightsTargetsAndCamerasStayOutOfTheMovie)
{
    if (!HasTool("ffmpeg")) GTEST_SKIP() << "ffmpeg reads the movie";
    int32_t surfaceHeight = 300;
    Draw3DGDI gdi(&surfaceHeight);
    gdi.CreateRenderers();
    UseFrontPane();
    scene->AddElement(new Light);
    auto* target = new Target;
    target->SetPosition({10, 0, 0});
    scene->AddElement(target);
    scene->SetFrameCount(1);
    editor->SetScene(scene);
    project.film.width = 80;
    project.film.height = 60;
    Spec([this](FrameSpec& spec) {
        spec.fileName = folder + "/aids";
        spec.wantAlpha = true;
    });
    Command(CMD_RENDER_MOVIE);
    WaitForTheMovie();
    DeleteAllRenderers();
    const std::string text = Output("ffmpeg -v quiet -i " + Quoted(folder + "/aidsa.avi") +
                                    " -f rawvideo -pix_fmt gray - | od -An -v -tu1");
    std::istringstream in(text);
    int pixels = 0, covered = 0;
    for (int v; in >> v; pixels++) covered += v != 255;
    EXPECT_EQ(pixels, 80 * 60);
    EXPECT_EQ(covered, 0);
    EXPECT_TRUE(ShowCamera);
}

TEST_F(SceneMovieTest, EscapeWritesTheFrameBeingRenderedAndEndsAShorterMovie)
{
    if (!HasTool("ffprobe")) GTEST_SKIP() << "ffprobe reads the movie";
    Spec([this](FrameSpec& spec) { spec.fileName = folder + "/halted.avi"; });
    ASSERT_TRUE(editor->PrepareMovie());
    EXPECT_EQ(PlayFrames(6), 7);
    EXPECT_EQ(editor->movie.imageWriter, nullptr);  // closed at the end event
    EXPECT_EQ(Probe(folder + "/halted.avi", "v:0", "nb_read_frames"), "7");
}

TEST_F(SceneMovieTest, NumberedImagesReadBackInImageMagick)
{
    if (!HasTool("identify")) GTEST_SKIP() << "ImageMagick reads the images";
    // JPEG with alpha over frames 0-4, 150 pixels an inch.
    Spec([](FrameSpec& spec) {
        spec.fileName = "run.jpg";
        spec.formatAvi = false;
        spec.formatJpg = true;
        spec.wantAlpha = true;
        spec.pixelDensity = 150;
        spec.useFrameRange = true;
        spec.firstFrame = 0;
        spec.lastFrame = 4;
    });
    ASSERT_TRUE(editor->PrepareMovie());
    ASSERT_EQ(PlayFrames(), 5);
    for (int f = 0; f < 5; f++)
        for (const char* stem : {"run", "runa"}) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%04d.jpg", stem, f);
            EXPECT_EQ(Output("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(folder + "/" + name)),
                      "320 240 150")
                << name;
        }
    EXPECT_FALSE(Exists(folder + "/run0005.jpg"));
    // PNG keeping the alpha channel, into a name holding printf's marks:
    // the files carry the name as typed.
    Spec([](FrameSpec& spec) {
        spec.fileName = "%s%n.png";
        spec.formatAvi = false;
        spec.formatJpg = spec.wantAlpha = false;
        spec.formatPng = true;
        spec.fileAlpha = true;
        spec.bitsPerPixel = 32;
        spec.useFrameRange = true;
        spec.firstFrame = 2;
        spec.lastFrame = 3;
    });
    ASSERT_TRUE(editor->PrepareMovie());
    ASSERT_EQ(PlayFrames(), 2);
    EXPECT_EQ(Output("identify -format '%w %h %[channels]' " + Quoted(folder + "/%s%n0002.png")), "320 240 srgba");
    EXPECT_TRUE(Exists(folder + "/%s%n0003.png"));
}

TEST_F(SceneMovieTest, TheFirstImageThatCannotBeWrittenIsToldOnceAndHaltsTheRender)
{
    Spec([this](FrameSpec& spec) {
        spec.fileName = folder + "/missing/shot.bmp";
        spec.formatAvi = false;
    });
    ASSERT_TRUE(editor->PrepareMovie());
    const size_t boxes = Boxes().size();
    EXPECT_EQ(PlayFrames(), 1);
    EXPECT_EQ(PlayerState, 0);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_NE(Boxes().back().text.find(folder + "/missing/shot0000.bmp"), std::string::npos);
}

// A movie file that cannot be written whole is told in one box, in words,
// with its file: a file-size limit of the system (a full disk goes the same
// way) and the writer's own cap. The end of the render adds no box of its
// own about the same file.
TEST_F(SceneMovieTest, AMovieThatCannotBeWrittenIsToldOnceInWords)
{
    plat::IgnoreFileSizeSignal();
    const std::string clip = folder + "/clip.avi";
    const struct {
        const char* name;
        bool systemLimit;
        const char* why;
    } cases[] = {{"file-size limit", true, "File too large"},
                 {"writer's cap", false, "The movie file would grow past 1 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spec([&](FrameSpec& spec) { spec.fileName = clip; });
        ASSERT_TRUE(editor->PrepareMovie());
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        if (c.systemLimit) {
            rlimit small = saved;
            small.rlim_cur = 1 << 20;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            editor->movie.imageWriter->maxFileBytes = 1 << 20;
        }
        const size_t boxes = Boxes().size();
        const int32_t frames = PlayFrames();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_LT(frames, 10);
        EXPECT_EQ(PlayerState, 0);
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, "Error making Image AVI frame\n\n" + clip + "\n\n" + c.why);
        // Past the system's limit nothing is put in place; the cap keeps the
        // frames that fit.
        EXPECT_EQ(Exists(clip), !c.systemLimit);
    }
}

namespace {

// Movie files on a disk that fills at a chosen moment: the making of the
// file whose path ends as named, or in that file the write of a chunk with
// the chosen id, fails with ENOSPC. Every other file is the program's own.
class FullDiskFiles : public AVIFileLayer {
public:
    class File : public AVIOutputFile {
    public:
        File(std::unique_ptr<AVIOutputFile> real, std::string chunk) : real(std::move(real)), chunk(std::move(chunk)) {}
        bool Write(const void* data, size_t bytes, int32_t* error) override
        {
            if (bytes >= 4 && chunk.size() == 4 && std::memcmp(data, chunk.data(), 4) == 0) {
                *error = ENOSPC;
                return false;
            }
            return real->Write(data, bytes, error);
        }
        bool Seek(int64_t offset, int32_t* error) override { return real->Seek(offset, error); }
        bool Finish(bool commit, int32_t* error) override { return real->Finish(commit, error); }

    private:
        std::unique_ptr<AVIOutputFile> real;
        std::string chunk;
    };

    std::unique_ptr<AVIOutputFile> Create(const std::string& path, int32_t* error) override
    {
        const bool named = path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
        if (named && chunk.empty()) {
            *error = ENOSPC;
            return nullptr;
        }
        std::unique_ptr<AVIOutputFile> real = AVIFileLayer::Create(path, error);
        if (!real || !named) return real;
        return std::make_unique<File>(std::move(real), chunk);
    }

    std::string ending; // the file that fails
    std::string chunk;  // the chunk whose write fails; empty: the making of the file
};

// Installs an object into a seam for one test.
template <class Seam, class Object>
class InstalledFor {
public:
    InstalledFor(Installed<Seam>& seam, Object* object) : seam(seam), previous(seam.Install(object)) {}
    ~InstalledFor() { seam.Install(previous); }

private:
    Installed<Seam>& seam;
    Seam* previous;
};

// The movie files and unfinished movie files in the folder.
std::vector<std::string> MovieFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".avi") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Compression = EditMovieCompressionDialog;
using plat::DialogAction;

} // namespace

// Every failure of the movie's files is told in one box with its text, the
// file and the system's reason, and stops the movie; a file that cannot be
// made stops it before it starts and leaves no movie file behind.
TEST_F(SceneMovieTest, EachFailureOfTheMovieFilesIsToldWithItsText)
{
    if (!HasTool("sox")) GTEST_SKIP() << "sox makes the sound";
    AddSoxSound("voice", 44100, 1, 16, 1.0, 0);
    FullDiskFiles files;
    InstalledFor<AVIFileLayer, FullDiskFiles> installed(theAVIFileLayer, &files);
    const struct {
        const char* file;
        const char* chunk;
        const char* text;
    } cases[] = {
        {"clipa.avi", "", "Create alpha .avi failed"},
        {"clipd.avi", "", "Create depth .avi failed"},
        {"clip.avi", "00db", "Error making Image AVI frame"},
        {"clip.avi", "01wb", "Error adding sound frame to Image AVI"},
        {"clipa.avi", "00db", "Error making Alpha AVI frame"},
        {"clipd.avi", "00db", "Error making Depth AVI frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        files.ending = std::string("/") + c.file;
        files.chunk = c.chunk;
        Spec([this](FrameSpec& spec) {
            spec.fileName = folder + "/clip.avi";
            spec.wantAlpha = spec.wantDepth = true;
        });
        const size_t boxes = Boxes().size();
        if (files.chunk.empty()) {
            EXPECT_FALSE(editor->PrepareMovie());
            EXPECT_EQ(editor->movie.imageWriter, nullptr);
            EXPECT_EQ(MovieFilesIn(folder), std::vector<std::string>{});
        } else {
            ASSERT_TRUE(editor->PrepareMovie());
            EXPECT_EQ(PlayFrames(), 1);
            EXPECT_EQ(PlayerState, 0);
        }
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, std::string(c.text) + "\n\n" + folder + "/" + c.file + "\n\n" +
                                            std::strerror(ENOSPC));
        for (const std::string& name : MovieFilesIn(folder)) std::filesystem::remove(folder + "/" + name);
    }
}

// Cancelling the question of a movie file abandons the movie without a
// word: no box, no movie file (the image file made before the alpha file's
// question is removed), the player stopped.
TEST_F(SceneMovieTest, CancellingACompressionQuestionAbandonsTheMovieSilently)
{
    InstalledFor<MovieCompressionDialog, MovieCompressionDialog> dialogs(theMovieCompressionDialog, nullptr);
    InstallMovieCompressionDialog();
    for (const int cancelled : {1, 2}) {
        SCOPED_TRACE("question " + std::to_string(cancelled));
        Spec([this](FrameSpec& spec) {
            spec.fileName = folder + "/clip.avi";
            spec.wantAlpha = true;
        });
        std::vector<DialogAction> answers(cancelled - 1, DialogAction::PressButton(Compression::kOK));
        answers.push_back(DialogAction::PressButton(Compression::kCancel));
        plat::Headless().QueueDialogActions(answers);
        const size_t boxes = Boxes().size();
        const size_t dialogsShown = plat::Headless().shownDialogs.size();
        Command(CMD_RENDER_MOVIE);
        EXPECT_EQ(Boxes().size(), boxes);
        EXPECT_EQ(MovieFilesIn(folder), std::vector<std::string>{});
        EXPECT_EQ(PlayerState, 0);
        EXPECT_EQ(editor->movie.imageWriter, nullptr);
        EXPECT_FALSE(editor->movie.rendering);
        const auto& shown = plat::Headless().shownDialogs;
        ASSERT_EQ(shown.size(), dialogsShown + cancelled);
        EXPECT_EQ(shown.back().templateName, "EditMovieCompression");
        EXPECT_EQ(shown.back().result, Compression::kCancel);
    }
}

// Each movie file asks how its frames are stored, offering what the file
// before it chose (the first: uncompressed, Motion JPEG at the settings'
// quality): Motion JPEG at quality 90 once gives three Motion JPEG
// movies; uncompressed gives the frames and the sound byte for byte. A
// quality out of range is told and asked again.
TEST_F(SceneMovieTest, EachMovieFileAsksHowItsFramesAreStored)
{
    if (!HasTool("sox") || !HasTool("ffprobe")) GTEST_SKIP() << "sox, ffprobe and ffmpeg judge the movie";
    InstalledFor<MovieCompressionDialog, MovieCompressionDialog> dialogs(theMovieCompressionDialog, nullptr);
    InstallMovieCompressionDialog();
    SoundEl* reference = AddSoxSound("walk", 44100, 2, 16, 2.0, 0);
    scene->SetFrameCount(10);
    const struct {
        const char* codec;
        std::vector<DialogAction> first; // the image file's answers
    } cases[] = {
        {"mjpeg",
         {DialogAction::SetCheck(Compression::kMotionJpeg), DialogAction::TypeText(Compression::kQuality, "0"),
          DialogAction::PressButton(Compression::kOK), DialogAction::TypeText(Compression::kQuality, "90"),
          DialogAction::PressButton(Compression::kOK)}},
        {"rawvideo", {DialogAction::SetCheck(Compression::kUncompressed), DialogAction::PressButton(Compression::kOK)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        Spec([this](FrameSpec& spec) {
            spec.fileName = folder + "/walk";
            spec.wantAlpha = spec.wantDepth = true;
            spec.quality = 85;
        });
        std::vector<DialogAction> answers = c.first;
        answers.push_back(DialogAction::PressButton(Compression::kOK));
        answers.push_back(DialogAction::PressButton(Compression::kOK));
        plat::Headless().QueueDialogActions(answers);
        const size_t boxes = Boxes().size();
        const size_t dialogsShown = plat::Headless().shownDialogs.size();
        ASSERT_TRUE(editor->PrepareMovie());
        ASSERT_EQ(PlayFrames(), 10);
        const bool jpeg = std::string(c.codec) == "mjpeg";
        // The refused quality's box, nothing more.
        ASSERT_EQ(Boxes().size(), boxes + (jpeg ? 1 : 0));
        if (jpeg) {
            EXPECT_EQ(Boxes().back().text, "The quality is a whole number from 1 to 100.");
        }
        const auto& shown = plat::Headless().shownDialogs;
        ASSERT_EQ(shown.size(), dialogsShown + 3);
        for (int i = 0; i < 3; i++) {
            const auto& d = shown[dialogsShown + i];
            EXPECT_EQ(d.templateName, "EditMovieCompression");
            EXPECT_EQ(d.result, Compression::kOK);
            ASSERT_NE(d.Opened(Compression::kFile), nullptr);
            EXPECT_EQ(d.Opened(Compression::kFile)->text, folder + "/" + (i == 0 ? "walk.avi" : i == 1 ? "walka.avi" : "walkd.avi"));
            if (i == 0) {
                // Offered uncompressed, and the settings' quality for Motion JPEG.
                EXPECT_EQ(d.Opened(Compression::kUncompressed)->check != 0, true);
                EXPECT_EQ(d.Opened(Compression::kQuality)->text, "85");
            } else {
                // Offered the image file's choice.
                EXPECT_EQ(d.Opened(Compression::kMotionJpeg)->check != 0, jpeg);
                EXPECT_EQ(d.Opened(Compression::kQuality)->enabled, jpeg);
                if (jpeg) {
                    EXPECT_EQ(d.Opened(Compression::kQuality)->text, "90");
                }
            }
        }
        for (const char* name : {"walk.avi", "walka.avi", "walkd.avi"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Probe(folder + "/" + name, "v:0", "codec_name,nb_read_frames,width,height"),
                      std::string(c.codec) + ",320,240,10");
        }
        // The sound is the source's either way.
        EXPECT_TRUE(MovieSound(folder + "/walk.avi", 16) == RawOf(reference->sound->GetFileName(), 16).substr(0, 10 * 7056));
        // Uncompressed, every frame's bytes are the image's (frame f is all f x 5).
        if (!jpeg) {
            const std::string raw = folder + "/frames.raw";
            std::system(("ffmpeg -v quiet -y -i " + Quoted(folder + "/walk.avi") + " -map 0:v -c copy -f rawvideo " +
                         Quoted(raw))
                            .c_str());
            std::string want;
            for (int f = 0; f < 10; f++) want += std::string(320 * 240 * 3, static_cast<char>(f * 5));
            EXPECT_TRUE(ReadAll(raw) == want) << "the frames read back differ";
            std::remove(raw.c_str());
        }
        for (const std::string& name : MovieFilesIn(folder)) std::filesystem::remove(folder + "/" + name);
    }
}

TEST_F(SceneMovieTest, TheHandOverSetsTheHistoryAsideUntilThePreviewEnds)
{
    UseFrontPane();
    AddTargetStep("add target", "t1");
    UndoList* history = scene->undoList.get();
    Spec([this](FrameSpec& spec) { spec.fileName = folder + "/handed.avi"; });
    // Without a renderer the preview ends at once: its end event closes the
    // movie, and 1113 brings the history back.
    Command(CMD_RENDER_MOVIE);
    DrainQueue();
    EXPECT_EQ(editor->movie.imageWriter, nullptr);
    EXPECT_FALSE(editor->movie.rendering);
    EXPECT_EQ(scene->undoList.get(), history);
    EXPECT_EQ(scene->setAsideUndoList, nullptr);
    EXPECT_EQ(NewestStep(scene), "add target");
    EXPECT_EQ(PlayerState, 0);
}

TEST_F(SceneMovieTest, TheMergedSoundtrackOfASceneNamedUpwardsStaysInThePrivateFolder)
{
    if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg judge the sound";
    scene->SetName("../../x");
    scene->SetFrameCount(10);
    MergedSoundtrackSetting() = true;
    project.sampleRate = 44100;
    project.channels = 2;
    project.bitsPerSample = 16;
    AddSoxSound("merged", 44100, 2, 16, 0.4, 0);
    scene->soundtrackDirty = true;
    Spec([this](FrameSpec& spec) { spec.fileName = folder + "/merged.avi"; });
    ASSERT_TRUE(editor->PrepareMovie());
    const std::string track = scene->GetSoundTrackFile();
    ASSERT_FALSE(track.empty());
    const std::string privateFolder = OS()->utils->GetTempDirectory();
    EXPECT_EQ(track.compare(0, privateFolder.size(), privateFolder), 0) << track;
    EXPECT_EQ(BaseName(track).find(".."), std::string::npos) << track;
    ASSERT_EQ(PlayFrames(), 10);
    // The movie's sound stream is the merged track's: 1764 stereo 16-bit
    // sample frames a frame at 25 frames a second.
    EXPECT_EQ(MovieSound(folder + "/merged.avi", 16).size(), 10u * 7056u);
}

namespace {

// The headless back end with the device's own player over SDL2_mixer.
class MixerSoundBackend : public plat::HeadlessBackend {
public:
    plat::SoundPlayer& Sound() override { return plat::MixerSoundPlayer(); }
};

} // namespace

// A WAV picked by Build > Add Sound > Load binds with its length from the
// file, and the movie carries its samples, on SDL's silent driver and where
// no audio device opens at all (a render server). Each case loads and
// renders in a process of its own, as the device is opened once a run; this
// one reads the movie back.
TEST_F(SceneMovieTest, AWavLoadsAndItsMovieCarriesItsSamplesWithOrWithoutAnAudioDevice)
{
    if (!HasTool("sox") || !HasTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg judge the sound";
    ASSERT_TRUE(plat::MixerAvailable()) << "SDL2_mixer is missing (scripts/packages.txt)";
    const int32_t frames = 6;
    scene->SetFrameCount(frames);
    // The child re-runs the test up to its case in a folder of its own: it
    // takes the parent's from the environment it inherits.
    const char* given = std::getenv("KX_TEST_MOVIE_FOLDER");
    const std::string movies = given ? given : folder;
    setenv("KX_TEST_MOVIE_FOLDER", movies.c_str(), 1);
    const std::unique_ptr<const char, void (*)(const char*)> forget("", [](const char*) { unsetenv("KX_TEST_MOVIE_FOLDER"); });
    const std::string wav = movies + "/tone.wav";
    // Made once, by the parent: sox dithers, so no two makings are alike.
    if (!given) {
        ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 " + Quoted(wav) + " synth 1 sine 300-3000 >/dev/null 2>&1").c_str()), 0);
    }
    const std::string expected = RawOf(wav, 16);
    for (const char* driver : {"dummy", "kx-no-such-device"}) {
        SCOPED_TRACE(driver);
        const std::string avi = movies + "/" + driver + ".avi";
        EXPECT_EXIT(
            {
                setenv("SDL_AUDIODRIVER", driver, 1);
                MixerSoundBackend backend;
                plat::InstallBackend(&backend);
                backend.QueuePick(wav);
                SoundObject* sound = scene->LoadSoundFile(nullptr);
                if (!sound) {
                    std::fprintf(stderr, "Load loaded nothing\n");
                    std::_Exit(1);
                }
                auto* reference = new SoundEl("voice", 0, project.frameRate);
                reference->SetSoundName(sound->GetName());
                scene->AddSoundRef(reference);
                scene->BindSoundsAndLipSync(&project);
                // One second at 25 frames a second: frames 0 to 24.
                if (reference->endFrame != 24) {
                    std::fprintf(stderr, "the reference ends at frame %d\n", int(reference->endFrame));
                    std::_Exit(2);
                }
                Spec([avi](FrameSpec& spec) { spec.fileName = avi; });
                if (!editor->PrepareMovie() || PlayFrames() != frames) std::_Exit(3);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        const std::string got = MovieSound(avi, 16);
        const size_t perFrame = 44100 / 25 * 4;
        ASSERT_EQ(got.size(), frames * perFrame);
        size_t differ = 0;
        while (differ < got.size() && got[differ] == expected[differ]) differ++;
        EXPECT_EQ(differ, got.size()) << "the movie's sound differs from the WAV's from this byte on";
    }
}
