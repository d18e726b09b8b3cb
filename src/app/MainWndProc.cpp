/*
 * Answers the main window's messages and leaves the rest to DefWindowProc. Sizing and painting go
 * to the object kept in the window's value 0, or to theFrame when there is none. Destroying the
 * main window tears down the GL context before the quit message is posted, and commands 301 to 307
 * change the edit mode.
 */
#include "app/MainWndProc.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/ProjectFiles.h"
#include "app/Startup.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "platform/GLContext.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"

using namespace plat;

// The least of the main window procedure that start-up, the frame and the
// loop need: the save-settings flag, the end of the program, sizing, painting
// and the mode commands. Everything else goes to the default procedure.
LRESULT MainWndProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    auto* object = reinterpret_cast<BaseWindow*>(IsWindow(window) ? GetWindowValue(window, 0) : 0);
    switch (message) {
    case WM_CREATE:
        theShell.saveSettings = true;
        return 0;
    case WM_DESTROY:
        // Another window destroyed through this procedure neither ends the program nor touches the
        // context.
        if (window && window == theShell.mainWindow) {
            MakeGLContextCurrent(nullptr);
            // The drawing class's static pointer is cleared only if it names this very context, so
            // it does not dangle once the context is destroyed below.
            if (Draw3DOpenGL::renderingContext == theShell.glContext) Draw3DOpenGL::renderingContext = nullptr;
            DestroyGLContext(theShell.glContext);
            theShell.glContext = nullptr;
            PostQuitMessage(0);
        }
        return 0;
    case WM_SIZE: {
        // Only size kinds 0 and 2 lay the window out again; a minimized window (1) keeps its last
        // layout.
        if (wParam != 0 && wParam != 2) return 0;
        const int w = LoWord(static_cast<uintptr_t>(lParam)), h = HiWord(static_cast<uintptr_t>(lParam));
        BaseWindow* target = object ? object : theFrame;
        if (!target) return 0;
        target->SetRect(0, 0, w, h);
        target->Invalidate(nullptr);
        return 0;
    }
    case WM_PAINT:
        if (object) object->Paint();
        else if (theFrame) theFrame->Paint();
        return 0;
    case WM_DROPFILES:
        // Each path whole, however long.
        for (const std::string& path : GetDroppedFiles(wParam)) {
            OpenProjectFile(path.c_str());
            if (theFrame) {
                theFrame->SetEditMode(1, true);
                theFrame->Invalidate(nullptr);
            }
        }
        FinishDrop(wParam);
        return 0;
    case WM_COMMAND:
        switch (LoWord(wParam)) {
        case 301: ChangeEditMode(1, false); return 1;
        case 302: ChangeEditMode(2, false); return 1;
        case 303: ChangeEditMode(4, false); return 1;
        case 304: ChangeEditMode(5, false); return 1;
        case 305: ChangeEditMode(6, false); return 1;
        case 306: ChangeEditMode(3, false); return 1;
        // Here the mode comes in lParam. The fixed ids above do not run in mode order: 303 to 306
        // give 4, 5, 6 and 3.
        case 307: ChangeEditMode(static_cast<int>(lParam), false); return 1;
        default: break;
        }
        return DefWindowProc(window, message, wParam, lParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
