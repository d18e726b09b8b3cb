// The frame and graphics window of the editor benchmarks, as start-up builds
// them but on an off-screen GL context: meshes drawn through their draw
// caches, hover and clicks picked through the picking drawer.
#pragma once

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/ShaderSettings.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "mesh/MeshDrawArrays.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include "MeshDrawRecorder.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// A context's last frame as a binary PPM file, to look at what is timed.
inline void WriteContextPicture(plat::GLContext* context, const char* path)
{
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!plat::ReadGLContextPixels(context, &rgba, &w, &h)) return;
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", w, h);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) std::fwrite(&rgba[(size_t(y) * w + x) * 4], 1, 3, f);
    std::fclose(f);
}

struct OffscreenFrame {
    plat::GLContext* context = nullptr;
    std::unique_ptr<MeshDrawRecorder> drawer;
    Pick3DGDI picker;
    std::unique_ptr<FrameWindow> frame;
    GraphicsWindow* graphics = nullptr;

    int width = 0, height = 0;

    OffscreenFrame(int width, int height) : width(width), height(height)
    {
        plat::SetUIThread();
        plat::ResetWindows();
        InstallMeshArrayDrawing();
        CreateOSContainer();
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        context = plat::CreateOffscreenGLContext(width, height);
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<MeshDrawRecorder>();
        // What the driver offers is read as start-up reads it: without it the
        // drawer knows no vertex arrays and sends every vertex by itself.
        drawer->BeginDraw(nullptr);
        drawer->ReadExtensions();
        ApplyShaderSettings(drawer.get());
        drawer->EndDraw(nullptr);
        SetScreenDrawer(drawer.get());
        theDrawers.pickingDrawer = &picker;
        frame = std::make_unique<FrameWindow>(
            plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, width, height}, true));
        theFrame = frame.get();
        plat::Window* window =
            plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, width, height}, true);
        frame->graphicsWindow = std::make_unique<GraphicsWindow>(window, nullptr);
        graphics = theGraphicsWindow;
    }
    // The owner lets the graphics window drop its project first.
    ~OffscreenFrame()
    {
        theFrame = nullptr;
        frame.reset();
        SetScreenDrawer(nullptr);
        theDrawers.pickingDrawer = nullptr;
        drawer.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        plat::DestroyGLContext(context);
        plat::ResetWindows();
        DestroyOSContainer();
    }
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    // The project in the editor of the mode (EDIT_OBJECT, EDIT_FIGURE, ...),
    // four views over the whole area, the first one current. Whoever shows a
    // project takes it out (SetProject(nullptr)) before the project goes.
    void Show(Project* project, int32_t mode)
    {
        graphics->SetProject(project);
        graphics->SetEditMode(mode, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, width, height);
        graphics->currentPane = graphics->panes[0].get();
    }

    // Every view but the perspective one looks the way it did at the point,
    // the size wide.
    void FrameViews(const Point3& middle, float size)
    {
        for (auto& pane : graphics->panes) {
            if (pane->GetViewType() == VIEW_PERSPECTIVE) continue;
            const Point3 eye = middle + (pane->view.eyepoint - pane->view.center);
            pane->SetViewSize(size);
            pane->SetCenter(middle);
            pane->SetEye(eye);
            pane->UpdateMatrices();
        }
    }
    // The views as a PPM file, to look at what is timed.
    void WritePicture(const char* path) const { WriteContextPicture(context, path); }
    ViewPane* Pane() const { return graphics->currentPane; }
};
