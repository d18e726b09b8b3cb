#include "anim/curves/Bezier.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "draw/ComponentDrawContext.h"
#include "model/ComponentDrawOptions.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// A closed square of corner knots, as a further spline of the path.
void AddSquare(PathCom& path, float lo, float hi)
{
    if (path.splines[0]->knotCount > 0) {
        Bezier* more = new Bezier();
        path.AppendSplines(&more, 1, path.base.origin);
    }
    const int s = path.splineCount - 1;
    for (Point3 p : {Point3{lo, lo, 0}, Point3{hi, lo, 0}, Point3{hi, hi, 0}, Point3{lo, hi, 0}}) path.AddKnot(s, p);
    path.splines[size_t(s)]->SetClosed(true);
    for (int k = 0; k < 4; k++) path.SetKnotCorner(s, k);
    path.RecomputeSplines(-1);
}

Point3 Corner(const SimpleSolid& mesh, int face, int k)
{
    Point3 p;
    mesh.GetPoint(mesh.GetFacePoint(face, k), p);
    return p;
}

// The summed area of the faces the test accepts (each taken as a fan).
double Area(const SimpleSolid& mesh, const std::function<bool(int)>& accept)
{
    double area = 0;
    for (int f = 0; f < mesh.faceCount; f++) {
        if (!accept(f)) continue;
        const Point3 a = Corner(mesh, f, 0);
        for (int k = 1; k + 1 < mesh.GetFaceEdgeCount(f); k++)
            area += 0.5 * double(Cross(Corner(mesh, f, k) - a, Corner(mesh, f, k + 1) - a).Length());
    }
    return area;
}

// Every edge of a closed surface is used by exactly two faces.
bool Closed(const SimpleSolid& mesh)
{
    std::vector<int32_t> first, second, uses;
    mesh.BuildEdgeFaceTable(first, second, uses);
    for (int e = 1; e < mesh.edgeCount; e++)
        if (uses[size_t(e)] != 2) return false;
    return true;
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
    std::unique_ptr<MeshCom> made(path->BuildLathe('Y', Float4x4(), 2, 2, n));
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
    std::unique_ptr<MeshCom> made(path->BuildLathe('Y', Float4x4(), 1, 0, 6));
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
    EXPECT_EQ(path->BuildLathe('Y', Float4x4(), 2, 2, 0), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
}

TEST_F(PathComTest, ExtrudeClosedOutlineWithUntessellatedCaps)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    const int m = SampleCount(*path);
    std::unique_ptr<MeshCom> made(path->BuildExtrusion(Placement(), 'Z', Float4x4(), 5.0f, 3, 2 | 4 | 8, false));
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
    std::unique_ptr<MeshCom> made(path->BuildExtrusion(Placement(), 'Z', Float4x4(), 5.0f, 1, 1 | 2 | 4, true));
    ASSERT_TRUE(made);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_GT(made->mesh->faceCount, SampleCount(*path) - 1);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, ExtrudeRefusesBadInput)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    EXPECT_EQ(path->BuildExtrusion(Placement(), 'Z', Float4x4(), 5.0f, 0, 0, false), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
}

// Too many cap points for each kind of cap: the notice names the limit and
// the count, and the sides are still made. Triangulated caps count the
// outline's points as Fill does, without the closing duplicate sample, so the
// largest outline Fill takes gets its caps.
TEST_F(PathComTest, ExtrudeCapLimitsShowNoticeAndKeepSides)
{
    struct Case {
        int flags;
        int distinct; // samples of the closed outline, not counting the closing one
        int limit;    // in the notice, 0 for none
        int counted;  // in the notice
    };
    const int most = MaxTessellatedCapPoints();
    for (const Case& c : {Case{2 | 4 | 8, 100, 100, 101}, Case{2 | 4, most + 1, most, most + 1},
                          Case{2 | 4, most, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", " << c.distinct << " samples");
        plat::Headless().shownBoxes.clear();
        // A triangle of corner knots whose straight sides are cut into as
        // many samples as the case needs.
        auto path = MakePath({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, true);
        Bezier& triangle = *path->splines[0];
        for (int k = 0; k < 3; k++)
            triangle.knots[size_t(k)].SetUserSegmentLength(&triangle, c.distinct / 3 + (k < c.distinct % 3) + 1);
        path->RecomputeSplines(-1);
        const int m = SampleCount(*path);
        ASSERT_EQ(m, c.distinct + 1);
        std::unique_ptr<MeshCom> made(path->BuildExtrusion(Placement(), 'Z', Float4x4(), 5.0f, 1, c.flags, false));
        ASSERT_TRUE(made);
        if (c.limit) {
            ASSERT_EQ(Boxes().size(), 1u);
            const std::string expected = "Can't create faces with > " + std::to_string(c.limit) +
                                         " points.\n\nEnd caps have " + std::to_string(c.counted) +
                                         " points. End caps not added.";
            EXPECT_EQ(Boxes()[0].text, expected);
            EXPECT_EQ(made->mesh->faceCount, m - 1);
        } else {
            // Both caps of the m - 1 outline points: m - 3 triangles each, as Fill makes.
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(made->mesh->faceCount, (m - 1) + 2 * (m - 3));
            std::unique_ptr<MeshCom> filled(path->BuildFill());
            ASSERT_TRUE(filled);
            EXPECT_EQ(filled->mesh->faceCount, m - 3);
        }
        EXPECT_EQ(Problems(*made->mesh), 0);
    }
}

TEST_F(PathComTest, FillOfClosedOutline)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, true);
    std::unique_ptr<MeshCom> made(path->BuildFill());
    ASSERT_TRUE(made);
    EXPECT_GT(made->mesh->faceCount, 0);
    EXPECT_EQ(made->mesh->faces[0].flags & 1, 1u);
    EXPECT_EQ(Problems(*made->mesh), 0);
}

TEST_F(PathComTest, LatheOfClosedProfileIsOpenEndedAndClosesOnItself)
{
    auto path = std::make_unique<PathCom>();
    AddSquare(*path, 5, 7);
    const int m = SampleCount(*path);
    const int n = 6;
    // Closed end modes are not honoured for a closed profile: no cap centres.
    std::unique_ptr<MeshCom> made(path->BuildLathe('Y', Float4x4(), 0, 0, n));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->mesh->pointCount, n * (m - 1));
    EXPECT_EQ(made->mesh->faceCount, (m - 1) * n);
    for (int f = 0; f < made->mesh->faceCount; f++) EXPECT_EQ(made->mesh->faces[f].flags & 5u, 5u);
    EXPECT_TRUE(Closed(*made->mesh));  // a ring: the last row is the first
    EXPECT_EQ(Problems(*made->mesh), 0);
}

// Fill and tessellated extrude caps leave the inner outline open.
TEST_F(PathComTest, OutlineWithAHoleLeavesTheHoleOpen)
{
    auto path = std::make_unique<PathCom>();
    AddSquare(*path, 0, 10);
    AddSquare(*path, 3, 7);
    ASSERT_EQ(path->splineCount, 2);

    std::unique_ptr<MeshCom> filled(path->BuildFill());
    ASSERT_TRUE(filled);
    const SimpleSolid& fill = *filled->mesh;
    EXPECT_NEAR(Area(fill, [](int) { return true; }), 100.0 - 16.0, 1e-3);
    for (int f = 0; f < fill.faceCount; f++) {
        EXPECT_EQ(fill.faces[f].flags & 1u, 1u);
        const Point3 c = (Corner(fill, f, 0) + Corner(fill, f, 1) + Corner(fill, f, 2)) * (1.0f / 3.0f);
        // Centred on the outline's box: the hole spans -2..2.
        EXPECT_FALSE(std::fabs(c.x) < 2 && std::fabs(c.y) < 2) << "face " << f << " covers the hole";
    }
    EXPECT_FLOAT_EQ(filled->base.origin.x, 5.0f);
    EXPECT_EQ(Problems(fill), 0);

    std::unique_ptr<MeshCom> made(path->BuildExtrusion(Placement(), 'Z', Float4x4(), 4.0f, 1, 2 | 4, true));
    ASSERT_TRUE(made);
    EXPECT_TRUE(Boxes().empty());
    const SimpleSolid& solid = *made->mesh;
    for (float z : {0.0f, 4.0f}) {
        auto capAt = [&](int f) {
            for (int k = 0; k < solid.GetFaceEdgeCount(f); k++)
                if (std::fabs(Corner(solid, f, k).z - z) > 1e-4f) return false;
            return true;
        };
        EXPECT_NEAR(Area(solid, capAt), 84.0, 1e-3) << "cap at z = " << z;
    }
    EXPECT_TRUE(Closed(solid));  // outer and inner walls meet both caps
    EXPECT_EQ(Problems(solid), 0);
}

// A square profile swept along an L: rings follow the path, the ring at the
// corner lies on the mitre plane x + y = 10, and the capped tube is closed.
TEST_F(PathComTest, ExtrudeAlongPathFollowsTheCornerWithAMitre)
{
    auto profile = std::make_unique<PathCom>();
    AddSquare(*profile, -1, 1);
    auto follow = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    follow->base.origin = {0, 0, 50};
    profile->extrudeFlags = 2 | 4 | 8;
    const int mp = SampleCount(*profile) - 1;
    const int q = SampleCount(*follow);

    std::unique_ptr<MeshCom> made(profile->ExtrudeAlongPath(follow.get()));
    ASSERT_TRUE(made);
    const SimpleSolid& tube = *made->mesh;
    EXPECT_EQ(tube.pointCount, q * mp);
    EXPECT_EQ(tube.faceCount, (q - 1) * mp + 2);
    EXPECT_EQ(made->rebuild, 0);
    EXPECT_EQ(made->base.origin.z, 50.0f);
    EXPECT_TRUE(Closed(tube));
    EXPECT_EQ(Problems(tube), 0);

    // Ring k holds points k * mp .. k * mp + mp - 1.
    // The profile's y stays up: each ring spans z = -1..1.
    int mitred = 0;
    for (int k = 0; k < q; k++) {
        bool onMitre = true;
        float zMin = 1e9f, zMax = -1e9f;
        for (int j = 0; j < mp; j++) {
            Point3 p;
            tube.GetPoint(k * mp + j, p);
            zMin = std::min(zMin, p.z);
            zMax = std::max(zMax, p.z);
            onMitre = onMitre && std::fabs(p.x + p.y - 10.0f) < 1e-3f;
        }
        EXPECT_NEAR(zMin, -1.0f, 1e-4f) << "ring " << k;
        EXPECT_NEAR(zMax, 1.0f, 1e-4f) << "ring " << k;
        mitred += onMitre;
    }
    EXPECT_EQ(mitred, 1);

    // An open profile is swept without caps.
    auto open = MakePath({{-1, 0, 0}, {1, 0, 0}}, false);
    open->extrudeFlags = 2 | 4;
    std::unique_ptr<MeshCom> strip(open->ExtrudeAlongPath(follow.get()));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->mesh->faceCount, (q - 1) * (SampleCount(*open) - 1));
}

TEST_F(PathComTest, ExtrudeAlongPathCapsALongProfileWhole)
{
    // A closed profile of 300 corner knots on a circle: each cap is one face
    // through every sample of it.
    auto profile = std::make_unique<PathCom>();
    for (int k = 0; k < 300; k++) {
        const float a = float(k) * 6.2831853f / 300.0f;
        profile->AddKnot(0, {std::cos(a), std::sin(a), 0});
    }
    profile->splines[0]->SetClosed(true);
    for (int k = 0; k < 300; k++) profile->SetKnotCorner(0, k);
    profile->RecomputeSplines(-1);
    profile->extrudeFlags = 2 | 4 | 8;
    auto follow = MakePath({{0, 0, 0}, {0, 0, 10}}, false);
    const int mp = SampleCount(*profile) - 1;
    ASSERT_GE(mp, 300);

    std::unique_ptr<MeshCom> made(profile->ExtrudeAlongPath(follow.get()));
    ASSERT_TRUE(made);
    const SimpleSolid& tube = *made->mesh;
    int caps = 0;
    for (int f = 0; f < tube.faceCount; f++)
        if (tube.GetFaceEdgeCount(f) != 4) {
            EXPECT_EQ(tube.GetFaceEdgeCount(f), mp);
            caps++;
        }
    EXPECT_EQ(caps, 2);
    EXPECT_TRUE(Closed(tube));
    EXPECT_EQ(Problems(tube), 0);
}

TEST_F(PathComTest, ExtrudeAlongPathRefusesAMalformedProfile)
{
    auto profile = std::make_unique<PathCom>();
    // Two turns of a square: a winding of 16.
    for (int turn = 0; turn < 2; turn++)
        for (Point3 p : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}, Point3{0, 10, 0}})
            profile->AddKnot(0, p + Point3{float(turn), 0, 0});
    profile->splines[0]->SetClosed(true);
    profile->RecomputeSplines(-1);
    ASSERT_GT(std::abs(profile->splines[0]->GetWinding()), 8);
    auto follow = MakePath({{0, 0, 0}, {0, 0, 10}}, false);
    EXPECT_EQ(profile->ExtrudeAlongPath(follow.get()), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Malformed spline.\nCannot extrude.");
}

namespace {

// Paths are drawn in the last pass only, under the edited object's layers.
class PathDrawing : public PathComTest {
protected:
    void SetUp() override
    {
        PathComTest::SetUp();
        context.drawnDocument = &object;
        context.editedDocument = &object;
        drawer.SetupPass(&context, 0, 31);
        path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
        path->layer = 2;
    }
    void TearDown() override
    {
        theComponentDrawContext = ComponentDrawContext{};
        PathComTest::TearDown();
    }
    int Lines(int pass)
    {
        drawer.ClearCalls();
        path->Draw(&drawer, 0, pass);
        return drawer.Count("LineToV");
    }

    // Notes the component the knot picking names while each knot is drawn.
    struct KnotDrawer : RecordingDrawer {
        std::vector<const ComRec*> named;
        void DrawMarker3D(float x, float y, float z) override
        {
            named.push_back(theComponentDrawContext.pickComponent);
            RecordingDrawer::DrawMarker3D(x, y, z);
        }
    };

    Object object;
    PassContext context;
    KnotDrawer drawer;
    std::unique_ptr<PathCom> path;
};

} // namespace

TEST_F(PathDrawing, OnlyTheLastPassOfAVisibleLayerDraws)
{
    EXPECT_EQ(Lines(0), 0);
    EXPECT_GT(Lines(31), 0);
    object.GetLayerTable()->SetVisible(2, false);
    EXPECT_EQ(Lines(31), 0);
    object.GetLayerTable()->SetVisible(2, true);
    path->layer = 8;  // outside the table: never visible
    EXPECT_EQ(Lines(31), 0);
    path->layer = 2;
    path->hidden = 1;
    EXPECT_EQ(Lines(31), 0);
}

TEST_F(PathDrawing, PickingNamesThePath)
{
    theDrawers.pickMode = 2;
    ASSERT_GT(Lines(31), 0);
    for (const DrawCall& c : drawer.Calls("LineToV")) EXPECT_EQ(c.pickObject, path.get());
    EXPECT_EQ(drawer.CurrentPick().object, nullptr);

    theComponentDrawOptions.pickKind = SHAPE_MESH;  // filtered out: drawn, not named
    ASSERT_GT(Lines(31), 0);
    EXPECT_EQ(drawer.Calls("LineToV")[0].pickObject, nullptr);
    theComponentDrawOptions.pickKind = 0;

    object.GetLayerTable()->SetLocked(2, true);  // a locked path cannot be picked
    EXPECT_EQ(Lines(31), 0);
    EXPECT_EQ(drawer.CurrentPick().object, nullptr);
    theDrawers.pickMode = 0;
    EXPECT_GT(Lines(31), 0);  // but is still drawn

    // Knot picking: the path is the current component while its knots draw.
    object.GetLayerTable()->SetLocked(2, false);
    path->Select();
    theDrawers.pickMode = 3;
    Lines(31);
    ASSERT_FALSE(drawer.named.empty());
    for (const ComRec* c : drawer.named) EXPECT_EQ(c, path.get());
    EXPECT_EQ(theComponentDrawContext.pickComponent, nullptr);
}

// Lengths of selected segments and the angle at a corner between two of them;
// the first knot of an open path has no segment before it to measure against.
TEST_F(PathComTest, KnotLabelsMeasureSelectedSegments)
{
    auto path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
    for (int k = 0; k < 3; k++) path->GetKnot(0, k)->segmentSelected = true;
    EditKxDisplay.showLengthLabels = true;
    ViewProjection view;
    RecordingDrawer drawer;
    path->DrawSelectedKnotLabels(&drawer, &view);
    EditKxDisplay.showLengthLabels = false;
    std::vector<std::string> texts;
    for (const DrawCall& c : drawer.Calls("DrawText")) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"10", "10", "90 Deg"}));

    // Closed, the same path measures its third side and all three corners.
    path->splines[0]->SetClosed(true);
    path->RecomputeSplines(-1);
    EditKxDisplay.showLengthLabels = true;
    drawer.ClearCalls();
    path->DrawSelectedKnotLabels(&drawer, &view);
    EditKxDisplay.showLengthLabels = false;
    int angles = 0;
    for (const DrawCall& c : drawer.Calls("DrawText")) angles += c.text.find(" Deg") != std::string::npos;
    EXPECT_EQ(angles, 3);
}
