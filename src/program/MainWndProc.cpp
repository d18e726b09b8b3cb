#include "program/MainWndProc.h"

#include "app/AppState.h"
#include "app/BaseDialog.h"
#include "app/BrowserPane.h"
#include "foundation/CommandIds.h"
#include "app/DialogRunner.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/MenuStates.h"
#include "app/MouseDrag.h"
#include "app/Printing.h"
#include "app/ProjectFiles.h"
#include "app/RecentFiles.h"
#include "app/Settings.h"
#include "app/ShellState.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/Messages.h"
#include "foundation/Version.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "program/Startup.h"
#include "render/RenderDriver.h"

#include <string>

using namespace plat;

namespace {

constexpr const char* kProjectFilter = "Kestrix (*.vqm)|*.vqm";
// The button-face colour dialogs are drawn on; the platform has no other.
constexpr uint32_t kDialogBackground = 0x00C8D0D4;
const std::string kVersionText = std::string("Kestrix, version ") + kProgramVersionText;
constexpr const char* kBuildDate = "Built " __DATE__;
constexpr const char* kNoticeLine = "Copyright (c) Tarnwick. All rights reserved.";

// The Mode menu's command of an edit mode; 0 for the title screen and the preview.
int32_t ModeMenuCommand(int mode)
{
    switch (mode) {
    case EDIT_OBJECT: return CMD_MODE_OBJECT;
    case EDIT_2D: return CMD_MODE_2D;
    case EDIT_BROWSER: return CMD_MODE_BROWSER;
    case EDIT_FIGURE: return CMD_MODE_FIGURE;
    case EDIT_SEQUENCE: return CMD_MODE_SEQUENCE;
    case EDIT_SCENE: return CMD_MODE_SCENE;
    default: return 0;
    }
}

void UseScreenDrawer()
{
    if (theDrawers.screenDrawer) SetDrawerRole(ROLE_SCREEN);
}

// A mode switch that skips ChangeEditMode's test of the current mode.
void ShowMode(int mode, bool force)
{
    if (!theFrame) return;
    if (mode != EDIT_TITLE) UseScreenDrawer();
    theFrame->SetEditMode(mode, force);
    CheckModeMenu(ModeMenuCommand(mode));
    theFrame->Invalidate(nullptr);
}

// The frame's window object, or none: the close box and the system menu end
// the program only through the frame.
bool ClosesProgram(BaseWindow* object) { return object && object->GetFlag(); }

void CloseProgram(Window* window)
{
    if (CloseAllProjectsForExit()) DestroyWindow(window);
}

void OpenAndShow(const std::string& path)
{
    OpenProjectFile(path.c_str());
    ShowMode(EDIT_OBJECT, true);
}

void CloseCommand()
{
    if (Project* closing = CurrentProject) {
        CloseCurrentProject();
        if (CurrentProject) {
            // Another open project took its place: show it with its documents.
            if (CurrentProject != closing) ChangeEditMode(CurrentEditMode(), true);
            return;
        }
    }
    SetCurrentProject(NewUntitledProject());
    if (!theFrame) return;
    theFrame->SetEditMode(EDIT_TITLE, true);
    CheckModeMenu(0);
    theFrame->Invalidate(nullptr);
}

void BrowseCommand()
{
    const std::string folder = PickFile(nullptr, nullptr, PICK_FOLDER, nullptr, GetImportDirectory().c_str(), nullptr);
    if (folder.empty()) return;
    SetImportDirectory(folder.c_str());
    if (theFrame && theFrame->browser()) theFrame->browser()->PickDiskFolder(folder.c_str());
    if (CurrentEditMode() != EDIT_BROWSER) ShowMode(EDIT_BROWSER, false);
}

void RecentFileCommand(int index)
{
    if (index < 0 || index >= kRecentFileCount) return;
    // A copy: opening moves the entry to the front of the list.
    const std::string path = theRecentFiles.entries[static_cast<size_t>(index)];
    if (path.empty()) return;
    if (OpenProjectFile(path.c_str()))
        ChangeEditMode(EDIT_OBJECT, true);
    else
        RemoveRecentFile(index);
}

void WindowMenuProject(int32_t id)
{
    for (Project* project = OpenProjects.first; project; project = project->next) {
        if (project->windowMenuId != id) continue;
        SetCurrentProject(project);
        ChangeEditMode(CurrentEditMode(), true);
        return;
    }
}

void CycleMode(bool forward)
{
    // object -> figure -> sequence -> scene -> object; the other modes do not cycle.
    static constexpr int kCycle[] = {EDIT_OBJECT, EDIT_FIGURE, EDIT_SEQUENCE, EDIT_SCENE};
    const int current = CurrentEditMode();
    for (int i = 0; i < 4; i++) {
        if (kCycle[i] != current) continue;
        ChangeEditMode(kCycle[(i + (forward ? 1 : 3)) % 4], false);
        return;
    }
}

// The current drawing device's first count information texts (vendor,
// renderer, version, extensions), read inside its drawing of the window.
void DeviceInfo(Window* window, int count, std::string texts[4])
{
    Draw3D* device = theDrawers.current;
    if (!device) return;
    device->BeginDraw(window);
    for (int i = 0; i < count; i++) {
        const char* text = device->GetInfoString(i);
        texts[i] = text ? text : "";
    }
    device->EndDraw(window);
}

void ShowHelp()
{
    if (theHelpFilePath.empty()) return;
    if (!StartProgram("xdg-open", {theHelpFilePath}))
        ShowMessagef("The help document cannot be shown: no program to open it was found.\n\n%s",
                     theHelpFilePath.c_str());
}

class AboutBox : public BaseDialog {
public:
    AboutBox() : BaseDialog("AboutBox") {}
    int32_t HandleEvent(WinEvent* event) override { return AboutDlgProc(this, event); }
};

class LicenseBox : public BaseDialog {
public:
    LicenseBox() : BaseDialog("License") {}
    int32_t HandleEvent(WinEvent* event) override { return LicenseDlgProc(this, event); }
};

// Both boxes end with 1 however they are closed.
bool EndsBox(BaseDialog* dialog, WinEvent* event)
{
    if (event->kind != WE_COMMAND || (event->code != 1 && event->code != 2)) return false;
    EndModalDialog(dialog, 1);
    return true;
}

// A command the program handles answers 1; the rest go to the default procedure.
// Commands that switch editor or project, close it or exit: while a render
// runs they would free the images or the project under it.
bool SwitchesEditorOrProject(int32_t signedId)
{
    const uint32_t id = static_cast<uint32_t>(signedId);
    return id == CMD_FILE_NEW || id == CMD_FILE_OPEN || id == CMD_FILE_CLOSE || id == CMD_FILE_EXIT ||
           id == CMD_FILE_BROWSE || (id >= CMD_RECENT_FILE_FIRST && id <= CMD_RECENT_FILE_LAST) ||
           (id >= CMD_MODE_OBJECT && id <= CMD_SET_EDIT_MODE) || id == CMD_MODE_PREVIOUS || id == CMD_MODE_NEXT ||
           (signedId >= kFirstWindowMenuId && signedId <= kLastWindowMenuId);
}

LRESULT Command(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const int32_t id = LoWord(wParam);
    if (RenderInProgress() && SwitchesEditorOrProject(id)) {
        // Exit waits for the render's end (which it asks for); the others
        // are refused.
        if (id == CMD_FILE_EXIT) DeferUntilRenderEnds(window, WM_CLOSE);
        return 1;
    }
    switch (id) {
    case CMD_FILE_NEW:
        if (Project* project = NewProject(nullptr)) {
            SetCurrentProject(project);
            ChangeEditMode(EDIT_OBJECT, true);
        }
        return 1;
    case CMD_FILE_OPEN: {
        const std::string path =
            PickFile(kProjectFilter, "vqm", PICK_OPEN, nullptr, GetWorkingDirectory().c_str(), nullptr);
        if (!path.empty()) OpenAndShow(path);
        return 1;
    }
    case CMD_FILE_CLOSE: CloseCommand(); return 1;
    case CMD_FILE_SAVE: SaveProject(); return 1;
    case CMD_FILE_SAVE_AS: SaveProjectAs(); return 1;
    case CMD_FILE_SAVE_ALL: SaveAllProjects(); return 1;
    case CMD_FILE_PAGE_SETUP: RunPageSetup(window); return 1;
    case CMD_FILE_PRINT_PREVIEW: ShowMessage("No Print Preview Available"); return 1;
    case CMD_FILE_PRINT: ShowMessage("No Print Available"); return 1;
    case CMD_FILE_EXIT:
        if (!DeferCloseForScript()) CloseProgram(window);
        return 1;
    case CMD_FILE_BROWSE: BrowseCommand(); return 1;
    case CMD_FILE_CONFIGURE:
        if (RunConfigurationDialog() == 1) SaveRegistrySettings();
        return 1;
    case CMD_FILE_CONFIGURE_UI:
        if (RunConfigureGUIDialog(nullptr) == 1) {
            SaveRegistrySettings();
            if (theGraphicsWindow) plat::InvalidateWindow(theGraphicsWindow->GetHwnd());
        }
        return 1;
    case CMD_MODE_OBJECT: ChangeEditMode(EDIT_OBJECT, false); return 1;
    case CMD_MODE_2D: ChangeEditMode(EDIT_2D, false); return 1;
    case CMD_MODE_FIGURE: ChangeEditMode(EDIT_FIGURE, false); return 1;
    case CMD_MODE_SEQUENCE: ChangeEditMode(EDIT_SEQUENCE, false); return 1;
    case CMD_MODE_SCENE: ChangeEditMode(EDIT_SCENE, false); return 1;
    case CMD_MODE_BROWSER: ChangeEditMode(EDIT_BROWSER, false); return 1;
    case CMD_SET_EDIT_MODE: ChangeEditMode(static_cast<int>(lParam), false); return 1;
    case CMD_MODE_PREVIOUS: CycleMode(false); return 1;
    case CMD_MODE_NEXT: CycleMode(true); return 1;
    case CMD_DEBUG_NOTHING: return 0;
    case CMD_ABOUT: {
        AboutBox box;
        RunDialog(&box, window);
        return 1;
    }
    case CMD_ABOUT_LICENSE: {
        LicenseBox box;
        RunDialog(&box, window);
        return 1;
    }
    case CMD_ABOUT_OPENGL_INFO: {
        std::string texts[4];
        DeviceInfo(window, 4, texts);
        ShowOpenGLInfo(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str());
        return 1;
    }
    case CMD_ABOUT_SYSTEM_INFO: {
        std::string texts[4];
        DeviceInfo(window, 3, texts);
        ShowSystemInfo(texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
        return 1;
    }
    case CMD_ABOUT_HELP: ShowHelp(); return 1;
    default: break;
    }
    const int32_t firstRecent = static_cast<int32_t>(CMD_RECENT_FILE_FIRST);
    if (id >= firstRecent && id < firstRecent + kRecentFileCount) {
        RecentFileCommand(id - firstRecent);
        return 1;
    }
    if (id >= kFirstWindowMenuId && id <= kLastWindowMenuId) {
        WindowMenuProject(id);
        return 1;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Only a top level has a placement on the desktop (the outer rectangle a
// top-level object keeps); panes are placed by the frame.
void PlaceOuterRect(Window* window, BaseWindow* object)
{
    if (!object || GetParent(window)) return;
    const Rect normal = GetNormalRect(window);
    object->SetOuterRect(normal.left, normal.top, normal.Width(), normal.Height());
}

} // namespace

LRESULT ProgramWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    auto* object = reinterpret_cast<BaseWindow*>(IsWindow(window) ? GetWindowValue(window, 0) : 0);
    // A close asked for in the middle of a drag (sent past the drag loop, or
    // from a box the drag opened) waits for the drag to end: its save prompt
    // and the window's end would otherwise come under a live drag.
    const bool closeRequest = (message == WM_COMMAND && LoWord(wParam) == CMD_FILE_EXIT) ||
                              (message != WM_COMMAND && WaitsForDragEnd(message, wParam));
    if (closeRequest && ClosesProgram(object) && HoldUntilDragEnds(window, message, wParam, lParam)) return 0;
    switch (message) {
    case WM_CREATE:
        theShell.saveSettings = true;
        return 0;
    case WM_DESTROY:
        if (window && window == theShell.mainWindow) {
            MakeGLContextCurrent(nullptr);
            if (Draw3DOpenGL::renderingContext == theShell.glContext) Draw3DOpenGL::renderingContext = nullptr;
            DestroyGLContext(theShell.glContext);
            theShell.glContext = nullptr;
            PostQuitMessage(0);
        }
        return 0;
    case WM_MOVE:
        PlaceOuterRect(window, object);
        InvalidateWindow(window);
        return 1;
    case WM_SIZE: {
        if (wParam != SIZE_RESTORED && wParam != SIZE_MAXIMIZED) return 0;
        const int w = LoWord(static_cast<uintptr_t>(lParam)), h = HiWord(static_cast<uintptr_t>(lParam));
        const bool maximized = wParam == SIZE_MAXIMIZED;
        BaseWindow* target = object;
        if (object) {
            object->SetRect(0, 0, w, h);
            PlaceOuterRect(window, object);
            object->maximized = maximized;
            if (object == theFrame) theSettings.windowMaximized = maximized;
        } else if (theFrame) {
            theFrame->SetRect(0, 0, w, h);
            target = theFrame;
        }
        // The panes were laid out again: draw them in their new places.
        if (target) target->Invalidate(nullptr);
        return 0;
    }
    case WM_GETTEXTLENGTH:
    case WM_MOVING:
        return 0;
    case WM_PAINT:
        // Windows are always painted whole: the platform keeps no update region.
        if (object) object->Paint();
        else if (theFrame) theFrame->Paint();
        return 0;
    case WM_SYSCOLORCHANGE:
        theShell.dialogBackground = kDialogBackground;
        return 0;
    case WM_COMMAND: return Command(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_CLOSE) return DefWindowProc(window, message, wParam, lParam);
        if (ClosesProgram(object) && RenderInProgress()) DeferUntilRenderEnds(window, WM_CLOSE);
        else if (ClosesProgram(object) && !DeferCloseForScript()) CloseProgram(window);
        return 0;
    case WM_CLOSE:
        // However the close is asked for (close box, desktop, Alt+F4), changed
        // projects are offered for saving before the window goes.
        if (ClosesProgram(object)) {
            // The render stops first; the close comes back when it has.
            if (RenderInProgress()) DeferUntilRenderEnds(window, WM_CLOSE);
            else if (!DeferCloseForScript()) CloseProgram(window);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SIZING:
        if (auto* r = reinterpret_cast<Rect*>(lParam)) {
            if (r->bottom - r->top < kMinimumFrameHeight) r->bottom = r->top + kMinimumFrameHeight;
            if (r->right - r->left < kMinimumFrameWidth) r->right = r->left + kMinimumFrameWidth;
        }
        return 0;
    case WM_DROPFILES:
        // Each path whole, however long; none while a render runs, which
        // the opened project would replace.
        if (!RenderInProgress())
            for (const std::string& path : GetDroppedFiles(wParam)) OpenAndShow(path);
        FinishDrop(wParam);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

namespace {

class ProgramProcedure : public MainProcedure {
public:
    LRESULT Handle(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        return ProgramWndProc(window, message, wParam, lParam);
    }
};

ProgramProcedure theProgramProcedure;

} // namespace

void InstallMainProcedure() { theMainProcedure.Install(&theProgramProcedure); }

void ChangeEditMode(int mode, bool force)
{
    if (mode < EDIT_TITLE || mode > EDIT_PREVIEW) return;
    const int current = CurrentEditMode();
    if (current != EDIT_TITLE && current == mode && !force) return;
    if (current == EDIT_TITLE && mode == EDIT_OBJECT) TraceFirstEditorFrame(true);
    ShowMode(mode, force);
}

bool CloseAllProjectsForExit()
{
    while (CurrentProject) {
        if (CloseCurrentProject() == CLOSE_CANCELLED) return false;
        if (!CurrentProject) break;
        ChangeEditMode(CurrentEditMode(), true);
    }
    // The program-wide data goes with the last project; a project made after
    // this makes it again.
    FreeProgramWideObjects();
    OpenProjects.firstProject = true;

    GraphicsArea* graphics = theFrame ? theFrame->graphics() : nullptr;
    Draw3D* device = theShell.openGLDevice.get();
    if (graphics && device) {
        graphics->BeginDrawing(device, "", -1, nullptr);
        device->BeginDraw(graphics->GetHwnd());
        device->Release();
        device->EndDraw(graphics->GetHwnd());
        graphics->EndDrawing("", -1, nullptr);
    }
    return true;
}

int32_t AboutDlgProc(BaseDialog* dialog, WinEvent* event)
{
    if (!dialog || !event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        dialog->SetControlText(1079, kVersionText.c_str());
        dialog->SetControlText(1080, kBuildDate);
        dialog->SetControlText(1081, kNoticeLine);
        return 1;
    }
    return EndsBox(dialog, event) ? 1 : 0;
}

const char* LicenseText()
{
    return "Terms of use of Kestrix\r\n"
           "\r\n"
           "1. OWNERSHIP: Kestrix, its documentation and the files that come with it belong to "
           "Tarnwick. You own the models, pictures and animations you make with it.\r\n"
           "\r\n"
           "2. LICENSE: You may install and use Kestrix on any computer you use, for any "
           "purpose, personal or commercial.\r\n"
           "\r\n"
           "3. COPIES: You may copy Kestrix and give the copies away whole and unchanged, with "
           "these terms. You may not sell it or pass it off as your own work.\r\n"
           "\r\n"
           "4. WARRANTY: Kestrix is given as it is, without any warranty. Tarnwick is not liable "
           "for any loss or damage that comes from using it; keep copies of your work.\r\n"
           "\r\n"
           "Using Kestrix means that you accept these terms.";
}

int32_t LicenseDlgProc(BaseDialog* dialog, WinEvent* event)
{
    if (!dialog || !event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        dialog->SetControlText(1000, LicenseText());
        dialog->SetControlText(1081, kBuildDate);
        return 1;
    }
    return EndsBox(dialog, event) ? 1 : 0;
}
