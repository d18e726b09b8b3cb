#include "app/Printing.h"

#include "foundation/Messages.h"
#include "app/BaseDialog.h"
#include "app/DialogRunner.h"
#include "model/Bitmap.h"
#include "platform/Constants.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <cstring>

PageSetupState thePageSetup;
PrintingState thePrinting;
Installed<PageSetupDialogRunner> thePageSetupDialog;

namespace {

// The names of the kept page set-up, in thousandths of an inch.
constexpr const char* kPaperWidthName = "Paper Width";
constexpr const char* kPaperHeightName = "Paper Height";
constexpr const char* kMarginNames[4] = {"Left Margin", "Top Margin", "Right Margin", "Bottom Margin"};
// Nothing larger than a metre and a half of paper is believed.
constexpr uint32_t kLargestPaper = 60000;

// The paper and margins an earlier page set-up kept; values that are missing
// or make no page are passed over.
void ReadKeptPageSetup(PageSetupState& setup)
{
    plat::SettingsKey key;
    if (!key.Open(kPageSetupKey, false)) return;
    const auto number = [&key](const char* name, uint32_t* value) {
        const plat::SettingValue v = key.Query(name);
        if (v.kind != plat::SETTING_NUMBER) return false;
        *value = v.number;
        return true;
    };
    uint32_t w = 0, h = 0;
    if (number(kPaperWidthName, &w) && number(kPaperHeightName, &h) && w > 0 && h > 0 && w <= kLargestPaper &&
        h <= kLargestPaper) {
        setup.paperWidth = static_cast<int32_t>(w);
        setup.paperHeight = static_cast<int32_t>(h);
    }
    uint32_t margins[4];
    bool all = true;
    for (int i = 0; i < 4; i++) all = all && number(kMarginNames[i], &margins[i]);
    if (!all) return;
    const uint64_t across = setup.paperWidth > 0 ? static_cast<uint64_t>(setup.paperWidth) : kLargestPaper;
    const uint64_t down = setup.paperHeight > 0 ? static_cast<uint64_t>(setup.paperHeight) : kLargestPaper;
    if (uint64_t{margins[0]} + margins[2] >= across || uint64_t{margins[1]} + margins[3] >= down) return;
    for (int i = 0; i < 4; i++) setup.margins[i] = static_cast<int32_t>(margins[i]);
}

void KeepPageSetup(const PageSetupState& setup)
{
    plat::SettingsKey key;
    if (!key.Open(kPageSetupKey, true)) return;
    key.SetNumber(kPaperWidthName, static_cast<uint32_t>(std::max(0, setup.paperWidth)));
    key.SetNumber(kPaperHeightName, static_cast<uint32_t>(std::max(0, setup.paperHeight)));
    for (int i = 0; i < 4; i++) key.SetNumber(kMarginNames[i], static_cast<uint32_t>(std::max(0, setup.margins[i])));
    key.Close();
}

// The abort box's window procedure: its messages as events for AbortPrintDialogProc.
plat::LRESULT AbortBoxProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    WinEvent event;
    event.Translate(0, window, message, wParam, lParam);
    return AbortPrintDialogProc(nullptr, &event);
}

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
    // What the user chose before wins over the printer's defaults.
    const int32_t printerWidth = thePageSetup.paperWidth, printerHeight = thePageSetup.paperHeight;
    ReadKeptPageSetup(thePageSetup);
    EnsurePaper(thePageSetup);
    if (thePageSetup.paperWidth != printerWidth || thePageSetup.paperHeight != printerHeight) {
        thePageSetup.printer.paperWidth = thePageSetup.paperWidth;
        thePageSetup.printer.paperHeight = thePageSetup.paperHeight;
    }
}

void RunPageSetup(plat::Window* owner)
{
    if (!thePageSetup.setUp) GetDefaultPageSetup();
    PageSetupState chosen = thePageSetup;
    if (!thePageSetupDialog->Run(owner, &chosen)) return;
    if (chosen.paperWidth <= 0 || chosen.paperHeight <= 0) return;
    std::copy(std::begin(chosen.margins), std::end(chosen.margins), thePageSetup.margins);
    thePageSetup.paperWidth = chosen.paperWidth;
    thePageSetup.paperHeight = chosen.paperHeight;
    // The next print lays out on the paper chosen.
    thePageSetup.printer.paperWidth = chosen.paperWidth;
    thePageSetup.printer.paperHeight = chosen.paperHeight;
    KeepPageSetup(thePageSetup);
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
    // What the user did to the abort box first: its Cancel stops the job.
    if (thePrinting.abortDialog) plat::ServeModelessDialog(thePrinting.abortDialog);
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
    if (thePrinting.abortDialog) plat::ServeModelessDialog(thePrinting.abortDialog);
    return thePrinting.continuePrinting;
}

int32_t AbortPrintDialogProc(BaseDialog* dialog, WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) return 1;
    if (event->kind == WE_COMMAND) {
        plat::Window* box = dialog ? GetDialogWindow(dialog) : thePrinting.abortDialog;
        plat::MessageBox(box, "Incoming", "WM_COMMAND", plat::MB_OK);
        thePrinting.continuePrinting = false;
        return 1;
    }
    return 0;
}

void PrintBitmap(plat::Window* owner, const TBBitmap24* image, bool framed)
{
    if (thePrinting.printing) return;  // one page at a time
    // Nothing rendered: an empty page would be printed without a word.
    if (!image || image->width < 1 || image->height < 1 || image->pixels.empty()) {
        ShowMessage(kNothingToPrint);
        return;
    }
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

    // 4. Messages go on being handled while the page is sent, the abort box
    // among them; the owner takes no new command meanwhile.
    thePrinting.printing = true;
    thePrinting.continuePrinting = true;
    device->abortProc = PrintAbortProc;
    thePrinting.abortDialog = plat::CreateModelessDialog("ABORTPRINTDLG1", owner, AbortBoxProc);
    const bool ownerEnabled = plat::IsWindow(owner) && plat::IsWindowEnabled(owner);
    if (ownerEnabled) plat::EnableWindow(owner, false);
    // A Cancel in the abort box ends the job quietly: what failed after it
    // failed because of it.
    const auto report = [](const char* step) {
        if (thePrinting.continuePrinting) ReportPrintError(step);
    };

    if (!PrintAbortProc()) {
        // Cancelled before anything was sent.
    } else if (!device->StartDoc("Bitmap Printing Test")) {
        report("StartDoc");
    } else if (!device->StartPage()) {
        report("StartPage");
        device->AbortDoc();
    } else {
        // 7-8.
        const int W = device->PageWidth(), H = device->PageHeight();
        const int px = device->DpiX(), py = device->DpiY();
        const PrintPlacement at = PlacePrintedImage(image->width, image->height, kScreenDpi, kScreenDpi, px, py, W, H);
        plat::MemoryBitmap picture(image->width, image->height, 24);
        if (!CopyImageRows(*image, picture)) report("Can't SetDIBits");
        else if (!device->StretchPicture(picture.Rows(), at.left, at.top, at.width, at.height))
            report("StretchBlt Failed");
        if (framed && thePrinting.continuePrinting) {
            const int frame[] = {at.left, at.top, at.right, at.top, at.right, at.bottom, at.left, at.bottom,
                                 at.left, at.top};
            device->Polyline(frame, 5, std::max(1, px / 50), 0x000000);
        }
        // 9-10; the last chance to cancel is before the page goes out.
        if (!PrintAbortProc()) {
            device->AbortDoc();
        } else if (!device->EndPage()) {
            report("EndPage");
            device->AbortDoc();
        } else if (!device->EndDoc()) {
            report("EndDoc");
        }
    }

    // 11.
    if (ownerEnabled && plat::IsWindow(owner)) plat::EnableWindow(owner, true);
    if (thePrinting.abortDialog) plat::DestroyModelessDialog(thePrinting.abortDialog);
    thePrinting.abortDialog = nullptr;
    device.reset();
    thePrinting.printing = false;
}
