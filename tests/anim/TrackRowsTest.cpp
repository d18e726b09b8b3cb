// Track rows on the timeline: heights, hit tests, frames under the pointer,
// selection, and what DrawRow draws (ticks by frame rate, labels, range
// glyphs, key symbols), read from the recording drawer.
#include "anim/tracks/TimelineView.h"
#include "anim/tracks/TrackVariable.h"
#include "model/Project.h"

#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include "foundation/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The track window the rows read: frames 0.., label column 175 wide, and
// row colours that name their entry.
class TestTimeline : public TimelineView {
public:
    bool HasTrackWindow() const override { return true; }
    // Entry 26 gives 0x10001A, so a colour found among the recorded calls tells which entry the
    // row asked for.
    uint32_t RowColour(int entry) const override { return 0x100000u + uint32_t(entry); }
    bool ShowFrameInSeconds() const override { return seconds; }
    // Null until a test sets it. Tests that call DrawRow hand over their drawer directly;
    // RedrawChangedRows is given none, so its test sets this one.
    Draw3D* RowDrawer() const override { return drawer; }
    bool seconds = false;
    Draw3D* drawer = nullptr;
};

// The installed view, the frame rate and the current project are shared by the whole program, so
// each test saves them, runs with its own and puts them back.
class TrackRows : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Far enough right that the visible range does not cut the frames used here; FrameUnderX
        // narrows it to test that limit.
        view.lastVisibleFrame = 1000;
        view.rect = {0, 0, 1200, 200};
        // Install hands back the view it replaces, which TearDown needs to restore.
        previous = theTimelineView.Install(&view);
        savedRate = ProjectSettings.frameRate;
        savedProject = CurrentProject;
        CurrentProject = nullptr;
    }
    void TearDown() override
    {
        // The view is a member of the fixture and dies with it, so it must be uninstalled here or
        // the global would point at a destroyed object.
        theTimelineView.Install(previous);
        ProjectSettings.frameRate = savedRate;
        CurrentProject = savedProject;
        HeadlessTest::TearDown();
    }

    struct Segment {
        int x0, y0, x1, y1;
        uint32_t colour;
        bool operator<(const Segment& o) const
        {
            return std::tie(x0, y0, x1, y1, colour) < std::tie(o.x0, o.y0, o.x1, o.y1, o.colour);
        }
    };
    // The lines drawn, with the colour they were drawn in.
    static std::vector<Segment> Lines(const RecordingDrawer& d)
    {
        // Replays the recorded calls like a pen: the last colour and position are remembered, and
        // each LineTo2D becomes one segment.
        std::vector<Segment> out;
        uint32_t colour = 0;
        int px = 0, py = 0;
        for (const DrawCall& c : d.calls) {
            // Only calls at depth 0 are followed; the others change neither pen nor colour.
            if (c.depth != 0) continue;
            if (c.name == "SetColourRGB") colour = uint32_t(c.args[0]);
            if (c.name == "MoveTo2D") px = int(c.args[0]), py = int(c.args[1]);
            if (c.name == "LineTo2D") {
                out.push_back({px, py, int(c.args[0]), int(c.args[1]), colour});
                // The line's end becomes the new pen position, so a further LineTo2D without a
                // MoveTo2D continues from there.
                px = int(c.args[0]), py = int(c.args[1]);
            }
        }
        return out;
    }
    static bool Has(const std::vector<Segment>& lines, int x0, int y0, int x1, int y1)
    {
        // The ends must match in the order drawn: a line from A to B is not found as B to A.
        // Colour is not compared.
        return std::any_of(lines.begin(), lines.end(), [&](const Segment& s) {
            return s.x0 == x0 && s.y0 == y0 && s.x1 == x1 && s.y1 == y1;
        });
    }
    // x of frame f on a row at left 0 drawn from frame 0.
    static int X(int f) { return 6 + f * 8; }

    TestTimeline view;
    TimelineView* previous = nullptr;
    int32_t savedRate = 30;
    Project* savedProject = nullptr;
};

TEST_F(TrackRows, ListHeights)
{
    TrackVariable a(CK_CURVE, CT_FLOAT), b(CK_CONSTANT, CT_FLOAT), hiddenRow(CK_CURVE, CT_FLOAT);
    TrackVariable child(CK_JOINT_ANGLE, CT_FLOAT);
    Track element(CK_ELEMENT), odd(7);
    hiddenRow.hidden = true;
    element.firstChild = &child;
    a.next = &b;
    b.next = &hiddenRow;
    hiddenRow.next = &element;
    element.next = &odd;
    // The height is that of the whole list from the given row on along next, not of the row alone;
    // an empty list has height 0.
    EXPECT_EQ(Track::GetRowsHeight(&a), 88);
    EXPECT_EQ(Track::GetRowsHeight(nullptr), 0);
    // An expression row counts as a channel row.
    a.expression = true;
    EXPECT_EQ(Track::GetRowsHeight(&a), 88);
}

TEST_F(TrackRows, RowUnderAPoint)
{
    Track element(CK_ELEMENT), after(CK_CURVE);
    TrackVariable child(CK_CURVE, CT_FLOAT);
    // Rectangles are left, bottom, right, top with y growing upwards, so the first row of the list
    // has the highest y.
    element.rowRect = {0, 36, 500, 54};
    child.rowRect = {0, 18, 500, 36};
    after.rowRect = {0, 0, 500, 18};
    element.firstChild = &child;
    element.next = &after;
    EXPECT_EQ(Track::FindRowAtY(&element, 40), &element);
    // The child's rectangle covers y 20, but the children of a row that is not expanded are not
    // searched.
    EXPECT_EQ(Track::FindRowAtY(&element, 20), nullptr); // closed
    element.expanded = true;
    EXPECT_EQ(Track::FindRowAtY(&element, 20), &child);
    // A row owns its bottom edge but not its top: 54 misses the element, while 0 still hits the
    // last row. Neighbours that share an edge therefore never both claim a point.
    EXPECT_EQ(Track::FindRowAtY(&element, 54), nullptr);
    EXPECT_EQ(Track::FindRowAtY(&element, 0), &after);
    after.hidden = true;
    // A hidden row is passed over even though its rectangle still covers the point.
    EXPECT_EQ(Track::FindRowAtY(&element, 0), nullptr);
}

TEST_F(TrackRows, FrameUnderX)
{
    TrackVariable row(CK_CURVE, CT_FLOAT);
    row.SetLength(40);
    view.firstVisibleFrame = 10;
    view.lastVisibleFrame = 35;
    // Frames begin after the label column of 175 pixels and the margin of 6.
    const int left = 175 + 6;
    EXPECT_EQ(row.FrameAtX(left), 10);
    // One pixel into the margin there is no frame, which is reported as -1.
    EXPECT_EQ(row.FrameAtX(left - 1), -1);
    // The last pixel of a column still belongs to its frame: (24 + 7) / 8 = 3, plus the first
    // visible frame 10 gives 13.
    EXPECT_EQ(row.FrameAtX(left + 8 * 3 + 7), 13);
    // The last visible frame itself can still be hit: 10 + 25 = 35.
    EXPECT_EQ(row.FrameAtX(left + 8 * 25), 35);
    EXPECT_EQ(row.FrameAtX(left + 8 * 26), -1); // past the last visible frame
    view.lastVisibleFrame = 100;
    // With the view wide enough the row's length is the limit: 10 + 29 = 39 is the last frame of
    // 40.
    EXPECT_EQ(row.FrameAtX(left + 8 * 29), 39);
    EXPECT_EQ(row.FrameAtX(left + 8 * 30), -1); // past the row's length
}

TEST_F(TrackRows, SelectingFollowingRows)
{
    Track scene(CK_SUMMARY), element(CK_ELEMENT), second(CK_ELEMENT);
    TrackVariable c1(CK_CURVE, CT_FLOAT), c2(CK_CONSTANT, CT_FLOAT), c3(CK_JOINT_ANGLE, CT_FLOAT),
        expr(CK_CURVE, CT_FLOAT), last(CK_CURVE, CT_FLOAT);
    expr.expression = true;
    std::vector<Track*> rows = {&scene, &element, &c1, &c2, &c3, &expr, &second, &last};
    // Links the rows in the order of the vector, so an index below is also the place in the list.
    for (size_t i = 0; i + 1 < rows.size(); i++) rows[i]->next = rows[i + 1];

    // The second argument passes the selection on to the rows that follow. From an element it
    // covers its channels at 2 to 4; the second element and the row after it stay unselected.
    EXPECT_TRUE(element.SetSelected(true, true));
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(rows[i]->selected, i >= 1 && i <= 4) << i; // stops at the expression row
    // Only rows whose state really changed are marked for redrawing, so the expression row stays
    // unmarked.
    EXPECT_TRUE(c1.changed);
    EXPECT_FALSE(expr.changed);
    // Everything reached is already selected, and the result is true only when something changed.
    EXPECT_FALSE(element.SetSelected(true, true));

    // From the summary row the selection runs through the whole list; neither the expression row
    // nor the second element stops it.
    EXPECT_TRUE(scene.SetSelected(true, true));
    for (Track* row : rows) EXPECT_TRUE(row->selected);
    EXPECT_TRUE(c1.SetSelected(false, true)); // channels pass nothing on
    EXPECT_TRUE(c2.selected);
}

TEST_F(TrackRows, SelectionRangeCountsChangedRows)
{
    Track a(CK_SUMMARY), b(CK_CURVE), c(CK_CURVE);
    a.next = &b;
    b.next = &c;
    // c already holds the range that is set below, so only a and b change and the count is 2.
    c.selectionStart = 3, c.selectionEnd = 8;
    EXPECT_EQ(a.SetSelectionRange(3, 8), 2);
    EXPECT_TRUE(a.changed);
    // A row that keeps its range is not marked for redrawing.
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(a.SetSelectionRange(3, 8), 0);
    // The walk starts at the row it is called on: b and c change, and a is not touched.
    EXPECT_EQ(b.SetSelectionRange(-1, -1), 2);
}

TEST_F(TrackRows, TicksByFrameRate)
{
    struct Case {
        int32_t rate;
        int32_t period;  // of the 7-pixel ticks; 0: none
    } cases[] = {{25, 5}, {30, 6}, {12, 3}, {15, 5}, {7, 0}, {20, 5}, {18, 6}, {10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ProjectSettings.frameRate = c.rate;
        TrackVariable row(CK_CURVE, CT_FLOAT);
        row.rowRect = {0, 0, 800, 18};
        row.SetLength(100);
        RecordingDrawer d;
        row.DrawRow(&d, 0, 0);
        std::set<int> full, seven, three;
        for (const Segment& s : Lines(d)) {
            // Keeps only vertical lines that reach the row's top at the left edge of a frame
            // column; the bottom line and other strokes drop out.
            if (s.x0 != s.x1 || s.y1 != 18 || (s.x0 - 6) % 8 != 0) continue;
            const int f = (s.x0 - 6) / 8;
            // The start height tells the kind of tick: 0 is full height, 18 - 7 = 11 a 7-pixel
            // tick and 18 - 3 = 15 a 3-pixel one.
            if (s.y0 == 0) full.insert(f);
            if (s.y0 == 18 - 7) seven.insert(f);
            if (s.y0 == 18 - 3) three.insert(f);
        }
        // Stops before frame 100, because the end bar has a full-height line at X(length), where
        // it would pass for a tick.
        for (int f = 0; f < 100; f++) {
            const bool second = f % c.rate == 0;
            // A whole second wins over the period: at rate 25 with period 5, frame 20 gets 7
            // pixels, frame 25 the full height and frame 26 just 3.
            const bool minor = !second && c.period > 0 && f % c.period == 0;
            EXPECT_EQ(full.count(f) == 1, second) << f;
            EXPECT_EQ(seven.count(f) == 1, minor) << f;
            EXPECT_EQ(three.count(f) == 1, !second && !minor) << f;
        }
    }
}

TEST_F(TrackRows, TicksAt24FramesASecond)
{
    ProjectSettings.frameRate = 24;
    TrackVariable row(CK_CURVE, CT_FLOAT);
    row.rowRect = {0, 0, 800, 18};
    row.SetLength(50);
    RecordingDrawer d;
    row.DrawRow(&d, 0, 0);
    std::map<int, int> height;
    // Lines from the very bottom are left out, so the map holds neither whole seconds nor the end
    // bar.
    for (const Segment& s : Lines(d))
        if (s.x0 == s.x1 && s.y1 == 18 && (s.x0 - 6) % 8 == 0 && s.y0 > 0) height[(s.x0 - 6) / 8] = 18 - s.y0;
    // At 24 frames a second the ticks have more levels: 3 pixels by default, 5 at multiples of 3,
    // 7 at multiples of 6 and 9 at the half second, frame 12. Entry 0 belongs to frame 1.
    const int expected[] = {3, 3, 5, 3, 3, 7, 3, 3, 5, 3, 3, 9, 3, 3, 5, 3, 3, 7, 3, 3, 5, 3, 3};
    for (int f = 1; f < 24; f++) EXPECT_EQ(height[f], expected[f - 1]) << f;
    // Frame 24 is a whole second with a full-height tick, which the filter above skipped.
    EXPECT_EQ(height.count(24), 0u);
}

TEST_F(TrackRows, SceneSummaryRowLabelsItsSeconds)
{
    ProjectSettings.frameRate = 25;
    for (bool seconds : {false, true}) {
        SCOPED_TRACE(seconds);
        view.seconds = seconds;
        Track row(CK_SUMMARY);
        // 640 pixels less the margin hold frames 0 to 79, so at 25 frames a second the labels fall
        // on 0, 25, 50 and 75.
        row.rowRect = {0, 0, 8 * 80, 18};
        // Long enough that the second drawing, which starts at frame 2000, still has frames to
        // show.
        row.SetLength(2100);
        RecordingDrawer d;
        row.DrawRow(&d, 0, 0);
        std::vector<std::string> labels;
        for (const DrawCall& c : d.Calls("DrawText")) labels.push_back(c.text);
        const std::vector<std::string> expected =
            seconds ? std::vector<std::string>{FormatSeconds(0, 1), FormatSeconds(1, 1), FormatSeconds(2, 1),
                                               FormatSeconds(3, 1)}
                    : std::vector<std::string>{"0", "25", "50", "75"};
        EXPECT_EQ(labels, expected);
        const auto at = d.Calls("SetRasterPos2D");
        ASSERT_EQ(at.size(), 4u);
        // A label stands 2 pixels right of its tick and 1 above the row's bottom: 206 + 2 = 208
        // for frame 25.
        EXPECT_EQ(at[1].args, (std::vector<double>{double(X(25) + 2), 1.0}));
        EXPECT_EQ(d.Calls("SelectFont").front().args[0], 2.0);

        // Far along, thousands are grouped.
        RecordingDrawer far;
        // The last argument is the first frame drawn. 2000 is a multiple of 25, so the first label
        // is its own.
        row.DrawRow(&far, 0, 2000);
        if (!seconds) {
            EXPECT_EQ(far.Calls("DrawText").front().text, "2,000");
        }
    }
    EXPECT_EQ(FormatSeconds(1, 1), ":01");
}

TEST_F(TrackRows, SequenceRangeGlyphs)
{
    TrackVariable row(CK_CURVE, CT_FLOAT);
    row.rowRect = {0, 0, 800, 18};
    row.SetLength(40);
    row.SetFrameFlags(3, FRAME_RANGE_START);
    row.SetFrameFlags(4, FRAME_RANGE_INSIDE);
    row.SetFrameFlags(5, FRAME_RANGE_INSIDE);
    row.SetFrameFlags(6, FRAME_RANGE_END);
    row.SetFrameFlags(12, FRAME_RANGE_SINGLE);
    RecordingDrawer d;
    row.DrawRow(&d, 0, 0);
    const auto lines = Lines(d);
    // The glyphs are centred at height 6 and reach 4 pixels up and down.
    const int yc = 6, low = 2, high = 10;
    // The glyph's reference point lies 6 pixels into the column, 2 further right than the centre
    // of a key symbol.
    auto xk = [](int f) { return X(f) + 6; };
    // A range opens with an arrowhead pointing left: its tip is 4 pixels left of the reference
    // point and its two arms run back to it.
    EXPECT_TRUE(Has(lines, xk(3) - 4, yc, xk(3), low));
    EXPECT_TRUE(Has(lines, xk(3) - 4, yc, xk(3), high));
    // Frames inside carry a dash of 5 pixels at the arrow tips' height.
    for (int f : {4, 5}) EXPECT_TRUE(Has(lines, xk(f) - 4, yc, xk(f) + 1, yc)) << f;
    EXPECT_FALSE(Has(lines, xk(3) - 4, yc, xk(3) + 1, yc));
    // The closing arrowhead mirrors the first, with its tip on the reference point and its arms
    // running left.
    EXPECT_TRUE(Has(lines, xk(6), yc, xk(6) - 4, low));
    EXPECT_TRUE(Has(lines, xk(6), yc, xk(6) - 4, high));
    // A range of one frame needs both arrowheads in a single column, so their tips move apart to 5
    // pixels left and 2 pixels right of the reference point.
    EXPECT_TRUE(Has(lines, xk(12) - 5, yc, xk(12) - 1, low));
    EXPECT_TRUE(Has(lines, xk(12) - 5, yc, xk(12) - 1, high));
    EXPECT_TRUE(Has(lines, xk(12) + 2, yc, xk(12) - 2, low));
    EXPECT_TRUE(Has(lines, xk(12) + 2, yc, xk(12) - 2, high));
    const size_t glyphLines = size_t(std::count_if(lines.begin(), lines.end(), [](const Segment& s) {
        // Glyph strokes start at height 6 and ticks do not, so the start height alone separates
        // them.
        return s.y0 == 6;
    }));
    // Start 2, two inside frames with 1 each, end 2, single 4: ten strokes and no extra ones.
    EXPECT_EQ(glyphLines, 2u + 2u + 2u + 4u);
}

TEST_F(TrackRows, KeySymbolsColoursAndJoins)
{
    TrackVariable row(CK_CURVE, CT_FLOAT);
    row.rowRect = {0, 0, 800, 18};
    row.SetLength(40);
    row.SetFrameFlags(2, FRAME_KEY);
    row.SetFrameFlags(7, FRAME_KEY | FRAME_GENERATED | FRAME_GENERATED_END);
    row.SetFrameFlags(8, FRAME_KEY | FRAME_GENERATED | FRAME_GENERATED_END);
    row.SetFrameFlags(20, FRAME_KEY);
    // Set so that the check after drawing proves DrawRow cleared it.
    row.changed = true;
    RecordingDrawer d;
    row.DrawRow(&d, 0, 0);
    EXPECT_FALSE(row.changed);

    // Each key's symbol in its colour.
    std::vector<std::pair<int, uint32_t>> marks;
    uint32_t colour = 0;
    for (const DrawCall& c : d.calls) {
        if (c.depth != 0) continue;
        if (c.name == "SetColourRGB") colour = uint32_t(c.args[0]);
        if (c.name == "DrawPointMark") {
            // Symbols of a channel row sit 5 pixels below its top, at 13.
            EXPECT_EQ(c.args[1], 18 - 5);
            marks.push_back({int(c.args[0]), colour});
        }
    }
    // The middle of the frame column: the margin of 6 plus half of 8.
    auto xk = [](int f) { return 10 + f * 8; };
    const uint32_t normal = view.RowColour(26), generated = view.RowColour(28);
    EXPECT_EQ(marks, (std::vector<std::pair<int, uint32_t>>{
                         {xk(2), normal}, {xk(7), generated}, {xk(8), generated}, {xk(20), normal}}));
    // Joined from the key before each end-bit key, at the symbols' height.
    const auto lines = Lines(d);
    EXPECT_TRUE(Has(lines, xk(2), 13, xk(7), 13));
    EXPECT_TRUE(Has(lines, xk(7), 13, xk(8), 13));
    // The line from 8 reaches 20 although frame 20 carries only the plain key flag. With 2 to 7
    // and 7 to 8 that makes three joins.
    EXPECT_TRUE(Has(lines, xk(8), 13, xk(20), 13));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Segment& s) { return s.y0 == 13 && s.y1 == 13; }),
              3);

    // An unbound row draws in entry 27.
    row.unbound = true;
    RecordingDrawer u;
    row.DrawRow(&u, 0, 0);
    bool sawUnbound = false;
    // The row's other strokes have colours of their own, so it is enough that entry 27 is set
    // once.
    for (const DrawCall& c : u.Calls("SetColourRGB")) sawUnbound |= uint32_t(c.args[0]) == view.RowColour(27);
    EXPECT_TRUE(sawUnbound);
}

TEST_F(TrackRows, BandsEndBarAndClipping)
{
    TrackVariable row(CK_CURVE, CT_FLOAT);
    row.rowRect = {100, 20, 900, 38};
    row.SetLength(30);
    row.selectionStart = 4, row.selectionEnd = 6;
    row.clearBackground = true;
    RecordingDrawer d;
    d.SetClipRect({0, 0, 1000, 30}); // cuts the row's top
    // Setting the clip was itself recorded; dropping it leaves only DrawRow's own calls for the
    // clip count below.
    d.ClearCalls();
    row.DrawRow(&d, 2, 0);
    // The request to clear holds for one drawing and is used up by it.
    EXPECT_FALSE(row.clearBackground);
    const auto fills = d.Calls("FillRect2D");
    ASSERT_EQ(fills.size(), 3u);
    const int x0 = 106;
    // The order is background, selection band, current frame, so later fills cover earlier ones.
    // The background starts after the margin at 106, and its top is the clip's 30 rather than the
    // row's 38.
    EXPECT_EQ(fills[0].args, (std::vector<double>{106, 20, 900, 30}));
    // The band includes its last frame and one pixel more: from 106 + 32 = 138 to 106 + 48 + 9 =
    // 163.
    EXPECT_EQ(fills[1].args, (std::vector<double>{double(x0 + 4 * 8), 20, double(x0 + 6 * 8 + 9), 30}));
    EXPECT_EQ(fills[2].args, (std::vector<double>{double(x0 + 2 * 8), 20, double(x0 + 2 * 8 + 9), 30}));
    const auto lines = Lines(d);
    const int xe = x0 + 30 * 8;
    // The end bar is one line, a gap and two lines at 346, 348 and 349. Unlike the fills, its
    // lines are issued up to the row's full top at 38.
    for (int x : {xe, xe + 2, xe + 3}) EXPECT_TRUE(Has(lines, x, 20, x, 38)) << x;
    EXPECT_TRUE(Has(lines, 100, 20, 900, 20));
    const auto clips = d.Calls("SetClipRect");
    ASSERT_EQ(clips.size(), 2u);
    // Drawing is limited to the frame area cut with the clip it found, and the second call puts
    // that clip back for the next row.
    EXPECT_EQ(clips[0].args, (std::vector<double>{106, 20, 900, 30}));
    EXPECT_EQ(clips[1].args, (std::vector<double>{0, 0, 1000, 30}));

    // A row above the clip and a hidden row draw nothing.
    RecordingDrawer outside;
    // The clip's top at 10 lies below the row's bottom at 20, so nothing overlaps.
    outside.SetClipRect({0, 0, 1000, 10});
    outside.ClearCalls();
    row.DrawRow(&outside, 0, 0);
    row.hidden = true;
    RecordingDrawer none;
    row.DrawRow(&none, 0, 0);
    EXPECT_EQ(outside.Count("LineTo2D") + none.Count("LineTo2D"), 0);
}

TEST_F(TrackRows, ElementAndConstantRows)
{
    ProjectSettings.frameRate = 10;
    Track element(CK_ELEMENT);
    element.rowRect = {0, 0, 400, 18};
    element.SetLength(30);
    element.startFrame = 5;
    // SetLength has already sized the bytes, so frame 8 can be written directly.
    element.frameFlags[8] = FRAME_KEY;
    RecordingDrawer d;
    element.DrawRow(&d, 0, 0);
    const auto lines = Lines(d);
    // The start bar mirrors the end bar: two lines, a gap and one line at the left edge of the
    // start frame, here 43, 44 and 46.
    for (int x : {X(5) - 3, X(5) - 2, X(5)}) EXPECT_TRUE(Has(lines, x, 0, x, 18)) << x;
    EXPECT_TRUE(Has(lines, X(10), 0, X(10), 18));
    // From the start frame on, an element row has a dash at mid-height in its columns, from 2 to 6
    // pixels in.
    EXPECT_TRUE(Has(lines, X(6) + 2, 9, X(6) + 6, 9));
    EXPECT_FALSE(Has(lines, X(4) + 2, 9, X(4) + 6, 9)); // before the start frame
    ASSERT_EQ(d.Count("DrawPointMark"), 1);
    // An element's key sits at mid-height 9, not 5 pixels below the top as on a channel row: x is
    // 6 + 64 + 4 = 74.
    EXPECT_EQ(d.Calls("DrawPointMark")[0].args, (std::vector<double>{double(X(8) + 4), 9}));

    TrackVariable constant(CK_CONSTANT, CT_FLOAT);
    constant.rowRect = {0, 0, 400, 18};
    constant.SetLength(12);
    RecordingDrawer c;
    constant.DrawRow(&c, 0, 0);
    const auto bar = Lines(c);
    // One bottom line and the three lines of the end bar leave no room for ticks in the count: a
    // constant row has none.
    EXPECT_EQ(bar.size(), 4u); // the bottom line and the end bar
    EXPECT_TRUE(Has(bar, X(12), 0, X(12), 18));
}

TEST_F(TrackRows, RedrawChangedRowsDrawsOnlyChangedRowsOfTheList)
{
    RecordingDrawer d;
    view.drawer = &d;
    TrackVariable a(CK_CURVE, CT_FLOAT), b(CK_CURVE, CT_FLOAT), child(CK_CURVE, CT_FLOAT);
    Track element(CK_ELEMENT);
    a.rowRect = {0, 54, 400, 72};
    b.rowRect = {0, 36, 400, 54};
    element.rowRect = {0, 18, 400, 36};
    child.rowRect = {0, 0, 400, 18};
    a.next = &b;
    b.next = &element;
    element.firstChild = &child;
    a.changed = element.changed = child.changed = true;
    b.changed = false;
    Track::RedrawChangedRows(&a);
    EXPECT_FALSE(a.changed);
    EXPECT_FALSE(element.changed);
    // The walk follows next and does not go down to children, so the child keeps its flag.
    EXPECT_TRUE(child.changed);
    // The whole walk shares one Begin2D and End2D pair, however many rows it draws.
    EXPECT_EQ(d.Count("Begin2D"), 1);
    EXPECT_EQ(d.Count("End2D"), 1);
    // Rows b and child drew nothing: every bottom line is a's or element's.
    for (const Segment& s : Lines(d)) {
        // Bottom lines are the horizontal ones from x 0. One at 36 would come from b and one at 0
        // from the child.
        if (s.y0 == s.y1 && s.x0 == 0) {
            EXPECT_TRUE(s.y0 == 54 || s.y0 == 18) << s.y0;
        }
    }

    // Without a track window nothing is drawn.
    theTimelineView.Install(nullptr);
    a.changed = true;
    Track::RedrawChangedRows(&a);
    // The flag survives, so the row still counts as changed once a window is there.
    EXPECT_TRUE(a.changed);
}

} // namespace
