// Printing one picture on one page: the program-wide page set-up and
// PrintBitmap, which prints an image at the size it has on the screen, shrunk
// when it does not fit the page, centred, and optionally framed by a thin
// black line. The printer itself is the platform's print service.
#pragma once

#include "app/WinEvent.h"
#include "platform/Print.h"

#include <cstdint>

class BaseDialog;
class TBBitmap24;

// The page set-up, kept for the run and handed back to the page set-up
// dialog; printing an image uses none of its margins or paper.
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
};
extern PrintingState thePrinting;

// The screen's resolution the picture's on-screen size is measured in.
constexpr int kScreenDpi = 96;

// The default printer's set-up without a dialog. The set-up flag is set
// whatever happens. Without a printer the paper stays what it was, or becomes
// the locale's default paper when it was never known, so that nothing later
// measures a page of size 0.
void GetDefaultPageSetup();
// The page set-up dialog, owned by the window; the default set-up first when
// none was done.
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

// Prints the image on one page after the print dialog (a null image prints an
// empty page). Cancel in the dialog prints nothing and says nothing.
void PrintBitmap(plat::Window* owner, const TBBitmap24* image, bool framed);

// A notice naming the printing step that failed.
void ReportPrintError(const char* text);
// Handles every waiting message, so windows repaint while a page is sent;
// answers whether printing may go on.
bool PrintAbortProc();
// The abort dialog "ABORTPRINTDLG1": its Cancel stops the job.
int32_t AbortPrintDialogProc(BaseDialog* dialog, WinEvent* event);
