// A user's session in the running program on a real X display: shapes added
// by dragging, a new material made in the material pane and applied to one
// of them, a cube copied and pasted, the project saved through the file
// picker and read back. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/MaterialPane.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "projectfile/ProjectFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class FltkMaterialPane : public FltkShellTest {
protected:
    static std::string Pair(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // A left drag from the world point by (dx, dy) screen pixels in four steps.
    void Drag(const Point3& from, int dx, int dy)
    {
        const auto [x, y] = OnScreen(from);
        std::string script = "xdotool mousemove " + Pair(x + 40, y + 40) + " sleep 0.1 mousemove " + Pair(x, y) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++) script += " mousemove " + Pair(x + dx * step / 4, y + dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(6000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // A click at the world point; the pointer comes from elsewhere, so the
    // click never joins an earlier one into a double click.
    void Click(const Point3& at)
    {
        const auto [x, y] = OnScreen(at);
        Shell("xdotool mousemove " + Pair(x + 30, y + 30) + " sleep 0.1 mousemove " + Pair(x, y) + " click 1");
        PumpFor(600);
    }
    // A key typed into the program's window, as the user types it.
    void Key(const char* keys)
    {
        Shell(PointerInViews() + " key " + keys);
        PumpFor(800);
    }
    // The screen point of a pixel of the material pane (its own pixels, y up).
    std::pair<int, int> PanePixel(int x, int y)
    {
        MaterialWindow* pane = theFrame->materials();
        int sx = x, sy = pane->height - 1 - y;
        plat::ClientToScreen(pane->GetHwnd(), sx, sy);
        return {sx, sy};
    }
    std::vector<ComRec*> Components(Object* object)
    {
        std::vector<ComRec*> all;
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) all.push_back(c);
        return all;
    }
    template <class T>
    static int Count(const std::vector<ComRec*>& all)
    {
        int n = 0;
        for (ComRec* c : all) n += dynamic_cast<T*>(c) != nullptr;
        return n;
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
};

} // namespace

TEST_F(FltkMaterialPane, ShapesAMaterialAndAPastedCubeAreSavedAndReadBack)
{
    ASSERT_TRUE(StartProgram());
    GridSnap = false;
    Edit3D* editor = ObjectEditorInFrontView();
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;

    // A sphere and a cube, each sized by the drag.
    const Point3 left{-30, 0, 0}, right{30, 0, 0};
    editor->SelectTool(ToolAddSphere, 0);
    Drag(left, 50, 0);
    editor->SelectTool(ToolAddCube, 0);
    Drag(right, 40, -40);
    std::vector<ComRec*> all = Components(object);
    ASSERT_EQ(Count<SphereCom>(all), 1);
    ASSERT_EQ(Count<CubeCom>(all), 1);
    SphereCom* sphere = nullptr;
    CubeCom* cube = nullptr;
    for (ComRec* c : all) {
        if (auto* s = dynamic_cast<SphereCom*>(c)) sphere = s;
        if (auto* k = dynamic_cast<CubeCom*>(c)) cube = k;
    }

    // Options > Materials (Ctrl+M) shows the pane with the object's list.
    Key("ctrl+m");
    MaterialWindow* materials = theFrame->materials();
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->shownState, 1) << "the material pane is shown";
    ASSERT_TRUE(materials->objectList);
    const int before = materials->CountMaterials();

    // A click selects the sphere alone.
    Click(left);
    ASSERT_TRUE(sphere->IsSelected());
    ASSERT_FALSE(cube->IsSelected());

    // A double click on the "New" row opens the material editor on a new
    // material named after the first free number; the user names it "paint"
    // and OK adds it to the object's list and selects its row.
    const int rowTop = materials->top - kMaterialHeaderHeight + materials->scroll - before * kMaterialRowHeight;
    const auto [newX, newY] = PanePixel((materials->left + materials->right) / 2, rowTop - 40);
    {
        ScriptedUser user(0, "xdotool mousemove " + Pair(newX, newY) + " click --repeat 2 --delay 80 1; "
                             "timeout 10 xdotool search --sync --onlyvisible --name '^Material Editor$' >/dev/null; "
                             "sleep 0.5; " + ScreenshotCommand("materials-0-editor") + "; " +
                             PointInto("--onlyvisible --name '^Material Editor$'") + "; xdotool key End "
                             "BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                             "BackSpace type --delay 50 paint; sleep 0.3; xdotool key Return");
        PumpFor(15000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(500);
    }
    ASSERT_EQ(materials->CountMaterials(), before + 1);
    Material* made = object->FindMaterial("paint");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(materials->GetSelectedMaterial(), made);

    // Apply gives it to the selected sphere.
    const auto [applyX, applyY] = PanePixel((materials->left + materials->right) / 2, materials->top - 31);
    Shell("xdotool mousemove " + Pair(applyX, applyY) + " sleep 0.1 click 1");
    PumpFor(1000, [&] {
        const char* name = nullptr;
        sphere->GetMaterialName(&name);
        return name && std::string(name) == "paint";
    });
    const char* applied = nullptr;
    sphere->GetMaterialName(&applied);
    ASSERT_NE(applied, nullptr);
    EXPECT_STREQ(applied, "paint");
    Screenshot("materials-1-pane");

    // The cube, selected by a click, copied and pasted with the keys: the
    // first paste lands where the original is.
    Click(right + Point3{0, 5, 0});
    ASSERT_TRUE(cube->IsSelected());
    Key("ctrl+c");
    Key("ctrl+v");
    all = Components(object);
    ASSERT_EQ(Count<CubeCom>(all), 2);
    CubeCom* pasted = nullptr;
    for (ComRec* c : all)
        if (auto* k = dynamic_cast<CubeCom*>(c); k && k != cube) pasted = k;
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(std::string(pasted->GetName()), std::string(cube->GetName()));
    EXPECT_NEAR((pasted->base.origin - cube->base.origin).Length(), 0.0f, 1e-4f);
    EXPECT_TRUE(pasted->IsSelected());
    Screenshot("materials-2-pasted");

    // File > Save As, the name typed into the picker (the toolkit's own),
    // which opens a new project's save in the working folder. A picker that
    // shows its window before its field takes keys loses what is typed: the
    // user then cancels and tries again, more slowly.
    const std::string folder = MakeTempFolder();
    const std::string saved = folder + "/shapes.vqm";
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
    const std::string picker = "--onlyvisible --name '^Pick a File:$'";
    for (const char* settle : {"0.5", "1.5", "3"}) {
        ScriptedUser user(300, "timeout 20 xdotool search --sync --onlyvisible --name '^Pick a File:$' >/dev/null; "
                               "sleep " + std::string(settle) + "; " +
                               PointInto(picker, 40, 12) + "; xdotool key End type --delay 20 'shapes.vqm'; sleep 0.3; " + ScreenshotCommand("materials-3-picker") +
                               "; xdotool key Return; "
                               "for i in $(seq 20); do xdotool search --onlyvisible --name '^Pick a File:$' "
                               ">/dev/null || exit 0; sleep 0.5; done; " +
                               PointInto(picker, 40, 12) + "; xdotool key Escape Escape");
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_FILE_SAVE_AS, 0);
        user.Finish();
        if (CurrentProject->path == saved) break;
    }
    unsetenv("KESTRIX_TOOLKIT_CHOOSER");
    std::filesystem::current_path(workingFolder);
    PumpFor(300);
    ASSERT_EQ(CurrentProject->path, saved);

    // Read back: the sphere with its material (the object keeps it, with its
    // surface), the cube and its pasted copy at the same place.
    Project* read = ReadProjectFile(saved.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    auto* readObject = static_cast<Object*>(read->objects.Find(object->GetName()));
    ASSERT_NE(readObject, nullptr);
    const std::vector<ComRec*> back = Components(readObject);
    EXPECT_EQ(Count<SphereCom>(back), 1);
    EXPECT_EQ(Count<CubeCom>(back), 2);
    for (ComRec* c : back) {
        const char* name = nullptr;
        c->GetMaterialName(&name);
        if (auto* s = dynamic_cast<SphereCom*>(c)) {
            EXPECT_STREQ(name, "paint");
            EXPECT_NEAR(s->diameter, sphere->diameter, 1e-3f);
            EXPECT_NEAR((s->base.origin - sphere->base.origin).Length(), 0.0f, 1e-3f);
        } else if (auto* k = dynamic_cast<CubeCom*>(c)) {
            EXPECT_NE(name ? std::string(name) : "", "paint");
            EXPECT_NEAR((k->base.origin - cube->base.origin).Length(), 0.0f, 1e-3f);
            EXPECT_NEAR(k->size[0], cube->size[0], 1e-3f);
            EXPECT_NEAR(k->size[1], cube->size[1], 1e-3f);
        }
    }
    Material* readMaterial = readObject->FindMaterial("paint");
    ASSERT_NE(readMaterial, nullptr);
    ASSERT_NE(readMaterial->front, nullptr);
    ASSERT_NE(made->front, nullptr);
    EXPECT_EQ(readMaterial->front->diffuseColor.r, made->front->diffuseColor.r);
    EXPECT_EQ(readMaterial->front->diffuseColor.g, made->front->diffuseColor.g);
    EXPECT_EQ(readMaterial->front->diffuseColor.b, made->front->diffuseColor.b);
    EXPECT_NEAR(readMaterial->front->diffuseFactor, made->front->diffuseFactor, 1e-4f);
    CloseProject(read);
}
