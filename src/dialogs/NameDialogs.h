// Two small prompts: a name typed by the user, and one string chosen from a
// list. Each runs its dialog template through the dialog launcher and answers
// its result (DIALOG_OK when the user confirmed).
#pragma once

#include <string>
#include <vector>

// The subject of "NameDialog": the prompt, and the name (proposed on entry,
// the answer on OK).
struct NameDialogRequest {
    std::string prompt;
    std::string name;
};

// The subject of "SelectStringDialog": the prompt, the strings offered and the
// index chosen on OK (-1 for none).
struct SelectStringRequest {
    std::string prompt;
    std::vector<std::string> strings;
    int chosen = -1;
};

int NameDialog(const char* prompt, std::string& name);
// chosen becomes the index of the string picked; anything but OK leaves -1.
int SelectStringDialog(const char* prompt, const std::vector<std::string>& strings, int& chosen);
