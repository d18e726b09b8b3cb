/*
 * Builds the fixed display materials and publishes them through global pointers. Creating the
 * global record constructs the bone materials, the built-in table and the modifier registry in
 * turn. Both material sets first fill surface records and then make materials from them. On
 * construction each saves the global pointers it replaces, and on destruction it puts them back,
 * so sets nest when they are destroyed in reverse order of creation. The clay can be swapped
 * later, which changes only which material the table reports as current.
 */
#include "model/GlobalData.h"

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/Modifier.h"

#include <array>

// The extern declarations in the header give these const pointers external linkage; without that
// include they would be private to this file.
const char* const kModelingClayName = " -- modeling clay --";
const char* const kUserModelingClayName = " -- user modeling clay --";

GlobalData* theGlobalData = nullptr;
// Does not own the table: the DefaultMaterials constructor and destructor set it, while the owner
// is whoever made the table.
DefaultMaterials* theDefaultMaterials = nullptr;

namespace {

// A flat display colour: lit by diffuse light only, nothing inherited.
std::unique_ptr<MaterialProperties> ExplicitSurface(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool clay = false)
{
    auto p = std::make_unique<MaterialProperties>();
    // Clay splits its light 0.3 ambient to 0.7 diffuse; the other colours put the full weight on
    // diffuse.
    p->ambientFactor = clay ? 0.3f : 0.0f;
    p->diffuseFactor = clay ? 0.7f : 1.0f;
    p->specularFactor = clay ? 0.05f : 0.2f;
    p->emissiveFactor = 0.0f;
    p->phongSize = 32.0f;
    for (bool& flag : p->inherit) flag = false;
    p->ambientColor = p->diffuseColor = {r, g, b, a};
    p->UpdateTransparency();
    return p;
}

// Alpha comes first here but last in ExplicitSurface, and the channels are floats up to 1 instead
// of bytes. The inherit flags stay as the MaterialProperties constructor leaves them.
std::unique_ptr<MaterialProperties> ColourSurface(float alpha, float red, float green, float blue)
{
    auto p = std::make_unique<MaterialProperties>(alpha, red, green, blue);
    p->ambientFactor = 0.3f;
    p->diffuseFactor = 0.7f;
    p->specularFactor = 0.2f;
    p->emissiveFactor = 0.0f;
    p->phongSize = 32.0f;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- the table

namespace {

// The draw caches' display materials and the slots that fill them.
struct ArrayMaterialSlot {
    // The address of the global pointer, not its value, so the same row serves to save, replace
    // and restore it.
    Material** pointer;
    int slot;
};
const std::array<ArrayMaterialSlot, 6>& ArrayMaterialSlots()
{
    static const std::array<ArrayMaterialSlot, 6> slots = {{
        {&theMeshArrayMaterials.unlitBlue, MATERIAL_UNLIT_BLUE},
        {&theMeshArrayMaterials.unlitYellow, MATERIAL_UNLIT_YELLOW},
        {&theMeshArrayMaterials.blueTransparent, MATERIAL_BLUE_TRANSPARENT},
        {&theMeshArrayMaterials.yellowTransparent, MATERIAL_YELLOW_TRANSPARENT},
        {&theMeshArrayMaterials.activeTransparent, MATERIAL_ACTIVE_TRANSPARENT},
        {&theMeshArrayMaterials.whiteTransparent, MATERIAL_WHITE_TRANSPARENT},
    }};
    return slots;
}

} // namespace

DefaultMaterials::DefaultMaterials()
{
    // All surface records must exist before the materials below are made, since those dereference
    // them.
    surfaces[SURFACE_BLACK] = ColourSurface(1, 0, 0, 0);
    surfaces[SURFACE_RED] = ColourSurface(1, 1, 0, 0);
    surfaces[SURFACE_YELLOW] = ColourSurface(1, 1, 1, 0);
    surfaces[SURFACE_GREEN] = ColourSurface(1, 0, 1, 0);
    surfaces[SURFACE_BLUE] = ColourSurface(1, 0, 0, 1);
    surfaces[SURFACE_VIOLET] = ColourSurface(1, 0.5f, 0, 0.75f);
    // 132/255 is the same green as the byte value 132 in the see-through orange below.
    surfaces[SURFACE_ORANGE] = ColourSurface(1, 1, 132.0f / 255.0f, 0);
    surfaces[SURFACE_UNLIT_YELLOW] = ExplicitSurface(255, 255, 0, 255);
    surfaces[SURFACE_UNLIT_BLUE] = ExplicitSurface(0, 0, 255, 255);
    // As a fraction of 255, alpha 76 is about 0.3, 25 about 0.1 and 51 exactly 0.2.
    surfaces[SURFACE_RED_SEE_THROUGH] = ExplicitSurface(255, 0, 0, 76);
    surfaces[SURFACE_YELLOW_SEE_THROUGH] = ExplicitSurface(255, 255, 0, 76);
    surfaces[SURFACE_BLUE_SEE_THROUGH] = ExplicitSurface(0, 0, 255, 76);
    surfaces[SURFACE_WHITE_SEE_THROUGH] = ExplicitSurface(255, 255, 255, 25);
    surfaces[SURFACE_ORANGE_SEE_THROUGH] = ExplicitSurface(255, 132, 0, 51);
    surfaces[SURFACE_CLAY] = ExplicitSurface(214, 181, 163, 255, true);
    surfaces[SURFACE_CLAY_BACK] = ExplicitSurface(134, 179, 228, 255, true);

    struct Built {
        int slot;
        const char* name;
        int front, back;  // the same slot twice: no back of its own
    };
    // Slots 27 and 29 have no row: 27 is answered from currentClay, and 29 stays null until
    // SetModelingClay fills it.
    static const Built kBuilt[] = {
        {MATERIAL_SELECTED_FACES, " -- selected faces --", SURFACE_YELLOW, SURFACE_BLUE},
        {MATERIAL_ACTIVE_FACES, " -- active faces --", SURFACE_ORANGE, SURFACE_ORANGE},
        {MATERIAL_BLACK, " -- black --", SURFACE_BLACK, SURFACE_BLACK},
        {MATERIAL_RED, " -- red --", SURFACE_RED, SURFACE_RED},
        {MATERIAL_YELLOW, " -- yellow --", SURFACE_YELLOW, SURFACE_YELLOW},
        {MATERIAL_GREEN, " -- green --", SURFACE_GREEN, SURFACE_GREEN},
        {MATERIAL_BLUE, " -- blue --", SURFACE_BLUE, SURFACE_BLUE},
        {MATERIAL_VIOLET, " -- violet --", SURFACE_VIOLET, SURFACE_VIOLET},
        {MATERIAL_UNLIT_YELLOW, " -- unlit yellow --", SURFACE_UNLIT_YELLOW, SURFACE_UNLIT_YELLOW},
        {MATERIAL_UNLIT_BLUE, " -- unlit blue --", SURFACE_UNLIT_BLUE, SURFACE_UNLIT_BLUE},
        {MATERIAL_MODELING_CLAY, kModelingClayName, SURFACE_CLAY, SURFACE_CLAY_BACK},
        {MATERIAL_BLUE_TRANSPARENT, " -- blue transparent --", SURFACE_BLUE_SEE_THROUGH, SURFACE_BLUE_SEE_THROUGH},
        {MATERIAL_YELLOW_TRANSPARENT, " -- yellow transparent --", SURFACE_YELLOW_SEE_THROUGH,
         SURFACE_YELLOW_SEE_THROUGH},
        {MATERIAL_ACTIVE_TRANSPARENT, " -- active transparent --", SURFACE_ORANGE_SEE_THROUGH,
         SURFACE_ORANGE_SEE_THROUGH},
        {MATERIAL_WHITE_TRANSPARENT, " -- white transparent --", SURFACE_WHITE_SEE_THROUGH,
         SURFACE_WHITE_SEE_THROUGH},
    };
    materials[MATERIAL_DEFAULT - kSurfaceCount] = std::make_unique<Material>(kDefaultMaterialName);
    for (const Built& b : kBuilt) {
        const MaterialProperties& front = *surfaces[b.front];
        // Materials are stored from index 0, so slot 18 lands at index 2. Selected faces get a
        // yellow front and a blue back; a row naming one surface twice passes that same record for
        // both sides.
        materials[b.slot - kSurfaceCount] =
            std::make_unique<Material>(b.name, front, b.back == b.front ? &front : surfaces[b.back].get());
    }
    currentClay = GetMaterial(MATERIAL_MODELING_CLAY);
    // The old globals are saved before they are overwritten below; otherwise the destructor would
    // have nothing to go back to.
    previous = theDefaultMaterials;
    previousMeshMaterials[0] = theMeshMaterialDefaults.defaultMaterial;
    previousMeshMaterials[1] = theMeshMaterialDefaults.selectedFaces;
    previousMeshMaterials[2] = theMeshMaterialDefaults.activeFaces;
    theDefaultMaterials = this;
    theMeshMaterialDefaults.defaultMaterial = GetMaterial(MATERIAL_DEFAULT);
    theMeshMaterialDefaults.selectedFaces = GetMaterial(MATERIAL_SELECTED_FACES);
    theMeshMaterialDefaults.activeFaces = GetMaterial(MATERIAL_ACTIVE_FACES);
    // The draw caches show selected and active faces in the wireframe views
    // with these.
    for (int i = 0; i < 6; i++) previousArrayMaterials[i] = *ArrayMaterialSlots()[i].pointer;
    for (const ArrayMaterialSlot& slot : ArrayMaterialSlots()) *slot.pointer = GetMaterial(slot.slot);
}

DefaultMaterials::~DefaultMaterials()
{
    // If a newer table has taken over in the meantime, its pointer is left alone.
    if (theDefaultMaterials == this) theDefaultMaterials = previous;
    // Meshes must not keep drawing with materials that are gone.
    auto restore = [this](Material*& pointer, int slot, Material* before) {
        // Only a pointer that still holds this table's own material is put back; one that was
        // redirected since keeps its value. This has to run in the destructor body, while the
        // materials still exist to compare with.
        if (pointer == GetMaterial(slot)) pointer = before;
    };
    restore(theMeshMaterialDefaults.defaultMaterial, MATERIAL_DEFAULT, previousMeshMaterials[0]);
    restore(theMeshMaterialDefaults.selectedFaces, MATERIAL_SELECTED_FACES, previousMeshMaterials[1]);
    restore(theMeshMaterialDefaults.activeFaces, MATERIAL_ACTIVE_FACES, previousMeshMaterials[2]);
    // Index i must name the same row as in the constructor, because the saved pointers are matched
    // by position alone.
    for (int i = 0; i < 6; i++) {
        const ArrayMaterialSlot& slot = ArrayMaterialSlots()[i];
        restore(*slot.pointer, slot.slot, previousArrayMaterials[i]);
    }
}

const MaterialProperties* DefaultMaterials::GetSurface(int slot) const
{
    return slot >= 0 && slot < kSurfaceCount ? surfaces[slot].get() : nullptr;
}

Material* DefaultMaterials::GetMaterial(int slot) const
{
    // Must come before the array lookup: slot 27's own entry is empty, so falling through would
    // return null.
    if (slot == MATERIAL_CURRENT_CLAY) return currentClay;
    // The valid slots 16 to 33 map to indices 0 to 17.
    if (slot < kSurfaceCount || slot >= kSlotCount) return nullptr;
    return materials[slot - kSurfaceCount].get();
}

void DefaultMaterials::SetModelingClay(const Material* material)
{
    // The copy is made before the old one goes: the material handed in may
    // be the current copy itself.
    std::unique_ptr<Material> copy;
    if (material) {
        copy = std::make_unique<Material>(*material);
        copy->SetName(kUserModelingClayName);
        // Cuts the copy off from any chain the source material belongs to.
        copy->next = nullptr;
    }
    // Destroys the previous user clay, so currentClay may dangle until it is reassigned two lines
    // down. Pointers to the old copy obtained earlier are invalid from here on.
    materials[MATERIAL_USER_CLAY - kSurfaceCount] = std::move(copy);
    Material* user = GetMaterial(MATERIAL_USER_CLAY);
    // With a null argument slot 29 is now empty, and the built-in clay takes over.
    currentClay = user ? user : GetMaterial(MATERIAL_MODELING_CLAY);
}

BoneMaterialSet* theBoneMaterials = nullptr;

BoneMaterialSet::BoneMaterialSet()
{
    struct Row {
        uint8_t r, g, b;
        // Besides the colour, the only value that differs between the bone materials.
        float specular;
    };
    static const Row kRows[kCount] = {
        {36, 86, 157, 0.7f}, {255, 132, 0, 0.7f}, {229, 229, 229, 0.3f}, {229, 229, 25, 0.3f}, {255, 0, 0, 0.5f},
    };
    for (int i = 0; i < kCount; i++) {
        auto p = std::make_unique<MaterialProperties>();
        p->ambientColor = p->diffuseColor = {kRows[i].r, kRows[i].g, kRows[i].b, 255};
        p->ambientFactor = 0.2f;
        p->diffuseFactor = 0.5f;
        p->specularFactor = kRows[i].specular;
        p->emissiveFactor = 0.0f;
        p->phongSize = 32.0f;
        for (bool& flag : p->inherit) flag = false;
        surfaces[i] = std::move(p);
    }
    // Front and back share one surface record, which the loop above must already have made.
    for (int i = 0; i < kCount; i++) materials[i] = std::make_unique<Material>(nullptr, *surfaces[i], surfaces[i].get());
    previous = theBoneMaterials;
    theBoneMaterials = this;
}

BoneMaterialSet::~BoneMaterialSet()
{
    if (theBoneMaterials == this) theBoneMaterials = previous;
    for (auto& p : surfaces) p.reset();
    for (auto& m : materials) m.reset();
}

// ---------------------------------------------------------------- GlobalData

GlobalData::GlobalData()
{
    boneMaterials = std::make_unique<BoneMaterialSet>();
    builtInMaterials = std::make_unique<DefaultMaterials>();
    modifierRegistry = std::make_unique<ModifierRegistry>();
    // Comes last so that the registry exists when the kinds are registered. theGlobalData is not
    // yet set at this point, as it is assigned only after this constructor returns.
    RegisterModifierKinds();
}

GlobalData::~GlobalData()
{
    // The explicit resets fix the order as bones, table, registry; implicit member destruction
    // would start with the registry.
    boneMaterials.reset();
    builtInMaterials.reset();
    modifierRegistry.reset();
}

void CreateGlobalData()
{
    // A repeated call keeps the existing record, including any user clay set in it.
    if (!theGlobalData) theGlobalData = new GlobalData;
}

void FreeGlobalData()
{
    // Deleting null does nothing, so a second call is harmless. The pointer is cleared afterwards,
    // which lets CreateGlobalData build a new record.
    delete theGlobalData;
    theGlobalData = nullptr;
}

void SetModelingClayMaterial(const Material* material)
{
    // Goes through the table's own pointer, so it also works for a table made without a
    // GlobalData.
    if (theDefaultMaterials) theDefaultMaterials->SetModelingClay(material);
}
