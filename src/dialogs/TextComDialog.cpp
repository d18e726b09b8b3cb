/*
 * Holds a text's font in fields of its own and carries changes from the controls to the text while
 * the dialog is open. A change of style, typeface or size updates the fields, compares them with
 * the project's default font, writes them to the text and redraws. The default font box writes to
 * the project instead of the text. Copies of the fields and of the project's default let these
 * edits be taken back.
 */
#include "dialogs/TextComDialog.h"

#include "model/GlyphOutlines.h"
#include "foundation/Messages.h"
#include "model/Project.h"
#include "model/TextCom.h"

TextComDialog::TextComDialog(Project* p, TextCom* t) : BaseComRecDialog("EditTextCom"), project(p), text(t)
{
    component = t;
}

bool TextComDialog::UsesDefaultFont() const
{
    // The flag is tested first: while it is off, font values left in the project cannot make the
    // box look ticked.
    return project && project->defaultFontSet && project->bold == bold && project->italic == italic &&
           project->fontSize == size && project->typeface == typeface;
}

void TextComDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    bold = text->bold != 0;
    italic = text->italic != 0;
    size = text->size;
    typeface = text->typeface;
    if (project) {
        defaultAtOpening.valid = project->defaultFontSet;
        defaultAtOpening.bold = project->bold;
        defaultAtOpening.italic = project->italic;
        defaultAtOpening.size = project->fontSize;
        defaultAtOpening.typeface = project->typeface;
    }
    usesDefault = UsesDefaultFont();
}

void TextComDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedSize = size;
    savedBold = bold;
    savedItalic = italic;
    savedTypeface = typeface;
    savedUsesDefault = usesDefault;
}

void TextComDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    size = savedSize;
    bold = savedBold;
    italic = savedItalic;
    typeface = savedTypeface;
    usesDefault = savedUsesDefault;
    if (project) {
        project->defaultFontSet = defaultAtOpening.valid;
        // With no default at opening only the flag goes back to off. Font values that the box
        // wrote into the project stay there, but UsesDefaultFont ignores them while the flag is
        // off.
        if (defaultAtOpening.valid) {
            project->bold = defaultAtOpening.bold;
            project->italic = defaultAtOpening.italic;
            project->fontSize = defaultAtOpening.size;
            project->SetDefaultFontName(defaultAtOpening.typeface.c_str());
        }
    }
}

void TextComDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    usesDefault = UsesDefaultFont();
    SetCheck(1031, bold);
    SetCheck(1032, italic);
    SetCheck(1033, usesDefault);
    SetControlText(1001, typeface.c_str());
    SetIntText(1002, size);
}

bool TextComDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    bool ok = true;
    // Shown also by the quiet read at opening: a stored size below 10 is told.
    if (ReadInteger(1002, &size) != 0 || size < 10) {
        ShowMessage("Size must be >= 10");
        ok = false;
    }
    // The boxes are read even after a bad size, so one refused field does not leave the others
    // stale.
    bold = IsChecked(1031);
    italic = IsChecked(1032);
    usesDefault = IsChecked(1033);
    return ok;
}

void TextComDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    text->bold = bold ? 1 : 0;
    text->italic = italic ? 1 : 0;
    text->size = size;
    text->typeface = typeface;
    // Retypes every character in the new font.
    text->SetString(text->GetString());
}

int32_t TextComDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // The default box follows from the font: if the dialog's font equals a bold default, unticking
    // bold unticks 1033 too, while the project's default itself stays set.
    if (event->kind == WE_COMMAND && (event->code == 1031 || event->code == 1032)) {
        bold = IsChecked(1031);
        italic = IsChecked(1032);
        usesDefault = UsesDefaultFont();
        SetCheck(1033, usesDefault);
        ApplyToComRec();
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_COMMAND && event->code == 1033) {
        usesDefault = IsChecked(1033);
        // Ticking copies the dialog's font to the project; unticking clears only the flag. The
        // text's own font does not change, so it is not applied again.
        if (project) {
            project->defaultFontSet = usesDefault;
            if (usesDefault) {
                project->bold = bold;
                project->italic = italic;
                project->fontSize = size;
                project->SetDefaultFontName(typeface.c_str());
            }
        }
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_COMMAND && event->code == 1088) {
        // The chooser works on copies, so the fields change only when it reports a choice.
        std::string face = typeface;
        int32_t chosenSize = size;
        bool chosenBold = bold, chosenItalic = italic;
        if (ChooseFontDialog(&face, &chosenSize, &chosenBold, &chosenItalic)) {
            typeface = face;
            size = chosenSize;
            bold = chosenBold;
            italic = chosenItalic;
            FillControls();
            ApplyToComRec();
            redrawPending = true;
        }
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && event->code == 1002) {
        int32_t number = 0;
        // An unreadable or unchanged number ends here, which spares the text a retyping when the
        // field is merely left.
        if (ReadInteger(1002, &number) != 0 || number == size) return 1;
        // The field keeps what was typed; the text takes at least 10.
        size = number < 10 ? 10 : number;
        // After typing 7 the text has size 10 but the field still shows 7, which ReadControls
        // refuses when it reads the field.
        usesDefault = UsesDefaultFont();
        SetCheck(1033, usesDefault);
        ApplyToComRec();
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunTextComDialog(Project* project, TextCom* text)
{
    TextComDialog dialog(project, text);
    return RunComRecDialog(dialog);
}
