// The property dialogs of scene elements. BaseLocationDialog edits what every
// element has: name, position, parent, orientation and how it is taken
// (relative to the parent, along the path, relative to or facing another
// element), roll, visibility, shadows, locked, hidden and layer.
// ElementDialog adds the folder; the camera, target, object-element and
// figure-element dialogs (and the light dialogs, LightDialogs.h) derive from
// it.
//
// Four values are animated channels: "position", "orientation", "roll" and
// "visibility". With the animate mode off a changed value is stored as the
// element's plain value and a channel that has keys cannot be typed into;
// with it on, a changed value becomes a key at the scene's current frame.
// The "..." buttons open a channel's key dialog; their edits are undo
// records of their own at once. Typed values and the folder reach the
// element only on OK.
#pragma once

#include "app/BaseDialog.h"
#include "dialogs/FolderCombo.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Camera;
class Element;
class Project;
class Scene;

// What the editor that opens an element dialog hands it.
struct ElementDialogContext {
    Project* project = nullptr;
    Scene* scene = nullptr;
    // The scene editor's animate mode when the dialog opens.
    bool animate = false;
    // The editor's views bound to a renamed camera follow its new name.
    std::function<void(const char* oldName, const char* newName)> renameViewCamera;
};

class BaseLocationDialog : public BaseDialog {
public:
    explicit BaseLocationDialog(const char* templateName);

    virtual void LoadFromElement(Element* element, const ElementDialogContext& context);
    virtual void SaveState();
    virtual void FillControls();
    // With quiet set: no message, the name and the parent and target checks
    // skipped, malformed numbers taken as read where they can be.
    virtual bool ReadControls(bool quiet);
    virtual void ApplyToElement();
    virtual bool HasVisibleControl() const { return true; }

    // The key buttons: the channel's key dialog on its controller (made,
    // keyed at frame 0 and at the current frame with the shown value, when
    // there is none). The value and its flags follow the channel.
    void EditPoint3ChannelKeys(const char* channel, Point3& value, bool& animated, bool& editable);
    void EditOrientationKeys(Quaternion& value, bool& animated, bool& editable);
    void EditBoolChannelKeys(const char* channel, bool& value, bool& animated, bool& editable);
    void EditFieldOfViewKeys(float& value, bool& animated, bool& editable);
    // After a key button: the controls refilled and the scene shown again
    // at its current frame.
    void RefreshAfterKeys();
    void KeyPoint3AtCurrentFrame(const char* channel, const Point3& value);
    void KeyOrientationAtCurrentFrame(const Quaternion& value);

    // Whether the element may take the candidate as its parent or target
    // without a loop of parents and dependencies.
    bool CanDependOn(Element* candidate) const;
    // Whether the element's channel has a curve of the kind (0 point, 1
    // rotation, 2 step).
    bool ChannelAnimated(const char* channel, int curveKind) const;

    Project* project = nullptr;
    Scene* scene = nullptr;
    ElementDialogContext context;
    Element* element = nullptr;
    std::string name;
    bool nameChanged = false;
    bool animate = false;
    bool facesPath = false, facesTarget = false, facesTargetAtOpening = false, orientToTarget = false;
    Element* parent = nullptr;
    Element* target = nullptr;
    Point3 position, savedPosition;
    bool positionAnimated = false, positionEditable = true;
    Quaternion orientation, savedOrientation;
    bool orientationAnimated = false, orientationEditable = true;
    bool roll = true, savedRoll = true;
    bool rollAnimated = false, rollEditable = true;
    bool visible = true, savedVisible = true;
    bool visibleAnimated = false, visibleEditable = true;
    bool castsShadows = false, receivesShadows = false;
    bool locked = false, hidden = false;
    int32_t layer = 0, savedLayer = 0;

private:
    // The key dialog on the channel's controller; true with *after set when
    // it was confirmed and the channel still has a controller.
    bool RunChannelKeys(const char* channel, int32_t type, const char* keyTemplate, const struct ChannelValue& shown,
                        struct ChannelValue* after);
};

class ElementDialog : public BaseLocationDialog {
public:
    explicit ElementDialog(const char* templateName) : BaseLocationDialog(templateName) {}
    int32_t HandleEvent(WinEvent* event) override;
    void FillControls() override;
    // The base's reading; the folder chosen is only read here.
    bool ReadControls(bool quiet) override;
    // The base's writing, then the folder chosen.
    void ApplyToElement() override;
    // The first fill, a quiet read and the saved state, then the folders.
    void InitControls(int folderControl);
    // The events every element dialog shares: OK, Cancel, Reset, paint, the
    // folder list; -1 for events left to the caller.
    int32_t HandleCommonEvent(WinEvent* event);

    FolderCombo folders;
};

// "EditCamera": no Visible box; 1035 is the Active flag.
class CameraDialog : public ElementDialog {
public:
    CameraDialog() : ElementDialog("EditCamera") {}
    void LoadFromCamera(Camera* camera, const ElementDialogContext& context);
    int32_t HandleEvent(WinEvent* event) override;
    void SaveState() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToElement() override;
    bool HasVisibleControl() const override { return false; }
    int32_t CameraCount() const;

    Camera* camera = nullptr;
    float fieldOfView = 60.0f, savedFieldOfView = 60.0f;
    bool fieldOfViewAnimated = false, fieldOfViewEditable = true;
    bool active = false, savedActive = false;
    bool activeAnimated = false, activeEditable = true;
    int32_t cameraNumber = 1, savedCameraNumber = 1;
};

// "EditTarget": the root target "world" is never changed by its dialog.
class TargetDialog : public ElementDialog {
public:
    TargetDialog() : ElementDialog("EditTarget") {}
    int32_t HandleEvent(WinEvent* event) override;
};

// "EditEObject" and "EditEFigure": the object (figure) the element shows, by
// its place in the project's list.
class EDocumentDialog : public ElementDialog {
public:
    explicit EDocumentDialog(bool figure) : ElementDialog(figure ? "EditEFigure" : "EditEObject"), figure(figure) {}
    int32_t HandleEvent(WinEvent* event) override;
    bool ReadControls(bool quiet) override;
    void ApplyToElement() override;
    void FillDocumentList();

    bool figure = false;
    int32_t selectedRow = -1;
};

// Each builds its dialog, loads it from the element and runs it; the run's
// result (1 OK, 2 Cancel, 0 when no dialog could be opened).
int RunCameraDialog(Camera* camera, const ElementDialogContext& context);
int RunTargetDialog(Element* target, const ElementDialogContext& context);
int RunEObjectDialog(Element* element, const ElementDialogContext& context);
int RunEFigureDialog(Element* element, const ElementDialogContext& context);
// The dialog of the element's kind (the light's too).
int RunElementDialog(Element* element, const ElementDialogContext& context);
