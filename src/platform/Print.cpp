/*
 * Collects the pages of a print job in memory and writes them to a PDF or PostScript file in one
 * go. CurrentPrintService gives the installed service or else the back end's; the base service
 * asks for a file and returns a FilePrintDevice. Calls run StartDoc, then StartPage, drawing and
 * EndPage for each page, then EndDoc. Drawing appends text operators and picture bytes to the last
 * page, and the device writes nothing to disk until EndDoc, where WritePdf or WritePostScript
 * reads the operators back through Replay.
 */
#include "platform/Print.h"

#include "platform/Backend.h"
#include "platform/FileAccess.h"
#include "platform/FilePicker.h"
#include "platform/MessageBox.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <vector>

namespace plat {

namespace {

std::atomic<PrintService*> installedService{nullptr};

bool EndsWithPdf(const std::string& path)
{
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".pdf";
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Results are cut at 255 characters, so text of open length, such as the title, the page list
    // and picture data, is appended outside this call.
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Colour components 0..1 of 0x00BBGGRR as the page languages write them.
std::string ColourComponents(uint32_t colour)
{
    // The lowest byte is red: 0x000080FF gives 1.000 0.502 0.000.
    return Format("%.3f %.3f %.3f", (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0,
                  (colour >> 16 & 0xFF) / 255.0);
}

// One picture placed on a page: its pixels as red, green, blue bytes, top row first.
struct PlacedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

struct PageContent {
    std::string ops;  // page operators; pictures are named by their index in pictures
    std::vector<PlacedPicture> pictures;
};

// Writes the document once it is complete: PDF or PostScript at 72 pixels an inch.
class FilePrintDevice : public PrintDevice {
public:
    FilePrintDevice(std::string path, int32_t paperWidth, int32_t paperHeight) : path(std::move(path))
    {
        if (paperWidth <= 0 || paperHeight <= 0) DefaultPaperSize(&paperWidth, &paperHeight);
        // Paper sizes are in thousandths of an inch, so 8500 by 11000 becomes 612 by 792 points.
        width = static_cast<int>(std::lround(paperWidth * 72.0 / 1000.0));
        height = static_cast<int>(std::lround(paperHeight * 72.0 / 1000.0));
        // this->path is the member; the parameter of that name has been moved from. A name without
        // .pdf at its end is written as PostScript.
        pdf = EndsWithPdf(this->path);
    }

    int DpiX() const override { return 72; }
    int DpiY() const override { return 72; }
    int PageWidth() const override { return width; }
    int PageHeight() const override { return height; }

    bool StartDoc(const char* name) override
    {
        if (started || path.empty()) return false;
        started = true;
        title = name ? name : "";
        return true;
    }
    bool StartPage() override
    {
        if (!started || inPage || aborted) return false;
        pages.emplace_back();
        inPage = true;
        return true;
    }
    bool StretchPicture(const PixelRows& picture, int x, int y, int w, int h) override
    {
        // The abort procedure is asked before the pixels are copied and once more after; false
        // from the second call still leaves the picture recorded.
        if (!inPage || !picture.Valid() || w <= 0 || h <= 0 || !Continue()) return false;
        PlacedPicture placed;
        placed.width = picture.width;
        placed.height = picture.height;
        placed.rgb.reserve(static_cast<size_t>(picture.width) * picture.height * 3);
        // Rows run from last to first so that rgb starts with the top row, and p[2], p[1], p[0]
        // turn blue, green, red into red, green, blue.
        for (int row = picture.height - 1; row >= 0; row--)
            for (int col = 0; col < picture.width; col++) {
                const uint8_t* p = picture.At(col, row);
                placed.rgb.insert(placed.rgb.end(), {p[2], p[1], p[0]});
            }
        PageContent& page = pages.back();
        // Taken before the push, so it is the new picture's own place in the list. In the
        // operator, y 100 with h 50 on a page 792 high becomes 792 - 100 - 50 = 642, the picture's
        // lower edge.
        const size_t index = page.pictures.size();
        page.pictures.push_back(std::move(placed));
        // Page languages count y upwards from the bottom of the paper.
        page.ops += Format("P %zu %d %d %d %d\n", index, x, height - y - h, w, h);
        return Continue();
    }
    bool Polyline(const int* xy, int count, int penWidth, uint32_t colour) override
    {
        if (!inPage || !xy || count < 2) return false;
        std::string& ops = pages.back().ops;
        // A pen under 1 is recorded as 1. Points are then appended one by one, so a long line is
        // not cut by Format's limit.
        ops += Format("L %d %s", penWidth < 1 ? 1 : penWidth, ColourComponents(colour).c_str());
        for (int i = 0; i < count; i++) ops += Format(" %d %d", xy[2 * i], height - xy[2 * i + 1]);
        ops += "\n";
        return true;
    }
    bool EndPage() override
    {
        if (!inPage) return false;
        inPage = false;
        return !aborted;
    }
    bool EndDoc() override
    {
        if (!started || inPage || aborted) return false;
        // Cleared before writing, so a second EndDoc after a failed write returns false instead of
        // trying again.
        started = false;
        const std::string bytes = pdf ? WritePdf() : WritePostScript();
        ReplacementFile file;
        if (!BeginReplacement(path.c_str(), &file)) return false;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size()) NoteReplacementError(&file, errno);
        return FinishReplacement(&file, true);
    }
    void AbortDoc() override
    {
        // Nothing in this class clears it, so StartPage, EndPage and EndDoc return false from here
        // on and no file is written.
        aborted = true;
        pages.clear();
    }

private:
    bool Continue()
    {
        // Without an abort procedure printing goes on. Once aborted, a later true from the
        // procedure does not bring the job back.
        if (abortProc && !abortProc()) aborted = true;
        return !aborted;
    }

    // The recorded operators, one per line: "P index x y w h" places a
    // picture; "L pen r g b x0 y0 x1 y1 ..." strokes a line.
    template <typename Picture, typename Line>
    static void Replay(const std::string& ops, Picture picture, Line line)
    {
        size_t start = 0;
        while (start < ops.size()) {
            size_t end = ops.find('\n', start);
            if (end == std::string::npos) end = ops.size();
            const std::string op = ops.substr(start, end - start);
            start = end + 1;
            if (op.empty()) continue;
            if (op[0] == 'P') {
                size_t index = 0;
                int x = 0, y = 0, w = 0, h = 0;
                if (std::sscanf(op.c_str(), "P %zu %d %d %d %d", &index, &x, &y, &w, &h) == 5) picture(index, x, y, w, h);
            } else {
                int pen = 1;
                double r = 0, g = 0, b = 0;
                int used = 0;
                // %n is not counted in the result, so four fields are a full match; used then
                // holds where the points begin.
                if (std::sscanf(op.c_str(), "L %d %lf %lf %lf%n", &pen, &r, &g, &b, &used) < 4) continue;
                std::vector<int> points;
                const char* p = op.c_str() + used;
                int value = 0, n = 0;
                while (std::sscanf(p, "%d%n", &value, &n) == 1) {
                    points.push_back(value);
                    p += n;
                }
                line(pen, Format("%.3f %.3f %.3f", r, g, b), points);
            }
        }
    }

    std::string WritePostScript() const
    {
        std::string out = "%!PS-Adobe-3.0\n%%Creator: Kestrix\n";
        // Joined without Format, so %% stays as it is; inside Format calls it has to be written
        // %%%%.
        out += "%%Title: " + title + "\n";
        out += Format("%%%%Pages: %zu\n%%%%BoundingBox: 0 0 %d %d\n%%%%EndComments\n", pages.size(), width, height);
        out += Format("%%%%BeginSetup\n<< /PageSize [%d %d] >> setpagedevice\n%%%%EndSetup\n", width, height);
        for (size_t p = 0; p < pages.size(); p++) {
            out += Format("%%%%Page: %zu %zu\n", p + 1, p + 1);
            const PageContent& page = pages[p];
            Replay(
                page.ops,
                [&](size_t index, int x, int y, int w, int h) {
                    if (index >= page.pictures.size()) return;
                    const PlacedPicture& pic = page.pictures[index];
                    out += Format("gsave\n/row %d string def\n%d %d translate %d %d scale\n", pic.width * 3, x, y, w, h);
                    // The picture fills the unit square, scaled above to w by h. The matrix turns
                    // y over because rows come top first: with height 100, y 1 maps to row 0 and y
                    // 0 to row 100.
                    out += Format("%d %d 8 [%d 0 0 -%d 0 %d]\n", pic.width, pic.height, pic.width, pic.height, pic.height);
                    out += "{currentfile row readhexstring pop} false 3 colorimage\n";
                    static const char digits[] = "0123456789abcdef";
                    size_t column = 0;
                    for (uint8_t byte : pic.rgb) {
                        out += digits[byte >> 4];
                        out += digits[byte & 15];
                        // Breaks after 39 bytes, which are 78 digits; readhexstring skips the line
                        // ends.
                        if (++column == 39) {
                            out += '\n';
                            column = 0;
                        }
                    }
                    out += "\ngrestore\n";
                },
                [&](int pen, const std::string& colour, const std::vector<int>& pts) {
                    // Cap 2 extends the ends by half the pen width and join 0 is a mitre; WritePdf
                    // asks for the same with 2 J 0 j.
                    out += Format("gsave %s setrgbcolor %d setlinewidth 2 setlinecap 0 setlinejoin newpath\n", colour.c_str(), pen);
                    for (size_t i = 0; i + 1 < pts.size(); i += 2)
                        out += Format("%d %d %s\n", pts[i], pts[i + 1], i == 0 ? "moveto" : "lineto");
                    out += "stroke grestore\n";
                });
            out += "showpage\n";
        }
        out += "%%EOF\n";
        return out;
    }

    std::string WritePdf() const
    {
        // Objects: 1 catalog, 2 page tree, then per page the page, its
        // contents and its pictures.
        std::vector<std::string> objects(2);
        std::string kids;
        for (const PageContent& page : pages) {
            // Object n sits at objects[n - 1], so the next number is size() + 1. A first page with
            // two pictures gets 3, its contents 4 and the pictures 5 and 6; the second page is
            // then 7. The order of the pushes below must match these numbers.
            const size_t pageNumber = objects.size() + 1;
            const size_t contentNumber = pageNumber + 1;
            kids += Format("%zu 0 R ", pageNumber);
            std::string resources;
            for (size_t i = 0; i < page.pictures.size(); i++)
                resources += Format("/Im%zu %zu 0 R ", i, contentNumber + 1 + i);
            objects.push_back(Format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] ", width, height) +
                              "/Resources << /XObject << " + resources + ">> >> " +
                              Format("/Contents %zu 0 R >>", contentNumber));
            std::string content;
            Replay(
                page.ops,
                [&](size_t index, int x, int y, int w, int h) {
                    // An image fills the unit square, so the matrix scales it to w by h and moves
                    // its corner to x, y; q and Q keep that from the next operator.
                    content += Format("q %d 0 0 %d %d %d cm /Im%zu Do Q\n", w, h, x, y, index);
                },
                [&](int pen, const std::string& colour, const std::vector<int>& pts) {
                    content += Format("q %s RG %d w 2 J 0 j\n", colour.c_str(), pen);
                    for (size_t i = 0; i + 1 < pts.size(); i += 2)
                        content += Format("%d %d %s\n", pts[i], pts[i + 1], i == 0 ? "m" : "l");
                    content += "S Q\n";
                });
            objects.push_back(Format("<< /Length %zu >>\nstream\n", content.size()) + content + "endstream");
            for (const PlacedPicture& pic : page.pictures) {
                // compressBound gives the most room the packed bytes can need; compress2 then puts
                // the real length in size, and packed is cut to it before Length is written.
                uLongf size = compressBound(static_cast<uLong>(pic.rgb.size()));
                std::string packed(size, '\0');
                if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, pic.rgb.data(),
                              static_cast<uLong>(pic.rgb.size()), Z_BEST_SPEED) != Z_OK)
                    size = 0;
                packed.resize(size);
                objects.push_back(Format("<< /Type /XObject /Subtype /Image /Width %d /Height %d ", pic.width, pic.height) +
                                  Format("/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length %zu >>\n"
                                         "stream\n",
                                         packed.size()) +
                                  packed + "\nendstream");
            }
        }
        objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
        // This slot was kept free because the Kids list is known only after all pages are
        // numbered.
        objects[1] = "<< /Type /Pages /Kids [" + kids + Format("] /Count %zu >>", pages.size());

        std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects.size(); i++) {
            offsets.push_back(out.size());
            out += Format("%zu 0 obj\n", i + 1) + objects[i] + "\nendobj\n";
        }
        const size_t xref = out.size();
        // One more entry than there are objects, since entry 0 heads the free list.
        out += Format("xref\n0 %zu\n0000000000 65535 f \n", objects.size() + 1);
        // Each entry has to be exactly 20 bytes: 10 digits, 5 digits, a letter, three spaces and
        // the newline, so the space before the newline counts.
        for (size_t offset : offsets) out += Format("%010zu 00000 n \n", offset);
        out += Format("trailer\n<< /Size %zu /Root 1 0 R >>\nstartxref\n%zu\n%%%%EOF\n", objects.size() + 1, xref);
        return out;
    }

    std::string path, title;
    int width = 0, height = 0;
    bool pdf = false, started = false, inPage = false, aborted = false;
    std::vector<PageContent> pages;
};

} // namespace

void DefaultPaperSize(int32_t* width, int32_t* height)
{
    // 8.5 by 11 inches in thousandths, kept when no locale can be opened or its paper is not A4.
    int32_t w = 8500, h = 11000;
    // The locale's paper in millimetres; A4 is 210 by 297.
    if (locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0))) {
        const auto mm = [&](nl_item item) {
            // For these items glibc returns the number itself in the pointer, which must not be
            // read as a string.
            return static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo_l(item, locale)));
        };
        if (mm(_NL_PAPER_WIDTH) == 210 && mm(_NL_PAPER_HEIGHT) == 297) {
            // 210 / 25.4 is 8.268 inches and 297 / 25.4 is 11.693.
            w = 8268;
            h = 11693;
        }
        freelocale(locale);
    }
    if (width) *width = w;
    if (height) *height = h;
}

std::unique_ptr<PrintDevice> NewFilePrintDevice(const std::string& path, int32_t paperWidth, int32_t paperHeight)
{
    return std::make_unique<FilePrintDevice>(path, paperWidth, paperHeight);
}

bool PrintService::DefaultPageSetup(PageSetupData*) { return false; }

std::unique_ptr<PrintDevice> PrintService::PrintDialog(Window* owner, PrinterSettings* printer, const PrintRequest&)
{
    if (!printer) return nullptr;
    int32_t type = EndsWithPdf(printer->outputFile) || printer->outputFile.empty() ? 1 : 2;
    std::string path;
    for (;;) {
        path = PickFile(PickMode::Save, owner, "Print to File", "PDF (*.pdf)|*.pdf|PostScript (*.ps)|*.ps", "", &type);
        if (path.empty()) return nullptr;
        const size_t slash = path.find_last_of('/');
        // The dot is looked for after the last slash only, so /tmp/v1.2/report still gets an
        // extension.
        if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            path += type == 2 ? ".ps" : ".pdf";
        // Asked about the name with its extension: the picker never asks.
        if (!StampOfFile(path.c_str()).exists) break;
        const std::string question = "\"" + path + "\" already exists.\nDo you want to replace it?";
        if (MessageBox(owner, question.c_str(), "Print to File", MB_YESNO | MB_ICONQUESTION) == IDYES) break;
    }
    printer->printer.clear();
    printer->outputFile = path;
    return NewFilePrintDevice(path, printer->paperWidth, printer->paperHeight);
}

PrintService& CurrentPrintService()
{
    // Loaded once, so a service removed between the test and the use cannot give a null reference.
    if (PrintService* service = installedService.load()) return *service;
    return CurrentBackend().Printing();
}

void InstallPrintService(PrintService* service) { installedService.store(service); }

} // namespace plat
