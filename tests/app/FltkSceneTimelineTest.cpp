// The scene editor's timeline panes in the running program on a real X
// display, driven by xdotool: a click on an element's row label in the track
// window selects the element, a double click opens its dialog (answered here
// by a recording stand-in, so no box waits for a key); in the floating graph
// editor a key of an element moving along a keyed path is picked, dragged up
// (the element follows) and the drag undone. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "app/GraphEditorWindow.h"
#include "app/ProjectFiles.h"
#include "app/TimelineWindows.h"
#include "draw/Widget.h"
#include "edit/scene/EditScene.h"
#include "foundation/CommandIds.h"
#include "model/ItemListNode.h"
#include "model/Project.h"
#include "anim/tracks/Controller.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* kEmpty = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
)";

// Keeps the dialogs asked for and answers Cancel.
class RecordedElementDialogs : public ElementDialogs {
public:
    explicit RecordedElementDialogs(ElementDialogs* kept) : kept(kept) {}
    int32_t Run(const char* templateName, Element* element) override
    {
        asked.push_back({templateName ? templateName : "", element});
        return 0;
    }
    std::unique_ptr<Widget> MakeCameraControl() override { return kept->MakeCameraControl(); }
    ElementDialogs* kept;
    std::vector<std::pair<std::string, Element*>> asked;
};

class FltkSceneTimeline : public FltkShellTest {
protected:
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    // xdotool's "x y" of the middle of an element's row label.
    std::string LabelOf(Element* e)
    {
        TrackWindow* track = theFrame->track();
        const ItemListNode& row = *e->itemRow;
        int x = row.left + 14 * row.depth + 30, y = track->height - 1 - (row.bottom + row.top) / 2;
        plat::ClientToScreen(track->GetHwnd(), x, y);
        return std::to_string(x) + " " + std::to_string(y);
    }
};

}  // namespace

TEST_F(FltkSceneTimeline, ClicksOnAnElementsRowLabelSelectItAndOpenItsDialog)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    ASSERT_NE(OpenInObjectEditor(kEmpty, "empty.vqm"), nullptr);
    auto* scene = static_cast<Scene*>(CurrentProject->NewScene());
    ASSERT_NE(scene, nullptr);
    auto* lamp = new Light();
    lamp->SetName("lamp");
    scene->AddElement(lamp);
    auto* mark = new Target();
    mark->SetName("mark");
    scene->AddElement(mark);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->scene, scene);
    ASSERT_TRUE(theFrame->track() && lamp->itemRow && !lamp->itemRow->hidden);
    RecordedElementDialogs dialogs(theElementDialogs.Get());
    ElementDialogs* kept = theElementDialogs.Install(&dialogs);

    // A click on the label: the lamp alone is selected. Sent again only when
    // nothing at all arrived.
    for (int attempt = 0; attempt < 3 && !lamp->selected; attempt++) {
        Shell("xdotool mousemove " + LabelOf(lamp) + " sleep 0.1 click 1");
        PumpFor(2000, [&] { return lamp->selected != 0; });
    }
    EXPECT_TRUE(lamp->selected);
    EXPECT_FALSE(mark->selected);
    theFrame->DrawTrackWindow();
    PumpFor(300);
    Screenshot("scene-timeline-1-selected");

    // A double click on the other label opens that element's dialog.
    for (int attempt = 0; attempt < 3 && dialogs.asked.empty(); attempt++) {
        Shell("xdotool mousemove " + LabelOf(mark) + " sleep 0.1 click --repeat 2 --delay 60 1");
        PumpFor(2000, [&] { return !dialogs.asked.empty(); });
    }
    theElementDialogs.Install(kept);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.front().second, mark);
    EXPECT_TRUE(mark->selected);
    Screenshot("scene-timeline-2-double-clicked");
}

TEST_F(FltkSceneTimeline, AGraphKeyDraggedUpMovesTheElementAndUndoes)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    ASSERT_TRUE(OpenProjectFile((std::string(KX_TEST_DATA_DIR) + "/walkpath.vqm").c_str()));
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
    PumpFor(800);
    auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Scene* scene = editor->scene;
    ASSERT_NE(scene, nullptr);
    Element* walker = scene->FindElement("walker");
    ASSERT_NE(walker, nullptr);
    Controller* position = walker->FindController("position");
    ASSERT_TRUE(position && position->track->pointCurve);
    walker->selected = 1;
    position->selected = true;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 0);  // Graph Editor Window
    PumpFor(1000, [] { return theFrame->graphEditorShown; });
    NewTrackWindow* graph = theFrame->graphEditor();
    ASSERT_TRUE(graph && theFrame->graphEditorShown && graph->owner);
    graph->RebuildChannels();
    ASSERT_EQ(graph->elementName, "walker");
    // A graph pixel (y up) on the screen.
    auto at = [&](int x, int y) {
        BaseWindow* host = graph->owner;
        int sx = x, sy = host->height - 1 - y;
        plat::ClientToScreen(host->GetHwnd(), sx, sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    };
    // The floating window may still be taking its size after it maps, and its
    // scale with it: the key's pixel is read again before each use.
    for (int i = 0, lastHeight = -1; i < 15 && graph->owner->height != lastHeight; i++) {
        lastHeight = graph->owner->height;
        PumpFor(200);
    }
    auto key0 = [&](int dx, int dy) { return at(graph->XOfFrame(0) + dx, graph->YOfValue(0.0f) + dy); };  // position.Y at 0
    PKnot& key = position->track->pointCurve->knots[0];
    for (int attempt = 0; attempt < 3 && !(key.graphSelectionMask & 2u); attempt++) {
        Shell("xdotool mousemove " + key0(20, 20) + " sleep 0.1 mousemove " + key0(0, 0) + " click 1");
        PumpFor(2000, [&] { return (key.graphSelectionMask & 2u) != 0; });
    }
    ASSERT_EQ(key.graphSelectionMask, 2u);
    Screenshot("graph-key-1-picked");

    // Up by 60 pixels: the key's Y rises by 60 / pixelsPerUnit and the walker with it.
    const float expected = 60.0f / graph->pixelsPerUnit;
    // A press soon after the pick's click on the same spot is a double
    // click (the key's dialog): the drag starts after the double-click time.
    PumpFor(800);
    std::string script = "xdotool mousemove " + key0(0, 0) + " sleep 0.1 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 4; step++) script += " mousemove " + key0(0, 15 * step) + " sleep 0.2";
    script += " && " + ScreenshotCommand("graph-key-2-dragging") + " && xdotool mouseup 1";
    {
        ScriptedUser user(0, script);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
    }
    PumpFor(500, [&] { return std::fabs(key.value.y - expected) < 1.0f; });
    EXPECT_NEAR(position->track->pointCurve->knots[0].value.y, expected, 1.0f);
    scene->EvaluateAtFrame(scene->currentFrame);
    EXPECT_NEAR(walker->position.y, expected, 1.0f);
    Screenshot("graph-key-3-kept");

    Undo();
    EXPECT_NEAR(position->track->pointCurve->knots[0].value.y, 0.0f, 1e-4f);
    Screenshot("graph-key-4-undone");
}
