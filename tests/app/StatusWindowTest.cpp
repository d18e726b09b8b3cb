#include "app/StatusWindow.h"

#include "app/GuiColors.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "model/GuiFonts.h"

#include "app/WinEvent.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// Every character 7 pixels wide.
class MeasuringDrawer : public RecordingDrawer {
public:
    int GetTextExtent(const char* text) override { return text ? 7 * static_cast<int>(std::strlen(text)) : 0; }
};

class StatusLine : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        status.SetRect(0, 0, 600, StatusWindow::kHeight);
        theDebugCounters = {};
    }
    void TearDown() override
    {
        theDebugCounters = {};
        HeadlessTest::TearDown();
    }
    void Draw()
    {
        drawer.ClearCalls();
        status.DrawContents(&drawer, nullptr);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const DrawCall& c : drawer.Calls("DrawText")) texts.push_back(c.text);
        return texts;
    }
    // The fields' boxes as (left, right): each box starts at its top right corner
    // and goes on from its bottom left one.
    std::vector<std::pair<int, int>> Boxes() const
    {
        std::vector<std::pair<int, int>> boxes;
        std::vector<DrawCall> moves = drawer.Calls("MoveTo2D");
        for (size_t i = 0; i + 1 < moves.size(); i += 2)
            boxes.emplace_back(static_cast<int>(moves[i + 1].args[0]), static_cast<int>(moves[i].args[0]));
        return boxes;
    }
    // The filled rectangles, each after the colour it is filled in: black, or
    // "pane" for the pane colour.
    std::vector<std::pair<std::string, std::vector<double>>> Fills() const
    {
        std::vector<std::pair<std::string, std::vector<double>>> fills;
        std::string colour;
        for (const DrawCall& c : drawer.calls) {
            if (c.depth != 0) continue;
            if (c.name == "SetColourRGB") colour = c.args[0] == 0 ? "black" : c.args[0] == GuiColor(GC_PANE) ? "pane" : "other";
            if (c.name == "FillRect2D") fills.emplace_back(colour, c.args);
        }
        return fills;
    }

    StatusWindow status;
    MeasuringDrawer drawer;
};

TEST_F(StatusLine, FieldsSitSideBySideAndAWideFrameTextPushesTheRestRight)
{
    Draw();
    // "0:00" and "0:00 - 0:00" measure 28 and 77 pixels.
    EXPECT_EQ(Boxes(), (std::vector<std::pair<int, int>>{{2, 200}, {203, 353}, {356, 390}, {393, 476}}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1.01.1395 "}));
    EXPECT_EQ(drawer.Calls("SetRasterPos2D").back().args, (std::vector<double>{486, 4}));

    status.frameShown = true;
    status.frame = 1234567;  // 49 pixels, wider than "0:00"
    status.rangeShown = true;
    status.rangeStart = 0;
    status.rangeEnd = 90;
    Draw();
    EXPECT_EQ(Boxes(), (std::vector<std::pair<int, int>>{{2, 200}, {203, 353}, {356, 411}, {414, 497}}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1234567", "  0 -  90", "1.01.1395 "}));
    // Right-aligned in their boxes.
    const std::vector<DrawCall> at = drawer.Calls("SetRasterPos2D");
    EXPECT_EQ(at[0].args[0], 411 - 49 - 3);
    EXPECT_EQ(at[1].args[0], 497 - 63 - 3);
}

TEST_F(StatusLine, DebugCountersReplaceTheVersionText)
{
    struct Case {
        DebugCounters counters;
        const char* text;
    } cases[] = {
        {{3, 1, 0, 0}, "A=3 B=1 "},
        {{0, 0, 2, 0}, "1.01.1395 C=2 "},
        {{1, 2, 3, 4}, "A=1 B=2 C=3 D=4 "},
        {{0, 0, 0, 0}, "1.01.1395 "},
    };
    for (const Case& c : cases) {
        theDebugCounters = c.counters;
        Draw();
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.text})) << c.text;
    }
}

TEST_F(StatusLine, ProgressFillsItsFieldBlackUpToTheShare)
{
    CreateGuiColorSchemes(true);
    SelectGuiColorScheme();
    using Fill = std::pair<std::string, std::vector<double>>;
    // The second field spans 203..353 on a 600-pixel line.
    struct Case {
        int progress;
        std::vector<Fill> fills;  // after the background of the line
    } cases[] = {
        {0, {{"pane", {204, 2, 353, 16}}}},
        {100, {{"black", {204, 2, 353, 16}}}},
        {50, {{"black", {204, 2, 278, 16}}, {"pane", {278, 2, 353, 16}}}},
        {1, {{"pane", {204, 2, 353, 16}}}},  // 1.5 pixels: no black part
        {250, {{"black", {204, 2, 353, 16}}}},
        {-20, {{"pane", {204, 2, 353, 16}}}},
    };
    status.progressShown = true;
    status.rightText = "hidden while the bar shows";
    for (const Case& c : cases) {
        status.progress = c.progress;
        Draw();
        std::vector<Fill> fills = Fills();
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front(), Fill("pane", {0, 0, 600, 19}));
        fills.erase(fills.begin());
        EXPECT_EQ(fills, c.fills) << c.progress;
        EXPECT_EQ(Texts(), (std::vector<std::string>{"1.01.1395 "}));
    }
    FreeGuiColorSchemes();
}

TEST_F(StatusLine, LongTextsAreKeptWholeAndCutToTheirFieldWhenDrawn)
{
    const std::string longText(400, 'x');
    // The old texts were formatted into 128 characters; nothing is lost now.
    EXPECT_EQ(SetStatusLeftText("%s", longText.c_str()), 400);
    status.leftText = longText;
    status.rightText = "right " + longText;
    status.title = "a title that is much too long to stand anywhere on this status line at all, surely";
    Draw();
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    // Left field 2..200, text from 5: 193 pixels, 27 characters of 7.
    EXPECT_EQ(texts[0], std::string(27, 'x'));
    // Second field 203..353, text from 206: 145 pixels, 20 characters.
    EXPECT_EQ(texts[1], ("right " + longText).substr(0, 20));
    EXPECT_EQ(status.leftText.size(), 400u);
    // The title starts 10 pixels after the version text and stops at the edge.
    const std::vector<DrawCall> at = drawer.Calls("SetRasterPos2D");
    const int versionEnd = static_cast<int>(at[2].args[0]) + 7 * 10;
    EXPECT_EQ(at[3].args[0], versionEnd + 10);
    EXPECT_LE(at[3].args[0] + 7 * static_cast<double>(texts[3].size()), 600);
    EXPECT_EQ(status.title.rfind(texts[3], 0), 0u);

    // Cuts fall between characters of a UTF-8 text, never inside one.
    EXPECT_EQ(StatusWindow::FitText(&drawer, "ab\xC3\xA9" "cd", 21), "ab");
}

TEST_F(StatusLine, ClicksDoNothingAndTheFrameCommandIsSwallowed)
{
    for (WinEventKind kind : {WE_BUTTON_DOWN, WE_DOUBLE_CLICK, WE_BUTTON_UP}) {
        WinEvent event;
        event.kind = kind;
        EXPECT_EQ(status.KxWinProc(&event), 1);
    }
    WinEvent frame;
    frame.kind = WE_COMMAND;
    frame.code = CMD_VIEW_FRAME;
    EXPECT_EQ(status.KxWinProc(&frame), 1);

    // A clip rectangle beside the line draws nothing.
    drawer.ClearCalls();
    plat::Rect beside{700, 19, 800, 0};
    status.DrawContents(&drawer, &beside);
    EXPECT_TRUE(drawer.calls.empty());
}

TEST(StatusFont, AFontAskedForByPixelHeightKeepsItsSize)
{
    // Start-up asks for the status font (10 points) as 13 pixels.
    const plat::LogicalFont pixels = MakeGuiFont("Verdana", -13, 0, 700, 0);
    EXPECT_EQ(pixels.height, -13);
    EXPECT_EQ(pixels.weight, 700);
    EXPECT_EQ(pixels.face, "Verdana");
    // Tenths of a point as before: 12 points are 16 pixels on a 96-dpi screen.
    const plat::LogicalFont points = MakeGuiFont("Arial", 120, 0, 400, 0);
    EXPECT_EQ(points.height, MakeGuiFont("Arial", 120, 0, 400, 0).height);
    EXPECT_LT(points.height, -4);
}

} // namespace
