// The scene editor's track window in the running program on a real X
// display, driven by xdotool: a click on an element's row label selects the
// element, a double click opens its dialog (answered here by a recording
// stand-in, so no box waits for a key). Screenshots go to KX_SCREENSHOT_DIR
// when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "app/TimelineWindows.h"
#include "draw/Widget.h"
#include "edit/EditScene.h"
#include "model/ItemListNode.h"
#include "model/Project.h"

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
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_SCENE);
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
