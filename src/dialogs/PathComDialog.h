// The path's property dialog ("EditPathCom"): name, location, orientation,
// open or closed first spline, Extendable, layer and material, edited in place.
#pragma once

#include "dialogs/DialogLauncher.h"

class PathCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunPathComDialog(PathCom* path);
