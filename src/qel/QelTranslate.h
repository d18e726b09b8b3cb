// The program's materials as the ray tracer shades them. TranslateMaterial
// builds one QelMaterial for a program Material: a textbook material when
// the material's string attribute "class" is "transparent", "dielectric" or
// "glossyreflector" (exact case), otherwise a QelKxBaseMaterial, or a
// QelKxAdvancedMaterial when the material needs transparency, brilliance,
// bump or normal maps, environment or a mirror or glossy reflection.
//
// Contract: call it on the thread that builds the frame's world, once per
// material slot of each mesh, after world.samplesPerPixel is set (glossy
// lobes prepare their samplers from it) and before any tile is rendered. It
// reads the material's front MaterialProperties and its attributes; texture
// channels must already be resolved (TextureChannel::texture), a channel in
// use without a resolved texture counts as unused. The material made is
// appended to world.materials and every texture it makes to world.textures:
// the world owns them and the caller only keeps the pointer. Light masks are
// filled at shading time from the world's light order, so the translation
// needs nothing of the lights. Never fails and never returns null; a material
// without a front record is translated as the default surface.
#pragma once

#include "qel/QelMaterial.h"

class Material;
class QelWorld;

QelMaterial* TranslateMaterial(const Material& material, QelWorld& world);
