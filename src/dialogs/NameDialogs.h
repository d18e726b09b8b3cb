// Two small prompts: a name typed by the user ("EditName"), and one string
// chosen from a list ("SelectString"). Each answers its result (DIALOG_OK when
// the user confirmed). An installed dialog responder answers in their place
// under the names "NameDialog" and "SelectStringDialog", with the requests
// below as subjects.
#pragma once

#include "app/BaseDialog.h"
#include "dialogs/PickListDialogs.h"

#include <string>
#include <vector>

// The subject of "NameDialog": the prompt, and the name (proposed on entry,
// the answer on OK).
struct NameDialogRequest {
    std::string prompt;
    std::string name;
    bool identifier = false; // OK takes only an identifier, trimmed
};

// The subject of "SelectStringDialog": the prompt, the strings offered and the
// index chosen on OK (-1 for none).
struct SelectStringRequest {
    std::string prompt;
    std::vector<std::string> strings;
    int chosen = -1;
};

// The prompt in 1079, the text in 1000. OK takes the text exactly as typed
// (blanks kept, possibly empty), or in identifier mode only an identifier
// (letters, digits and underscores, not beginning with a digit) without the
// blanks round it; Reset shows the proposed text again.
class NameDialog : public BaseDialog {
public:
    explicit NameDialog(NameDialogRequest& request);
    int32_t HandleEvent(WinEvent* event) override;
    NameDialogRequest& request;
};

// The prompt in 1079 and the strings in the sorted list 1021. OK without a
// selected row says "Selection required" and stays open; with one, the
// answer is the first string equal to the row's text.
class SelectStringDialog : public PickListDialog {
public:
    explicit SelectStringDialog(SelectStringRequest& request);
    int32_t HandleEvent(WinEvent* event) override;
    SelectStringRequest& request;
};

int RunNameDialog(const char* prompt, std::string& name, bool identifier = false);
// chosen becomes the index of the string picked; anything but OK leaves -1.
int RunSelectStringDialog(const char* prompt, const std::vector<std::string>& strings, int& chosen);
