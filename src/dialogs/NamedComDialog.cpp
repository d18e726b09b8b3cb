#include "dialogs/NamedComDialog.h"

int RunNamedComDialog(NamedObjectCom* component) { return LaunchDialog("EditNamedCom", component); }
