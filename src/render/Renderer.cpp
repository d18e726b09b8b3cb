#include "render/Renderer.h"

#include "render/FrameSpec.h"

std::vector<Renderer*> RendererList;
bool LaunchRenderDisplayFlag = false;
Renderer* CurrentRenderer = nullptr;
int32_t CurrentRendererIndex = 0;

Renderer::Renderer(const char* rendererName, Draw3D* drawerUsed) : name(rendererName ? rendererName : ""), drawer(drawerUsed) {}

Renderer::~Renderer() = default;

bool Renderer::Install(FrameSpec* spec)
{
    installed = spec;
    return true;
}

void Renderer::End() { installed = nullptr; }

uint32_t Renderer::SwapValue(uint32_t colour)
{
    if (!installed) return 0;
    const uint32_t previous = installed->background;
    installed->background = colour;
    return previous;
}

bool Renderer::Render(RenderJob&) { return false; }

void AddRenderer(Renderer* renderer)
{
    if (!renderer) return;
    RendererList.push_back(renderer);
    if (RendererList.size() == 1) {
        CurrentRenderer = renderer;
        CurrentRendererIndex = 0;
    }
}

Renderer** RendererListAt(int i)
{
    if (i < 0 || size_t(i) >= RendererList.size()) return nullptr;
    return &RendererList[size_t(i)];
}

bool SelectRendererByName(const char* name)
{
    if (!name) return false;
    for (size_t i = 0; i < RendererList.size(); i++)
        if (RendererList[i]->name == name) {
            CurrentRenderer = RendererList[i];
            CurrentRendererIndex = int32_t(i);
            return true;
        }
    return false;
}

void FreeRenderers()
{
    for (Renderer* r : RendererList) delete r;
    RendererList.clear();
    CurrentRenderer = nullptr;
    CurrentRendererIndex = 0;
}
