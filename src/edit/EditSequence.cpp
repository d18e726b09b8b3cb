/*
 * Edits one sequence document and keeps the project's selection, the floating panes and the time
 * slider in step with it. Activation settles which sequence is shown before the base and the
 * slider are told.
 */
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
#include "model/Project.h"

EditSequence::EditSequence()
{
    viewGrid = true;
}

void EditSequence::Activate()
{
    // An editor without a sequence adopts the project's current one; otherwise the floating panes
    // are updated directly for the one held, which may be null.
    if (!sequence && project && project->currentSequence) SetSequence(project->currentSequence);
    else if (theFrame) theFrame->UpdateFloatingWindowFor(sequence);
    ActivateDocument();
    // The time slider shows this document's frames.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(sequence);
}

void EditSequence::Deactivate()
{
    // The floating panes come back into the frame with the editor's end.
    if (theFrame) theFrame->UpdateFloatingWindowFor(nullptr);
    LeaveMode();
}

void EditSequence::SetSequence(EditableScreen* document)
{
    sequence = document;
    // Passing null closes the sequence here but leaves the project's selection as it was.
    if (project && document) project->SelectSequence(document);
    DocumentChanged();
    if (theFrame && theGraphicsWindow && theGraphicsWindow->currentEditor == this)
        theFrame->UpdateFloatingWindowFor(sequence);
}

void EditSequence::SetScreenFlag(bool flag)
{
    SetDocumentFlag(sequence, flag);
}

Clipboard* EditSequence::GetClipboard()
{
    return theKeyframeClipboard;
}
