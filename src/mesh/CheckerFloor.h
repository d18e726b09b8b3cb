// The checkerboard floor mesh the views can show under a scene.
#pragma once

#include <memory>

class Material;
class SimpleSolid;

// 21 x 21 points and 20 x 20 quads in the plane y = 0, cells of the grid
// options' floor cell size, the two materials in a checkerboard; normals
// computed.
std::unique_ptr<SimpleSolid> MakeCheckerFloor(Material* a, Material* b);
