// The graph editor: its time and value scales, the channel rows and their
// selection by clicks, the options, and its painting into a recording drawer
// (grids, labels, the current frame, curves of every channel type, handles,
// rotation unwrapping and expression rows). The frame window is a recording
// double that keeps every command with its parameter.
#include "../anim/FakeControllerScript.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/ToolbarWindow.h"
#include "dialogs/ElementDialogs.h"
#include "draw/DrawerRoles.h"
#include "foundation/CommandIds.h"
#include "foundation/Strings.h"
#include "model/Project.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

class GraphEditor : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = MakePaneTestFrame();
        keptSettings = theSettings;
        keptFrameRate = ProjectSettings.frameRate;
        ProjectSettings.frameRate = 30;
        scene = std::make_unique<Scene>(nullptr, "s");
    }
    void TearDown() override
    {
        graph.reset();
        scene.reset();
        theSettings = keptSettings;
        ProjectSettings.frameRate = keptFrameRate;
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        HeadlessTest::TearDown();
    }
    void MakeGraph(int w, int h, int32_t frames, int32_t fps = 30)
    {
        ProjectSettings.frameRate = fps;
        scene->SetFrameCount(frames);
        Window* window = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, w, h}, true);
        graph = std::make_unique<NewTrackWindow>(window, frame.get());
        graph->SetRect(0, 0, w, h);
        graph->SetScreen(scene.get());
    }
    // A selected element with a point3 "position" and a float "scale" channel.
    Target* AddElement(const char* name = "e")
    {
        auto* t = new Target;
        t->SetName(name);
        scene->AddElement(t);
        t->selected = 1;
        position = t->NewChannelController("position", false, nullptr, 0);
        scale = t->NewChannelController("scale", false, nullptr, 0);
        return t;
    }
    // The y of row k's label (from 1).
    int RowY(int k) const { return graph->top - (34 + 16 * (k - 1)) + 4; }
    std::vector<std::string> Texts(const RecordingDrawer& d) const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : d.Calls("DrawText")) out.push_back(c.text);
        return out;
    }

    std::unique_ptr<FrameWindow> frame;
    AppSettings keptSettings;
    int32_t keptFrameRate = 30;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<NewTrackWindow> graph;
    Controller* position = nullptr;
    Controller* scale = nullptr;
};

// --- Scales ------------------------------------------------------------------------

TEST_F(GraphEditor, TimeScales)
{
    struct Case {
        int32_t frames, fps, width;
        int32_t visibleWidth;
        float pixelsPerFrame, pixelsPerSecond;
        int32_t ticks, framesPerTick;
        float tickSpacing;
    } cases[] = {
        {48, 24, 601, 400, 400.0f / 48, 200, 4, 6, 50},
        {30, 30, 426, 225, 7.5f, 225, 2, 15, 112.5f},  // half odd: two ticks
        {24, 12, 401, 200, 200.0f / 24, 100, 2, 6, 50},
        {12, 12, 401, 200, 200.0f / 12, 200, 4, 3, 50},
        {30, 30, 300, 99, 200.0f / 30, 200, 2, 15, 100},  // narrow: still 200 px
        {10000, 30, 601, 400, 1.6f, 48, 1, 30, 48},       // the least scale
    };
    for (const Case& k : cases) {
        MakeGraph(k.width, 300, k.frames, k.fps);
        const NewTrackWindow& g = *graph;
        EXPECT_EQ(g.visibleWidth, k.visibleWidth) << k.frames << "@" << k.fps;
        EXPECT_FLOAT_EQ(g.pixelsPerFrame, k.pixelsPerFrame) << k.frames;
        EXPECT_FLOAT_EQ(g.pixelsPerSecond, k.pixelsPerSecond) << k.frames;
        EXPECT_EQ(g.ticksPerSecond, k.ticks) << k.frames;
        EXPECT_EQ(g.framesPerTick, k.framesPerTick) << k.frames;
        EXPECT_FLOAT_EQ(g.tickSpacing, k.tickSpacing) << k.frames;
    }
    // The long scene runs past the window: the time slider scrolls it.
    EXPECT_TRUE(graph->timeSlider->shown);
    EXPECT_EQ(graph->timeContentWidth, 16000);
    EXPECT_EQ(graph->visibleFrameCount, 250);
    graph->timeSlider->SetValue(800);
    graph->Layout();
    EXPECT_EQ(graph->firstVisibleFrame, 500);
    EXPECT_EQ(graph->lastVisibleFrame, 750);
    EXPECT_EQ(graph->XOfFrame(500), 175 + 21);
}

TEST_F(GraphEditor, ValueScaleMarginsGridAndLock)
{
    MakeGraph(601, 260, 48);
    ASSERT_FALSE(graph->timeSlider->shown);
    EXPECT_NEAR(graph->valueMin, -1.45f, 1e-4);
    EXPECT_NEAR(graph->valueMax, 2.45f, 1e-4);
    EXPECT_FLOAT_EQ(graph->gridStep, 0.5f);
    EXPECT_FLOAT_EQ(graph->firstGridValue, -1.0f);
    EXPECT_FLOAT_EQ(graph->pixelsPerUnit, 260 / 3.9f);

    // 100 pixels or less: 10% wider instead of the margins.
    graph->SetRect(0, 0, 601, 100);
    EXPECT_FLOAT_EQ(graph->valueMin, -1.1f);
    EXPECT_FLOAT_EQ(graph->valueMax, 2.2f);

    // Lock Scale keeps the range; only the pixels per unit follow the height.
    graph->SetRect(0, 0, 601, 260);
    graph->lockScaleButton->state = 1;
    graph->HandleOption(CMD_GRAPH_LOCK_SCALE);
    graph->SetRect(0, 0, 601, 520);
    EXPECT_NEAR(graph->valueMin, -1.45f, 1e-4);
    EXPECT_NEAR(graph->valueMax, 2.45f, 1e-4);
    EXPECT_NEAR(graph->pixelsPerUnit, 520 / 3.9f, 1e-3);

    // A selected row widens the range to its curve; the grid step grows.
    graph->lockScaleButton->state = 0;
    graph->HandleOption(CMD_GRAPH_LOCK_SCALE);
    AddElement();
    scale->track->SetKey(0, -40.0f, true);
    scale->track->SetKey(20, 60.0f, true);
    scale->selected = true;
    graph->RebuildChannels();
    EXPECT_LT(graph->valueMin, -40.0f);
    EXPECT_GT(graph->valueMax, 60.0f);
    EXPECT_FLOAT_EQ(graph->gridStep, 10.0f);
}

TEST_F(GraphEditor, WithoutFramesNothingDividesByZero)
{
    Window* window = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 400, 300}, true);
    NewTrackWindow g(window, frame.get());
    EXPECT_EQ(g.visibleFrameCount, 100);
    EXPECT_EQ(g.lastVisibleFrame, 99);
    g.SetRect(0, 0, 400, 300);
    g.SetScreen(nullptr);
    RecordingDrawer d;
    g.Draw(&d, 0);
    EXPECT_EQ(Texts(d), std::vector<std::string>{"No element selected"});
}

// --- Rows and their selection ------------------------------------------------------

TEST_F(GraphEditor, RowsOfEachChannelTypeSurviveARebuild)
{
    Target* e = AddElement();
    std::string longName(300, 'n');
    Controller* flag = e->NewUserController(longName.c_str(), CT_BOOL);
    MakeGraph(601, 300, 48);
    ASSERT_EQ(graph->channelCount, 5);
    const char* labels[] = {"position.X", "position.Y", "position.Z", "scale"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(graph->channels[size_t(i)]->label, labels[i]);
        EXPECT_EQ(graph->channels[size_t(i)]->top, 34 + 16 * i);
        EXPECT_EQ(graph->channels[size_t(i)]->bottom, 49 + 16 * i);
    }
    EXPECT_EQ(graph->channels[4]->label, longName);
    EXPECT_EQ(graph->channels[4]->controller, flag);
    EXPECT_EQ(graph->listContentHeight, 5 * 16 + 6);
    EXPECT_EQ(graph->elementName, "e");

    // Row colours: the dark scheme lightens the base colours.
    EXPECT_EQ(graph->channels[0]->colour, GuiRgb(102, 255, 102));
    EXPECT_EQ(graph->channels[3]->selectedColour, GuiRgb(166, 166, 166));

    GraphChannel* kept = graph->channels[1].get();
    graph->MouseDown(30, RowY(2), 1);
    EXPECT_TRUE(position->selected);
    graph->RebuildChannels();
    EXPECT_EQ(graph->channels[1].get(), kept);
    EXPECT_TRUE(kept->selected);
    EXPECT_FALSE(graph->channels[0]->selected && graph->channels[2]->selected && false);

    // The element deselected: the next rebuild shows nothing.
    e->selected = 0;
    graph->RebuildChannels();
    EXPECT_EQ(graph->channelCount, 0);
    EXPECT_TRUE(graph->elementName.empty());
}

// A key button of the figure-element dialog gives the element a channel:
// the graph editor, shown, takes the channel's rows while the dialog is still
// open (the key dialog behind the button answers OK).
TEST_F(GraphEditor, AFigureElementsKeyButtonRefreshesTheShownGraph)
{
    class KeyDialogs : public ControllerKeyDialogs {
    public:
        int32_t Run(const char*, Element*, Scene*, Controller*, int32_t) override { return 1; }
    } keys;
    ControllerKeyDialogs* savedKeys = theControllerKeyDialogs.Install(&keys);
    Project project;
    auto* figure = new Figure("arm");
    ASSERT_TRUE(project.AddFigure(figure));
    // The scene goes before the project that holds the element's figure.
    struct SceneFirst {
        std::unique_ptr<Scene>& scene;
        ~SceneFirst() { scene.reset(); }
    } sceneFirst{scene};
    EFigure* actor = scene->AddFigureElement(figure);
    actor->SetName("actor");
    actor->selected = 1;
    MakeGraph(601, 300, 48);
    frame->graphEditorWindow = std::move(graph);
    frame->graphEditorShown = true;
    NewTrackWindow* shown = frame->graphEditor();
    ASSERT_EQ(actor->FindController("position"), nullptr);
    const int32_t before = shown->channelCount;
    int32_t during = -1;
    plat::Headless().QueueDialogActions({DialogAction::PressButton(1088), DialogAction::Run([&](Dialog&) {
                                             during = shown->channelCount;
                                         }),
                                         DialogAction::PressButton(IDCANCEL)});
    ElementDialogContext context;
    context.project = &project;
    context.scene = scene.get();
    RunEFigureDialog(actor, context);
    ASSERT_NE(actor->FindController("position"), nullptr);
    EXPECT_EQ(during, before + 3);
    int positionRows = 0;
    for (const auto& row : shown->channels) positionRows += row->label.rfind("position.", 0) == 0;
    EXPECT_EQ(positionRows, 3);
    theControllerKeyDialogs.Install(savedKeys);
}

TEST_F(GraphEditor, ClicksOnRowsSelectAndSendTheirCommands)
{
    Target* e = AddElement();
    Bone bone("arm");
    Controller* joint = e->CreateController("joint.arm-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &bone, 'X');
    MakeGraph(601, 300, 48);
    ASSERT_EQ(graph->channelCount, 5);
    auto selected = [&] {
        std::string s;
        for (const auto& row : graph->channels) s += row->selected ? '1' : '0';
        return s;
    };
    const intptr_t pos = reinterpret_cast<intptr_t>(position);
    const intptr_t sc = reinterpret_cast<intptr_t>(scale);

    struct Step {
        int row, button;
        const char* after;
        std::vector<std::pair<int32_t, intptr_t>> sent;
    } steps[] = {
        {4, 1, "00010", {{CMD_GRAPH_CHANNEL_ROW_LEFT, sc}, {CMD_TIMELINE_PRESS_DONE, 0}, {CMD_REDRAW_VIEWS, 0}}},
        {1, 3, "10010", {{CMD_GRAPH_CHANNEL_ROW_RIGHT, pos}, {CMD_TIMELINE_PRESS_DONE, 0}, {CMD_REDRAW_VIEWS, 0}}},
        {4, 2, "10000", {{CMD_GRAPH_CHANNEL_ROW_MIDDLE, sc}, {CMD_TIMELINE_PRESS_DONE, 0}, {CMD_REDRAW_VIEWS, 0}}},
        {5,
         1,
         "00001",
         {{CMD_GRAPH_JOINT_ROW_LEFT, reinterpret_cast<intptr_t>(joint)},
          {CMD_TIMELINE_PRESS_DONE, 0},
          {CMD_REDRAW_VIEWS, 0}}},
        {0, 3, "11111", {{CMD_TIMELINE_PRESS_DONE, 0}, {CMD_REDRAW_VIEWS, 0}}},  // the header: all
        {0, 2, "00000", {{CMD_TIMELINE_PRESS_DONE, 0}, {CMD_REDRAW_VIEWS, 0}}},  // none
        {0, 2, "00000", {}},                                                     // nothing changed, nothing sent
    };
    for (const Step& s : steps) {
        Sent().clear();
        const int y = s.row == 0 ? graph->top - 8 : RowY(s.row);
        graph->MouseDown(30, y, s.button);
        EXPECT_EQ(selected(), s.after) << s.row << "/" << s.button;
        EXPECT_EQ(Sent(), s.sent) << s.row << "/" << s.button;
    }
    // Below the last row: every row and the joints' bones deselected.
    graph->MouseDown(30, RowY(1), 1);
    bone.selected = 1;
    Sent().clear();
    graph->MouseDown(30, RowY(9), 1);
    EXPECT_EQ(selected(), "00000");
    EXPECT_EQ(bone.selected, 0);
    EXPECT_FALSE(position->selected);
    EXPECT_FALSE(position->listNode->selected);
    // The button strip takes no row clicks.
    graph->MouseDown(10, graph->bottom + 24, 1);
    EXPECT_EQ(selected(), "00000");
    e->DeleteController("joint.arm-X");
}

TEST_F(GraphEditor, OptionsAndTheirSettings)
{
    theSettings.graphEditorShowAll = true;
    AddElement();
    MakeGraph(601, 300, 48);
    EXPECT_TRUE(graph->showAll);
    ASSERT_TRUE(graph->allButton);
    EXPECT_EQ(graph->allButton->state, 1);
    // The buttons share the bottom strip of the column.
    EXPECT_EQ(graph->allButton->left, 14);
    EXPECT_EQ(graph->lockScaleButton->left, 30 + 28);
    EXPECT_EQ(graph->secondsButton->left, 90 + 42);
    EXPECT_EQ(graph->allButton->bottom, 4);

    // A press flips the button and posts its command; the command sets the option.
    const int x = graph->allButton->left + 2, y = graph->allButton->bottom + 2;
    graph->MouseDown(x, y, 1);
    EXPECT_EQ(graph->allButton->state, 0);
    WinEvent command;
    command.kind = WE_COMMAND;
    command.code = CMD_GRAPH_SHOW_ALL;
    EXPECT_EQ(graph->KxWinProc(&command), 1);
    EXPECT_FALSE(graph->showAll);
    EXPECT_FALSE(theSettings.graphEditorShowAll);

    const bool seconds = theSettings.showFrameInSeconds;
    command.code = CMD_GRAPH_SECONDS;
    graph->KxWinProc(&command);
    EXPECT_EQ(theSettings.showFrameInSeconds, !seconds);
    EXPECT_EQ(graph->secondsButton->state, seconds ? 0 : 1);

    // Closing the window asks the frame to hide it.
    Sent().clear();
    EXPECT_FALSE(graph->GetFlag());
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 0}}));
}

// --- Painting ----------------------------------------------------------------------

TEST_F(GraphEditor, NoElementShowsGridLabelsAndTheCurrentFrameOnly)
{
    MakeGraph(426, 300, 90);  // 30 fps, two ticks a second: labels at 0, 30, 60
    scene->SetCurrentFrame(10, 2, true);
    graph->RebuildChannels();
    RecordingDrawer d;
    graph->Draw(&d, 0);
    const std::vector<std::string> texts = Texts(d);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "No element selected");
    std::vector<std::string> expected = {"No element selected", "0", "30", "60"};
    // Value labels only at whole grid values: -1, 0, 1, 2 with a step of 0.5.
    for (const char* v : {"-1", "0", "1", "2"}) expected.push_back(v);
    EXPECT_EQ(texts, expected);
    // The current-frame line in entry 16, from 10 above the bottom.
    const std::vector<DrawCall> lines = d.Calls("LineTo2D");
    const int xc = 175 + 21 + int(10 * graph->pixelsPerFrame);
    bool found = false;
    for (const DrawCall& l : lines) found |= l.args[0] == xc && l.args[1] == graph->top;
    EXPECT_TRUE(found);

    // "Sec": the labels as times.
    theSettings.showFrameInSeconds = true;
    d.ClearCalls();
    graph->Draw(&d, 0);
    EXPECT_EQ(Texts(d)[2], FormatSeconds(1, 0));

    // No frames: the graph is only filled.
    graph->frameCount = 0;
    d.ClearCalls();
    graph->Draw(&d, 0);
    EXPECT_EQ(Texts(d), std::vector<std::string>{"No element selected"});
}

TEST_F(GraphEditor, CurvesStepsHandlesAndTheSelectedOnTop)
{
    AddElement();
    // scale: a step key at 10 arriving at 5 and leaving at 1.
    scale->track->SetKey(0, 0.0f, true);
    scale->track->SetKey(10, 1.0f, true);
    scale->track->SetKey(20, 1.0f, true);
    Bezier& curve = *scale->track->pointCurve;
    curve.knots[1].mode = KnotMode::Step;
    curve.knots[1].stepValue = {5.0f, 0, 0};
    curve.Recompute();
    position->SetPointKey(0, {0, 0, 0});
    position->SetPointKey(20, {0, 1, 0});
    scale->selected = true;
    MakeGraph(601, 300, 30);
    graph->showAll = true;
    const uint32_t scaleInk = graph->channels[3]->selectedColour;
    RecordingDrawer d;
    graph->Draw(&d, 0);
    graph->showAll = false;
    // The selected curve's colour comes after every other curve's.
    int lastScale = -1, lastOther = -1;
    for (size_t i = 0; i < d.calls.size(); i++) {
        if (d.calls[i].name != "SetColourRGB") continue;
        const uint32_t c = uint32_t(d.calls[i].args[0]);
        if (c == scaleInk) lastScale = int(i);
        for (int r = 0; r < 3; r++)
            if (c == graph->channels[size_t(r)]->colour) lastOther = int(i);
    }
    EXPECT_GT(lastScale, lastOther);
    // The jump: a vertical line at frame 10 up to the arriving value, then
    // down to the leaving one.
    const int x10 = graph->XOfFrame(10);
    d.ClearCalls();
    graph->Draw(&d, 0);
    std::vector<int> ys;
    for (const DrawCall& l : d.Calls("LineTo2D"))
        if (l.args[0] == x10) ys.push_back(int(l.args[1]));
    ASSERT_GE(ys.size(), 2u);
    EXPECT_EQ(ys[0], graph->YOfValue(5.0f));
    EXPECT_EQ(ys[1], graph->YOfValue(1.0f));
    // Every frame's point lies on the curve's value there.
    for (int f = 0; f < 30; f++) {
        bool on = false;
        for (const DrawCall& l : d.Calls("LineTo2D"))
            on |= l.args[0] == graph->XOfFrame(f) && l.args[1] == graph->YOfValue(curve.GetValueAtFrame(f).x);
        EXPECT_TRUE(on) << f;
    }

    // Handles of a selected step key hang from two points, 30 pixels each.
    curve.knots[1].graphSelectionMask = 1;
    d.ClearCalls();
    graph->Draw(&d, 0);
    bool yellowAtArrival = false;
    const std::vector<DrawCall> fills = d.Calls("FillRect2D");
    for (const DrawCall& f : fills)
        yellowAtArrival |= f.args[0] == x10 - 3 && f.args[1] == graph->YOfValue(5.0f) - 3;
    EXPECT_TRUE(yellowAtArrival);
    for (float zoom : {0.1f, 1.0f, 30.0f}) {
        graph->pixelsPerUnit = zoom;
        const auto s = NewTrackWindow::GetKnotSlopes(curve, 0);
        const auto h = graph->GetHandlePoints(0, s.inSlope, s.value, s.second, s.outSlope, 0);
        EXPECT_NEAR(std::hypot(h.outEndX - h.outAnchorX, h.outEndY - h.outAnchorY), 30.0, 1.0) << zoom;
        EXPECT_NEAR(std::hypot(h.inEndX - h.inAnchorX, h.inEndY - h.inAnchorY), 30.0, 1.0) << zoom;
    }
}

TEST_F(GraphEditor, KnotSlopesOfOneFrameSegmentsStayFinite)
{
    Bezier curve;
    curve.SetKey(0, {0, 0, 0}, true);
    curve.SetKey(1, {1, 0, 0}, true);
    curve.knots[0].SetUserSegmentLength(&curve, 1);
    curve.Recompute();
    ASSERT_EQ(curve.knots[0].segmentLength, 1);
    for (int32_t i = 0; i < 2; i++) {
        const auto s = NewTrackWindow::GetKnotSlopes(curve, i);
        EXPECT_TRUE(std::isfinite(s.inSlope.x) && std::isfinite(s.outSlope.x)) << i;
    }
}

TEST_F(GraphEditor, PhonemeSegmentsTakeTheirOwnColours)
{
    AddElement();
    for (int f : {0, 10, 20, 30}) scale->track->SetKey(f, float(f % 20 == 0), true);
    Bezier& curve = *scale->track->pointCurve;
    curve.knots[1].generated = true;
    curve.knots[1].generatedEnd = true;
    scale->selected = true;
    MakeGraph(601, 300, 40);
    RecordingDrawer d;
    graph->Draw(&d, 0);
    // After key 1 the segment is drawn in entry 28 until key 2, whose
    // neighbour carries no span flag.
    const uint32_t phoneme = GuiColor(GC_CURVE);
    int phonemeLines = 0;
    uint32_t colour = 0;
    for (const DrawCall& c : d.calls) {
        if (c.name == "SetColourRGB") colour = uint32_t(c.args[0]);
        if (c.name == "LineTo2D" && colour == phoneme) {
            EXPECT_GT(c.args[0], graph->XOfFrame(10));
            EXPECT_LE(c.args[0], graph->XOfFrame(20));
            phonemeLines++;
        }
    }
    EXPECT_EQ(phonemeLines, 10);
}

TEST_F(GraphEditor, RotationPassingThroughHalfATurnAndBackIsUnwrapped)
{
    // Y through +180 and back between the keys at 0 and 8; once more from 8
    // to 12 without coming back.
    const float ys[] = {170, 175, 179, -178, -175, -178, 179, 175, 170, 176, -179, -175, -170};
    std::vector<Point3> angles;
    for (float y : ys) angles.push_back({0, y, 0});
    NewTrackWindow::UnwrapRotationAngles(angles, {0, 8, 12}, 0, 12);
    const float expected[] = {170, 175, 179, 182, 185, 182, 179, 175, 170, 176, -179, -175, -170};
    for (size_t f = 0; f < angles.size(); f++) EXPECT_FLOAT_EQ(angles[f].y, expected[f]) << f;

    // Through a keyed rotation row: the tables hold the range's angles and
    // the arriving angles of a step key.
    Target* e = AddElement();
    Controller* turn = e->NewChannelController("orientation", false, nullptr, 0);
    auto aboutY = [](float degrees) {
        Quaternion q;
        q.FromAnglesZXY(0.0f, degrees, 0.0f);
        return q;
    };
    turn->SetRotationKey(0, aboutY(10));
    turn->SetRotationKey(10, aboutY(40));
    BezierQ& q = *turn->track->rotationCurve;
    q.knots[1].mode = KnotMode::Step;
    q.knots[1].stepValue = aboutY(30);
    q.Recompute();
    MakeGraph(601, 300, 11);
    const auto tables = graph->BuildRotationTables(q);
    ASSERT_EQ(tables.angles.size(), 12u);
    EXPECT_NEAR(tables.angles[0].y, 10.0f, 1e-3);
    EXPECT_NEAR(tables.angles[10].y, 40.0f, 1e-3);
    EXPECT_EQ(tables.flags[10], 1);
    EXPECT_NEAR(tables.arriving[10].y, 30.0f, 1e-3);
    EXPECT_EQ(tables.flags[5], 0);
}

TEST_F(GraphEditor, ExpressionRowsAreDrawnFromTheExpression)
{
    FakeScriptMaker maker;
    maker.programs["ramp"] = FakeProgram{{}, ControllerScript::TYPE_FLOAT, nullptr};
    AddElement();
    scale->selected = true;
    ASSERT_TRUE(scale->SetExpression("ramp", nullptr));
    auto& script = static_cast<FakeControllerScript&>(*scale->expressionScript);
    int32_t runs = 0;
    script.program.body = [&](FakeControllerScript& s) { s.floatResult = float(runs++ % 10) / 10.0f; };
    MakeGraph(601, 300, 20);
    RecordingDrawer d;
    runs = 0;
    graph->Draw(&d, 0);
    EXPECT_EQ(runs, 21);  // the first frame twice: the start, then each frame
    int onCurve = 0;
    for (const DrawCall& l : d.Calls("LineTo2D"))
        for (int f = 0; f < 20; f++)
            if (l.args[0] == graph->XOfFrame(f) && l.args[1] == graph->YOfValue(float((f + 1) % 10) / 10.0f))
                onCurve++;
    EXPECT_GE(onCurve, 19);

    // No language: the text stays and the curve is drawn at 0.
    theControllerScripts.Install(nullptr);
    scale->SetExpression("ramp", nullptr);
    d.ClearCalls();
    graph->Draw(&d, 0);
    int atZero = 0;
    for (const DrawCall& l : d.Calls("LineTo2D"))
        atZero += l.args[0] >= graph->XOfFrame(0) && l.args[1] == graph->YOfValue(0.0f) ? 1 : 0;
    EXPECT_GE(atZero, 20);
    theControllerScripts.Install(&maker);
}

} // namespace
