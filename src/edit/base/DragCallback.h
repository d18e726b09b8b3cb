// Edit3DCB: the base of the object editor's mouse tools. A tool's starter
// builds one on its stack for one press of the button, runs the drag loop
// with it over the pane's rectangle, then commits the edit as one named undo
// step (released inside after a real drag), treats it as a click (released
// inside without a drag) or puts everything back (released outside).
//
// During the drag a tool writes the new state straight into the components,
// so the views show it, and records nothing; its apply step restores the
// start state, records and re-applies when committing.
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/PickIdentity.h"

#include <cstdint>
#include <vector>

class ComRec;
class Edit3D;
class EditKx;
class Object;
class ViewPane;
struct AlignToolState;
struct Edit3DCurrentItem;

class Edit3DCB : public TrackMouseDownCB {
public:
    Edit3DCB() = default;
    Edit3DCB(const Edit3DCB&) = delete;
    Edit3DCB& operator=(const Edit3DCB&) = delete;
    ~Edit3DCB() override;

    // Frees the gathered components; a tool with arrays of its own frees them
    // too and then calls this. Harmless to call twice.
    virtual void ReleaseBuffers();

    // Fills editor, view and object from the editor, and the annotation item
    // and align tool when CadAnnotations is on at the press.
    void Attach(Edit3D* owner, ViewPane* pane, ComRec* about);
    // Gathers the object's selected, editable top-level components (a
    // selected group once, as a whole) in list order. The count, never more
    // than what was gathered.
    int32_t CollectSelection();

    Edit3D* editor = nullptr;          // borrowed
    ViewPane* view = nullptr;          // borrowed: the pane of the press
    Object* object = nullptr;          // borrowed: the edited object
    std::vector<ComRec*> components;   // gathered when the drag starts
    const Edit3DCurrentItem* annotationItem = nullptr;
    AlignToolState* alignTool = nullptr;
    ComRec* target = nullptr;          // what the status line names; may be null
    int32_t componentCount = 0;
    bool shiftAtPress = false;
    uint32_t spareWord = 0;
    uint8_t spareFlag1 = 0, spareFlag2 = 0, spareFlag3 = 0;
};

// The Select tool's Ctrl sweep, the same in every editor: the press applies
// the button's action to what lies under the pointer, and each new position
// applies the sweep action to what it passes over (the left button adds, the
// others keep their own). Editors say how they pick and what follows a
// change of the selection.
class SweepSelectCB : public TrackMouseDownCB {
public:
    // pressAdds: the left button's press adds too, as its sweep does, in
    // place of making what it hits the whole selection.
    SweepSelectCB(EditKx* editor, PickIdentity* pick, bool pressAdds);
    void Begin(int button) override;
    void Drag(int x, int y) override;

    EditKx* sweepEditor;  // borrowed
    PickIdentity* pick;   // the starter's; names what is under the pointer
    int32_t firstAction = 1;
    int32_t sweepAction = 3;

protected:
    // Fills pick with what lies under (x, y).
    virtual void PickAt(int x, int y) = 0;
    // The selection changed: redraw the views now.
    virtual void SelectionChanged();

private:
    bool pressAdds;
};

// The arrow tools' first step of a drag: an unselected item under the press
// becomes the whole selection; a selected one keeps the selection. Either way
// its hover highlight goes. True when the selection changed.
bool SelectPickForDrag(Edit3D* editor, PickIdentity& pick);

// Whether the pick names a generated mirror twin of an X-mirrored mesh: a
// twin point, an edge whose ends are a twin and a twin or axis point, a face
// with a twin corner and no ordinary corner.
bool IsPickMirrorTwin(const PickIdentity& pick);

// v on the grid of the step: the nearest multiple, halves away from zero; a
// step below 1e-6 changes nothing.
float SnapToGridStep(float v, float step);

// Redraws during a drag, at once rather than at the next idle moment.
void RedrawStatusNow();
void RedrawViewsNow();

// How a tool's drag ended, from the loop's result and the callback.
enum class DragOutcome { Committed, Click, Cancelled };
inline DragOutcome OutcomeOf(bool releasedInside, const TrackMouseDownCB& cb)
{
    if (!releasedInside) return DragOutcome::Cancelled;
    return cb.started ? DragOutcome::Committed : DragOutcome::Click;
}

// Runs the drag loop with the callback over the pane's rectangle, between
// BeginInteractiveDrag and EndInteractiveDrag. True when the button was
// released inside the pane.
bool RunPaneDrag(TrackMouseDownCB* callback, ViewPane* pane, int x, int y, int button);
