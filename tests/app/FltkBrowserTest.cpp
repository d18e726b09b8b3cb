// The object browser in the running program on a real X display: a folder of
// 3D Studio files (ours and assimp's) shown as Disk thumbnails, a double
// click on one showing its object, its views moved, rotated and zoomed by
// drags, and the files brought into the project by Object > Import.
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/BrowserPane.h"
#include "app/FilePaths.h"
#include "app/GuiColors.h"
#include "edit/preview/EditBrowser.h"
#include "formats/_3DSformat.h"
#include "model/Bitmap.h"
#include "model/CubeCom.h"
#include "model/SphereCom.h"
#include "support/RunTool.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

class FltkBrowser : public FltkShellTest {
protected:
    // The screen point of a pixel of the browser pane (its own pixels, y up).
    std::string PanePixel(int x, int y)
    {
        BrowserWindow* pane = theFrame->browser();
        int sx = x, sy = pane->height - 1 - y;
        plat::ClientToScreen(pane->GetHwnd(), sx, sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // The share of a picture's pixels that differ from the colour.
    static double Covered(const TBBitmap24& image, uint32_t colour)
    {
        int differ = 0;
        const int step = image.bitsPerPixel / 8;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const uint8_t* p = image.Row(y) + x * step;
                differ += (uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16) != (colour & 0xFFFFFF);
            }
        return double(differ) / (image.width * image.height);
    }
    void TearDown() override
    {
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        FltkShellTest::TearDown();
    }
};

} // namespace

TEST_F(FltkBrowser, ADiskFolderOfOursAndAssimpsFilesShowsThumbnailsAndADoubleClickShowsOne)
{
    ASSERT_TRUE(RunTool("assimp version").find("ssimp") != std::string::npos)
        << "assimp is missing (scripts/packages.txt)";
    const std::string folder = MakeTempFolder();
    {
        // Ours: a cube and a sphere beside it; and a lone sphere.
        Project* scratch = NewProject("scratch");
        Object pair("pair");
        auto* cube = new CubeCom;
        cube->base.origin = {-12, 0, 0};
        cube->Build();
        pair.AddComponent(cube);
        auto* ball = new SphereCom;
        ball->base.origin = {12, 0, 0};
        ball->Build();
        pair.AddComponent(ball);
        ASSERT_TRUE(The3DSFormat().ExportObjectBinary((folder + "/pair.3ds").c_str(), scratch, &pair));
        Object lone("ball");
        auto* sphere = new SphereCom;
        sphere->Build();
        lone.AddComponent(sphere);
        ASSERT_TRUE(The3DSFormat().ExportObjectBinary((folder + "/ball.3ds").c_str(), scratch, &lone));
        CloseProject(scratch);
    }
    // assimp's: a wedge written as OBJ, then exported to 3D Studio by assimp.
    std::ofstream(folder + "/wedge.obj") << "o wedge\nv 0 0 0\nv 20 0 0\nv 0 20 0\nv 0 0 20\nv 20 0 20\nv 0 20 20\n"
                                            "f 1 3 2\nf 4 5 6\nf 1 2 5 4\nf 2 3 6 5\nf 3 1 4 6\n";
    ASSERT_EQ(std::system(("assimp export '" + folder + "/wedge.obj' '" + folder + "/Wedge.3ds' >/dev/null 2>&1").c_str()),
              0);
    std::remove((folder + "/wedge.obj").c_str());

    ASSERT_TRUE(StartProgram());
    BrowserWindow* pane = theFrame->browser();
    ASSERT_NE(pane, nullptr);
    pane->PickDiskFolder(folder.c_str());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_BROWSER);
    PumpFor(1500);
    auto* editor = dynamic_cast<EditBrowser*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(pane->view, BrowserWindow::VIEW_DISK);
    ASSERT_EQ(BrowserWindow::Count(pane->diskList), 3) << "one row per file";
    // Each picture shows its object: not the bare background.
    for (BrowserThumbnail* t = pane->diskList; t; t = t->next) {
        ASSERT_NE(t->image, nullptr) << t->displayName;
        EXPECT_GT(Covered(*t->image, GuiColor(GC_BUTTON_FACE)), 0.05) << t->displayName;
    }
    Screenshot("browser-1-disk");

    // A double click on the second row shows its object.
    BrowserThumbnail* second = pane->diskList->next;
    const int rowY = pane->height - kBrowserListTop - kBrowserRowHeight - kBrowserRowHeight / 2;
    ASSERT_TRUE(UserDoes("xdotool mousemove " + PanePixel(50, rowY + 30) + " sleep 0.2 mousemove " +
                             PanePixel(50, rowY) + " sleep 0.2 click --repeat 2 --delay 80 1",
                         [&] { return editor->browsed == second->object; }));
    EXPECT_TRUE(second->selected);
    Screenshot("browser-2-double-clicked");

    // The view tools move, rotate and zoom the front view.
    ViewPane* front = theGraphicsWindow->panes[0].get();
    const struct {
        int32_t command;
        const char* shot;
    } tools[] = {{CMD_TOOL_MOVE, "browser-3-move-view"},
                 {CMD_TOOL_ROTATE, "browser-4-rotate-view"},
                 {CMD_TOOL_NON_UNIFORM_SCALE, "browser-5-zoom-view"}};
    for (const auto [command, shot] : tools) {
        SCOPED_TRACE(command);
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, command, 0);
        PumpFor(200);
        const ViewParams before = front->view;
        const int x = (front->left + front->right) / 2, y = (front->bottom + front->top) / 2;
        DragPixel(x, y, 40, 25, shot);
        PumpFor(300);
        const ViewParams after = front->view;
        const bool changed = (after.center - before.center).Length() > 1e-3f ||
                             (after.eyepoint - before.eyepoint).Length() > 1e-3f ||
                             std::abs(after.size - before.size) > 1e-3f;
        EXPECT_TRUE(changed);
    }

    // Object > Import brings the shown file, then another, into the project:
    // the untouched empty object gives way to the first, each is shown and
    // gets a Project row. (The File menu has no import entry.)
    SetImportDirectory((folder + "/").c_str());
    BrowserThumbnail* third = second->next;
    ASSERT_NE(third, nullptr);
    std::vector<std::string> names;
    for (BrowserThumbnail* row : {second, third}) {
        const std::string file = row->filePath.substr(row->filePath.find_last_of('/') + 1);
        const std::string name = row->displayName;
        SCOPED_TRACE(file);
        names.push_back(name);
        auto imported = [&] { return CurrentProject && CurrentProject->objects.Find(name.c_str()) != nullptr; };
        ASSERT_TRUE(PickThroughMenu("j", "i", "Pick a File:", file, ("browser-6-import-" + file).c_str(), imported));
        Screenshot(("browser-7-imported-" + file).c_str());
        EXPECT_EQ(CurrentProject->objects.Count(), int(names.size()));
        EXPECT_EQ(editor->browsed, CurrentProject->objects.Find(name.c_str()));
    }
    std::vector<std::string> rows;
    for (BrowserThumbnail* t = pane->ProjectList(); t; t = t->next) rows.push_back(t->displayName);
    EXPECT_EQ(rows, names);
    EXPECT_EQ(BrowserWindow::Count(pane->diskList), 3) << "the Disk rows stay";
}
