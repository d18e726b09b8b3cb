#include "app/Printing.h"

#include "foundation/Messages.h"
#include "model/Bitmap.h"
#include "dialogs/PageSetupDialog.h"
#include "platform/Dialog.h"
#include "platform/Print.h"
#include "platform/SettingsStore.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/Window.h"
#include "support/Display.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A page device that keeps what was drawn on it; any step can be made to fail.
struct PrintLog {
    std::string docName;
    int pages = 0;
    struct Picture {
        int x, y, w, h, pw, ph;
        bool ownerEnabled;
    };
    std::vector<Picture> pictures;
    struct Line {
        std::vector<int> xy;
        int pen;
        uint32_t colour;
    };
    std::vector<Line> lines;
    bool ended = false, aborted = false;
};

class RecordingPrintDevice : public plat::PrintDevice {
public:
    RecordingPrintDevice(PrintLog* log, int dpi, int w, int h) : log(log), dpi(dpi), w(w), h(h) {}
    int DpiX() const override { return dpi; }
    int DpiY() const override { return dpi; }
    int PageWidth() const override { return w; }
    int PageHeight() const override { return h; }
    bool CanCopyPictures() const override { return canCopy; }
    bool StartDoc(const char* name) override
    {
        log->docName = name;
        return fail != "StartDoc";
    }
    bool StartPage() override
    {
        log->pages++;
        // The user clicks Cancel in the abort box while the page is sent.
        if (cancelDuringPage) plat::Headless().QueueDialogActions({plat::DialogAction::PressButton(2)});
        return fail != "StartPage";
    }
    bool StretchPicture(const plat::PixelRows& p, int x, int y, int pw, int ph) override
    {
        log->pictures.push_back({x, y, pw, ph, p.width, p.height, plat::IsWindowEnabled(owner)});
        return fail != "StretchBlt";
    }
    bool Polyline(const int* xy, int count, int pen, uint32_t colour) override
    {
        log->lines.push_back({std::vector<int>(xy, xy + 2 * count), pen, colour});
        return true;
    }
    bool EndPage() override { return fail != "EndPage"; }
    bool EndDoc() override
    {
        log->ended = true;
        return fail != "EndDoc";
    }
    void AbortDoc() override { log->aborted = true; }

    PrintLog* log;
    int dpi, w, h;
    bool canCopy = true;
    bool cancelDuringPage = false;
    std::string fail;
    plat::Window* owner = nullptr;
};

// The print service double: a printer of the given resolution and page, or
// none; the print dialog answers with a device or cancels.
class RecordingPrintService : public plat::PrintService {
public:
    bool DefaultPageSetup(plat::PageSetupData* data) override
    {
        defaultAsked++;
        if (!hasPrinter) return false;
        data->printer.printer = "Office";
        data->paperWidth = data->printer.paperWidth = 8268;
        data->paperHeight = data->printer.paperHeight = 11693;
        return true;
    }
    std::unique_ptr<plat::PrintDevice> PrintDialog(plat::Window*, plat::PrinterSettings* printer,
                                                   const plat::PrintRequest& request) override
    {
        dialogs.push_back({*printer, request});
        if (cancel) return nullptr;
        auto device = std::make_unique<RecordingPrintDevice>(&log, dpi, pageW, pageH);
        device->canCopy = canCopy;
        device->fail = fail;
        device->owner = owner;
        device->cancelDuringPage = cancelDuringPage;
        return device;
    }

    bool hasPrinter = true, cancel = false, canCopy = true, cancelDuringPage = false;
    int dpi = 600, pageW = 5100, pageH = 6600;
    std::string fail;
    plat::Window* owner = nullptr;
    int defaultAsked = 0;
    std::vector<std::pair<plat::PrinterSettings, plat::PrintRequest>> dialogs;
    PrintLog log;
};

// A w by h image of one colour (0x00BBGGRR).
std::unique_ptr<TBBitmap24> Solid(int w, int h, uint32_t colour)
{
    auto image = std::make_unique<TBBitmap24>(w, h, nullptr, 24);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = image->Row(y) + 3 * x;
            p[0] = colour >> 16 & 0xFF, p[1] = colour >> 8 & 0xFF, p[2] = colour & 0xFF;
        }
    return image;
}

class Printing : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The page set-up kept in the settings goes to a folder of the test's.
        configFolder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        thePageSetup = PageSetupState{};
        thePrinting = PrintingState{};
        plat::RegisterClass("Kestrix-PrintOwner", plat::DefWindowProc);
        owner = plat::CreateWindowStyled("Kestrix-PrintOwner", "Kestrix", plat::WS_OVERLAPPEDWINDOW, nullptr,
                                         plat::Rect{0, 0, 300, 200});
        ASSERT_TRUE(plat::IsWindowEnabled(owner));
        service.owner = owner;
        plat::InstallPrintService(&service);
    }
    void TearDown() override
    {
        plat::InstallPrintService(nullptr);
        thePageSetup = PageSetupState{};
        unsetenv("KESTRIX_CONFIG_DIR");
        std::error_code ec;
        std::filesystem::remove_all(configFolder, ec);
        HeadlessTest::TearDown();
    }
    const plat::HeadlessBackend::DialogRecord* Shown(const char* templateName) const
    {
        for (const auto& d : plat::Headless().shownDialogs)
            if (d.templateName == templateName) return &d;
        return nullptr;
    }
    RecordingPrintService service;
    plat::Window* owner = nullptr;
    std::string configFolder;
};

} // namespace

// Where the picture lands: the screen size in printer pixels, shrunk to fit
// the page less half an inch, centred.
TEST(PrintPlacement, ScaledShrunkAndCentred)
{
    struct Case {
        const char* what;
        int w, h, dpi, pageW, pageH;
        int printedW, printedH, left, top;
    };
    const Case cases[] = {
        {"600 dpi printer", 320, 240, 600, 5100, 6600, 2000, 1500, 1550, 2550},
        // A page of points is coarser than the screen: the picture keeps its
        // size in inches (3.33 by 2.5), it is not printed 1.78 times larger.
        {"72 dpi page", 320, 240, 72, 612, 792, 240, 180, 186, 306},
        {"wider than the page", 2000, 1000, 600, 5100, 6600, 4800, 2400, 150, 2100},
        {"taller than the page", 100, 2000, 600, 5100, 6600, 315, 6300, 2393, 150},
        {"no picture", 0, 0, 600, 5100, 6600, 0, 0, 2550, 3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintPlacement p = PlacePrintedImage(c.w, c.h, 96, 96, c.dpi, c.dpi, c.pageW, c.pageH);
        EXPECT_EQ(p.width, c.printedW);
        EXPECT_EQ(p.height, c.printedH);
        EXPECT_EQ(p.left, c.left);
        EXPECT_EQ(p.top, c.top);
        EXPECT_EQ(p.right, c.left + c.printedW);
        EXPECT_EQ(p.bottom, c.top + c.printedH);
        // A shrunk picture keeps its proportions.
        if (c.w > 0) {
            EXPECT_NEAR(double(p.width) / p.height, double(c.w) / c.h, 0.01);
        }
    }
}

TEST_F(Printing, PicturePrintedCentredAndFramedOnOnePage)
{
    auto image = Solid(320, 240, 0x0000FF);
    PrintBitmap(owner, image.get(), true);

    ASSERT_EQ(service.dialogs.size(), 1u);
    EXPECT_EQ(service.dialogs[0].second.minPage, 1);
    EXPECT_EQ(service.dialogs[0].second.maxPage, 4);
    EXPECT_EQ(service.dialogs[0].second.copies, 1);
    EXPECT_EQ(service.log.docName, "Bitmap Printing Test");
    EXPECT_EQ(service.log.pages, 1);
    ASSERT_EQ(service.log.pictures.size(), 1u);
    const PrintLog::Picture& p = service.log.pictures[0];
    EXPECT_EQ(p.x, 1550);
    EXPECT_EQ(p.y, 2550);
    EXPECT_EQ(p.w, 2000);
    EXPECT_EQ(p.h, 1500);
    EXPECT_EQ(p.pw, 320);
    EXPECT_EQ(p.ph, 240);
    // The owner takes no command while the page is sent, and is back after.
    EXPECT_FALSE(p.ownerEnabled);
    EXPECT_TRUE(plat::IsWindowEnabled(owner));
    // A fiftieth of an inch of black, round the picture from its top-left corner.
    ASSERT_EQ(service.log.lines.size(), 1u);
    EXPECT_EQ(service.log.lines[0].pen, 12);
    EXPECT_EQ(service.log.lines[0].colour, 0u);
    EXPECT_EQ(service.log.lines[0].xy, (std::vector<int>{1550, 2550, 3550, 2550, 3550, 4050, 1550, 4050, 1550, 2550}));
    EXPECT_TRUE(service.log.ended);
    EXPECT_TRUE(Boxes().empty());

    // The abort box was up while the page was sent, owned by the owner, and is gone.
    const auto* abort = Shown("ABORTPRINTDLG1");
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(abort->caption, "Printing ...");
    EXPECT_EQ(abort->owner, owner);
    EXPECT_FALSE(plat::IsWindow(abort->window));
    EXPECT_EQ(thePrinting.abortDialog, nullptr);

    // Without the frame option no line.
    service.log = PrintLog{};
    PrintBitmap(owner, image.get(), false);
    EXPECT_EQ(service.log.pages, 1);
    EXPECT_EQ(service.log.pictures.size(), 1u);
    EXPECT_TRUE(service.log.lines.empty());
    EXPECT_TRUE(service.log.ended);
}

// With nothing rendered there is nothing to print: the user is told, and no
// print dialog, no page and no file follow.
TEST_F(Printing, NoPictureIsRefusedWithAMessage)
{
    PrintBitmap(owner, nullptr, true);
    EXPECT_TRUE(service.dialogs.empty());
    EXPECT_EQ(service.log.pages, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kNothingToPrint);
    EXPECT_EQ(Boxes()[0].caption, NoticeCaption());
    EXPECT_FALSE(thePrinting.printing);
}

// Cancel in the abort box stops the job, before the page is begun or while it
// is sent: the page does not go out (the document is abandoned, never ended),
// no step is reported as failed, the owner takes commands again and the box
// is gone. Escape and the close box are its Cancel too.
TEST_F(Printing, CancelInTheAbortBoxStopsTheJob)
{
    auto image = Solid(32, 32, 0x00FF00);
    struct Case {
        const char* what;
        plat::DialogAction action;
        bool duringPage;
    };
    const Case cases[] = {
        {"Cancel at once", plat::DialogAction::PressButton(2), false},
        {"Escape at once", plat::DialogAction::PressEscape(), false},
        {"Cancel during the page", plat::DialogAction::PressButton(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Headless().Reset();
        service.log = PrintLog{};
        service.cancelDuringPage = c.duringPage;
        if (!c.duringPage) plat::Headless().QueueDialogActions({c.action});
        PrintBitmap(owner, image.get(), true);
        const auto* abort = Shown("ABORTPRINTDLG1");
        ASSERT_NE(abort, nullptr);
        const plat::ControlSnapshot* cancel = abort->Opened(2);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text, "Cancel");
        EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
        EXPECT_FALSE(service.log.ended) << "the page went out after Cancel";
        EXPECT_EQ(service.log.aborted, c.duringPage);
        EXPECT_EQ(service.log.pages, c.duringPage ? 1 : 0);
        std::vector<std::string> texts;
        for (const auto& box : Boxes()) texts.push_back(box.text);
        EXPECT_EQ(texts, std::vector<std::string>{"Incoming"});
        if (!Boxes().empty()) {
            EXPECT_EQ(Boxes()[0].owner, abort->window);
        }
        EXPECT_TRUE(plat::IsWindowEnabled(owner));
        EXPECT_FALSE(plat::IsWindow(abort->window));
        EXPECT_FALSE(thePrinting.printing);
    }
}

// Without a printer the default set-up fails; the paper still gets a size,
// so nothing later divides by 0. Margins start at half an inch, and that is
// what the page set-up dialog shows.
TEST_F(Printing, PageSetupWithoutPrinterFallsBackToDefaultPaper)
{
    service.hasPrinter = false;
    RunPageSetup(owner); // nothing scripted: Escape
    EXPECT_TRUE(thePageSetup.setUp);
    EXPECT_EQ(service.defaultAsked, 1);
    const auto* shown = Shown("PageSetup");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->caption, "Page Setup");
    EXPECT_EQ(shown->owner, owner);
    for (int id : {1121, 1122, 1123, 1124}) EXPECT_EQ(shown->Opened(id)->text, "0.50") << id;
    int32_t w = 0, h = 0;
    plat::DefaultPaperSize(&w, &h);
    EXPECT_TRUE((w == 8500 && h == 11000) || (w == 8268 && h == 11693));
    const int row = FindPaperSize(w, h);
    EXPECT_EQ(shown->Opened(1101)->selection, row);
    EXPECT_EQ(shown->Opened(1111)->check, 1);
    EXPECT_EQ(shown->Opened(1131)->text, "None: prints to a file");
    EXPECT_EQ(thePageSetup.paperWidth, w);
    EXPECT_EQ(thePageSetup.paperHeight, h);

    // The set-up is done once; the print dialog gets the paper with the printer.
    auto image = Solid(4, 4, 0);
    PrintBitmap(owner, image.get(), false);
    EXPECT_EQ(service.defaultAsked, 1);
    ASSERT_EQ(service.dialogs.size(), 1u);
    EXPECT_EQ(service.dialogs[0].first.paperWidth, w);

    // A printer's own paper is kept.
    thePageSetup = PageSetupState{};
    service.hasPrinter = true;
    GetDefaultPageSetup();
    EXPECT_EQ(thePageSetup.printer.printer, "Office");
    EXPECT_EQ(thePageSetup.paperWidth, 8268);
    EXPECT_EQ(thePageSetup.paperHeight, 11693);
}

// The paper, orientation and margins chosen in the dialog are the page set-up
// from then on, the next print's paper, and what the next run starts from;
// Cancel and margins that are no number or leave no room change nothing.
TEST_F(Printing, PageSetupChoicesAreKeptAndOutliveTheRun)
{
    using plat::DialogAction;
    const int legal = FindPaperSize(8500, 14000);
    ASSERT_GE(legal, 0);
    plat::Headless().QueueDialogActions({DialogAction::Select(1101, legal), DialogAction::SetCheck(1112),
                                         DialogAction::TypeText(1121, "1.25"), DialogAction::TypeText(1124, "0"),
                                         DialogAction::PressButton(1)});
    RunPageSetup(owner);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_EQ(thePageSetup.paperWidth, 14000);
    EXPECT_EQ(thePageSetup.paperHeight, 8500);
    EXPECT_EQ(thePageSetup.printer.paperWidth, 14000);
    EXPECT_EQ(thePageSetup.printer.paperHeight, 8500);
    EXPECT_EQ((std::vector<int32_t>(thePageSetup.margins, thePageSetup.margins + 4)),
              (std::vector<int32_t>{1250, 500, 500, 0}));

    // Shown again, the dialog starts from the choice.
    plat::Headless().Reset();
    RunPageSetup(owner);
    const auto* again = Shown("PageSetup");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Opened(1101)->selection, legal);
    EXPECT_EQ(again->Opened(1112)->check, 1);
    EXPECT_EQ(again->Opened(1121)->text, "1.25");

    // Margins that cannot be: the user is told, the dialog stays, Cancel keeps the set-up.
    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad bad[] = {{"wide", "Left margin: malformed number"}, {"7", "Left margin: out of range: 0 to 6.3"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        plat::Headless().Reset();
        plat::Headless().QueueDialogActions(
            {DialogAction::TypeText(1121, b.text), DialogAction::PressButton(1), DialogAction::PressButton(2)});
        RunPageSetup(owner);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].text, b.message);
        EXPECT_EQ(thePageSetup.margins[0], 1250);
        EXPECT_EQ(thePageSetup.paperWidth, 14000);
    }

    // The next run: the printer's default paper gives way to the kept choice.
    thePageSetup = PageSetupState{};
    GetDefaultPageSetup();
    EXPECT_EQ(thePageSetup.printer.printer, "Office");
    EXPECT_EQ(thePageSetup.paperWidth, 14000);
    EXPECT_EQ(thePageSetup.paperHeight, 8500);
    EXPECT_EQ(thePageSetup.printer.paperWidth, 14000);
    EXPECT_EQ(thePageSetup.margins[0], 1250);
    EXPECT_EQ(thePageSetup.margins[3], 0);
}

// Kept values that make no page (a damaged or hand-edited settings file) are
// passed over for the printer's paper and half-inch margins.
TEST_F(Printing, KeptPageSetupThatMakesNoPageIsPassedOver)
{
    struct Case {
        const char* what;
        uint32_t width, height, left, right;
    };
    const Case cases[] = {
        {"no paper", 0, 0, 500, 500},
        {"a paper of kilometres", 4000000000u, 11000, 500, 500},
        {"margins wider than the paper", 8500, 11000, 5000, 4000},
        {"margins that overflow when added", 8500, 11000, 4294967000u, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            plat::SettingsKey key;
            ASSERT_TRUE(key.Open(kPageSetupKey, true));
            key.SetNumber("Paper Width", c.width);
            key.SetNumber("Paper Height", c.height);
            key.SetNumber("Left Margin", c.left);
            key.SetNumber("Top Margin", 500);
            key.SetNumber("Right Margin", c.right);
            key.SetNumber("Bottom Margin", 500);
        }
        thePageSetup = PageSetupState{};
        GetDefaultPageSetup();
        EXPECT_GT(thePageSetup.paperWidth, 0);
        EXPECT_LE(thePageSetup.paperWidth, 60000);
        EXPECT_GE(thePageSetup.margins[0], 0);
        EXPECT_LT(thePageSetup.margins[0] + thePageSetup.margins[2], thePageSetup.paperWidth);
    }
}

TEST_F(Printing, AbortDialogCancelStopsTheJob)
{
    WinEvent init;
    init.kind = WE_INIT_DIALOG;
    EXPECT_EQ(AbortPrintDialogProc(nullptr, &init), 1);
    thePrinting.continuePrinting = true;
    EXPECT_TRUE(PrintAbortProc());
    WinEvent command;
    command.kind = WE_COMMAND;
    command.code = 2;
    EXPECT_EQ(AbortPrintDialogProc(nullptr, &command), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Incoming");
    EXPECT_EQ(Boxes()[0].caption, "WM_COMMAND");
    EXPECT_FALSE(PrintAbortProc());
    WinEvent other;
    other.kind = WE_TIMER;
    EXPECT_EQ(AbortPrintDialogProc(nullptr, &other), 0);
}

// On a machine without a printer the page goes to the file the user names;
// ghostscript renders it, and the picture lies where the page set-up says.
class PrintToFile : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        thePageSetup = PageSetupState{};
        thePrinting = PrintingState{};
        plat::InstallPrintService(nullptr);
        if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript is not installed";
    }
    void TearDown() override
    {
        thePageSetup = PageSetupState{};
        HeadlessTest::TearDown();
    }

    // The page rendered at 72 dots an inch as rows of red, green, blue.
    struct Page {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        uint32_t At(int x, int y) const
        {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    };
    Page Render(const std::string& file)
    {
        const std::string ppm = file + ".ppm";
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile='" + ppm +
                                    "' '" + file + "' >/dev/null 2>&1";
        Page page;
        if (std::system(command.c_str()) != 0) return page;
        std::ifstream in(ppm, std::ios::binary);
        // The header's words, past the comment lines ghostscript writes.
        auto word = [&in] {
            std::string w;
            while (in >> w && w[0] == '#') std::getline(in, w);
            return w;
        };
        const std::string magic = word();
        page.width = std::atoi(word().c_str());
        page.height = std::atoi(word().c_str());
        const int maxValue = std::atoi(word().c_str());
        in.get();
        if (magic != "P6" || maxValue != 255) return Page{};
        page.rgb.resize(static_cast<size_t>(page.width) * page.height * 3);
        in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
        return page;
    }
};

TEST_F(PrintToFile, PdfAndPostScriptPagesHoldTheCentredPicture)
{
    thePageSetup.setUp = true;
    thePageSetup.paperWidth = 8500;  // Letter: 612 by 792 points
    thePageSetup.paperHeight = 11000;
    // Left half red, right half blue, so that a mirrored picture shows.
    auto image = Solid(320, 240, 0x0000FF);
    for (int y = 0; y < 240; y++)
        for (int x = 160; x < 320; x++) {
            uint8_t* p = image->Row(y) + 3 * x;
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    for (const char* name : {"page.pdf", "page.ps"}) {
        SCOPED_TRACE(name);
        const std::string path = MakeTempFolder() + "/" + name;
        plat::Headless().QueuePick(path);
        thePageSetup.printer = plat::PrinterSettings{};
        PrintBitmap(nullptr, image.get(), true);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(thePageSetup.printer.outputFile, path);
        const Page page = Render(path);
        ASSERT_EQ(page.width, 612);
        ASSERT_EQ(page.height, 792);
        // 320 by 240 screen pixels are 240 by 180 points, centred: from
        // (186, 306) to (426, 486), framed by a black line of one point.
        EXPECT_EQ(page.At(190, 310), 0xFF0000u);
        EXPECT_EQ(page.At(300, 480), 0xFF0000u);
        EXPECT_EQ(page.At(310, 310), 0x0000FFu);
        EXPECT_EQ(page.At(422, 482), 0x0000FFu);
        EXPECT_EQ(page.At(180, 400), 0xFFFFFFu);
        EXPECT_EQ(page.At(432, 400), 0xFFFFFFu);
        EXPECT_EQ(page.At(300, 300), 0xFFFFFFu);
        EXPECT_EQ(page.At(300, 492), 0xFFFFFFu);
        EXPECT_EQ(page.At(186, 400) & 0xC0C0C0, 0u);
        EXPECT_EQ(page.At(300, 306) & 0xC0C0C0, 0u);
    }
    // Cancelling the file picker prints nothing.
    PrintBitmap(nullptr, image.get(), false);
    EXPECT_TRUE(Boxes().empty());
}

// What a desktop printer is sent: the toolkit's PostScript driver draws the
// same page, the picture's own pixels scaled by the device.
TEST_F(PrintToFile, ToolkitPrinterDriverDrawsThePictureCentred)
{
    KX_SKIP_WITHOUT_DISPLAY();
    ASSERT_NE(plat::FltkBackendIfDisplay(), nullptr);
    class ToolkitFile : public plat::PrintService {
    public:
        std::unique_ptr<plat::PrintDevice> PrintDialog(plat::Window*, plat::PrinterSettings*,
                                                       const plat::PrintRequest&) override
        {
            return plat::NewToolkitPostScriptDevice(path);
        }
        std::string path;
    } service;
    service.path = MakeTempFolder() + "/toolkit.ps";
    plat::InstallPrintService(&service);
    auto image = Solid(320, 240, 0x0000FF);
    for (int y = 0; y < 240; y++)
        for (int x = 160; x < 320; x++) {
            uint8_t* p = image->Row(y) + 3 * x;
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    PrintBitmap(nullptr, image.get(), true);
    plat::InstallPrintService(nullptr);
    EXPECT_TRUE(Boxes().empty());
    const Page page = Render(service.path);
    ASSERT_GT(page.width, 0);
    // The red and blue pixels' box: 240 by 180 points, red left of blue.
    int left = page.width, right = -1, top = page.height, bottom = -1, redRight = -1, blueLeft = page.width;
    for (int y = 0; y < page.height; y++)
        for (int x = 0; x < page.width; x++) {
            const uint32_t c = page.At(x, y);
            if (c != 0xFF0000u && c != 0x0000FFu) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            if (c == 0xFF0000u) redRight = std::max(redRight, x);
            else blueLeft = std::min(blueLeft, x);
        }
    EXPECT_NEAR(right - left + 1, 240, 2);
    EXPECT_NEAR(bottom - top + 1, 180, 2);
    EXPECT_LT(redRight, blueLeft);
    // Centred on the page, within the driver's margins.
    EXPECT_NEAR((left + right) / 2, page.width / 2, 20);
    EXPECT_NEAR((top + bottom) / 2, page.height / 2, 20);
    // The frame's black line runs along the picture's edge.
    EXPECT_EQ(page.At((left + right) / 2, top - 1) & 0xC0C0C0, 0u);
}

// On the screen: the abort box shows while a slow page is sent, and a click
// on its Cancel (then the notice it shows) stops the job.
TEST(FltkPrinting, TheAbortBoxCancelsASlowJob)
{
    KX_SKIP_WITHOUT_DISPLAY();
    plat::Backend* backend = InstallDisplayBackend();
    ASSERT_NE(backend, nullptr);
    // A printer that takes its time over the picture, asking all along whether to go on.
    class SlowDevice : public RecordingPrintDevice {
    public:
        using RecordingPrintDevice::RecordingPrintDevice;
        bool StretchPicture(const plat::PixelRows& p, int x, int y, int pw, int ph) override
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < end) {
                if (abortProc && !abortProc()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return RecordingPrintDevice::StretchPicture(p, x, y, pw, ph);
        }
    };
    class SlowService : public plat::PrintService {
    public:
        std::unique_ptr<plat::PrintDevice> PrintDialog(plat::Window*, plat::PrinterSettings*,
                                                       const plat::PrintRequest&) override
        {
            return std::make_unique<SlowDevice>(&log, 600, 5100, 6600);
        }
        PrintLog log;
    } service;
    plat::InstallPrintService(&service);
    thePageSetup = PageSetupState{};
    thePageSetup.setUp = true;
    thePrinting = PrintingState{};
    auto image = Solid(64, 48, 0xFF0000);
    ScriptedUser user(300, FindWindowWithCaption("Printing [.][.][.]") + " >/dev/null; sleep 0.3; " +
                               ScreenshotCommand("print-abort-box") + "; " +
                               FindWindowWithCaption("Printing [.][.][.]") + ClickOnControl("ABORTPRINTDLG1", 2) +
                               "; sleep 0.3; " + ScreenshotCommand("print-abort-incoming") + "; " +
                               // Pointed into, not focused: a key sent to a focused window
                               // leaves the server losing the next program's keys.
                               FindWindowWithCaption("WM_COMMAND") +
                               " mousemove --window %1 --sync 20 20 >/dev/null; xdotool key Return");
    const auto start = std::chrono::steady_clock::now();
    PrintBitmap(nullptr, image.get(), false);
    user.Finish();
    plat::InstallPrintService(nullptr);
    plat::ResetWindows();
    plat::ResetQueue();
    plat::InstallBackend(&plat::Headless());
    EXPECT_TRUE(user.Ran());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "the job was not stopped";
    EXPECT_FALSE(service.log.ended);
    EXPECT_TRUE(service.log.aborted);
    EXPECT_TRUE(service.log.pictures.empty());
    EXPECT_FALSE(thePrinting.printing);
    thePageSetup = PageSetupState{};
}
