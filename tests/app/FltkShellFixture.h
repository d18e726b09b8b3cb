// The whole program on a real X display, started by the test: the toolkit's
// back end installed for the test and the headless one put back after it,
// settings in a fresh folder. Skipped without a display unless
// KX_REQUIRE_DISPLAY=1 says one was promised.
#pragma once

#include "ShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/ProjectFiles.h"
#include "app/ToolbarWindow.h"
#include "edit/object/Edit3D.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/fltk/FltkBackend.h"
#include "support/Display.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <utility>

// Runs the program's loop step and the toolkit for ms milliseconds, or until done.
inline void PumpFor(int ms, const std::function<bool()>& done = [] { return false; })
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !done()) {
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) ProcessLoopMessage(msg);
        plat::CurrentBackend().PumpToolkitEvents(true, 10);
    }
}

// Shell words that type text into a field of the "Movie Parameters" dialog
// (each field by its own xdotool: "type" takes every word after it).
inline std::string MovieSpecField(int id, const std::string& text)
{
    return FindWindowWithCaption("Movie Parameters") + ClickOnControl("EditMovieSpec", id) + " key ctrl+a type '" +
           text + "'";
}

class FltkShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        KX_SKIP_WITHOUT_DISPLAY();
        ShellTest::SetUp();
        backend = plat::FltkBackendIfDisplay();
        ASSERT_NE(backend, nullptr);
        ResetDisplayFocus();
        plat::InstallBackend(backend);
        plat::ResetWindows();
        setenv("KESTRIX_CONFIG_DIR", MakeTempFolder().c_str(), 1);
    }
    void TearDown() override
    {
        if (!backend) return;
        if (theFrame) ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        plat::ResetWindows();
        PumpFor(50);
        plat::InstallBackend(&plat::Headless());
        ShellTest::TearDown();
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    // The shell script run by a person beside the program while it pumps;
    // true once it ran and done() holds.
    bool UserDoes(const std::string& script, const std::function<bool()>& done, int ms = 15000)
    {
        ScriptedUser user(0, script);
        PumpFor(ms, [&] { return user.Ran() && done(); });
        user.Finish();
        PumpFor(200);
        return done();
    }
    // A key pressed with the pointer in the views, again (a few times) while
    // it changed nothing, then after a click into the view's corner (with no
    // window manager, a closed dialog leaves the keyboard to no window).
    bool KeyUntil(const std::string& key, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 4 && !done(); attempt++) {
            Shell(PointerInViews() + (attempt > 0 ? " click 1 sleep 0.2" : "") + " key " + key);
            PumpFor(1500, done);
        }
        return done();
    }
    // A menu of the bar by its Alt letter, then the item by its letter,
    // again while nothing came of it.
    bool MenuUntil(const std::string& menu, const std::string& item, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3 && !done(); attempt++)
            UserDoes(PointerInViews() + "; xdotool key alt+" + menu + "; " + WaitForPopupMenus() + "; sleep 0.2; " +
                         KeyWhilePopupMenuShows(item),
                     done, 8000);
        return done();
    }
    // A click on the button of the tool column, again while nothing came of it.
    bool ToolUntil(int32_t command, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 3 && !done(); attempt++) {
            ToolbarWindow* tools = theFrame->toolToolbar();
            const ToolButton* b = tools ? tools->FindButton(command) : nullptr;
            if (!b) return false;
            int x = (b->left + b->right) / 2, y = tools->height - 1 - (b->bottom + b->top) / 2;
            plat::ClientToScreen(tools->GetHwnd(), x, y);
            Shell("xdotool mousemove " + std::to_string(x + 3) + " " + std::to_string(y + 3) + " sleep 0.1 mousemove " +
                  std::to_string(x) + " " + std::to_string(y) + " click 1");
            PumpFor(1500, done);
        }
        return done();
    }
    // Opens the project written in the text (saved as the file of that name
    // in a folder of the test's) and shows it in the object editor: that
    // editor, or null.
    Edit3D* OpenInObjectEditor(const char* projectText, const char* fileName)
    {
        const std::string path = MakeTempFolder() + "/" + fileName;
        std::ofstream(path) << projectText;
        if (!OpenProjectFile(path.c_str())) return nullptr;
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        PumpFor(800);
        return dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
    }
    // A project holding the cube "box" of that side, opened in the object
    // editor, and a new empty scene of it (with its camera): the scene, or
    // null. *box is the box object.
    Scene* OpenBoxAndNewScene(int side, Object** box)
    {
        InstallAnimationDocuments();  // as main does
        const std::string s = std::to_string(side);
        const std::string text = "header { version { \"1.01.1395\" } builddate { \"2021.1.5\" } }\nobject { \"box\"\n"
                                 "  cube { name { \"cube\" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } "
                                 "scale { " + s + " " + s + " " + s + " } }\n}\n";
        *box = nullptr;
        if (!OpenInObjectEditor(text.c_str(), "box.vqm") || !CurrentProject) return nullptr;
        *box = static_cast<Object*>(CurrentProject->objects.Find("box"));
        return *box ? static_cast<Scene*>(CurrentProject->NewScene()) : nullptr;
    }
    // The scene's first camera, untargeted, looking along +z at the origin
    // from 300 units away with a lens of 60 degrees; null without one.
    Camera* AimCameraAtOrigin(Scene* scene)
    {
        Camera* camera = Scene::FindCamera(scene->root, 0);
        if (!camera) return nullptr;
        camera->facesTarget = false;
        camera->target = nullptr;
        camera->position = {0, 0, -300};
        camera->orientation = Quaternion{};
        camera->fieldOfView = 60.0f;
        scene->EvaluateAtFrame(0);
        return camera;
    }
    // Mode > Scene: the scene editor when it edits the scene, else null.
    EditScene* EnterSceneEditor(Scene* scene)
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
        PumpFor(800);
        auto* editor = dynamic_cast<EditScene*>(theGraphicsWindow->currentEditor);
        return editor && editor->scene == scene ? editor : nullptr;
    }
    // Shows the object editor with the current pane looking from the front:
    // that editor, or null without an editor, its object or a current pane.
    Edit3D* ObjectEditorInFrontView()
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        PumpFor(800);
        auto* editor = dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ViewPane* pane = theGraphicsWindow->currentPane;
        if (!editor || !editor->state.object || !pane) return nullptr;
        pane->SetViewType(VIEW_FRONT);
        pane->UpdateMatrices();
        PumpFor(300);
        return editor;
    }
    // Starts the program as main does, with the project file when one is
    // named, and waits until "Kestrix" is on screen.
    ::testing::AssertionResult StartProgram(const std::string& file = "")
    {
        char arg0[] = "kestrix";
        std::vector<char> arg1(file.begin(), file.end());
        arg1.push_back('\0');
        char* argv[] = {arg0, arg1.data()};
        SplitCommandLine(file.empty() ? 1 : 2, argv);
        if (!RegisterWindowClasses()) return ::testing::AssertionFailure() << "the window classes";
        if (!InitInstance(1)) return ::testing::AssertionFailure() << "start-up";
        if (Shell("timeout 10 xdotool search --sync --onlyvisible --name '^Kestrix$' >/dev/null") != 0)
            return ::testing::AssertionFailure() << "no window \"Kestrix\" on the screen";
        return ::testing::AssertionSuccess();
    }
    // Quits the program and starts it again with the file, as a user does
    // from the shell.
    ::testing::AssertionResult RestartWith(const std::string& file)
    {
        ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        plat::ResetWindows();
        PumpFor(300);
        return StartProgram(file);
    }
    // The screen point where the world point appears in the current pane.
    std::pair<int, int> OnScreen(const Point3& p)
    {
        GraphicsWindow* g = theGraphicsWindow;
        float out[3] = {0, 0, 0};
        EXPECT_TRUE(g->currentPane->WorldToScreen(p, out));
        int x = int(out[0]), y = theFrame->graphicsHeight - 1 - int(out[1]);
        plat::ClientToScreen(g->GetHwnd(), x, y);
        return {x, y};
    }
    // The same as xdotool's "x y".
    std::string At(const Point3& p)
    {
        const auto [x, y] = OnScreen(p);
        return std::to_string(x) + " " + std::to_string(y);
    }
    // xdotool's "x y" of the world point moved by (dx, dy) screen pixels.
    std::string By(const Point3& p, int dx, int dy)
    {
        const auto [x, y] = OnScreen(p);
        return std::to_string(x + dx) + " " + std::to_string(y + dy);
    }
    // xdotool words that put the pointer into the graphics window, at a
    // pixel of its own (y down): with no window manager the window under the
    // pointer has the keyboard, and keys typed next (with no window named)
    // reach the program.
    std::string PointerInViews(int x = 30, int y = 60)
    {
        int sx = x, sy = y;
        plat::ClientToScreen(theGraphicsWindow->GetHwnd(), sx, sy);
        return "xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " sleep 0.1";
    }
    // xdotool's "x y" of a graphics-window pixel (y up).
    std::string AtPixel(int x, int y)
    {
        int sx = x, sy = theFrame->graphicsHeight - 1 - y;
        plat::ClientToScreen(theGraphicsWindow->GetHwnd(), sx, sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // A drag with the button from the graphics-window pixel (y up) by (dx,
    // dy) screen pixels (y down) in four steps, with a screenshot while the
    // button is held.
    void DragPixel(int x, int y, int dx, int dy, const char* during, int button = 1)
    {
        int sx = x, sy = theFrame->graphicsHeight - 1 - y;
        plat::ClientToScreen(theGraphicsWindow->GetHwnd(), sx, sy);
        auto at = [&](int ox, int oy) { return std::to_string(sx + ox) + " " + std::to_string(sy + oy); };
        const std::string b = std::to_string(button);
        std::string script = "xdotool mousemove " + at(40, 40) + " sleep 0.1 mousemove " + at(0, 0) +
                             " sleep 0.1 mousedown " + b + " sleep 0.2";
        for (int step = 1; step <= 4; step++) script += " mousemove " + at(dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += " && " + ScreenshotCommand(during) + " && xdotool mouseup " + b;
        ScriptedUser user(0, script);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // The menu opened by its Alt letter, then the item: a single letter is
    // pressed while the menu shows, other keys (arrows) are followed by
    // Return. In the toolkit's picker of that title, the shell words of
    // inPicker run first (a file type chosen: PickerFileType), then the name
    // is typed at the end of what its field holds (the folder the picker
    // opened in), and Return; the program runs until done() holds. A picker
    // that shows before its field takes keys loses what is typed: the user
    // then cancels and tries again, more slowly.
    bool PickThroughMenu(const std::string& menu, const std::string& itemKeys, const std::string& pickerTitle,
                         const std::string& name, const char* screenshot, const std::function<bool()>& done,
                         const std::string& inPicker = "")
    {
        setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
        const std::string picker = "--onlyvisible --name '^" + pickerTitle + "$'";
        const std::string item = itemKeys.size() == 1 ? KeyWhilePopupMenuShows(itemKeys)
                                                      : "xdotool key " + itemKeys + "; " + KeyWhilePopupMenuShows("Return");
        for (const char* settle : {"0.5", "1.5", "3"}) {
            ScriptedUser user(300, PointerInViews() + "; xdotool key alt+" + menu + "; " + WaitForPopupMenus() +
                                       "; sleep 0.3; " + item + "; timeout 20 xdotool search --sync " + picker +
                                       " >/dev/null; sleep " + settle + "; " + (inPicker.empty() ? "" : inPicker + "; ") +
                                       PointInto(picker, 40, 12) + "; xdotool key End type --delay 20 '" + name +
                                       "'; sleep 0.3; " + ScreenshotCommand(screenshot) +
                                       "; xdotool key Return; for i in $(seq 20); do xdotool search " + picker +
                                       " >/dev/null || exit 0; sleep 0.5; done; " + PointInto(picker, 40, 12) +
                                       "; xdotool key Escape Escape");
            PumpFor(60000, [&] { return user.Ran() && done(); });
            user.Finish();
            PumpFor(1500, done);
            if (done()) break;
        }
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        return done();
    }
    // Shell words for PickThroughMenu's inPicker: in the picker of that
    // title, the type that many places down the "Show:" list from the one it
    // offers (up when negative; none for 0), then the pointer back over the file list so
    // the name field has the keyboard again.
    static std::string PickerFileType(const std::string& pickerTitle, int typeMove)
    {
        if (typeMove == 0) return "";
        const std::string picker = "--onlyvisible --name '^" + pickerTitle + "$'";
        std::string keys;
        for (int i = 0; i < std::abs(typeMove); i++) keys += typeMove > 0 ? " Down" : " Up";
        return PointInto(picker, 170, 21) + "; xdotool click 1; " + WaitForPopupMenus() + "; sleep 0.3; xdotool key" +
               keys + "; " + KeyWhilePopupMenuShows("Return") + "; sleep 0.3; " + PointInto(picker, 300, 320) +
               "; xdotool click 1; sleep 0.2";
    }
    // File > Save As through the picker into a new folder of the test's:
    // the path saved to (the project's own path once it worked).
    std::string SaveProjectAs(const char* name, const char* screenshot)
    {
        const std::string folder = MakeTempFolder();
        const std::string saved = folder + "/" + name;
        const std::filesystem::path workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);  // where the picker opens for a project never saved
        PickThroughMenu("f", "a", "Pick a File:", name, screenshot,
                        [&] { return CurrentProject && CurrentProject->path == saved; });
        std::filesystem::current_path(workingFolder);
        return saved;
    }
    void Undo()
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
        PumpFor(800);
    }
    plat::Backend* backend = nullptr;
};
