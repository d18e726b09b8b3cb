#include "app/MaterialPane.h"
#include "foundation/ProgramSwitches.h"
#include "program/Startup.h"

#include "anim/skeleton/FigureDocuments.h"
#include "app/AppState.h"
#include "app/AutoSaveLock.h"
#include "app/DynamicMenus.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/EditorUndoSource.h"
#include "edit/scene/SceneEditorServices.h"
#include "app/GuiColors.h"
#include "program/MainWndProc.h"
#include "app/ItemMenus.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "foundation/Messages.h"
#include "app/PaneWindows.h"
#include "app/ProjectFiles.h"
#include "app/RecentFiles.h"
#include "app/Settings.h"
#include "app/ShaderSettings.h"
#include "app/ShellFonts.h"
#include "app/ShellServices.h"
#include "app/SplashImageSet.h"
#include "app/StatusWindow.h"
#include "app/ToolbarIcons.h"
#include "app/ToolbarWindow.h"
#include "app/WinEvent.h"
#include "dialogs/MaterialDialog.h"
#include "draw/DrawerRoles.h"
#include "draw/Shader.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/pick/Pick3DGDI.h"
#include "draw/soft/Draw3DGDI.h"
#include "app/TimelineWindows.h"
#include "dialogs/ModelDialogs.h"
#include "dialogs/MovieCompressionDialog.h"
#include "dialogs/PageSetupDialog.h"
#include "dialogs/SoundDialogs.h"
#include "model/ViewParams.h"
#include "foundation/OSLayer.h"
#include "foundation/Version.h"
#include "foundation/Trace.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/MeshDrawArrays.h"
#include "model/GuiFonts.h"
#include "model/Project.h"
#include "model/TextureObject.h"
#include "platform/FileAccess.h"
#include "platform/Fonts.h"
#include "platform/Input.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "projectfile/ProjectFile.h"
#include "render/Renderer.h"
#include "edit/script/ScriptQueue.h"
#include "script/ExampleScripts.h"
#include "script/ScriptObject.h"
#include "script/ScriptRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace plat;

void InstallProgramServices()
{
    // A save past the file-size limit must fail and say so, not end the
    // program with the unsaved work.
    plat::IgnoreFileSizeSignal();
    plat::KeepFreedMemoryForReuse();
    InstallModelDialogs();
    InstallSoundDialogs();
    InstallMovieCompressionDialog();
    InstallTextureMaterialServices();
    InstallShaderServices();
    InstallProjectFileWriter();
    InstallAnimationDocuments();
    InstallSceneEditorServices();
    InstallEditorUndoSource();
    InstallMeshArrayDrawing();
    InstallShellServices();
    InstallProgramTop();
}

namespace {

constexpr uint32_t kTopLevelStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
constexpr uint32_t kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

Rect At(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

} // namespace

// --- Window classes ----------------------------------------------------------------

bool RegisterWindowClasses()
{
    struct ClassRow {
        const char* name;
        WindowProc proc;
        uint32_t flags;
    };
    const ClassRow rows[] = {
        {"Kestrix-Dummy", DummyWndProc, 0},
        {"Kestrix", FrameWndProc, 0},
        {"Kestrix-ContainerWindow", ContainerWndProc, 0},
        {"Kestrix-OpenGL", OpenGLWndProc, CLASS_OPENGL},
        {"Kestrix-Grow", GrowWndProc, 0},
        {"Kestrix-Browser", BrowserWndProc, 0},
        {"Kestrix-Materials", MaterialsWndProc, 0},
        {"Kestrix-Status", StatusWndProc, 0},
        {"Kestrix-Toolbar", ToolbarWndProc, 0},
        {"Kestrix-Track", TrackWndProc, 0},
        {"Kestrix-TimeSlider", TimeSliderWndProc, 0},
        {"Kestrix-ItemList", ItemListWndProc, 0},
        {"Kestrix-GraphEditor", GraphEditorWndProc, 0},
        {"Kestrix-Sound", SoundWndProc, 0},
    };
    for (const ClassRow& row : rows)
        if (!RegisterClass(row.name, row.proc, row.flags)) return false;
    return true;
}

// --- Message loop ------------------------------------------------------------------

void ProcessLoopMessage(const Message& msg)
{
    const bool ctrlAndShift = theKeyState.ctrlAndShift;
    const bool alt = theKeyState.alt;
    const bool untranslated = FilterKeyMessage(msg);
    if (!ctrlAndShift && theKeyState.ctrlAndShift) SendToGraphics(CMD_CTRL_SHIFT_DOWN);
    else if (ctrlAndShift && !theKeyState.ctrlAndShift) SendToGraphics(CMD_CTRL_SHIFT_UP);
    if (!alt && theKeyState.alt) SendToGraphics(CMD_ALT_DOWN);
    else if (alt && !theKeyState.alt) SendToGraphics(CMD_ALT_UP);
    if (!untranslated) TranslateMessage(msg);
    DispatchMessage(msg);
    if (!thePendingScriptRun.pending) return;
    // The script runs after the message that queued it; while it runs a
    // second queue request is refused.
    RunQueuedScript(thePendingScriptRun.script);
    if (theFrame) theFrame->RedrawAll();
    thePendingScriptRun.pending = false;
    if (thePendingScriptRun.owned) delete thePendingScriptRun.script;
    thePendingScriptRun.script = nullptr;
    thePendingScriptRun.owned = false;
    SendToGraphics(CMD_REFRESH);
    if (thePendingScriptRun.closeRequested) {
        thePendingScriptRun.closeRequested = false;
        if (IsWindow(theShell.mainWindow)) PostMessage(theShell.mainWindow, WM_CLOSE, 0, 0);
    }
}

int RunMessageLoop()
{
    Message msg;
    while (GetMessage(msg)) ProcessLoopMessage(msg);
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

// --- Services of start-up ----------------------------------------------------------

bool UseOpenGLForScreen()
{
    const bool previous = theDrawers.openGLDrawing;
    theDrawers.pickingDrawer = theShell.pickDevice.get();
    theDrawers.gdiDrawer = theShell.gdiDevice.get();
    if (theShell.openGLDevice) SetScreenDrawer(theShell.openGLDevice.get());
    return previous;
}

void LocateHelpFile()
{
    // The help document sits beside the program when it is installed.
    const std::string folder = GetProgramFolder();
    if (folder.empty()) return;
    const std::string path = folder + "/KestrixHelp.html";
    if (GetFileKind(path.c_str()) == FILE_REGULAR) theHelpFilePath = path;
}

// --- Start-up ----------------------------------------------------------------------

namespace {

void PrepareShellTypefaces()
{
    std::vector<std::pair<std::string, int>> typefaces;
    auto add = [&typefaces](const std::string& face, int style) {
        if (std::find(typefaces.begin(), typefaces.end(), std::make_pair(face, style)) == typefaces.end())
            typefaces.emplace_back(face, style);
    };
    // The shell's stored fonts, with the style their drawers ask for, then
    // the interface's.
    auto addShell = [&add](const ShellFont& row) {
        add(row.typeface, ((row.style & 1) ? plat::FONT_BOLD : 0) | (row.style & ~1 & plat::FONT_ITALIC));
    };
    addShell(kFixedShellFont);
    for (const ShellFont& row : kShellFonts) addShell(row);
    for (const plat::LogicalFont& font : GuiFontTable) add(font.face, font.Style());
    plat::PrepareTypefaces(std::move(typefaces));
}

// The main window's placement (step 9), in screen coordinates.
struct WindowPlacement {
    int x = 10, y = 10, w = 800, h = 600;
    bool maximized = false;
};

WindowPlacement MainPlacement()
{
    WindowPlacement p;
    const AppSettings& s = theSettings;
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (theCommandLine.manual) {
        p = {s.windowPosX, s.windowPosY, 800, 600, false};
        if (utils) utils->ClampWindowPosition(&p.x, &p.y, p.w, p.h);
    } else if (s.userWindowLocation) {
        StartupTrace("       GPreserveWindowLocation = true.\n");
        StartupTrace("       GIsMaximized = %s.\n", s.windowMaximized ? "true" : "false");
        p = {s.windowPosX, s.windowPosY, std::max(200, s.windowSizeX), std::max(100, s.windowSizeY), s.windowMaximized};
        if (utils) utils->ClampWindowPosition(&p.x, &p.y, p.w, p.h);
    } else {
        // The desktop's default placement: most of the first monitor, centred,
        // so the toolbars and four views fit without the user resizing.
        const std::vector<plat::MonitorInfo> monitors = plat::GetMonitors();
        if (!monitors.empty()) {
            const plat::MonitorInfo& m = monitors[0];
            p.w = std::max(800, m.width * 4 / 5);
            p.h = std::max(600, m.height * 4 / 5);
            p.x = m.left + std::max(0, (m.width - p.w) / 2);
            p.y = m.top + std::max(0, (m.height - p.h) / 2);
        }
    }
    // The smallest size the user can drag the window to holds at start-up
    // too: below it the fixed panes leave the views no room.
    p.w = std::max(p.w, kMinimumFrameWidth);
    p.h = std::max(p.h, kMinimumFrameHeight);
    return p;
}

// Step 8: a temporary window and context, only to learn whether a
// multisampled pixel format exists.
bool ChooseMultisampleFormat()
{
    StartupTrace("       creating dummy window.\n");
    Window* dummy = CreateWindowStyled("Kestrix-Dummy", "", kTopLevelStyle, nullptr, At(10, 0, 100, 100));
    if (!dummy) return false;
    StartupTrace("       dummy window created.\n");
    const int single = Draw3DOpenGL::ChoosePixelFormat(dummy, dummy, 1);
    GLContext* context = Draw3DOpenGL::CreateContext(single, dummy);
    if (!context) {
        DestroyWindow(dummy);
        return false;
    }
    if (!MakeGLContextCurrent(context)) {
        ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglMakeCurrent() failed");
        DestroyGLContext(context);
        DestroyWindow(dummy);
        return false;
    }
    theShell.pixelFormat = single;
    theShell.samples = 1;
    const int multi = Draw3DOpenGL::ChoosePixelFormat(dummy, dummy, theViewOptions.workspace.samplesPerPixel);
    if (multi >= 0) {
        theShell.pixelFormat = multi;
        theShell.samples = theViewOptions.workspace.samplesPerPixel;
    }
    MakeGLContextCurrent(nullptr);
    DestroyGLContext(context);
    DestroyWindow(dummy);
    StartupTrace("       dummy window destroyed.\n");
    return true;
}

} // namespace

bool BuildFrame(Window* main, Window* floating, Library** splashLibrary, bool makeContext)
{
    const AppSettings& s = theSettings;
    // 14. The panes' windows.
    StartupTrace("       creating child windows.\n");
    struct ChildRow {
        const char* className;
        Window* parent;
        Rect rect;
    };
    const ChildRow rows[] = {
        {"Kestrix-OpenGL", main, At(100, 50, 100, 75)},     {"Kestrix-Browser", main, At(200, 150, 100, 75)},
        {"Kestrix-Grow", main, At(200, 150, 100, 75)},      {"Kestrix-Materials", main, At(200, 150, 100, 75)},
        {"Kestrix-Status", main, At(100, 50, 100, 75)},     {"Kestrix-Toolbar", main, At(100, 50, 100, 75)},
        {"Kestrix-Toolbar", main, At(100, 50, 100, 75)},    {"Kestrix-Track", main, At(200, 50, 100, 75)},
        {"Kestrix-Sound", main, At(200, 50, 100, 75)},      {"Kestrix-GraphEditor", floating, At(200, 50, 512, 384)},
        {"Kestrix-TimeSlider", main, At(200, 50, 100, 75)}, {"Kestrix-ItemList", nullptr, At(200, 50, 400, 300)},
    };
    Window* made[std::size(rows)] = {};
    for (size_t i = 0; i < std::size(rows); i++) {
        const ChildRow& row = rows[i];
        made[i] = CreateWindowStyled(row.className, "", row.parent ? kChildStyle : kTopLevelStyle, row.parent, row.rect);
        if (!made[i]) return false;
    }
    StartupTrace("       child windows created.\n");
    Window *glWindow = made[0], *browserWindow = made[1], *growWindow = made[2], *materialsWindow = made[3];
    Window *statusWindow = made[4], *toolWindow = made[5], *globalWindow = made[6], *trackWindow = made[7];
    Window *soundWindow = made[8], *graphWindow = made[9], *sliderWindow = made[10], *itemListWindow = made[11];
    theShell.openGLWindow = glWindow;
    theShell.itemListWindow = itemListWindow;
    if (makeContext) {
        theShell.glContext = CreateWindowGLContext(glWindow);
        if (!theShell.glContext) {
            ShowMessagef("System Error 0x%08x\n\n%s", 0u, "Failure in OpenGL library call\n\nwglCreateContext() failed");
            return false;
        }
        StartupTrace("       final OpenGL context created.\n");
    }

    // 15. The splash pictures, the library's while it is loaded.
    theShell.splashImages = std::make_unique<SplashImageSet>();
    Library* library = LoadSplashLibrary(theShell.splashImages.get(), GetProgramFolder());
    if (splashLibrary) *splashLibrary = library;
    else FreeSplashLibrary(theShell.splashImages.get(), library);
    theShell.splashImages->Collect();
    StartupTrace("       splash screen created.\n");

    // 16-19. The frame and its panes, bound to their windows.
    auto frame = new FrameWindow(main);
    // The frame's graphics area with the views and the eight editors.
    frame->AttachGraphics(std::make_unique<GraphicsWindow>(main, frame));
    theFrame = frame;
    theMainWindow = frame;
    frame->closeQuits = true;
    frame->SetOuterRect(s.windowPosX, s.windowPosY, s.windowSizeX, s.windowSizeY);
    frame->graphics()->SetHwnd(glWindow);
    frame->browser()->SetHwnd(browserWindow);
    frame->graphEditor()->SetHwnd(graphWindow);
    frame->grow()->SetHwnd(growWindow);
    frame->materials()->SetHwnd(materialsWindow);
    frame->sound()->SetHwnd(soundWindow);
    frame->status()->SetHwnd(statusWindow);
    frame->toolToolbar()->SetHwnd(toolWindow);
    frame->globalToolbar()->SetHwnd(globalWindow);
    frame->timeSlider()->SetHwnd(sliderWindow);
    frame->track()->SetHwnd(trackWindow);
    frame->AttachItemList(std::make_unique<ItemListWindow>(itemListWindow));
    auto container = std::make_unique<ContainerWindow>(floating);
    container->SetOuterRect(s.floatingPosX, s.floatingPosY, s.floatingSizeX, s.floatingSizeY);
    frame->AttachFloatingContainer(std::move(container));
    const std::pair<Window*, BaseWindow*> bindings[] = {
        {main, frame},
        {itemListWindow, frame->itemList()},
        {floating, frame->floating()},
        {glWindow, frame->graphics()},
        {growWindow, frame->grow()},
        {materialsWindow, frame->materials()},
        {statusWindow, frame->status()},
        {toolWindow, frame->toolToolbar()},
        {globalWindow, frame->globalToolbar()},
        {trackWindow, frame->track()},
        {sliderWindow, frame->timeSlider()},
    };
    for (const auto& [window, object] : bindings) SetWindowValue(window, 0, reinterpret_cast<intptr_t>(object));

    ConnectProjectsToFrame();
    return true;
}

namespace {

// The material pane opens the dialogs' material dialog.
class MaterialDialogs : public MaterialDialogRunner {
public:
    int Run(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
            Material* nameList) override
    {
        return RunMaterialDialog(material, renamed, oldName, deleteRequested, nameList);
    }
};
MaterialDialogs theMaterialDialogs;

} // namespace

void InstallProgramTop()
{
    InstallMainProcedure();
    theMaterialDialog.Install(&theMaterialDialogs);
    InstallPageSetupDialog();
    theControllerScripts.Install(&theScriptObjectMaker);
    InstallScriptEditService();
    InstallPlugInShapeBuilder();
}

void ConnectProjectsToFrame()
{
    // The current project is the one the editors and views show.
    static class : public ProjectFrame {
        int32_t EditorMode() override { return theFrame ? theFrame->GetEditMode() : 0; }
        void SetEditorMode(int32_t mode, bool force) override { ChangeEditMode(mode, force); }
        void SetFrameProject(Project* project) override
        {
            if (GraphicsArea* g = theFrame ? theFrame->graphics() : nullptr) g->SetProject(project);
        }
        void ResetEditors() override
        {
            if (GraphicsArea* g = theFrame ? theFrame->graphics() : nullptr) g->ClearDocuments();
        }
        void SetFrameTitle(const char* text) override
        {
            if (theFrame) theFrame->SetTitleText(text);
        }
        // The edited document: the time slider shows its frames, the item
        // list its items.
        void ShowItemList(EditableScreen* screen) override
        {
            if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->SetScreen(screen);
            if (ItemListWindow* list = theFrame ? theFrame->itemList() : nullptr) list->SetScreen(screen);
        }
    } projectFrame;
    theProjectFrame.Install(&projectFrame);
    InstallProjectMenuHooks();
    ConnectMaterialPane();
}

bool InitInstance(int showCommand)
{
    // 1. Options, then the autosave lock (before the settings read "AutoSave").
    ParseCommandLine(0);
    // The settings reader and the OpenGL device trace through this flag.
    Draw3DOpenGL::startupTrace = theTraceInit;
    CreateAutoSaveLock();
    StartupTrace("begin: InitInstance()\n");
    // The interface's typefaces are looked up meanwhile: the first frame's
    // toolbar labels and title text need them, and fontconfig's start reads
    // its whole configuration.
    PrepareShellTypefaces();

    // 2-4. System information.
    if (!OS()) CreateOSContainer();
    StartupTrace(" *** System information read ***\n");
    if (OScontainer* os = OS()) {
        const OSinfo& info = *os->info;
        StartupTrace("        Kestrix = %s %s.\n", kProgramVersionText, __DATE__);
        StartupTrace("        OS = %s.\n", info.versionText.c_str());
        StartupTrace("        CPU = %s.\n", info.cpuText.c_str());
        StartupTrace("        numMonitors = %d.\n", info.monitorCount);
        StartupTrace("        virtual desktop size = %d X %d.\n", info.desktopWidth, info.desktopHeight);
    }
    StartupTrace("call:  AppInitRegistry()\n");

    // 5. Settings.
    if (const int error = AppInitRegistry()) StartupTrace("       Registry error %d.\n", error);

    // 6. Colour schemes: the dark one unless "GUI.ColorScheme" is 0.
    CreateGuiColorSchemes(false);
    SelectGuiColorScheme();

    // 8. A multisampled format, when the views ask for one.
    theShell.pixelFormat = 0;
    theShell.usedDummyWindow = false;
    if (theViewOptions.workspace.antiAliased && theViewOptions.workspace.samplesPerPixel > 1) {
        if (!ChooseMultisampleFormat()) return false;
        theShell.usedDummyWindow = true;
    }

    // 9-10. The main window.
    StartupTrace("       creating main window.\n");
    const WindowPlacement placement = MainPlacement();
    Window* main = CreateWindowStyled("Kestrix", "Kestrix", kTopLevelStyle, nullptr,
                                      At(placement.x, placement.y, placement.w, placement.h));
    if (!main) {
        StartupTrace("       main window creation failed.\n");
        StartupTrace("       Kestrix is exiting.\n");
        return false;
    }
    theShell.mainWindow = main;
    SetMinimumSize(main, kMinimumFrameWidth, kMinimumFrameHeight);

    // 11-12. The final pixel format; the context is made on the OpenGL pane,
    // the one window of ours with a GL surface.
    StartupTrace("       main window created.\n");
    StartupTrace("       creating final OpenGL context.\n");
    StartupTrace("       UsingDummyWindow = %s.\n", theShell.usedDummyWindow ? "true" : "false");
    if (!theShell.usedDummyWindow) {
        theShell.pixelFormat = Draw3DOpenGL::ChoosePixelFormat(main, main, 1);
        theShell.samples = 1;
    }

    // 13. The floating container.
    StartupTrace("       creating floating window (top level).\n");
    AppSettings& s = theSettings;
    int fx = 10, fy = 620, fw = 800, fh = 600;
    if (s.userWindowLocation) {
        fx = s.floatingPosX;
        fy = s.floatingPosY;
        fw = s.floatingSizeX;
        fh = s.floatingSizeY;
    }
    fw = std::max(fw, 200);
    fh = std::max(fh, 100);
    if (OScontainer* os = OS()) os->utils->ClampWindowPosition(&fx, &fy, fw, fh);
    s.floatingPosX = fx;
    s.floatingPosY = fy;
    s.floatingSizeX = fw;
    s.floatingSizeY = fh;
    Window* floating = CreateWindowStyled("Kestrix-ContainerWindow", "", kTopLevelStyle, nullptr, At(fx, fy, fw, fh));
    if (!floating) return false;
    theShell.floatingWindow = floating;

    // 14-19. The panes' windows, the splash pictures and the frame.
    Library* splashLibrary = nullptr;
    if (!BuildFrame(main, floating, &splashLibrary)) return false;
    FrameWindow* frame = theFrame;

    // 20. Nothing of the splash library is used after this.
    StartupTrace("       Window class elements created.\n");
    if (splashLibrary) {
        FreeSplashLibrary(theShell.splashImages.get(), splashLibrary);
        StartupTrace("       Splash dynamic library unloaded.\n");
    }

    // 21. Help, menus (built with their own subsystem), the title mode.
    LocateHelpFile();
    BuildMenuBars();
    ResetRecentFileEntries();
    RefreshRecentFilesMenu();
    frame->SetEditMode(EDIT_TITLE, false);

    // 22. The drawing devices.
    theShell.gdiDevice = std::make_unique<Draw3DGDI>(nullptr, main, true);
    theShell.pickDevice = std::make_unique<Pick3DGDI>();
    theShell.openGLDevice = std::make_unique<Draw3DOpenGL>(nullptr, main);
    Draw3D* gdi = theShell.gdiDevice.get();
    Draw3D* gl = theShell.openGLDevice.get();
    theDrawers.gdiDrawer = gdi;
    theDrawers.current = gdi;

    // 23. The GDI device's renderers; the program's context made current.
    gdi->CreateRenderers();
    // An OpenGL surface of ours exists only for a window on the screen: the
    // main window goes up now, in the title mode's layout.
    ShowWindow(main, true);
    StartupTrace("call:  MakeCurrent(hdc, glContext).\n");
    Draw3DOpenGL::renderingContext = theShell.glContext;
    if (!MakeGLContextCurrent(theShell.glContext)) {
        ShowMessagef("System Error 0x%08x\n\n%s", 0u,
                     "Failure in OpenGL library call\n\nwglMakeCurrent() failed initial SETUP");
        return false;
    }
    StartupTrace("       MakeCurrent() successful.\n");

    // 24. The OpenGL device reads what the driver offers.
    StartupTrace("call:  theOpenGL->Initialize().\n");
    StartupTrace("       theOpenGL->Initialize() successful.\n");
    gl->ReadExtensions();
    // The shader choices of the settings: on or off, GLSL or ARB programs.
    ApplyShaderSettings(gl);

    // 25. Fonts: the first on the OpenGL device alone.
    const ShellFont& fixed = kFixedShellFont;
    gl->CreateFont(fixed.typeface, ShellFontHeight(fixed.tenths), 0, ShellFontWeight(fixed), fixed.style & ~1);
    gl->StoreFont(fixed.number);
    for (const ShellFont& row : kShellFonts) {
        const int height = ShellFontHeight(row.tenths), weight = ShellFontWeight(row);
        gdi->CreateFont(row.typeface, height, 0, weight, row.style & ~1);
        gdi->StoreFont(row.number);
        gdi->SelectFont(row.number);
        gl->CreateFont(row.typeface, height, 0, weight, row.style & ~1);
        gl->StoreFont(row.number);
    }
    gdi->SelectFont(1);
    gl->SelectFont(1);

    // 26. The OpenGL renderer; no context current.
    gl->CreateRenderers();
    // The renderer of the settings, when one of that name is listed.
    SelectRenderer(theSettings.rendererName.c_str());
    StartupTrace("call:  MakeCurrent(hdc, NULL).\n");
    MakeGLContextCurrent(nullptr);
    StartupTrace("call:  ReleaseDC(mainWnd, hdc).\n");

    // 27.
    UseOpenGLForScreen();

    // 28. Toolbars and the title mode again.
    StartupTrace("       Initializing toolbars.\n");
    frame->BuildGlobalToolbar();
    frame->SetEditMode(EDIT_TITLE, true);
    frame->Invalidate(nullptr);

    // 29. Show the window.
    if (s.userWindowLocation && placement.maximized && !theCommandLine.manual) {
        StartupTrace("call:  ShowWindow(mainWnd, SW_MAXIMIZE).\n");
        MaximizeWindow(main, true);
    } else {
        StartupTrace("call:  ShowWindow(mainWnd, nCmdShow).\n");
        (void)showCommand;
    }
    ShowWindow(main, true);
    StartupTrace("       Window shown.\n");
    // A new user's scripts folder, holding the examples.
    SetUpScriptsFolderOnFirstStart();
    // The scripts folder's command scripts and plug-ins, unless the command
    // line said "-noscripts".
    if (theSettings.scriptsPreload && !theCommandLine.noScripts) InstallScriptsDirectory();

    // 30-33. Projects.
    theShell.startTick = GetTickCount();
    ParseCommandLine(1);
    // No switching editors while the start-up project is opened.
    EnableTitleModeMenu(false);
    // 32. The last project when "Start in Previous" is on, else a new one.
    if (!CurrentProject && (theSettings.guiSettings & GUI_START_IN_PREVIOUS) && !theRecentFiles.entries[0].empty()) {
        if (!OpenProjectFile(theRecentFiles.entries[0].c_str())) RemoveRecentFile(0);
    }
    if (!CurrentProject) SetCurrentProject(NewUntitledProject());
    EnableTitleModeMenu(true);
    theShell.processId = GetProcessId();

    // 34. The title screen's time, less what opening files took.
    const uint32_t spent = GetTickCount() - theShell.startTick;
    theShell.titleTimerMs = 0;
    if (spent < kTitleScreenMs) {
        theShell.titleTimerMs = kTitleScreenMs - spent;
        SetTimer(main, 1, theShell.titleTimerMs);
    } else {
        ChangeEditMode(EDIT_OBJECT, true);
    }
    SetTimer(main, 2, kAutoSaveTimerMs);
    StartupTrace("       Timer started.\n");

    // 35.
    DragAcceptFiles(main, true);
    StartupTrace("end:   InitInstance().\n");
    return true;
}

bool ExitInstance()
{
    // 1. The settings, when the main window was made.
    if (theShell.saveSettings) SaveRegistrySettings();
    // 3. Every project closed without asking. The OpenGL context went with
    // the main window, and the names it held with it: nothing is drawn or
    // deleted through a device any more.
    if (!theShell.glContext) theDrawers = DrawerGlobals{};
    while (CurrentProject) CloseProject(CurrentProject);
    // The installed scripts, before the menus that list them.
    ClearScriptRegistries();
    // 4-5.
    DestroyMenuBars();
    FreeToolbarIcons();
    FreeGuiColorSchemes();
    // 6-7.
    FreeMarkerMeshes();
    DeleteAllRenderers();
    // 8. The frame and its panes.
    if (theMainWindow == theFrame) theMainWindow = nullptr;
    delete theFrame;
    theFrame = nullptr;
    // The top levels that outlive the main window.
    for (Window* window : {theShell.floatingWindow, theShell.itemListWindow, theShell.mainWindow})
        if (IsWindow(window)) DestroyWindow(window);
    theShell.floatingWindow = theShell.itemListWindow = theShell.mainWindow = theShell.openGLWindow = nullptr;
    // The trace console's window goes with them; a later trace (standard
    // error meanwhile) would open it again.
    CloseTraceConsoleWindow();
    // 9. The devices.
    theDrawers = DrawerGlobals{};
    if (theShell.glContext) {
        MakeGLContextCurrent(nullptr);
        if (Draw3DOpenGL::renderingContext == theShell.glContext) Draw3DOpenGL::renderingContext = nullptr;
        DestroyGLContext(theShell.glContext);
        theShell.glContext = nullptr;
    }
    theShell.openGLDevice.reset();
    theShell.pickDevice.reset();
    theShell.gdiDevice.reset();
    // 10-11.
    theProjectFrame.Install(nullptr);
    RemoveProjectMenuHooks();
    DestroyAutoSaveLock();
    DestroyOSContainer();
    theShell.splashImages.reset();
    if (thePendingScriptRun.owned) delete thePendingScriptRun.script;
    thePendingScriptRun = PendingScriptRunRecord{};
    SetKeyboardFilter(nullptr);
    return true;
}
