#include "ProjectTestSupport.h"

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/Modifier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Coarse looks of a colour, as a person would name it.
bool Low(int v) { return v < 40; }
bool High(int v) { return v >= 200; }
bool Looks(const char* word, ColorRGBA c)
{
    const std::string w = word;
    if (w == "black") return Low(c.r) && Low(c.g) && Low(c.b);
    if (w == "white") return High(c.r) && High(c.g) && High(c.b);
    if (w == "red") return High(c.r) && Low(c.g) && Low(c.b);
    if (w == "yellow") return High(c.r) && High(c.g) && Low(c.b);
    if (w == "green") return Low(c.r) && High(c.g) && Low(c.b);
    if (w == "blue") return Low(c.r) && Low(c.g) && High(c.b);
    if (w == "violet") return c.b > c.r && c.r > c.g + 60 && Low(c.g);
    if (w == "orange") return High(c.r) && !Low(c.g) && !High(c.g) && Low(c.b);
    if (w == "warm") return c.r > c.g && c.g > c.b;
    if (w == "cool") return c.b > c.g && c.g > c.r;
    ADD_FAILURE() << "no look called " << w;
    return false;
}

} // namespace

// What a user sees of the built-in display materials: each shows the colour
// its name says (the active faces orange, the selection yellow in front and
// blue behind, the clay warm in front and cool behind); those called
// "transparent", and only they, are see-through; those called "unlit" take
// no ambient light; the others light as a fresh material does; none glows.
TEST(GlobalData, BuiltInMaterialsLookAsTheirNamesSay)
{
    DefaultMaterials table;
    struct Look {
        const char* nameWord;
        const char* front;
        const char* back;  // null: no back of its own
    };
    const Look looks[] = {
        {"selected faces", "yellow", "blue"},
        {"active", "orange", nullptr},
        {"modeling clay", "warm", "cool"},
        {"black", "black", nullptr},
        {"red", "red", nullptr},
        {"yellow", "yellow", nullptr},
        {"green", "green", nullptr},
        {"blue", "blue", nullptr},
        {"violet", "violet", nullptr},
        {"white", "white", nullptr},
    };
    const MaterialProperties fresh;
    for (int slot = MATERIAL_DEFAULT + 1; slot < DefaultMaterials::kSlotCount; slot++) {
        const Material* m = table.GetMaterial(slot);
        if (!m || slot == MATERIAL_CURRENT_CLAY) continue;
        SCOPED_TRACE(m->name);
        const Look* look = nullptr;
        for (const Look& l : looks)
            if (m->name.find(l.nameWord) != std::string::npos) {
                look = &l;
                break;
            }
        ASSERT_NE(look, nullptr) << "a built-in material whose look no test states";
        EXPECT_TRUE(Looks(look->front, m->front->diffuseColor));
        EXPECT_EQ(m->hasBack, look->back != nullptr);
        if (look->back) {
            EXPECT_TRUE(Looks(look->back, m->back->diffuseColor));
        }
        const bool seeThrough = m->name.find("transparent") != std::string::npos;
        EXPECT_EQ(m->transparent, seeThrough);
        for (const MaterialProperties* side : {m->front.get(), m->hasBack ? m->back.get() : m->front.get()}) {
            EXPECT_EQ(side->transparent, seeThrough);
            EXPECT_EQ(side->ambientColor, side->diffuseColor);
            EXPECT_EQ(side->emissiveFactor, 0.0f);
            EXPECT_FALSE(side->inherit[INHERIT_ALPHA]);
        }
        if (m->name.find("unlit") != std::string::npos) {
            EXPECT_EQ(m->front->ambientFactor, 0.0f);
            EXPECT_EQ(m->front->diffuseFactor, 1.0f);
        } else if (!seeThrough && m->name.find("clay") == std::string::npos) {
            EXPECT_EQ(m->front->ambientFactor, fresh.ambientFactor);
            EXPECT_EQ(m->front->diffuseFactor, fresh.diffuseFactor);
            EXPECT_EQ(m->front->specularFactor, fresh.specularFactor);
            EXPECT_EQ(m->front->phongSize, fresh.phongSize);
            EXPECT_TRUE(m->front->inherit[INHERIT_DIFFUSE_FACTOR]);
        }
    }
    EXPECT_EQ(table.GetSurface(DefaultMaterials::kSurfaceCount), nullptr);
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
