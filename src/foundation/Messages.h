// Message boxes with fixed captions: every notice, question and information text
// of the program goes through these. Notices are owned by the frame window and
// captioned "Just so you'd know..."; before the frame exists ShowMessage and
// ShowMessagef have no owner and the caption "Initializion message...".
#pragma once

// Notices (OK button).
int ShowMessage(const char* text);
int ShowMessagef(const char* format, ...) __attribute__((format(printf, 1, 2))); // characters formatted
void ShowMessage2(const char* text1, const char* text2);
void ShowMessage3(const char* text1, const char* text2, const char* text3);
void ShowMessage4(const char* text1, const char* text2, const char* text3, const char* text4);

// "If you want to...": 1 for OK, 2 for anything else.
int AskOKCancel(const char* text);
int AskOKCancel2(const char* text1, const char* text2);
// "Yes or No?": true for Yes. The second text follows after an empty line when not empty.
bool AskYesNo(const char* text1, const char* text2 = "");
bool AskYesNof(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Yes, No, or Cancel?": the texts joined as they stand; 1 Yes, 0 No, 2 Cancel or closed.
int AskYesNoCancel(const char* text1, const char* text2);
// "If you want to...": the operation conflicts with sequences; 1 for OK, 2 otherwise.
int AskConvertSequencesToKeys(const char* operation);

void ShowOpenGLInfo(const char* vendor, const char* renderer, const char* version, const char* extensions);
void ShowSystemInfo(const char* vendor, const char* renderer, const char* version);

// The caption ShowMessage would use now.
const char* NoticeCaption();
