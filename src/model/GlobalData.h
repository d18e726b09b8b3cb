// GlobalData: the program-wide record the first project makes and shutdown
// destroys. It owns the built-in display materials (the colours the editors
// draw the default surface, selections, markers, see-through overlays and the
// modelling clay with), the figure editor's display materials and the
// registry of deformation modifiers.
#pragma once

#include "draw/Material.h"

#include <cstdint>
#include <memory>

class ModifierRegistry;

// Slots of the built-in table: 0..15 surface records, 16..33 materials.
enum DefaultMaterialSlot : int {
    SURFACE_BLACK = 0,
    SURFACE_RED = 1,
    SURFACE_YELLOW = 2,
    SURFACE_GREEN = 3,
    SURFACE_BLUE = 4,
    SURFACE_VIOLET = 5,
    SURFACE_ORANGE = 6,
    SURFACE_UNLIT_YELLOW = 7,
    SURFACE_UNLIT_BLUE = 8,
    SURFACE_RED_SEE_THROUGH = 9,
    SURFACE_YELLOW_SEE_THROUGH = 10,
    SURFACE_BLUE_SEE_THROUGH = 11,
    SURFACE_WHITE_SEE_THROUGH = 12,
    SURFACE_ORANGE_SEE_THROUGH = 13,
    SURFACE_CLAY = 14,
    SURFACE_CLAY_BACK = 15,
    MATERIAL_DEFAULT = 16,
    MATERIAL_SELECTED_FACES = 17,
    MATERIAL_ACTIVE_FACES = 18,
    MATERIAL_BLACK = 19,
    MATERIAL_RED = 20,
    MATERIAL_YELLOW = 21,
    MATERIAL_GREEN = 22,
    MATERIAL_BLUE = 23,
    MATERIAL_VIOLET = 24,
    MATERIAL_UNLIT_YELLOW = 25,
    MATERIAL_UNLIT_BLUE = 26,
    MATERIAL_CURRENT_CLAY = 27,  // a reference to slot 28 or 29
    MATERIAL_MODELING_CLAY = 28,
    MATERIAL_USER_CLAY = 29,     // null unless the project has a "clay"
    MATERIAL_BLUE_TRANSPARENT = 30,
    MATERIAL_YELLOW_TRANSPARENT = 31,
    MATERIAL_ACTIVE_TRANSPARENT = 32,
    MATERIAL_WHITE_TRANSPARENT = 33,
};

class DefaultMaterials {
public:
    static constexpr int kSurfaceCount = 16;
    static constexpr int kSlotCount = 34;

    // Builds every slot in slot order, makes the modelling clay current and
    // becomes the program-wide table; the meshes' fallback materials point
    // into it from then on.
    DefaultMaterials();
    // The table made before this one (if any) is the program-wide one again.
    ~DefaultMaterials();
    DefaultMaterials(const DefaultMaterials&) = delete;
    DefaultMaterials& operator=(const DefaultMaterials&) = delete;

    // Null outside 0..15.
    const MaterialProperties* GetSurface(int slot) const;
    // Null outside 16..33 and for an empty slot.
    Material* GetMaterial(int slot) const;
    // The material surfaces without one of their own are drawn with.
    Material* GetCurrentClay() const { return currentClay; }

    // A copy of the material under the name " -- user modeling clay --"
    // becomes the current clay; null restores the built-in clay. The previous
    // copy is destroyed either way.
    void SetModelingClay(const Material* material);

private:
    std::unique_ptr<MaterialProperties> surfaces[kSurfaceCount];
    // Slots 16..33 that the table owns (slot 27 stays empty here).
    std::unique_ptr<Material> materials[kSlotCount - kSurfaceCount];
    Material* currentClay = nullptr;
    DefaultMaterials* previous = nullptr;
    Material* previousMeshMaterials[3] = {};
    // The draw caches' display materials before this table (unlit blue and
    // yellow, then the four see-through ones).
    Material* previousArrayMaterials[6] = {};
};

// The five materials bones are drawn with (0 normal, 1 hover, 2 selected,
// 3 IK, 4 weights), each unnamed and made from its own surface record. While
// it lives the set is the program-wide one (theBoneMaterials); when it goes
// the set that was program-wide before it is again.
class BoneMaterialSet {
public:
    static constexpr int kCount = 5;
    BoneMaterialSet();
    ~BoneMaterialSet();
    BoneMaterialSet(const BoneMaterialSet&) = delete;
    BoneMaterialSet& operator=(const BoneMaterialSet&) = delete;

    std::unique_ptr<MaterialProperties> surfaces[kCount];
    std::unique_ptr<Material> materials[kCount];

private:
    BoneMaterialSet* previous = nullptr;
};

// The set GlobalData made, null without one.
extern BoneMaterialSet* theBoneMaterials;

class GlobalData {
public:
    // The bone materials, the built-in table, then a fresh modifier
    // registry (made current) holding the five modifier kinds.
    GlobalData();
    virtual ~GlobalData();
    GlobalData(const GlobalData&) = delete;
    GlobalData& operator=(const GlobalData&) = delete;

    std::unique_ptr<DefaultMaterials> builtInMaterials;
    std::unique_ptr<BoneMaterialSet> boneMaterials;
    std::unique_ptr<ModifierRegistry> modifierRegistry;
};

// The selection box colour of a selected marker.
constexpr uint8_t kHighlightRed = 255, kHighlightGreen = 132, kHighlightBlue = 0;

// The names the built-in materials carry.
extern const char* const kModelingClayName;      // " -- modeling clay --"
extern const char* const kUserModelingClayName;  // " -- user modeling clay --"

// The one GlobalData, null before the first project and after shutdown.
extern GlobalData* theGlobalData;
// The built-in table, reachable without a project; null when there is none.
extern DefaultMaterials* theDefaultMaterials;

// Makes theGlobalData when there is none.
void CreateGlobalData();
void FreeGlobalData();

// The current clay from the project's material "clay" (copied), or the
// built-in clay for null. Nothing without a table.
void SetModelingClayMaterial(const Material* material);
