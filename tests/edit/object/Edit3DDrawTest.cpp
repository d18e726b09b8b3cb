#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/GuiColors.h"
#include "foundation/ProgramSwitches.h"
#include "edit/object/Edit3D.h"
#include "draw/EditKxDisplay.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the depth range the drawer had when each frame began.
class DepthRecorder : public RecordingDrawer {
public:
    void BeginFrame(const FrameView* pane) override
    {
        frameDepths.push_back({st.perspectiveNear, st.perspectiveFar});
        RecordingDrawer::BeginFrame(pane);
    }
    std::vector<std::vector<float>> frameDepths;
};

// The object editor on a graphics window of one Front pane, with an object
// holding one mesh component.
class Edit3DDrawTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theGuiOptions = GUISettings{};
        ShowAxes = true;
        CadAnnotations = UseOriginalArcRotate = false;
        theObjectEditorDisplay = ObjectEditorDisplay{};
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* window = plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, 401, 301}, true);
        graphics = std::make_unique<GraphicsWindow>(window, nullptr);
        object = new Object("object01");
        ASSERT_TRUE(project.AddObject(object));
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 401, 301);
        editor = graphics->objectEditor.get();
        ASSERT_EQ(editor->state.object, object);
        pane = graphics->panes[0].get();
        pane->shading = 0;
    }
    void TearDown() override
    {
        CadAnnotations = UseOriginalArcRotate = false;
        ShowAxes = true;
        theObjectEditorDisplay = ObjectEditorDisplay{};
        EditKxDisplay.pointSelection = EditKxDisplay.edgeSelection = false;
        graphics->SetProject(nullptr);
        graphics.reset();
        HeadlessTest::TearDown();
    }

    // A selected cube whose first point is selected.
    MeshCom* AddSelectedCube()
    {
        auto* cube = new MeshCom();
        cube->SetMeshPointer(MakeCube().release());
        cube->selected = true;
        cube->mesh->SelectPoint(0);
        object->AddComponent(cube);
        return cube;
    }

    void Draw(RecordingDrawer& drawer)
    {
        drawer.ClearCalls();
        if (pane->shading == 0)
            editor->DrawView(&drawer, pane);
        else
            editor->DrawViewOverlayPass(&drawer, pane);
    }

    // Calls made between the frame's start and its end (3D) or between
    // Begin2D and End2D (the overlay).
    static std::vector<DrawCall> Between(const RecordingDrawer& drawer, const char* begin, const char* end)
    {
        std::vector<DrawCall> inside;
        bool in = false;
        for (const DrawCall& call : drawer.calls) {
            if (call.depth == 0 && call.name == begin) in = true;
            else if (call.depth == 0 && call.name == end) in = false;
            else if (in) inside.push_back(call);
        }
        return inside;
    }
    static int CountColour(const std::vector<DrawCall>& calls, uint32_t colour)
    {
        int n = 0;
        for (const DrawCall& call : calls)
            if (call.name == "SetColourAlt" && call.depth == 0 && call.args == std::vector<double>{double(colour)}) n++;
        return n;
    }

    std::unique_ptr<GraphicsWindow> graphics;
    Project project;
    Object* object = nullptr;
    Edit3D* editor = nullptr;
    ViewPane* pane = nullptr;
};

} // namespace

// Which guides a pane shows: the point-of-interest marker (green lines in 3D)
// and the arc-rotate circle only in the current pane while navigating, the
// circle in yellow for the Texture UV tool without navigation; the world axes
// everywhere but the current pane while navigating.
TEST_F(Edit3DDrawTest, GuidesFollowTheCurrentPaneAndNavigation)
{
    struct Case {
        bool current, navigating, textureUV;
        bool marker, axes;
        uint32_t circle;  // 0: none
    } cases[] = {
        {false, false, false, false, true, 0},       {false, true, false, false, true, 0},
        {true, false, false, false, true, 0},        {true, true, false, true, false, 0x00C000},
        {true, false, true, false, true, 0x00FFFF},  {false, false, true, false, true, 0},
        {true, true, true, true, false, 0x00C000},
    };
    RecordingDrawer drawer;
    for (const Case& c : cases) {
        graphics->currentPane = c.current ? pane : nullptr;
        editor->widgetMode = c.navigating;
        theObjectEditorDisplay.textureUV = c.textureUV;
        Draw(drawer);
        const auto frame3D = Between(drawer, "BeginUnlitFrame", "EndUnlitFrame");
        const auto overlay = Between(drawer, "Begin2D", "End2D");
        SCOPED_TRACE(testing::Message() << "current " << c.current << " navigating " << c.navigating << " uv "
                                        << c.textureUV);
        EXPECT_EQ(CountColour(frame3D, 0x00FF00), c.marker ? 1 : 0);
        // The world axes' arrows are the only red lines of an empty object.
        int red = 0;
        for (const DrawCall& call : frame3D)
            if (call.name == "SetColourRGB" && call.args == std::vector<double>{double(0x0000FF)}) red++;
        EXPECT_EQ(red, c.axes ? 1 : 0);
        EXPECT_EQ(CountColour(overlay, 0x00C000), c.circle == 0x00C000 ? 1 : 0);
        EXPECT_EQ(CountColour(overlay, 0x00FFFF), c.circle == 0x00FFFF ? 1 : 0);
    }
}

// With the old arc rotate the pane's track ball stands in for the circle.
TEST_F(Edit3DDrawTest, OriginalArcRotateDrawsTheOverlayObjectInstead)
{
    UseOriginalArcRotate = true;
    graphics->currentPane = pane;
    editor->widgetMode = true;
    pane->UpdateOverlayTrackBall();
    RecordingDrawer drawer;
    Draw(drawer);
    EXPECT_EQ(CountColour(Between(drawer, "Begin2D", "End2D"), 0x00C000), 0);
    // The overlay object is drawn about the point of interest.
    const auto frame3D = Between(drawer, "BeginUnlitFrame", "EndUnlitFrame");
    int translations = 0;
    for (const DrawCall& call : frame3D)
        if (call.name == "TranslateV" && call.depth == 0) translations++;
    EXPECT_EQ(translations, 1);
}

// The wireframe pass is an unlit frame with the axes, the shaded pass an
// ordinary one without them; both clear to the scheme's view background and
// draw the object only when there is one.
TEST_F(Edit3DDrawTest, WireAndShadedPasses)
{
    CreateGuiColorSchemes(true);
    const uint32_t background = GuiColor(GC_VIEW_BACKGROUND);
    RecordingDrawer drawer;
    for (int shading : {0, 1, 2}) {
        for (bool withObject : {false, true}) {
            SCOPED_TRACE(testing::Message() << "shading " << shading << " object " << withObject);
            pane->shading = shading;
            editor->SetObject(withObject ? object : nullptr);
            Draw(drawer);
            const bool wire = shading == 0;
            EXPECT_EQ(drawer.Count("BeginUnlitFrame"), wire ? 1 : 0);
            EXPECT_EQ(drawer.Count("EndUnlitFrame"), wire ? 1 : 0);
            const auto clears = drawer.Calls("Clear");
            ASSERT_EQ(clears.size(), 1u);
            EXPECT_EQ(clears[0].args, (std::vector<double>{double(background), 1, 1}));
            // The document's passes begin with its first pass set up.
            EXPECT_EQ(drawer.Count("SetupPass") > 0, withObject);
            int axisArrows = 0;
            for (const DrawCall& call : drawer.calls)
                if (call.name == "SetColourRGB" && call.args == std::vector<double>{double(0x0000FF)}) axisArrows++;
            EXPECT_EQ(axisArrows, wire ? 1 : 0);
            // The shared overlay's 2D bracket, then the guides'.
            EXPECT_EQ(drawer.Count("Begin2D"), 2);
            EXPECT_EQ(drawer.Count("End2D"), 2);
        }
    }
    FreeGuiColorSchemes();
}

// The project's depth range holds for the 3D pass only.
TEST_F(Edit3DDrawTest, ProjectDepthRangeForTheFrameOnly)
{
    project.nearClip = 2.5f;
    project.farClip = 777.0f;
    DepthRecorder drawer;
    drawer.SetDepthRange(10.0f, 10000.0f);
    Draw(drawer);
    ASSERT_EQ(drawer.frameDepths.size(), 1u);
    EXPECT_EQ(drawer.frameDepths[0], (std::vector<float>{2.5f, 777.0f}));
    EXPECT_EQ(drawer.GetState().perspectiveNear, 10.0f);
    EXPECT_EQ(drawer.GetState().perspectiveFar, 10000.0f);
}

// The knife's line: dashed over everything in orange on a target, yellow
// off one; stipple, depth test and line width put back; both ends as points.
TEST_F(Edit3DDrawTest, KnifeRubberLine)
{
    editor->state.knife.active = true;
    editor->state.knife.startPosition = {1, 2, 3};
    editor->state.knife.rubberEnd = {4, 5, 6};
    for (bool onTarget : {true, false}) {
        SCOPED_TRACE(onTarget);
        editor->state.knife.targetValid = onTarget;
        RecordingDrawer drawer;
        drawer.SetDepthTest(true);
        drawer.SetLineStipple(false);
        Draw(drawer);
        EXPECT_EQ(CountColour(drawer.calls, onTarget ? 0x0084FF : 0x00FFFF), 1);
        const auto patterns = drawer.Calls("SetLineStipplePattern");
        ASSERT_FALSE(patterns.empty());
        EXPECT_EQ(patterns[0].args, (std::vector<double>{0x0F0F, 1}));
        const auto lines = drawer.Calls("LineToV");
        bool found = false;
        for (const DrawCall& call : lines) found |= call.args == std::vector<double>{4, 5, 6};
        EXPECT_TRUE(found);
        const auto points = drawer.Calls("Begin");
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back().args, std::vector<double>{DRAW_POINTS});
        EXPECT_TRUE(drawer.GetState().depthTest);
        EXPECT_FALSE(drawer.GetState().lineStipple);
        EXPECT_EQ(drawer.GetState().lineWidth, 1.0f);
    }
    editor->state.knife.active = false;
    RecordingDrawer drawer;
    Draw(drawer);
    EXPECT_EQ(drawer.Count("SetLineStipplePattern"), 0);
}

// The rubber band is outlined in the scheme's entry 6 in the current pane.
TEST_F(Edit3DDrawTest, RubberBandInTheCurrentPane)
{
    CreateGuiColorSchemes(true);
    pane->rubberBand[0] = 100, pane->rubberBand[1] = 50, pane->rubberBand[2] = 20, pane->rubberBand[3] = 80;
    pane->rubberBandVisible = true;
    for (bool current : {true, false}) {
        graphics->currentPane = current ? pane : nullptr;
        RecordingDrawer drawer;
        Draw(drawer);
        const auto overlay = Between(drawer, "Begin2D", "End2D");
        std::vector<std::vector<double>> rects;
        uint32_t colour = 0;
        for (const DrawCall& call : overlay) {
            if (call.name == "SetColourAlt" && call.depth == 0) colour = uint32_t(call.args[0]);
            if (call.name == "FrameRect2D" && call.depth == 0) {
                rects.push_back(call.args);
                EXPECT_EQ(colour, GuiColor(GC_HIGHLIGHT_TEXT));
            }
        }
        if (current) {
            EXPECT_EQ(rects, (std::vector<std::vector<double>>{{20, 50, 100, 80}}));
        } else {
            EXPECT_TRUE(rects.empty());
        }
    }
    FreeGuiColorSchemes();
}

// With annotations on, Point Edit's mesh tools label the selected points;
// leaving Point Edit turns them back into the size read-out of the one
// selected component (its dashed extension lines).
TEST_F(Edit3DDrawTest, AnnotationsFollowTheMode)
{
    AddSelectedCube();
    CadAnnotations = true;
    EditKxDisplay.pointSelection = true;
    SetComponentSelectMask(7);
    struct Case {
        int32_t mode, tool;
        bool labels, sizes;
    } cases[] = {
        {MODE_POINT_EDIT, ToolSelect, true, false}, {MODE_POINT_EDIT, ToolScale, true, false},
        {MODE_EDIT, ToolSelect, false, true},       {MODE_POINT_EDIT, ToolAddCube, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tool " << c.tool);
        editor->mode = c.mode;
        editor->tool = c.tool;
        RecordingDrawer drawer;
        Draw(drawer);
        const auto overlay = Between(drawer, "Begin2D", "End2D");
        int dashed = 0, texts = 0;  // size read-outs, point labels
        for (const DrawCall& call : overlay) {
            if (call.name == "SetLineStipplePattern" && call.args == std::vector<double>{0x7272, 2}) dashed++;
            // A point's label is its coordinates, "(x, y...".
            if (call.name == "DrawText" && call.text.rfind("(", 0) == 0) texts++;
        }
        EXPECT_EQ(dashed > 0, c.sizes);
        EXPECT_EQ(texts > 0, c.labels);
    }
    CadAnnotations = false;
    RecordingDrawer drawer;
    Draw(drawer);
    EXPECT_EQ(drawer.Count("SetLineStipplePattern"), 0);
}
