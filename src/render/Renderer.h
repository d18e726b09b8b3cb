// Renderers: named objects that make the program's rendered images. So far
// the least of them: a name, the drawer documents are drawn through and, for
// the scanline kind, the engine it owns; and the program-wide list with its
// current renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Draw3D;
class ScanlineBase;

class Renderer {
public:
    Renderer(const char* name, Draw3D* drawer);
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    std::string name;
    Draw3D* drawer = nullptr;  // fixed at construction
    int32_t maxWidth = 1024, maxHeight = 1024;
};

// A renderer drawing documents through the GDI drawer into a software engine.
class ScanlineRenderer : public Renderer {
public:
    // Takes the engine; its largest image is the engine's.
    ScanlineRenderer(const char* name, Draw3D* drawer, std::unique_ptr<ScanlineBase> engine);
    ~ScanlineRenderer() override;

    std::unique_ptr<ScanlineBase> engine;
};

// The program-wide list; it owns the renderers in it.
extern std::vector<Renderer*> RendererList;
extern Renderer* CurrentRenderer;
extern int32_t CurrentRendererIndex;
// Set by the object editor's activation and cleared by every other editor's;
// the render driver keeps it across a render.
extern bool LaunchRenderDisplayFlag;

// Appends the renderer; when the list then holds exactly one, it becomes current.
void AddRenderer(Renderer* renderer);
// The address of entry i, null outside the list.
Renderer** RendererListAt(int i);
// Destroys every renderer and empties the list.
void FreeRenderers();
