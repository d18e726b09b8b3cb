// The view record, its option words and the pane's matrices, mappings, drag
// helpers, zoom and framing.
#include "foundation/ProgramSwitches.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ProjectTestSupport.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/UserViewpoint.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks view records and panes against figures worked out by hand, mostly on a 400 x 300 pane
// from MakePane, where the Front view has half a unit to the pixel. A pane's setters change its
// view record, and UpdateMatrices turns the record into the matrices that the screen and world
// mappings use, so a test that alters a view or a pane's corner updates before it maps. A pane
// with a project also reads the project's stored view on updating and writes its own changes
// through to it. Coordinate system and axis switches are globals that the drag helpers read.
void ExpectNear(const Point3& p, const Point3& q, float tolerance, const std::string& what = "")
{
    EXPECT_NEAR(p.x, q.x, tolerance) << what;
    EXPECT_NEAR(p.y, q.y, tolerance) << what;
    EXPECT_NEAR(p.z, q.z, tolerance) << what;
}

// A pane of the given size showing the object editor's preset of the type.
ViewPane MakePane(int32_t type, int width = 400, int height = 300)
{
    // Mode 1 gives the orthographic Top and Front views a size of 200, so at the default width of
    // 400 pixels a pixel is 0.5 units. Changing either default changes the expected numbers in
    // many tests below.
    ViewPane pane;
    pane.view.Reset(1, type);
    pane.SetPaneSize(width, height);
    pane.SetViewType(type);
    return pane;
}

// The editing settings the drag helpers read, put back after each test.
class ViewPaneTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Fixed values are put back rather than saved ones, so that a test that stops halfway
        // still leaves the next one with world axes, all of them enabled.
        CoordinateSystem = COORDINATES_WORLD;
        AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
        theViewPanes = ViewPaneGlobals{};
    }
};

// Panes that follow a project's stored views.
class ViewPaneProjectTest : public ProjectTest {};

}  // namespace

TEST(ViewParams, FieldOfViewIsClampedWithItsCotangent)
{
    ViewParams v;
    // The angle is held between 1 and 170 degrees, and NaN ends at the lower limit. The stored
    // cotangent belongs to half the angle after clamping: for 60 it is 1 / tan 30, about 1.732.
    // Were it taken from the angle passed in, 200 would give a negative scale.
    const struct {
        float set, stored;
    } cases[] = {{200, 170}, {0.5f, 1}, {60, 60}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& c : cases) {
        v.SetFOV(c.set);
        EXPECT_EQ(v.fov, c.stored) << c.set;
        EXPECT_NEAR(v.fovCot, 1.0 / std::tan(c.stored * 0.5 * kDegreesToRadians), 1e-5) << c.set;
    }
}

TEST(ViewParams, BrokenSizesBecomeTheDefault)
{
    ViewParams v;
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity and NaN are tried as well because both would get past a plain test for zero or
    // less.
    for (float bad : {0.0f, -3.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        v.SetSize(bad);
        EXPECT_EQ(v.size, 200.0f) << bad;
    }
    v.SetSize(12.5f);
    EXPECT_EQ(v.size, 12.5f);
}

TEST(ViewParams, PresetSizesByModeAndUserTypesLikeTheirTwins)
{
    ViewParams v;
    // The same view type has a preset of 800 in mode 6 and 200 in mode 1. Perspective has the size
    // 1 instead, as there the field of view sets the scale.
    v.Reset(6, VIEW_TOP);
    EXPECT_EQ(v.size, 800.0f);
    v.Reset(1, VIEW_TOP);
    EXPECT_EQ(v.size, 200.0f);
    v.Reset(6, VIEW_PERSPECTIVE);
    EXPECT_EQ(v.size, 1.0f);
    EXPECT_TRUE(v.perspective);
    const struct {
        int32_t user, twin;
    } twins[] = {{VIEW_USER1, VIEW_FRONT}, {VIEW_USER2, VIEW_TOP}, {VIEW_USER3, VIEW_LEFT}, {VIEW_USER4, VIEW_ORTHO}};
    for (const auto& t : twins) {
        // Both records are filled from scratch, so the user type must by itself yield the eye and
        // up vector of its standard twin.
        ViewParams a, b;
        a.Reset(1, t.user);
        b.Reset(1, t.twin);
        ExpectNear(a.eyepoint, b.eyepoint, 1e-4f, ViewTypeName(t.user));
        ExpectNear(a.up, b.up, 1e-4f, ViewTypeName(t.user));
    }
}

TEST(ViewParams, TypeNamesBothWays)
{
    // The position in the list is the type's number, so the order has to follow the view type
    // constants.
    const char* names[] = {"Front", "Left",  "Right", "Back",  "Top",     "Bottom",      "Ortho",    "User1",
                           "User2", "User3", "User4", "Special", "Perspective", "Left Eye", "Right Eye", "Camera"};
    for (int32_t type = 0; type < 16; type++) {
        EXPECT_STREQ(ViewTypeName(type), names[type]);
        int32_t found = -1;
        // Looking up "Special" is refused although the type has that name, so the way back from
        // name to type is not complete for it.
        EXPECT_EQ(ViewTypeFromName(names[type], &found), type != VIEW_SPECIAL) << names[type];
        if (type != VIEW_SPECIAL) {
            EXPECT_EQ(found, type);
        }
    }
    EXPECT_STREQ(ViewTypeName(16), "Unknown");
    EXPECT_STREQ(ViewTypeName(-1), "Unknown");
    // A failed lookup must leave the caller's value alone, hence the 99. The match is also
    // case-sensitive: "front" is not "Front".
    int32_t type = 99;
    EXPECT_FALSE(ViewTypeFromName("front", &type));
    EXPECT_FALSE(ViewTypeFromName(nullptr, &type));
    EXPECT_EQ(type, 99);
}

TEST(ViewOptions, WordsSurvivePackAndUnpack)
{
    // Words whose backside and shader bits agree, plus bits that are ignored.
    const uint32_t words[] = {0x0, 0x20, 0x30, 0x730, 0x100, 0xF30, 0x30330, 0x32F30, 0x3FE30, 0x2A20, 0xFFFC0E0F};
    for (uint32_t word : words) {
        ViewOptions a;
        a.Unpack(word);
        // Packing may drop bits, so the comparison is between the options before and after the
        // round trip; the word itself is compared with the expected one below.
        ViewOptions b;
        b.Unpack(PackViewOptions(a));
        EXPECT_EQ(a, b) << std::hex << word;
        const uint32_t shading = word & 0xF0;
        // Bits 9 to 17 pass through, bit 8 and those above 17 are dropped, and of the shading bits
        // 0x20 and 0x30 alone survive. So 0x730 packs to 0x630, and 0xFFFC0E0F to 0xE00.
        const uint32_t expected = (word & 0x3FE00) | (shading == 0x20 || shading == 0x30 ? shading : 0);
        EXPECT_EQ(PackViewOptions(a), expected) << std::hex << word;
    }
}

TEST(ViewOptions, ShadingBitsAndTheBacksideQuirk)
{
    const struct {
        uint32_t word;
        // The four shading bits are compared as one value, not tested one by one: 0xF0 contains
        // the bits of 0x30 and still gives 0, while 0x130 gives 2 because bit 8 plays no part.
        int shading;
    } shading[] = {{0x10, 0}, {0x20, 1}, {0x130, 2}, {0x40, 0}, {0xF0, 0}, {0x0, 0}};
    for (const auto& c : shading) {
        ViewOptions o;
        o.Unpack(c.word);
        EXPECT_EQ(o.shading, c.shading) << std::hex << c.word;
    }
    ViewOptions o;
    o.Unpack(0x10000);
    EXPECT_TRUE(o.backside);
    EXPECT_FALSE(o.useShaders);
    // Backside alone is written as both bits, 0x30000. Reading that back turns the shaders on
    // although they were off, so such a record does not come through a word unchanged.
    EXPECT_EQ(PackViewOptions(o), 0x30000u);
    ViewOptions back;
    back.Unpack(PackViewOptions(o));
    EXPECT_TRUE(back.useShaders);

    // The start-up records and the settings step.
    ViewOptionSets sets;
    EXPECT_EQ(sets.workspace.shading, 2);
    EXPECT_TRUE(sets.workspace.textures);
    EXPECT_TRUE(sets.workspace.mipMaps);
    EXPECT_EQ(sets.picking, ViewOptions{});  // 0x100: bit 8 is ignored
    EXPECT_TRUE(sets.output.backside);
    EXPECT_TRUE(sets.materialPane.backside);
    EXPECT_TRUE(sets.materialPane.antiAliased);
    EXPECT_FALSE(sets.materialPane.useShaders);
    EXPECT_TRUE(sets.thumbnail.preferGLSL);
    EXPECT_EQ(sets.thumbnail.samplesPerPixel, 1);
    // The first word goes to the workspace and the second to the output. 0x18F30 holds 0x800 but
    // not 0x1000, so the workspace gets transparency without shadows. The output ends with
    // backside on although 0x9A00 lacks that bit, and with shading 0 because its shading bits are
    // 0.
    sets.ApplySettings(0x18F30, 0x9A00);
    EXPECT_FALSE(sets.workspace.shadows);
    EXPECT_TRUE(sets.workspace.transparency);
    EXPECT_TRUE(sets.output.backside);
    EXPECT_TRUE(sets.output.fog);
    EXPECT_EQ(sets.output.shading, 0);
}

TEST_F(ViewPaneTest, OrthographicPixelsAreSizeOverWidth)
{
    ViewPane pane = MakePane(VIEW_FRONT);
    Point3 p{3, 4, 5};
    // 200 units over 400 pixels are 0.5 a pixel, across and up alike: 10 pixels take x from 3 to
    // 8, and -4 take y from 4 to 2. The depth, z, is untouched.
    ASSERT_TRUE(pane.MovePointByScreenDelta(p, 10, 0, 0));
    ExpectNear(p, {8, 4, 5}, 1e-4f);
    ASSERT_TRUE(pane.MovePointByScreenDelta(p, 0, -4, 0));
    ExpectNear(p, {8, 2, 5}, 1e-4f);
    EXPECT_NEAR(pane.PixelWorldLength({0, 0, 0}), 0.5f, 1e-6f);

    // The same in the Left view moves along its screen right, world -z.
    ViewPane left = MakePane(VIEW_LEFT);
    Point3 q{};
    ASSERT_TRUE(left.MovePointByScreenDelta(q, 10, 0, 0));
    ExpectNear(q, {0, 0, -5}, 1e-4f);
}

TEST_F(ViewPaneTest, PerspectivePixelsScaleWithDepth)
{
    ViewPane pane = MakePane(VIEW_PERSPECTIVE);
    pane.SetEye({0, 0, 100});
    pane.SetCenter({0, 0, 0});
    pane.UpdateMatrices();
    // The preset angle of 60 degrees spans the pane's width: at a distance of 100 that is 2 x 100
    // x tan 30, about 115.5 units over 400 pixels.
    EXPECT_NEAR(pane.PixelWorldLength({0, 0, 0}), 2 * 100 * std::tan(30 * kDegreesToRadians) / 400, 1e-4);
    EXPECT_NEAR(pane.PixelWorldLength({0, 0, 0}), 0.2887f, 1e-4f);
    // Twice as far, twice as long; at the eye the depth 0.001 is used.
    EXPECT_NEAR(pane.PixelWorldLength({0, 0, -100}), 0.5774f, 1e-4f);
    // At the eye the true depth is 0 and a pixel would have no length. The smallest depth keeps
    // the result above zero, so callers can divide by it.
    const float atEye = pane.PixelWorldLength({0, 0, 100});
    EXPECT_GT(atEye, 0.0f);
    EXPECT_NEAR(atEye, 2 * 0.001 * std::tan(30 * kDegreesToRadians) / 400, 1e-7);
}

TEST_F(ViewPaneTest, ScreenToWorldUndoesWorldToScreenInEveryViewType)
{
    const Point3 points[] = {{0, 0, 0}, {12, -7, 3}, {-40, 25, -18}};
    for (int32_t type = 0; type < 16; type++) {
        ViewPane pane = MakePane(type);
        pane.left = 30, pane.bottom = 20;
        // The corner was moved away from the origin so that a mapping which forgets the pane's
        // offset shows up. The size is given again after that, because the right and top edges are
        // counted from the corner.
        pane.SetPaneSize(400, 300);
        pane.UpdateMatrices();
        for (const Point3& start : points) {
            float screen[3];
            ASSERT_TRUE(pane.WorldToScreen(start, screen)) << ViewTypeName(type);
            // Two screen coordinates do not fix a depth, so the call is given a point that already
            // has the right one.
            Point3 back = start;
            pane.ScreenToWorld(back, screen[0], screen[1]);
            ExpectNear(back, start, 1e-2f, ViewTypeName(type));
            // The clip mapping places it within a pixel of the drawers' one.
            float x = 0, y = 0, depth = 0;
            // This overload reports success as 0, where the one above returns true. Its x and y
            // count from the pane's own corner, so left and bottom are added before comparing.
            EXPECT_EQ(pane.WorldToScreen(start, x, y, depth), 0) << ViewTypeName(type);
            EXPECT_NEAR(x + pane.left, screen[0], 1.0f) << ViewTypeName(type);
            EXPECT_NEAR(y + pane.bottom, screen[1], 1.0f) << ViewTypeName(type);
        }
    }
}

TEST_F(ViewPaneTest, CameraPanesFitTheOutputAspect)
{
    // The size is the pane's aspect over 4:3, but not less than 1. 800 x 300 is 2.667 wide to
    // 1.333, which gives 2; the square pane would give 0.75 and stays at 1. A height of 0 must not
    // be divided by and also gives 1.
    const struct {
        int width, height;
        float size;
    } cases[] = {{800, 300, 2.0f}, {300, 300, 1.0f}, {400, 300, 1.0f}, {400, 0, 1.0f}};
    for (const auto& c : cases) {
        ViewPane pane = MakePane(VIEW_CAMERA, c.width, c.height);
        EXPECT_NEAR(pane.view.size, c.size, 1e-6f) << c.width << "x" << c.height;
    }
    // Perspective panes are forced to 1 whatever the record said.
    ViewPane pane = MakePane(VIEW_FRONT);
    // Written straight into the record, past the setters, to show that changing the type replaces
    // it.
    pane.view.size = 55;
    pane.SetViewType(VIEW_PERSPECTIVE);
    EXPECT_TRUE(pane.view.perspective);
    EXPECT_EQ(pane.view.size, 1.0f);
    // A pane without width or height uses the aspect 0.75.
    ViewPane flat = MakePane(VIEW_FRONT, 0, 0);
    // The ratio of the vertical to the horizontal scale is width over height, 1 / 0.75 for the
    // fallback. A quotient of the zero sizes would be NaN.
    EXPECT_NEAR(flat.projection.At(1, 1) / flat.projection.At(0, 0), 1 / 0.75, 1e-5);
}

TEST_F(ViewPaneProjectTest, StoredViewsAreFollowedAndWrittenThrough)
{
    Project* project = NewProject("p");
    ViewPane pane = MakePane(VIEW_TOP);
    pane.project = project;
    ViewParams* stored = nullptr;
    ASSERT_TRUE(project->GetViewpoint(&stored, 1, VIEW_TOP));
    // The pointer leads into the project's own record. The pane notices the change at its next
    // update, not before.
    stored->center = {5, 0, 5};
    pane.UpdateMatrices();
    ExpectNear(pane.view.center, {5, 0, 5}, 0);

    pane.SetEye({1, 2, 3});
    // The clamp has to act before the value is written through, so that the project and the pane
    // both end at 170.
    pane.SetFOV(500);
    ExpectNear(stored->eyepoint, {1, 2, 3}, 0);
    EXPECT_EQ(stored->fov, 170.0f);
    EXPECT_EQ(pane.view.fov, 170.0f);

    // A broken size never reaches the stored view or the matrices.
    pane.SetViewSize(0.0f);
    EXPECT_EQ(stored->size, 200.0f);
    // Put directly into the stored record, as a damaged project might hold it. The update has to
    // replace it with 200 on the way into the pane, or the NaN would spread through the matrices
    // to the mapped points below.
    stored->size = std::numeric_limits<float>::quiet_NaN();
    pane.UpdateMatrices();
    EXPECT_EQ(pane.view.size, 200.0f);
    Point3 p{1, 1, 1};
    pane.ScreenToWorld(p, 250, 160);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(pane.MovePointByScreenDelta(p, 3, 3, 0));
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}

TEST_F(ViewPaneTest, DragPointFollowsTheCoordinateSystemAndAxisToggles)
{
    ViewPane pane = MakePane(VIEW_FRONT);
    // In screen coordinates 10 pixels are 5 units, and a switched-off axis drops its share. In the
    // World and Object systems this pane moves a point one unit a pixel. There an upward drag with
    // button 1 goes along world -z, yet it is the Y switch that stops it, and button 3 uses the
    // vertical part alone: 4 right and 6 up give 6 in y.
    struct Case {
        int32_t system;
        bool x, y, z;
        int button;
        float dx, dy;
        Point3 moved;
    } cases[] = {
        {COORDINATES_SCREEN, true, true, true, 1, 10, 10, {5, 5, 0}},
        {COORDINATES_SCREEN, true, false, true, 1, 10, 10, {5, 0, 0}},
        {COORDINATES_SCREEN, true, true, true, 2, 10, 10, {0, 0, -5}},  // up moves away from the eye
        {COORDINATES_SCREEN, true, true, false, 2, 10, 10, {0, 0, 0}},
        {COORDINATES_WORLD, true, true, true, 1, 0, 10, {0, 0, -10}},
        {COORDINATES_WORLD, true, false, true, 1, 0, 10, {0, 0, 0}},
        {COORDINATES_OBJECT, true, true, true, 3, 4, 6, {0, 6, 0}},
    };
    for (const Case& c : cases) {
        CoordinateSystem = c.system;
        AxisEnabledX = c.x, AxisEnabledY = c.y, AxisEnabledZ = c.z;
        Point3 p{};
        EXPECT_TRUE(pane.DragPoint(p, c.dx, c.dy, c.button));
        ExpectNear(p, c.moved, 1e-4f, std::to_string(c.system) + " button " + std::to_string(c.button));
    }
}

TEST_F(ViewPaneTest, ScreenAxesRotateAndMoveAxes)
{
    ViewPane pane = MakePane(VIEW_FRONT);
    float distance = 0;
    Point3 direction, up;
    pane.GetScreenAxes(distance, direction, up);
    ExpectNear(direction, {0, 0, -1}, 1e-6f);
    ExpectNear(up, {0, 1, 0}, 1e-6f);
    EXPECT_NEAR(distance, -200, 1e-3f);

    CoordinateSystem = COORDINATES_SCREEN;
    Point3 a, b;
    // The first axis is the one a sideways drag turns about, screen up; the second belongs to the
    // vertical part of the drag.
    pane.GetRotateAxes(a, b, 1, false, {});
    ExpectNear(a, {0, 1, 0}, 1e-6f);
    ExpectNear(b, {-1, 0, 0}, 1e-6f);  // screen left
    pane.GetMoveAxes(a, b, {0, 0, 0}, 1, COORDINATES_SCREEN, true, false, {});
    ExpectNear(a, {0.125f, 0, 0}, 1e-6f);  // a quarter pixel of screen right
    ExpectNear(b, {0, 0.125f, 0}, 1e-6f);
    AxisEnabledY = false;
    // With Y switched off the second axis comes back as a zero vector, so dragging along it moves
    // nothing. The first is a whole pixel, 0.5 units, along z.
    pane.GetMoveAxes(a, b, {0, 0, 0}, 3, COORDINATES_WORLD, false, true, {});
    ExpectNear(a, {0, 0, 0.5f}, 1e-6f);
    ExpectNear(b, {0, 0, 0}, 0);
    // Object axes of a quarter turn about z; no rotation counts as the world's.
    CoordinateSystem = COORDINATES_OBJECT;
    Quaternion turn;
    turn.SetAxisAngle({0, 0, 1}, float(M_PI / 2));
    // The quarter turn takes the object's x axis to (0, 1, 0) and its y axis to (-1, 0, 0), and
    // these are the two axes returned.
    pane.GetRotateAxes(a, b, 1, false, turn);
    ExpectNear(a, {0, 1, 0}, 1e-5f);
    ExpectNear(b, {-1, 0, 0}, 1e-5f);

    // 0.6 degrees of rotation per pixel.
    Quaternion q;
    // 150 pixels x 0.6 make 90 degrees. The quaternion's w is the cosine of half the angle, so the
    // arc cosine is doubled.
    DragRotationQuaternion(q, {0, 0, 1}, {}, 150, 0);
    EXPECT_NEAR(std::acos(q.w) * 2 * kRadiansToDegrees, 90, 1e-3);

    // The scale matrix of the Left view scales world z by screen x.
    ViewPane left = MakePane(VIEW_LEFT);
    Float4x4 m;
    left.GetScreenScaleMatrix(m, 2, 1, 1);
    ExpectNear(m.TransformPoint({1, 1, 1}), {1, 1, 2}, 1e-5f);
}

TEST_F(ViewPaneTest, ZoomDollyAndZoomAbout)
{
    ViewPane ortho = MakePane(VIEW_FRONT);
    ortho.Zoom(1.1f);
    EXPECT_NEAR(ortho.view.size, 220, 1e-3);
    ViewPane wide = MakePane(VIEW_PERSPECTIVE);
    wide.SetFOV(50);
    wide.Zoom(1.1f);
    EXPECT_EQ(wide.view.fov, 55.0f);
    // The second starting angle shows that the result is not rounded to whole degrees: 50.5 x 1.1
    // is 55.55.
    wide.SetFOV(50.5f);
    wide.Zoom(1.1f);
    EXPECT_NEAR(wide.view.fov, 55.55f, 1e-4);
    // The eye goes from (150, 50, 200) to half its distance from the centre at the origin. Unlike
    // Zoom, this moves the eye.
    wide.Dolly(0.5f);
    ExpectNear(wide.view.eyepoint, {75, 25, 100}, 1e-4f);

    // The point under the pointer keeps its place in an orthographic pane.
    ViewPane pane = MakePane(VIEW_FRONT);
    // The point lies 100 pixels right of the pane's middle and 50 below it. Zooming about the
    // middle by 0.5 would push it out to twice that, so it stays in place only if the centre moves
    // as well.
    const int x = 300, y = 100;
    Point3 under{};
    pane.ScreenToWorld(under, x, y);
    pane.ZoomAt(x, y, false, 0.5f);
    EXPECT_NEAR(pane.view.size, 100, 1e-3);
    float after[3];
    ASSERT_TRUE(pane.WorldToScreen(under, after));
    EXPECT_NEAR(after[0], x, 0.01f);
    EXPECT_NEAR(after[1], y, 0.01f);
}

TEST_F(ViewPaneProjectTest, FramingFitsTheBoxInBothProjections)
{
    Project* project = NewProject("p");
    Object* object = project->NewObject();
    ASSERT_NE(object, nullptr);
    ViewPane empty = MakePane(VIEW_PERSPECTIVE);
    // The object has no components yet, so there is no box to fit and the eye must stay at the
    // preset position.
    empty.FrameBox(object, 0, 0);  // nothing to frame: the view stays
    ExpectNear(empty.view.eyepoint, {150, 50, 200}, 0);

    auto* cube = new CubeCom();
    cube->SetSize(10, 10, 10);
    object->AddComponent(cube);
    // Looking straight at a 10 x 10 face: the eye stands sqrt(200) x 1.05 x
    // 0.5 / tan 30 in front of the near face.
    ViewPane pane = MakePane(VIEW_PERSPECTIVE);
    // View and eye start 40 units to the side of the cube, so the framing also has to bring the
    // centre back to it.
    pane.SetEye({40, 0, 300});
    pane.SetCenter({40, 0, 0});
    pane.UpdateMatrices();
    pane.FrameBox(object, 0, 0);
    // The last factor is 1 / tan 30, and the whole comes to about 12.86. This is measured from the
    // cube's near face, which lies 5 units in front of its centre, so the eye ends at z of about
    // 17.86.
    const float distance = std::sqrt(200.0f) * 1.05f * 0.5f * 1.7320508f;
    EXPECT_NEAR(pane.viewDistance, distance, 1e-3f);
    ExpectNear(pane.view.center, {0, 0, 0}, 1e-3f);
    EXPECT_NEAR(pane.view.eyepoint.z, distance + 5, 1e-2f);

    ViewPane front = MakePane(VIEW_FRONT);
    front.FrameBox(object, 0, 0);
    // The wider of 10 and 10 x 400/300, with a margin.
    EXPECT_NEAR(front.view.size, 10 * 400.0f / 300.0f * 1.2f, 1e-3f);
}

TEST_F(ViewPaneTest, UserViewpointsCopyThePaneButKeepTheirTypeAndFlags)
{
    ViewPane pane = MakePane(VIEW_PERSPECTIVE);
    pane.SetEye({1, 2, 3});
    pane.SetCenter({4, 5, 6});
    pane.SetUp({0, 0, 1});
    pane.view.fov = 400;  // past the clamp, as a careless writer could leave it
    // The viewpoint starts with a type and projection different from the pane's, so that copying
    // these by mistake would show. Eye, centre, up, size and angle come from the pane, and the
    // angle is clamped to 170 on the way.
    ViewParams kept;
    kept.viewType = VIEW_SPECIAL;
    UserViewpoint viewpoint("mine", kept);
    viewpoint.SetFromPane(&pane);
    ExpectNear(viewpoint.view.eyepoint, {1, 2, 3}, 0);
    ExpectNear(viewpoint.view.center, {4, 5, 6}, 0);
    ExpectNear(viewpoint.view.up, {0, 0, 1}, 0);
    EXPECT_EQ(viewpoint.view.size, 1.0f);
    EXPECT_EQ(viewpoint.view.fov, 170.0f);
    EXPECT_EQ(viewpoint.view.viewType, VIEW_SPECIAL);
    EXPECT_FALSE(viewpoint.view.perspective);
}

TEST_F(ViewPaneTest, SetupHandsTheDrawerThePaneAndTheOptions)
{
    // SetupDrawer writes the two drawing switches, and the test changes the interface options. The
    // fixture does not restore any of these, so they are saved here and put back at the end.
    const GUISettings savedGui = theGuiOptions;
    const bool savedShadows = ShowShadows, savedBackSides = DrawBackSides;
    theGuiOptions.thickLines = true;
    ViewPane pane = MakePane(VIEW_PERSPECTIVE);
    pane.left = 10, pane.bottom = 20;
    pane.SetPaneSize(300, 200);
    pane.UpdateMatrices();
    ViewOptions options;
    options.Unpack(0x11930);  // smooth, transparency, shadows, backside
    RecordingDrawer drawer;
    pane.SetupDrawer(&drawer, options);
    // The viewport's last two numbers are the last pixels inside the pane: 10 + 300 - 1 = 309 and
    // 20 + 200 - 1 = 219.
    EXPECT_EQ(drawer.Calls("SetViewport")[0].args, (std::vector<double>{10, 20, 309, 219}));
    EXPECT_EQ(drawer.Calls("SetLineWidth")[0].args[0], 2.0);
    EXPECT_EQ(drawer.Calls("SetPointSize")[0].args[0], 7.0);
    EXPECT_EQ(drawer.Calls("SetBlend")[0].args[0], 1.0);
    // The shadow and backside options reach the drawing code through these globals, so setting up
    // a drawer changes them for whatever is drawn afterwards.
    EXPECT_TRUE(ShowShadows && DrawBackSides);
    const Draw3D::State& st = drawer.GetState();
    EXPECT_TRUE(st.perspective);
    EXPECT_NEAR(st.fieldOfView, 60.0, 1e-4);
    EXPECT_DOUBLE_EQ(st.nearLimit, -1.0);  // znear and half of it
    EXPECT_DOUBLE_EQ(st.divideLimit, -0.5);
    for (int i = 0; i < 16; i++) EXPECT_EQ(st.screenMatrix.m[i], pane.pixelMatrix.m[i]);
    // The drawer projects as the pane does.
    float fromDrawer[3], fromPane[3];
    // Comparing one projected point checks the matrices and the limits working together, beyond
    // the copied values above.
    ASSERT_TRUE(drawer.Project({12, -7, 3}, fromDrawer));
    ASSERT_TRUE(pane.WorldToScreen({12, -7, 3}, fromPane));
    EXPECT_NEAR(fromDrawer[0], fromPane[0], 1e-3f);
    EXPECT_NEAR(fromDrawer[1], fromPane[1], 1e-3f);
    theGuiOptions = savedGui;
    ShowShadows = savedShadows, DrawBackSides = savedBackSides;
}

TEST_F(ViewPaneTest, TitlesByViewType)
{
    // The window object is handed over to the pane, which owns it from here on; SetViewType then
    // writes the title into it.
    ViewPane pane(std::make_unique<ViewWindowObject>());
    EXPECT_STREQ(pane.window->GetClassName(), "ViewWindowObject");
    // Standard views get " View" after their name, while user views, the special one and unknown
    // types show the bare name. Type 17 has to stay right after the camera: the check after the
    // loop relies on the projection that the camera case left.
    const struct {
        int32_t type;
        const char* title;
    } cases[] = {{VIEW_FRONT, "Front View"}, {VIEW_ORTHO, "Ortho View"}, {VIEW_USER2, "User2"},
                 {VIEW_SPECIAL, "Special"},  {VIEW_CAMERA, "Camera View"}, {17, "Unknown"}};
    for (const auto& c : cases) {
        pane.SetViewType(c.type);
        EXPECT_EQ(pane.window->title, c.title);
    }
    // Types past the standard ones keep the projection they had.
    EXPECT_TRUE(pane.view.perspective && pane.view.camera);
    // A pane's own name takes the place of the type's in the title here. The user type also
    // switches off the perspective that was kept until now.
    pane.name = "closeup";
    pane.SetViewType(VIEW_USER1);
    EXPECT_EQ(pane.window->title, "closeup");
    EXPECT_FALSE(pane.view.perspective);
    pane.SetPaneSize(320, 240);
    EXPECT_EQ(pane.right, 320);
    EXPECT_EQ(pane.top, 240);
}
