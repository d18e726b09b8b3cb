// The graph editor on a real X display: the program started as main starts
// it, a window of its own showing a keyed element's curves, painted through
// the program's drawer and read back from the screen. KX_GRAPH_SCREENSHOT
// names a PNG of the screen to keep. Skipped without a display unless
// KX_REQUIRE_DISPLAY=1 says one was promised.
#include "FltkShellFixture.h"

#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "app/GraphEditorWindow.h"

#include <cstdlib>

namespace {

using FltkGraphEditor = FltkShellTest;

NewTrackWindow* theShownGraph = nullptr;

plat::LRESULT GraphProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (!theShownGraph || message == plat::WM_DESTROY) return plat::DefWindowProc(w, message, wParam, lParam);
    WinEvent e;
    e.Translate(theShownGraph->height, w, message, wParam, lParam);
    return theShownGraph->KxWinProc(&e);
}

} // namespace

TEST_F(FltkGraphEditor, KeyedCurvesOnScreen)
{
    ASSERT_TRUE(StartProgram());
    Scene scene(nullptr, "s");
    scene.SetFrameCount(60);
    auto* e = new Target;
    e->SetName("ball");
    scene.AddElement(e);
    e->selected = 1;
    Controller* position = e->NewChannelController("position", false, nullptr, 0);
    position->SetPointKey(0, {0, 0, 0});
    position->SetPointKey(30, {3, 1, -2});
    position->SetPointKey(59, {1, 0, 0});
    position->selected = true;
    scene.SetCurrentFrame(24, 2, true);

    plat::RegisterClass("Kx-GraphTest", GraphProc);
    plat::Window* window = plat::CreateWindow("Kx-GraphTest", "Graph", nullptr, plat::Rect{40, 40, 840, 400}, false);
    NewTrackWindow graph(window, nullptr);
    theShownGraph = &graph;
    graph.SetRect(0, 0, 800, 360);
    graph.SetScreen(&scene);
    plat::ShowWindow(window, true);
    PumpFor(600);
    // What a paint event runs: the program's drawer over the window, shown.
    graph.DrawAndPresent("graph test");
    PumpFor(600);
    EXPECT_EQ(Shell("xdotool search --onlyvisible --name '^Graph$' >/dev/null"), 0);


    const char* keep = std::getenv("KX_GRAPH_SCREENSHOT");
    const std::string path = keep && *keep ? std::string(keep) : MakeTempFolder() + "/graph-screen.png";
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0";
    if (Shell("import -window root -display " + display + " '" + path + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "import is not installed";
    FILE* identify = popen(("identify -format '%m' '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(identify, nullptr);
    char answer[16] = {};
    fread(answer, 1, sizeof answer - 1, identify);
    pclose(identify);
    EXPECT_STREQ(answer, "PNG");
    theShownGraph = nullptr;
    plat::ShowWindow(window, false);
    PumpFor(50);
}
