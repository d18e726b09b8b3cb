#include "anim/Bezier.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "support/ComponentFixtures.h"

#include <memory>

namespace {

class PathComTest : public ComponentTest {};

// An open profile of knots at the given points, or a closed square.
std::unique_ptr<PathCom> MakePath(std::initializer_list<Point3> points, bool closed)
{
    auto path = std::make_unique<PathCom>();
    for (const Point3& p : points) path->AddKnot(0, p);
    if (closed) path->splines[0]->SetClosed(true);
    for (int k = 0; k < path->splines[0]->knotCount; k++) path->SetKnotCorner(0, k);
    path->RecomputeSplines(-1);
    return path;
}

int SampleCount(PathCom& path, int s = 0)
{
    std::vector<Point3> out;
    return path.splines[size_t(s)]->Tessellate(out);
}

} // namespace

TEST_F(PathComTest, NewPathHasOneEmptySplineAndNoBounds)
{
    PathCom path;
    EXPECT_EQ(path.splineCount, 1);
    EXPECT_EQ(path.splines[0]->knotCount, 0);
    EXPECT_TRUE(path.splines[0]->spatial);
    float box[6];
    EXPECT_EQ(path.GetBoundsUnderMatrix(box, nullptr, false, false, false), 0);
    path.pivot.origin = {5, 5, 5};
    path.CenterPivot();
    EXPECT_EQ(path.pivot.origin.x, 0.0f);
    EXPECT_EQ(path.GetSpline(1), nullptr);
    EXPECT_EQ(path.GetKnot(0, 0), nullptr);
    EXPECT_FALSE(path.SetKnotValue(0, 3, {}));
}

TEST_F(PathComTest, CloneCopiesSplinesIndependently)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    std::unique_ptr<PathCom> copy(path->Clone());
    path->SetKnotValue(0, 0, {-5, 0, 0});
    Point3 v;
    ASSERT_TRUE(copy->GetKnotValue(0, 0, v));
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(std::string(copy->GetClassName()), "PathCom");
}

TEST_F(PathComTest, JoinMovesSplinesIntoThisFrameAndEmptiesTheOther)
{
    auto a = MakePath({{0, 0, 0}, {1, 0, 0}}, false);
    auto b = MakePath({{0, 0, 0}, {1, 0, 0}}, false);
    b->base.origin = {1, 2, 3};
    a->JoinPath(*b);
    EXPECT_EQ(a->splineCount, 2);
    EXPECT_EQ(b->splineCount, 0);
    Point3 v;
    ASSERT_TRUE(a->GetKnotValue(1, 0, v));
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
}

TEST_F(PathComTest, ConvertToMeshGivesPolyline)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    path->Select();
    ComRec* out = nullptr;
    ASSERT_EQ(path->ConvertToMesh(nullptr, &out, false), 1);
    std::unique_ptr<ComRec> made(out);
    const Bezier& s = *path->splines[0];
    int frames = s.startFrame + 1;
    for (int k = 0; k < s.knotCount; k++) frames += s.knots[size_t(k)].segmentLength - 1;
    EXPECT_EQ(made->mesh->pointCount, frames);
    EXPECT_EQ(made->mesh->edgeCount - 1, frames - 1); // edge 0 is never used
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, LatheOfOpenProfile)
{
    auto path = MakePath({{5, 0, 0}, {5, 10, 0}, {3, 20, 0}}, false);
    const int m = SampleCount(*path);
    const int n = 8;
    std::unique_ptr<MeshCom> made(path->Lathe('Y', Float4x4(), 2, 2, n));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->mesh->pointCount, n * m);
    EXPECT_EQ(made->mesh->faceCount, (m - 1) * n);
    for (int f = 0; f < made->mesh->faceCount; f++) EXPECT_EQ(made->mesh->faces[f].flags & 5u, 5u);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, LathePointStartRestoresKnotAndAxisOriginGoesToPivot)
{
    auto path = MakePath({{5, 0, 0}, {5, 10, 0}, {3, 20, 0}}, false);
    path->base.origin = {0, 7, 0};
    std::unique_ptr<MeshCom> made(path->Lathe('Y', Float4x4(), 1, 0, 6));
    ASSERT_TRUE(made);
    Point3 v;
    path->GetKnotValue(0, 0, v);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_FLOAT_EQ(made->pivot.origin.y, 7.0f);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, LatheRefusesTooFewSections)
{
    auto path = MakePath({{5, 0, 0}, {5, 10, 0}}, false);
    EXPECT_EQ(path->Lathe('Y', Float4x4(), 2, 2, 0), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
}

TEST_F(PathComTest, ExtrudeClosedOutlineWithUntessellatedCaps)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    const int m = SampleCount(*path);
    std::unique_ptr<MeshCom> made(path->Extrude(Placement(), 'Z', Float4x4(), 5.0f, 3, 2 | 4 | 8, false));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->mesh->faceCount, (m - 1) * 3 + 2);
    for (int f = 0; f < made->mesh->faceCount; f++) EXPECT_EQ(made->mesh->faces[f].flags & 5u, 0u);
    // Centred on the outline's box, the base origin carrying the offset.
    EXPECT_FLOAT_EQ(made->base.origin.x, 5.0f);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, ExtrudeTessellatedCaps)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    std::unique_ptr<MeshCom> made(path->Extrude(Placement(), 'Z', Float4x4(), 5.0f, 1, 1 | 2 | 4, true));
    ASSERT_TRUE(made);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_GT(made->mesh->faceCount, SampleCount(*path) - 1);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, ExtrudeRefusesBadInput)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    EXPECT_EQ(path->Extrude(Placement(), 'Z', Float4x4(), 5.0f, 0, 0, false), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
}

// Too many cap points for each kind of cap: the notice names the limit and
// the count, and the sides are still made.
TEST_F(PathComTest, ExtrudeCapLimitsShowNoticeAndKeepSides)
{
    struct Case {
        int flags;
        int limit;
    };
    for (const Case& c : {Case{2 | 4 | 8, 100}, Case{2 | 4, MaxTessellatedCapPoints()}}) {
        plat::Headless().shownBoxes.clear();
        auto path = std::make_unique<PathCom>();
        // A circle of corner knots with enough samples to pass the limit.
        const int knots = c.limit / 1 + 1;
        for (int k = 0; k < knots; k++) {
            const float a = 6.2831853f * float(k) / float(knots);
            path->AddKnot(0, {100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f});
        }
        path->splines[0]->SetClosed(true);
        path->RecomputeSplines(-1);
        const int m = SampleCount(*path);
        ASSERT_GT(m, c.limit);
        std::unique_ptr<MeshCom> made(path->Extrude(Placement(), 'Z', Float4x4(), 5.0f, 1, c.flags, false));
        ASSERT_TRUE(made);
        ASSERT_EQ(Boxes().size(), 1u);
        const std::string expected = "Can't create faces with > " + std::to_string(c.limit) +
                                     " points.\n\nEnd caps have " + std::to_string(m) + " points. End caps not added.";
        EXPECT_EQ(Boxes()[0].text, expected);
        EXPECT_EQ(made->mesh->faceCount, m - 1);
        EXPECT_EQ(Problems(*made->mesh), 0);
    }
}

TEST_F(PathComTest, FillOfClosedOutline)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    std::unique_ptr<MeshCom> made(path->Fill());
    ASSERT_TRUE(made);
    EXPECT_GT(made->mesh->faceCount, 0);
    EXPECT_EQ(made->mesh->faces[0].flags & 1, 1u);
    EXPECT_EQ(Problems(*made->mesh), 0);
}
