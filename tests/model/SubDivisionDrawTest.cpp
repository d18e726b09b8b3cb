#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "foundation/LayerTable.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

namespace {

// A cube cage drawn in an edited object through a recording drawer, with
// clean display switches.
class SubdivisionDrawing : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        savedDrawers = theDrawers;
        ResetSwitches();
        theMeshDisplayMaterials = {&black, &clay};
        theMeshMaterialDefaults.selectedFaces = &selectedFaces;
        theMeshMaterialDefaults.activeFaces = &activeFaces;
        context.drawnDocument = &object;
        context.editedDocument = &object;
        drawer.SetupPass(&context, 1, 0);
        sub.SetMesh(MakeCube().release());
        sub.ResolveMaterials(nullptr, nullptr);
    }
    void TearDown() override
    {
        theDrawers = savedDrawers;
        ResetSwitches();
        theMeshDisplayMaterials = MeshDisplayMaterials{};
        FreeMarkerMeshes();
        ComponentTest::TearDown();
    }
    static void ResetSwitches()
    {
        theDrawers.pickMode = 0;
        theGuiOptions = GUISettings{};
        Diagnostics = DiagnosticSwitches{};
        ElementKinds = ElementKindSwitches{};
        MeshEditing = MeshEditingMode{};
        OutlineSubdivisionMeshes = false;
        theMeshDrawFlags = MeshDrawFlags{};
        theMeshCacheDrawing = MeshCacheDrawing{};
        Facing = FacingOptions{};
    }
    // Shaded polygons drawn by one pass.
    int Polygons(int passKind, int pass)
    {
        drawer.ClearCalls();
        sub.Draw(&drawer, passKind, pass);
        return drawer.Count("Begin");
    }
    int Lines(int passKind, int pass)
    {
        drawer.ClearCalls();
        sub.Draw(&drawer, passKind, pass);
        return drawer.Count("LineToV");
    }

    Object object;
    PassContext context;
    RecordingDrawer drawer;
    DrawerGlobals savedDrawers;
    Material black{" -- black --"}, clay{" -- clay --"};
    Material selectedFaces{" -- selected faces --"}, activeFaces{" -- active faces --"};
    SubDivisionCom sub;
};

} // namespace

// The smoothed surface is drawn, not the cage, and is rebuilt when the level
// or the cage changes.
TEST_F(SubdivisionDrawing, DrawsTheCachedSurfaceAndRebuildsItWhenStale)
{
    EXPECT_EQ(Polygons(1, 0), 96);
    SimpleSolid* cached = sub.subdivided.get();
    EXPECT_EQ(Polygons(1, 0), 96);
    EXPECT_EQ(sub.subdivided.get(), cached);  // not rebuilt while current

    sub.SetWorkingLevel(1);
    EXPECT_EQ(Polygons(1, 0), 24);

    Float4x4 up;
    up.At(3, 1) = 5;
    sub.TransformPoints(up, true, nullptr, nullptr);
    ASSERT_EQ(sub.rebuild, 1);
    drawer.ClearCalls();
    sub.Draw(&drawer, 1, 0);
    EXPECT_EQ(sub.rebuild, 0);
    EXPECT_FLOAT_EQ(sub.subdivided->boundsMin.y, sub.mesh->boundsMin.y);
    EXPECT_GT(sub.subdivided->boundsMin.y, 3.0f);

    // Only with the outline option does the overlay pass show the surface.
    theGuiOptions.flatOutline = true;
    EXPECT_EQ(Lines(1, 30), 0);
    OutlineSubdivisionMeshes = true;
    EXPECT_GT(Lines(1, 30), 0);
}

// Point editing: the cage is drawn over the surface in the last pass, and a
// surface of level 0 (a plain copy of the cage) only where it does not hide it.
TEST_F(SubdivisionDrawing, PointEditingDrawsTheCage)
{
    MeshEditing.on = MeshEditing.pointEditing = true;
    EXPECT_EQ(Lines(1, 31), 0);  // flat shading without points or outline
    theGuiOptions.flatPoints = true;
    EXPECT_EQ(Lines(1, 31), 12);  // the cube's edges
    EXPECT_EQ(Lines(0, 31), 12);

    sub.SetWorkingLevel(0);
    EXPECT_EQ(Polygons(1, 0), 6);
    EXPECT_EQ(Lines(0, 0), 0);
    OutlineSubdivisionMeshes = true;
    EXPECT_EQ(Lines(1, 30), 0);
    MeshEditing.pointEditing = false;
    EXPECT_EQ(Lines(0, 0), 12);

    // The cage keeps the user's element switches while it draws.
    MeshEditing.pointEditing = true;
    ElementKinds.effectivePoints = false;
    ElementKinds.ComponentSelectPoints = true;
    drawer.ClearCalls();
    sub.Draw(&drawer, 0, 31);
    EXPECT_GT(drawer.Count("DrawMarker3D") + drawer.Count("DrawMarker3DAlt"), 0);
    EXPECT_FALSE(ElementKinds.effectivePoints);
}

TEST_F(SubdivisionDrawing, LayersAndPickingModes)
{
    sub.layer = 3;
    object.GetLayerTable()->SetVisible(3, false);
    EXPECT_EQ(Polygons(1, 0), 0);
    object.GetLayerTable()->SetVisible(3, true);
    object.GetLayerTable()->SetLocked(3, true);
    EXPECT_EQ(Polygons(1, 0), 96);

    theDrawers.pickMode = 2;  // a locked layer cannot be picked
    EXPECT_EQ(Polygons(1, 0), 0);
    theDrawers.pickMode = 0;
    object.GetLayerTable()->SetLocked(3, false);

    // Picking elements reaches the cage only.
    Facing.selectBackFacing = Facing.selectFrontFacing = 1;
    theDrawers.pickMode = 9;
    EXPECT_EQ(Polygons(1, 0), 0);
    MeshEditing.pointEditing = true;
    drawer.ClearCalls();
    sub.Draw(&drawer, 1, 31);
    const auto markers = drawer.Calls("DrawMarker3D");
    ASSERT_EQ(markers.size(), 8u);
    EXPECT_EQ(markers[0].pickObject, sub.mesh.get());
}

TEST_F(SubdivisionDrawing, CacheOperationsReachBothMeshes)
{
    sub.RebuildIfNeeded();
    sub.mesh->GetNormalLinesCache();
    sub.subdivided->GetNormalLinesCache();
    EXPECT_EQ(sub.FreeDisplayCache2(), 2);
    EXPECT_EQ(sub.FreeDisplayCache2(), 0);

    sub.mesh->GetFacetedDrawCache();
    sub.subdivided->GetFacetedDrawCache();
    sub.subdivided->facetedCache->changed = false;
    sub.mesh->facetedCache->changed = false;
    EXPECT_TRUE(sub.SetDisplayFlag(1));
    EXPECT_TRUE(sub.mesh->facetedCache->changed);
    EXPECT_TRUE(sub.subdivided->facetedCache->changed);
    EXPECT_FALSE(sub.SetDisplayFlag(1));

    sub.subdivided->facetedCache->changed = false;
    sub.InvalidateDisplay3(1);
    EXPECT_TRUE(sub.subdivided->facetedCache->faceDisplayChanged);
    EXPECT_TRUE(sub.mesh->facetedCache->faceDisplayChanged);
}

TEST_F(SubdivisionDrawing, MaterialsOfTheSurfaceFollowTheCage)
{
    sub.RebuildIfNeeded();
    Material wood{"wood"};
    sub.subdivided->SetMaterial(&wood);
    bool ask = false;
    EXPECT_EQ(sub.CountMaterialReferences(&wood, &ask), 1);
    sub.MaterialDeleted("wood");
    EXPECT_EQ(sub.subdivided->GetMaterialN(0), theMeshMaterialDefaults.defaultMaterial);
    EXPECT_EQ(sub.CountMaterialReferences(&wood, &ask), 0);

    // A rename the cage did not take leaves the surface alone.
    EXPECT_EQ(sub.ReplaceMaterialName("stone", "marble"), 0);
    const int renamed = sub.ReplaceMaterialName(" -- default --", "marble");
    EXPECT_GE(renamed, 1);
    EXPECT_STREQ(sub.subdivided->GetMaterialNameN(0), "marble");
}
