#include "dialogs/PathComDialog.h"

int RunPathComDialog(PathCom* path) { return LaunchDialog("EditPathCom", path); }
