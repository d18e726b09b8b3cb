#include "edit/preview/EditTitle.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MenuBars.h"
#include "app/Settings.h"
#include "app/ShellFonts.h"
#include "app/SplashImageSet.h"
#include "foundation/CommandIds.h"
#include "program/Startup.h"
#include "draw/DrawerRoles.h"
#include "draw/OffscreenDrawerTest.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "model/Project.h"
#include "platform/Menu.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

class EditTitleTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FrameCommands().clear();
        savedSettings = theSettings;
        savedCommandLine = theCommandLine;
        folder = MakeTempFolder();
        theSettings.image.configured = theSettings.image.current = folder;
        theShell.splashImages = std::make_unique<SplashImageSet>();
        theSplashIndexSetting = -1;
    }
    void TearDown() override
    {
        theShell.splashImages.reset();
        theSettings = savedSettings;
        theCommandLine = savedCommandLine;
        theSplashIndexSetting = -1;
        if (theMainWindow == frame.get()) theMainWindow = nullptr;
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    // The bytes of a PNG or JPEG file of a w by h picture.
    std::vector<uint8_t> PictureBytes(int w, int h, const char* extension)
    {
        TBBitmap24 image(w, h, nullptr, 24);
        const std::string path = MakeTempFolder() + "/p" + extension;
        const bool written = std::string(extension) == ".png" ? WriteFilePNG(image, path, false, 0.0f)
                                                              : WriteFileJPEG(image, path, 90, 0.0f);
        EXPECT_TRUE(written);
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Records told apart by their picture's width (10, 11, ...).
    void AddRecords(int count)
    {
        for (int i = 0; i < count; i++) {
            SplashImage record;
            record.data = PictureBytes(10 + i, 5, ".png");
            record.extension = ".png";
            record.title = "T" + std::to_string(i);
            record.author = "A" + std::to_string(i);
            theShell.splashImages->images.push_back(std::move(record));
        }
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
    }
    void MakeFrame()
    {
        plat::RegisterClass("Kestrix", RecordingFrameProc);
        frame = std::make_unique<FrameWindow>(
            plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
        theFrame = frame.get();
        theMainWindow = frame.get();
    }
    static WinEvent Event(int kind, int code)
    {
        WinEvent event;
        event.kind = kind;
        event.code = code;
        return event;
    }

    std::string folder;
    AppSettings savedSettings;
    CommandLineOptions savedCommandLine;
    std::unique_ptr<FrameWindow> frame;
};

} // namespace

// Which picture the title screen shows, and its credits.
TEST_F(EditTitleTest, ChoosesThePicture)
{
    struct Case {
        const char* what;
        int records;
        int index;             // the "-splash" index, -1 without one
        bool noSplash;
        const char* userFiles; // "png", "jpg", "both" or ""
        int width;             // of the picture shown; 0 for none
        const char* caption;
    };
    const Case cases[] = {
        {"-splash 3 of two records shows record 1", 2, 3, false, "", 11, "'T1' by A1"},
        {"one record whatever the index", 1, 7, false, "", 10, "'T0' by A0"},
        {"-nosplash shows the title card", 2, 0, true, "png", 0, ""},
        {"the user's PNG wins, without credits", 2, -1, false, "both", 30, ""},
        {"then the user's JPEG", 2, -1, false, "jpg", 40, ""},
        {"a -splash index passes over the user's picture", 2, 0, false, "both", 10, "'T0' by A0"},
        {"no index and no user picture: a record of the set", 1, -1, false, "", 10, "'T0' by A0"},
        {"an empty set", 0, 0, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        theShell.splashImages = std::make_unique<SplashImageSet>();
        AddRecords(c.records);
        theCommandLine.noSplash = c.noSplash;
        theSplashIndexSetting = c.index;
        const std::string files = c.userFiles;
        if (files == "png" || files == "both") WriteFile("splash.png", PictureBytes(30, 4, ".png"));
        if (files == "jpg" || files == "both") WriteFile("splash.jpg", PictureBytes(40, 4, ".jpg"));

        EditTitle editor;
        if (c.width == 0) {
            EXPECT_EQ(editor.image, nullptr);
        } else {
            ASSERT_NE(editor.image, nullptr);
            EXPECT_EQ(editor.image->width, c.width);
        }
        EXPECT_EQ(editor.Caption(), c.caption);
    }
}

// A damaged record, or one whose extension names no reader, gives the title card.
TEST_F(EditTitleTest, UnreadableRecordGivesTheTitleCard)
{
    for (const char* extension : {".png", ".???", "/../x.png", ""}) {
        SCOPED_TRACE(extension);
        theShell.splashImages = std::make_unique<SplashImageSet>();
        SplashImage record;
        record.data = extension == std::string(".png") ? std::vector<uint8_t>{0x89, 'P', 'N', 'G', 1, 2}
                                                       : PictureBytes(8, 8, ".png");
        record.extension = extension;
        record.title = "T";
        theShell.splashImages->images.push_back(std::move(record));
        theSplashIndexSetting = 0;
        EditTitle editor;
        EXPECT_EQ(editor.image, nullptr);
        EXPECT_EQ(editor.Caption(), "");
    }
}

TEST_F(EditTitleTest, CaptionRule)
{
    struct Case {
        const char* title;
        const char* artist;
        const char* caption;
    };
    const Case cases[] = {
        {"T", "", "'T'"},
        {"", "A", " by A"},
        {"Dawn", "Ann", "'Dawn' by Ann"},
        {"", "", ""},
    };
    theCommandLine.noSplash = true;
    EditTitle editor;
    for (const Case& c : cases) {
        editor.title = c.title;
        editor.artist = c.artist;
        EXPECT_EQ(editor.Caption(), c.caption);
    }
}

// The picture centred in the inner area with its black outline, the caption
// below its right edge, the build text on the picture and the bottom line.
TEST_F(EditTitleTest, DrawsThePictureCentred)
{
    theCommandLine.noSplash = true;
    EditTitle editor;
    editor.image = std::make_unique<TBBitmap24>(100, 50, nullptr, 24);
    editor.title = "T";
    ViewPane pane;  // (0, 0) to (400, 300)
    RecordingDrawer d;
    editor.DrawWireView(&d, &pane);

    const std::vector<DrawCall> begin = d.Calls("Begin2D");
    ASSERT_EQ(begin.size(), 1u);
    EXPECT_EQ(begin[0].args, (std::vector<double>{0, 0, 400, 300}));
    EXPECT_EQ(d.Count("End2D"), 1);
    // ix = (30 + 370 - 100) / 2 = 150, iy = (25 + 280 - 50) / 2 = 127.
    const std::vector<DrawCall> frames = d.Calls("FrameRect2D");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].args, (std::vector<double>{149, 126, 250, 177}));
    ASSERT_EQ(d.Count("DrawImage"), 1);
    const std::vector<DrawCall> positions = d.Calls("SetRasterPos2D");
    ASSERT_GE(positions.size(), 1u);
    EXPECT_EQ(positions[0].args, (std::vector<double>{150, 127}));
    // Texts: the caption, the build text twice, then the notice, address and date.
    std::vector<std::string> texts;
    for (const DrawCall& call : d.Calls("DrawText")) texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"'T'", kTitleBuildText, kTitleBuildText, kTitleNotice, kTitleAddress,
                                               kTitleBuildDate}));
    // The base drawer measures nothing (width 0): the caption ends 15 pixels
    // left of the picture's right edge, 20 below it; the build text lies 59
    // above the picture's lower edge; the bottom line at y0 + 35.
    EXPECT_EQ(positions[1].args, (std::vector<double>{235, 107}));
    EXPECT_EQ(positions[2].args, (std::vector<double>{202, 184}));
    EXPECT_EQ(positions[3].args, (std::vector<double>{200, 186}));
    EXPECT_EQ(positions[4].args, (std::vector<double>{50, 35}));
    EXPECT_EQ(positions[5].args, (std::vector<double>{200, 35}));
    EXPECT_EQ(positions[6].args, (std::vector<double>{350, 35}));
    // Font 1 is selected again at the end.
    EXPECT_EQ(d.Calls("SelectFont").back().args, std::vector<double>{1});
}

TEST_F(EditTitleTest, DrawsTheTitleCardWithoutPicture)
{
    theCommandLine.noSplash = true;
    EditTitle editor;
    ViewPane pane;
    RecordingDrawer d;
    editor.DrawWireView(&d, &pane);
    // Lines every 4 pixels from yb + 4 = 29 while below yt = 280, then eight
    // nested outlines.
    const std::vector<DrawCall> lines = d.Calls("MoveTo2D");
    ASSERT_EQ(lines.size(), 63u);
    EXPECT_EQ(lines.front().args, (std::vector<double>{30, 29}));
    EXPECT_EQ(lines.back().args, (std::vector<double>{30, 277}));
    const std::vector<DrawCall> frames = d.Calls("FrameRect2D");
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0].args, (std::vector<double>{30, 25, 370, 280}));
    EXPECT_EQ(frames[7].args, (std::vector<double>{37, 32, 363, 273}));
    std::vector<std::string> texts;
    for (const DrawCall& call : d.Calls("DrawText")) texts.push_back(call.text);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "KESTRIX\xAE");
    EXPECT_EQ(texts[2], "KESTRIX\xAE");
    // The bottom line sits 10 pixels higher than under a picture.
    EXPECT_EQ(d.Calls("SetRasterPos2D")[5].args, (std::vector<double>{50, 45}));
}

// Timer 1 ends the title screen; every event then goes on to the main window
// procedure, never to the editor base (the autosave count stays).
TEST_F(EditTitleTest, TimerAndMenuEvents)
{
    MakeFrame();
    theCommandLine.noSplash = true;
    EditTitle editor;
    WinEvent timer = Event(WE_TIMER, 1);
    editor.HandleCommand(&timer, nullptr);
    ASSERT_EQ(FrameCommands().size(), 1u);
    EXPECT_EQ(FrameCommands()[0], 307u);

    AutosaveElapsedSeconds = 0;
    WinEvent autosave = Event(WE_TIMER, 2);
    editor.HandleCommand(&autosave, nullptr);
    EXPECT_EQ(AutosaveElapsedSeconds, 0);
    EXPECT_EQ(FrameCommands().size(), 1u);

    // Menu initialisation greys what needs a document.
    BuildMenuBars();
    InstallMenuBar(theMenus.titleBar);
    WinEvent init = Event(WE_INIT_MENU, 0);
    EXPECT_EQ(editor.HandleCommand(&init, nullptr), 1);
    for (uint32_t id : {104u, 105u, 106u, 109u, 110u, 1002u}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(plat::GetMenuState(theMenus.titleBar, id, plat::MF_BYCOMMAND) & plat::MF_GRAYED);
    }
    EXPECT_FALSE(plat::GetMenuState(theMenus.titleBar, CMD_FILE_OPEN, plat::MF_BYCOMMAND) & plat::MF_GRAYED);
    DestroyMenuBars();
}

TEST_F(EditTitleTest, ActivateWelcomes)
{
    MakeFrame();
    theCommandLine.noSplash = true;
    EditTitle editor;
    frame->SetTitleText("Object: robot");
    editor.SetStatusLeft("%s", "busy");
    editor.Activate();
    EXPECT_EQ(frame->GetTitle(), "Welcome to Kestrix");
    EXPECT_EQ(frame->status()->title, "Welcome to Kestrix");
    EXPECT_EQ(frame->status()->leftText, "");
    EXPECT_EQ(frame->status()->rightText, "");
}

namespace {

// The GL drawer on an off-screen surface with the stored fonts the title
// screen uses, made as start-up makes them.
class TitleCardPictureTest : public OffscreenDrawerTest {
protected:
    static constexpr int kWidth = 460, kHeight = 340;
    TitleCardPictureTest() : OffscreenDrawerTest(kWidth, kHeight) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        savedCommandLine = theCommandLine;
        theCommandLine.noSplash = true;
        for (const ShellFont* font : {&kFixedShellFont, FindShellFont(4)}) {
            drawer->CreateFont(font->typeface, ShellFontHeight(font->tenths), 0, ShellFontWeight(*font),
                               font->style & ~1);
            drawer->StoreFont(font->number);
        }
        drawer->SelectFont(1);
    }
    void TearDown() override
    {
        theCommandLine = savedCommandLine;
        OffscreenDrawerTest::TearDown();
    }
    // The surface cleared to a colour the card never uses, then drawn.
    std::unique_ptr<TBBitmap24> Drawn(EditTitle& editor, ViewPane& pane, bool picture)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (picture)
            editor.DrawCardPicture(drawer.get(), &pane);
        else
            editor.DrawCardThroughDrawer(drawer.get(), &pane);
        return ReadPicture();
    }

    CommandLineOptions savedCommandLine;
};

} // namespace

// The title screen made on the processor and sent as filled rectangles is,
// pixel for pixel, what the GL drawer's own lines, outlines, picture and
// bitmap text give: the title card, a splash picture with its caption and
// the build text over it, in a pane away from the surface's corner, and in
// panes too small for the card, where its lines run backwards and its text
// leaves the pane.
TEST_F(TitleCardPictureTest, SameAsTheDrawersOwnDrawing)
{
    struct Case {
        const char* what;
        int left, bottom, right, top;
        int pictureWidth;  // 0: the title card
    };
    const Case cases[] = {
        {"title card, whole surface", 0, 0, kWidth, kHeight, 0},
        {"title card, pane inside the surface", 17, 11, 443, 322, 0},
        {"splash picture with caption", 5, 9, 455, 330, 150},
        {"picture wider than the pane", 40, 30, 200, 160, 300},
        {"title card, pane narrower than its margins", 100, 100, 150, 140, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditTitle editor;
        if (c.pictureWidth) {
            editor.image = std::make_unique<TBBitmap24>(c.pictureWidth, 80, nullptr, 24);
            for (int y = 0; y < 80; y++)
                for (int x = 0; x < c.pictureWidth; x++) {
                    uint8_t* p = editor.image->Row(y) + 3 * x;
                    p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 3), p[2] = uint8_t(x + y);
                }
            editor.title = "Dunes";
            editor.artist = "Quill";
        }
        ViewPane pane;
        pane.left = c.left, pane.bottom = c.bottom, pane.right = c.right, pane.top = c.top;
        const auto expected = Drawn(editor, pane, false);
        const auto actual = Drawn(editor, pane, true);
        ASSERT_TRUE(expected && actual);
        // An outline's last edge starts on a pixel's centre, and whether the
        // driver lights that corner depends on its rounding at the surface's
        // size (on the screen it leaves every one out, as the card does):
        // either colour is right there.
        std::set<std::pair<int, int>> loopCorners;
        const int xl = c.left + 30, xr = c.right - 30, yb = c.bottom + 25, yt = c.top - 20;
        if (editor.image) {
            const int w = editor.image->width, h = editor.image->height;
            loopCorners.insert({((xl + xr - w) >> 1) - 1, ((yb + yt - h) >> 1) + h});
        } else {
            for (int n = 0; n < 8; n++) loopCorners.insert({xl + n, yt - n});
        }
        int differing = 0, inked = 0;
        std::string first;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const uint32_t e = expected->GetPixel(x, y), a = actual->GetPixel(x, y);
                if (e != a && !loopCorners.count({x, y}) && differing++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(e & 0xFFFFFF) +
                            " drawn " + std::to_string(a & 0xFFFFFF);
                if ((e & 0xFFFFFF) == 0xFF0000 || (e & 0xFFFFFF) == 0xB2B2B2) inked++;
            }
        EXPECT_EQ(differing, 0) << "first at " << first;
        // The text really reached the surface: red build text or grey caption.
        if (c.right - c.left > 300) {
            EXPECT_GT(inked, 200);
        }
    }
}

// Only the GL screen drawer gets the card as filled rectangles; the software
// drawer, or any drawer while the views draw without GL, is asked for the
// lines, outlines and text.
TEST_F(EditTitleTest, OnlyTheGLScreenDrawerGetsTheCardAsRectangles)
{
    theCommandLine.noSplash = true;
    struct Case {
        const char* what;
        bool screen, openGL, soft, rectangles;
    };
    const Case cases[] = {
        {"the screen drawer in GL drawing", true, true, false, true},
        {"a software screen drawer", true, true, true, false},
        {"views drawn without GL", true, false, false, false},
        {"a drawer other than the screen's", false, true, false, false},
    };
    const DrawerGlobals saved = theDrawers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditTitle editor;
        ViewPane pane;
        RecordingDrawer d, other;
        d.soft = c.soft;
        theDrawers.screenDrawer = c.screen ? &d : &other;
        theDrawers.openGLDrawing = c.openGL;
        editor.DrawWireView(&d, &pane);
        EXPECT_EQ(d.Count("FrameRect2D"), c.rectangles ? 0 : 8);
        EXPECT_EQ(d.Count("DrawText"), c.rectangles ? 0 : 8);
        if (c.rectangles) {
            EXPECT_GT(d.Count("Vertex"), 8);
        }
    }
    theDrawers = saved;
}
