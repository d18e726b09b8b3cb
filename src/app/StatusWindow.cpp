/*
 * Paints the status bar and holds the texts, counters and progress it shows. The formatting
 * functions only store a text in the frame's status window; ShowStatusTexts also asks the frame to
 * redraw. Painting runs from left to right, each field starting just after the one before it, so a
 * widened counter pushes the version text along and the title gets the room that is left.
 */
#include "app/StatusWindow.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/WinEvent.h"
#include "draw/Draw3D.h"
#include "foundation/CommandIds.h"
#include "foundation/Math3D.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/Strings.h"
#include "foundation/Version.h"
#include "model/Project.h"
#include "foundation/FormatNumber.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>


const char* const kStatusVersionText = kProgramBuild;

namespace {

constexpr int kStatusFont = 5;

// A printf-style text of any length.
std::string FormatText(const char* format, va_list args)
{
    if (!format) return std::string();
    va_list again;
    // vsnprintf uses up the list it is given, so the second pass for a long text needs its own
    // copy.
    va_copy(again, args);
    char small[256];
    // The answer is the full length even when the text was cut: 255 bytes fit beside the closing
    // zero, 256 take the second pass.
    const int length = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (length < 0) {
        // A bad format: nothing to show.
    } else if (static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        // Drops the extra byte that held the closing zero.
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

StatusWindow* FrameStatus() { return theFrame ? theFrame->status() : nullptr; }

// The widths of "0:00" and "0:00 - 0:00" in the status font, measured once
// with a drawer that has the font and kept from then on.
int MeasuredOnce(Draw3D* context, int* kept, const char* sample)
{
    // The status font must be selected by now, as the width is kept for later paints. A width of 0
    // does not count as measured and is taken again next time.
    if (*kept <= 0) *kept = context->GetTextExtent(sample);
    return std::max(*kept, 0);
}

int FramesPerSecond() { return CurrentProject ? CurrentProject->frameRate : ProjectSettings.frameRate; }

std::string FrameText(int32_t frame)
{
    if (theSettings.showFrameInSeconds) return FormatFrameTime(frame, 3, FramesPerSecond());
    return std::to_string(frame);
}

std::string RangeText(int32_t start, int32_t end)
{
    if (theSettings.showFrameInSeconds)
        return FormatFrameTime(start, 3, FramesPerSecond()) + " - " + FormatFrameTime(end, 3, FramesPerSecond());
    // Padded to three places, so short numbers keep the text's length: 7 and 12 take as many
    // characters as 107 and 112.
    char text[64];
    std::snprintf(text, sizeof text, "%3d - %3d", static_cast<int>(start), static_cast<int>(end));
    return text;
}

} // namespace

StatusWindow::StatusWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "StatusWindow";
    fixedHeight = true;
}

void StatusWindow::Draw(Draw3D* context, int) { DrawContents(context, nullptr); }

int32_t StatusWindow::KxWinProc(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_COMMAND:
        // This command ends here; other commands go on to the base class.
        if (event->code == CMD_VIEW_FRAME) return 1;
        break;
    case WE_BUTTON_DOWN:
    case WE_DOUBLE_CLICK:
    case WE_BUTTON_UP: return 1;
    case WE_MOUSE_MOVE:
        TellFrameOfPointer(event->code, static_cast<int32_t>(event->extra));
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}

std::string StatusWindow::VersionText()
{
    // The developer counters that are not 0 replace the version text.
    const DebugCounters& n = theDebugCounters;
    // Only the first counter takes the place of the version text; the other three are appended to
    // whichever of the two stands there.
    std::string text = n.a ? "A=" + std::to_string(n.a) + " " : std::string(kStatusVersionText) + " ";
    if (n.b) text += "B=" + std::to_string(n.b) + " ";
    if (n.c) text += "C=" + std::to_string(n.c) + " ";
    if (n.d) text += "D=" + std::to_string(n.d) + " ";
    return text;
}

std::string StatusWindow::FitText(Draw3D* context, const std::string& text, int width)
{
    // No room gives an empty text, which the painting code then skips.
    if (!context || width <= 0) return std::string();
    if (context->GetTextExtent(text.c_str()) <= width) return text;
    // The longest head that fits, found by halving; cut between characters,
    // never inside one.
    size_t low = 0, high = text.size();
    while (low < high) {
        // Rounded up so that the loop ends: with low 3 and high 4 the middle is 4 and either
        // outcome closes the gap, while a middle of 3 could repeat for ever.
        const size_t mid = (low + high + 1) / 2;
        if (context->GetTextExtent(text.substr(0, mid).c_str()) <= width) low = mid;
        else high = mid - 1;
    }
    while (low > 0 && low < text.size() && (static_cast<unsigned char>(text[low]) & 0xC0) == 0x80) low--;
    return text.substr(0, low);
}

void StatusWindow::DrawContents(Draw3D* context, const plat::Rect* clip)
{
    if (!context) return;
    const int width = right - left;
    const int height = top - bottom;
    // The clip rectangle counts y up like the window (its "top" is the lower edge).
    if (clip && (clip->right <= 0 || clip->left >= width || clip->bottom >= height || clip->top <= 0 ||
                 clip->left >= clip->right || clip->bottom >= clip->top))
        return;
    const int ox = left, oy = bottom;
    auto colour = [context](int entry) { context->SetColourRGB(GuiColor(entry)); };
    auto fill = [&](int x0, int y0, int x1, int y1) { context->FillRect2D(ox + x0, oy + y0, ox + x1, oy + y1); };
    auto text = [&](int x, const std::string& s) {
        if (s.empty()) return;
        context->SetRasterPos2D(ox + x, oy + 4);
        context->DrawText(s.c_str());
    };
    auto box = [&](int l, int r) {
        // The upper and left edges take this colour, the lower and right ones the other; in a flat
        // scheme both are the same.
        colour(GuiColor(GC_FLAG_FLAT) != 0 ? GC_OUTLINE_PRESSED : GC_OUTLINE);
        context->MoveTo2D(ox + r, oy + height - 3);
        context->LineTo2D(ox + l, oy + height - 3);
        context->LineTo2D(ox + l, oy + 1);
        colour(GC_OUTLINE_PRESSED);
        context->MoveTo2D(ox + l, oy + 1);
        context->LineTo2D(ox + r, oy + 1);
        context->LineTo2D(ox + r, oy + height - 3);
    };
    auto extent = [context](const std::string& s) { return context->GetTextExtent(s.c_str()); };

    colour(GC_PANE);
    fill(0, 0, width, height);
    context->SelectFont(kStatusFont);

    // Left field.
    int l = 2, r = width / 3;
    box(l, r);
    colour(GC_STATUS_TEXT);
    text(5, FitText(context, leftText, r - 5 - 2));

    // Second field: the right text or the progress bar.
    l = width / 3 + 3;
    // At width 900 the left field ends at 300 and this one runs from 303 to 528.
    r = l + width / 4;
    box(l, r);
    if (!progressShown) {
        colour(GC_STATUS_TEXT);
        text(l + 3, FitText(context, rightText, r - (l + 3) - 2));
    } else {
        // Percent to pixels, multiplied in 64 bits so that the product cannot overflow: 50 in a
        // field from 303 to 528 gives 112 + 303 = 415.
        const int p = static_cast<int>(static_cast<int64_t>(progress) * (r - l) / 100) + l;
        // The fill starts one pixel inside the box, so below l + 2 there is nothing to paint.
        // Progress above 100 is cut at the right edge.
        if (p >= l + 2) {
            context->SetColourRGB(0);
            fill(l + 1, 2, std::min(p, r), height - 3);
        }
        if (p < r) {
            colour(GC_PANE);
            fill(std::max(p, l + 1), 2, r, height - 3);
        }
    }

    // Frame and range fields, widened for a text longer than their sample.
    auto counterField = [&](int* kept, const char* sample, bool shown, const std::string& value) {
        // Starts from the r the previous field left behind, so the order of the calls is the order
        // on screen.
        l = r + 3;
        r = l + 6 + MeasuredOnce(context, kept, sample);
        int w = 0;
        if (shown) {
            w = extent(value);
            // A 28-pixel sample makes a box 34 wide; a 40-pixel value widens it to 46, which keeps
            // 3 pixels free on either side. Shorter values stand against the right edge.
            if (w > r - l - 6) r = l + 6 + w;
        }
        box(l, r);
        if (shown) {
            colour(GC_STATUS_TEXT);
            text(r - w - 3, value);
        }
    };
    counterField(&frameSampleWidth, "0:00", frameShown, frameShown ? FrameText(frame) : std::string());
    counterField(&rangeSampleWidth, "0:00 - 0:00", rangeShown,
                 rangeShown ? RangeText(rangeStart, rangeEnd) : std::string());

    // The version text, or the debug counters in its place.
    int x = r + 10;
    std::string version = VersionText();
    // Cut before it is drawn and measured, so x ends where the drawn text does.
    if (version.size() > 127) version.resize(127);
    colour(GC_TEXT);
    text(x, version);
    x += extent(version);

    // The document's title at the right edge, never over the version text.
    if (!title.empty()) {
        // Keeps 8 pixels free at the right but starts at least 10 past the version text. At width
        // 900 a 100-pixel title starts at 792; with the version text ending at 850 it starts at
        // 860 and is cut to fit 38 pixels.
        const int xt = std::max(width - extent(title) - 8, x + 10);
        colour(GC_STATUS_TEXT);
        text(xt, FitText(context, title, width - xt - 2));
    }
}

void ShowStatusTexts(const char* left, const char* right)
{
    if (!theFrame) return;
    if (StatusWindow* status = FrameStatus()) {
        // A null empties the field; it does not keep the old text.
        status->leftText = left ? left : "";
        status->rightText = right ? right : "";
    }
    theFrame->DrawStatusWindow();
}

// Stores the text without redrawing. The answer is the length of the whole formatted text, even
// when there is no status window to take it.
int SetStatusLeftText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    if (StatusWindow* status = FrameStatus()) status->leftText = text;
    return static_cast<int>(text.size());
}

int SetStatusRightText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    if (StatusWindow* status = FrameStatus()) status->rightText = text;
    return static_cast<int>(text.size());
}

// Replaces the right text, which appears at the next paint unless the progress bar occupies that
// field.
void ShowStatusPoint(const char* label, float x, float y, float z)
{
    const std::string a = FormatNumber(4, x), b = FormatNumber(4, y), c = FormatNumber(4, z);
    if (label) SetStatusRightText("%s: (%s, %s, %s)", label, a.c_str(), b.c_str(), c.c_str());
    else SetStatusRightText("(%s, %s, %s)", a.c_str(), b.c_str(), c.c_str());
}

void ShowStatusOrientation(const Quaternion& rotation)
{
    // Borrows the point display, so the angles appear as three numbers in parentheses after the
    // label.
    float ax = 0, ay = 0, az = 0;
    rotation.ToAnglesZXY(ax, ay, az);
    ShowStatusPoint("Orientation", ax, ay, az);
}
