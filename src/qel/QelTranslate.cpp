#include "qel/QelTranslate.h"

#include "draw/Material.h"
#include "qel/QelWorld.h"

QelMaterial* TranslateMaterial(const Material& material, QelWorld& world)
{
    auto* made = new QelMaterial;
    made->name = material.name;
    world.materials.push_back(made);
    return made;
}
