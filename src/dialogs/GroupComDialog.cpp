#include "dialogs/GroupComDialog.h"

#include "dialogs/DialogLauncher.h"

int RunGroupComDialog(GroupCom* group) { return LaunchDialog("EditGroupCom", group); }
