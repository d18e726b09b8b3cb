// The frame and its graphics window in four views on an off-screen OSMesa
// context of 1024 x 768, made as start-up makes them: the GL drawer on the
// screen, the picking drawer for hover and clicks, meshes drawn through their
// draw caches. The benchmarks that time a step together with the drawing it
// asks for stand on it.
#pragma once

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/GraphicsWindow.h"
#include "edit/ViewPane.h"
#include "foundation/OSLayer.h"
#include "mesh/MeshDrawArrays.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

struct OffscreenViews {
    static constexpr int kWidth = 1024, kHeight = 768;
    plat::GLContext* context = nullptr;
    std::unique_ptr<Draw3DOpenGL> drawer;
    Pick3DGDI picker;
    std::unique_ptr<FrameWindow> frame;
    GraphicsWindow* graphics = nullptr;

    OffscreenViews()
    {
        plat::SetUIThread();
        plat::ResetWindows();
        InstallMeshArrayDrawing();  // as start-up does: meshes draw through their caches
        CreateOSContainer();
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        context = plat::CreateOffscreenGLContext(kWidth, kHeight);
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<Draw3DOpenGL>(nullptr, nullptr);
        SetScreenDrawer(drawer.get());
        theDrawers.pickingDrawer = &picker;  // as start-up does: hover and clicks pick through it
        frame = std::make_unique<FrameWindow>(
            plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true));
        theFrame = frame.get();
        plat::Window* window =
            plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true);
        frame->graphicsWindow = std::make_unique<GraphicsWindow>(window, nullptr);
        graphics = theGraphicsWindow;
    }
    ~OffscreenViews()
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
    OffscreenViews(const OffscreenViews&) = delete;
    OffscreenViews& operator=(const OffscreenViews&) = delete;

    // The project in the editor of the mode (EDIT_OBJECT, EDIT_FIGURE, ...),
    // four views over the whole area, the first one current. Whoever shows a
    // project takes it out (SetProject(nullptr)) before the project goes.
    void Show(Project* project, int32_t mode)
    {
        graphics->SetProject(project);
        graphics->SetEditMode(mode, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, kWidth, kHeight);
        graphics->currentPane = graphics->panes[0].get();
    }

    // The views as a PPM file, to look at what is timed.
    void WritePicture(const char* path) const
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
    ViewPane* Pane() const { return graphics->currentPane; }
};
