/*
 * Copies pane views into the preview's own, so later changes to a pane do not alter them.
 */
#include "edit/EditPreview.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "edit/ViewPane.h"
#include "model/Project.h"

EditPreview::EditPreview() {}

void EditPreview::Activate()
{
    ActivateViews();
}

void EditPreview::Deactivate()
{
    ClearHover();
}

void EditPreview::SetViewFromPane(const ViewPane* pane)
{
    if (!pane) return;
    firstView.Assign(pane->view);
    ViewParams* stored = nullptr;
    // Stored only when the lookup succeeds and yields a view.
    if (project && project->GetViewpoint(&stored, theViewPanes.editingMode, pane->view.viewType) && stored)
        stored->Assign(pane->view);
}

void EditPreview::SetStereoViews(const ViewPane* left, const ViewPane* right)
{
    SetViewFromPane(left);
    // Without a right pane the previous second view stays.
    if (right) secondView.Assign(right->view);
}
