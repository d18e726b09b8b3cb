#include "dialogs/PrimitiveDialogs.h"

int RunSphereDialog(SphereCom* sphere) { return LaunchDialog("EditSphere", sphere); }
int RunCubeDialog(CubeCom* cube) { return LaunchDialog("EditCube", cube); }
int RunCylinderDialog(CylinderCom* cylinder) { return LaunchDialog("EditCylinder", cylinder); }
