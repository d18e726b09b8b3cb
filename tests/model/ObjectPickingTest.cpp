// Picking an object's components and mesh and spline elements through the
// picking drawer, as the object editor does.
#include "anim/curves/Bezier.h"
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "draw/EditKxDisplay.h"
#include "draw/ViewProjection.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/SubDivisionCom.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A picking drawer that gives every line it is sent the same index word, as
// a mesh with a damaged edge list might.
class ForcedIndexPicker : public Pick3DGDI {
public:
    void LineTo(float x, float y, float z) override
    {
        PickHit& record = CurrentPick();
        const int32_t own = record.indexWord;
        if (forcing) record.indexWord = forced;
        Pick3DGDI::LineTo(x, y, z);
        record.indexWord = own;
    }
    bool forcing = false;
    int32_t forced = 0;
};

// An orthographic flat-shaded pane of 10 pixels per unit with the world
// origin at pixel (100, 100), the picking drawer of the run, and every mesh
// element pickable whichever way it faces.
class ObjectPicking : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        saved = theDrawers;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        SetDrawerRole(ROLE_SCREEN);
        pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = 10.0f;
        pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = 100.0f;
        pane.shading = 1;
        Facing.selectBackFacing = Facing.selectFrontFacing = 1;
        theMeshDrawFlags.pointsShown = true;
    }
    void TearDown() override
    {
        theDrawers = saved;
        Facing = FacingOptions{};
        theMeshDrawFlags = MeshDrawFlags{};
        EditKxDisplay = EditKxDisplayState{};
        ComponentTest::TearDown();
    }

    // A built stand-in shape of the kind, entered in the object, its faces drawable.
    TestShape* Shape(int32_t kind, float half, const Point3& origin = {})
    {
        auto* shape = new TestShape(kind, half);
        shape->base.origin = origin;
        Drawable(*shape);
        object.AddComponent(shape);
        return shape;
    }
    MeshCom* Mesh(std::unique_ptr<SimpleSolid> mesh, const Point3& origin = {})
    {
        auto* component = new MeshCom;
        component->SetMesh(mesh.release());
        component->base.origin = origin;
        Drawable(*component);
        object.AddComponent(component);
        return component;
    }
    void Drawable(ComRec& c)
    {
        c.RebuildIfNeeded();
        if (c.mesh->materialCount == 0) c.mesh->SetMaterialCount(1, &defaultMaterial);
    }
    // The drawing state a pick borrows is back as it was.
    void ExpectRestored(int32_t pickKind = 0, int32_t elementDrawMode = 0)
    {
        EXPECT_EQ(theDrawers.current, &screen);
        EXPECT_EQ(theDrawers.role, ROLE_SCREEN);
        EXPECT_EQ(theDrawers.pickMode, 0);
        EXPECT_EQ(theComponentDrawOptions.pickKind, pickKind);
        EXPECT_TRUE(theComponentDrawOptions.boundingBoxes);
        EXPECT_EQ(EditKxDisplay.drawStyle, elementDrawMode);
        EXPECT_FALSE(picker.GetPickState().recording);
        EXPECT_TRUE(screen.calls.empty()) << "the pass draws on the picking drawer only";
    }

    DrawerGlobals saved;
    RecordingDrawer screen;
    ForcedIndexPicker picker;
    ViewProjection pane;
    Object object;
};

} // namespace

// --- Components ---------------------------------------------------------------------------

TEST_F(ObjectPicking, TheWiderSecondPassFindsAComponentTwoPixelsAway)
{
    TestShape* box = Shape(SHAPE_MESH, 1.0f);  // pixels 90..110 each way
    theComponentDrawOptions.pickKind = SHAPE_TEXT;  // the editor's own filter, kept
    EXPECT_EQ(object.PickComponent(&pane, 100, 100, 0), box);
    EXPECT_EQ(picker.GetClipRect().left, 99);  // the first pass found it
    EXPECT_EQ(object.PickComponent(&pane, 112, 100, 0), box);
    EXPECT_EQ(picker.GetClipRect().left, 108);  // the second one did
    ExpectRestored(SHAPE_TEXT);
    EXPECT_EQ(object.PickComponent(&pane, 116, 100, 0), nullptr);
    ExpectRestored(SHAPE_TEXT);
    EXPECT_EQ(Object().PickComponent(&pane, 100, 100, 0), nullptr);
}

TEST_F(ObjectPicking, TheKindFilterPassesOverComponentsOfOtherKinds)
{
    TestShape* mesh = Shape(SHAPE_MESH, 2.0f);
    TestShape* sphere = Shape(SHAPE_SPHERE, 1.0f, {0, 0, 5});  // in front of the mesh
    struct Case {
        int32_t filter;
        ComRec* expected;
    };
    for (const Case& c : {Case{0, sphere}, Case{SHAPE_MESH, mesh}, Case{SHAPE_SPHERE, sphere}, Case{SHAPE_CUBE, nullptr}})
        EXPECT_EQ(object.PickComponent(&pane, 100, 100, c.filter), c.expected) << "filter " << c.filter;

    // A component on a locked layer is not picked; the one behind it is.
    sphere->layer = 1;
    object.GetLayerTable()->SetLocked(1, true);
    EXPECT_EQ(object.PickComponent(&pane, 100, 100, 0), mesh);
    // A selected component's box, which here reaches past its shape, is no
    // hit: the box's side runs at x = 120 from y = 70 to 130, the sphere
    // covers 140..160 and the mesh 80..120 each way.
    object.GetLayerTable()->SetLocked(1, false);
    sphere->base.origin = {5, 0, 5};
    sphere->mesh->boundsMin = {-3, -3, -3};
    sphere->mesh->boundsMax = {3, 3, 3};
    sphere->Select();
    EXPECT_EQ(object.PickComponent(&pane, 121, 128, 0), nullptr);
}

TEST_F(ObjectPicking, AHitOnAGroupMemberNamesTheGroupUnlessTheFilterWantsTheMember)
{
    TestShape* inside = Shape(SHAPE_MESH, 1.0f);
    inside->Select();
    object.GroupSelected();
    ComRec* group = object.FirstComponent();
    ASSERT_EQ(group->kind, SHAPE_GROUP);
    EXPECT_EQ(object.PickComponent(&pane, 100, 100, 0), group);
    EXPECT_EQ(object.PickComponent(&pane, 100, 100, SHAPE_MESH), inside);
}

TEST_F(ObjectPicking, KindsThatDrawThemselvesRecordTheirHitsToo)
{
    auto* surface = new SubDivisionCom;
    surface->SetMesh(MakeGrid(2, 2).release());
    surface->mesh->SetMaterialCount(1, &defaultMaterial);
    object.AddComponent(surface);
    auto* path = new PathCom;
    for (Point3 p : {Point3{-4, -4, 0}, Point3{-4, 4, 0}}) path->AddKnot(0, p);
    // Appending a knot fits only that knot's tangents, so the first knot keeps
    // its stock out tangent (10, 0, 0) and the segment bows out to x = 0.3
    // (pixel 103), crossing y = 0 near x = -1.6, well clear of (60, 100). Corners
    // (or the refresh the path tool does on its first drag) refit both knots
    // and make the segment the straight line x = -4 that the cases below pick.
    for (int k = 0; k < 2; k++) path->SetKnotCorner(0, k);
    path->RecomputeSplines(-1);
    object.AddComponent(path);
    struct Case {
        int x, y;
        int32_t filter;
        ComRec* expected;
    };
    for (const Case& c : {Case{110, 110, 0, surface}, Case{110, 110, SHAPE_SUBDIVISION, surface},
                          Case{60, 100, 0, path}, Case{60, 100, SHAPE_PATH, path}, Case{60, 100, SHAPE_MESH, nullptr}})
        EXPECT_EQ(object.PickComponent(&pane, c.x, c.y, c.filter), c.expected) << c.x << " filter " << c.filter;
    ExpectRestored();
}

TEST_F(ObjectPicking, ATriangleInsideThePickRectangleGivesOneHit)
{
    auto triangle = std::make_unique<SimpleSolid>();
    for (Point3 p : {Point3{-0.05f, -0.05f, 0}, Point3{0.05f, -0.05f, 0}, Point3{0, 0.05f, 0}}) triangle->AddPoint(p);
    AddFace(*triangle, {0, 1, 2});
    MeshCom* component = Mesh(std::move(triangle));
    EXPECT_EQ(object.PickComponent(&pane, 100, 100, 0), component);
    ASSERT_EQ(picker.GetPickHitCount(), 1);
    EXPECT_EQ(picker.GetPickHits()[0].hitCount, 3);  // its three corners
}

TEST_F(ObjectPicking, ARectangleGivesEveryComponentInsideItOnce)
{
    const int32_t empty[4] = {0, 0, 20, 20};
    EXPECT_EQ(object.PickComponentsInRect(&pane, empty), nullptr);

    TestShape* a = Shape(SHAPE_MESH, 1.0f, {-5, 0, 0});
    TestShape* b = Shape(SHAPE_SPHERE, 1.0f, {0, 0, 0});
    TestShape* c = Shape(SHAPE_CUBE, 1.0f, {5, 0, 0});
    Shape(SHAPE_CUBE, 1.0f, {20, 0, 0});  // outside
    EXPECT_EQ(object.PickComponentsInRect(&pane, empty), nullptr);

    const int32_t around[4] = {40, 80, 160, 120};
    std::unique_ptr<ComRec*[]> found = object.PickComponentsInRect(&pane, around);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found[0], a);
    EXPECT_EQ(found[1], b);
    EXPECT_EQ(found[2], c);
    EXPECT_EQ(found[3], nullptr);
    ExpectRestored();
}

// --- Mesh elements ------------------------------------------------------------------------

// A 2 by 2 grid: point (i, j) at pixel (100 + 10 i, 100 + 10 j), index 3 j + i.
TEST_F(ObjectPicking, PointsNearestThePointerUnlessPassedOver)
{
    MeshCom* grid = Mesh(MakeGrid(2, 2));
    SimpleSolid* mesh = nullptr;
    int32_t point = -1;
    float depth = 1.0f, distance = 0.0f;
    ASSERT_TRUE(object.PickPoint(&pane, 101, 100, &mesh, &point, &depth, &distance, 3, -1, -1));
    EXPECT_EQ(mesh, grid->mesh.get());
    EXPECT_EQ(object.FindComponentByMesh(mesh), grid);
    EXPECT_EQ(point, 0);
    EXPECT_FLOAT_EQ(depth, 0.0f);
    EXPECT_FLOAT_EQ(distance, 1.0f);
    ExpectRestored();

    // The dragged point is never the answer, whichever slot names it.
    ASSERT_TRUE(object.PickPoint(&pane, 101, 100, &mesh, &point, nullptr, nullptr, 12, 0, -1));
    EXPECT_EQ(point, 1);
    ASSERT_TRUE(object.PickPoint(&pane, 101, 100, &mesh, &point, nullptr, nullptr, 12, 1, 0));
    EXPECT_EQ(point, 3);
    EXPECT_FALSE(object.PickPoint(&pane, 101, 100, &mesh, &point, nullptr, nullptr, 3, 0, -1));

    // Seven pixels from the nearest points: found with the default 8, not with 3.
    struct Case {
        int radius;
        bool found;
    };
    for (const Case& c : {Case{0, true}, Case{-2, true}, Case{3, false}, Case{8, true}}) {
        point = -1;
        EXPECT_EQ(object.PickPoint(&pane, 105, 125, &mesh, &point, nullptr, nullptr, c.radius, -1, -1), c.found)
            << "radius " << c.radius;
        if (c.found) {
            EXPECT_TRUE(point == 6 || point == 7) << point;
        }
    }
}

TEST_F(ObjectPicking, EdgesAreNamedByIndexAndOnlyRealEdgesCount)
{
    MeshCom* grid = Mesh(MakeGrid(2, 2));
    const SimpleSolid& mesh = *grid->mesh;
    SimpleSolid* picked = nullptr;
    int32_t edge = -1;
    float distance = -1.0f;
    // Half way along the bottom edge from point 0 to point 1, two pixels above it.
    ASSERT_TRUE(object.PickEdge(&pane, 105, 102, &picked, &edge, nullptr, &distance, 0));
    EXPECT_EQ(picked, &mesh);
    ASSERT_GT(edge, 0);
    EXPECT_EQ(std::min(mesh.edges[edge].p, mesh.edges[edge].q), 0);
    EXPECT_EQ(std::max(mesh.edges[edge].p, mesh.edges[edge].q), 1);
    EXPECT_FLOAT_EQ(distance, 2.0f);
    // Five pixels from every edge: beyond the default 3.
    EXPECT_FALSE(object.PickEdge(&pane, 105, 105, &picked, &edge, nullptr, nullptr, 0));
    EXPECT_TRUE(object.PickEdge(&pane, 105, 105, &picked, &edge, nullptr, nullptr, 6));
    ExpectRestored();

    // Whatever index a hit carries, only 1..edge count - 1 is an edge.
    picker.forcing = true;
    for (int32_t index : {0, -3, mesh.edgeCount, mesh.edgeCount + 5, 2}) {
        picker.forced = index;
        edge = -1;
        ASSERT_TRUE(object.PickEdge(&pane, 105, 102, &picked, &edge, nullptr, nullptr, 0)) << index;
        EXPECT_EQ(edge, index == 2 ? 2 : 0) << "hit index " << index;
    }
}

TEST_F(ObjectPicking, FacesOfMeshComponentsOnly)
{
    MeshCom* grid = Mesh(MakeGrid(2, 2), {0, 0, -1});
    Shape(SHAPE_SPHERE, 0.3f, {1.5f, 0.5f, 0});  // in front of face 1, but not a mesh
    EditKxDisplay.drawStyle = 1;
    SimpleSolid* picked = nullptr;
    int32_t face = -1;
    float depth = 0.0f;
    ASSERT_TRUE(object.PickFace(&pane, 115, 105, &picked, &face, &depth));
    EXPECT_EQ(picked, grid->mesh.get());
    EXPECT_EQ(face, 1);
    EXPECT_FLOAT_EQ(depth, -1.0f);
    ExpectRestored(0, 1);
    EXPECT_FALSE(object.PickFace(&pane, 130, 130, &picked, &face, nullptr));
}

// --- Spline elements ----------------------------------------------------------------------

TEST_F(ObjectPicking, KnotsAndSegmentsOfAPath)
{
    auto* path = new PathCom;
    for (Point3 p : {Point3{0, 0, 0}, Point3{4, 0, 0}, Point3{4, 4, 0}}) path->AddKnot(0, p);
    for (int k = 0; k < 3; k++) path->SetKnotCorner(0, k);
    path->RecomputeSplines(-1);
    object.AddComponent(path);
    Bezier* curve = path->splines[0].get();
    path->Select();  // its knots show

    Bezier* item = nullptr;
    int32_t third = -1, index = -1;
    ASSERT_TRUE(object.PickKnot(&pane, 141, 97, &item, &third, &index));
    EXPECT_EQ(item, curve);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(third, 0);
    ASSERT_TRUE(object.PickSplineSegment(&pane, 138, 120, &item, &third, &index));
    EXPECT_EQ(item, curve);
    EXPECT_EQ(index, 1);
    ExpectRestored();

    EXPECT_FALSE(object.PickKnot(&pane, 120, 120, &item, &third, &index));
    EXPECT_EQ(item, nullptr);
    EXPECT_FALSE(object.PickSplineSegment(&pane, 120, 120, &item, &third, &index));
}

// --- Screen to world ----------------------------------------------------------------------

TEST_F(ObjectPicking, ScreenToWorldUndoesWorldToScreenAtThePointsDepth)
{
    struct Case {
        const char* name;
        bool perspective;
        Point3 p;
    };
    Float4x4 turned;  // looking along a turned axis, the eye 30 units back
    turned.RotateAboutAxis('Y', 0.5f);
    turned.m[14] = -30.0f;
    for (const Case& c : {Case{"orthographic", false, {2, -3, 4}}, Case{"perspective", true, {2, -3, 4}},
                          Case{"perspective off axis", true, {-7, 5, -10}}}) {
        ViewProjection view = pane;
        view.modelView = turned;
        view.perspective = c.perspective;
        view.projectionScale = 2.0f;
        float s[3];
        ASSERT_TRUE(view.WorldToScreen(c.p, s)) << c.name;
        // Start from another point at the same depth.
        Float4x4 toWorld;
        turned.Inverse(toWorld);
        Point3 q = toWorld.TransformPoint({0, 0, turned.TransformPoint(c.p).z});
        view.ScreenToWorld(q, s[0], s[1]);
        EXPECT_NEAR((q - c.p).Length(), 0.0f, 1e-3f) << c.name;
    }
    // One pixel of this pane is a tenth of a unit.
    Point3 a, b;
    pane.ScreenToWorld(a, 100, 100);
    pane.ScreenToWorld(b, 101, 100);
    EXPECT_NEAR((b - a).Length(), 0.1f, 1e-6f);
    // A flat screen matrix cannot be inverted: the origin.
    ViewProjection flat = pane;
    flat.screenMatrix.m[5] = 0.0f;
    Point3 p{1, 2, 3};
    flat.ScreenToWorld(p, 50, 50);
    EXPECT_EQ(p, (Point3{0, 0, 0}));
}
