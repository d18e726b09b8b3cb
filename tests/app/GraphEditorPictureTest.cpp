// The graph editor painted by the GL drawer off screen over a keyed element:
// the picture is read back, checked at a few pixels and written as a PNG
// that another tool reads (KX_GRAPH_PICTURE names a copy to keep).
#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "app/GraphEditorWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "model/ImageFiles.h"
#include "model/Project.h"

#include "draw/OffscreenDrawerTest.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 640, kHeight = 300;

class GraphEditorPicture : public OffscreenDrawerTest {
protected:
    GraphEditorPicture() : OffscreenDrawerTest(kWidth, kHeight) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        CreateGuiColorSchemes(true);
        savedRate = ProjectSettings.frameRate;
        ProjectSettings.frameRate = 24;
        for (int font : {2, 5, 6}) {
            drawer->CreateFont("Verdana", 12, 0, font == 6 ? 700 : 400, 0);
            drawer->StoreFont(font);
        }
    }
    void TearDown() override
    {
        ProjectSettings.frameRate = savedRate;
        FreeGuiColorSchemes();
        OffscreenDrawerTest::TearDown();
    }
    static uint32_t Packed(const TBBitmap24& image, int x, int y)
    {
        const uint8_t* p = image.Row(y) + 3 * size_t(x);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }
    int32_t savedRate = 30;
};

TEST_F(GraphEditorPicture, KeyedElement)
{
    Scene scene(nullptr, "s");
    scene.SetFrameCount(48);
    auto* e = new Target;
    e->SetName("ball");
    scene.AddElement(e);
    e->selected = 1;
    Controller* position = e->NewChannelController("position", false, nullptr, 0);
    position->SetPointKey(0, {0, 0, 0});
    position->SetPointKey(24, {2, 1, -1});
    position->SetPointKey(47, {0, 0, 0});
    Controller* scale = e->NewChannelController("scale", false, nullptr, 0);
    scale->track->SetKey(0, 1.0f, true);
    scale->track->SetKey(12, 0.5f, true);
    scale->track->SetKey(36, 1.5f, true);
    scale->track->pointCurve->knots[1].graphSelectionMask = 1;
    Controller* orientation = e->NewChannelController("orientation", false, nullptr, 0);
    Quaternion q;
    q.FromAnglesZXY(0.0f, 60.0f, 0.0f);
    orientation->SetRotationKey(0, Quaternion());
    orientation->SetRotationKey(30, q);
    position->selected = scale->selected = true;
    scene.SetCurrentFrame(20, 2, true);

    NewTrackWindow graph(nullptr, nullptr);
    graph.SetRect(0, 0, kWidth, kHeight);
    graph.SetScreen(&scene);
    graph.showAll = true;
    graph.UpdateValueScale();

    drawer->Begin2D(0, 0, kWidth, kHeight);
    drawer->Clear(0xFFFFFF, true, true);
    graph.Draw(drawer.get(), 0);
    drawer->End2D();
    auto picture = ReadPicture();
    ASSERT_TRUE(picture);

    // The label column and the graph area in their entries.
    EXPECT_EQ(Packed(*picture, 60, 120), GuiColor(GC_BUTTON_FACE));
    EXPECT_EQ(Packed(*picture, kWidth - 3, kHeight / 2 + 3), GuiColor(GC_TIMELINE_1));
    // The current-frame line, from 10 above the bottom to the top.
    const int xc = 175 + 21 + int(20 * graph.pixelsPerFrame);
    EXPECT_EQ(Packed(*picture, xc, kHeight - 5), GuiColor(GC_VIEW_OVERLAY));
    // The selected key's large square, on the scale curve at frame 12.
    EXPECT_EQ(Packed(*picture, graph.XOfFrame(12), graph.YOfValue(0.5f)), GuiColor(GC_HIGHLIGHT_TEXT));

    const char* keep = std::getenv("KX_GRAPH_PICTURE");
    const std::string path = keep && *keep ? std::string(keep) : MakeTempFolder() + "/graph-editor.png";
    ASSERT_TRUE(WriteFilePNG(*picture, path, false, 0.0f));
    FILE* identify = popen(("identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(identify, nullptr);
    char answer[64] = {};
    const size_t got = fread(answer, 1, sizeof answer - 1, identify);
    if (pclose(identify) != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
    EXPECT_STREQ(answer, "PNG 640 300");
}

} // namespace
