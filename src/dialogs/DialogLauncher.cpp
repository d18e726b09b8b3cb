/*
 * Keeps one program-wide responder that, while set, answers both forms of LaunchDialog in place of
 * a user. Without it, a bare template name yields DIALOG_CANCEL and a dialog object is run
 * modally.
 */
#include "dialogs/DialogLauncher.h"

#include "app/DialogRunner.h"
#include "app/BaseDialog.h"
#include "platform/Window.h"

#include <utility>

namespace {

DialogResponder& Responder()
{
    static DialogResponder responder;
    return responder;
}

} // namespace

DialogResponder SetDialogResponder(DialogResponder responder)
{
    DialogResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    // Handing this back to SetDialogResponder restores the earlier state.
    return previous;
}

int LaunchDialog(const char* templateName, void* subject)
{
    if (Responder()) return Responder()(templateName, subject);
    return DIALOG_CANCEL;
}

bool HasDialogResponder() { return static_cast<bool>(Responder()); }

int LaunchDialog(BaseDialog& dialog)
{
    if (Responder()) return Responder()(dialog.templateName.c_str(), &dialog);
    return RunDialog(&dialog, plat::GetForegroundWindow());
}
