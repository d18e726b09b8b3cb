// The property dialogs of the three primitives: "EditSphere" ("Sphere
// Editor"), "EditCube" ("Cube Editor") and "EditCylinder" ("Cylinder
// Editor"). Each edits its component live and puts it back on Cancel.
#pragma once

#include "dialogs/DialogLauncher.h"

class CubeCom;
class CylinderCom;
class SphereCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunSphereDialog(SphereCom* sphere);
int RunCubeDialog(CubeCom* cube);
int RunCylinderDialog(CylinderCom* cylinder);
