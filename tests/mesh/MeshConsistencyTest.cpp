// The diagnostic consistency check: each kind of broken index is found and
// reported with its text; the check is silent while the option is off.
#include "foundation/ProgramSwitches.h"
#include "support/MeshFixtures.h"

#include <functional>
#include <utility>

namespace {

using MeshConsistency = MeshTest;

// One way to damage a fresh mesh, and the report it must cause. The indices in breakIt and the
// numbers in firstReport fit only the mesh that mirrored selects, the cube or the mirrored mesh,
// so changing either fixture means changing the cases.
struct Breakage {
    const char* what;
    bool mirrored;
    std::function<void(SimpleSolid&)> breakIt;
    // Only the first box is compared. One broken index can upset several checks, so this text also
    // depends on the order in which they run.
    const char* firstReport;
};

TEST_F(MeshConsistency, EachBrokenIndexIsReported)
{
    // The ranges in the cube's reports come from its 8 points (0..7), its 12 edges (1..12, with
    // either sign) and its 6 * 4 = 24 pool entries (0..23).
    const Breakage cases[] = {
        {"edge point", false, [](SimpleSolid& m) { m.edges[3].q = 8; }, "Edge 3:(2, 8) has bad point (SB 0..7)"},
        {"face base", false, [](SimpleSolid& m) { m.faces[1].faceBase = m.indexCount; },
         "Face 1 has bad faceBase 24 (SB 0..23)"},
        {"run past the pool", false, [](SimpleSolid& m) { m.faces[5].faceBase = m.indexCount - 2; },
         "Face 5 has bad faceBase 22 (SB 0..23)"},
        {"edge index", false, [](SimpleSolid& m) { m.indexPool[m.faces[2].faceBase + 1] = -13; },
         "Edge 1 on face 2 has bad index -13 (SB +- 1..12)"},
        {"zero edge", false, [](SimpleSolid& m) { m.indexPool[m.faces[0].faceBase] = 0; },
         "Edge 0 on face 0 has bad index 0 (SB +- 1..12)"},
        {"normal", false,
         [](SimpleSolid& m) {
             m.faces[0].flags |= FACE_HAS_NORMALS;
             // The cube has no normals, so the valid range is empty, written 0..-1, and even index
             // 0 is bad. That is why the report names corner 0 and not corner 2, which is set to
             // 99.
             m.faces[0].normalBase = m.ReserveIndices(4);
             m.indexPool[m.faces[0].normalBase + 2] = 99;
         },
         "Normal 0 on face 0 has bad index 0 (SB 0..-1)"},
        {"texture coordinate", false,
         [](SimpleSolid& m) {
             // With a single coordinate only index 0 is valid. The first three corners of the run
             // hold 0 and pass, so corner 3 is the first one reported.
             m.AddTexCoord({0, 0});
             m.faces[4].flags |= FACE_HAS_TEXCOORDS;
             m.faces[4].texCoordBase = m.ReserveIndices(4);
             m.indexPool[m.faces[4].texCoordBase + 3] = 1;
         },
         "TexCoord 3 on face 4 has bad index 1 (SB 0..0)"},
        {"binormal run missing", false,
         [](SimpleSolid& m) { m.faces[3].flags |= FACE_HAS_BINORMALS; },
         "Binormal 0 on face 3 has bad index -1 (SB 0..-1)"},
        {"edge order", false, [](SimpleSolid& m) { std::swap(m.edges[1].p, m.edges[1].q); },
         "Edge 1:(1, 0) does not have its lower point first"},
        {"duplicate edge", false, [](SimpleSolid& m) { m.edges[9] = m.edges[2]; },
         "Edges 2 and 9 both join points 1 and 2"},
        {"broken chain", false, [](SimpleSolid& m) { m.indexPool[m.faces[0].faceBase + 1] = 5; },
         "Edge 0 on face 0 ends at point 1, edge 1 starts at point 4"},
        {"two corners", false, [](SimpleSolid& m) { AddFace(m, {0, 1}); }, "Face 6 has 2 corners (SB 3 or more)"},
        {"repeated corner", false, [](SimpleSolid& m) { AddFace(m, {0, 1, 2, 0, 3}); },
         "Face 6 has point 0 at corners 0 and 3"},
        {"mirror table", false, [](SimpleSolid& m) { m.mirrorPoints = AllocateBlock<int32_t>(8); },
         "Non-mirror: mirrorPoints != NULL"},
        {"mirror flag", false, [](SimpleSolid& m) { m.pointFlags[6] |= SP_MIRROR_AXIS; },
         "Non-mirror: point 6 has SP_MIRROR_X set"},
        {"mirror face", false, [](SimpleSolid& m) { m.SetFaceMirror(2, 3); },
         "Non-mirror: face 2 has mirrorFace set: 3"},
        {"no table", true, [](SimpleSolid& m) { m.mirrorPoints.reset(); }, "mirrorPoints == NULL"},
        {"counterpart range", true, [](SimpleSolid& m) { m.mirrorPoints[1] = 40; }, "Mirror point 1 is out of range 40"},
        {"axis", true, [](SimpleSolid& m) { m.mirrorPoints[3] = 0; }, "AXIS point 3 is not it's own mirror 0"},
        {"not mutual", true, [](SimpleSolid& m) { m.mirrorPoints[4] = 7; }, "mirror(4) == 7, mirror(7) == 6"},
        {"twin of twin", true, [](SimpleSolid& m) { m.pointFlags[1] |= SP_MIRROR_TWIN; },
         "MIRROR point 1 has non-NORMAL twin 2"},
        {"modelled pair", true, [](SimpleSolid& m) { m.pointFlags[2] &= ~SP_MIRROR_TWIN; },
         "NORMAL point 1 has non-MIRROR twin 2"},
        {"face without mirror", true, [](SimpleSolid& m) { m.SetFaceMirror(1, -1); },
         "face 1 doesn't have a mirror: -1"},
        {"bad mirror face", true, [](SimpleSolid& m) { m.SetFaceMirror(1, 9); }, "face 1 has a bad mirror: 9"},
        {"edge counts", true, [](SimpleSolid& m) { m.SetFaceMirror(0, 2); },
         "Mirror face has different edge count: 4 vs. 5"},
        {"corners", true, [](SimpleSolid& m) { m.SetFaceMirror(0, 0); },
         "Mirror face 0 (m=0) doesn't have correndsponding mirror point for 1"},
    };
    for (const Breakage& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = c.mirrored ? MakeMirroredMesh() : MakeCube();
        // The mesh must pass before it is broken; otherwise the report could come from the fixture
        // and not from the case.
        ASSERT_EQ(Problems(*mesh), 0);
        // Clears earlier boxes, so that Boxes()[0] below is the first report of this case.
        plat::Headless().Reset();
        c.breakIt(*mesh);
        // At least one, not exactly one: a swapped edge, for example, can also break the chains of
        // the faces that use it.
        EXPECT_GE(Problems(*mesh), 1);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0].text, c.firstReport);
        EXPECT_EQ(Boxes()[0].caption, "If you want to...");
    }
}

TEST_F(MeshConsistency, CancelSilencesTheRestButStillCounts)
{
    auto mesh = MakeCube();
    // Starts at 1 because entry 0 is the placeholder. Each of the three edges gets a point below
    // the valid range, so each is one problem.
    for (int e = 1; e <= 3; e++) mesh->edges[e].p = -1;
    // Sets the reply for the box that the check is about to show, so it has to come before the
    // call.
    Answer(plat::IDCANCEL);
    // All three problems are counted although only the first shows a box: cancelling stops the
    // reports, not the pass under way.
    EXPECT_EQ(Problems(*mesh), 3);
    EXPECT_EQ(Boxes().size(), 1u);
    // Cancelling turns off the option itself, so it affects later checks as well as this one.
    EXPECT_FALSE(CheckStructures);
    // Off: nothing is checked at all.
    EXPECT_EQ(Problems(*mesh), 0);
    // The mesh is still broken, yet the second call returned 0 and added no box. A result of 0
    // therefore says something about the mesh only while the option is on.
    EXPECT_EQ(Boxes().size(), 1u);
}

} // namespace
