/*
 * Builds the text of notices and questions, shows it in a platform message box and turns the
 * pressed button into a plain result. Each public function assembles its text directly, with Join
 * or with FormatV, and passes it to Box, the one place that calls the platform. The caption and
 * owner are looked up at each call through theFrameLink, which must therefore be set before the
 * first message.
 */
#include "foundation/Messages.h"

#include "foundation/FrameLink.h"
#include "foundation/OSLayer.h"
#include "platform/MessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

const char* const kNotice = "Just so you'd know...";
const char* const kStartup = "Initializion message...";
const char* const kIfYouWant = "If you want to...";

plat::Window* FrameHandle() { return theFrameLink->Window(); }

// A null part counts as empty but keeps its separator: "a", null, "b" gives "a", four line breaks,
// "b".
std::string Join(std::initializer_list<const char*> parts)
{
    std::string text;
    // A flag rather than a test for empty text, so that an empty first part is still followed by
    // its blank line.
    bool first = true;
    for (const char* part : parts) {
        if (!first) text += "\n\n";
        text += part ? part : "";
        first = false;
    }
    return text;
}

// Text beyond 4095 characters is cut, while count receives the length before cutting: a
// 5000-character result returns 4095 characters and a count of 5000. A null format gives empty
// text.
std::string FormatV(const char* format, va_list args, int* count)
{
    char buffer[4096];
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (count) *count = n;
    return buffer;
}

int Box(const std::string& text, const char* caption, uint32_t style, plat::Window* owner)
{
    return plat::MessageBox(owner, text.c_str(), caption, style);
}

} // namespace

const char* NoticeCaption() { return theFrameLink->Exists() ? kNotice : kStartup; }

int ShowMessage(const char* text) { return Box(text ? text : "", NoticeCaption(), plat::MB_OK, FrameHandle()); }

int ShowMessagef(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = 0;
    std::string text = FormatV(format, args, &count);
    va_end(args);
    // The finished text goes on as plain text, so percent signs that came from the arguments are
    // not interpreted again.
    ShowMessage(text.c_str());
    return count;
}

void ShowMessage2(const char* a, const char* b) { Box(Join({a, b}), kNotice, plat::MB_OK, FrameHandle()); }
void ShowMessage3(const char* a, const char* b, const char* c) { Box(Join({a, b, c}), kNotice, plat::MB_OK, FrameHandle()); }
void ShowMessage4(const char* a, const char* b, const char* c, const char* d)
{
    Box(Join({a, b, c, d}), kNotice, plat::MB_OK, FrameHandle());
}

int AskOKCancel(const char* text)
{
    // The owner of a confirmation comes from the OS layer's view of the focus.
    plat::Window* owner = FrameHandle();
    return Box(text ? text : "", kIfYouWant, plat::MB_OKCANCEL, owner) == plat::IDOK ? 1 : 2;
}

int AskOKCancel2(const char* a, const char* b)
{
    return Box(Join({a, b}), kIfYouWant, plat::MB_OKCANCEL, FrameHandle()) == plat::IDOK ? 1 : 2;
}

bool AskYesNo(const char* text1, const char* text2)
{
    std::string text = text1 ? text1 : "";
    // Join is used only when there is a second text; otherwise the question would end in a blank
    // line.
    if (text2 && *text2) text = Join({text1, text2});
    return Box(text, "Yes or No?", plat::MB_YESNO, FrameHandle()) == plat::IDYES;
}

bool AskYesNof(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args, nullptr);
    va_end(args);
    return AskYesNo(text.c_str(), "");
}

int AskYesNoCancel(const char* text1, const char* text2)
{
    std::string text = std::string(text1 ? text1 : "") + (text2 ? text2 : "");
    switch (Box(text, "Yes, No, or Cancel?", plat::MB_YESNOCANCEL, FrameHandle())) {
    case plat::IDYES: return 1;
    case plat::IDNO: return 0;
    // Whatever is neither Yes nor No lands here, so an unexpected result never passes for an
    // answer.
    default: return 2;
    }
}

int AskConvertSequencesToKeys(const char* operation)
{
    const char* op = operation ? operation : "";
    char text[1024];
    // The operation appears twice, and a text over 1023 characters loses its end.
    std::snprintf(text, sizeof text,
                  "%s conflicts with one or more Sequences.\nDo you want to convert those Sequences into\nKeys and perform the %s?",
                  op, op);
    return Box(text, kIfYouWant, plat::MB_OKCANCEL, FrameHandle()) == plat::IDOK ? 1 : 2;
}

void ShowOpenGLInfo(const char* vendor, const char* renderer, const char* version, const char* extensions)
{
    std::string text = std::string("Vendor:  ") + (vendor ? vendor : "") + "\nRenderer:  " + (renderer ? renderer : "") +
                       "\nVersion:  " + (version ? version : "") + "\nExtensions:  " + (extensions ? extensions : "");
    Box(text, "OpenGL Information ...", plat::MB_OK, FrameHandle());
}

void ShowSystemInfo(const char* vendor, const char* renderer, const char* version)
{
    const char* os = "";
    // The pointer borrows the container's string, which has to stay unchanged until the text is
    // formatted below. Without a container the version stays empty.
    if (OScontainer* container = OS()) os = container->info->versionText.c_str();
    char text[16000];
    std::snprintf(text, sizeof text,
                  "OpenGL Vendor:   %s\nOpenGL Renderer: %s\nOpenGL Version:  %s\nOS Version:      %s\n\n",
                  vendor ? vendor : "", renderer ? renderer : "", version ? version : "", os);
    Box(text, "System Information ...", plat::MB_OK, FrameHandle());
}
