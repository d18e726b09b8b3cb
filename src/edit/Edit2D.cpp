/*
 * Shows the shared views while active and clears the hover on leaving.
 */
#include "edit/Edit2D.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"

Edit2D::Edit2D() {}

void Edit2D::Activate()
{
    ActivateViews();
}

void Edit2D::Deactivate()
{
    ClearHover();
}

