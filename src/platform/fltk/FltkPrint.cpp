// Printing on the desktop: the toolkit's printer (its print dialog, PostScript
// sent to the system's printer) when the system knows a printer; a file the
// user names otherwise.
#include "platform/Print.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/fltk/FltkInternal.h"

#include <FL/Fl_PostScript.H>
#include <FL/Fl_Printer.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

namespace {

// The system's default printer ("lpstat -d"); empty when there is none or no
// print system at all.
std::string DefaultPrinterName()
{
    FILE* pipe = popen("lpstat -d 2>/dev/null", "r");
    if (!pipe) return std::string();
    std::string name;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        const size_t colon = text.find(':');
        if (colon == std::string::npos || text.find("default destination") == std::string::npos) continue;
        const size_t first = text.find_first_not_of(" \t", colon + 1);
        const size_t last = text.find_last_not_of(" \t\r\n");
        if (first != std::string::npos && last >= first) name = text.substr(first, last - first + 1);
    }
    pclose(pipe);
    return name;
}

// Draws through a paged device of the toolkit, in its points (72 an inch)
// from the top-left corner of the printable area.
class ToolkitPrintDevice : public PrintDevice {
public:
    // destroy deletes the device as what it was made as (the base's
    // destructor is not public).
    ToolkitPrintDevice(Fl_Paged_Device* device, void (*destroy)(Fl_Paged_Device*)) : device(device), destroy(destroy)
    {
        device->printable_rect(&width, &height);
    }
    ~ToolkitPrintDevice() override
    {
        if (!ended) device->end_job();
        destroy(device);
    }

    int DpiX() const override { return 72; }
    int DpiY() const override { return 72; }
    int PageWidth() const override { return width; }
    int PageHeight() const override { return height; }
    bool StartDoc(const char*) override { return true; }  // the dialog started the job
    bool StartPage() override { return device->start_page() == 0; }
    bool StretchPicture(const PixelRows& picture, int x, int y, int w, int h) override
    {
        if (!picture.Valid() || w <= 0 || h <= 0) return false;
        if (abortProc && !abortProc()) return false;
        std::vector<uint8_t> rgb;
        rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
        for (int row = picture.height - 1; row >= 0; row--)
            for (int col = 0; col < picture.width; col++) {
                const uint8_t* p = picture.At(col, row);
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        // The picture's own pixels go to the page, scaled there by the
        // device, so a fine printer gets every one of them.
        const float sx = float(w) / picture.width, sy = float(h) / picture.height;
        device->scale(sx, sy);
        device->origin(static_cast<int>(std::lround(x / sx)), static_cast<int>(std::lround(y / sy)));
        fl_draw_image(rgb.data(), 0, 0, picture.width, picture.height, 3);
        device->scale(1.0f, 1.0f);
        device->origin(0, 0);
        return true;
    }
    bool Polyline(const int* xy, int count, int penWidth, uint32_t colour) override
    {
        if (!xy || count < 2) return false;
        fl_color(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
        fl_line_style(FL_SOLID | FL_CAP_SQUARE | FL_JOIN_MITER, penWidth < 1 ? 1 : penWidth);
        fl_begin_line();
        for (int i = 0; i < count; i++) fl_vertex(xy[2 * i], xy[2 * i + 1]);
        fl_end_line();
        fl_line_style(0);
        return true;
    }
    bool EndPage() override { return device->end_page() == 0; }
    bool EndDoc() override
    {
        if (ended) return false;
        ended = true;
        device->end_job();
        return true;
    }

private:
    Fl_Paged_Device* device;
    void (*destroy)(Fl_Paged_Device*);
    int width = 0, height = 0;
    bool ended = false;
};

class ToolkitPrintService : public PrintService {
public:
    bool DefaultPageSetup(PageSetupData* data) override
    {
        const std::string printer = DefaultPrinterName();
        if (printer.empty() || !data) return false;
        data->printer.printer = printer;
        DefaultPaperSize(&data->paperWidth, &data->paperHeight);
        data->printer.paperWidth = data->paperWidth;
        data->printer.paperHeight = data->paperHeight;
        return true;
    }
    std::unique_ptr<PrintDevice> PrintDialog(Window* owner, PrinterSettings* printer,
                                             const PrintRequest& request) override
    {
        if (!printer) return nullptr;
        const std::string name = DefaultPrinterName();
        if (name.empty()) return PrintService::PrintDialog(owner, printer, request);
        auto* job = new Fl_Printer;
        int from = request.minPage, to = request.minPage;
        int cancelled = 0;
        {
            fltk::ForeignModal modal;
            cancelled = job->start_job(1, &from, &to);
        }
        if (cancelled) {
            delete job;
            return nullptr;
        }
        printer->printer = name;
        return std::make_unique<ToolkitPrintDevice>(
            job, [](Fl_Paged_Device* d) { delete static_cast<Fl_Printer*>(d); });
    }
};

} // namespace

namespace fltk {

PrintService& Printing()
{
    static ToolkitPrintService service;
    return service;
}

} // namespace fltk

std::unique_ptr<PrintDevice> NewToolkitPostScriptDevice(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return nullptr;
    int32_t w = 0, h = 0;
    DefaultPaperSize(&w, &h);
    auto* device = new Fl_PostScript_File_Device;
    // The device closes the file when the job ends.
    if (device->start_job(file, 1, w == 8268 ? Fl_Paged_Device::A4 : Fl_Paged_Device::LETTER) != 0) {
        delete device;
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<ToolkitPrintDevice>(
        device, [](Fl_Paged_Device* d) { delete static_cast<Fl_PostScript_File_Device*>(d); });
}

} // namespace plat
