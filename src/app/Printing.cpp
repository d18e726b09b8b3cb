#include "app/Printing.h"

#include "foundation/Messages.h"
#include "app/BaseDialog.h"
#include "app/DialogRunner.h"
#include "model/Bitmap.h"
#include "platform/Constants.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"

#include <algorithm>
#include <cstring>

PageSetupState thePageSetup;
PrintingState thePrinting;

namespace {

// The paper of a set-up that never learnt one becomes the locale's default.
void EnsurePaper(PageSetupState& setup)
{
    if (setup.paperWidth > 0 && setup.paperHeight > 0) return;
    plat::DefaultPaperSize(&setup.paperWidth, &setup.paperHeight);
}

plat::PageSetupData ToData(const PageSetupState& setup)
{
    plat::PageSetupData data;
    data.printer = setup.printer;
    std::copy(std::begin(setup.margins), std::end(setup.margins), data.margins);
    data.paperWidth = setup.paperWidth;
    data.paperHeight = setup.paperHeight;
    return data;
}

void FromData(PageSetupState& setup, const plat::PageSetupData& data)
{
    setup.printer = data.printer;
    std::copy(std::begin(data.margins), std::end(data.margins), setup.margins);
    setup.paperWidth = data.paperWidth;
    setup.paperHeight = data.paperHeight;
    // The printer's settings carry the paper the next print lays out on.
    if (setup.printer.paperWidth <= 0 || setup.printer.paperHeight <= 0) {
        setup.printer.paperWidth = setup.paperWidth;
        setup.printer.paperHeight = setup.paperHeight;
    }
}

// The image's rows copied into a picture the printer can take; false when the
// image's header or rows do not describe a whole picture.
bool CopyImageRows(const TBBitmap24& image, plat::MemoryBitmap& picture)
{
    if (!image.header || image.width < 1 || image.height < 1) return false;
    if (image.bitsPerPixel != 24 && image.bitsPerPixel != 32) return false;
    const size_t rowSize = image.RowSize();
    if (image.pixels.size() < rowSize * static_cast<size_t>(image.height)) return false;
    plat::PixelRows rows = picture.Rows();
    if (rows.width != image.width || rows.height != image.height) return false;
    const int step = image.bitsPerPixel / 8;
    for (int y = 0; y < image.height; y++) {
        const uint8_t* from = image.Row(y);
        for (int x = 0; x < image.width; x++) std::memcpy(rows.At(x, y), from + x * step, 3);
    }
    return true;
}

} // namespace

void GetDefaultPageSetup()
{
    thePageSetup.setUp = true;
    plat::PageSetupData data = ToData(thePageSetup);
    if (plat::CurrentPrintService().DefaultPageSetup(&data)) FromData(thePageSetup, data);
    EnsurePaper(thePageSetup);
}

void RunPageSetup(plat::Window* owner)
{
    if (!thePageSetup.setUp) GetDefaultPageSetup();
    plat::PageSetupData data = ToData(thePageSetup);
    if (plat::CurrentPrintService().PageSetupDialog(owner, &data)) FromData(thePageSetup, data);
    EnsurePaper(thePageSetup);
}

PrintPlacement PlacePrintedImage(int w, int h, int screenDpiX, int screenDpiY, int printerDpiX, int printerDpiY,
                                 int pageW, int pageH)
{
    PrintPlacement p;
    if (screenDpiX <= 0 || screenDpiY <= 0 || printerDpiX <= 0 || printerDpiY <= 0) return p;
    // The picture keeps the size it has on the screen: printer pixels per
    // screen pixel, below 1 on a page coarser than the screen.
    p.scaleX = double(printerDpiX) / screenDpiX;
    p.scaleY = double(printerDpiY) / screenDpiY;
    if (w > 0 && h > 0) {
        const double fitX = (pageW - printerDpiX / 2) / (w * p.scaleX);
        const double fitY = (pageH - printerDpiY / 2) / (h * p.scaleY);
        if (fitX < 1.0 || fitY < 1.0) {
            const double shrink = std::max(0.0, std::min(fitX, fitY));
            p.scaleX *= shrink;
            p.scaleY *= shrink;
        }
        // Truncated, with room for the rounding of the shrink factor.
        p.width = static_cast<int>(w * p.scaleX + 1e-6);
        p.height = static_cast<int>(h * p.scaleY + 1e-6);
    }
    p.left = pageW / 2 - p.width / 2;
    p.top = pageH / 2 - p.height / 2;
    p.right = p.left + p.width;
    p.bottom = p.top + p.height;
    return p;
}

void ReportPrintError(const char* text) { ShowMessage(text); }

bool PrintAbortProc()
{
    plat::Message msg;
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
            // The request to end belongs to the main loop: hand it back and stop.
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            thePrinting.continuePrinting = false;
            break;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
    }
    return thePrinting.continuePrinting;
}

int32_t AbortPrintDialogProc(BaseDialog* dialog, WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) return 1;
    if (event->kind == WE_COMMAND) {
        plat::MessageBox(dialog ? GetDialogWindow(dialog) : nullptr, "Incoming", "WM_COMMAND", plat::MB_OK);
        thePrinting.continuePrinting = false;
        return 1;
    }
    return 0;
}

void PrintBitmap(plat::Window* owner, const TBBitmap24* image, bool framed)
{
    if (thePrinting.printing) return;  // one page at a time
    // 1-2. The set-up, then the print dialog.
    if (!thePageSetup.setUp) GetDefaultPageSetup();
    if (thePageSetup.printer.paperWidth <= 0 || thePageSetup.printer.paperHeight <= 0) {
        thePageSetup.printer.paperWidth = thePageSetup.paperWidth;
        thePageSetup.printer.paperHeight = thePageSetup.paperHeight;
    }
    plat::PrintRequest request;
    request.minPage = 1;
    request.maxPage = 4;
    request.copies = 1;
    std::unique_ptr<plat::PrintDevice> device =
        plat::CurrentPrintService().PrintDialog(owner, &thePageSetup.printer, request);
    if (!device) return;

    // 3.
    if (!device->CanCopyPictures()) {
        plat::MessageBox(owner, "Printer cannot display bitmaps.", "Device Error", plat::MB_OK);
        return;
    }

    // 4. Messages go on being handled while the page is sent; the owner
    // takes no new command meanwhile.
    thePrinting.printing = true;
    thePrinting.continuePrinting = true;
    device->abortProc = PrintAbortProc;
    const bool ownerEnabled = plat::IsWindow(owner) && plat::IsWindowEnabled(owner);
    if (ownerEnabled) plat::EnableWindow(owner, false);

    if (!device->StartDoc("Bitmap Printing Test")) {
        ReportPrintError("StartDoc");
    } else if (!device->StartPage()) {
        ReportPrintError("StartPage");
        device->AbortDoc();
    } else {
        // 7-8.
        const int W = device->PageWidth(), H = device->PageHeight();
        const int px = device->DpiX(), py = device->DpiY();
        if (image) {
            const PrintPlacement at =
                PlacePrintedImage(image->width, image->height, kScreenDpi, kScreenDpi, px, py, W, H);
            plat::MemoryBitmap picture(image->width, image->height, 24);
            if (!CopyImageRows(*image, picture)) ReportPrintError("Can't SetDIBits");
            else if (!device->StretchPicture(picture.Rows(), at.left, at.top, at.width, at.height))
                ReportPrintError("StretchBlt Failed");
            if (framed) {
                const int frame[] = {at.left, at.top, at.right, at.top, at.right, at.bottom, at.left, at.bottom,
                                     at.left, at.top};
                device->Polyline(frame, 5, std::max(1, px / 50), 0x000000);
            }
        }
        // 9-10.
        if (!device->EndPage()) {
            ReportPrintError("EndPage");
            device->AbortDoc();
        } else if (!device->EndDoc()) {
            ReportPrintError("EndDoc");
        }
    }

    // 11.
    if (ownerEnabled && plat::IsWindow(owner)) plat::EnableWindow(owner, true);
    device.reset();
    thePrinting.printing = false;
}
