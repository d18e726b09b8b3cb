// The text's property dialog ("EditTextCom", "Text Editor"): the common
// settings and the font: typeface (1001, shown only; "..." 1088 opens the
// font chooser), size in tenths of a point (1002), bold (1031), italic (1032)
// and "DefaultFont" (1033), which makes the font the project's default for
// new texts. Edited live; Cancel and Reset also put the project's default
// font back. The caller retypes the characters after OK.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

#include <string>

class Project;
class TextCom;

class TextComDialog : public BaseComRecDialog {
public:
    TextComDialog(Project* project, TextCom* text);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;
    bool HasMaterial() override { return false; }
    bool HasStatistics() override { return false; }
    // The project's default font is set and equals the dialog's font (the
    // typeface byte for byte).
    bool UsesDefaultFont() const;

    struct DefaultFont {
        bool valid = false, bold = false, italic = false;
        int32_t size = 0;
        std::string typeface;
    };

    Project* project;
    TextCom* text;
    int32_t size = 0, savedSize = 0;
    bool bold = false, savedBold = false;
    bool italic = false, savedItalic = false;
    std::string typeface, savedTypeface;
    bool usesDefault = false, savedUsesDefault = false;
    DefaultFont defaultAtOpening;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunTextComDialog(Project* project, TextCom* text);
