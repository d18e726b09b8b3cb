// The scene editor's Edit Path tool: knot and segment selection by clicks,
// the knot, tangent and snapped drags with their undo step, a release
// outside, and a locked channel. A target keyed at frames 0, 10 and 20 along
// X is the path; the Front pane shows 10 pixels a unit with the origin in
// its middle.
#include "edit/scene/SceneEditorFixture.h"
#include "support/GeometryAssertions.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/UndoScene.h"
#include "edit/scene/ScenePathEdit.h"
#include "edit/scene/SceneEditorServices.h"
#include "platform/Dialog.h"
#include "platform/MessageQueue.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

class ScenePathEditTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        UseFrontPane();
        scene->SetFrameCount(30);

        target = new Target();
        target->SetName("walker");
        scene->AddElement(target);
        for (int32_t f : {0, 10, 20}) target->SetPositionKeyed(f, {static_cast<float>(f), 0, 0});
        scene->EvaluateAtFrame(0);
        scene->RebuildTrackRows();
        target->SetSelectedTree(true, false, true);
        path = target->FindController("position")->track->pointCurve.get();
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->knotCount, 3);
        editor->SelectTool(SCENE_TOOL_EDIT_PATH, 1);
    }
    // A press at p of the button, moved by (dx, dy) in four steps and released
    // there (or outside the pane); no motion makes it a click.
    void Press(const Point3& p, int dx = 0, int dy = 0, bool releaseOutside = false, int button = 1)
    {
        const auto [x, y] = Pixel(p);
        const uintptr_t held = button == 2 ? plat::MK_MBUTTON : button == 3 ? plat::MK_RBUTTON : plat::MK_LBUTTON;
        const uint32_t up = button == 2 ? plat::WM_MBUTTONUP : button == 3 ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP;
        if (dx || dy)
            for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4, held);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y, held);
        Post(up, releaseOutside ? pane->right + 20 : x + dx, y + dy, 0);
        editor->MouseDown(pane, x, y, button, true);
        // A press that armed no drag leaves its motion unread.
        plat::Message unread;
        while (
            plat::PeekMessage(unread, graphics->GetHwnd(), plat::WM_MOUSEMOVE, plat::WM_MBUTTONUP, plat::PM_REMOVE)) {
        }
    }
    // Where DragPoint takes a value for a drag by (dx, dy) of the left button.
    Point3 Dragged(Point3 p, int dx, int dy) const
    {
        pane->DragPoint(p, static_cast<float>(dx), static_cast<float>(dy), 1);
        return p;
    }
    int StepCount() const
    {
        int n = 0;
        for (UndoObj* u = scene->undoList->head; u; u = u->next)
            if (u->IsCheckpoint() && !static_cast<UndoCheckpoint*>(u)->name.empty()) n++;
        return n;
    }
    std::vector<PKnot> Knots() const { return {path->knots.begin(), path->knots.begin() + path->knotCount}; }
    static void ExpectSameKnots(const std::vector<PKnot>& a, const std::vector<PKnot>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); i++) {
            EXPECT_EQ(a[i].value, b[i].value) << i;
            EXPECT_EQ(a[i].inTangent, b[i].inTangent) << i;
            EXPECT_EQ(a[i].outTangent, b[i].outTangent) << i;
            EXPECT_EQ(a[i].frame, b[i].frame) << i;
        }
    }

    Target* target = nullptr;
    Bezier* path = nullptr;
};

}  // namespace

TEST_F(ScenePathEditTest, AFirstClickSelectsTheKnotAloneAndASecondPressDragsItAsOneUndoableStep)
{
    path->SelectSegment(0);
    path->SelectKnot(2);
    const auto before = Knots();
    // A knot the hover lit is put out by the press.
    PickIdentity lit;
    lit.SetSplineElement(PICK_KNOT, path, nullptr, 1);
    editor->TakeHoverPick(lit);
    ASSERT_TRUE(path->knots[1].highlighted);
    Press({10, 0, 0});
    EXPECT_FALSE(path->knots[1].highlighted);
    EXPECT_TRUE(path->knots[1].selected);
    EXPECT_FALSE(path->knots[2].selected);
    EXPECT_FALSE(path->knots[0].segmentSelected);
    ExpectSameKnots(Knots(), before);
    EXPECT_EQ(StepCount(), 0);

    Press({10, 0, 0}, 20, 30);
    const Point3 moved = Dragged({10, 0, 0}, 20, 30);
    ASSERT_FALSE(Near(moved, {10, 0, 0}));
    EXPECT_TRUE(Near(path->knots[1].value, moved));
    EXPECT_EQ(path->knots[1].frame, 10);
    // The element follows at the key's frame, and between keys the path does.
    scene->EvaluateAtFrame(10);
    EXPECT_TRUE(Near(target->position, moved));
    scene->EvaluateAtFrame(5);
    EXPECT_FALSE(Near(target->position, {5, 0, 0}));
    EXPECT_EQ(NewestStep(scene), "edit path");
    EXPECT_EQ(StepCount(), 1);
    EXPECT_TRUE(scene->modified);
    EXPECT_EQ(frame->status()->leftText, "target: walker");

    Command(CMD_EDIT_UNDO);
    path = target->FindController("position")->track->pointCurve.get();  // the undo put back a copy
    ExpectSameKnots(Knots(), before);
    scene->EvaluateAtFrame(10);
    EXPECT_TRUE(Near(target->position, {10, 0, 0}));
}

TEST_F(ScenePathEditTest, WithGridSnappingTheDraggedKnotStaysOnTheGridAndTheStatusReadsIt)
{
    GridSnap = true;
    GridSpacing = 5.0f;
    path->SelectKnot(1);
    Press({10, 0, 0}, 13, 7);
    const Point3 p = path->knots[1].value;
    for (float c : {p.x, p.y, p.z}) EXPECT_NEAR(std::remainder(c, 5.0f), 0.0f, 1e-4f) << c;
    EXPECT_FALSE(Near(p, {10, 0, 0}));
    char text[128];
    std::snprintf(text, sizeof text, "Position: (%g, %g, %g)", p.x, p.y, p.z);
    EXPECT_EQ(frame->status()->rightText, text);
}

TEST_F(ScenePathEditTest, DraggingAnOutTangentMirrorsTheInTangentOnlyForAlignedKnots)
{
    const struct {
        KnotMode mode;
        bool mirrored;
    } cases[] = {{KnotMode::Smooth, true}, {KnotMode::Limit, true}, {KnotMode::Corner, false}};
    for (const auto& c : cases) {
        path->knots[1].mode = c.mode;
        path->SetOutTangent(1, {0, 5, 0}, false);
        path->SetInTangent(1, {-3, 0, 0}, false);
        path->DeselectAllKnots();
        path->SelectKnot(1);
        Press({10, 5, 0}, 0, -20, false, 3);
        Point3 expected{0, 5, 0};
        pane->DragPoint(expected, 0.0f, -20.0f, 3);
        ASSERT_FALSE(Near(expected, {0, 5, 0}));
        EXPECT_TRUE(Near(path->knots[1].outTangent, expected)) << static_cast<int>(c.mode);
        EXPECT_EQ(path->knots[1].value, (Point3{10, 0, 0}));
        const Point3 in = path->knots[1].inTangent;
        if (c.mirrored) {
            // Opposite the out tangent, scaled by the equal neighbouring spans.
            EXPECT_TRUE(Near(in, expected * -1.0f, 1e-4f)) << static_cast<int>(c.mode);
        } else {
            EXPECT_EQ(in, (Point3{-3, 0, 0}));
        }
        EXPECT_EQ(NewestStep(scene), "edit path");
    }
}

TEST_F(ScenePathEditTest, AMiddleClickDeselectsAKnotOrASegmentAndLeavesTheOtherFlag)
{
    // The middle button acts only when the press picks the element itself.
    FastSelect = true;
    ASSERT_EQ(scene->PickElement(pane, Pixel({10, 0, 0}).first, Pixel({10, 0, 0}).second), target);
    path->SelectKnot(1);
    path->SelectSegment(1);
    path->SelectSegment(0);
    Press({10, 0, 0}, 0, 0, false, 2);
    EXPECT_FALSE(path->knots[1].selected);
    EXPECT_TRUE(path->knots[1].segmentSelected);
    Press({5, 0, 0}, 0, 0, false, 2);
    EXPECT_FALSE(path->knots[0].segmentSelected);
    EXPECT_TRUE(path->knots[1].segmentSelected);
    // A left click on a segment makes it the only thing selected.
    path->SelectKnot(2);
    Press({15, 0, 0});
    EXPECT_TRUE(path->knots[1].segmentSelected);
    EXPECT_FALSE(path->knots[2].selected);
    EXPECT_EQ(StepCount(), 0);
}

TEST_F(ScenePathEditTest, AReleaseOutsideOrALockedChannelLeavesThePathAndRecordsNothing)
{
    path->SelectKnot(1);
    const auto before = Knots();
    Press({10, 0, 0}, 30, 20, true);
    ExpectSameKnots(Knots(), before);
    EXPECT_EQ(StepCount(), 0);
    scene->EvaluateAtFrame(10);
    EXPECT_TRUE(Near(target->position, {10, 0, 0}));

    target->FindController("position")->locked = true;
    Press({10, 0, 0}, 30, 20);
    ExpectSameKnots(Knots(), before);
    EXPECT_EQ(StepCount(), 0);
    // Knots can still be chosen.
    Press({20, 0, 0});
    EXPECT_TRUE(path->knots[2].selected);
    EXPECT_FALSE(path->knots[1].selected);
}

TEST_F(ScenePathEditTest, AnElementWithoutKeysOrNotSelectedIsNotEdited)
{
    auto* plain = new Target();
    plain->SetName("plain");
    plain->SetPositionValue({-20, 0, 0});
    scene->AddElement(plain);
    scene->EvaluateAtFrame(0);
    scene->ClearSelection(false);
    plain->SetSelectedTree(true, false, true);
    Press({-20, 0, 0}, 30, 0);
    EXPECT_TRUE(Near(plain->position, {-20, 0, 0}));
    EXPECT_EQ(plain->FindController("position"), nullptr);
    // The keyed target is not selected: its knots are not touched.
    Press({10, 0, 0});
    EXPECT_FALSE(path->knots[1].selected);
    EXPECT_EQ(StepCount(), 0);
}

// A double click on a key of the path opens the key dialog at that key's
// frame, on a segment the segment dialog, each inside "edit path": a
// confirmed edit is one step; Delete Key followed by Cancel leaves the path
// and the history as they were.
TEST_F(ScenePathEditTest, ADoubleClickOpensTheKeyOrTheSegmentDialog)
{
    using plat::DialogAction;
    InstallSceneEditorServices();  // the key dialogs as the program runs them
    SetDialogResponder(nullptr);
    auto doubleClick = [&](const Point3& p) {
        const auto [x, y] = Pixel(p);
        editor->DoubleClick(pane, x, y, 1);
    };
    const auto before = Knots();
    std::string title, frameShown;
    plat::Headless().QueueDialogActions({DialogAction::Run([&](plat::Dialog& d) {
                                             title = d.GetText(1079);
                                             frameShown = d.GetText(1004);
                                         }),
                                         DialogAction::PressButton(1089), DialogAction::PressButton(2)});
    doubleClick({10, 0, 0});
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_EQ(title, "Edit Key: Position");
    EXPECT_EQ(frameShown, "10");
    path = target->FindController("position")->track->pointCurve.get();
    ExpectSameKnots(Knots(), before);
    EXPECT_EQ(StepCount(), 0);

    plat::Headless().QueueDialogActions({DialogAction::TypeText(1002, "3"), DialogAction::PressButton(1)});
    doubleClick({20, 0, 0});
    path = target->FindController("position")->track->pointCurve.get();
    EXPECT_FLOAT_EQ(path->knots[2].value.y, 3.0f);
    EXPECT_EQ(NewestStep(scene), "edit path");
    EXPECT_EQ(StepCount(), 1);

    plat::Headless().QueueDialogActions({DialogAction::Run([&](plat::Dialog& d) {
                                             EXPECT_EQ(d.GetText(1079), "0");
                                             EXPECT_EQ(d.GetText(1080), "10");
                                         }),
                                         DialogAction::SetCheck(1063), DialogAction::TypeText(1001, "4"),
                                         DialogAction::PressButton(1)});
    doubleClick({5, 0, 0});
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_EQ(path->knots[0].easeOutMode, 3);
    EXPECT_EQ(path->knots[0].easeOutFrames, 4);
    EXPECT_EQ(StepCount(), 2);
    ASSERT_TRUE(scene->undoList->Undo(nullptr));
    path = target->FindController("position")->track->pointCurve.get();
    EXPECT_EQ(path->knots[0].easeOutMode, 0);
}
