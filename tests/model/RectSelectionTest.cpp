#include "anim/curves/Bezier.h"
#include "foundation/ProgramSwitches.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A parallel view whose pixels are view coordinates, every element eligible
// whatever it faces.
class RectSelection : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        Facing = FacingOptions{};
        Facing.ignoreFacing = 1;
    }
    void TearDown() override
    {
        Facing = FacingOptions{};
        ComponentTest::TearDown();
    }
    // The band as the user dragged it, corners in either order.
    void Band(int x0, int y0, int x1, int y1)
    {
        view.rubberBand[0] = x0;
        view.rubberBand[1] = y0;
        view.rubberBand[2] = x1;
        view.rubberBand[3] = y1;
    }

    ViewProjection view;
    Float4x4 viewMatrix;
};

} // namespace

// A 2 by 2 grid of unit quads placed at x = 10: the points land on pixels
// 10..12, 0..2, after the base rotation and then the base origin.
TEST_F(RectSelection, MeshElementsInsideTheBandFollowThePlacement)
{
    MeshCom com;
    com.SetMesh(MakeGrid(2, 2).release());
    com.base.origin = {10, 0, 0};

    Band(13, 3, 9, -1);  // dragged up and to the left
    EXPECT_EQ(com.SelectPointsInRect(&view, viewMatrix, true, nullptr), 9);
    Band(10, 0, 11, 1);  // half-open: only the point at (10, 0)
    EXPECT_EQ(com.SelectPointsInRect(&view, viewMatrix, false, nullptr), 1);
    EXPECT_EQ(Selected(*com.mesh, 'p').size(), 8u);
    com.DeselectAllPoints();

    // Turned a quarter about z: local (1, 0) lands at (10, 1), and the view
    // then lifts it to (10, 101); local (0, 1) lands at (9, 100), outside.
    com.base.orientation = Turn({0, 0, 1}, 90);
    Float4x4 lifted;
    lifted.At(3, 1) = 100;
    Band(10, 101, 11, 102);
    EXPECT_EQ(com.SelectPointsInRect(&view, lifted, true, nullptr), 1);
    EXPECT_EQ(Selected(*com.mesh, 'p'), (std::vector<int>{1}));
    com.DeselectAllPoints();
    com.base.orientation = Quaternion();

    // Edges and faces need all their points inside.
    Band(10, 0, 12, 1);  // points (0, 0) and (1, 0)
    com.SelectEdgesInRect(&view, viewMatrix, true, nullptr);
    EXPECT_EQ(Selected(*com.mesh, 'e').size(), 1u);
    Band(10, 0, 12, 2);  // the first quad's four points
    EXPECT_EQ(com.SelectFacesInRect(&view, viewMatrix, true, nullptr), 1);
    EXPECT_EQ(Selected(*com.mesh, 'f'), (std::vector<int>{0}));

    // Hidden components select nothing; locked ones still do.
    com.DeselectAllPoints();
    Band(9, -1, 13, 3);
    com.hidden = 1;
    EXPECT_EQ(com.SelectPointsInRect(&view, viewMatrix, true, nullptr), 0);
    com.hidden = 0;
    com.locked = 1;
    EXPECT_EQ(com.SelectPointsInRect(&view, viewMatrix, true, nullptr), 9);
}

TEST_F(RectSelection, PathKnotsInsideTheBand)
{
    PathCom path;
    for (Point3 p : {Point3{0, 0, 0}, Point3{5, 0, 0}, Point3{20, 0, 0}}) path.AddKnot(0, p);
    path.RecomputeSplines(-1);
    path.base.origin = {100, 0, 0};

    // Placed at x = 100, then lifted by the view to y = 100.
    Float4x4 lifted;
    lifted.At(3, 1) = 100;
    Band(100, 99, 110, 101);
    EXPECT_EQ(path.SelectPointsInRect(&view, lifted, true, nullptr), 2);
    EXPECT_TRUE(path.GetKnot(0, 0)->selected);
    EXPECT_TRUE(path.GetKnot(0, 1)->selected);
    EXPECT_FALSE(path.GetKnot(0, 2)->selected);
    Band(104, -1, 106, 1);
    EXPECT_EQ(path.SelectPointsInRect(&view, viewMatrix, false, nullptr), 1);
    EXPECT_FALSE(path.GetKnot(0, 1)->selected);

    path.hidden = 1;
    Band(0, -100, 200, 100);
    EXPECT_EQ(path.SelectPointsInRect(&view, viewMatrix, true, nullptr), 0);
}
