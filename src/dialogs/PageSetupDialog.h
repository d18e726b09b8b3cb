// The page set-up dialog ("PageSetup"): the paper a print is laid out on, its
// orientation and the margins, in inches, started from the program's page
// set-up and handed back on OK.
#pragma once

#include "app/BaseDialog.h"
#include "app/Printing.h"

#include <cstdint>

// A paper the dialog offers, upright, in thousandths of an inch.
struct PaperSize {
    const char* name;
    int32_t width;
    int32_t height;
};
// The papers offered, in the order the list shows them.
extern const PaperSize kPaperSizes[];
extern const int kPaperSizeCount;
// The offered paper of that size in either orientation; -1 when none is.
int FindPaperSize(int32_t width, int32_t height);

class PageSetupDialog : public BaseDialog {
public:
    // The controls.
    static constexpr int kPaperList = 1101, kPortrait = 1111, kLandscape = 1112;
    static constexpr int kLeft = 1121, kTop = 1122, kRight = 1123, kBottom = 1124;
    static constexpr int kPrinter = 1131;

    explicit PageSetupDialog(const PageSetupState& start);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    // The paper, orientation and margins read into setup; false (the field
    // focused, the user told) when a margin is no number or leaves no room.
    bool Read();

    PageSetupState setup;
};

// Installs the dialog as the program's page set-up; idempotent.
void InstallPageSetupDialog();
