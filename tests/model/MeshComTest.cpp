/*
 * Exercises polygon mesh components and their subdivided variant: mirroring, appending, labels,
 * smoothing, conversion and undo. Most tests build a tiny mesh by hand or take a cube or grid,
 * hand it to a component with release(), run an operation and compare face counts or corner
 * positions with numbers worked out beforehand. Where an UndoList is passed, the Begin and End
 * around the call make one step. Display switches, the rendering flag and the subdivision face
 * budget are globals, so a test that changes one has to put it back for the tests after it.
 */
#include "model/MeshCom.h"
#include "model/PathCom.h"

#include "anim/curves/Bezier.h"
#include "draw/EditKxDisplay.h"
#include "mesh/SimpleSolid.h"
#include "model/ParametericPlugInCom.h"
#include "model/SubDivisionCom.h"
#include "mesh/TexGen.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/DragFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using MeshComponent = ComponentTest;

// Each quad gets four points of its own, even where corners coincide, so quad n uses points 4n to
// 4n + 3. The order of the corners is the winding of the face, which the normals computed at the
// end depend on.
std::unique_ptr<SimpleSolid> MeshOfQuads(std::initializer_list<std::array<Point3, 4>> quads)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (const auto& quad : quads) {
        int first = mesh->pointCount;
        for (const Point3& p : quad) mesh->AddPoint(p);
        AddFace(*mesh, {first, first + 1, first + 2, first + 3});
    }
    mesh->ComputeNormals(false);
    return mesh;
}

// Looks up positions through the face's own point indices, so the result follows the winding and
// does not depend on how an operation numbered the points.
std::vector<Point3> FaceCorners(const SimpleSolid& mesh, int face)
{
    std::vector<Point3> corners;
    for (int k = 0; k < mesh.GetFaceEdgeCount(face); k++) {
        Point3 p;
        mesh.GetPoint(mesh.GetFacePoint(face, k), p);
        corners.push_back(p);
    }
    return corners;
}

// Order counts, including which corner comes first: the same quad started one corner later fails.
// The size check returns from this helper only, which keeps got[i] in range; the calling test
// carries on after it.
void ExpectCorners(const std::vector<Point3>& got, std::initializer_list<Point3> want)
{
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const Point3& p : want) {
        EXPECT_NEAR(got[i].x, p.x, 1e-5f) << "corner " << i;
        EXPECT_NEAR(got[i].y, p.y, 1e-5f) << "corner " << i;
        EXPECT_NEAR(got[i].z, p.z, 1e-5f) << "corner " << i;
        i++;
    }
}

// The quad spans x from -1 to 1, so negating x swaps corner 0 with 1 and 2 with 3 and gives the
// same face again. One face naming itself as its mirror is expected, not two halves meeting at the
// axis.
TEST_F(MeshComponent, MirroringRebuildsAQuadAcrossTheAxisAsItsOwnMirror)
{
    MeshCom com;
    com.SetMesh(MeshOfQuads({{{{-1, 2, 0}, {1, 2, 0}, {1, 3, 0}, {-1, 3, 0}}}}).release());
    com.SetXMirror(true, nullptr);
    ASSERT_TRUE(com.mirrored);
    const SimpleSolid& m = *com.mesh;
    ASSERT_EQ(m.faceCount, 1);
    ExpectCorners(FaceCorners(m, 0), {{-1, 2, 0}, {1, 2, 0}, {1, 3, 0}, {-1, 3, 0}});
    EXPECT_EQ(m.GetMirrorFace(0), 0);
    EXPECT_EQ(Problems(m), 0);
}

TEST_F(MeshComponent, MirroringCopiesAPositiveQuadAndAddsItsMirror)
{
    MeshCom com;
    com.SetMesh(MeshOfQuads({{{{0, 4, 0}, {1, 4, 0}, {1, 5, 0}, {0, 5, 0}}}}).release());
    com.SetXMirror(true, nullptr);
    const SimpleSolid& m = *com.mesh;
    ASSERT_EQ(m.faceCount, 2);
    ExpectCorners(FaceCorners(m, 0), {{0, 4, 0}, {1, 4, 0}, {1, 5, 0}, {0, 5, 0}});
    // Negating x alone would turn the face over, so the mirror runs through the corners backwards:
    // source corners 3, 2, 1, 0 become (0, 5), (-1, 5), (-1, 4), (0, 4).
    ExpectCorners(FaceCorners(m, 1), {{0, 5, 0}, {-1, 5, 0}, {-1, 4, 0}, {0, 4, 0}});
    EXPECT_EQ(m.GetMirrorFace(0), 1);
    EXPECT_EQ(m.GetMirrorFace(1), 0);
    // Corner 0 has x = 0, so it is a point on the axis and belongs to both faces' outline.
    EXPECT_TRUE(m.IsOnMirrorAxis(m.GetFacePoint(0, 0)));
    EXPECT_EQ(Problems(m), 0);
}

TEST_F(MeshComponent, MirroringWorksInObjectSpaceAndSnapsNearAxisPoints)
{
    // Points at x = 0.005 and -0.009 (after the placement) land on the axis;
    // the placement moves into the points.
    MeshCom com;
    com.SetMesh(MeshOfQuads({{{{-0.995f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1.009f, 1, 0}}}}).release());
    com.base.origin = Point3{1, 0, 0};
    com.SetXMirror(true, nullptr);
    const SimpleSolid& m = *com.mesh;
    // The placement must be back to the identity once it is folded into the points, or the offset
    // would count twice. The corner at x = 1 shows the folding: with the origin's 1 added it is
    // now at 2.
    EXPECT_EQ(com.base, Placement{});
    ASSERT_EQ(m.faceCount, 2);
    ExpectCorners(FaceCorners(m, 0), {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}});
    // Corners 0 and 3 came from 0.005 and -0.009, one on each side of the axis, so snapping is
    // checked from both directions.
    EXPECT_TRUE(m.IsOnMirrorAxis(m.GetFacePoint(0, 0)));
    EXPECT_TRUE(m.IsOnMirrorAxis(m.GetFacePoint(0, 3)));
    // A mesh wholly on the negative side leaves nothing.
    MeshCom left;
    left.SetMesh(MeshOfQuads({{{{-3, 0, 0}, {-2, 0, 0}, {-2, 1, 0}, {-3, 1, 0}}}}).release());
    left.SetXMirror(true, nullptr);
    EXPECT_EQ(left.mesh->pointCount, 0);
    EXPECT_EQ(left.mesh->faceCount, 0);
}

TEST_F(MeshComponent, AppendingPlacesTheCopyAndAMirroredMeshRefusesIt)
{
    auto quad = MeshOfQuads({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}});
    Placement placed;
    placed.origin = {5, 0, 0};
    placed.orientation = Turn({0, 0, 1}, 90.0f);

    // Into a plain mesh: point (1, 0, 0) turns to (0, 1, 0), moves to (5, 1, 0),
    // then into this component's frame (origin (0, 0, 2)).
    MeshCom plain;
    plain.SetMesh(new SimpleSolid);
    plain.base.origin = {0, 0, 2};
    EXPECT_EQ(plain.AppendMesh(quad.get(), placed), 1);
    ASSERT_EQ(plain.mesh->faceCount, 1);
    // The third corner as an example: (1, 1, 0) turns to (-1, 1, 0), moves to (4, 1, 0), and
    // taking off this component's origin leaves (4, 1, -2).
    ExpectCorners(FaceCorners(*plain.mesh, 0), {{5, 0, -2}, {5, 1, -2}, {4, 1, -2}, {4, 0, -2}});

    // A mirrored mesh would get points and a face without mirror partners.
    MeshCom mirrored;
    mirrored.SetMesh(MeshOfQuads({{{{0, 4, 0}, {1, 4, 0}, {1, 5, 0}, {0, 5, 0}}}}).release());
    mirrored.SetXMirror(true, nullptr);
    // Counted after mirroring, since that step itself adds a face and points; the refused append
    // must leave exactly these numbers.
    const int points = mirrored.mesh->pointCount, faces = mirrored.mesh->faceCount;
    EXPECT_EQ(mirrored.AppendMesh(quad.get(), placed), 0);
    EXPECT_EQ(mirrored.mesh->pointCount, points);
    EXPECT_EQ(mirrored.mesh->faceCount, faces);
    EXPECT_EQ(Problems(*mirrored.mesh), 0);
}

TEST_F(MeshComponent, MirroringOnAndOffIsRecordedAndUndone)
{
    MeshCom com;
    com.SetMesh(MeshOfQuads({{{{0, 4, 0}, {1, 4, 0}, {1, 5, 0}, {0, 5, 0}}}}).release());
    // Mirroring folds the placement into the points, so undo has to bring back this origin as well
    // as the single face. An origin of zero would not show whether it did.
    com.base.origin = Point3{0, 0, 1};
    UndoList list;
    list.Begin("mirror");
    com.SetXMirror(true, &list);
    list.End();
    EXPECT_EQ(com.mesh->faceCount, 2);
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_FALSE(com.mirrored);
    EXPECT_EQ(com.mesh->faceCount, 1);
    EXPECT_EQ(com.base.origin.z, 1.0f);
    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_TRUE(com.mirrored);
    EXPECT_EQ(com.mesh->faceCount, 2);
    com.SetXMirror(false, nullptr);
    EXPECT_FALSE(com.mesh->mirrored);
    EXPECT_EQ(com.mesh->faceCount, 2);  // the geometry stays
}

// Collects the distinct strings drawn. Equal labels collapse into one, so the size of the set is
// the number of different texts and not of draw calls.
std::set<std::string> LabelTexts(MeshCom& com)
{
    RecordingDrawer drawer;
    com.DrawLabels(&drawer, nullptr);
    std::set<std::string> texts;
    for (const DrawCall& call : drawer.Calls("DrawText")) texts.insert(call.text);
    return texts;
}

TEST_F(MeshComponent, LabelsShowLengthsAnglesAndCoordinates)
{
    auto mesh = std::make_unique<SimpleSolid>();
    // The lengths are picked to hit different number formats: a to b is 2.5, a to c is 0.5 and
    // prints as 0.5000, d to e is 10. The first two edges meet at a in a right angle, which gives
    // the angle label.
    int a = mesh->AddPoint({0, 0, 0}), b = mesh->AddPoint({2.5f, 0, 0}), c = mesh->AddPoint({0, 0.5f, 0});
    int d = mesh->AddPoint({0, 1500, 0}), e = mesh->AddPoint({10, 1500, 0});
    mesh->SelectEdge(mesh->AddEdge(a, b), false);
    mesh->SelectEdge(mesh->AddEdge(a, c), false);
    mesh->SelectEdge(mesh->AddEdge(d, e), false);
    mesh->AddEdge(b, c);  // unselected: no label
    MeshCom com;
    com.SetMesh(mesh.release());

    EditKxDisplay.pointSelection = false;
    EditKxDisplay.edgeSelection = false;
    // The edges are already selected here, so it is the display switches that keep the labels
    // away.
    EXPECT_TRUE(LabelTexts(com).empty());

    EditKxDisplay.edgeSelection = true;
    std::set<std::string> texts = LabelTexts(com);
    for (const char* want : {"2.5", "0.5000", "10", "90 Deg"}) EXPECT_TRUE(texts.count(want)) << want;
    // Three lengths and one angle. A label for the unselected edge from b to c, about 2.55 long,
    // would be a fifth text.
    EXPECT_EQ(texts.size(), 4u);
    // Drawing labels must not leave point marks behind in the mesh.
    for (int p = 0; p < com.mesh->pointCount; p++) EXPECT_FALSE(com.mesh->IsPointMarked(p));

    com.mesh->DeselectAllEdges();
    // d and a are 1500 apart along y, a length large enough to print without decimals.
    com.mesh->SelectEdge(com.mesh->FindOrAddEdge(d, a), false);
    com.mesh->DeselectAllPoints();
    com.mesh->SelectPoint(c);
    EditKxDisplay.pointSelection = true;
    texts = LabelTexts(com);
    EXPECT_TRUE(texts.count("1500"));
    // Point c lies at (0, 0.5, 0); its label carries two coordinates, and zero prints as 0.0 while
    // 0.5 gets three decimals.
    EXPECT_TRUE(texts.count("(0.0, 0.500)")) << *texts.begin();
    EditKxDisplay.pointSelection = false;
    EditKxDisplay.edgeSelection = false;
}

// Smooth Object's builder: the steps asked for, held to the face budget; the
// source keeps its mesh.
TEST_F(MeshComponent, BuildSmoothedSubdividesACopyWithinTheFaceBudget)
{
    MeshCom source;
    source.SetName("cube");
    source.SetMesh(MakeCube().release());
    source.base.origin = {2, 0, 0};
    std::unique_ptr<MeshCom> two(source.BuildSmoothed(2, 0.0f));
    ASSERT_NE(two, nullptr);
    // Each step splits a quad into four, so the cube's faces go 6, 24, 96 in two steps.
    EXPECT_EQ(two->mesh->faceCount, 96);
    EXPECT_EQ(two->mesh->CheckConsistency(), 0);
    EXPECT_EQ(two->base.origin, (Point3{2, 0, 0}));
    // The copy keeps the placement but not the name, so it does not repeat the source's.
    EXPECT_STREQ(two->GetName(), "");
    EXPECT_EQ(source.mesh->faceCount, 6);

    const int64_t savedBudget = theSubdivisionFaceBudget;
    theSubdivisionFaceBudget = 24;  // one step fits
    // Three steps are asked for, but a second one would need 96 faces against a budget of 24, so
    // the result stops after the first.
    std::unique_ptr<MeshCom> held(source.BuildSmoothed(3, 0.0f));
    // Restored before the assertion below, which could leave the test early and let the small
    // budget reach later tests.
    theSubdivisionFaceBudget = savedBudget;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mesh->faceCount, 24);

    // With no steps to make, or no mesh to work on, the builder returns null instead of an
    // unchanged copy.
    EXPECT_EQ(source.BuildSmoothed(0, 0.0f), nullptr);
    MeshCom empty;
    EXPECT_EQ(empty.BuildSmoothed(1, 0.0f), nullptr);
}

TEST_F(MeshComponent, SubdivisionOfACubeUsesTheWorkingOrRenderLevel)
{
    SubDivisionCom sub;
    sub.SetMesh(MakeCube().release());
    ASSERT_NE(sub.RebuildIfNeeded(), nullptr);
    // The working level starts at 2, so the cube's 6 faces become 6 x 4 x 4 = 96.
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 96);
    EXPECT_EQ(sub.mesh->faceCount, 6);  // the cage stays

    // The working level is 2 and the render level 3, so the surface built for editing does not
    // serve for rendering and a rebuild is called for.
    EXPECT_TRUE(sub.CheckRenderRebuild(nullptr, nullptr));
    theRenderingFlag = true;
    // With the rendering flag set the build takes the render level instead: three steps, 6 x 64 =
    // 384 faces.
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 384);
    theRenderingFlag = false;

    // A working level below 0 and a render level below 1 are turned down and the old values stay.
    // Zero is a valid working level, as the call further down shows, and gives the plain cage.
    sub.SetWorkingLevel(-1);
    sub.SetRenderLevel(0);
    EXPECT_EQ(sub.workingLevel, 2);
    EXPECT_EQ(sub.renderLevel, 3);
    sub.SetWorkingLevel(0);
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 6);
    sub.SetRenderLevel(0 + 3);
    sub.SetWorkingLevel(3);
    sub.RebuildIfNeeded();
    // Both levels are 3 now, so the surface already built is the one rendering needs.
    EXPECT_FALSE(sub.CheckRenderRebuild(nullptr, nullptr));
    EXPECT_EQ(sub.rebuild, 0);
}

// Levels past the dialog's range are held to it (a level of 30 once asked a
// first build for 6 x 4^29 faces and ended the program).
TEST_F(MeshComponent, SubdivisionLevelsHaveAnUpperBound)
{
    SubDivisionCom sub;
    sub.SetWorkingLevel(30);
    sub.SetRenderLevel(INT32_MAX);
    EXPECT_EQ(sub.workingLevel, SubDivisionCom::kMaxWorkingLevel);
    EXPECT_EQ(sub.renderLevel, SubDivisionCom::kMaxRenderLevel);
    // The limits are also pinned as plain numbers, because the two checks above would still pass
    // if the constants themselves changed.
    EXPECT_EQ(SubDivisionCom::kMaxWorkingLevel, 4);
    EXPECT_EQ(SubDivisionCom::kMaxRenderLevel, 5);

    ParametericPlugInCom plugIn("shape");
    // Cleared by hand so that the check at the end proves the setters ask for a rebuild.
    plugIn.rebuild = 0;
    plugIn.SetWorkingLevel(30);
    // This component raises a negative render level to 0, where the subdivision component leaves
    // its old level in place.
    plugIn.SetRenderLevel(-3);
    EXPECT_EQ(plugIn.workingLevel, 4);
    EXPECT_EQ(plugIn.renderLevel, 0);
    EXPECT_EQ(plugIn.rebuild, 1);
}

// A level within the bound on a mesh whose faces would not fit: the build
// makes the steps that fit and says so once.
TEST_F(MeshComponent, SubdivisionPastTheFaceBudgetMakesFewerSteps)
{
    const int64_t savedBudget = theSubdivisionFaceBudget;
    // The product is 96, exactly the count after two steps, so a result that just meets the budget
    // is allowed; a third step would need 384.
    theSubdivisionFaceBudget = 6 * 4 * 4;  // a cube's faces after three steps
    SubDivisionCom sub;
    sub.SetName("cage");
    sub.SetMesh(MakeCube().release());
    sub.SetWorkingLevel(4);
    // Message boxes collect in the fixture, so the test counts from here and not from zero.
    const size_t boxes = Boxes().size();
    ASSERT_NE(sub.RebuildIfNeeded(), nullptr);
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 96);  // two steps: 24, then 96
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().text, "Subdivision lowered from 4 to 2 steps to fit in memory:\n\ncage");
    // Forces a second build that is held back in the same way. The box must not appear again, or
    // it would come up at each rebuild while the user edits.
    sub.rebuild = 1;
    sub.RebuildIfNeeded();
    EXPECT_EQ(Boxes().size(), boxes + 1);  // once per component

    theSubdivisionFaceBudget = 5;  // not even one step: the plain cage
    sub.rebuild = 1;
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 6);
    theSubdivisionFaceBudget = savedBudget;

    EXPECT_EQ(sub.mesh->SubdividedFaceCount(1), 24);
    // 6 x 4^40 is far beyond 64 bits. The count stops at INT64_MAX instead of wrapping round, so
    // comparing it with a budget still gives the right answer.
    EXPECT_EQ(sub.mesh->SubdividedFaceCount(40), INT64_MAX);
}

TEST_F(MeshComponent, SubdivisionConvertsToAMeshTakingTheCachedSurface)
{
    SubDivisionCom sub;
    sub.SetMesh(MakeCube().release());
    sub.layer = 9;
    // Starts out pointing at the component, so the null found after the refusal shows that the
    // call cleared it.
    ComRec* out = &sub;
    EXPECT_FALSE(sub.ConvertToMesh(nullptr, &out, false));  // not selected
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(sub.ConvertToMesh(nullptr, &out, true));
    // The converted component belongs to the caller, and this pointer frees it.
    std::unique_ptr<ComRec> converted(out);
    ASSERT_TRUE(converted->mesh);
    EXPECT_EQ(converted->mesh->faceCount, 96);
    EXPECT_EQ(converted->kind, SHAPE_MESH);
    // The layer is not carried over as it was: 9 arrives as 7.
    EXPECT_EQ(converted->layer, 7);
    EXPECT_TRUE(converted->selected);
    // The built surface was moved into the new component, not copied. The cage is untouched, so
    // the next request simply builds the 96 faces again.
    EXPECT_EQ(sub.subdivided, nullptr);
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 96);
}

TEST_F(MeshComponent, EdgesOfASquareBecomeOneClosedSpline)
{
    MeshCom com;
    com.SetMesh(MakeGrid(1, 1).release());
    com.mesh->SelectAllEdges();
    auto splines = com.ConvertEdgesToSplines();
    ASSERT_EQ(splines.size(), 1u);
    // Four edges in a ring give four knots: the closed flag joins the last to the first, and the
    // starting point is not repeated as a fifth knot.
    EXPECT_EQ(splines[0]->knotCount, 4);
    EXPECT_TRUE(splines[0]->closed);
    for (int k = 0; k < 4; k++) EXPECT_TRUE(splines[0]->GetKnot(k)->selected) << k;
}

TEST_F(MeshComponent, EdgeChainsBranchesAndTheirPath)
{
    // A 2x1 grid: the bottom row and the top row are two open chains.
    MeshCom com;
    com.SetMesh(MakeGrid(2, 1).release());
    SimpleSolid& m = *com.mesh;
    // Points 0 to 2 form the bottom row and 3 to 5 the top. No edge between the rows is selected,
    // so each row stays a chain of its own.
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {3, 4}, {4, 5}}) m.SelectEdge(m.FindEdge(a, b), false);
    auto splines = com.ConvertEdgesToSplines();
    ASSERT_EQ(splines.size(), 2u);
    EXPECT_EQ(splines[0]->knotCount, 3);
    EXPECT_FALSE(splines[0]->closed);

    // A path component gets them beside the mesh, on its layer; the selection clears.
    com.SetLayer(3);
    ComRec* out = nullptr;
    // Finds the same two chains again, so making splines above did not touch the selection; it is
    // this call that clears it.
    EXPECT_EQ(com.ConvertEdgesToPaths(nullptr, &out, false), 2);
    ASSERT_NE(out, nullptr);
    std::unique_ptr<ComRec> made(out);
    ASSERT_EQ(made->kind, SHAPE_PATH);
    auto* path = static_cast<PathCom*>(made.get());
    EXPECT_EQ(path->splineCount, 2);
    EXPECT_EQ(path->GetSpline(0)->knotCount, 3);
    EXPECT_EQ(path->base.origin, (Point3{1, 1, 0}));
    EXPECT_EQ(path->layer, 3);
    EXPECT_EQ(m.CountSelectedEdges(), 0);

    // A third selected edge at a point: nothing, selection kept.
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {1, 4}}) m.SelectEdge(m.FindEdge(a, b), false);
    // Edges 0-1, 1-2 and 1-4 all meet at point 1, where a spline could not tell which way to go
    // on. The entire conversion is refused, not just the branch.
    EXPECT_TRUE(com.ConvertEdgesToSplines().empty());
    EXPECT_EQ(com.ConvertEdgesToPaths(nullptr, &out, false), 0);
    EXPECT_EQ(m.CountSelectedEdges(), 3);
    com.locked = 1;
    m.DeselectAllEdges();
    m.SelectEdge(m.FindEdge(0, 1), false);
    // The branch is gone and a single edge is selected, yet a locked component still gives no
    // splines.
    EXPECT_TRUE(com.ConvertEdgesToSplines().empty());
}

}  // namespace

// While a morph target is edited the saved base takes the same face
// materials, and a texture projection comes back out with one undo.
TEST_F(MeshComponent, FaceMaterialsReachTheSavedBaseAndProjectionsAreUndone)
{
    MeshCom com;
    com.SetMesh(MakeCube().release());
    com.ResolveMaterials(nullptr, nullptr);
    // Cloned after the materials are resolved, so both meshes start with the same material slots
    // and face numbers.
    com.savedMesh = com.mesh->Clone();
    Material wood{"wood"};
    com.mesh->SelectFace(2);
    UndoList undo;
    undo.Begin("material");
    EXPECT_GE(com.SetSelectedFacesMaterial(&wood, &undo), 1);
    undo.End();
    // Face 2 was selected in the edited mesh only, yet both meshes must show the new material
    // there. Face 1 checks that it did not spread to the rest.
    for (SimpleSolid* m : {com.mesh.get(), com.savedMesh.get()}) {
        EXPECT_EQ(m->GetMaterialN(m->GetFaceMaterial(2)), &wood);
        EXPECT_NE(m->GetMaterialN(m->GetFaceMaterial(1)), &wood);
    }
    // The selection used to pass the material on must not stay behind in the saved base.
    EXPECT_TRUE(Selected(*com.savedMesh, 'f').empty());

    TexGen generator;
    generator.Reset();
    generator.enabled = true;
    auto before = com.mesh->Clone();
    undo.Begin("project");
    EXPECT_EQ(com.ProjectTextureCoordinates(&generator, nullptr, &undo, 1), 1);
    undo.End();
    EXPECT_GT(com.mesh->texCoordCount, before->texCoordCount);
    // Takes back the projection alone. The comparison mesh was cloned after the material step, so
    // wood must still be on face 2 for the difference to come out empty.
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(com.mesh->texCoordCount, before->texCoordCount);
    EXPECT_EQ(DescribeMeshDifference(*before, *com.mesh), "");
}
