// Every operation leaves every fixture mesh consistent: indices inside their
// arrays, mirror pairs intact. Each runs on a fresh mesh with a small
// selection, then once more after recomputing normals, and all of them run in
// turn on one mesh.
#include "foundation/ProgramSwitches.h"
#include "support/MeshFixtures.h"

#include <functional>

namespace {

using MeshInvariant = MeshTest;

// One row of the table below. The function gets the mesh by reference and may change it freely, as
// long as its indices and mirror pairs still agree afterwards.
struct Operation {
    const char* name;
    std::function<void(SimpleSolid&)> run;
    bool keepsMirrorFaces = true; // makes no face without its mirror
};

// Row order matters for the chained mesh, which meets each operation in the state the rows before
// it left. Once a row leaves it too few points, edges or faces, the rows that follow run on fresh
// meshes only.
const Operation kOperations[] = {
    {"compute normals", [](SimpleSolid& m) { m.ComputeNormals(); }},
    {"binormals", [](SimpleSolid& m) { m.ComputeNormals(true); }},
    {"smooth", [](SimpleSolid& m) { m.smoothingAngle = 180; m.ComputeNormals(); }},
    {"shrink", [](SimpleSolid& m) { m.ShrinkToFit(); }},
    {"lookup and edges", [](SimpleSolid& m) { m.BuildEdgeLookup(); m.AddMirroredEdge(0, m.pointCount - 1); }},
    {"add points", [](SimpleSolid& m) { m.AddMirroredPoint({2, 3, 4}); m.AddMirroredPoint({0, 3, 4}); }},
    {"remove unused", [](SimpleSolid& m) { m.RemoveUnusedNormals(); m.RemoveUnusedTexCoords(); m.RemoveUnusedMaterials(); }},
    {"clone", [](SimpleSolid& m) { auto c = m.Clone(); c->AddMirroredPoint({1, 1, 1}); c->ComputeNormals(); EXPECT_EQ(c->CheckConsistency(), 0); }},
    {"face normals", [](SimpleSolid& m) { m.ComputeFaceNormals(); m.GetFacetedDrawCache(); m.GetNormalLinesCache(); }},
    {"facing", [](SimpleSolid& m) { Float4x4 v; v.RotateAboutAxis('X', 0.4f); m.ComputeFacing(v, true); }},
    {"select all", [](SimpleSolid& m) { m.SelectAllPoints(); m.SelectAllEdges(); m.SelectAllFaces(); }},
    {"invert", [](SimpleSolid& m) { m.InvertPointSelection(); m.InvertEdgeSelection(); m.InvertFaceSelection(); }},
    {"rectangles",
     [](SimpleSolid& m) {
         // Facing is a global and not part of the mesh, so this setting outlasts the row.
         Facing = FacingOptions{1, 0, 0};
         const PixelRect r{0, 0, 3, 3};
         m.SelectPointsInRect(MeshSelectView{}, Float4x4{}, r, false);
         m.SelectEdgesInRect(MeshSelectView{}, Float4x4{}, r, true);
         m.SelectFacesInRect(MeshSelectView{}, Float4x4{}, r, false);
     }},
    {"connected", [](SimpleSolid& m) { m.SelectConnectedPoints(); m.SelectConnectedEdges(); m.SelectConnectedFaces(); }},
    {"grow", [](SimpleSolid& m) { m.GrowFaceSelection(); m.SelectFaceEdges(); }},
    {"to points", [](SimpleSolid& m) { m.ConvertSelectionToPoints(); }},
    {"to edges", [](SimpleSolid& m) { m.ConvertSelectionToEdges(); }},
    {"to faces", [](SimpleSolid& m) { m.ConvertSelectionToFaces(); }},
    {"delete points", [](SimpleSolid& m) { m.DeletePoints(false, false, 0); }},
    {"delete edges", [](SimpleSolid& m) { m.DeleteEdges(false, false, 0); }},
    {"delete faces", [](SimpleSolid& m) { m.DeleteFaces(false, false, 0); }},
    {"delete all points", [](SimpleSolid& m) { m.SelectAllPoints(); m.DeletePoints(false, false, 0); }},
    {"delete edge between", [](SimpleSolid& m) { m.DeleteEdgeBetween(m.edges[1].q, m.edges[1].p); }, false},
    {"snapshot", [](SimpleSolid& m) { MeshPropertySnapshot s(m); m.DeleteFaces(false, false, 0); s.Restore(m); }},
    {"set face point", [](SimpleSolid& m) { m.SetFacePoint(0, 1, m.AddPoint({7, 7, 7})); }, false},
    {"remove corner", [](SimpleSolid& m) { m.DeleteFaces(false, true, m.RemoveCornerPoint(0, m.GetFacePoint(0, 0)) < 0 ? -1 : 0); }, false},
};

// Gives the deleting, converting and growing operations something to work on. Edge 2 is the reason
// the caller asks for more than two edges on the chained mesh; fresh meshes come without that
// test, so a new fixture needs a point 1, an edge 2 and a face 0.
void SelectALittle(SimpleSolid& mesh)
{
    mesh.SelectPoint(1);
    mesh.SelectEdge(2, true);
    mesh.SelectFace(0);
}

TEST_F(MeshInvariant, EveryOperationKeepsEveryFixtureConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        // Made once for each fixture and not renewed, so damage that needs several operations in a
        // row can show.
        auto chained = fixture.make();
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(fixture.name + ": " + op.name);
            auto mesh = fixture.make();
            // Leaves the row out for the chained mesh as well, since a face without its mirror
            // would be counted as a problem there too.
            if (mesh->mirrored && !op.keepsMirrorFaces) continue;
            // Shows that the fixture itself is sound before the operation is blamed. Being an
            // ASSERT, it ends the whole test, not just this row.
            ASSERT_EQ(Problems(*mesh), 0);
            SelectALittle(*mesh);
            op.run(*mesh);
            EXPECT_EQ(Problems(*mesh), 0);
            // The normals pass walks the faces and edges the operation left and writes new
            // indices, so the mesh is checked again after it.
            mesh->ComputeNormals();
            EXPECT_EQ(Problems(*mesh), 0);

            if (chained->pointCount > 0 && chained->edgeCount > 2 && chained->faceCount > 0) {
                SelectALittle(*chained);
                op.run(*chained);
                // A failure does not stop the chain, so later rows may fail on damage done
                // earlier: look at the first one reported.
                EXPECT_EQ(Problems(*chained), 0);
            }
        }
        // No operation may put up a message. The list is not cleared between fixtures, so one
        // message also fails the fixtures after it.
        EXPECT_TRUE(Boxes().empty());
    }
}

} // namespace
