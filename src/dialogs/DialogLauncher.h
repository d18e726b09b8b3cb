// How the program runs a modal dialog by its template name. The dialogs
// themselves answer 1 for OK, 2 for Cancel, 0 when refused (ten dialogs
// already open) and -1 when the template cannot be shown. Until a dialog is
// built, and whenever the program runs headless, the installed responder
// answers in its place (a test plays the user: it may change the subject as
// the dialog would and returns the button); without one the dialog is
// cancelled.
#pragma once

#include <functional>

class BaseDialog;

enum DialogResult : int {
    DIALOG_FAILED = -1,
    DIALOG_REFUSED = 0,
    DIALOG_OK = 1,
    DIALOG_CANCEL = 2,
};

// templateName names the dialog ("EditGroupCom"); subject is what it edits.
using DialogResponder = std::function<int(const char* templateName, void* subject)>;

// Installs the responder (an empty one removes it) and returns the previous.
DialogResponder SetDialogResponder(DialogResponder responder);

// Runs the dialog and returns its result.
int LaunchDialog(const char* templateName, void* subject);

// True while a responder is installed.
bool HasDialogResponder();

// Runs a dialog the program has built: an installed responder answers for it
// (its subject is the dialog itself, holding the values it edits); otherwise
// the dialog is shown modally, owned by the window in the foreground.
int LaunchDialog(BaseDialog& dialog);
