// Message boxes of the application shell. While the main frame exists a box is
// owned by it and captioned "Just so you'd know..."; before that it has no owner
// and the caption "Initializion message...".
#pragma once

#include <string>

void ShowMessage(const char* text);
void ShowMessage2(const char* text1, const char* text2);
void ShowMessage4(const char* text1, const char* text2, const char* text3, const char* text4);
void ShowMessagef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Questions. The results are the button ids of the platform layer:
// 1 OK, 2 Cancel, 6 Yes, 7 No.
int AskOKCancel(const char* text);   // "If you want to..."
int AskYesNo(const char* text);      // "Yes or No?"
int AskYesNoCancel(const char* text); // "Yes, No, or Cancel?"

// The caption used for notices right now (depends on whether the frame exists).
const char* NoticeCaption();
