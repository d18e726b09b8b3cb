// The render an editor makes for the preview editor: the view of its document
// through the current renderer, with the status line telling how to leave.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/GuiColors.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "edit/base/EditKx.h"
#include "edit/base/ViewPane.h"
#include "model/Project.h"
#include "render/FrameSpec.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

#include <algorithm>

namespace {

// What a render ends with, on whichever thread it ran: the renderer's
// background back when it was swapped, then its End.
struct RenderEnd {
    Renderer* renderer = nullptr;
    bool swapped = false;
    uint32_t background = 0;
};
RenderEnd theRenderEnd;

void EndRender(void* context)
{
    auto* end = static_cast<RenderEnd*>(context);
    if (!end->renderer) return;
    if (end->swapped) end->renderer->SwapBackground(end->background);
    end->renderer->End();
}

} // namespace

bool EditKx::RenderPreview(const ViewParams* view, FrameSpec* output, const ViewOptions* displayOptions,
                           RenderImages* images, bool, bool threaded, RenderProgress* progress)
{
    Renderer* renderer = CurrentRenderer;
    // A running render owns the renderer until it ends.
    if (RenderInProgress()) return false;
    // The program's image size never asks more of the renderer than it makes.
    if (renderer) {
        OutputImageSpec.width = std::min(OutputImageSpec.width, renderer->maxWidth);
        OutputImageSpec.height = std::min(OutputImageSpec.height, renderer->maxHeight);
    }
    if (!renderer || !renderer->Install(output)) {
        ShowMessage2("Renderer::Install() failed:", renderer ? renderer->name.c_str() : "");
        return false;
    }
    // The manual background renders over the scheme's view background.
    theRenderEnd = RenderEnd{renderer, false, 0};
    if (Diagnostics.useManualBackground && theGuiColors.current) {
        theRenderEnd.background = renderer->SwapBackground((*theGuiColors.current)[0]);
        theRenderEnd.swapped = true;
    }

    SetStatusLeft("%s", "Rendering preview... <Esc> to exit");
    SetStatusRight("%s", "");
    if (theFrame) {
        if (StatusWindow* status = theFrame->GetStatusWindow()) {
            status->progressShown = true;
            status->progress = 0;
        }
        theFrame->DrawStatusWindow();
    }
    redrawStatus = false;

    EditableScreen* document = project && project->editedScreen ? project->editedScreen : GetScreen();
    const ViewPane* pane = theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr;
    const bool rendered = LaunchRender(project, progress, document, output, view, displayOptions, images,
                                       pane && pane->clay ? 1 : 0, true, threaded, EndRender, &theRenderEnd);
    // On the render thread the preview learns the outcome from the driver's
    // reports; here a started render counts.
    if (progress && progress->rendering) return true;
    return rendered;
}
