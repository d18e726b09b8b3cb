#include "edit/EditSequence.h"

#include "edit/GraphicsWindow.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/PaneWindows.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "anim/scene/Clipboards.h"
#include "model/EditableScreen.h"

EditSequence::EditSequence()
{
    viewGrid = true;
}

void EditSequence::Activate()
{
    ActivateDocument();
    // The time slider shows this document's frames.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(sequence);
}

void EditSequence::Deactivate()
{
    LeaveMode();
}

void EditSequence::SetSequence(EditableScreen* document)
{
    sequence = document;
    DocumentChanged();
}

void EditSequence::SetScreenFlag(bool flag)
{
    SetDocumentFlag(sequence, flag);
}

Clipboard* EditSequence::GetClipboard()
{
    return theKeyframeClipboard;
}
