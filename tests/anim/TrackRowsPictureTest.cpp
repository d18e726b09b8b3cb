// A summary row and three channel rows drawn by the GL drawer off screen: the
// picture is read back pixel by pixel and written as a PNG that another tool
// reads.
#include "anim/tracks/TimelineView.h"
#include "anim/tracks/TrackVariable.h"
#include "model/ImageFiles.h"
#include "model/Project.h"

#include "draw/OffscreenDrawerTest.h"

#include <cstdio>

namespace {

constexpr int kWidth = 400, kHeight = 72;

// The light scheme's row colours.
class LightTimeline : public TimelineView {
public:
    uint32_t RowColour(int entry) const override
    {
        static constexpr uint32_t kRows[8] = {0x999999, 0x666666, 0x7F7F7F, 0xD2D2D2,
                                              0xB2B2B2, 0x000000, 0x666666, 0xBBBB00};
        return entry >= 21 && entry <= 28 ? kRows[entry - 21] : 0;
    }
};

class TrackRowsPicture : public OffscreenDrawerTest {
protected:
    TrackRowsPicture() : OffscreenDrawerTest(kWidth, kHeight) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        previous = theTimelineView.Install(&view);
        savedRate = ProjectSettings.frameRate;
        savedProject = CurrentProject;
        CurrentProject = nullptr;
        ProjectSettings.frameRate = 30;
    }
    void TearDown() override
    {
        ProjectSettings.frameRate = savedRate;
        CurrentProject = savedProject;
        theTimelineView.Install(previous);
        OffscreenDrawerTest::TearDown();
    }
    // The packed colour (0xBBGGRR) of a pixel, y counted from the bottom.
    static uint32_t Packed(const TBBitmap24& image, int x, int y)
    {
        const uint8_t* p = image.Row(y) + 3 * size_t(x);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
    }

    LightTimeline view;
    TimelineView* previous = nullptr;
    int32_t savedRate = 30;
    Project* savedProject = nullptr;
};

TEST_F(TrackRowsPicture, SummaryAndChannelRows)
{
    Track summary(CK_SUMMARY);
    TrackVariable keyed(CK_CURVE, CT_FLOAT), generated(CK_CURVE, CT_FLOAT), ranged(CK_JOINT_ANGLE, CT_FLOAT);
    Track* rows[] = {&summary, &keyed, &generated, &ranged};
    for (int i = 0; i < 4; i++) {
        rows[i]->rowRect = {0, kHeight - 18 * (i + 1), kWidth, kHeight - 18 * i};
        rows[i]->SetLength(45);
        rows[i]->clearBackground = true;
    }
    keyed.parent = &summary;
    for (int32_t f : {0, 10, 20}) keyed.SetKey(f, float(f), true);
    keyed.RebuildKeyFlags();
    keyed.selected = true;
    keyed.selectionStart = 8, keyed.selectionEnd = 12;
    for (int32_t f : {12, 13, 14}) generated.SetFrameFlags(f, FRAME_KEY | FRAME_GENERATED | FRAME_GENERATED_END);
    generated.SetFrameFlags(30, FRAME_KEY);
    ranged.unbound = true;
    ranged.SetFrameFlags(3, FRAME_RANGE_START);
    for (int32_t f : {4, 5}) ranged.SetFrameFlags(f, FRAME_RANGE_INSIDE);
    ranged.SetFrameFlags(6, FRAME_RANGE_END);
    ranged.SetFrameFlags(15, FRAME_RANGE_SINGLE);

    drawer->Begin2D(0, 0, kWidth, kHeight);
    drawer->Clear(0xFFFFFF, true, true);
    for (Track* row : rows) row->DrawRow(drawer.get(), 5, 0);
    drawer->End2D();
    for (Track* row : rows) EXPECT_FALSE(row->changed);

    auto picture = ReadPicture();
    ASSERT_TRUE(picture);
    auto x = [](int f) { return 6 + 8 * f; };
    // Current frame column, unselected (row 2) and selected (row 1).
    EXPECT_EQ(Packed(*picture, x(5) + 4, 22), view.RowColour(22));
    EXPECT_EQ(Packed(*picture, x(5) + 4, 40), view.RowColour(24));
    // The selected range band of the selected row, and the background beside it.
    EXPECT_EQ(Packed(*picture, x(9) + 4, 40), view.RowColour(25));
    EXPECT_EQ(Packed(*picture, x(25) + 4, 40), view.RowColour(21));
    // Key symbols: a normal key, a generated one, and the summary row's copy.
    EXPECT_EQ(Packed(*picture, 10 + 8 * 10, 54 - 5), view.RowColour(26));
    EXPECT_EQ(Packed(*picture, 10 + 8 * 13, 36 - 5), view.RowColour(28));
    EXPECT_EQ(Packed(*picture, 10 + 8 * 20, 72 - 5), 0x000000u);
    // A full tick at frame 30 (one second) runs from the bottom to the top.
    for (int y = 1; y < 17; y++) EXPECT_EQ(Packed(*picture, x(30), 36 + y), view.RowColour(26)) << y;
    // Past the end bar the frame area keeps its background; the margin what Clear left.
    EXPECT_EQ(Packed(*picture, x(45) + 20, 9), view.RowColour(21));
    EXPECT_EQ(Packed(*picture, 2, 9), 0xFFFFFFu);

    const std::string path = MakeTempFolder() + "/track-rows.png";
    ASSERT_TRUE(WriteFilePNG(*picture, path, false, 0.0f));
    FILE* identify = popen(("identify -format '%m %w %h' '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(identify, nullptr);
    char answer[64] = {};
    const size_t got = fread(answer, 1, sizeof answer - 1, identify);
    if (pclose(identify) != 0 || got == 0) GTEST_SKIP() << "identify is not installed";
    EXPECT_STREQ(answer, "PNG 400 72");
}

} // namespace
