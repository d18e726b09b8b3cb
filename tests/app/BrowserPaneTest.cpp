// The browser pane: its lists following the project and a Disk folder, the
// pictures rendered only when stale, scrolling by drag, the header tabs, the
// names that do not fit, and the double click's command.
#include "ShellFixture.h"

#include "formats/ThreeDSFixtures.h"

#include "app/BrowserPane.h"
#include "app/FilePaths.h"
#include "draw/DrawerRoles.h"
#include "draw/soft/Draw3DGDI.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/OperationProgress.h"
#include "model/Object.h"
#include "platform/Drawing2D.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The browser editor as the pane sees it: counts and records its renders.
class CountingEditor : public BrowserEditorLink {
public:
    Project* BrowsedProject() override { return project; }
    std::unique_ptr<TBBitmap24> RenderThumbnail(Object* object, const ViewParams*) override
    {
        rendered.push_back(object);
        return std::make_unique<TBBitmap24>(kThumbnailWidth, kThumbnailHeight);
    }
    void SetObject(EditableScreen* object) override { shown = object; }

    Project* project = nullptr;
    std::vector<Object*> rendered;
    EditableScreen* shown = nullptr;
};

// The shown scroll each time the pane is drawn.
class ScrollAtDraw : public RecordingDrawer {
public:
    explicit ScrollAtDraw(BrowserWindow* shown) : pane(shown) {}
    DeviceContext BeginDraw(plat::Window* window) override
    {
        if (window == pane->GetHwnd()) scrolls.push_back(pane->ShownScroll());
        return RecordingDrawer::BeginDraw(window);
    }
    BrowserWindow* pane;
    std::vector<int> scrolls;
};

std::vector<std::string> Names(const BrowserThumbnail* head)
{
    std::vector<std::string> out;
    for (; head; head = head->next) out.push_back(head->displayName);
    return out;
}

class BrowserPane : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame = Build(800, 600);
        ASSERT_NE(frame, nullptr);
        // Shown, so that the pane's window takes the pointer.
        frame->SetEditMode(EDIT_BROWSER, true);
        pane = frame->browser();
        ASSERT_NE(pane, nullptr);
        project = NewProject("browsed");
        ASSERT_NE(project, nullptr);
        editor.project = pane->project = project;
    }
    void TearDown() override
    {
        CloseProject(project);
        ShellTest::TearDown();
    }
    Object* AddObject(const char* name)
    {
        auto* object = new Object(name);
        EXPECT_TRUE(project->AddObject(object));
        return object;
    }
    // A press at (x, y) of the pane after the moves and the release were
    // queued: the drag loop reads them in order.
    void Drag(int x, int y, const std::vector<std::pair<int, int>>& moves, std::pair<int, int> release)
    {
        plat::Window* w = pane->GetHwnd();
        for (auto [mx, my] : moves)
            plat::PostMessage(w, plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::MakeLParam(mx, pane->height - 1 - my));
        plat::PostMessage(w, plat::WM_LBUTTONUP, 0,
                          plat::MakeLParam(release.first, pane->height - 1 - release.second));
        pane->MouseDown(x, y, 1);
    }

    FrameWindow* frame = nullptr;
    BrowserWindow* pane = nullptr;
    Project* project = nullptr;
    CountingEditor editor;
};

} // namespace

TEST_F(BrowserPane, ProjectRowsFollowTheObjectsAndOnlyStalePicturesAreRendered)
{
    while (project->objects.first) {
        auto* first = static_cast<EditableScreen*>(project->objects.first);
        project->RemoveObject(first);
        delete first;
    }
    Object* a = AddObject("a");
    Object* b = AddObject("b");
    Object* c = AddObject("c");
    pane->SyncProjectThumbnails(&editor);
    EXPECT_EQ(Names(pane->ProjectList()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(editor.rendered.size(), 3u);
    ASSERT_NE(pane->ProjectList(), nullptr);
    EXPECT_TRUE(pane->ProjectList()->selected) << "the first row is selected when none is";

    // A deleted object's row goes; the others keep their pictures.
    ASSERT_TRUE(project->RemoveObject(b));
    delete b;
    pane->SyncProjectThumbnails(&editor);
    EXPECT_EQ(Names(pane->ProjectList()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(editor.rendered.size(), 3u);

    // A changed object is rendered again, alone.
    c->changeCounter++;
    pane->SyncProjectThumbnails(&editor);
    ASSERT_EQ(editor.rendered.size(), 4u);
    EXPECT_EQ(editor.rendered.back(), c);

    // Another colour scheme renders every picture once.
    theSettings.colorScheme = theSettings.colorScheme ? 0 : 1;
    pane->SyncProjectThumbnails(&editor);
    pane->SyncProjectThumbnails(&editor);
    EXPECT_EQ(editor.rendered.size(), 6u);
    (void)a;
}

TEST_F(BrowserPane, ScrollStaysWithinTheRowsAndADragStopsAtBothEnds)
{
    EXPECT_EQ(pane->SetScroll(50), 0) << "an empty list does not scroll";
    for (const char* name : {"a", "b", "c", "d"}) pane->AddThumbnail(AddObject(name), nullptr, nullptr, name);
    const struct {
        int offset, expected;
    } cases[] = {{-5, 0}, {100, 100}, {279, 279}, {280, 279}, {100000, 279}};
    for (const auto& c : cases) EXPECT_EQ(pane->SetScroll(c.offset), c.expected) << c.offset;

    // Dragging up moves the list up, as far as the last row.
    ASSERT_GT(pane->height, 420);
    pane->SetScroll(0);
    Drag(50, 20, {{50, 100}, {50, 400}}, {50, 400});
    EXPECT_EQ(pane->projectScroll, 279);
    // Dragging down as far as the first row.
    Drag(50, 400, {{50, 300}, {50, 20}}, {50, 20});
    EXPECT_EQ(pane->projectScroll, 0);
    // Released outside the pane, the scroll goes back to where it was.
    pane->SetScroll(93);
    Drag(50, 100, {{50, 200}}, {300, 200});
    EXPECT_EQ(pane->projectScroll, 93);
}

TEST_F(BrowserPane, TheHeaderSwitchesViewsAndEachKeepsItsScrollAndSelection)
{
    for (const char* name : {"a", "b", "c"}) pane->AddThumbnail(AddObject(name), nullptr, nullptr, name);
    pane->AddThumbnail(new Object("disk1"), nullptr, "/x/one.3ds", "disk1");
    pane->AddThumbnail(new Object("disk2"), nullptr, "/x/one.3ds", "disk2");
    pane->SetScroll(150);
    pane->SelectThumbnail(3);

    const int headerY = pane->top - 10;
    pane->MouseDown(80, headerY, 1);
    EXPECT_EQ(pane->view, BrowserWindow::VIEW_DISK);
    EXPECT_EQ(Names(pane->ShownList()), (std::vector<std::string>{"disk1", "disk2"}));
    EXPECT_EQ(pane->ShownScroll(), 0);
    EXPECT_EQ(pane->SetScroll(150), 93);

    pane->MouseDown(20, headerY, 1);
    EXPECT_EQ(pane->view, BrowserWindow::VIEW_PROJECT);
    EXPECT_EQ(pane->ShownScroll(), 150);
    EXPECT_TRUE(pane->ProjectList()->next->next->selected);
    pane->MouseDown(80, headerY, 3);
    EXPECT_EQ(pane->view, BrowserWindow::VIEW_PROJECT) << "other buttons do nothing";
}

TEST_F(BrowserPane, AClickSelectsItsRowAndTheSelectedRowStillDragsTheList)
{
    for (const char* name : {"a", "b", "c", "d"}) pane->AddThumbnail(AddObject(name), nullptr, nullptr, name);
    // Row k spans 93 pixels from 21 below the top.
    const int rowTwoY = pane->top - 21 - 93 - 40;
    EXPECT_EQ(pane->RowAt(50, pane->top - 5), 0) << "the header";
    EXPECT_EQ(pane->RowAt(50, rowTwoY), 2);
    Drag(50, rowTwoY, {}, {50, rowTwoY});
    EXPECT_TRUE(pane->ProjectList()->next->selected);
    EXPECT_FALSE(pane->ProjectList()->selected);
    Drag(50, rowTwoY, {{50, rowTwoY + 60}}, {50, rowTwoY + 60});
    EXPECT_TRUE(pane->ProjectList()->next->selected);
    EXPECT_EQ(pane->projectScroll, 60);

    // Drawn at once only for a row that was not selected: the first move of
    // the drag scrolls by 60, so a draw at the old scroll came before it.
    ScrollAtDraw drawer(pane);
    theDrawers.gdiDrawer = &drawer;
    const struct {
        int y;
        bool drawnBeforeDrag;
    } clicks[] = {{rowTwoY, false}, {pane->top - 21 - 40, true}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.y);
        pane->SetScroll(0);
        drawer.scrolls.clear();
        Drag(50, c.y, {{50, c.y + 60}}, {50, c.y + 60});
        EXPECT_EQ(pane->projectScroll, 60);
        EXPECT_EQ(!drawer.scrolls.empty() && drawer.scrolls.front() == 0, c.drawnBeforeDrag);
    }
    EXPECT_TRUE(pane->ProjectList()->selected);
    theDrawers.gdiDrawer = nullptr;
}

// A drag-scroll moves the list's pixels and draws only the rows it uncovers:
// after each step the pane shows what a whole drawing at that scroll shows,
// and a step of a few pixels draws one picture or two, not every row's.
TEST_F(BrowserPane, AScrollMovesThePixelsAndDrawsOnlyTheUncoveredRows)
{
    class CountingGDI : public Draw3DGDI {
    public:
        using Draw3DGDI::Draw3DGDI;
        void DrawImage(const TBBitmap24* image, int width, int height) override
        {
            images++;
            Draw3DGDI::DrawImage(image, width, height);
        }
        int images = 0;
    };
    for (int i = 0; i < 12; i++) {
        const std::string name = "row" + std::to_string(i);
        // Each picture a colour of its own, a band across it, so that a row
        // drawn in the wrong place shows.
        auto image = std::make_unique<TBBitmap24>(kThumbnailWidth, kThumbnailHeight);
        for (int y = 0; y < kThumbnailHeight; y++)
            for (int x = 0; x < kThumbnailWidth; x++) {
                uint8_t* p = image->Row(y) + 3 * x;
                p[0] = uint8_t(20 * i), p[1] = uint8_t(y * 3), p[2] = uint8_t(y % 7 == 0 ? 255 : 40);
            }
        pane->AddThumbnail(AddObject(name.c_str()), std::move(image), nullptr, name.c_str());
    }
    pane->SelectThumbnail(3);
    CountingGDI drawer(&pane->height);
    theDrawers.gdiDrawer = &drawer;
    const plat::PixelRows rows = plat::GetWindowContext(pane->GetHwnd())->Picture();
    ASSERT_TRUE(rows.Valid());
    ASSERT_GE(rows.height, pane->top);
    auto picture = [&] {
        std::vector<uint8_t> bytes;
        const size_t span = size_t(pane->right - pane->left) * size_t(rows.bitsPerPixel / 8);
        for (int y = pane->bottom; y < pane->top; y++)
            bytes.insert(bytes.end(), rows.At(pane->left, y), rows.At(pane->left, y) + span);
        return bytes;
    };
    // A row, partly shown, at each end.
    const int shownRows = (pane->height - kBrowserListTop) / kBrowserRowHeight + 2;
    ASSERT_GE(shownRows, 5);
    // Scrolled past the first rows, the rows below them are still drawn.
    pane->SetScroll(93 * 6 + 40);
    drawer.images = 0;
    pane->Update();
    EXPECT_GE(drawer.images, shownRows - 1);
    pane->SetScroll(0);
    pane->Update();
    int scroll = 0;
    const struct {
        int to, mostImages;
    } steps[] = {{10, 1}, {12, 1}, {60, 2}, {55, 1}, {0, 2}, {93 * 5 + 7, shownRows}, {93 * 11, shownRows}, {40, shownRows}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.to);
        ASSERT_EQ(pane->SetScroll(step.to), step.to);
        drawer.images = 0;
        pane->ScrollList(scroll, step.to);
        scroll = step.to;
        EXPECT_LE(drawer.images, step.mostImages);
        const std::vector<uint8_t> scrolled = picture();
        pane->Update();
        const std::vector<uint8_t> whole = picture();
        EXPECT_TRUE(scrolled == whole) << "the scrolled pane differs from a whole drawing";
    }
    // The drag takes the same way (pressed on the selected row, which is
    // not drawn again at the press).
    pane->SetScroll(0);
    pane->SelectThumbnail(pane->RowAt(50, 100));
    plat::Message message;
    while (plat::PeekMessage(message, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(message);
    pane->Update();
    drawer.images = 0;
    Drag(50, 100, {{50, 103}, {50, 106}, {50, 109}}, {50, 109});
    EXPECT_EQ(pane->projectScroll, 9);
    EXPECT_LE(drawer.images, 6 + shownRows) << "three small steps and the drawing at the release";
    theDrawers.gdiDrawer = nullptr;
}

TEST_F(BrowserPane, ALongNameTakesTheSmallerFontAndThenStartsAtTheMargin)
{
    // Font 2 draws 8 pixels a character, font 3 six.
    class FontDrawer : public RecordingDrawer {
    public:
        bool SelectFont(int slot) override
        {
            font = slot;
            return RecordingDrawer::SelectFont(slot);
        }
        int GetTextExtent(const char* text) override { return int(std::strlen(text)) * (font == 3 ? 6 : 8); }
        void DrawText(const char* text) override
        {
            drawn.push_back({text, font, rasterX});
            RecordingDrawer::DrawText(text);
        }
        void SetRasterPos2D(int x, int y) override
        {
            rasterX = x;
            RecordingDrawer::SetRasterPos2D(x, y);
        }
        struct Text {
            std::string text;
            int font, x;
        };
        std::vector<Text> drawn;
        int font = 0, rasterX = 0;
    } drawer;
    // 100 pixels wide: centred on 50, the margin at 5. The names fit at
    // font 2, fit only at font 3, and do not fit at all.
    const char* const cases[] = {"short", "thirteen-long", "a-name-of-twenty-two!"};
    for (const char* name : cases) {
        FreeThumbnailList(pane->diskList);
        pane->diskList = nullptr;
        pane->AddThumbnail(new Object("o"), nullptr, "/x/a.3ds", name);
        pane->SetView(BrowserWindow::VIEW_DISK);
        drawer.drawn.clear();
        pane->DrawList(&drawer);
        auto at = std::find_if(drawer.drawn.begin(), drawer.drawn.end(), [&](const auto& t) { return t.text == name; });
        ASSERT_NE(at, drawer.drawn.end()) << name;
        const int length = int(std::strlen(name));
        if (50 - length * 8 / 2 >= 5) {
            EXPECT_EQ(at->font, 2) << name;
            EXPECT_EQ(at->x, 50 - length * 8 / 2) << name;
        } else {
            EXPECT_EQ(at->font, 3) << name;
            EXPECT_EQ(at->x, std::max(5, 50 - length * 6 / 2)) << name;
        }
    }
}

TEST_F(BrowserPane, ADiskFolderShowsOneRowPerObjectAndKeepsItsListWithoutModelFiles)
{
    const std::string folder = MakeTempFolder();
    const std::string triangle = File({Triangle("tri")}).Bytes();
    WriteAll(folder + "/CAR.3DS", triangle);
    WriteAll(folder + "/a.3ds", triangle);
    WriteAll(folder + "/bad.3ds", triangle.substr(0, triangle.size() - 5));
    WriteAll(folder + "/notes.txt", "not a model");
    pane->PickDiskFolder(folder.c_str());
    EXPECT_EQ(pane->view, BrowserWindow::VIEW_DISK);
    pane->LoadDiskThumbnails(&editor);
    // The damaged file adds nothing; the others load, each with its picture.
    EXPECT_EQ(Names(pane->diskList), (std::vector<std::string>{"CAR", "a"}));
    EXPECT_EQ(editor.rendered.size(), 2u);
    for (BrowserThumbnail* t = pane->diskList; t; t = t->next) {
        EXPECT_TRUE(t->ownsObject);
        EXPECT_NE(t->image, nullptr);
    }
    EXPECT_EQ(pane->diskList->filePath, folder + "/CAR.3DS");
    EXPECT_EQ(editor.shown, pane->diskList->object) << "the first object is browsed";
    EXPECT_TRUE(pane->diskList->selected);
    EXPECT_FALSE(pane->diskReloadPending);
    pane->LoadDiskThumbnails(&editor);
    EXPECT_EQ(editor.rendered.size(), 2u) << "nothing pending, nothing loaded";

    // A folder without model files keeps the list; one that does not exist
    // says so.
    const std::string empty = MakeTempFolder();
    WriteAll(empty + "/notes.txt", "still not a model");
    BrowserThumbnail* before = pane->diskList;
    pane->diskFolder = empty;
    pane->diskReloadPending = true;
    pane->LoadDiskThumbnails(&editor);
    EXPECT_EQ(pane->diskList, before);
    pane->diskFolder = folder + "/missing";
    pane->diskReloadPending = true;
    pane->LoadDiskThumbnails(&editor);
    EXPECT_EQ(pane->diskList, before);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Bad directory name specified");
}

TEST_F(BrowserPane, EscapeStopsLoadingAFolderAndKeepsTheRowsMade)
{
    // The user presses Escape while the first file loads.
    class EscapeAtOnce : public OperationProgress {
    public:
        void Begin(const char*, int64_t total) override { files = total; }
        bool Step(int64_t) override { return false; }
        int64_t files = 0;
    } escape;
    OperationProgress* kept = theOperationProgress.Install(&escape);
    const std::string folder = MakeTempFolder();
    const std::string triangle = File({Triangle("tri")}).Bytes();
    for (const char* name : {"a.3ds", "b.3ds", "c.3ds"}) WriteAll(folder + "/" + name, triangle);
    pane->PickDiskFolder(folder.c_str());
    pane->LoadDiskThumbnails(&editor);
    theOperationProgress.Install(kept);
    EXPECT_EQ(escape.files, 3);
    EXPECT_EQ(Names(pane->diskList), (std::vector<std::string>{"a"}));
    EXPECT_EQ(editor.shown, pane->diskList->object);
}
