#include "render/RenderDriver.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/OSLayer.h"
#include "model/Bitmap.h"
#include "render/Renderer.h"

RenderImages::RenderImages() = default;
RenderImages::~RenderImages() = default;

bool LaunchRender(Project* project, bool threaded, EditableScreen* document, FrameSpec* spec, const ViewParams* view,
                  const ViewOptions* options, RenderImages* images, bool clay, int32_t final)
{
    (void)threaded;  // no renderer asks for the render thread yet
    if (!images) return false;
    for (auto& image : images->slot) image.reset();
    Renderer* renderer = CurrentRenderer;
    if (!renderer) return false;

    RenderJob job;
    job.project = project;
    job.document = document;
    job.spec = spec;
    if (view) job.view.Assign(*view);
    if (options) job.options = *options;
    job.images = images;
    job.clay = clay;
    job.final = final != 0;

    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    if (job.final && theFrame && utils) {
        utils->SendCommandTo(theFrame, 1110, 0);
        utils->SendCommandTo(theFrame, 1106, 0);
    }
    const bool displayFlag = LaunchRenderDisplayFlag;
    const bool rendered = renderer->Render(job) && images->colour();
    LaunchRenderDisplayFlag = displayFlag;
    if (job.final && theFrame && utils) utils->PostCommandTo(theFrame, 1111, 0);
    return rendered;
}
