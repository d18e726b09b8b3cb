// The modifier's property dialog ("EditModifier", "Modifier Editor"): the
// cage's length, diameter and segments, the deformation kind and its
// parameters, with the common name, location, orientation and layer, edited
// in place.
#pragma once

#include "dialogs/DialogLauncher.h"

class ModifierCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunModifierComDialog(ModifierCom* component);
