#include "render/Renderer.h"

#include "render/ScanlineBase.h"

std::vector<Renderer*> RendererList;
bool LaunchRenderDisplayFlag = false;
Renderer* CurrentRenderer = nullptr;
int32_t CurrentRendererIndex = 0;

Renderer::Renderer(const char* rendererName, Draw3D* drawerUsed) : name(rendererName ? rendererName : ""), drawer(drawerUsed) {}

Renderer::~Renderer() = default;

ScanlineRenderer::ScanlineRenderer(const char* rendererName, Draw3D* drawerUsed, std::unique_ptr<ScanlineBase> owned)
    : Renderer(rendererName, drawerUsed), engine(std::move(owned))
{
    if (engine) {
        maxWidth = engine->maxWidth;
        maxHeight = engine->maxHeight;
    }
}

ScanlineRenderer::~ScanlineRenderer() = default;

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

void FreeRenderers()
{
    for (Renderer* r : RendererList) delete r;
    RendererList.clear();
    CurrentRenderer = nullptr;
    CurrentRendererIndex = 0;
}
