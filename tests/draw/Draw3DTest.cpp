/*
 * Checks the behaviour that drawers share: colours, state switches, texture units, matrices,
 * projection, mesh arrays and window binding. Most tests call a RecordingDrawer and then look
 * either at its state or at the list of calls it kept, each with a name, arguments and a nesting
 * depth. The unlit frame test compares two software drawers instead, and the window tests run on
 * the headless fixture. The matrix tests share a callback counter at file level, which a test has
 * to reset before it installs the callback.
 */
#include "draw/Draw3D.h"
#include "draw/soft/Draw3DGDI.h"
#include "draw/DrawerRoles.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"
#include "draw/Material.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<double> Args(const DrawCall& c)
{
    return c.args;
}

// Compares with an absolute tolerance of 1e-5, which suits entries of small size, and names the
// index of an entry that differs.
void ExpectMatrixNear(const float* a, const float* b)
{
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a[i], b[i], 1e-5) << "element " << i;
}

} // namespace

TEST(Draw3DColours, FloatFormsTruncateAndClampIntoBytes)
{
    RecordingDrawer d;
    d.SetColour3f(1.2f, -0.1f, 0.5f);
    // A reference to the live state, not a copy, so the checks after the second colour call read
    // the new values through it.
    const auto& s = d.GetState();
    EXPECT_EQ(s.colourR, 255);
    EXPECT_EQ(s.colourG, 0);
    EXPECT_EQ(s.colourB, 127);

    // Scaling by 255 drops the fraction: 0.999 gives 254.7 and so 254, where rounding would give
    // 255. A NaN has to end as 0, since converting it straight to an integer is undefined in C++.
    d.SetColour4f(0.999f, 1.0f / 255.0f, NAN, 0.0f);
    EXPECT_EQ(s.colourR, 254);
    EXPECT_EQ(s.colourG, 1);
    EXPECT_EQ(s.colourB, 0);
}

// Packed colours hold red in the lowest byte, so 0x00332211 arrives as 0x11, 0x22, 0x33. Alpha is
// not passed on: the fourth value of SetColourRGBA does not appear among the recorded arguments.
TEST(Draw3DColours, EveryColourFormEndsInSetColourBytes)
{
    RecordingDrawer d;
    d.SetColourRGB(0x00332211);
    d.SetColourAlt(0x00665544);
    d.SetColourRGBA(7, 8, 9, 10);
    d.SetFrontMaterialColour(1.0f, 0.0f, 0.0f, 1.0f);
    auto bytes = d.Calls("SetColourBytes");
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(Args(bytes[0]), (std::vector<double>{0x11, 0x22, 0x33}));
    EXPECT_EQ(Args(bytes[1]), (std::vector<double>{0x44, 0x55, 0x66}));
    EXPECT_EQ(Args(bytes[2]), (std::vector<double>{7, 8, 9}));
    EXPECT_EQ(Args(bytes[3]), (std::vector<double>{255, 0, 0}));

    // The back colour takes another way and arrives as one packed number: red 1.0 gives FF in the
    // low byte, green 0.5 gives 7F, and blue 2.0 is clamped to FF.
    d.SetBackMaterialColour(1.0f, 0.5f, 2.0f, 1.0f);
    auto back = d.Calls("SetBackMaterialRGB");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].args[0], double(0x00FF7FFF));
}

TEST(Draw3DState, SwitchesAnswerThePreviousValue)
{
    RecordingDrawer d;
    struct Case {
        const char* name;
        bool (Draw3D::*set)(bool);
        // What a fresh drawer is expected to hold, so the table also fixes the default of each
        // switch.
        bool initial;
    };
    const Case cases[] = {
        {"depth write", &Draw3D::SetDepthWrite, true},   {"depth test", &Draw3D::SetDepthTest, true},
        {"lighting", &Draw3D::SetLighting, false},       {"polygon stipple", &Draw3D::SetPolygonStipple, false},
        {"line stipple", &Draw3D::SetLineStipple, false}, {"raster surface", &Draw3D::SetRasterSurfaceFlag, false},
        {"fog", &Draw3D::SetFog, false},                 {"background", &Draw3D::SetBackgroundFlag, false},
        {"polygon offset", &Draw3D::SetPolygonOffset, false}, {"colour material", &Draw3D::SetColorMaterial, false},
        {"draw to front", &Draw3D::SetDrawToFront, true},
    };
    for (const Case& c : cases) {
        // The first call flips the switch and must answer the default. The second puts it back and
        // must answer the flipped value, which shows that the first call was stored.
        EXPECT_EQ((d.*c.set)(!c.initial), c.initial) << c.name;
        EXPECT_EQ((d.*c.set)(c.initial), !c.initial) << c.name;
    }
    // The front flag is kept the other way round in the state: drawing to the front off means
    // offScreen on.
    d.SetDrawToFront(false);
    EXPECT_TRUE(d.GetState().offScreen);
    EXPECT_FALSE(d.IsDrawingToFront());
    EXPECT_EQ(d.SetWireframe(1), 0);
    EXPECT_EQ(d.SetWireframe(0), 1);
}

TEST(Draw3DState, StoredValuesAndTheirLimits)
{
    RecordingDrawer d;
    const auto& s = d.GetState();
    // The answer is the repeat factor in use. Factors below 1 become 1, so 0 and -3 both answer 1,
    // while 4 is kept.
    EXPECT_EQ(d.SetLineStipplePattern(0x0F0F, 0), 1);
    EXPECT_EQ(d.SetLineStipplePattern(0x0F0F, -3), 1);
    EXPECT_EQ(d.SetLineStipplePattern(0x0F0F, 4), 4);
    EXPECT_EQ(s.lineStipplePattern, 0x0F0F);

    // The percentage comes back just as it was given, even out of range; only the stored density
    // is limited to 0 to 1. So 150 answers 150 but stores 1.0.
    for (auto [percent, density] : {std::pair{150, 1.0f}, {100, 1.0f}, {-5, 0.0f}, {40, 0.4f}}) {
        EXPECT_EQ(d.SetFogDensityPercent(percent), percent);
        EXPECT_FLOAT_EQ(s.fogDensity, density) << percent;
    }
    // Red is in the lowest byte and alpha in the highest: 0x80FF0000 is pure blue with alpha 128 /
    // 255, about 0.502.
    EXPECT_EQ(d.SetFogColour(0x80FF0000u), 255);
    EXPECT_FLOAT_EQ(s.fogColour[0], 0.0f);
    EXPECT_FLOAT_EQ(s.fogColour[1], 0.0f);
    EXPECT_FLOAT_EQ(s.fogColour[2], 1.0f);
    EXPECT_NEAR(s.fogColour[3], 0.502f, 0.001f);

    // Angles are in degrees and held between 0.01 and 170. At 90 the focal value is 1, as the
    // tangent of half the angle is 1; the projection tests below use 90 to keep their numbers
    // simple.
    d.SetFieldOfView(0.0);
    EXPECT_DOUBLE_EQ(s.fieldOfView, 0.01);
    d.SetFieldOfView(200.0);
    EXPECT_DOUBLE_EQ(s.fieldOfView, 170.0);
    d.SetFieldOfView(90.0);
    EXPECT_NEAR(s.focal, 1.0, 1e-12);

    EXPECT_EQ(d.SetViewport(3, 4, 99, 77), 77);
    // The last viewport argument, 77, becomes the top of the clip rectangle as well as the answer
    // of the call.
    EXPECT_EQ(d.GetClipRect().left, 3);
    EXPECT_EQ(d.GetClipRect().top, 77);

    d.SwapBuffers();
    d.SwapBuffers();
    EXPECT_EQ(s.frameCount, 2);
    ASSERT_NE(d.GetMaterialState(), nullptr);
    EXPECT_EQ(d.GetMaterialState()->phongSize, 32.0f);
    EXPECT_EQ(d.CheckProgram(0, 0), true);
    EXPECT_EQ(d.CheckProgram(0, 1), false);
}

// Indices 1 to 3 have strings of their own. The others tried, 0 below them and 17 far above, share
// one fallback string.
TEST(Draw3DState, InfoStrings)
{
    RecordingDrawer d;
    EXPECT_STREQ(d.GetInfoString(1), "Software");
    EXPECT_STREQ(d.GetInfoString(2), "0.0");
    EXPECT_STREQ(d.GetInfoString(3), "");
    EXPECT_STREQ(d.GetInfoString(0), "Tarnwick");
    EXPECT_STREQ(d.GetInfoString(17), "Tarnwick");
}

TEST(Draw3DTextureUnits, ModeIsAnsweredForTheUnitAsked)
{
    RecordingDrawer d;
    // Must come before the selections: a unit at or past the count is not selected, and the modes
    // would then go to whichever unit was current.
    d.MutableState().textureUnitCounts[0] = 4;
    d.SelectTextureUnit(2);
    d.SetTextureUnitMode(1);
    d.SelectTextureUnit(3);
    d.SetTextureUnitMode(2);
    d.SelectTextureUnit(0);
    // Unit 0 is current here, so the modes of 2 and 3 are answered by index and not from the
    // selection. Indices outside the eight modes, 8 and -1, answer 0.
    EXPECT_EQ(d.GetTextureUnitMode(0), 0);
    EXPECT_EQ(d.GetTextureUnitMode(2), 1);
    EXPECT_EQ(d.GetTextureUnitMode(3), 2);
    EXPECT_EQ(d.GetTextureUnitMode(8), 0);
    EXPECT_EQ(d.GetTextureUnitMode(-1), 0);

    // Units at or past the count and negative units are not selected.
    d.SelectTextureUnit(4);
    d.SelectTextureUnit(-1);
    EXPECT_EQ(d.GetCurrentTextureUnit(), 0);

    d.SelectTextureUnit(1);
    // Switches off units 2 and 3 though neither is current, and must leave unit 1 selected
    // afterwards.
    EXPECT_EQ(d.DisableTextureUnits(), 1);
    EXPECT_EQ(d.GetTextureUnitMode(2), 0);
    EXPECT_EQ(d.GetTextureUnitMode(3), 0);
    EXPECT_EQ(d.GetCurrentTextureUnit(), 1);
}

// Kinds 3 and 4 read the first count, 5 and 6 the second, and kind 1 has no units. The form
// without an argument goes by programKind in the state, so setting that to 3 moves the answer from
// 4 to 16.
TEST(Draw3DTextureUnits, CountsFollowTheProgramKind)
{
    RecordingDrawer d;
    auto& s = d.MutableState();
    s.textureUnitCounts[0] = 4;
    s.textureUnitCounts[1] = 16;
    EXPECT_EQ(d.GetTextureUnitCountOf(3), 4);
    EXPECT_EQ(d.GetTextureUnitCountOf(4), 4);
    EXPECT_EQ(d.GetTextureUnitCountOf(5), 16);
    EXPECT_EQ(d.GetTextureUnitCountOf(6), 16);
    EXPECT_EQ(d.GetTextureUnitCountOf(1), 0);
    EXPECT_EQ(d.GetTextureUnitCount(), 4);
    s.programKind = 3;
    EXPECT_EQ(d.GetTextureUnitCount(), 16);
    // Even with 16 units there are only eight modes to select.
    d.SelectTextureUnit(12);
    EXPECT_EQ(d.GetCurrentTextureUnit(), 0);
    // Puts the program kind back from 3 to 0.
    EXPECT_TRUE(d.ClearMaterialKind(0));
    EXPECT_EQ(d.GetState().programKind, 0);
}

// --- Matrices ---------------------------------------------------------------------

namespace {
// Shared by the tests of this file, so a test sets it to 0 before counting. Its address also
// serves as the user pointer that CountCallback expects.
int callbackRuns = 0;
float lastCallbackMatrix[16];
// Keeps a copy of the matrix, so the test can compare it after the call has returned, and checks
// that the user pointer is handed through unchanged.
void CountCallback(const float* m, void* user)
{
    callbackRuns++;
    std::copy(m, m + 16, lastCallbackMatrix);
    EXPECT_EQ(user, &callbackRuns);
}
} // namespace

TEST(Draw3DMatrices, OperationsMultiplyOnTheRightAndReportTheChange)
{
    RecordingDrawer d;
    callbackRuns = 0;
    d.SetMatrixChangedCallback(CountCallback, &callbackRuns);

    d.Translate(1, 2, 3);
    d.Scale(2, 3, 4);
    // A point goes through the scale first, then the translation.
    float m[16];
    d.GetModelViewMatrix(m);
    // Stored column by column: the scale lies on the diagonal and the translation in entries 12 to
    // 14. The translation stays 1, 2, 3 because the scale was multiplied on the right.
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1};
    ExpectMatrixNear(m, expected);
    EXPECT_EQ(callbackRuns, 2);
    ExpectMatrixNear(lastCallbackMatrix, expected);

    d.Translate(1, 1, 1);  // scaled by the current matrix
    d.GetModelViewMatrix(m);
    // 1 + 2 × 1 = 3, 2 + 3 × 1 = 5 and 3 + 4 × 1 = 7. With the factors in the other order it would
    // be 2, 3, 4.
    EXPECT_FLOAT_EQ(m[12], 3);
    EXPECT_FLOAT_EQ(m[13], 5);
    EXPECT_FLOAT_EQ(m[14], 7);
    EXPECT_FLOAT_EQ(m[15], 1);

    // An unknown axis letter leaves the matrix alone but still runs the callback, hence four runs:
    // two translations, the scale and this one.
    d.Rotate(1.0, 'w');
    float after[16];
    d.GetModelViewMatrix(after);
    ExpectMatrixNear(m, after);
    EXPECT_EQ(callbackRuns, 4);

    // Loading replaces the matrix without the callback.
    d.LoadIdentity();
    d.LoadMatrix(expected);
    EXPECT_EQ(callbackRuns, 4);
}

TEST(Draw3DMatrices, RotateAndQuaternionAgreeAboutEachAxis)
{
    const float angle = 0.7f;
    for (char axis : {'X', 'y', 'Z'}) {
        RecordingDrawer a, b;
        // Starting from a translation lets the comparison also show the side of the
        // multiplication: a rotation on the wrong side would turn the translation too.
        a.Translate(1, 2, 3);
        b.Translate(1, 2, 3);
        a.Rotate(angle, axis);
        // Compares with the very letters of the list above. Changing the case of one there without
        // changing it here would give a zero axis.
        Point3 unit{axis == 'X' ? 1.0f : 0.0f, axis == 'y' ? 1.0f : 0.0f, axis == 'Z' ? 1.0f : 0.0f};
        Quaternion q;
        q.SetAxisAngle(unit, angle);
        b.MultQuaternion(q);
        float ma[16], mb[16];
        // Both matrices are read within one expression, so each needs a buffer of its own.
        ExpectMatrixNear(a.GetModelViewMatrix(ma), b.GetModelViewMatrix(mb));
    }
    // A quarter turn about Z takes x onto y (right-hand rule).
    RecordingDrawer d;
    d.Rotate(M_PI / 2, 'z');
    float m[16];
    d.GetModelViewMatrix(m);
    EXPECT_NEAR(m[1], 1.0f, 1e-6);
    EXPECT_NEAR(m[4], -1.0f, 1e-6);
}

TEST(Draw3DMatrices, StackIgnoresOverflowAndUnderflow)
{
    RecordingDrawer d;
    callbackRuns = 0;
    d.SetMatrixChangedCallback(CountCallback, &callbackRuns);
    d.PopMatrix();  // empty: nothing, no callback
    EXPECT_EQ(callbackRuns, 0);
    // Each push saves the matrix after one more step, so the first entry has x = 1, the 32nd has x
    // = 32, and the 33rd push finds the stack full.
    for (int i = 0; i < 33; i++) {
        d.Translate(1, 0, 0);
        d.PushMatrix();
    }
    EXPECT_EQ(d.GetState().stackDepth, 32);
    float m[16];
    for (int i = 0; i < 32; i++) d.PopMatrix();
    // The 33rd push was dropped, so the bottom entry is the first translation.
    EXPECT_FLOAT_EQ(d.GetModelViewMatrix(m)[12], 1.0f);
    // One pop too many must leave the matrix as it is and the depth at 0, not below.
    d.PopMatrix();
    EXPECT_FLOAT_EQ(d.GetModelViewMatrix(m)[12], 1.0f);
    EXPECT_EQ(d.GetState().stackDepth, 0);
}

TEST(Draw3DMatrices, BeginFrameBuildsTheProjectionOfThePane)
{
    struct Case {
        const char* name;
        FrameView pane;
        // Entries of the projection matrix by index. m11 comes after m14, and the rows of the
        // table have to follow that order.
        float m0, m5, m10, m14, m11;
    };
    // Orthographic: 2/width, 2/height, −2/(f − n), −(f + n)/(f − n).
    // Perspective: near min(10, pane), far at least 50000.
    const double f = 50000.0, n = 10.0;
    const float persp10 = float(-(f + n) / (f - n)), persp14 = float(-2 * f * n / (f - n));
    // Pane edges are inclusive, so 0 to 399 is 400 pixels: a width of 4000 gives a height of 4000
    // × 300 / 400 = 3000. The depth range is 8000 there and 5000 for a width of 100. The one-pixel
    // pane has equal left and right edges and must give the same matrix as the 400 by 300 pane of
    // that width.
    const Case cases[] = {
        {"ortho 4000", {0, 0, 399, 299, 4000.0f, 10.0f, false}, 2.0f / 4000, 2.0f / 3000, -2.0f / 8000, 0, 0},
        {"ortho 100", {0, 0, 399, 299, 100.0f, 10.0f, false}, 2.0f / 100, 2.0f / 75, -2.0f / 5000, 0, 0},
        {"one pixel wide", {5, 0, 5, 299, 100.0f, 10.0f, false}, 2.0f / 100, 2.0f / 75, -2.0f / 5000, 0, 0},
        // e = 10 × 2, focal 1: left..right −20..20, so 2n/(r − l) = 0.5.
        {"perspective", {0, 0, 399, 299, 2.0f, 50.0f, true}, 0.5f, 0.5f / 0.75f, persp10, persp14, -1.0f},
    };
    for (const Case& c : cases) {
        RecordingDrawer d;
        // Set before BeginFrame, which builds the projection from it.
        d.SetFieldOfView(90.0);
        d.BeginFrame(&c.pane);
        float m[16];
        d.GetProjectionMatrix(m);
        EXPECT_NEAR(m[0], c.m0, 1e-6) << c.name;
        EXPECT_NEAR(m[5], c.m5, 1e-6) << c.name;
        EXPECT_NEAR(m[10], c.m10, 1e-6) << c.name;
        // A wider tolerance than the others, since the perspective value is about -20 and a float
        // holds fewer decimals there.
        EXPECT_NEAR(m[14], c.m14, 1e-3) << c.name;
        EXPECT_NEAR(m[11], c.m11, 1e-6) << c.name;
    }

    // A far distance above 50000 is used as it is.
    RecordingDrawer d;
    d.MutableState().perspectiveFar = 80000.0f;
    d.SetFieldOfView(90.0);
    FrameView pane{0, 0, 399, 299, 1.0f, 10.0f, true};
    d.BeginFrame(&pane);
    float m[16];
    d.GetProjectionMatrix(m);
    EXPECT_NEAR(m[10], float(-(80000.0 + 10) / (80000.0 - 10)), 1e-6);
}

// An unlit frame is an ordinary frame with lighting off on every drawer: the
// software drawer takes the pane's projection and view there too.
TEST(Draw3DMatrices, UnlitFrameSetsTheFrameUpWithLightingOff)
{
    // Declared before the drawers, which are given its address, so it outlives them.
    int32_t height = 300;
    Draw3DGDI lit(&height), unlit(&height);
    Float4x4 view;
    view.SetIdentity();
    view.m[12] = 5.0f, view.m[13] = -7.0f;
    FrameView pane{0, 0, 399, 299, 200.0f, 10.0f, false};
    // Both drawers start alike and with lighting on, so lighting found off at the end can only
    // come from the unlit frame.
    for (Draw3DGDI* d : {&lit, &unlit}) {
        d->SetViewMatrix(view);
        d->LoadIdentity();
        d->SetLighting(true);
    }
    lit.BeginFrame(&pane);
    unlit.BeginUnlitFrame(&pane);
    float a[16], b[16];
    // Copies into vectors so that the matrices are compared entry by entry and exactly, without a
    // tolerance.
    auto matrix = [](const float* m) { return std::vector<float>(m, m + 16); };
    EXPECT_EQ(matrix(lit.GetProjectionMatrix(a)), matrix(unlit.GetProjectionMatrix(b)));
    EXPECT_EQ(matrix(lit.GetModelViewMatrix(a)), matrix(unlit.GetModelViewMatrix(b)));
    // b was last filled with the model view matrix of the unlit drawer. The 5 shows that the view
    // was really taken, and not that both drawers left it out.
    EXPECT_EQ(b[12], 5.0f);
    EXPECT_FALSE(unlit.GetState().lighting);
    unlit.EndUnlitFrame();
    lit.EndFrame();
}

TEST(Draw3DProjection, ProjectAndMarkersUseTheScreenMatrix)
{
    RecordingDrawer d;
    d.SetScreenRect(0, 0, 400, 300);
    float s[16];
    // Maps the box onto the 400 by 300 screen: x from -200..200 to 0..400 is a scale of 1 and an
    // offset of 200. Depth from -100..100 to 0..1000 is a scale of 5 and an offset of 500.
    d.BuildScreenMatrix(s, -200, 200, -150, 150, -100, 100);
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    EXPECT_FLOAT_EQ(s[12], 200.0f);
    EXPECT_FLOAT_EQ(s[13], 150.0f);
    EXPECT_FLOAT_EQ(s[10], 5.0f);  // depth 0..1000 over the box
    EXPECT_FLOAT_EQ(s[14], 500.0f);
    Float4x4 screen;
    std::copy(s, s + 16, screen.m);
    d.SetScreenMatrix(screen);

    float out[3];
    // 10 + 200 = 210, 20 + 150 = 170 and 30 × 5 + 500 = 650.
    ASSERT_TRUE(d.Project({10, 20, 30}, out));
    EXPECT_FLOAT_EQ(out[0], 210.0f);
    EXPECT_FLOAT_EQ(out[1], 170.0f);
    EXPECT_FLOAT_EQ(out[2], 650.0f);

    d.ClearCalls();
    d.DrawMarker3D(10.7f, 20.2f, 0.0f);
    auto rects = d.Calls("FrameRect2D");
    ASSERT_EQ(rects.size(), 1u);
    // The position 210.7, 170.2 is cut to 210, 170, and the square reaches 2 pixels to each side.
    EXPECT_EQ(rects[0].args, (std::vector<double>{208, 168, 212, 172}));

    // Perspective: x and y shrink with depth; a point nearer than the near
    // limit is not projected and no marker is drawn.
    d.SetPerspective(true);
    d.SetFieldOfView(90.0);
    ASSERT_TRUE(d.Project({10, 20, -5}, out));
    EXPECT_FLOAT_EQ(out[0], 200.0f + 10.0f * 0.5f / 5.0f);
    EXPECT_FLOAT_EQ(out[1], 150.0f + 20.0f * 0.5f / 5.0f);
    // A mark to show that a refused projection leaves the caller's output untouched.
    out[0] = -1;
    EXPECT_FALSE(d.Project({10, 20, -0.5f}, out));
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    d.ClearCalls();
    // Points in view have negative z, so z = 5 lies behind the viewer.
    d.DrawMarker3DAlt(0, 0, 5.0f);
    EXPECT_EQ(d.Count("FrameRect2D"), 0);

    // A position far outside any window is not turned into pixels.
    d.SetPerspective(false);
    // Perspective is off again, so only the size of the position can stop this marker. Converting
    // such a float to an integer is undefined in C++.
    d.DrawMarker3D(1e30f, 0, 0);
    EXPECT_EQ(d.Count("FrameRect2D"), 0);
}

// The filled marks reach equally far on both sides, 2 or 3 pixels. The second and fourth marks are
// frames that begin one pixel further left and up, such as 7..12 around 10; the fifth is an even
// frame of 2.
TEST(Draw3DProjection, PointMarksAreSquaresAroundThePosition)
{
    RecordingDrawer d;
    d.DrawPointMark(10, 20);
    d.DrawPointMark2(10, 20);
    d.DrawPointMark3(10, 20);
    d.DrawPointMark4(10, 20);
    d.DrawPointMark5(10, 20);
    std::vector<std::pair<std::string, std::vector<double>>> got;
    // Depth 1 keeps the calls a mark makes itself and leaves out calls nested deeper.
    for (const DrawCall& c : d.calls)
        if (c.depth == 1) got.push_back({c.name, c.args});
    std::vector<std::pair<std::string, std::vector<double>>> expected = {
        {"FillRect2D", {8, 18, 12, 22}},  {"FrameRect2D", {7, 17, 12, 22}}, {"FillRect2D", {7, 17, 13, 23}},
        {"FrameRect2D", {6, 16, 13, 23}}, {"FrameRect2D", {8, 18, 12, 22}},
    };
    EXPECT_EQ(got, expected);
}

// Lines send a colour and a position for each vertex; triangles send a normal, a texture
// coordinate and a position. Both are wrapped in one Begin and End.
TEST(Draw3DMeshArrays, BaseLoopSendsTheListsOfTheKind)
{
    const Point3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Point3 normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const Point2 uv[3] = {{0, 0}, {1, 0}, {0, 1}};
    const uint32_t lineColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    const int32_t lines[4] = {0, 1, 1, 7};  // 7 is past the arrays
    const int32_t triangles[3] = {2, 1, 0};
    DrawArrayLists a;
    a.vertexCount = 3;
    a.positions = positions;
    a.normals = normals;
    a.texCoords = uv;
    a.lineColours = lineColours;
    a.lineIndices = lines;
    a.lineIndexCount = 4;
    a.triangleIndices = triangles;
    a.triangleIndexCount = 3;

    RecordingDrawer d;
    // Starting at position 1, the indices 1, 1 and 7 are left. The 7 is skipped because there are
    // only three vertices, yet it counts in the answer of 3, so two vertices are sent.
    EXPECT_EQ(d.DrawMesh(&a, DRAW_LINES, 1, 4), 3);
    std::vector<std::string> names;
    for (const DrawCall& c : d.calls)
        if (c.depth == 1) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Begin", "SetColourRGB", "VertexV", "SetColourRGB", "VertexV",
                                               "End"}));
    EXPECT_EQ(d.Calls("Begin")[0].args[0], double(DRAW_LINES));
    // Colours are looked up by vertex index, not by position in the list: the first index drawn is
    // 1, so the second colour is used.
    EXPECT_EQ(d.Calls("SetColourRGB")[0].args[0], double(0x00FF00));

    d.ClearCalls();
    EXPECT_EQ(d.DrawMesh(&a, DRAW_TRIANGLES, 0, 3), 3);
    names.clear();
    for (const DrawCall& c : d.calls)
        if (c.depth == 1) names.push_back(c.name);
    EXPECT_EQ(names.size(), 2u + 3u * 3u);  // no binormals in these arrays
    EXPECT_EQ(names[1], "NormalV");
    EXPECT_EQ(names[2], "TexCoord2V");
    EXPECT_EQ(names[3], "VertexV");
    // The triangle list begins with index 2, so the third position is sent first.
    EXPECT_EQ(d.Calls("VertexV")[0].args, (std::vector<double>{0, 1, 0}));
}

// --- Window binding ------------------------------------------------------------------

namespace {
// Leaves every message to the default handling; the tests only need a class to create windows
// with.
plat::LRESULT PlainProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return plat::DefWindowProc(w, message, wParam, lParam);
}
} // namespace

class Draw3DWindows : public HeadlessTest {};

TEST_F(Draw3DWindows, PaintAndDrawBindAndReleaseTheContext)
{
    ASSERT_TRUE(plat::RegisterClass("Kestrix-DrawTest", PlainProc));
    plat::Window* w = plat::CreateWindow("Kestrix-DrawTest", "", nullptr, plat::Rect{0, 0, 100, 100}, true);
    RecordingDrawer d;
    EXPECT_NE(d.BeginPaint(w), nullptr);
    EXPECT_EQ(d.GetBaseState().paintedWindow, w);
    d.EndPaint(w);
    EXPECT_EQ(d.GetBaseState().deviceContext, nullptr);
    EXPECT_EQ(d.GetBaseState().paintedWindow, nullptr);
    // Count adds up over the whole test: releasing after painting makes 1, and releasing after
    // drawing below makes 2.
    EXPECT_EQ(d.Count("RestorePen"), 1);

    d.BeginDraw(w);
    EXPECT_NE(d.GetBaseState().deviceContext, nullptr);
    d.EndDraw(w);
    EXPECT_EQ(d.GetBaseState().deviceContext, nullptr);
    EXPECT_EQ(d.Count("RestorePen"), 2);
}

TEST_F(Draw3DWindows, SetParentWindowMovesAChildBetweenParents)
{
    ASSERT_TRUE(plat::RegisterClass("Kestrix-DrawTest", PlainProc));
    plat::Window* a = plat::CreateWindow("Kestrix-DrawTest", "a", nullptr, plat::Rect{0, 0, 100, 100}, true);
    plat::Window* b = plat::CreateWindow("Kestrix-DrawTest", "b", nullptr, plat::Rect{0, 0, 100, 100}, true);
    plat::Window* child = plat::CreateWindow("Kestrix-DrawTest", "c", a, plat::Rect{0, 0, 10, 10}, true);
    RecordingDrawer d;
    // The answer is the former parent. The move has to change both lists, taking the child out of
    // a and entering it in b.
    EXPECT_EQ(d.SetParentWindow(child, b), a);
    EXPECT_EQ(plat::GetParent(child), b);
    EXPECT_TRUE(a->children.empty());
    ASSERT_EQ(b->children.size(), 1u);
    // A window cannot go under its own child.
    EXPECT_EQ(d.SetParentWindow(b, child), nullptr);
    // A null answer alone would not prove the refusal, because b has no parent and a move that
    // worked could answer null too.
    EXPECT_EQ(plat::GetParent(b), nullptr);
    // Destroying the new parent takes the child with it.
    plat::DestroyWindow(b);
    EXPECT_FALSE(plat::IsWindow(child));
}
