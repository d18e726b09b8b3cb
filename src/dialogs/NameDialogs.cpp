/*
 * Runs the two prompts on request objects that serve two paths: an installed dialog responder gets
 * the request by name, otherwise a real dialog works on the same request by reference. Either way
 * the answer comes back in the request, and the launcher passes it on according to the result. The
 * request has to outlive its dialog, which holds here because both are locals of the launcher.
 */
#include "dialogs/NameDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "platform/Dialog.h"

namespace {

constexpr int kText = 1000;
constexpr int kPrompt = 1079;

} // namespace

// ---- Name ----

NameDialog::NameDialog(NameDialogRequest& request) : BaseDialog("EditName"), request(request)
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t NameDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetControlText(kPrompt, request.prompt.c_str());
        SetControlText(kText, request.name.c_str());
    };
    auto read = [this] {
        if (!request.identifier) {
            request.name = GetControlText(kText);
            return true;
        }
        std::string identifier;
        if (!ReadIdentifier(&identifier)) {
            ShowMessage2("Invalid variable name.", "Allowed characters are: A-Z, a-z, 0-9, _");
            FocusControl(kText);
            return false;
        }
        request.name = identifier;
        return true;
    };
    return HandleFormEvent(event, fill, read, kText);
}

int RunNameDialog(const char* prompt, std::string& name, bool identifier)
{
    // The request holds a copy of the name, so changes made to it reach the caller only through
    // the DIALOG_OK test below.
    NameDialogRequest request{prompt ? prompt : "", name, identifier};
    int result = 0;
    if (HasDialogResponder()) {
        result = LaunchDialog("NameDialog", &request);
    } else {
        // The dialog writes the answer only on OK.
        NameDialog dialog(request);
        result = LaunchDialog(dialog);
    }
    if (result == DIALOG_OK) name = request.name;
    return result;
}

// ---- Select string ----

SelectStringDialog::SelectStringDialog(SelectStringRequest& request)
    : PickListDialog("SelectString"), request(request)
{
    // Same strings in the same order, so an index into names is also one into request.strings.
    names = request.strings;
}

int32_t SelectStringDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_INIT_DIALOG) SetControlText(kPrompt, request.prompt.c_str());
    const int32_t answer = PickListDialog::HandleEvent(event);
    // A negative index is not passed on, so the request keeps its -1 until a row is really chosen.
    if (chosen >= 0) request.chosen = chosen;
    return answer;
}

int RunSelectStringDialog(const char* prompt, const std::vector<std::string>& strings, int& chosen)
{
    SelectStringRequest request{prompt ? prompt : "", strings, -1};
    int result = 0;
    if (HasDialogResponder()) {
        result = LaunchDialog("SelectStringDialog", &request);
    } else {
        SelectStringDialog dialog(request);
        result = LaunchDialog(dialog);
    }
    // The index may come from a responder, so it is checked: of 3 strings, 0 to 2 pass and 3
    // becomes -1. The result is returned unchanged, so DIALOG_OK can come with -1.
    chosen = result == DIALOG_OK && request.chosen >= 0 && request.chosen < int(strings.size()) ? request.chosen : -1;
    return result;
}
