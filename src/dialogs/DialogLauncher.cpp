#include "dialogs/DialogLauncher.h"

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
    return previous;
}

int LaunchDialog(const char* templateName, void* subject)
{
    if (Responder()) return Responder()(templateName, subject);
    return DIALOG_CANCEL;
}
