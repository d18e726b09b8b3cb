// Printing: the default page set-up, the print dialog and the page device a print job
// draws on. A desktop with a printer prints through the toolkit's printer;
// where there is none, a print goes to a PDF or PostScript file the user names.
//
// Paper sizes and margins are in thousandths of an inch. A page device counts
// its own pixels (DpiX, DpiY per inch) from the top-left corner of the
// printable area, y downwards, as a printer's device context does.
#pragma once

#include "platform/Drawing2D.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The printer and its settings, kept between page set-up and print dialogs.
struct PrinterSettings {
    std::string printer;     // the printer's name; empty prints to a file
    std::string outputFile;  // the file a print to a file goes to (".pdf" PDF, else PostScript)
    int32_t paperWidth = 0;  // 0 until a set-up reported the paper
    int32_t paperHeight = 0;
};

struct PageSetupData {
    PrinterSettings printer;
    int32_t margins[4] = {500, 500, 500, 500};  // left, top, right, bottom
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
};

// The paper of the user's locale: A4 (8,268 by 11,693) where the locale's
// paper is A4, Letter (8,500 by 11,000) otherwise.
void DefaultPaperSize(int32_t* width, int32_t* height);

// What a print dialog starts from and asks for.
struct PrintRequest {
    int32_t minPage = 1, maxPage = 1;
    int32_t copies = 1;
};

// One print job's pages. Every drawing call answers false when it failed;
// the job can still be ended.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    // The printable area in device pixels.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    // Whether pictures can be copied onto the page at all.
    virtual bool CanCopyPictures() const { return true; }
    virtual bool StartDoc(const char* name) = 0;
    virtual bool StartPage() = 0;
    // The picture stretched to width by height pixels with its top-left at (x, y).
    virtual bool StretchPicture(const PixelRows& picture, int x, int y, int width, int height) = 0;
    // Lines through the points (x0, y0, x1, y1, ...) with a pen penWidth pixels
    // wide; colour 0x00BBGGRR.
    virtual bool Polyline(const int* xy, int count, int penWidth, uint32_t colour) = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Ends the job without printing what it holds.
    virtual void AbortDoc() {}
    // Asked between the parts of a page that take time: false stops the job.
    bool (*abortProc)() = nullptr;
};

// A device that writes the pages to a file: PDF when the name ends in ".pdf"
// (any case), PostScript otherwise, at 72 pixels an inch over the whole paper
// (the paper size given, the locale's when it is 0). The file replaces an
// existing one only once the document ends well.
std::unique_ptr<PrintDevice> NewFilePrintDevice(const std::string& path, int32_t paperWidth, int32_t paperHeight);

// The printing of a back end: the toolkit's printer on a desktop; tests
// install a double with InstallPrintService.
class PrintService {
public:
    virtual ~PrintService() = default;
    // The default printer's set-up without a dialog; false when there is no
    // printer (nothing is changed then).
    virtual bool DefaultPageSetup(PageSetupData* data);
    // The print dialog from *printer; the device of the job, or null when the
    // user cancelled. *printer becomes what the user chose.
    virtual std::unique_ptr<PrintDevice> PrintDialog(Window* owner, PrinterSettings* printer,
                                                     const PrintRequest& request);
};

// The service in use: the one installed, else the back end's.
PrintService& CurrentPrintService();
// Replaces the service (null goes back to the back end's); the caller keeps it.
void InstallPrintService(PrintService* service);

} // namespace plat
