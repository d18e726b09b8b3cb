#include "edit/EditPreview.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"

EditPreview::EditPreview() {}

void EditPreview::Activate()
{
    ActivateViews();
}

void EditPreview::Deactivate()
{
    ClearHover();
}

