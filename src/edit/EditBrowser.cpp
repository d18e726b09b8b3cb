/*
 * Sets view layout 21, activates the shared views and clears the hover.
 */
#include "edit/EditBrowser.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"

EditBrowser::EditBrowser() {
    viewLayout = 21;
}

void EditBrowser::Activate()
{
    ActivateViews();
}

void EditBrowser::Deactivate()
{
    ClearHover();
}

