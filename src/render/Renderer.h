// Renderers: named objects that make the program's rendered images. A
// renderer has a name, the drawer documents are drawn through and its largest
// image; a render installs a frame spec, renders one job and ends.
// The kinds live beside the drawers they draw through (the scanline kind in
// draw/soft/) and add themselves to the list when their drawer is made. The
// program-wide list keeps the renderers with the current one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Draw3D;
struct FrameSpec;
struct RenderJob;

class Renderer {
public:
    Renderer(const char* name, Draw3D* drawer);
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Prepares a render of the frame spec, which stays the caller's and
    // must outlive End; false when the renderer cannot render it.
    virtual bool Install(FrameSpec* spec);
    // Ends the render begun by Install.
    virtual void End();
    // Sets the installed frame spec's background (0x00BBGGRR); answers
    // the one before, 0 when nothing is installed.
    virtual uint32_t SwapValue(uint32_t colour);
    // Whether the renderer has an anti-aliasing set-up ("&AA Setup ...").
    virtual bool HasAASetup() const { return false; }
    // Whether a render may run on the render thread.
    virtual bool AllowsThreads() const { return false; }
    // Renders the job into its image slots; false when nothing was rendered.
    // The base renders nothing.
    virtual bool Render(RenderJob& job);

    std::string name;
    Draw3D* drawer = nullptr;  // fixed at construction
    int32_t maxWidth = 1024, maxHeight = 1024;
    FrameSpec* installed = nullptr;  // between Install and End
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
// Makes the renderer of that name current; false, nothing changed, when no
// renderer has the name or the name is null.
bool SelectRendererByName(const char* name);
