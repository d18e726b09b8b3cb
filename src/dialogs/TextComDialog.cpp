#include "dialogs/TextComDialog.h"

int RunTextComDialog(Project*, TextCom* text) { return LaunchDialog("EditTextCom", text); }
