/*
 * Edits one figure document, handing activation, document changes and the modified flag to the
 * shared base. SetFigure stores the pointer first, so DocumentChanged already sees the new figure.
 */
#include "edit/EditFigure.h"

#include "edit/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "model/EditableScreen.h"

EditFigure::EditFigure()
{
    viewGrid = true;
}

void EditFigure::Activate()
{
    ActivateDocument();
}

void EditFigure::Deactivate()
{
    LeaveMode();
}

void EditFigure::SetFigure(EditableScreen* document)
{
    figure = document;
    DocumentChanged();
}

void EditFigure::SetScreenFlag(bool flag)
{
    SetDocumentFlag(figure, flag);
}
