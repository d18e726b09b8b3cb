/*
 * Lets the user choose the paper, its orientation and the margins of a print, working on a copy of
 * the page set-up. Run copies the caller's state into a dialog, whose HandleEvent gives
 * HandleFormEvent one function that fills the controls from the copy and one that reads them back.
 * The copy reaches the caller's state only when the dialog ends with 1. Lengths are held in
 * thousandths of an inch and shown in inches. Orientation has no field of its own: it is landscape
 * when the width exceeds the height.
 */
#include "dialogs/PageSetupDialog.h"

#include "app/DialogRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// Width must not exceed height in an entry, because FindPaperSize compares the shorter side with
// width. Read uses the list's row number as an index here, so Fill has to add the names in this
// order.
const PaperSize kPaperSizes[] = {
    {"Letter (8.5 x 11 in)", 8500, 11000},     {"Legal (8.5 x 14 in)", 8500, 14000},
    {"Executive (7.25 x 10.5 in)", 7250, 10500}, {"Tabloid (11 x 17 in)", 11000, 17000},
    {"A3 (297 x 420 mm)", 11693, 16535},        {"A4 (210 x 297 mm)", 8268, 11693},
    {"A5 (148 x 210 mm)", 5827, 8268},
};
const int kPaperSizeCount = static_cast<int>(sizeof kPaperSizes / sizeof kPaperSizes[0]);

int FindPaperSize(int32_t width, int32_t height)
{
    // Sorting the sides makes the match ignore orientation: 11693 x 8268 becomes 8268 x 11693 and
    // finds A4 at index 5.
    const int32_t shorter = std::min(width, height), longer = std::max(width, height);
    for (int i = 0; i < kPaperSizeCount; i++)
        // Within a hundredth of an inch: sizes in millimetres are rounded.
        if (std::abs(kPaperSizes[i].width - shorter) <= 10 && std::abs(kPaperSizes[i].height - longer) <= 10) return i;
    return -1;
}

PageSetupDialog::PageSetupDialog(const PageSetupState& start) : BaseDialog("PageSetup"), setup(start)
{
    SetPositionGroup(theDialogPositions.general);
}

void PageSetupDialog::Fill() const
{
    ResetComboBox(kPaperList);
    for (int i = 0; i < kPaperSizeCount; i++) AddComboString(kPaperList, kPaperSizes[i].name);
    const int known = FindPaperSize(setup.paperWidth, setup.paperHeight);
    if (known >= 0) {
        SetComboSelection(kPaperList, known);
    } else {
        char other[96];
        std::snprintf(other, sizeof other, "Other (%.2f x %.2f in)", std::min(setup.paperWidth, setup.paperHeight) / 1000.0,
                      std::max(setup.paperWidth, setup.paperHeight) / 1000.0);
        SetComboSelection(kPaperList, AddComboString(kPaperList, other));
    }
    // Square paper counts as portrait.
    const bool landscape = setup.paperWidth > setup.paperHeight;
    SetCheck(kPortrait, !landscape);
    SetCheck(kLandscape, landscape);
    const int fields[4] = {kLeft, kTop, kRight, kBottom};
    for (int i = 0; i < 4; i++) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", setup.margins[i] / 1000.0);
        SetControlText(fields[i], text);
    }
    const std::string printer = setup.printer.printer.empty() ? std::string("None: prints to a file")
                                                              : setup.printer.printer;
    SetControlText(kPrinter, printer.c_str());
}

bool PageSetupDialog::Read()
{
    const int row = GetComboSelection(kPaperList);
    int32_t shorter = std::min(setup.paperWidth, setup.paperHeight);
    int32_t longer = std::max(setup.paperWidth, setup.paperHeight);
    // The "Other" row lies past the table, and no selection is negative; both keep the present
    // size, though its orientation may still change.
    if (row >= 0 && row < kPaperSizeCount) {
        shorter = kPaperSizes[row].width;
        longer = kPaperSizes[row].height;
    }
    const bool landscape = IsChecked(kLandscape);
    const int32_t width = landscape ? longer : shorter, height = landscape ? shorter : longer;

    // Each margin leaves at least a tenth of the paper between the two.
    struct Field {
        int id;
        const char* label;
        int32_t across;
    } fields[4] = {
        {kLeft, "Left margin", width}, {kTop, "Top margin", height},
        {kRight, "Right margin", width}, {kBottom, "Bottom margin", height},
    };
    int32_t margins[4];
    for (int i = 0; i < 4; i++) {
        double inches = 0.0;
        // For paper 8500 wide the limit is 8500 * 0.45 / 1000 = 3.825 inches, so two such margins
        // take 7.65 and leave 0.85.
        const float largest = static_cast<float>(fields[i].across * 0.45 / 1000.0);
        if (ReadFloatChecked(fields[i].id, &inches, true, fields[i].label, 0.0f, largest) != 0) return false;
        margins[i] = static_cast<int32_t>(inches * 1000.0 + 0.5);
    }
    // Nothing is stored until the four margins have been accepted, so a refused read leaves setup
    // as it was.
    setup.paperWidth = width;
    setup.paperHeight = height;
    std::copy(std::begin(margins), std::end(margins), setup.margins);
    return true;
}

int32_t PageSetupDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); }, kPaperList);
}

namespace {

class PageSetupDialogs : public PageSetupDialogRunner {
public:
    bool Run(plat::Window* owner, PageSetupState* state) override
    {
        if (!state) return false;
        PageSetupDialog dialog(*state);
        if (RunDialog(&dialog, owner) != 1) return false;
        *state = dialog.setup;
        return true;
    }
};

PageSetupDialogs thePageSetupDialogs;

} // namespace

void InstallPageSetupDialog() { thePageSetupDialog.Install(&thePageSetupDialogs); }
