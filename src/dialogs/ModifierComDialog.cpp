#include "dialogs/ModifierComDialog.h"

int RunModifierComDialog(ModifierCom* component) { return LaunchDialog("EditModifier", component); }
