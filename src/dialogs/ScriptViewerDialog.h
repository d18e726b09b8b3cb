// "ScriptViewer": a script's text to read and edit in a resizable dialog.
// The text box keeps its margins as the dialog grows or shrinks; the three
// buttons keep their place at its bottom-left corner.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>
#include <string>

class ScriptViewerDialog : public BaseDialog {
public:
    explicit ScriptViewerDialog(const std::string& text);
    int32_t HandleEvent(WinEvent* event) override;
    void SetHeight(int32_t height) override;
    void SetWidth(int32_t width) override;

    // A control's rectangle in client pixels, y counted up from the bottom.
    struct Bounds {
        int left = 0, bottom = 0, right = 0, top = 0;
    };

    std::string given;
    std::string working;
    bool modified = false;
    int32_t initialHeight = 0, initialWidth = 0;
    Bounds edit, ok, reset, cancel;
    bool laidOut = false;  // the rectangles at opening are known

private:
    void Place(int control, const Bounds& b) const;
};

// The longest text the viewer takes, in characters.
constexpr size_t kScriptViewerMaxText = 65534;

// 1 when the user accepted a text that fits: *newText is the edited text and
// *modified whether it differs from the given one. 2 otherwise: *newText
// emptied and *modified false, or both untouched for a given text too long
// to show (the user is told).
int RunScriptViewerDialog(const std::string& text, std::string* newText, bool* modified);
