#include "ProjectTestSupport.h"

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Modifier.h"

#include <gtest/gtest.h>

TEST(GlobalData, SurfaceRecordsHaveTheirColoursAndFactors)
{
    DefaultMaterials table;
    struct Case {
        int slot;
        ColorRGBA colour;
        bool explicitRecord;
        float ambient, diffuse, specular;
    } cases[] = {
        {SURFACE_BLACK, {0, 0, 0, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_RED, {255, 0, 0, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_YELLOW, {255, 255, 0, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_GREEN, {0, 255, 0, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_BLUE, {0, 0, 255, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_VIOLET, {127, 0, 191, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_ORANGE, {255, 132, 0, 255}, false, 0.3f, 0.7f, 0.2f},
        {SURFACE_UNLIT_YELLOW, {255, 255, 0, 255}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_UNLIT_BLUE, {0, 0, 255, 255}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_RED_SEE_THROUGH, {255, 0, 0, 76}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_YELLOW_SEE_THROUGH, {255, 255, 0, 76}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_BLUE_SEE_THROUGH, {0, 0, 255, 76}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_WHITE_SEE_THROUGH, {255, 255, 255, 25}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_ORANGE_SEE_THROUGH, {255, 132, 0, 51}, true, 0.0f, 1.0f, 0.2f},
        {SURFACE_CLAY, {214, 181, 163, 255}, true, 0.3f, 0.7f, 0.05f},
        {SURFACE_CLAY_BACK, {134, 179, 228, 255}, true, 0.3f, 0.7f, 0.05f},
    };
    for (const Case& c : cases) {
        const MaterialProperties* p = table.GetSurface(c.slot);
        ASSERT_NE(p, nullptr) << c.slot;
        EXPECT_EQ(p->diffuseColor, c.colour) << c.slot;
        EXPECT_EQ(p->ambientColor, c.colour) << c.slot;
        EXPECT_FLOAT_EQ(p->ambientFactor, c.ambient) << c.slot;
        EXPECT_FLOAT_EQ(p->diffuseFactor, c.diffuse) << c.slot;
        EXPECT_FLOAT_EQ(p->specularFactor, c.specular) << c.slot;
        EXPECT_EQ(p->emissiveFactor, 0.0f) << c.slot;
        EXPECT_EQ(p->phongSize, 32.0f) << c.slot;
        EXPECT_EQ(p->transparent, c.colour.a < 255) << c.slot;
        // Colour records inherit their factors; explicit ones inherit nothing.
        EXPECT_EQ(p->inherit[INHERIT_DIFFUSE_FACTOR], !c.explicitRecord) << c.slot;
        EXPECT_FALSE(p->inherit[INHERIT_ALPHA]) << c.slot;
    }
    EXPECT_EQ(table.GetSurface(16), nullptr);
    EXPECT_EQ(table.GetSurface(-1), nullptr);
}

TEST(GlobalData, MaterialsAreNamedAndBuiltFromTheirSlots)
{
    DefaultMaterials table;
    EXPECT_EQ(theDefaultMaterials, &table);
    struct Case {
        int slot;
        const char* name;
        int front, back;  // -1: no back of its own
    } cases[] = {
        {MATERIAL_SELECTED_FACES, " -- selected faces --", SURFACE_YELLOW, SURFACE_BLUE},
        {MATERIAL_ACTIVE_FACES, " -- active faces --", SURFACE_ORANGE, -1},
        {MATERIAL_BLACK, " -- black --", SURFACE_BLACK, -1},
        {MATERIAL_RED, " -- red --", SURFACE_RED, -1},
        {MATERIAL_YELLOW, " -- yellow --", SURFACE_YELLOW, -1},
        {MATERIAL_GREEN, " -- green --", SURFACE_GREEN, -1},
        {MATERIAL_BLUE, " -- blue --", SURFACE_BLUE, -1},
        {MATERIAL_VIOLET, " -- violet --", SURFACE_VIOLET, -1},
        {MATERIAL_UNLIT_YELLOW, " -- unlit yellow --", SURFACE_UNLIT_YELLOW, -1},
        {MATERIAL_UNLIT_BLUE, " -- unlit blue --", SURFACE_UNLIT_BLUE, -1},
        {MATERIAL_MODELING_CLAY, " -- modeling clay --", SURFACE_CLAY, SURFACE_CLAY_BACK},
        {MATERIAL_BLUE_TRANSPARENT, " -- blue transparent --", SURFACE_BLUE_SEE_THROUGH, -1},
        {MATERIAL_YELLOW_TRANSPARENT, " -- yellow transparent --", SURFACE_YELLOW_SEE_THROUGH, -1},
        {MATERIAL_ACTIVE_TRANSPARENT, " -- active transparent --", SURFACE_ORANGE_SEE_THROUGH, -1},
        {MATERIAL_WHITE_TRANSPARENT, " -- white transparent --", SURFACE_WHITE_SEE_THROUGH, -1},
    };
    for (const Case& c : cases) {
        Material* m = table.GetMaterial(c.slot);
        ASSERT_NE(m, nullptr) << c.slot;
        EXPECT_EQ(m->name, c.name);
        EXPECT_EQ(m->front->diffuseColor, table.GetSurface(c.front)->diffuseColor) << c.name;
        EXPECT_EQ(m->hasBack, c.back >= 0) << c.name;
        if (c.back >= 0) {
            EXPECT_EQ(m->back->diffuseColor, table.GetSurface(c.back)->diffuseColor) << c.name;
        }
        EXPECT_EQ(m->transparent, m->front->diffuseColor.a < 255) << c.name;
    }
    Material* standard = table.GetMaterial(MATERIAL_DEFAULT);
    EXPECT_EQ(standard->name, " -- default --");
    EXPECT_TRUE(standard->isDefault);
    EXPECT_FALSE(standard->hasBack);
    EXPECT_EQ(table.GetMaterial(MATERIAL_USER_CLAY), nullptr);
    EXPECT_EQ(table.GetCurrentClay(), table.GetMaterial(MATERIAL_MODELING_CLAY));
    EXPECT_EQ(table.GetMaterial(MATERIAL_CURRENT_CLAY), table.GetCurrentClay());
    EXPECT_EQ(table.GetMaterial(15), nullptr);
    EXPECT_EQ(table.GetMaterial(34), nullptr);

    // Meshes fall back on the newest table's materials while it lives.
    EXPECT_EQ(theMeshMaterialDefaults.defaultMaterial, standard);
    EXPECT_EQ(theMeshMaterialDefaults.selectedFaces, table.GetMaterial(MATERIAL_SELECTED_FACES));
    EXPECT_EQ(theMeshMaterialDefaults.activeFaces, table.GetMaterial(MATERIAL_ACTIVE_FACES));
    {
        DefaultMaterials inner;
        EXPECT_EQ(theMeshMaterialDefaults.defaultMaterial, inner.GetMaterial(MATERIAL_DEFAULT));
    }
    EXPECT_EQ(theMeshMaterialDefaults.defaultMaterial, standard);
    EXPECT_EQ(theDefaultMaterials, &table);
}

// The meshes' draw caches draw selected and active faces of the wireframe
// views with the table's unlit and see-through materials, not with none.
TEST(GlobalData, MeshDrawCachesDrawSelectedFacesWithTheBuiltInMaterials)
{
    // An earlier test of the process may have left the program's own table
    // alive: the caches go back to what they had before this one.
    const MeshArrayMaterials before = theMeshArrayMaterials;
    {
        DefaultMaterials table;
        const MeshArrayMaterials& m = theMeshArrayMaterials;
        EXPECT_EQ(m.unlitBlue, table.GetMaterial(MATERIAL_UNLIT_BLUE));
        EXPECT_EQ(m.unlitYellow, table.GetMaterial(MATERIAL_UNLIT_YELLOW));
        EXPECT_EQ(m.blueTransparent, table.GetMaterial(MATERIAL_BLUE_TRANSPARENT));
        EXPECT_EQ(m.yellowTransparent, table.GetMaterial(MATERIAL_YELLOW_TRANSPARENT));
        EXPECT_EQ(m.activeTransparent, table.GetMaterial(MATERIAL_ACTIVE_TRANSPARENT));
        EXPECT_EQ(m.whiteTransparent, table.GetMaterial(MATERIAL_WHITE_TRANSPARENT));
        EXPECT_EQ(m.unlitBlue->name, " -- unlit blue --");
        {
            DefaultMaterials inner;
            EXPECT_EQ(m.unlitBlue, inner.GetMaterial(MATERIAL_UNLIT_BLUE));
        }
        EXPECT_EQ(m.unlitBlue, table.GetMaterial(MATERIAL_UNLIT_BLUE));
    }
    // None left pointing into a table that is gone.
    EXPECT_EQ(theMeshArrayMaterials.unlitBlue, before.unlitBlue);
    EXPECT_EQ(theMeshArrayMaterials.whiteTransparent, before.whiteTransparent);
}

TEST(GlobalData, UserClayIsACopyThatReplacesTheBuiltInOne)
{
    DefaultMaterials table;
    Material clay("clay");
    clay.front->SetDiffuseColor(1, 0, 0);
    table.SetModelingClay(&clay);
    Material* user = table.GetCurrentClay();
    ASSERT_NE(user, &clay);
    EXPECT_EQ(user, table.GetMaterial(MATERIAL_USER_CLAY));
    EXPECT_EQ(user->name, " -- user modeling clay --");
    EXPECT_EQ(user->front->diffuseColor.r, 255);
    EXPECT_EQ(clay.name, "clay");

    // Handing the copy itself back must not read a destroyed material.
    table.SetModelingClay(user);
    EXPECT_EQ(table.GetCurrentClay()->name, " -- user modeling clay --");

    table.SetModelingClay(nullptr);
    EXPECT_EQ(table.GetMaterial(MATERIAL_USER_CLAY), nullptr);
    EXPECT_EQ(table.GetCurrentClay(), table.GetMaterial(MATERIAL_MODELING_CLAY));
}

TEST(GlobalData, RegistersTheFiveModifierKinds)
{
    GlobalData data;
    EXPECT_EQ(&CurrentModifierRegistry(), data.modifierRegistry.get());
    const char* names[] = {"bend", "swell", "skew", "taper", "twist"};
    ASSERT_EQ(data.modifierRegistry->entries.size(), 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(data.modifierRegistry->entries[i].name, names[i]);
        EXPECT_EQ(data.modifierRegistry->entries[i].id, i + 1);
        EXPECT_EQ(FindModifierKind(names[i]), i + 1);
    }
    EXPECT_EQ(data.modifierRegistry->nextId, 6);
    EXPECT_EQ(theDefaultMaterials, data.builtInMaterials.get());
}

// The clay follows the project on screen: its global material "clay", or the
// built-in clay when it has none.
TEST_F(ProjectTest, CurrentClayFollowsTheCurrentProject)
{
    Project* plain = NewProject("plain");
    ASSERT_NE(theDefaultMaterials, nullptr);  // made with the first project
    Project* potter = NewProject("potter");
    auto* clay = new Material("clay");
    clay->front->SetDiffuseColor(0, 0, 1);
    potter->AddGlobalMaterial(clay);

    SetCurrentProject(potter);
    Material* current = theDefaultMaterials->GetCurrentClay();
    EXPECT_EQ(current->name, " -- user modeling clay --");
    EXPECT_EQ(current->front->diffuseColor.b, 255);

    SetCurrentProject(plain);
    EXPECT_EQ(theDefaultMaterials->GetCurrentClay()->name, " -- modeling clay --");
    EXPECT_EQ(theDefaultMaterials->GetMaterial(MATERIAL_USER_CLAY), nullptr);

    // Shutdown leaves nothing pointing at the destroyed materials.
    FreeProgramWideObjects();
    EXPECT_EQ(theGlobalData, nullptr);
    EXPECT_EQ(theDefaultMaterials, nullptr);
    EXPECT_EQ(theMeshMaterialDefaults.defaultMaterial, nullptr);
    SetCurrentProject(potter);  // no table: the clay is left alone
}
