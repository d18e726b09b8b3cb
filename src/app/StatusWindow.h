// The status line at the bottom of the frame. Documents, editors and file readers
// write its fields directly and ask the frame to redraw it.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>
#include <string>

class Draw3D;
struct Quaternion;

// The program's version as the status line shows it.
extern const char* const kStatusVersionText;

class StatusWindow : public WindowObject {
public:
    // The line's height in the frame.
    static constexpr int kHeight = 19;

    explicit StatusWindow(plat::Window* window = nullptr, TopLevelWindow* owner = nullptr);

    const char* GetClassName() const override { return "StatusWindow"; }
    void Draw(Draw3D* context, int flag) override;
    // Clicks do nothing here and the Frame command is swallowed; a move
    // lets the frame's splitters show their hover; the rest goes on as usual.
    int32_t KxWinProc(WinEvent* event) override;

    // Draws the fields, boxes and texts over the window's rectangle; with a
    // clip rectangle (window coordinates, y up) that misses the window,
    // nothing is drawn.
    void DrawContents(Draw3D* context, const plat::Rect* clip);

    std::string title;
    std::string leftText;
    std::string rightText;
    int32_t progress = 0;
    int32_t frame = 0;
    int32_t rangeStart = 0, rangeEnd = 0;
    bool progressShown = false;
    bool frameShown = false;
    bool rangeShown = false;
    // The widths of the frame and range samples, measured by this window's
    // first drawing (each window draws with its own font).
    int frameSampleWidth = 0;
    int rangeSampleWidth = 0;

    void SetLeftText(const char* text) { leftText = text ? text : ""; }
    void SetTitle(const std::string& text) { title = text; }

    // The version text with the debug counters, as drawn.
    static std::string VersionText();
    // The longest head of text (whole characters) that the drawer shows
    // within width pixels.
    static std::string FitText(Draw3D* context, const std::string& text, int width);
};

// Format a text into the left or right field of the frame's status window;
// the result is the number of characters formatted. Neither redraws. The
// texts are kept whole and cut to their field only where they are drawn.
int SetStatusLeftText(const char* format, ...) __attribute__((format(printf, 1, 2)));
int SetStatusRightText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Both texts at once, drawn at once: for steps that keep the program busy
// (loading a folder, rendering a thumbnail) and show where they are.
void ShowStatusTexts(const char* left, const char* right);
// The right text becomes "label: (x, y, z)", or "(x, y, z)" without a label.
void ShowStatusPoint(const char* label, float x, float y, float z);
// The rotation's angles as a point labelled "Orientation".
void ShowStatusOrientation(const Quaternion& rotation);
