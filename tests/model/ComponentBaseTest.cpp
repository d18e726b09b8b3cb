/*
 * Checks what components share by driving TestShape objects directly: rebuilding on demand,
 * placement through nested groups, drawing filters, picking, materials, texture generators and
 * bounds. Tests on ComponentBase, an alias of ComponentTest, read results straight from the
 * component, while ComponentDrawing adds a document, a pass context and a recording drawer. There,
 * drawing is judged by the calls the drawer noted, so the log is cleared before a draw and read
 * after it. Drawing tests also steer the outcome through the globals theDrawers and
 * theComponentDrawOptions, which have to be set before Draw runs.
 */
#include "model/ComRec.h"

#include "draw/DrawerRoles.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/Object.h"
#include "mesh/TexGen.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ComponentBase = ComponentTest;

TEST_F(ComponentBase, KindConstantNames)
{
    // The position in this array is the kind number, so the order is part of the check:
    // SHAPE_KIND_GROUP at index 11 must be the name of kind 11.
    const char* expected[] = {"SHAPE_KIND_UNKNOWN",      "SHAPE_KIND_SPHERE",  "SHAPE_KIND_RECT_SOLID",
                              "SHAPE_KIND_MESH",         "SHAPE_KIND_CYLINDER", "SHAPE_KIND_PATH",
                              "SHAPE_KIND_TEXT",         "SHAPE_KIND_MODIFIER", "SHAPE_KIND_SUBDIVISION",
                              "SHAPE_KIND_IMAGE",        "SHAPE_KIND_PARAM_PLUGIN", "SHAPE_KIND_GROUP",
                              "SHAPE_KIND_NAMED"};
    for (int kind = 0; kind <= 12; kind++) EXPECT_STREQ(GetShapeKindConstantName(kind), expected[kind]) << kind;
    // One past the last kind and a negative kind both fall back to the name of kind 0 instead of
    // reading outside a table.
    EXPECT_STREQ(GetShapeKindConstantName(13), "SHAPE_KIND_UNKNOWN");
    EXPECT_STREQ(GetShapeKindConstantName(-1), "SHAPE_KIND_UNKNOWN");
}

TEST_F(ComponentBase, NewComponentStartsUnbuiltWithTheDefaultMaterial)
{
    TestShape shape;
    // A raised rebuild flag together with a null mesh is the unbuilt state, in which
    // RebuildIfNeeded has to make the mesh.
    EXPECT_EQ(shape.rebuild, 1);
    EXPECT_EQ(shape.mesh, nullptr);
    EXPECT_EQ(shape.GetBase(), Placement{});
    EXPECT_EQ(shape.GetPivot(), Placement{});
    EXPECT_EQ(shape.material, &defaultMaterial);
    EXPECT_EQ(shape.materialName, " -- default --");
    EXPECT_EQ(shape.GetParentGroup(), nullptr);

    // Built on demand, once.
    EXPECT_NE(shape.RebuildIfNeeded(), nullptr);
    // The first call must have lowered the rebuild flag, or this one would build again and the
    // counter would read 2.
    shape.RebuildIfNeeded();
    EXPECT_EQ(shape.builds, 1);
}

// A member of a group inside a turned, offset group: the placement, the
// transform and the orientation in object space all tell the same story.
TEST_F(ComponentBase, GlobalPlacementTransformAndOrientationAgree)
{
    GroupCom outer, inner;
    TestShape member;
    outer.base = {Turn({0, 0, 1}, 90), {10, 0, 0}};
    inner.base = {Turn({1, 0, 0}, 90), {0, 5, 0}};
    // The member's own 30 degree turn shows up in the matrix and the orientation but not in its
    // global position, because a turn about its own origin leaves that origin where it is.
    member.base = {Turn({0, 1, 0}, 30), {1, 2, 3}};
    outer.AddMember(&inner);
    inner.AddMember(&member);

    Placement placement;
    member.GetGlobalPlacement(placement);
    Float4x4 fromPlacement, transform;
    placement.ToMatrix(fromPlacement);
    member.GetGlobalTransform(transform);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(fromPlacement.m[i], transform.m[i], 1e-5f) << i;

    // An orientation carries no offset, so it is paired with the placement's origin to make a full
    // placement that can be compared.
    Quaternion orientation;
    member.GetGlobalOrientation(orientation);
    EXPECT_TRUE(PlacementNear({orientation, placement.origin}, placement));

    // Elements 12 to 14 of the matrix hold the translation, so they must equal the separately
    // computed position.
    Point3 position;
    member.GetGlobalPosition(position);
    EXPECT_NEAR(position.x, transform.m[12], 1e-5f);
    EXPECT_NEAR(position.y, transform.m[13], 1e-5f);
    EXPECT_NEAR(position.z, transform.m[14], 1e-5f);

    // The member's origin (1, 2, 3) in object space, worked by hand: the inner
    // group turns it to (1, -3, 2) and moves it to (1, 2, 2); the outer one
    // turns that to (-2, 1, 2) and moves it to (8, 1, 2).
    EXPECT_NEAR(position.x, 8.0f, 1e-5f);
    EXPECT_NEAR(position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(position.z, 2.0f, 1e-5f);

    // The links are undone while all three locals still exist, so neither group is destroyed with
    // a stack object still listed in it.
    inner.RemoveMember(&member);
    outer.RemoveMember(&inner);
}

// Drawing in an object view, where the drawn document's layer table decides.
class ComponentDrawing : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // The drawer is given the context's address. One test clears editedDocument after this
        // setup and expects the next draw to notice, so changes made later count too.
        context.drawnDocument = &object;
        context.editedDocument = &object;
        drawer.SetupPass(&context, 1, 0);
    }

    // Whether drawing the component in pass 0 reached its mesh.
    bool DrawsMesh(ComRec& component)
    {
        // Clearing first makes the count belong to this draw alone. The calls stay recorded after
        // the return, so a test can go on to inspect them.
        drawer.ClearCalls();
        component.Draw(&drawer, 1, 0);
        return drawer.Count("BeginMesh") > 0;
    }

    Object object{"object01"};
    PassContext context;
    RecordingDrawer drawer;
};

TEST_F(ComponentDrawing, OnlyVisibleLayersInsideTheTableAreDrawn)
{
    struct Case {
        int32_t layer;
        bool layerVisible;
        bool drawn;
    };
    // Layers 0 and 7 are the ends of the accepted range, and -1 and 8 are their nearest neighbours
    // outside it. The outside cases leave layer 3 visible, so the refusal comes from the range and
    // not from a hidden layer.
    const Case cases[] = {{0, true, true}, {3, true, true}, {7, true, true}, {3, false, false},
                          {-1, true, false}, {8, true, false}, {12, true, false}};
    for (const Case& c : cases) {
        TestShape shape;
        shape.layer = c.layer;
        object.GetLayerTable()->SetVisible(3, c.layerVisible);
        EXPECT_EQ(DrawsMesh(shape), c.drawn) << "layer " << c.layer;
    }
}

TEST_F(ComponentDrawing, LayersCountOnlyWhileAnObjectIsEdited)
{
    TestShape shape;
    shape.layer = -1;
    // Layer -1 is refused while an object is edited. Without an edited document the layer is not
    // consulted, so the same shape is drawn, yet its own hidden flag still stops it.
    context.editedDocument = nullptr;
    EXPECT_TRUE(DrawsMesh(shape));
    shape.hidden = 1;
    EXPECT_FALSE(DrawsMesh(shape));
}

TEST_F(ComponentDrawing, MembersReportTheGroupsLayer)
{
    GroupCom group;
    TestShape member;
    // The two layers differ so that the answer 5 can come only from the group. Layer 2 is left
    // alone throughout, which shows that the member's own layer does not rescue it when layer 5 is
    // hidden.
    member.layer = 2;
    group.layer = 5;
    group.AddMember(&member);
    EXPECT_EQ(member.GetLayer(), 5);
    object.GetLayerTable()->SetVisible(5, false);
    EXPECT_FALSE(DrawsMesh(group));
    EXPECT_FALSE(DrawsMesh(member));
    object.GetLayerTable()->SetVisible(5, true);
    EXPECT_TRUE(DrawsMesh(group));
    group.RemoveMember(&member);
}

TEST_F(ComponentDrawing, ComponentPickingNamesTheComponentWhileItDraws)
{
    TestShape shape;
    theDrawers.pickMode = 2;
    ASSERT_TRUE(DrawsMesh(shape));
    EXPECT_EQ(drawer.Calls("BeginMesh").front().pickObject, &shape);
    // The pick item must be taken back once the component has drawn, or whatever is drawn next
    // would be picked as this shape.
    EXPECT_EQ(drawer.CurrentPick().object, nullptr);

    // Another kind filter: drawn, but not as the pick item.
    theComponentDrawOptions.pickKind = SHAPE_CUBE;
    ASSERT_TRUE(DrawsMesh(shape));
    EXPECT_EQ(drawer.Calls("BeginMesh").front().pickObject, nullptr);

    // A locked layer cannot be picked.
    theComponentDrawOptions.pickKind = 0;
    // With the kind filter back at 0, which lets this shape through again, the lock is the one
    // thing left to stop the draw. The shape's layer was never set, so it is on layer 0.
    object.GetLayerTable()->SetLocked(0, true);
    EXPECT_FALSE(DrawsMesh(shape));
}

TEST_F(ComponentDrawing, EdgeAndFacePickingReachOnlyMeshKinds)
{
    for (int mode : {10, 11}) {
        theDrawers.pickMode = mode;
        TestShape sphere(SHAPE_SPHERE), meshKind(SHAPE_MESH), subdivision(SHAPE_SUBDIVISION);
        EXPECT_FALSE(DrawsMesh(sphere)) << mode;
        // DrawsMesh cleared the log, so this count covers the sphere alone. The refusal must come
        // before a matrix is pushed, not halfway through the draw.
        EXPECT_EQ(drawer.Count("PushMatrix"), 0);
        EXPECT_TRUE(DrawsMesh(meshKind)) << mode;
        EXPECT_TRUE(DrawsMesh(subdivision)) << mode;
    }
}

TEST_F(ComponentDrawing, SelectedComponentsShowTheirPivotAxesAndBox)
{
    TestShape shape;
    shape.Select();
    // Building before the log is cleared keeps the mesh work out of the calls examined below.
    shape.RebuildIfNeeded();
    // The pivot axes, in wireframe only: red, green and blue arrows first.
    drawer.ClearCalls();
    shape.Draw(&drawer, 0, 0);
    const auto colours = drawer.Calls("SetColourAlt");
    ASSERT_GE(colours.size(), 3u);
    // Colours have red in the lowest byte and blue in the third, so 0x0000FF is red and 0xFF0000
    // is blue.
    EXPECT_EQ(colours[0].args[0], 0x0000FF);
    EXPECT_EQ(colours[1].args[0], 0x00FF00);
    EXPECT_EQ(colours[2].args[0], 0xFF0000);

    // The box in pass 31 of a shaded view: yellow for a sphere, orange when
    // highlighted, none with "Bounding Boxes" off.
    auto boxColour = [&]() -> double {
        // The last colour set is taken as the box colour. No real colour is negative, so -1 can
        // stand for a draw that set none.
        drawer.ClearCalls();
        shape.Draw(&drawer, 1, 31);
        const auto calls = drawer.Calls("SetColourAlt");
        return calls.empty() ? -1.0 : calls.back().args[0];
    };
    EXPECT_EQ(boxColour(), 0x00FFFF);
    shape.SetDisplayFlag(1);
    // Red 0xFF with green 0x84 gives the orange. Display flag 1 is what marks the shape as
    // highlighted.
    EXPECT_EQ(boxColour(), 0x0084FF);
    shape.SetDisplayFlag(0);
    theComponentDrawOptions.boundingBoxes = false;
    EXPECT_EQ(boxColour(), -1.0);
}

TEST_F(ComponentBase, DeselectIfUneditable)
{
    TestShape editable, onLockedLayer;
    editable.Select();
    onLockedLayer.Select();
    onLockedLayer.layerLocked = 1;
    // The return value tells whether the component was deselected: 0 leaves the selection alone, 1
    // means it was removed.
    EXPECT_EQ(editable.DeselectIfUneditable(), 0);
    EXPECT_TRUE(editable.selected);
    EXPECT_EQ(onLockedLayer.DeselectIfUneditable(), 1);
    EXPECT_FALSE(onLockedLayer.selected);
}

TEST_F(ComponentBase, DrawPassesAndStatisticsWithoutMeshOrEdges)
{
    TestShape shape;
    shape.material = nullptr;
    // With no material to consult, the answer must still be a usable value, and it is also stored
    // in drawPasses[0].
    EXPECT_EQ(shape.GetDrawPasses(nullptr, false, 0), 1u);
    EXPECT_EQ(shape.drawPasses[0], 1u);

    // A mesh with a lone point: no edges beyond the placeholder slot.
    shape.mesh = std::make_unique<SimpleSolid>();
    shape.mesh->AddPoint({1, 2, 3});
    StatisticsCounters counters;
    shape.AddStatistics(&counters);
    EXPECT_EQ(counters.points, 1);
    EXPECT_EQ(counters.edges, 0);
    EXPECT_EQ(counters.faces, 0);
    EXPECT_GT(counters.bytes, 176);
}

TEST_F(ComponentBase, OnlyEnabledTextureGeneratorsAreKept)
{
    TestShape shape;
    TexGen generator;
    generator.Reset();
    generator.enabled = true;
    generator.mode = TEXGEN_CYLINDRICAL;
    shape.SetTexGen(&generator);
    ASSERT_TRUE(shape.HasTexGen());

    // Setting a disabled generator does more than get ignored: it discards the one kept before.
    generator.enabled = false;
    shape.SetTexGen(&generator);
    EXPECT_FALSE(shape.HasTexGen());
    TexGen out;
    // The mode starts as something other than planar, so the result below proves that GetTexGen
    // overwrites the caller's generator even when the shape has none.
    out.mode = TEXGEN_SPHERICAL;
    shape.GetTexGen(&out);
    EXPECT_EQ(out.mode, TEXGEN_PLANAR);
    EXPECT_FALSE(out.enabled);
}

TEST_F(ComponentBase, MaterialReferencesAskUntilTold)
{
    Material brick("brick"), other("other");
    TestShape shape;
    shape.SetName("wall");
    shape.material = &brick;

    bool ask = true;
    // The reply is set up before the call that asks. Reply 2 makes the count clear the ask flag,
    // while the reference is still counted.
    Answer(2);
    EXPECT_EQ(shape.CountMaterialReferences(&brick, &ask), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "If you want to...");
    EXPECT_EQ(Boxes()[0].text, "Reference to Material \"brick\"\nin Sub-Object \"wall\"");
    EXPECT_FALSE(ask);

    // Counted silently once told to stop, and not at all for another material.
    EXPECT_EQ(shape.CountMaterialReferences(&brick, &ask), 1);
    EXPECT_EQ(shape.CountMaterialReferences(&other, &ask), 0);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ComponentBase, DeletedMaterialFallsBackToTheDefault)
{
    Material brick("brick");
    TestShape shape;
    // The mesh has to exist first, because SetMaterial is expected to reach its material slot 0 as
    // well as the component.
    shape.RebuildIfNeeded();
    shape.SetMaterial(&brick, nullptr, false);
    EXPECT_EQ(shape.mesh->GetMaterialN(0), &brick);
    // The material is matched by name. Component and mesh slot must both let go of it, or one
    // would keep pointing at the deleted material.
    shape.MaterialDeleted("brick");
    EXPECT_EQ(shape.material, &defaultMaterial);
    EXPECT_EQ(shape.materialName, " -- default --");
    EXPECT_EQ(shape.mesh->GetMaterialN(0), &defaultMaterial);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ComponentBase, KindsWithoutDialogSaySo)
{
    TestShape shape;
    EXPECT_EQ(shape.EditProperties(nullptr), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "No editable parameters for \"TestShape\"s");
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");
}

TEST_F(ComponentBase, BoundsHonourTheFilters)
{
    TestShape shape(SHAPE_SPHERE, 2.0f);
    Float4x4 moved;
    // Only the x offset is set, the rest being the identity. A radius of 2 moved by 10 spans 8 to
    // 12 in x and keeps 2 as its upper y. The box holds the three minimums, then the three
    // maximums.
    moved.m[12] = 10.0f;
    float box[6];
    ASSERT_EQ(shape.GetBoundsUnderMatrix(box, &moved, true, false, false), 1);
    EXPECT_FLOAT_EQ(box[0], 8.0f);
    EXPECT_FLOAT_EQ(box[3], 12.0f);
    EXPECT_FLOAT_EQ(box[4], 2.0f);

    EXPECT_EQ(shape.GetBoundsUnderMatrix(box, nullptr, false, true, false), 0);  // not selected
    shape.hidden = 1;
    EXPECT_EQ(shape.GetBoundsUnderMatrix(box, nullptr, true, false, false), 0);
    // Each flag is put back before the next is tried, so hidden and layerHidden are shown to
    // exclude the shape independently.
    shape.hidden = 0;
    shape.layerHidden = 1;
    EXPECT_EQ(shape.GetBoundsUnderMatrix(box, nullptr, true, false, false), 0);
    shape.layerHidden = 0;

    // Selected elements only: the one selected point.
    shape.mesh->SelectPoint(0);
    Point3 p;
    shape.mesh->GetPoint(0, p);
    // A single point gives a box of no size, with minimum and maximum equal. Without a matrix it
    // can be compared with the mesh point directly.
    ASSERT_EQ(shape.GetBoundsUnderMatrix(box, nullptr, false, false, true), 1);
    EXPECT_FLOAT_EQ(box[0], p.x);
    EXPECT_FLOAT_EQ(box[3], p.x);
    EXPECT_FLOAT_EQ(box[1], p.y);
    EXPECT_FLOAT_EQ(box[5], p.z);
}

TEST_F(ComponentBase, CenterPivotAndMaterialFromTheMesh)
{
    TestShape shape;
    shape.RebuildIfNeeded();
    shape.mesh->boundsMin = {0, 0, 0};
    shape.mesh->boundsMax = {4, 6, 8};
    // A raised flag could let CenterPivot rebuild the mesh and lose the bounds written by hand.
    // Their middle is (0+4)/2, (0+6)/2, (0+8)/2, which is (2, 3, 4).
    shape.rebuild = 0;
    EXPECT_EQ(shape.CenterPivot(), 1);
    EXPECT_EQ(shape.pivot.origin, (Point3{2, 3, 4}));

    Material brick("brick");
    shape.mesh->SetMaterialN(0, &brick);
    shape.mesh->SetMaterialNameN(0, "brick");
    shape.TakeMeshMaterial();
    EXPECT_EQ(shape.material, &brick);
    EXPECT_EQ(shape.materialName, "brick");
    // A slot without a name gives the default material.
    shape.mesh->materialNames[0].reset();
    shape.TakeMeshMaterial();
    EXPECT_EQ(shape.material, &defaultMaterial);
    EXPECT_EQ(shape.materialName, " -- default --");
}

} // namespace
