// Bevel, bump faces, shell and extrude edges over every fixture mesh and a few
// selections: the committed mesh passes the consistency check and keeps no
// scratch mark; a cancelled drag leaves the mesh exactly as it was.
#include "support/DragShapeFixtures.h"
#include "support/MeshFixtures.h"

#include <functional>

namespace {

using DragShapesInvariant = MeshTest;

struct Operation {
    const char* name;
    MeshDragOperation run;
    uint32_t editsEdgeFlags; // edge flags the operation may change in the current mesh
};

const Operation kOperations[] = {
    {"bevel", &SimpleSolid::Bevel, EDGE_SELECTED},
    {"bump faces", &SimpleSolid::BumpFaces, 0},
    {"shell", &SimpleSolid::Shell, 0},
    {"extrude edges", &SimpleSolid::ExtrudeEdges, 0},
};

struct Selection {
    const char* name;
    std::function<void(SimpleSolid&)> select;
};

const Selection kSelections[] = {
    {"nothing", [](SimpleSolid&) {}},
    {"one edge", [](SimpleSolid& m) { m.SelectEdge(1, false); }},
    {"every edge", [](SimpleSolid& m) { m.SelectAllEdges(); }},
    {"one face", [](SimpleSolid& m) { m.SelectFace(0); }},
    {"all faces", [](SimpleSolid& m) { m.SelectAllFaces(); }},
    {"points", [](SimpleSolid& m) { m.SelectPoint(1); m.SelectPoint(m.pointCount - 1); }},
    // Flags set on one side only of a mirrored mesh: the operations take the
    // counterparts along.
    {"raw edges", [](SimpleSolid& m) { m.SetEdgeSelected(2, true); m.SetEdgeSelected(3, true); }},
    {"raw face", [](SimpleSolid& m) { m.SetFaceSelected(0, true); }},
    {"raw point", [](SimpleSolid& m) { m.SetPointFlags(1, m.GetPointFlags(1) | SP_SELECTED); }},
};

bool MarksLeft(const SimpleSolid& mesh)
{
    for (int i = 0; i < mesh.pointCount; i++)
        if (mesh.pointFlags[i] & (SP_MARK | SP_DELETE_MARK)) return true;
    for (int e = 1; e < mesh.edgeCount; e++)
        if (mesh.edges[e].flags & EDGE_MARK) return true;
    for (int f = 0; f < mesh.faceCount; f++)
        if (mesh.faces[f].flags & FACE_MARK) return true;
    return false;
}

TEST_F(DragShapesInvariant, CommitAndCancelOverEveryFixture)
{
    for (const Operation& op : kOperations) {
        for (const MeshFixture& fixture : AllMeshFixtures()) {
            for (const Selection& selection : kSelections) {
                SCOPED_TRACE(std::string(op.name) + " on " + fixture.name + " with " + selection.name);
                for (bool commit : {true, false}) {
                    auto mesh = fixture.make();
                    mesh->ComputeNormals(false);
                    selection.select(*mesh);
                    auto before = mesh->Clone();
                    DragShapeRun run(std::move(mesh), op.run);
                    if (run.started) {
                        EXPECT_GT(run.Record().movedCount, 0);
                        EXPECT_EQ(Problems(run.Working()), 0);
                        run.Apply(0.3f);
                        run.Apply(-0.2f);
                    }
                    if (run.started && commit) {
                        auto result = run.Commit();
                        EXPECT_EQ(Problems(*result), 0);
                        EXPECT_FALSE(MarksLeft(*result));
                        EXPECT_EQ(CountAsymmetricPoints(*result), 0);
                    } else {
                        auto restored = run.Cancel();
                        EXPECT_EQ(Problems(*restored), 0);
                        EXPECT_EQ(DescribeCancelDifference(*before, *restored, op.editsEdgeFlags), "");
                    }
                }
            }
        }
    }
    // No consistency problem was reported along the way either.
    for (const auto& box : Boxes()) EXPECT_NE(box.caption, "If you want to...") << box.text;
}

} // namespace
