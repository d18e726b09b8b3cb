// One edit of a camera or spotlight made through the pane that looks through
// it: moving the view moves the element, turning it turns the element,
// zooming changes a camera's field of view or a spotlight's cone. Made at the
// press of a view drag or for one wheel notch, stepped as the pane changes,
// then finished as one named undo step or reverted. Without an element it
// dollies or zooms the perspective pane itself and records nothing.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class Camera;
class EditScene;
class Element;
class Light;
class LightParameters;
class Scene;
class UndoEditController;
class UndoEditElement;
class ViewPane;

enum ViewEditMode : int32_t {
    VIEW_EDIT_DOLLY = 0,      // the position along the line of sight (wheel, zoom drag)
    VIEW_EDIT_PAN = 1,        // the position, following the pane's eye
    VIEW_EDIT_TURN = 2,       // 2, 4 and 5 turn the element
    VIEW_EDIT_ZOOM = 3,       // a camera's field of view, a spotlight's angles
    VIEW_EDIT_TURN_X = 4,
    VIEW_EDIT_TURN_FREE = 5,
};

class ElementViewEdit {
public:
    // Takes the pane's eye, point of interest and field of view as the
    // values before.
    ElementViewEdit(ViewPane* pane, EditScene* editor, int32_t mode);
    // Deletes the undo records it still holds.
    ~ElementViewEdit();
    ElementViewEdit(const ElementViewEdit&) = delete;
    ElementViewEdit& operator=(const ElementViewEdit&) = delete;

    // The element's values before, and the undo records of what the mode
    // changes (taken now, written into the history by Finish).
    void AttachElement(Scene* scene, Element* element);
    // After a drag step changed the pane: the element's new values from it.
    void TrackView();
    // Dolly (mode 0) or zoom (mode 3) by the factor against the values before.
    void SetZoomFactor(float factor);
    // Writes the current values into the element (keyed when animating) or,
    // unattached, into the pane; shows them in the status line.
    void Apply();
    // Element, pane and history as before the edit: every channel a key was
    // written into comes back from its snapshot, nothing is keyed again.
    void Revert();
    // Writes the current values and records them as one undo step.
    void Finish();

    ViewPane* pane = nullptr;
    EditScene* editor = nullptr;
    Scene* scene = nullptr;
    Element* element = nullptr;
    Camera* camera = nullptr;
    Light* light = nullptr;
    LightParameters* lightParameters = nullptr;
    Element* target = nullptr;
    int32_t mode = VIEW_EDIT_DOLLY;
    bool attached = false;
    bool animate = false;

    Quaternion orientationBefore, orientation;
    Point3 positionBefore, position;   // in the world
    Point3 pointOfInterest, direction;
    float distance = 0.0f;
    float fovBefore = 0.0f, fov = 0.0f;
    float innerBefore = 0.0f, inner = 0.0f, outerBefore = 0.0f, outer = 0.0f;
    float zoomFactor = 1.0f;

private:
    bool IsSpotlight() const;
    bool LooksAtTarget() const;
    // The current value of the mode's quantity into the element; the step
    // name of the undo operation.
    const char* WriteElement();
    void ShowStatus();
    void Refresh();
    void DropRecords();

    // The pane as it was, to give back on Revert.
    Point3 paneEye, paneCenter, paneUp;
    float paneFov = 0.0f;

    std::unique_ptr<UndoEditElement> elementRecord;
    std::unique_ptr<UndoEditController> positionRecord, fovRecord, orientationRecord;
};

// A value rounded to tenths away from zero at the half: 12.34 gives 12.3,
// -1.27 gives -1.3.
float RoundToTenths(float value);
