#include "edit/EditPreview.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "edit/ViewPane.h"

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
    if (pane) firstView.Assign(pane->view);
}
