// The object's stored views framed on its contents.
#include "model/Object.h"

#include "model/ProjectedView.h"

namespace {
// The thumbnail's pixels: the views are framed for what the browser shows.
constexpr int32_t kFitWidth = 90, kFitHeight = 67;
} // namespace

void Object::FitViewsToContents()
{
    ProjectedView pane;
    pane.left = 0, pane.bottom = 0, pane.right = kFitWidth, pane.top = kFitHeight;
    for (ViewParams& stored : viewpoints) {
        pane.view = stored;
        pane.ComputeMatrices();
        pane.FrameContents(this, 0, 0);
        stored = pane.view;
        stored.displayFlag = false;
    }
}
