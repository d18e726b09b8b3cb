// Whole-object mesh operations: bridging faces, detaching, flattening,
// splitting and turning components into subdivision ones.
#include "model/UndoComList.h"
#include "model/UndoEditMesh.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A new component of the kind holding the mesh, placed at origin.
MeshCom* Add(Object& object, std::unique_ptr<SimpleSolid> mesh, const Point3& origin = {},
             int32_t kind = SHAPE_MESH)
{
    // The kind only chooses between these two classes: SHAPE_SUBDIVISION makes a SubDivisionCom,
    // and any other value falls through to a plain MeshCom.
    MeshCom* c = kind == SHAPE_SUBDIVISION ? new SubDivisionCom : new MeshCom;
    // The unique_ptr gives up the solid here, so from now on it is reached through c->mesh. Tests
    // that need to prepare the solid, by selecting faces or moving points, do so before calling
    // Add.
    c->SetMesh(mesh.release());
    c->base.origin = origin;
    object.AddComponent(c);
    return c;
}

// Follows the object's own sibling list, so the result has that list's order. Many tests compare
// it exactly, which also checks where an operation puts a new component.
std::vector<ComRec*> Components(const Object& object)
{
    std::vector<ComRec*> out;
    for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) out.push_back(c);
    return out;
}

// Records into the object's history while the body runs, as one step.
template <class F>
void Recorded(Object& object, const char* name, F body)
{
    // Recording is switched on before the step is opened and off after it is closed, so edits a
    // test makes directly on a mesh between two calls stay outside these steps.
    object.undoEnabled = true;
    object.undoList->Begin(name);
    body();
    object.undoList->End();
    object.undoEnabled = false;
}

class ObjectMeshOps : public ComponentTest {
protected:
    // Keeps the text of every box shown, in order. Comparing the whole list catches a second,
    // unexpected box as well as a wrong message.
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> out;
        for (const auto& box : Boxes()) out.push_back(box.text);
        return out;
    }
};

// An n-gon of radius 1 in the plane y = height; facing up its corners run
// with increasing angle (x = cos, z = sin), facing down the other way. The
// corner list starts `start` corners on.
void AddPolygon(SimpleSolid& mesh, int n, float height, bool facingUp, int start, bool selected = true)
{
    // Corner numbers are counted from here, so several polygons can go into one mesh without
    // sharing points.
    const int first = mesh.pointCount;
    for (int k = 0; k < n; k++) {
        // Every polygon gets the same 0.3 radian turn, so corner k of one stands exactly above
        // corner k of another with the same n. Only the order of the corner list differs between
        // them.
        const double angle = 2.0 * M_PI * k / n + 0.3;
        mesh.AddPoint(Point3{float(std::cos(angle)), height, float(std::sin(angle))});
    }
    mesh.OpenFace(0, 0);
    for (int k = 0; k < n; k++) {
        const int step = facingUp ? k : -k;
        // The % operator keeps the sign of a negative left side, so n is added and the remainder
        // taken again. With n = 4, start = 1, facing down and k = 3: 1 - 3 = -2, then -2 + 4 = 2,
        // so the corner is 2. The whole list is 1, 0, 3, 2.
        mesh.VertexN(first + ((start + step) % n + n) % n);
    }
    const int f = mesh.CloseFace();
    if (selected) mesh.SelectFace(f);
}

// True when every face has two corners at each height and the two upper
// ones stand right above the two lower ones: the side walls do not twist.
::testing::AssertionResult StraightWalls(const SimpleSolid& mesh)
{
    for (int f = 0; f < mesh.faceCount; f++) {
        if (mesh.GetFaceEdgeCount(f) != 4) return ::testing::AssertionFailure() << "face " << f << " not a quad";
        std::set<std::pair<int, int>> low, high;
        for (int k = 0; k < 4; k++) {
            Point3 p;
            mesh.GetPoint(mesh.GetFacePoint(f, k), p);
            // Positions are rounded to thousandths and kept as integers, so the sets below can be
            // compared exactly despite float noise. The split at y = 0.5 suits the bridging test,
            // whose faces lie at heights 0 and 2.
            const std::pair<int, int> xz{int(std::lround(p.x * 1000)), int(std::lround(p.z * 1000))};
            (p.y < 0.5f ? low : high).insert(xz);
        }
        // A straight wall has the same two x, z pairs below and above. A wall joining lower
        // corners 0 and 1 to upper corners 1 and 2 has different sets and fails. Corners that
        // coincide collapse in a set, so a degenerate wall fails the size check.
        if (low.size() != 2 || low != high) return ::testing::AssertionFailure() << "face " << f << " twists";
    }
    return ::testing::AssertionSuccess();
}

// Each case starts the upper corner list at a different corner from the lower one, so joining the
// lists first to first would twist the walls. The straight wall check passes only if BridgeFaces
// pairs the corners by position.
TEST_F(ObjectMeshOps, BridgeJoinsFacingFacesWithStraightWalls)
{
    struct Case {
        int corners, turn;
        bool upperFacesDown;
    } cases[] = {
        {4, 1, true},   // squares turned 90 degrees against each other
        {4, 3, true},
        {3, 2, true},   // triangles
        {6, 4, true},
        {4, 2, false},  // both facing up: still bridged, along A's normal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corners << " corners, turn " << c.turn);
        Object object;
        auto mesh = std::make_unique<SimpleSolid>();
        AddPolygon(*mesh, c.corners, 0.0f, true, 0);
        AddPolygon(*mesh, c.corners, 2.0f, !c.upperFacesDown, c.turn);
        mesh->ComputeNormals();
        MeshCom* component = Add(object, std::move(mesh));
        // Cleared so that the 1 expected at the end can only have been set by BridgeFaces.
        component->rebuild = 0;

        object.BridgeFaces();
        EXPECT_TRUE(Boxes().empty());
        const SimpleSolid& bridged = *component->mesh;
        EXPECT_EQ(bridged.faceCount, c.corners) << "the two faces go, one quad per corner comes";
        EXPECT_EQ(Selected(bridged, 'f').size(), size_t(c.corners));
        // Faces turned the same way keep B's winding reversed, as for facing
        // ones, so only facing faces are sure to get straight walls.
        if (c.upperFacesDown) {
            EXPECT_TRUE(StraightWalls(bridged));
        }
        EXPECT_EQ(Problems(bridged), 0);
        EXPECT_EQ(component->rebuild, 1);
    }
}

// Each case must show exactly one box and leave the object as it was: the same components in the
// same order, with the same face counts.
TEST_F(ObjectMeshOps, BridgeRefusesSelectionsThatDoNotFit)
{
    struct Case {
        const char* name;
        int firstCorners, secondCorners;
        bool secondSelected;
        bool thirdFace;
        bool secondHidden;
        const char* message;
    } cases[] = {
        {"one face", 4, 4, false, false, false, "Must select 2 faces"},
        {"three faces", 4, 4, true, true, false, "Must select 2 faces"},
        {"hidden component", 4, 4, true, false, true, "Must select 2 faces"},
        {"4 and 5 corners", 4, 5, true, false, false, "Must select 2 faces with same number of edges"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object object;
        // The list of shown boxes outlives each case's Object, so without this a case would also
        // see the messages of the cases before it.
        plat::Headless().shownBoxes.clear();
        auto lower = std::make_unique<SimpleSolid>();
        AddPolygon(*lower, c.firstCorners, 0.0f, true, 0);
        // The extra triangle is selected by AddPolygon's default argument and shares the lower
        // component's mesh, so the count of three is reached with two components.
        if (c.thirdFace) AddPolygon(*lower, 3, -2.0f, false, 0);
        auto upper = std::make_unique<SimpleSolid>();
        AddPolygon(*upper, c.secondCorners, 2.0f, false, 0, c.secondSelected);
        MeshCom* a = Add(object, std::move(lower));
        MeshCom* b = Add(object, std::move(upper));
        // The upper face stays selected, but a hidden component's faces do not count. One usable
        // face is left, hence the message about needing two.
        b->hidden = c.secondHidden;
        const int facesA = a->mesh->faceCount, facesB = b->mesh->faceCount;

        object.BridgeFaces();
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Components(object), (std::vector<ComRec*>{a, b}));
        EXPECT_EQ(a->mesh->faceCount, facesA);
        EXPECT_EQ(b->mesh->faceCount, facesB);
    }
}

TEST_F(ObjectMeshOps, BridgeAcrossTwoComponentsMergesThemAndUndoes)
{
    // The top of a cube at the origin and the bottom of one two units above.
    Object object;
    auto lowerCube = MakeCube();
    lowerCube->SelectFace(4);
    auto upperCube = MakeCube();
    upperCube->SelectFace(5);
    MeshCom* lower = Add(object, std::move(lowerCube));
    // Layer and material are set on the lower cube alone, so finding them on the merged component
    // shows that it took them from there.
    lower->SetLayer(3);
    Material brick("brick");
    lower->SetMaterial(&brick, nullptr, false);
    // The cubes reach one unit from their centre. The lower top lies at y = 1 and this one's
    // bottom at 4 - 1 = 3, which leaves the gap of two that the bridge spans.
    MeshCom* upper = Add(object, std::move(upperCube), Point3{0, 4, 0});

    Recorded(object, "bridge faces", [&] { object.BridgeFaces(); });
    EXPECT_TRUE(Boxes().empty());
    const std::vector<ComRec*> after = Components(object);
    ASSERT_EQ(after.size(), 1u);
    auto* joined = dynamic_cast<MeshCom*>(after[0]);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->layer, 3);
    EXPECT_EQ(joined->material, &brick) << "the merged mesh's first slot";
    const SimpleSolid& mesh = *joined->mesh;
    // Each cube gives up its selected face and four walls take their place, which makes 14. The
    // redo at the end must reach the same count.
    EXPECT_EQ(mesh.faceCount, 6 + 6 - 2 + 4);
    EXPECT_EQ(Problems(mesh), 0);
    // The four new quads run from y = 1 to y = 3 in the object.
    Float4x4 global;
    // The merged component's own placement is left open, so points go through its global transform
    // before their heights are read.
    joined->GetGlobalTransform(global);
    // Bridging leaves the new quads as the selected faces, which is how they are told apart from
    // the ten old cube faces.
    const std::vector<int> bridge = Selected(mesh, 'f');
    ASSERT_EQ(bridge.size(), 4u);
    for (int f : bridge) {
        std::set<int> heights;
        for (int k = 0; k < 4; k++) {
            Point3 p;
            mesh.GetPoint(mesh.GetFacePoint(f, k), p);
            heights.insert(int(std::lround(global.TransformPoint(p).y)));
        }
        EXPECT_EQ(heights, (std::set<int>{1, 3}));
    }
    // The merge shows up as one added and two deleted components. The bridge itself is then an
    // edit of the merged mesh.
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"Add Com", "Delete Com", "Delete Com", "Edit Mesh"}));

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    const std::vector<ComRec*> restored = Components(object);
    // Compared by pointer, so undo has to bring back the very same components and not copies.
    // Using sets leaves their order in the list open.
    EXPECT_EQ(std::set<ComRec*>(restored.begin(), restored.end()), (std::set<ComRec*>{lower, upper}));
    EXPECT_EQ(lower->mesh->faceCount, 6);
    EXPECT_EQ(upper->mesh->faceCount, 6);
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    ASSERT_EQ(Components(object).size(), 1u);
    EXPECT_EQ(Components(object)[0]->mesh->faceCount, 14);
}

// The object-space box of every point of the component's mesh.
std::pair<Point3, Point3> ObjectBox(const ComRec& c)
{
    Float4x4 global;
    c.GetGlobalTransform(global);
    // The box starts inside out so that the first point sets both corners. A mesh without points
    // returns it that way, with lo above hi.
    Point3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < c.mesh->pointCount; i++) {
        Point3 p;
        c.mesh->GetPoint(i, p);
        p = global.TransformPoint(p);
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    return {lo, hi};
}

TEST_F(ObjectMeshOps, DetachMovesSelectedFacesIntoOneNewComponent)
{
    Object object;
    MeshCom* untouched = Add(object, MakeCube());
    // The three layers differ, so the layer of the new component tells which source it was taken
    // from.
    untouched->SetLayer(1);
    auto left = MakeCube();
    left->SelectFace(3);  // x = -1
    MeshCom* a = Add(object, std::move(left), Point3{10, 0, 0});
    a->SetLayer(2);
    auto right = MakeCube();
    right->SelectFace(2);  // x = +1
    MeshCom* b = Add(object, std::move(right), Point3{20, 0, 0});
    b->SetLayer(5);

    Recorded(object, "detach faces", [&] { object.DetachFaces(); });
    const std::vector<ComRec*> after = Components(object);
    ASSERT_EQ(after.size(), 4u);
    ComRec* made = after[3];
    EXPECT_EQ(made->kind, SHAPE_MESH);
    EXPECT_TRUE(made->selected);
    EXPECT_EQ(made->layer, 2) << "the first component that gave faces";
    EXPECT_EQ(made->mesh->faceCount, 2);
    EXPECT_EQ(Selected(*made->mesh, 'f').size(), 2u);
    EXPECT_EQ(Problems(*made->mesh), 0);
    // The faces keep their places in the object.
    const auto box = ObjectBox(*made);
    // The left cube sits at x = 10 and gives its face at 10 - 1 = 9; the right one sits at 20 and
    // gives 20 + 1 = 21. Points copied without their component's transform would land at -1 and 1.
    EXPECT_NEAR(box.first.x, 9.0f, 1e-5);
    EXPECT_NEAR(box.second.x, 21.0f, 1e-5);
    EXPECT_EQ(untouched->mesh->faceCount, 6);
    EXPECT_EQ(a->mesh->faceCount, 5);
    EXPECT_EQ(b->mesh->faceCount, 5);
    // There is one edit for each component that lost a face, then the new component. The cube
    // without a selection leaves no record.
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"Edit Mesh", "Edit Mesh", "Add Com"}));

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(Components(object), (std::vector<ComRec*>{untouched, a, b}));
    EXPECT_EQ(a->mesh->faceCount, 6);
    EXPECT_EQ(b->mesh->faceCount, 6);
}

TEST_F(ObjectMeshOps, DetachKeepsSubdivisionOnlyWhenEverySourceIsOne)
{
    struct Case {
        const char* name;
        int32_t first, second;
        int32_t expected;
    } cases[] = {
        {"two subdivisions", SHAPE_SUBDIVISION, SHAPE_SUBDIVISION, SHAPE_SUBDIVISION},
        {"mesh and subdivision", SHAPE_MESH, SHAPE_SUBDIVISION, SHAPE_MESH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object object;
        auto one = MakeCube();
        one->SelectFace(0);
        auto two = MakeCube();
        two->SelectFace(1);
        Add(object, std::move(one), {}, c.first);
        Add(object, std::move(two), Point3{5, 0, 0}, c.second);
        object.DetachFaces();
        const std::vector<ComRec*> after = Components(object);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_EQ(after[2]->kind, c.expected);
        // The two sides must differ: the cast has to succeed exactly when a plain mesh is not
        // expected. This ties the real class to the kind field checked above.
        EXPECT_NE(dynamic_cast<SubDivisionCom*>(after[2]) != nullptr, c.expected == SHAPE_MESH);
        EXPECT_EQ(after[2]->mesh->faceCount, 2);
        EXPECT_TRUE(after[2]->selected);
    }
}

// With no face selected there must be no empty new component, and the step that was opened must
// end up without records.
TEST_F(ObjectMeshOps, NothingToDetachChangesNothing)
{
    Object object;
    MeshCom* cube = Add(object, MakeCube());
    Recorded(object, "detach faces", [&] { object.DetachFaces(); });
    EXPECT_EQ(Components(object), std::vector<ComRec*>{cube});
    EXPECT_EQ(cube->mesh->faceCount, 6);
    EXPECT_TRUE(LastStepRecords(object).empty());
}

TEST_F(ObjectMeshOps, FlattenRunsOnEveryEditableMeshWithUndo)
{
    Object object;
    auto bumpy = MakeGrid(2, 2);
    Point3 centre;
    bumpy->GetPoint(4, centre);
    // Point 4 is the middle of the nine. With it at z = 1 and the rest at 0 the mean height is
    // 1/9, the value each point must have after flattening.
    bumpy->SetPoint(4, Point3{centre.x, centre.y, 1.0f});
    bumpy->SelectAllFaces();
    MeshCom* flattened = Add(object, std::move(bumpy));
    MeshCom* unselected = Add(object, MakeCube(), Point3{5, 0, 0});
    auto lockedGrid = MakeGrid(1, 1);
    lockedGrid->SelectAllFaces();
    MeshCom* locked = Add(object, std::move(lockedGrid));
    // This grid has all its faces selected, so the lock alone keeps it from being changed. The
    // cube is passed over for the other reason, having no selection.
    locked->locked = 1;
    unselected->rebuild = locked->rebuild = 0;

    int changed = 0;
    Recorded(object, "flatten faces", [&] { changed = object.ApplyToEditableMeshes(&SimpleSolid::FlattenSelected, 2); });
    EXPECT_EQ(changed, 1);
    for (int i = 0; i < flattened->mesh->pointCount; i++) {
        Point3 p;
        flattened->mesh->GetPoint(i, p);
        EXPECT_NEAR(p.z, 1.0f / 9.0f, 1e-5) << "point " << i;
    }
    EXPECT_EQ(flattened->rebuild, 1);
    EXPECT_EQ(unselected->rebuild, 0);
    EXPECT_EQ(locked->rebuild, 0);
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Edit Mesh"});
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    Point3 back;
    flattened->mesh->GetPoint(4, back);
    EXPECT_EQ(back.z, 1.0f);
}

// Merge Points and Move Points reach the selected points of every component,
// each change recorded.
TEST_F(ObjectMeshOps, SelectedPointsMergeAndMoveAcrossComponents)
{
    Object object;
    auto pinched = MakeGrid(1, 1);
    Point3 first;
    pinched->GetPoint(0, first);
    // Point 1 is moved to 0.01 from point 0, well inside the merge distance of 0.1 used below, so
    // the four points of the grid become three.
    pinched->SetPoint(1, Point3{first.x + 0.01f, first.y, first.z});
    pinched->SelectPoint(0);
    pinched->SelectPoint(1);
    MeshCom* merged = Add(object, std::move(pinched));
    MeshCom* untouched = Add(object, MakeCube(), Point3{5, 0, 0});
    const int cubePoints = untouched->mesh->pointCount;

    int count = 0;
    Recorded(object, "merge points", [&] { count = object.MergeSelectedPoints(0.1f); });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(merged->mesh->pointCount, 3);
    EXPECT_EQ(untouched->mesh->pointCount, cubePoints);
    EXPECT_FALSE(LastStepRecords(object).empty());

    // The selection is set afresh so that exactly one point moves, whatever the merge left
    // selected.
    merged->mesh->DeselectAllPoints();
    merged->mesh->SelectPoint(0);
    Point3 before;
    merged->mesh->GetPoint(0, before);
    Recorded(object, "move points", [&] { count = object.MoveSelectedPointsBy(Point3{0, 0, 2}); });
    EXPECT_EQ(count, 1);
    Point3 after;
    merged->mesh->GetPoint(0, after);
    EXPECT_FLOAT_EQ(after.z, before.z + 2);
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    merged->mesh->GetPoint(0, after);
    EXPECT_FLOAT_EQ(after.z, before.z);
}

// Two cubes side by side in one mesh.
std::unique_ptr<SimpleSolid> MakeTwoCubes()
{
    auto mesh = MakeCube();
    auto other = MakeCube();
    Float4x4 shift;
    // Element 12 is the shift along x. The cubes then span -1 to 1 and 4 to 6, so they share no
    // point and count as two separate pieces.
    shift.m[12] = 5.0f;
    mesh->AppendMesh(*other, shift);
    mesh->ComputeNormals();
    return mesh;
}

// An open tube of eight sides and two bands; the edges of the middle ring
// selected when asked.
std::unique_ptr<SimpleSolid> MakeTube(bool cutMiddle)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int ring = 0; ring < 3; ring++)
        for (int k = 0; k < 8; k++) {
            const double angle = M_PI / 4 * k;
            mesh->AddPoint(Point3{float(std::cos(angle)), float(ring), float(std::sin(angle))});
        }
    for (int band = 0; band < 2; band++)
        for (int k = 0; k < 8; k++) {
            const int k1 = (k + 1) % 8;
            // Point k of ring r has index 8r + k, and k1 wraps the last side back to the first.
            // For band 1 and k = 7 the corners are 15, 8, 16 and 23.
            AddFace(*mesh, {band * 8 + k, band * 8 + k1, band * 8 + 8 + k1, band * 8 + 8 + k});
        }
    if (cutMiddle)
        for (int k = 0; k < 8; k++) mesh->SelectEdgeBetween(8 + k, 8 + (k + 1) % 8);
    mesh->ComputeNormals();
    return mesh;
}

TEST_F(ObjectMeshOps, SplitSolidsGivesEachPieceItsOwnComponent)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SimpleSolid>()> make;
        int32_t kind;
        int pieces;
        int facesEach;
    } cases[] = {
        {"two cubes", MakeTwoCubes, SHAPE_MESH, 2, 6},
        {"two subdivided cubes", MakeTwoCubes, SHAPE_SUBDIVISION, 2, 6},
        {"loop cut tube", [] { return MakeTube(true); }, SHAPE_MESH, 2, 8},
        {"one cube", MakeCube, SHAPE_MESH, 1, 6},
        {"uncut tube", [] { return MakeTube(false); }, SHAPE_MESH, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object object;
        MeshCom* source = Add(object, c.make(), Point3{0, 0, 7}, c.kind);
        source->SetLayer(4);
        if (c.kind == SHAPE_SUBDIVISION) {
            // Levels 1 and 4 differ from the 2 and 3 that ConvertToSubdivision gives a new
            // surface, so a piece shows them only if they were copied from the source.
            static_cast<SubDivisionCom*>(source)->SetWorkingLevel(1);
            static_cast<SubDivisionCom*>(source)->SetRenderLevel(4);
        }
        // The result counts the components that were split, not the pieces made: 1 for a mesh
        // falling into two pieces, 0 when it stays whole.
        EXPECT_EQ(object.LoopCutOrSplitSolids(), c.pieces > 1 ? 1 : 0);
        const std::vector<ComRec*> after = Components(object);
        ASSERT_EQ(after.size(), size_t(c.pieces));
        // The source is not replaced. It keeps one piece and stays first, and the other piece
        // becomes a new component behind it.
        EXPECT_EQ(after[0], source);
        for (ComRec* piece : after) {
            EXPECT_EQ(piece->kind, c.kind);
            EXPECT_EQ(piece->mesh->faceCount, c.facesEach);
            EXPECT_EQ(Problems(*piece->mesh), 0);
            // When nothing was split there are no new pieces, so the checks on copied selection,
            // layer, base and levels do not apply.
            if (c.pieces == 1) continue;
            EXPECT_TRUE(piece->selected);
            EXPECT_EQ(piece->layer, 4);
            EXPECT_EQ(piece->GetBase(), source->GetBase());
            if (auto* sub = dynamic_cast<SubDivisionCom*>(piece)) {
                EXPECT_EQ(sub->workingLevel, 1);
                EXPECT_EQ(sub->renderLevel, 4);
            }
        }
    }
}

TEST_F(ObjectMeshOps, SplitSolidsUndoesAsOneStep)
{
    Object object;
    MeshCom* source = Add(object, MakeTwoCubes());
    Recorded(object, "split solids", [&] { object.LoopCutOrSplitSolids(); });
    // The source shrinking to its own piece is the edit, and the other piece is the added
    // component. One undo must take back both, giving 12 faces again.
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"Edit Mesh", "Add Com"}));
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(Components(object), std::vector<ComRec*>{source});
    EXPECT_EQ(source->mesh->faceCount, 12);
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    EXPECT_EQ(source->mesh->faceCount, 6);
    EXPECT_EQ(Components(object).size(), 2u);
}

TEST_F(ObjectMeshOps, ConvertToSubdividedReplacesEachListedComponent)
{
    Object object;
    Material brick("brick");
    auto shape = MakeCube();
    shape->mirrored = 1;
    MeshCom* mesh = Add(object, std::move(shape), Point3{1, 2, 3});
    mesh->SetMaterial(&brick, nullptr, true);
    mesh->pivot.origin = Point3{0, 1, 0};
    mesh->SetLayer(6);
    MeshCom* other = Add(object, MakeCube());
    // Selected beforehand to show that conversion moves the selection to the new component and
    // clears it elsewhere.
    other->Select();

    // The list is both input and output: a converted entry is overwritten with its replacement,
    // while a null entry is skipped and stays null.
    ComRec* list[2] = {nullptr, mesh};
    Recorded(object, "convert to subdivided", [&] { object.ConvertToSubdivision(list, 2); });
    EXPECT_EQ(list[0], nullptr);
    auto* made = dynamic_cast<SubDivisionCom*>(list[1]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Components(object), (std::vector<ComRec*>{other, made}));
    EXPECT_TRUE(made->selected);
    EXPECT_FALSE(other->selected);
    EXPECT_EQ(made->workingLevel, 2);
    EXPECT_EQ(made->renderLevel, 3);
    EXPECT_EQ(made->material, &brick);
    EXPECT_EQ(made->base.origin, (Point3{1, 2, 3}));
    EXPECT_EQ(made->pivot.origin, (Point3{0, 1, 0}));
    EXPECT_EQ(made->layer, 6);
    EXPECT_TRUE(made->mirrored);
    EXPECT_EQ(made->mesh->faceCount, 6);
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"SetMorphTarget", "Delete Com", "Add Com"}));
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    // The mesh was added before the other cube, but undo puts it back at the end of the list, so
    // the original order is not restored.
    EXPECT_EQ(Components(object), (std::vector<ComRec*>{other, mesh}));
}

TEST_F(ObjectMeshOps, ConvertToSubdividedKeepsTheCurrentMorphTarget)
{
    Object object;
    MeshCom* mesh = Add(object, MakeCube());
    auto* smile = new MorphTarget("smile");
    ASSERT_TRUE(object.AddMorphTarget(smile));
    auto* offsets = new MorphTargetOffsets("smile");
    offsets->Append(2, Point3{0, 0, 3});
    mesh->AddMorphTargetOffsets(offsets);
    Point3 base;
    // Read before the target becomes current, because from then on the mesh shows its points with
    // the offsets added.
    mesh->mesh->GetPoint(2, base);
    object.SetCurrentMorphTarget(smile);

    ComRec* list[1] = {mesh};
    object.ConvertToSubdivision(list, 1);
    auto* made = dynamic_cast<SubDivisionCom*>(list[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object.GetCurrentMorphTarget(), smile);
    MorphTargetOffsets* kept = made->FindMorphOffsets("smile");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 1);
    EXPECT_EQ(kept->pointIndices[0], 2);
    // The cage took the base shape and shows the target again.
    Point3 shown;
    made->mesh->GetPoint(2, shown);
    EXPECT_EQ(shown, (base + Point3{0, 0, 3}));
    // Switching the target off proves which shape was taken. A cage built from the displaced
    // points would still read base + 3 in z here, and base + 6 while the target was shown.
    object.SetCurrentMorphTarget(nullptr);
    made->mesh->GetPoint(2, shown);
    EXPECT_EQ(shown, base);
}

TEST_F(ObjectMeshOps, FillHolesRecordsOnlyWhileRecording)
{
    // Begin and End run in both passes, so undoEnabled alone decides whether the edit is recorded.
    // The mesh must change the same way in both.
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "not recording");
        Object object;
        auto holed = MakeHoledGrid();
        holed->ComputeNormals();
        // The four edges close the loop 5, 6, 10, 9 around the hole, which is filled with a single
        // face.
        for (auto [a, b] : {std::pair{5, 6}, {6, 10}, {10, 9}, {9, 5}}) holed->SelectEdgeBetween(a, b);
        MeshCom* grid = Add(object, std::move(holed));
        MeshCom* cube = Add(object, MakeCube(), Point3{9, 0, 0});
        const int faces = grid->mesh->faceCount;
        int changed = 0;
        object.undoEnabled = recording;
        object.undoList->Begin("fill holes");
        changed = object.FillHoles();
        object.undoList->End();
        object.undoEnabled = false;
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(grid->mesh->faceCount, faces + 1);
        EXPECT_EQ(cube->mesh->faceCount, 6);
        EXPECT_EQ(Problems(*grid->mesh), 0);
        EXPECT_EQ(LastStepRecords(object), recording ? std::vector<std::string>{"Edit Mesh"}
                                                     : std::vector<std::string>{});
    }
}

} // namespace
