// Face splitting: connect, cut, cut one edge, subdivide and the knife, all on
// the one engine.
#include "foundation/ProgramSwitches.h"
#include "mesh/SplitFaces.h"
#include "support/MeshFixtures.h"

#include <algorithm>
#include <cmath>

namespace {

using SplitFaces = MeshTest;

// The tests split faces by connecting edge midpoints, cutting edges, subdividing and cutting with
// a knife plane, then check the resulting topology. Most build a small grid or mirrored mesh,
// select edges or faces, run one operation and compare its result, the corner counts, the
// selection and the positions of new points. The helpers below read that state without changing
// it. Rebuilt faces move to the end of the face list, so corner counts are compared in order only
// where that order matters and are sorted elsewhere. Facing is shared state that decides which
// edges the knife may cut, so the knife tests set it before cutting whole meshes.
std::vector<int> CornerCounts(const SimpleSolid& mesh)
{
    std::vector<int> out;
    for (int f = 0; f < mesh.faceCount; f++) out.push_back(mesh.GetFaceEdgeCount(f));
    return out;
}

bool NoMarks(const SimpleSolid& mesh)
{
    // Marks are working flags of the operations on points, edges and faces; one left behind could
    // be mistaken for part of the next operation's input.
    for (int i = 0; i < mesh.pointCount; i++)
        if (mesh.pointFlags[i] & SP_MARK) return false;
    // Edge slot 0 is not a real edge: FindEdge returns 0 for no edge, so the loop starts at 1.
    for (int e = 1; e < mesh.edgeCount; e++)
        if (mesh.edges[e].flags & EDGE_MARK) return false;
    for (int f = 0; f < mesh.faceCount; f++)
        if (mesh.faces[f].flags & FACE_MARK) return false;
    return true;
}

// The point at p, -1 when none.
int PointAt(const SimpleSolid& mesh, Point3 p)
{
    // The comparison is exact, which suits results such as 0.5 or 0.25 that floats hold without
    // rounding.
    for (int i = 0; i < mesh.pointCount; i++)
        if (mesh.points[i] == p) return i;
    return -1;
}

// The point within 1e-5 of p, -1 when none.
int PointNear(const SimpleSolid& mesh, Point3 p)
{
    // The limit applies to the squared distance, so 1e-10 stands for a distance of 1e-5.
    for (int i = 0; i < mesh.pointCount; i++)
        if ((mesh.points[i] - p).LengthSquared() < 1e-10f) return i;
    return -1;
}

// A unit quad: points 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1); corners 0 2 3 1.
TEST_F(SplitFaces, ConnectTwoOppositeEdgesGivesTwoQuads)
{
    auto quad = MakeGrid(1, 1);
    quad->SelectEdge(quad->FindEdge(0, 2), true);
    quad->SelectEdge(quad->FindEdge(1, 3), true);
    quad->SelectFace(0);
    // The result counts the faces that were replaced, not the two that came out.
    EXPECT_EQ(quad->ConnectSelectedEdges(), 1);
    EXPECT_EQ(CornerCounts(*quad), (std::vector<int>{4, 4}));
    const int left = PointAt(*quad, {0, 0.5f, 0}), right = PointAt(*quad, {1, 0.5f, 0});
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    // The selection moves from the split edges to the new edge between their midpoints.
    EXPECT_EQ(Selected(*quad, 'e'), (std::vector<int>{quad->FindEdge(left, right)}));
    EXPECT_EQ(Selected(*quad, 'p'), (std::vector<int>{left, right}));
    EXPECT_TRUE(Selected(*quad, 'f').empty());
    EXPECT_EQ(quad->FindEdge(0, 2), 0); // the split edges are gone
    // Four edges lose the two that were split and gain four halves and the connecting edge: 4 - 2
    // + 4 + 1 = 7, plus the unused slot 0.
    EXPECT_EQ(quad->edgeCount, 1 + 7);
    EXPECT_TRUE(NoMarks(*quad));
    EXPECT_EQ(Problems(*quad), 0);
}

TEST_F(SplitFaces, ConnectAllFourEdgesGivesCornerTrianglesAroundAQuad)
{
    auto quad = MakeGrid(1, 1);
    quad->SelectAllEdges();
    EXPECT_EQ(quad->ConnectSelectedEdges(), 1);
    auto counts = CornerCounts(*quad);
    // Only the set of faces matters here, not the order in which the pieces were made.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 3, 4}));
    EXPECT_EQ(Selected(*quad, 'e').size(), 4u); // the inner quad's edges
    EXPECT_EQ(Selected(*quad, 'p').size(), 4u);
    // Checking one end of each inner edge is enough to tie the selected edges to the selected
    // points, since the four edges form a ring.
    for (int e : Selected(*quad, 'e')) EXPECT_TRUE(quad->IsPointSelected(quad->edges[e].p));
    EXPECT_EQ(Problems(*quad), 0);
}

TEST_F(SplitFaces, CutEdgeBetweenTwoQuadsMakesTwoPentagons)
{
    auto grid = MakeGrid(2, 1); // the shared edge runs from 1 (1,0) to 4 (1,1)
    grid->SelectEdge(grid->FindEdge(1, 4), true);
    grid->SelectFace(1);
    // Both faces at the shared edge are rebuilt, though neither is split in two.
    EXPECT_EQ(grid->CutSelectedEdges(), 2);
    EXPECT_EQ(CornerCounts(*grid), (std::vector<int>{5, 5}));
    const int middle = PointAt(*grid, {1, 0.5f, 0});
    ASSERT_GE(middle, 0);
    // One new point serves both faces; a separate point for each would open a crack along the
    // edge.
    EXPECT_GE(grid->FindCornerOfPoint(0, middle), 0);
    EXPECT_GE(grid->FindCornerOfPoint(1, middle), 0);
    EXPECT_EQ(grid->FindEdge(1, 4), 0);
    EXPECT_EQ(Selected(*grid, 'p'), (std::vector<int>{middle}));
    EXPECT_TRUE(Selected(*grid, 'e').empty());
    EXPECT_TRUE(Selected(*grid, 'f').empty()); // no reselection asked for
    EXPECT_EQ(Problems(*grid), 0);

    // With reselection the face that replaced the selected one is selected,
    // and the new points of every edge are handed back.
    auto again = MakeGrid(3, 1);
    again->SelectEdge(again->FindEdge(1, 5), true);
    again->SelectFace(1); // rebuilt
    again->SelectFace(2); // untouched
    const int edgesBefore = again->edgeCount;
    // The fractions are looked up by edge number, so the list needs an entry for each slot,
    // including slot 0.
    std::vector<float> fractions(edgesBefore, 0.25f);
    std::vector<int32_t> newPoints;
    const int cutEdge = again->FindEdge(1, 5);
    // The list holds 0.25 and the last argument 0.5; the point found at y = 0.25 shows that the
    // list decides when it is given.
    EXPECT_EQ(again->CutEdges(&fractions, &newPoints, true, 0.5f), 2);
    ASSERT_EQ(int(newPoints.size()), edgesBefore); // by the edge numbers before the cut
    EXPECT_EQ(again->points[newPoints[cutEdge]], (Point3{1, 0.25f, 0}));
    // Edges that were not cut, and slot 0, read -1 in the returned list, so -1 has to be checked
    // before an entry is used as a point number.
    EXPECT_EQ(std::count(newPoints.begin(), newPoints.end(), -1), int(newPoints.size()) - 1);
    // Old face 2 moved down to 0; the replacements of 0 and 1 follow it.
    EXPECT_EQ(CornerCounts(*again), (std::vector<int>{4, 5, 5}));
    // Face 0 is old face 2 with its selection kept. Face 2 replaces old face 1 and inherits its
    // selection, while face 1 replaces old face 0, which was not selected.
    EXPECT_EQ(Selected(*again, 'f'), (std::vector<int>{0, 2}));
}

TEST_F(SplitFaces, CuttingEveryEdgeOfALongFaceKeepsEveryCorner)
{
    // A 200-gon whose edges are all cut becomes a 400-gon, alternating old
    // corners and midpoints.
    SimpleSolid gon;
    std::vector<int32_t> corners;
    for (int i = 0; i < 200; i++) {
        // The corners divide a full turn, about 6.2831853 radians, into 200 equal steps.
        const float a = float(i) * 6.2831853f / 200.0f;
        corners.push_back(gon.AddPoint({std::cos(a), std::sin(a), 0}));
    }
    gon.AddFace(0, 0, 200, corners.data(), nullptr, nullptr);
    gon.SelectAllEdges();
    EXPECT_EQ(gon.CutSelectedEdges(), 1);
    ASSERT_EQ(CornerCounts(gon), (std::vector<int>{400}));
    // Old corner j ends up at position 2j, so position 6 still holds point 3 and the midpoints
    // take the odd positions.
    for (int k = 0; k < 400; k += 2) EXPECT_EQ(gon.GetFacePoint(0, k), k / 2) << k;
    EXPECT_EQ(gon.pointCount, 400);
    // Each of the 200 edges gives two halves, and slot 0 is counted on top.
    EXPECT_EQ(gon.edgeCount, 1 + 400);
    EXPECT_EQ(Problems(gon), 0);
}

TEST_F(SplitFaces, LooseEdgesAreCutButNeverConnected)
{
    auto mesh = MakeGrid(1, 1);
    const int a = mesh->AddPoint({3, 0, 0}), b = mesh->AddPoint({5, 0, 0});
    mesh->AddEdge(a, b);
    mesh->SelectEdge(mesh->FindEdge(a, b), true);
    // Connecting works inside faces, so an edge without a face gives it nothing to do. The six
    // points are the quad's four and the two added here.
    EXPECT_EQ(mesh->ConnectSelectedEdges(), 0);
    EXPECT_EQ(mesh->pointCount, 6);
    EXPECT_NE(mesh->FindEdge(a, b), 0);

    // The edge is selected again so that the cut does not depend on what connecting did to the
    // selection.
    mesh->SelectEdge(mesh->FindEdge(a, b), true);
    // No face is rebuilt, yet the loose edge counts as 1 in the result.
    EXPECT_EQ(mesh->CutSelectedEdges(), 1);
    const int middle = PointAt(*mesh, {4, 0, 0});
    ASSERT_GE(middle, 0);
    EXPECT_NE(mesh->FindEdge(a, middle), 0);
    EXPECT_NE(mesh->FindEdge(middle, b), 0);
    EXPECT_EQ(mesh->FindEdge(a, b), 0);
    EXPECT_TRUE(mesh->IsPointSelected(middle));
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(SplitFaces, SubdividingOneQuadOfAGrid)
{
    auto grid = MakeGrid(3, 3);
    grid->SelectFace(4);
    // This unrelated edge selection is there to be dropped: after subdividing, no edge may stay
    // selected.
    grid->SelectEdge(1, true);
    // The selected quad and its four neighbours are rebuilt, the neighbours because they must take
    // the new midpoints.
    EXPECT_EQ(grid->SubdivideSelectedFaces(), 5);
    // The nine faces lose one quad and gain four. The neighbours are replaced one for one and do
    // not change the total.
    EXPECT_EQ(grid->faceCount, 12);
    auto counts = CornerCounts(*grid);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 5), 4); // the four neighbours
    const auto faces = Selected(*grid, 'f');
    ASSERT_EQ(faces.size(), 4u);
    const int centre = PointAt(*grid, {1.5f, 1.5f, 0});
    ASSERT_GE(centre, 0);
    for (int f : faces) {
        EXPECT_EQ(grid->GetFaceEdgeCount(f), 4);
        // Each of the four new quads must reach the centre point; that tells them from other quads
        // that merely have the right corner count.
        EXPECT_GE(grid->FindCornerOfPoint(f, centre), 0);
    }
    EXPECT_TRUE(Selected(*grid, 'p').empty());
    EXPECT_TRUE(Selected(*grid, 'e').empty());
    EXPECT_TRUE(NoMarks(*grid));
    EXPECT_EQ(Problems(*grid), 0);
}

// Two quads on the edge from P (0) to Q (1), one running P to Q and one Q to P,
// with texture coordinates: u along x, v along y.
std::unique_ptr<SimpleSolid> TexturedPair()
{
    auto mesh = std::make_unique<SimpleSolid>();
    const Point3 at[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, -1, 0}, {1, -1, 0}};
    for (const Point3& p : at) {
        // Points and texture coordinates are added in step, so one number serves for both when the
        // corners are built below.
        mesh->AddPoint(p);
        mesh->AddTexCoord(Point2{p.x, p.y});
    }
    // The second face lists 1 before 0, so it walks the shared edge backwards.
    for (auto corners : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{1, 0, 4, 5}}) {
        mesh->OpenFace(0, FACE_HAS_TEXCOORDS | FACE_SHOW_BACK);
        for (int p : corners) {
            // The builder takes the texture coordinate from this shared variable, so it has to be
            // set before the corner is added.
            theFaceBuilder.currentTexCoord = p;
            mesh->VertexN(p);
        }
        mesh->CloseFace();
    }
    return mesh;
}

TEST_F(SplitFaces, NewCornersInterpolateTextureCoordinatesEitherWay)
{
    auto mesh = TexturedPair();
    mesh->faces[1].material = 0;
    int made = -1;
    // Edge 0 and a number just past the last edge are both refused.
    EXPECT_FALSE(mesh->CutEdge(0, &made, 0.25f));
    EXPECT_FALSE(mesh->CutEdge(mesh->edgeCount, &made, 0.25f));
    ASSERT_TRUE(mesh->CutEdge(mesh->FindEdge(0, 1), &made, 0.25f));
    EXPECT_EQ(mesh->points[made], (Point3{0.25f, 0, 0}));
    for (int f = 0; f < 2; f++) {
        const int k = mesh->FindCornerOfPoint(f, made);
        ASSERT_GE(k, 0) << f;
        Point2 uv;
        ASSERT_TRUE(mesh->GetTexCoord(mesh->GetFaceCornerTexCoord(f, k), uv));
        // The fraction runs along the stored edge, not along the face. The face that walks from Q
        // to P must also get u = 0.25; using the fraction in its own corner order would give 0.75.
        EXPECT_EQ(uv, (Point2{0.25f, 0})) << f;
        EXPECT_EQ(mesh->GetFaceFlags(f) & (FACE_HAS_TEXCOORDS | FACE_SHOW_BACK), FACE_HAS_TEXCOORDS | FACE_SHOW_BACK);
    }
    EXPECT_EQ(Problems(*mesh), 0);

    // Subdividing averages the corners' coordinates at the centre.
    auto quads = TexturedPair();
    quads->SelectFace(0);
    quads->SubdivideSelectedFaces();
    const int centre = PointAt(*quads, {0.5f, 0.5f, 0});
    ASSERT_GE(centre, 0);
    for (int f : Selected(*quads, 'f')) {
        Point2 uv;
        quads->GetTexCoord(quads->GetFaceCornerTexCoord(f, quads->FindCornerOfPoint(f, centre)), uv);
        // The corners' u values 0, 1, 1 and 0 average to 0.5, and so do the v values.
        EXPECT_EQ(uv, (Point2{0.5f, 0.5f}));
    }
}

TEST_F(SplitFaces, HalvesKeepTheCreaseOfTheEdgeTheyReplace)
{
    auto grid = MakeGrid(2, 1);
    const int e = grid->FindEdge(1, 4);
    // The round level is a small number stored inside the flags, so 3 has to be shifted into place
    // before it is combined with the crease.
    grid->edges[e].flags |= EDGE_CREASED | (3u << EDGE_ROUND_LEVEL_SHIFT);
    // The hidden flag sits on a different edge, which shows that the halves copy the flags of
    // their own edge alone.
    grid->edges[grid->FindEdge(0, 1)].flags |= EDGE_HIDDEN;
    int middle = -1;
    ASSERT_TRUE(grid->CutEdge(e, &middle, 0.5f));
    for (int half : {grid->FindEdge(1, middle), grid->FindEdge(middle, 4)}) {
        ASSERT_NE(half, 0);
        EXPECT_TRUE(grid->edges[half].flags & EDGE_CREASED);
        EXPECT_EQ(grid->edges[half].flags & EDGE_ROUND_LEVEL, 3u << EDGE_ROUND_LEVEL_SHIFT);
        EXPECT_FALSE(grid->edges[half].flags & EDGE_HIDDEN);
    }
    EXPECT_TRUE(grid->edges[grid->FindEdge(0, 1)].flags & EDGE_HIDDEN); // untouched edges keep theirs
}

// A mirrored pentagon whose right edge (1 to 4) is stored the opposite way to
// its mirror edge (2 to 3): points 0 (0,0) axis, 1 (1,1), 4 (1,2) modelled,
// 3 (-1,1), 2 (-1,2) their twins.
std::unique_ptr<SimpleSolid> MirroredPentagon()
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->mirrored = 1;
    mesh->AddMirroredPoint({0, 0, 0});
    for (Point3 p : {Point3{1, 1, 0}, Point3{-1, 2, 0}, Point3{-1, 1, 0}, Point3{1, 2, 0}}) mesh->AddPoint(p);
    // The modelled point comes first and its twin second. Both pairs are set before the face is
    // made its own mirror.
    mesh->SetMirrorPair(1, 3);
    mesh->SetMirrorPair(4, 2);
    // This corner order makes the edge run up from 1 to 4 on the right but down from 2 to 3 on the
    // left.
    const int f = AddFace(*mesh, {0, 1, 4, 2, 3});
    mesh->SetMirrorFacePair(f, f);
    return mesh;
}

TEST_F(SplitFaces, CuttingOneEdgeOfAMirroredMeshCutsItsMirrorEdgeAtTheMirroredPoint)
{
    auto mesh = MirroredPentagon();
    ASSERT_EQ(Problems(*mesh), 0);
    int made = -1;
    ASSERT_TRUE(mesh->CutEdge(mesh->FindEdge(1, 4), &made, 0.25f));
    // A fraction of 0.25 from point 1 at y = 1 towards point 4 at y = 2 gives y = 1.25.
    EXPECT_EQ(mesh->points[made], (Point3{1, 1.25f, 0}));
    const int twin = mesh->GetMirrorPoint(made);
    ASSERT_GE(twin, 0);
    // The mirror edge is stored from the top down, so applying 0.25 to it directly would give y =
    // 1.75. The twin has to mirror the new point instead.
    EXPECT_EQ(mesh->points[twin], (Point3{-1, 1.25f, 0}));
    EXPECT_TRUE(mesh->IsMirrorTwin(twin));
    // The five corners gain one point on the cut edge and one on its mirror edge.
    EXPECT_EQ(CornerCounts(*mesh), (std::vector<int>{7}));
    EXPECT_EQ(mesh->FaceMirror(0), 0);
    EXPECT_EQ(Problems(*mesh), 0);

    // An edge across the axis that is its own mirror gets an axis point.
    auto across = MirroredPentagon();
    ASSERT_TRUE(across->CutEdge(across->FindEdge(4, 2), &made, 0.25f));
    EXPECT_TRUE(across->IsOnMirrorAxis(made));
    // Taken literally, 0.25 from (1, 2) towards (-1, 2) would be x = 0.5. An edge that is its own
    // mirror can only take a point that mirrors onto itself, so the fraction gives way to x = 0.
    EXPECT_EQ(across->points[made], (Point3{0, 2, 0}));
    EXPECT_EQ(Problems(*across), 0);
}

TEST_F(SplitFaces, SubdividingMirroredFacesPairsTheirCentres)
{
    auto mesh = MakeMirroredMesh();
    mesh->SelectAllFaces();
    EXPECT_EQ(mesh->SubdivideSelectedFaces(), 3);
    // A subdivided face yields one quad for each corner: four for either quad and five for the
    // pentagon.
    EXPECT_EQ(mesh->faceCount, 4 + 4 + 5);
    const int right = PointAt(*mesh, {0.5f, 0.5f, 0}), left = PointAt(*mesh, {-0.5f, 0.5f, 0});
    ASSERT_GE(right, 0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(mesh->GetMirrorPoint(right), left);
    EXPECT_TRUE(mesh->IsMirrorTwin(left));
    // The pentagon is its own mirror: its centre lies on the axis.
    const int top = PointNear(*mesh, {0, 1.4f, 0});
    ASSERT_GE(top, 0);
    EXPECT_TRUE(mesh->IsOnMirrorAxis(top));
    EXPECT_EQ(Problems(*mesh), 0);
}

// The plane y = 0.5 across a strip of three quads, with end planes that let
// everything through unless given.
int KnifeAcross(SimpleSolid& mesh, bool selectedOnly, Plane end1 = {0, 0, 0, 1}, Plane end2 = {0, 0, 0, 1},
                const Float4x4& placement = Float4x4{})
{
    // The plane reads y - 0.5 = 0. The two -1 arguments say that the cut has no given start or end
    // corner. An end plane of {0, 0, 0, 1} evaluates to 1 at each point, so it shuts nothing out.
    return mesh.KnifeCut(placement, -1, -1, selectedOnly, Plane{0, 1, 0, -0.5f}, end1, end2);
}

TEST_F(SplitFaces, KnifeOnSelectedFacesLeavesTheNeighboursWhole)
{
    auto strip = MakeGrid(3, 1);
    strip->SelectFace(1);
    // One face is split, but both neighbours are rebuilt as well, since they share the edges that
    // were cut.
    EXPECT_EQ(KnifeAcross(*strip, true), 3);
    // The neighbours gain one corner each and are not split; the two quads in the middle are the
    // halves of the selected face.
    EXPECT_EQ(CornerCounts(*strip), (std::vector<int>{5, 4, 4, 5}));
    const int a = PointAt(*strip, {1, 0.5f, 0}), b = PointAt(*strip, {2, 0.5f, 0});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(Selected(*strip, 'e'), (std::vector<int>{strip->FindEdge(a, b)}));
    EXPECT_TRUE(Selected(*strip, 'f').empty());
    EXPECT_TRUE(NoMarks(*strip));
    EXPECT_EQ(Problems(*strip), 0);
}

TEST_F(SplitFaces, KnifeChoosesEdgesByFacingAndEndPlanes)
{
    struct Case {
        const char* name;
        FacingOptions facing;
        // A cut point must lie on the positive side of both. In the end planes case x = 1 gives
        // 0.5 and 0.5, while x = 0 gives -0.5 in the first and x = 2 gives -0.5 in the second.
        Plane end1, end2;
        Float4x4 placement;
        int result;
        std::vector<int> corners;
    };
    Float4x4 raised;
    // Row 3 of the matrix holds the offset. The strip's y range of 0 to 1 becomes 1 to 2, so the
    // plane at y = 0.5 misses it.
    raised.At(3, 1) = 1.0f; // every point lands above the cutting plane
    const Plane all{0, 0, 0, 1};
    const Case cases[] = {
        {"every face", {1, 0, 0}, all, all, {}, 3, {4, 4, 4, 4, 4, 4}},
        {"facing off", {0, 0, 0}, all, all, {}, 0, {4, 4, 4}},
        {"front only", {0, 0, 1}, all, all, {}, 0, {4, 4, 4}},
        {"back only", {0, 1, 0}, all, all, {}, 3, {4, 4, 4, 4, 4, 4}},
        // Between x = 0.5 and x = 1.5 only the edge at x = 1 is cut; a face
        // with one cut point is not split, it only takes the point.
        {"end planes", {1, 0, 0}, {1, 0, 0, -0.5f}, {-1, 0, 0, 1.5f}, {}, 2, {4, 5, 5}},
        {"placement", {1, 0, 0}, all, all, raised, 0, {4, 4, 4}},
    };
    for (const Case& c : cases) {
        auto strip = MakeGrid(3, 1);
        strip->ComputeFacing(Float4x4{}, false); // the strip faces away: its edges are on back faces
        // The facing of the faces is computed first; these options then decide which of them the
        // knife may use.
        Facing = c.facing;
        EXPECT_EQ(KnifeAcross(*strip, false, c.end1, c.end2, c.placement), c.result) << c.name;
        EXPECT_EQ(CornerCounts(*strip), c.corners) << c.name;
        EXPECT_EQ(Problems(*strip), 0) << c.name;
    }
}

TEST_F(SplitFaces, KnifeBetweenTwoCornersSplitsAlongTheDiagonal)
{
    auto quad = MakeGrid(1, 1);
    Facing.ignoreFacing = 1;
    // The plane x - y = 0 holds both corner 0 at (0, 0) and corner 3 at (1, 1).
    const Plane diagonal{1, -1, 0, 0};
    const Plane all{0, 0, 0, 1};
    const int edgesBefore = quad->edgeCount;
    EXPECT_EQ(quad->KnifeCut(Float4x4{}, 0, 3, false, diagonal, all, all), 1);
    EXPECT_EQ(CornerCounts(*quad), (std::vector<int>{3, 3}));
    const int cut = quad->FindEdge(0, 3);
    ASSERT_NE(cut, 0);
    EXPECT_EQ(Selected(*quad, 'e'), (std::vector<int>{cut}));
    // Joining two existing corners splits no edge, so the diagonal is the only addition.
    EXPECT_EQ(quad->edgeCount, edgesBefore + 1);

    // Corners of different faces: the cut runs from A through the shared
    // edge to B, and no edge is left straight from A to B.
    auto grid = MakeGrid(2, 1);
    const int before = grid->edgeCount;
    // The plane x - 2y = 0 contains point 0 at (0, 0) and point 5 at (2, 1), and it meets the
    // shared edge x = 1 at y = 0.5.
    EXPECT_EQ(grid->KnifeCut(Float4x4{}, 0, 5, false, Plane{1, -2, 0, 0}, all, all), 2);
    // The shared edge goes, and two halves and two cut edges come in.
    EXPECT_EQ(grid->edgeCount, before - 1 + 4);
    EXPECT_EQ(grid->FindEdge(0, 5), 0);
    const int middle = PointAt(*grid, {1, 0.5f, 0});
    ASSERT_GE(middle, 0);
    auto cuts = std::vector<int>{grid->FindEdge(0, middle), grid->FindEdge(middle, 5)};
    std::sort(cuts.begin(), cuts.end());
    EXPECT_EQ(Selected(*grid, 'e'), cuts);
    auto counts = CornerCounts(*grid);
    std::sort(counts.begin(), counts.end());
    // Each quad falls into a triangle and a quad, because the cut joins one of its corners to the
    // middle of its far edge.
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 4, 4}));
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(SplitFaces, KnifeThroughPointsOnThePlaneCutsThroughThemAsTheyAre)
{
    Facing.ignoreFacing = 1;
    const Plane all{0, 0, 0, 1};
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    Float4x4 turned; // about z, then along x: the plane follows, rounding aside
    // The first two rows are the images of the x and y axes. The line x = 1 thus gets the normal
    // (c, s) and passes through (c + 0.1, s), which puts it at c(c + 0.1) + s * s = 1 + 0.1c, the
    // distance used in the placed case.
    turned.At(0, 0) = c;
    turned.At(0, 1) = s;
    turned.At(1, 0) = -s;
    turned.At(1, 1) = c;
    turned.At(3, 0) = 0.1f;
    struct Case {
        const char* name;
        int side;
        Plane cut;
        Float4x4 placement;
        int result;
        // The point count shows whether the knife used corners that lie on the plane or placed new
        // points beside them.
        int points;
        std::vector<int> corners; // sorted
    };
    const Case cases[] = {
        // Along the grid line x = 1: every face touches the cut along an edge.
        {"along a grid line", 2, {1, 0, 0, -1}, {}, 0, 9, {4, 4, 4, 4}},
        {"along a placed grid line", 2, {c, s, 0, -1 - 0.1f * c}, turned, 0, 9, {4, 4, 4, 4}},
        // Through two opposite corners: along the diagonal, no new point.
        {"through two corners", 1, {1, -1, 0, 0}, {}, 1, 4, {3, 3}},
        // Through a corner and across the opposite edge: one new point.
        {"through a corner", 1, {0.5f, -1, 0, 0}, {}, 1, 5, {3, 4}},
    };
    for (const Case& t : cases) {
        auto grid = MakeGrid(t.side, t.side);
        EXPECT_EQ(grid->KnifeCut(t.placement, -1, -1, false, t.cut, all, all), t.result) << t.name;
        EXPECT_EQ(grid->pointCount, t.points) << t.name;
        auto counts = CornerCounts(*grid);
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, t.corners) << t.name;
        // A point misjudged through rounding would leave a very short edge beside an existing
        // corner. The shortest edge these cuts should produce is 0.5, well above the limit.
        for (int e = 1; e < grid->edgeCount; e++)
            EXPECT_GT(Distance(grid->points[grid->edges[e].p], grid->points[grid->edges[e].q]), 0.1f) << t.name;
        // Corner counts alone would accept a collapsed face, so the area is measured too. The
        // smallest expected piece is the triangle (0, 0), (1, 0), (1, 0.5), whose doubled area is
        // 0.5.
        for (int f = 0; f < grid->faceCount; f++) {
            double twiceArea = 0;
            const int n = grid->GetFaceEdgeCount(f);
            for (int k = 0; k < n; k++) {
                const Point3& a = grid->points[grid->GetFacePoint(f, k)];
                const Point3& b = grid->points[grid->GetFacePoint(f, (k + 1) % n)];
                // These cross products add up to twice the signed area. The sign depends on the
                // direction of the corners, so only the size is checked.
                twiceArea += double(a.x) * b.y - double(b.x) * a.y;
            }
            EXPECT_GT(std::fabs(twiceArea), 0.2) << t.name << " face " << f;
        }
        EXPECT_TRUE(NoMarks(*grid)) << t.name;
        EXPECT_EQ(Problems(*grid), 0) << t.name;
    }
}

TEST_F(SplitFaces, KnifeCutsBothSidesOfAMirroredMesh)
{
    Facing.ignoreFacing = 1;
    const Plane all{0, 0, 0, 1};
    // Across everything; then only over the mirror side and the axis
    // (x <= 0.2), which the modelled side follows.
    for (Plane end : {all, Plane{-1, 0, 0, 0.2f}}) {
        auto mesh = MakeMirroredMesh();
        EXPECT_EQ(mesh->KnifeCut(Float4x4{}, -1, -1, false, Plane{0, 1, 0, -0.5f}, end, all), 2);
        // Both quads are split in two, and the pentagon above them stays whole: 3 - 2 + 4 = 5.
        EXPECT_EQ(mesh->faceCount, 5);
        const int right = PointAt(*mesh, {1, 0.5f, 0}), left = PointAt(*mesh, {-1, 0.5f, 0});
        ASSERT_GE(right, 0);
        ASSERT_GE(left, 0);
        EXPECT_EQ(mesh->GetMirrorPoint(right), left);
        const int axis = PointAt(*mesh, {0, 0.5f, 0});
        ASSERT_GE(axis, 0);
        // The edge on the axis is shared by both halves, so its cut point has to be an axis point
        // and not one of a pair.
        EXPECT_TRUE(mesh->IsOnMirrorAxis(axis));
        EXPECT_EQ(Problems(*mesh), 0);
    }
}

TEST_F(SplitFaces, EveryOperationKeepsEveryFixtureConsistent)
{
    Facing.ignoreFacing = 1;
    const Plane all{0, 0, 0, 1};
    // Each entry makes its own selection and returns the operation's result as an int, so one loop
    // can require that something happened.
    const std::vector<std::pair<const char*, std::function<int(SimpleSolid&)>>> operations = {
        {"connect", [](SimpleSolid& m) { m.SelectAllEdges(); return m.ConnectSelectedEdges(); }},
        {"cut", [](SimpleSolid& m) { m.SelectAllEdges(); return m.CutSelectedEdges(); }},
        {"cut one", [](SimpleSolid& m) { int p; return int(m.CutEdge(1, &p, 0.3f)); }},
        {"subdivide", [](SimpleSolid& m) { m.SelectFace(0); return m.SubdivideSelectedFaces(); }},
        {"subdivide all", [](SimpleSolid& m) { m.SelectAllFaces(); return m.SubdivideSelectedFaces(); }},
        {"knife", [all](SimpleSolid& m) { return m.KnifeCut(Float4x4{}, -1, -1, false, Plane{0.3f, 1, 0, -0.7f}, all, all); }},
        {"knife selected", [all](SimpleSolid& m) {
             m.SelectFace(0);
             return m.KnifeCut(Float4x4{}, -1, -1, true, Plane{0, 1, 0.1f, -0.4f}, all, all);
         }},
    };
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        for (const auto& [name, operation] : operations) {
            // Each operation gets a fresh mesh, so the results of one cannot hide or cause trouble
            // in the next.
            auto mesh = fixture.make();
            mesh->ComputeNormals();
            EXPECT_GT(operation(*mesh), 0) << fixture.name << " " << name;
            EXPECT_EQ(Problems(*mesh), 0) << fixture.name << " " << name;
            EXPECT_TRUE(NoMarks(*mesh)) << fixture.name << " " << name;
            // A second round on the result.
            operation(*mesh);
            // The return value of the second round is not checked, since the first may have left
            // nothing selected to work on. Only the consistency of the mesh counts.
            EXPECT_EQ(Problems(*mesh), 0) << fixture.name << " " << name << " again";
        }
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SplitFaces, NothingMarkedRebuildsNothing)
{
    auto cube = MakeCube();
    // With nothing selected the three operations must return 0 and leave the cube's counts alone.
    EXPECT_EQ(cube->ConnectSelectedEdges(), 0);
    EXPECT_EQ(cube->CutSelectedEdges(), 0);
    EXPECT_EQ(cube->SubdivideSelectedFaces(), 0);
    EXPECT_EQ(cube->faceCount, 6);
    EXPECT_EQ(cube->pointCount, 8);
    // A selected edge whose faces have no second selected edge is not split.
    cube->SelectEdge(1, true);
    // Connecting needs two selected edges in the same face, as there is otherwise no second
    // midpoint to join.
    EXPECT_EQ(cube->ConnectSelectedEdges(), 0);
    // The twelve edges of the cube and slot 0 are still all there, so the selected edge was not
    // split along the way.
    EXPECT_EQ(cube->edgeCount, 13);
}

} // namespace
