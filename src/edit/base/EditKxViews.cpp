/*
 * Starts a pane's frame and draws its grid. BeginPaneFrame hands the pane's view to the drawer and
 * clears it; DrawViewGrid gathers the pane's matrices and edge points into an overlay, from which
 * the grid is computed and drawn as lines. Both do nothing without a drawer or pane.
 */
#include "edit/base/EditKxViews.h"

#include "app/GuiColors.h"
#include "draw/Draw3D.h"
#include "draw/ViewOverlays.h"
#include "edit/base/ViewPane.h"

#include <algorithm>

void BeginPaneFrame(Draw3D* drawer, ViewPane* pane, uint32_t background)
{
    if (!drawer || !pane) return;
    const FrameView view = pane->GetFrameView();
    drawer->BeginFrame(&view);
    drawer->Clear(background, true, true);
}

void DrawViewGrid(Draw3D* drawer, ViewPane* pane, float spacing)
{
    if (!drawer || !pane) return;
    OverlayPane overlay;
    overlay.rect = {pane->left, pane->bottom, pane->right, pane->top};
    overlay.scale = pane->perspective ? 1.0f : pane->view.size;
    overlay.viewType = pane->view.viewType;
    overlay.perspective = pane->perspective;
    overlay.modelView = pane->modelView;
    overlay.projection = pane->projection;
    overlay.viewportScale = pane->viewportScale;
    overlay.viewportOffset = pane->viewportOffset;
    // The world points under the middles of the pane's edges, on the plane
    // through the point of interest.
    Float4x4 toWorld;
    pane->modelView.Inverse(toWorld);
    // In view space the edges lie straight along x and y from the center; the inverse matrix then
    // takes them back to the world.
    const Point3 c = pane->modelView.TransformPoint(pane->view.center);
    const int w = std::max(1, pane->right - pane->left), h = std::max(1, pane->top - pane->bottom);
    // The height follows the pane's proportions: scale 100 in a 399 by 199 pane gives halves of 50
    // and 25.
    const float halfW = overlay.scale / 2.0f, halfH = halfW * float(h + 1) / float(w + 1);
    const Point3 edges[4] = {{c.x - halfW, c.y, c.z}, {c.x + halfW, c.y, c.z}, {c.x, c.y - halfH, c.z}, {c.x, c.y + halfH, c.z}};
    for (int i = 0; i < 4; i++) overlay.edgeMidpoints[i] = toWorld.TransformPoint(edges[i]);
    GridSpec grid;
    ComputeGridSpec(&grid, overlay, spacing);
    DrawGridLines(grid, drawer);
}

uint32_t ViewBackgroundColour()
{
    return theGuiColors.current ? GuiColor(GC_VIEW_BACKGROUND) : kViewBackground;
}
