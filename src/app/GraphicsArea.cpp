/*
 * Keeps the global pointer to the live graphics area, set by its constructor and cleared by its
 * destructor, and answers the current edit mode and the drawer for the views from global state.
 */
#include "app/GraphicsArea.h"

#include "app/MenuBars.h"
#include "draw/DrawerRoles.h"

GraphicsArea* theGraphicsArea = nullptr;

int32_t CurrentEditMode()
{
    return theGraphicsArea ? theGraphicsArea->editMode : EDIT_TITLE;
}

Draw3D* ViewBackEnd()
{
    if (theDrawers.openGLDrawing && theDrawers.screenDrawer) return theDrawers.screenDrawer;
    return theDrawers.gdiDrawer ? theDrawers.gdiDrawer : theDrawers.current;
}

GraphicsArea::GraphicsArea(plat::Window* window, TopLevelWindow* ownerWindow) : WindowObject(window, ownerWindow)
{
    name = "GraphicsWindow";
    theGraphicsArea = this;
}

GraphicsArea::~GraphicsArea()
{
    // A newer area may already have taken the pointer, and it must survive this one's end.
    if (theGraphicsArea == this) theGraphicsArea = nullptr;
}

void GraphicsArea::SetEditMode(int mode, bool)
{
    editMode = mode;
    InstallMenuBar(theMenus.BarFor(mode));
}
