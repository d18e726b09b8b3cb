/*
 * Prints notices to standard error, with blank lines between the parts of a multi-part one, and
 * answers each question at once with a fixed button id: 1 for OK, 6 for Yes.
 */
#include "app/Messages.h"

#include <cstdarg>
#include <cstdio>

const char* NoticeCaption() { return "Initializion message..."; }
void ShowMessage(const char* text) { std::fprintf(stderr, "%s\n", text ? text : ""); }
void ShowMessage2(const char* a, const char* b) { std::fprintf(stderr, "%s\n\n%s\n", a, b); }
void ShowMessage4(const char* a, const char* b, const char* c, const char* d) { std::fprintf(stderr, "%s\n\n%s\n\n%s\n\n%s\n", a, b, c, d); }
void ShowMessagef(const char* format, ...)
{
    // vsnprintf cuts longer text to 4095 characters plus the terminator.
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    ShowMessage(buffer);
}
int AskOKCancel(const char*) { return 1; }
int AskYesNo(const char*) { return 6; }
int AskYesNoCancel(const char*) { return 6; }
