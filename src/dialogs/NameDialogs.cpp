#include "dialogs/NameDialogs.h"

#include "dialogs/DialogLauncher.h"

int NameDialog(const char* prompt, std::string& name)
{
    NameDialogRequest request{prompt ? prompt : "", name};
    const int result = LaunchDialog("NameDialog", &request);
    if (result == DIALOG_OK) name = request.name;
    return result;
}

int SelectStringDialog(const char* prompt, const std::vector<std::string>& strings, int& chosen)
{
    SelectStringRequest request{prompt ? prompt : "", strings, -1};
    const int result = LaunchDialog("SelectStringDialog", &request);
    chosen = result == DIALOG_OK && request.chosen >= 0 && request.chosen < int(strings.size()) ? request.chosen : -1;
    return result;
}
