// Key editing in the graph editor: picking on the drawn shapes, the
// selection clicks, drags of values, tangents, rotations and booleans through
// the headless drag loop with their undo steps, phoneme keys, and the key
// dialogs of double clicks.
#include "anim/scene/FigureElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/Controller.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "model/Project.h"
#include "support/Headless.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

class GraphKeys : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = MakePaneTestFrame();
        keptSettings = theSettings;
        keptFrameRate = ProjectSettings.frameRate;
        ProjectSettings.frameRate = 30;
        project = std::make_unique<Project>();
        scene = std::make_unique<Scene>(project.get(), "s");
        element = new Target;
        element->SetName("e");
        scene->AddElement(element);
        element->selected = 1;
        position = element->NewChannelController("position", false, nullptr, 0);
        scale = element->NewChannelController("scale", false, nullptr, 0);
    }
    void TearDown() override
    {
        DrainQueue();
        graph.reset();
        scene.reset();
        project.reset();
        theSettings = keptSettings;
        ProjectSettings.frameRate = keptFrameRate;
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        HeadlessTest::TearDown();
    }
    // The graph, 601 x 300, over the scene's 30 frames; the rows of the
    // selected controllers are selected.
    void MakeGraph(int32_t frames = 30)
    {
        scene->SetFrameCount(frames);
        Window* window = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 601, 300}, true);
        graph = std::make_unique<NewTrackWindow>(window, frame.get());
        SetWindowValue(window, 0, reinterpret_cast<intptr_t>(graph.get()));
        graph->SetRect(0, 0, 601, 300);
        graph->SetScreen(scene.get());
    }
    // Moves with the left button held, then the release at the last point.
    void Script(std::vector<std::pair<int, int>> moves)
    {
        Window* w = graph->GetHwnd();
        for (auto [x, y] : moves) PostMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(x, graph->height - 1 - y));
        PostMessage(w, WM_LBUTTONUP, 0, MakeLParam(moves.back().first, graph->height - 1 - moves.back().second));
    }
    // A left press on (x, y) dragged by (dx, dy) and released there.
    void Drag(int x, int y, int dx, int dy)
    {
        Script({{x + dx / 2, y + dy / 2}, {x + dx, y + dy}});
        graph->ClickGraph(x, y, 1);
    }
    int KeyX(int32_t f) const { return graph->XOfFrame(f); }
    int KeyY(float v) const { return graph->YOfValue(v); }
    // Selects the key at the frame on the row by a left click on its value point.
    void Pick(int32_t f, float v) { graph->ClickGraph(KeyX(f), KeyY(v), 1); }
    UndoList& History() { return *scene->undoList; }
    bool AtHead() { return History().current == History().head; }

    std::unique_ptr<FrameWindow> frame;
    AppSettings keptSettings;
    int32_t keptFrameRate = 30;
    std::unique_ptr<Project> project;
    std::unique_ptr<Scene> scene;
    Target* element = nullptr;
    std::unique_ptr<NewTrackWindow> graph;
    Controller* position = nullptr;
    Controller* scale = nullptr;
};

// A key dialog that sets the key's value to 7 and answers OK, or cancels.
class FakeKeyDialog : public ControllerKeyDialogs {
public:
    int32_t Run(const char*, Element*, Scene*, Controller* controller, int32_t frame) override
    {
        runs++;
        if (!accept) return 0;
        controller->track->SetKey(frame, 7.0f, true);
        return 1;
    }
    bool accept = false;
    int runs = 0;
};

} // namespace

TEST(GraphKeyGeometry, PointNearSegment)
{
    struct Case {
        int ax, ay, bx, by, px, py;
        bool near;
    } cases[] = {
        {0, 0, 30, 0, 15, 4, true},    {0, 0, 30, 0, 15, 5, false},  // 4 pixels off, 5 off
        {0, 0, 30, 0, -1, 0, false},   {0, 0, 30, 0, 31, 0, false},  // beyond the ends
        {0, 0, 30, 30, 15, 18, true},  {5, 5, 5, 5, 5, 5, false},    // no length
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointNearSegment(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.near) << c.px << "," << c.py;
}

TEST_F(GraphKeys, PickingFollowsTheDrawnShapesAndTheSelection)
{
    scale->track->SetKey(0, 0.0f, true);
    scale->track->SetKey(10, 1.0f, true);
    scale->track->SetKey(11, 1.0f, true);  // within 3 pixels of key 10
    scale->track->SetKey(29, 0.0f, true);
    scale->selected = true;
    MakeGraph(300);
    ASSERT_LT(KeyX(11) - KeyX(10), 3);
    Bezier& curve = *scale->track->pointCurve;
    const auto slopes = NewTrackWindow::GetKnotSlopes(curve, 1);
    const auto h = graph->GetHandlePoints(10, slopes.inSlope, slopes.value, slopes.second, slopes.outSlope, 0);

    // The handle end of an unselected key picks nothing; of two unselected
    // keys on one spot the earlier is picked.
    GraphKeyHit hit;
    EXPECT_FALSE(graph->HitTestKeys(h.outEndX, h.outEndY, hit));
    ASSERT_TRUE(graph->HitTestKeys(KeyX(10), KeyY(1.0f), hit));
    EXPECT_EQ(hit.index, 1);
    EXPECT_EQ(hit.part, 0);

    // A right click adds the key picked there; of a selected and an
    // unselected key on one spot the selected one is picked.
    graph->ClickGraph(KeyX(11), KeyY(1.0f), 3);
    EXPECT_EQ(curve.knots[1].graphSelectionMask, 1u);
    EXPECT_TRUE(curve.knots[1].selected);
    curve.knots[1].graphSelectionMask = 0;
    curve.knots[2].graphSelectionMask = 1;
    ASSERT_TRUE(graph->HitTestKeys(KeyX(10), KeyY(1.0f), hit));
    EXPECT_EQ(hit.index, 2);

    // A left click on key 1's value point selects it alone; its handle
    // ends are then hit spots.
    Pick(0, 0.0f);
    EXPECT_EQ(curve.knots[0].graphSelectionMask, 1u);
    EXPECT_TRUE(curve.knots[0].selected);
    EXPECT_EQ(curve.knots[2].graphSelectionMask, 0u);
    const auto s0 = NewTrackWindow::GetKnotSlopes(curve, 0);
    const auto h0 = graph->GetHandlePoints(0, s0.inSlope, s0.value, s0.second, s0.outSlope, 0);
    ASSERT_TRUE(graph->HitTestKeys(h0.outEndX, h0.outEndY, hit));
    EXPECT_EQ(hit.part, 2);

    // A right click on a selected key does nothing; a middle click drops
    // the component and, with none left, the selected flag.
    graph->ClickGraph(KeyX(0), KeyY(0.0f), 3);
    EXPECT_EQ(curve.knots[0].graphSelectionMask, 1u);
    graph->ClickGraph(KeyX(0), KeyY(0.0f), 2);
    EXPECT_EQ(curve.knots[0].graphSelectionMask, 0u);
    EXPECT_FALSE(curve.knots[0].selected);

    // Rows that are not selected are never hit; empty graph changes nothing.
    scale->selected = false;
    graph->RebuildChannels();
    EXPECT_FALSE(graph->HitTestKeys(KeyX(10), KeyY(1.0f), hit));
    EXPECT_TRUE(AtHead());
}

TEST_F(GraphKeys, ALeftClickClearsTheKeysOfEveryRowShownOrNot)
{
    scale->track->SetKey(5, 0.0f, true);
    position->SetPointKey(5, {3, 1, 0});
    scale->selected = true;
    MakeGraph();
    // The position rows are not shown, yet their keys hold a selection.
    Bezier& points = *position->track->pointCurve;
    points.knots[0].graphSelectionMask = 0b110;
    points.knots[0].selected = true;
    Pick(5, 0.0f);
    EXPECT_EQ(points.knots[0].graphSelectionMask, 0u);
    EXPECT_FALSE(points.knots[0].selected);
    EXPECT_EQ(scale->track->pointCurve->knots[0].graphSelectionMask, 1u);
}

TEST_F(GraphKeys, DraggingAFloatValueIsOneUndoStepAndAReleaseOutsideKeepsIt)
{
    scale->track->SetKey(0, 0.0f, true);
    scale->track->SetKey(20, 1.0f, true);
    scale->selected = true;
    MakeGraph();
    Pick(20, 1.0f);
    const float ppu = graph->pixelsPerUnit;
    Bezier& curve = *scale->track->pointCurve;

    // Released outside the window: as before, nothing recorded.
    Script({{KeyX(20), KeyY(1.0f) + 20}, {2000, KeyY(1.0f) + 40}});
    graph->ClickGraph(KeyX(20), KeyY(1.0f), 1);
    EXPECT_FLOAT_EQ(curve.knots[1].value.x, 1.0f);
    EXPECT_TRUE(AtHead());

    // Up by 40 pixels: up by 40 / pixelsPerUnit, one "edit controller" step.
    Drag(KeyX(20), KeyY(1.0f), 0, 40);
    EXPECT_NEAR(curve.knots[1].value.x, 1.0f + 40.0f / ppu, 0.02f);
    EXPECT_EQ(curve.knots[1].graphSelectionMask, 1u) << "the key stays selected";
    EXPECT_TRUE(scene->modified);
    ASSERT_TRUE(History().Undo(project.get()));
    EXPECT_EQ(History().GetStatusText(), "Undo edit controller");
    EXPECT_FLOAT_EQ(scale->track->pointCurve->knots[1].value.x, 1.0f);
    // The row the user had selected stays selected, and shown, after Undo
    // and Redo; the others stay as they were.
    for (bool undone : {true, false}) {
        if (!undone) {
            ASSERT_TRUE(History().Redo(project.get()));
        }
        EXPECT_TRUE(element->selected);
        EXPECT_TRUE(scale->selected && scale->track->selected) << undone;
        EXPECT_FALSE(position->selected) << undone;
        graph->RebuildChannels();
        for (const auto& row : graph->channels) EXPECT_EQ(row->selected, row->controller == scale) << undone;
    }
    ASSERT_TRUE(History().Undo(project.get()));
    EXPECT_FALSE(History().Undo(project.get()));
}

TEST_F(GraphKeys, WithLockScaleADragCoversTheSameRangeAfterTheCurveGrew)
{
    for (bool lock : {false, true}) {
        if (scale->track->pointCurve)
            for (PKnot& k : scale->track->pointCurve->knots) k.graphSelectionMask = 0;
        scale->track->SetKey(0, 0.0f, true);
        scale->track->SetKey(20, 1.0f, true);
        scale->selected = true;
        MakeGraph();
        graph->lockScale = lock;
        Pick(20, 1.0f);
        const float ppu = graph->pixelsPerUnit;
        Drag(KeyX(20), KeyY(1.0f), 0, 100);
        const float raised = scale->track->pointCurve->knots[1].value.x;
        ASSERT_GT(raised, 2.1f) << "past the scale's first range";
        Drag(KeyX(20), KeyY(raised), 0, -40);
        const float step = raised - scale->track->pointCurve->knots[1].value.x;
        if (lock) EXPECT_NEAR(step, 40.0f / ppu, 0.02f);
        else EXPECT_GT(step, 40.0f / ppu + 0.02f);
        graph.reset();
    }
}

TEST_F(GraphKeys, TangentHandlesFollowThePointer)
{
    scale->track->SetKey(0, 0.0f, true);
    scale->track->SetKey(15, 1.0f, true);
    scale->track->SetKey(29, 0.0f, true);
    scale->selected = true;
    MakeGraph();
    Pick(15, 1.0f);
    Bezier& curve = *scale->track->pointCurve;
    auto ends = [&] {
        const auto s = NewTrackWindow::GetKnotSlopes(curve, 1);
        return graph->GetHandlePoints(15, s.inSlope, s.value, s.second, s.outSlope, 0);
    };
    // The out handle to 30 pixels right and 30 up: a slope of one pixel per pixel.
    auto h = ends();
    Drag(h.outEndX, h.outEndY, KeyX(15) + 30 - h.outEndX, KeyY(1.0f) + 30 - h.outEndY);
    float in = 0, out = 0;
    curve.GetNeighbourSegmentLengths(1, in, out);
    const float slope = (30.0f / graph->pixelsPerUnit) / (30.0f / graph->pixelsPerFrame);
    EXPECT_NEAR(curve.knots[1].outTangent.x, slope * out / 3.0f, 1e-3);
    // A smooth key turns its in tangent the opposite way.
    EXPECT_LT(curve.knots[1].inTangent.x, 0.0f);
    // Dragged to the key's own x: a tangent of 0.
    h = ends();
    Drag(h.inEndX, h.inEndY, KeyX(15) - h.inEndX, 50);
    EXPECT_FLOAT_EQ(curve.knots[1].inTangent.x, 0.0f);
}

TEST_F(GraphKeys, RotationKeysTurnAboutTheirRowsAxisAndBooleansSwitchAtOneHalf)
{
    Controller* turn = element->NewChannelController("orientation", false, nullptr, 0);
    Controller* shown = element->NewChannelController("visibility", false, nullptr, 0);
    ASSERT_TRUE(turn && shown);
    Quaternion start;
    start.FromAnglesZXY(20.0f, 0.0f, 0.0f);
    turn->SetRotationKey(10, start);
    shown->SetBoolKey(10, 0);
    turn->selected = true;
    shown->selected = true;
    MakeGraph();
    // The rotation's Z row (the third of three) at frame 10.
    GraphChannel* zRow = nullptr;
    for (auto& row : graph->channels)
        if (row->controller == turn && row->component == 2) zRow = row.get();
    ASSERT_TRUE(zRow);
    for (auto& row : graph->channels) row->SetSelected(row.get() == zRow);
    const float ppu = graph->pixelsPerUnit;
    graph->ClickGraph(KeyX(10), KeyY(0.0f), 1);
    QKnot& q = turn->track->rotationCurve->knots[0];
    ASSERT_EQ(q.graphSelectionMask, 4u);
    Drag(KeyX(10), KeyY(0.0f), 0, 40);
    Quaternion r, expected;
    r.SetAxisAngle({0, 0, 1}, -40.0f / ppu * 0.017453292519943278f);
    start.Multiply(expected, r);
    EXPECT_NEAR(std::fabs(q.value.Dot(expected)), 1.0f, 1e-5);
    EXPECT_FALSE(AtHead());

    // The boolean row alone: its key switches to 1 above the height of 0.5.
    for (auto& row : graph->channels) row->SetSelected(row->controller == shown);
    graph->ClickGraph(KeyX(10), KeyY(0.0f), 1);
    BezierB& b = *shown->track->boolCurve;
    ASSERT_EQ(b.knotCount, 1);
    ASSERT_EQ(b.knots[0].graphSelectionMask, 1u);
    Drag(KeyX(10), KeyY(0.0f), 0, KeyY(0.5f) - KeyY(0.0f) - 2);
    EXPECT_EQ(b.knots[0].value, 0);
    Drag(KeyX(10), KeyY(0.0f), 0, KeyY(0.5f) - KeyY(0.0f) + 2);
    EXPECT_EQ(b.knots[0].value, 1);
}

TEST_F(GraphKeys, APhonemeKeyTakesTheDragOnlyAtItsReferencesOwnFrames)
{
    for (int f : {8, 10, 14, 16}) scale->track->SetKey(f, 0.5f, true);
    Bezier& curve = *scale->track->pointCurve;
    for (int i = 0; i < 4; i++) curve.knots[size_t(i)].generated = true;
    auto* reference = new PhonemeRef("scale", 10, 5);  // lead-in 8, end 14, tail 16
    element->phonemes.InsertSorted(reference);
    scale->selected = true;
    MakeGraph();

    // At the lead-in: nothing lasting, nothing recorded.
    Pick(8, 0.5f);
    Drag(KeyX(8), KeyY(0.5f), 0, 40);
    EXPECT_FLOAT_EQ(curve.knots[0].value.x, 0.5f);
    EXPECT_FLOAT_EQ(reference->value, 1.0f);
    EXPECT_TRUE(AtHead());

    // At its start: the reference's start value, one step that undoes it.
    Pick(10, 0.5f);
    const float ppu = graph->pixelsPerUnit;
    Drag(KeyX(10), KeyY(0.5f), 0, 20);
    EXPECT_NEAR(reference->value, 0.5f + 20.0f / ppu, 0.02f);
    EXPECT_FLOAT_EQ(reference->endValue, 1.0f);
    ASSERT_TRUE(History().Undo(project.get()));
    EXPECT_EQ(History().GetStatusText(), "Undo edit phoneme controller");
    EXPECT_FLOAT_EQ(element->phonemes.First()->value, 1.0f);
}

// A key of a placed sequence dragged: the question, then the placement turned
// into keys and the drag in one step, so that Undo brings the placement back.
TEST_F(GraphKeys, DraggingAKeyInsideAPlacementConvertsItWithinTheStep)
{
    auto* figure = new Figure("walker");
    ASSERT_TRUE(project->AddFigure(figure));
    auto* arm = new Bone("arm");
    figure->RegisterBone(arm);
    figure->root->AddChild(arm);
    arm->dofX.enabled = arm->dofX.unlimited = true;
    auto* walk = new Sequence("walk");
    project->sequences.Insert(walk);
    walk->SetFigure(figure);
    walk->SetFrameCount(20);
    walk->FindJointAngle("arm", 'X')->track->SetKey(0, 0.0f, true);
    walk->FindJointAngle("arm", 'X')->track->SetKey(10, 1.0f, true);
    EFigure* walker = scene->AddFigureElement(figure);
    walker->ResolveFigureReference(project.get());
    walker->AddSequenceReference(walk, 5);
    walker->ResolveSequenceReferences(project.get());
    element->selected = 0;
    walker->selected = 1;
    Controller* x = walker->FindController("joint.arm-X");
    x->selected = true;
    MakeGraph();
    ASSERT_EQ(graph->ShownElement(), walker);
    Pick(15, 1.0f);

    // Cancelled: nothing changes, nothing is recorded.
    Answer(IDCANCEL);
    Drag(KeyX(15), KeyY(1.0f), 0, 40);
    EXPECT_EQ(walker->sequenceReferences.size(), 1u);
    EXPECT_FLOAT_EQ(x->track->pointCurve->knots[1].value.x, 1.0f);
    EXPECT_TRUE(AtHead());

    Answer(IDOK);
    Drag(KeyX(15), KeyY(1.0f), 0, 40);
    EXPECT_TRUE(walker->sequenceReferences.empty());
    EXPECT_GT(x->track->pointCurve->knots[1].value.x, 1.1f);
    ASSERT_TRUE(History().Undo(project.get()));
    EXPECT_EQ(History().GetStatusText(), "Undo edit controller");
    ASSERT_EQ(walker->sequenceReferences.size(), 1u);
    EXPECT_EQ(walker->sequenceReferences.front()->start, 5);
    x = walker->FindController("joint.arm-X");
    EXPECT_FLOAT_EQ(x->track->pointCurve->knots[1].value.x, 1.0f);
    EXPECT_EQ(x->sequenceRanges.size(), 1u);
    EXPECT_TRUE(AtHead());
}

TEST_F(GraphKeys, KeyDialogsOfDoubleClicks)
{
    FakeKeyDialog dialog;
    ControllerKeyDialogs* kept = theControllerKeyDialogs.Install(&dialog);
    scale->track->SetKey(0, 0.0f, true);
    scale->track->SetKey(20, 1.0f, true);
    scale->selected = true;
    MakeGraph();
    Pick(20, 1.0f);
    // Two edits, the second undone: a redo tail.
    Drag(KeyX(20), KeyY(1.0f), 0, 20);
    const float first = scale->track->pointCurve->knots[1].value.x;
    Drag(KeyX(20), KeyY(first), 0, 20);
    ASSERT_TRUE(History().Undo(project.get()));

    // Cancelled: the earlier edit and the redo tail stay.
    graph->EditKeyAt(KeyX(20), KeyY(first));
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_FLOAT_EQ(scale->track->pointCurve->knots[1].value.x, first);
    UndoObj* redo = History().current->next;
    ASSERT_NE(redo, nullptr);

    // Accepted: one "edit controller" step.
    dialog.accept = true;
    graph->EditKeyAt(KeyX(20), KeyY(first));
    EXPECT_FLOAT_EQ(scale->track->pointCurve->knots[1].value.x, 7.0f);
    ASSERT_TRUE(History().Undo(project.get()));
    EXPECT_FLOAT_EQ(scale->track->pointCurve->knots[1].value.x, first);

    // A label's double click keys its row at the current frame; the header
    // and the button strip open nothing.
    scene->currentFrame = 5;
    graph->currentFrame = 5;
    const int runs = dialog.runs;
    graph->EditChannelKey(graph->top - 10);
    graph->EditChannelKey(graph->bottom + 20);
    EXPECT_EQ(dialog.runs, runs);
    int rowY = 0;
    for (size_t r = 0; r < graph->channels.size(); r++)
        if (graph->channels[r]->controller == scale) rowY = graph->top - graph->channels[r]->top + 4;
    graph->EditChannelKey(rowY);
    EXPECT_EQ(dialog.runs, runs + 1);
    EXPECT_GE(scale->track->pointCurve->FindKnotAtFrame(5), 0);
    theControllerKeyDialogs.Install(kept);
}
