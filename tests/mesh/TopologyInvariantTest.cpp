// Every joining, merging, filling, flattening and splitting operation leaves
// every fixture mesh consistent, on a fresh mesh with a small selection and
// again after recomputing normals.
#include "support/TopologyFixtures.h"

#include <functional>

namespace {

using TopologyInvariant = MeshTest;

// One row of the table: run receives a fresh fixture mesh with point 1, edge 2 and face 0 already
// selected, and may change that selection before it calls the operation under test.
struct Operation {
    const char* name;
    std::function<void(SimpleSolid&)> run;
    bool mirrored = true; // also run on the mirrored fixture
};

// Entries such as "detach" and "move points" work on the selection the test made, others first
// select what they need. The loop checks only the mesh passed in, so an entry that produces
// another mesh checks that one itself. Only "append" is kept off mirrored fixtures.
const Operation kOperations[] = {
    {"append", [](SimpleSolid& m) { auto cube = MakeCube(); Float4x4 t; t.At(3, 2) = 4; m.AppendMesh(*cube, t); }, false},
    {"subdivide", [](SimpleSolid& m) { auto s = m.Subdivide(0.5f); s->ComputeNormals(); EXPECT_EQ(s->CheckConsistency(), 0); }},
    {"selected material", [](SimpleSolid& m) { static Material green("green"); m.SetSelectedFacesMaterial(&green); }},
    {"mirroring off", [](SimpleSolid& m) { m.SetMirrored(false); }},
    {"merge points", [](SimpleSolid& m) { m.SelectAllPoints(); m.MergePoints(1.0f); }},
    {"move points", [](SimpleSolid& m) { m.MovePoints(0.5f, 1, 2); }},
    {"dissolve point", [](SimpleSolid& m) { m.DissolvePoint(0); m.DissolvePoint(m.pointCount - 1); }},
    {"dissolve edge", [](SimpleSolid& m) { m.DissolveEdge(2); m.DissolveEdge(1); }},
    {"fill at edge", [](SimpleSolid& m) { m.DeleteFaces(false, false, 0); m.FillAtEdge(1); m.FillAtEdge(3); }},
    {"fill holes", [](SimpleSolid& m) { m.DeleteFaces(false, false, 0); m.ComputeNormals(); m.SelectAllEdges(); m.FillHoles(); }},
    {"detach", [](SimpleSolid& m) { SimpleSolid t; m.DetachFaces(t, Float4x4{}); EXPECT_EQ(t.CheckConsistency(), 0); }},
    {"flatten", [](SimpleSolid& m) { m.SelectAllFaces(); m.FlattenSelected(Float4x4{}, 1); m.FlattenSelected(Float4x4{}, 3); }},
    {"merge faces", [](SimpleSolid& m) { m.SelectFace(1); m.MergeSelectedFaces(Float4x4{}, 0); }},
    {"merge faces keeping the axis", [](SimpleSolid& m) { m.SelectAllFaces(); m.DeselectFace(m.faceCount - 1); m.MergeSelectedFaces(Float4x4{}, 1); }},
    {"split", [](SimpleSolid& m) {
         // The parts exist only inside this lambda, so they are checked here, before they are
         // freed.
         std::vector<std::unique_ptr<SimpleSolid>> parts;
         m.SplitSolids(parts);
         for (auto& part : parts) EXPECT_EQ(part->CheckConsistency(), 0);
     }},
    {"spin", [](SimpleSolid& m) { m.SelectAllEdges(); m.SpinQuads(); m.DeselectAllEdges(); m.SelectEdge(3, true); m.SpinQuads(); }},
};

TEST_F(TopologyInvariant, EveryOperationKeepsEveryFixtureConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(fixture.name + ": " + op.name);
            // A new mesh for each pair of fixture and operation keeps one operation's changes from
            // reaching the next.
            auto mesh = fixture.make();
            if (mesh->mirrored && !op.mirrored) continue;
            // A fixture that is already inconsistent would put the blame on the operation, so this
            // ends the whole test.
            ASSERT_EQ(Problems(*mesh), 0);
            mesh->SelectPoint(1);
            mesh->SelectEdge(2, true);
            mesh->SelectFace(0);
            op.run(*mesh);
            EXPECT_EQ(Problems(*mesh), 0);
            // Expects zero, so an operation may not leave marks behind on the mesh.
            EXPECT_EQ(mesh->ClearMarks(), 0);
            mesh->ComputeNormals();
            EXPECT_EQ(Problems(*mesh), 0);
        }
    }
    // No consistency problem was shown along the way.
    for (const auto& box : Boxes()) EXPECT_NE(box.caption, "If you want to...") << box.text;
}

} // namespace
