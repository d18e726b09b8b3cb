// The named object's property dialog ("EditNamedCom", "Named Com Editor"):
// the referenced object, scale and skinning settings, with the common name,
// location, orientation and layer, edited in place.
#pragma once

#include "dialogs/DialogLauncher.h"

class NamedObjectCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunNamedComDialog(NamedObjectCom* component);
