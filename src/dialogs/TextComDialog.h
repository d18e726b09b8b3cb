// The text's property dialog ("EditTextCom", "Text Editor"): name, location,
// orientation, the text, typeface (with the font chooser), size, bold,
// italic, whether the font becomes the project's default, and layer, edited
// in place. The caller retypes the characters after OK.
#pragma once

#include "dialogs/DialogLauncher.h"

class Project;
class TextCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunTextComDialog(Project* project, TextCom* text);
