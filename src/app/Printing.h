// Printing one picture on one page: the program-wide page set-up and
// PrintBitmap, which prints an image at the size it has on the screen, shrunk
// when it does not fit the page, centred, and optionally framed by a thin
// black line. The printer itself is the platform's print service.
#pragma once

#include "app/WinEvent.h"
#include "foundation/Installed.h"
#include "platform/Print.h"

#include <cstdint>

class BaseDialog;
class TBBitmap24;

// The page set-up, handed back to the page set-up dialog; printing an image
// uses none of its margins. The paper is as the sheet lies: a landscape page
// is wider than high. What the user chose in the dialog is kept in the
// settings and is where the next run starts.
struct PageSetupState {
    plat::PrinterSettings printer;              // none until a set-up or print chose one
    int32_t margins[4] = {500, 500, 500, 500};  // left, top, right, bottom, in thousandths of an inch
    int32_t paperWidth = 0;                     // thousandths of an inch
    int32_t paperHeight = 0;
    bool setUp = false;                         // a page set-up (shown or default) was done
};
extern PageSetupState thePageSetup;

// The state of the page being printed.
struct PrintingState {
    bool continuePrinting = false;
    bool printing = false;
    plat::Window* abortDialog = nullptr;  // the abort box, while a page is sent
};
extern PrintingState thePrinting;

// The page set-up dialog (the dialogs install it; the base shows nothing
// and answers Cancel).
class PageSetupDialogRunner {
public:
    virtual ~PageSetupDialogRunner() = default;
    // Shows the dialog owned by the window, starting from *setup; true on OK
    // with the paper and margins of *setup changed.
    virtual bool Run(plat::Window* owner, PageSetupState* setup)
    {
        (void)owner;
        (void)setup;
        return false;
    }
};
extern Installed<PageSetupDialogRunner> thePageSetupDialog;

// The settings key the chosen paper and margins are kept under.
constexpr const char* kPageSetupKey = "Software\\Tarnwick\\Kestrix\\Page Setup";
// What the user is told when there is nothing to print.
constexpr const char* kNothingToPrint = "There is no picture to print. Render one first.";

// The screen's resolution the picture's on-screen size is measured in.
constexpr int kScreenDpi = 96;

// The default printer's set-up without a dialog, then the paper and margins
// the settings keep from an earlier page set-up. The set-up flag is set
// whatever happens. Without a printer the paper stays what it was, or becomes
// the locale's default paper when it was never known, so that nothing later
// measures a page of size 0.
void GetDefaultPageSetup();
// The page set-up dialog, owned by the window; the default set-up first when
// none was done. On OK the paper and margins are kept, in the settings too.
void RunPageSetup(plat::Window* owner);

// Where an image of w by h screen pixels lands on a page of pageW by pageH
// printer pixels: printer pixels per screen pixel (printer over screen
// resolution), shrunk when the image does not fit the page less half an
// inch; then the printed size and the centred rectangle.
struct PrintPlacement {
    double scaleX = 1.0, scaleY = 1.0;
    int width = 0, height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};
PrintPlacement PlacePrintedImage(int w, int h, int screenDpiX, int screenDpiY, int printerDpiX, int printerDpiY,
                                 int pageW, int pageH);

// Prints the image on one page after the print dialog. Without a picture
// (nothing rendered) the user is told so and nothing is printed. Cancel in
// the print dialog prints nothing and says nothing; Cancel in the abort box
// shown while the page is sent stops the job, and nothing is printed.
void PrintBitmap(plat::Window* owner, const TBBitmap24* image, bool framed);

// A notice naming the printing step that failed.
void ReportPrintError(const char* text);
// Serves the abort box, then handles every waiting message, so windows
// repaint while a page is sent; answers whether printing may go on.
bool PrintAbortProc();
// The abort dialog "ABORTPRINTDLG1": its Cancel stops the job.
int32_t AbortPrintDialogProc(BaseDialog* dialog, WinEvent* event);
