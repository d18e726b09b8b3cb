// The sound window in the running program on a real X display: a scene
// holding a reference to a tone made by sox, shown in Mode > Scene; the pane
// is read back from the X server's screen. Screenshots go to KX_SCREENSHOT_DIR
// when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/Scene.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/TimelineWindows.h"

#include <cstdio>
#include <set>

namespace {

class FltkSoundWindow : public FltkShellTest {};

// The pixel colours of the window's area on the X server, read by ImageMagick.
std::vector<uint32_t> ScreenPixels(int x, int y, int w, int h)
{
    const std::string command = "import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:- 2>/dev/null";
    std::vector<uint32_t> out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    unsigned char rgb[3];
    while (std::fread(rgb, 1, 3, p) == 3) out.push_back(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    pclose(p);
    return out;
}

} // namespace

TEST_F(FltkSoundWindow, ASceneWithASoundShowsItsBarAndWaveform)
{
    // No sound card on a test server: SDL's silent driver plays.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string folder = MakeTempFolder();
    const std::string tone = folder + "/tone.wav";
    ASSERT_EQ(Shell("sox -n -r 22050 -b 16 -c 1 '" + tone + "' synth 2 sine 440 fade 0 2 0.5 2>/dev/null"), 0);
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);  // past the title screen
    PumpFor(500);

    Project* project = CurrentProject;
    ASSERT_NE(project, nullptr);
    auto* sound = new SoundObject("tone");
    ASSERT_TRUE(sound->SetFileName(tone.c_str()));
    sound->Close();
    ASSERT_TRUE(project->AddSound(sound));
    Scene* scene = Scene::MakeNew(project, "Dialogue");
    ASSERT_TRUE(project->AddScene(scene));
    auto* reference = new SoundEl("voice", 4, project->frameRate);
    reference->SetSoundName("tone");
    scene->AddSoundRef(reference);
    scene->BindSoundsAndLipSync(project);
    ASSERT_EQ(reference->sound, sound);

    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_MODE_SCENE, 0);
    PumpFor(500);
    SoundWindow* window = theFrame->sound();
    window->SetScene(scene);
    theFrame->RedrawAll();
    PumpFor(1000);
    ASSERT_TRUE(theFrame->soundShown);
    Shell(ScreenshotCommand("sound-window"));

    // The bar: the pane's rows hold the bar colour, the waveform's outline
    // and the frame area's colour between the reference's frames.
    int x = 0, y = 0;
    plat::ClientToScreen(window->GetHwnd(), x, y);
    const int w = window->right - window->left, h = window->top - window->bottom;
    const std::vector<uint32_t> pixels = ScreenPixels(x, y, w, h);
    ASSERT_EQ(int(pixels.size()), w * h);
    const int barLeft = window->FramesLeft() + 4 * 8 + 2;
    const int barRight = window->FramesLeft() + (reference->endFrame + 1) * 8 - 2;
    std::set<uint32_t> inBar, pastBar;
    int black = 0;
    for (int row = 1; row < 31; row++) {
        for (int col = barLeft; col < std::min(barRight, w); col++) {
            inBar.insert(pixels[size_t(row * w + col)]);
            black += pixels[size_t(row * w + col)] == 0;
        }
        for (int col = barRight + 20; col < std::min(barRight + 60, w); col++) pastBar.insert(pixels[size_t(row * w + col)]);
    }
    EXPECT_GE(inBar.size(), 2u);        // the bar and its waveform
    EXPECT_GT(black, (barRight - barLeft) * 10);  // a full envelope, most rows black
    EXPECT_EQ(pastBar.size(), 1u);      // the empty frame area after it
}
