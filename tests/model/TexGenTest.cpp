// The frame and matrices of a texture-coordinate generator.
#include "mesh/TexGen.h"

#include "draw/DrawerRoles.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool IsIdentity(const Float4x4& m)
{
    for (int i = 0; i < 16; i++)
        if (m.m[i] != Float4x4{}.m[i]) return false;
    return true;
}

TEST(TexGen, ResetGivesIdentityMatricesAndSwitchesOff)
{
    TexGen g;
    g.mode = TEXGEN_CYLINDRICAL;
    g.enabled = true;
    g.scaleU = 5.0f;
    EXPECT_TRUE(g.Reset());
    EXPECT_TRUE(IsIdentity(g.placement));
    EXPECT_TRUE(IsIdentity(g.frame));
    EXPECT_TRUE(IsIdentity(g.inverse));
    EXPECT_EQ(g.mode, TEXGEN_PLANAR);
    EXPECT_FALSE(g.enabled);
}

TEST(TexGen, InverseMapsWorldToGeneratorSpace)
{
    TexGen g;
    g.Reset();
    g.scaleU = 2.0f;
    g.scaleV = 4.0f;
    g.centre = Point3{1, 2, 3};
    ASSERT_TRUE(g.UpdateMatrices());
    const Point3 p = g.inverse.TransformPoint(Point3{2, 4, 3});
    EXPECT_NEAR(p.x, 0.5f, 1e-6);
    EXPECT_NEAR(p.y, 0.5f, 1e-6);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
    // The frame leaves the scales out.
    EXPECT_EQ(g.frame.TransformPoint(Point3{1, 1, 0}), (Point3{2, 3, 3}));

    // Looking along +x: the generator's first axis is world -z.
    g.Reset();
    g.forward = Point3{1, 0, 0};
    ASSERT_TRUE(g.UpdateMatrices());
    const Point3 q = g.inverse.TransformPoint(Point3{0, 0, -1});
    EXPECT_NEAR(q.x, 1.0f, 1e-6);
    EXPECT_NEAR(q.y, 0.0f, 1e-6);

    // Up along the projection direction leaves no frame.
    g.up = Point3{2, 0, 0};
    EXPECT_FALSE(g.UpdateMatrices());
    EXPECT_TRUE(IsIdentity(g.inverse));
}

TEST(TexGen, RotateTurnsForwardAndUpAboutAnAxis)
{
    TexGen g;
    g.Reset();
    g.Rotate(Point3{0, 1, 0}, float(M_PI / 2));
    EXPECT_NEAR(g.forward.x, -1.0f, 1e-6);
    EXPECT_NEAR(g.forward.y, 0.0f, 1e-6);
    EXPECT_NEAR(g.forward.z, 0.0f, 1e-6);
    EXPECT_EQ(g.up, (Point3{0, 1, 0}));
    // The matrices wait for UpdateMatrices.
    EXPECT_TRUE(IsIdentity(g.inverse));

    // About x a quarter turn takes up to +z; a zero vector stays as it is.
    g.Reset();
    g.forward = Point3{};
    g.Rotate(Point3{1, 0, 0}, float(M_PI / 2));
    EXPECT_EQ(g.forward, Point3{});
    EXPECT_NEAR(g.up.z, 1.0f, 1e-6);
    EXPECT_NEAR(g.up.y, 0.0f, 1e-6);
}

// Every point handed to MoveToV and LineToV.
std::vector<Point3> GizmoPoints(const RecordingDrawer& drawer)
{
    std::vector<Point3> out;
    for (const DrawCall& c : drawer.calls)
        if (c.depth == 0 && (c.name == "MoveToV" || c.name == "LineToV"))
            out.push_back(Point3{float(c.args[0]), float(c.args[1]), float(c.args[2])});
    return out;
}

TEST(TexGen, GizmoFollowsTheProjectionKind)
{
    const float savedWidth = theDrawers.lineWidth;
    theDrawers.lineWidth = 2.0f;

    // Planar, scale 4 by 1: a box 4 by 1 by 4 about the centre.
    TexGen g;
    g.Reset();
    g.scaleU = 4.0f;
    g.centre = Point3{10, 0, 0};
    ASSERT_TRUE(g.UpdateMatrices());
    RecordingDrawer drawer;
    g.DrawGizmo(&drawer);
    std::vector<Point3> points = GizmoPoints(drawer);
    Point3 lo = points[0], hi = points[0];
    for (const Point3& p : points)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    EXPECT_EQ(lo, (Point3{8, -0.5f, -2}));
    EXPECT_EQ(hi, (Point3{12, 0.5f, 2}));
    // Two grids of ten lines of five points, and four joining lines.
    EXPECT_EQ(drawer.Count("MoveToV"), 2 * 10 + 4);
    EXPECT_EQ(drawer.Count("LineToV"), 2 * 10 * 4 + 4);
    const std::vector<DrawCall> widths = drawer.Calls("SetLineWidth");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].args[0], 2.0);
    EXPECT_EQ(widths[1].args[0], 1.0);
    EXPECT_EQ(drawer.Calls("SetColourAlt")[0].args[0], double(0x00FFFF));
    EXPECT_EQ(drawer.Calls("SetLighting")[0].args[0], 0.0);
    EXPECT_EQ(drawer.Count("DisableTextureUnits"), 1);

    // Spherical: every point at radius 0.55 * sqrt(|u v|) from the centre.
    g.mode = TEXGEN_SPHERICAL;
    g.scaleV = 9.0f;  // f = 6
    drawer.ClearCalls();
    g.DrawGizmo(&drawer);
    points = GizmoPoints(drawer);
    EXPECT_EQ(points.size(), size_t(5 * 9 + 8 * 7));
    for (const Point3& p : points) EXPECT_NEAR((p - g.centre).Length(), 3.3f, 0.01f);

    // Cylindrical and the spare mode 4: the axis lines in red, green, blue.
    for (int32_t mode : {TEXGEN_CYLINDRICAL, TEXGEN_NORMAL_CYLINDRICAL}) {
        g.mode = mode;
        drawer.ClearCalls();
        g.DrawGizmo(&drawer);
        std::vector<double> colours;
        for (const DrawCall& c : drawer.Calls("SetColourAlt")) colours.push_back(c.args[0]);
        EXPECT_EQ(colours, (std::vector<double>{0x00FFFF, 0x0000FF, 0x00FF00, 0xFF0000}));
        // The rings: radius 0.5 scaled by u, height 0.5 scaled by v.
        points = GizmoPoints(drawer);
        EXPECT_NEAR(points[0].x - g.centre.x, 2.0f, 1e-5);
        EXPECT_NEAR(std::fabs(points[0].y - g.centre.y), 4.5f, 1e-5);
    }
    theDrawers.lineWidth = savedWidth;
}

} // namespace
