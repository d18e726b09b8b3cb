// The key dialogs of a scene element's animated channel: the value at a
// frame, its key and key type, adding and deleting keys, stepping through the
// frames, the channel's expression and its locked flag ("EditKeyPoint3" for
// point and rotation channels, "EditKeyFloat" for float and bool ones); and
// the segment dialog that sets how motion eases out of a key and into the
// next ("EditElementPosSeg").
//
// Every command changes the curve at once and Cancel takes none of it back
// (only the locked box's change); the callers record the undo step around
// the dialog. Deleting a channel's last key deletes its controller (not a
// bone joint's): the dialog then ends with OK at once and forgets it.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <string>

class Bezier;
class BezierB;
class BezierBase;
class BezierQ;
class Controller;
class Element;
class KnotBase;
class Scene;

// The kinds of channel the dialog serves.
enum KeyChannelKind : int32_t {
    KEY_CHANNEL_BOOL = 0,
    KEY_CHANNEL_FLOAT = 1,
    KEY_CHANNEL_POINT3 = 2,
    KEY_CHANNEL_ROTATION = 3,
};

class KeyPositionDialog : public BaseDialog {
public:
    KeyPositionDialog(const char* templateName, Element* element, Scene* scene, Controller* controller,
                      int32_t frame, int32_t channelKind);
    int32_t HandleEvent(WinEvent* event) override;
    // The controls for the frame (clamped into the scene's frames); the
    // locked box keeps the user's state unless showLocked.
    void Fill(bool showLocked);
    // The value fields and the key type: false after a message ("Bad
    // value", "Bad value in position", "Bad value in orientation"), with
    // nothing read; *changed when the value or the type differ from the key.
    bool ReadValue(bool* changed);
    // The key at the frame takes what ReadValue read.
    void ApplyKey();
    // Reads and applies the key at the frame first; false when it was refused.
    bool KeepEditedKey();
    void MoveToFrame(int32_t to);
    void AddKey();
    // True when the controller went with its last key (the dialog ended).
    bool DeleteKey();
    void EditExpression();
    void EditSegment();
    // The scene's own frame shown again; the rows and graph rebuilt first
    // when rebuild.
    void RefreshScene(bool rebuild) const;

    Element* element = nullptr;
    Scene* scene = nullptr;
    Controller* controller = nullptr;
    BezierBase* curve = nullptr;
    Bezier* pointCurve = nullptr;
    BezierQ* rotationCurve = nullptr;
    BezierB* boolCurve = nullptr;
    int32_t frame = 0;
    int32_t keyIndex = -1;
    int32_t frameCount = 1;
    int32_t lastKeyFrame = 0;
    Point3 pointValue, pointStep;
    double floatValue = 0.0;
    float floatStep = 0.0f;
    bool boolValue = false;
    Quaternion rotationValue, rotationStep;
    int32_t keyType = 1;
    int32_t channelKind = KEY_CHANNEL_FLOAT;
    std::string channelName;
    bool locked = false;
    bool expressionOn = false;
    std::string expressionText;
    std::string editedExpression;
    bool hasEditedExpression = false;

private:
    // What ReadValue read, for ApplyKey.
    Point3 readPoint, readPointStep;
    double readFloat = 0.0;
    float readFloatStep = 0.0f;
    bool readBool = false;
    Quaternion readRotation, readRotationStep;
    int32_t readType = 1;
};

// "EditElementPosSeg": the ease out of the first key and the ease in of the
// next, stored on OK only.
class ElementPosSegmentDialog : public BaseDialog {
public:
    ElementPosSegmentDialog(Element* element, Scene* scene, BezierBase* curve, KnotBase* first, KnotBase* next);
    int32_t HandleEvent(WinEvent* event) override;
    void Fill() const;
    bool Accept();

    Element* element = nullptr;
    Scene* scene = nullptr;
    BezierBase* curve = nullptr;
    KnotBase* first = nullptr;
    KnotBase* next = nullptr;
};

// Each runs the dialog on the controller's key at the frame and, on OK,
// stores its locked flag into the controller while it still exists; the
// track window lays itself out again. RunKeyPoint3Dialog answers 1 for OK
// and 2 for anything else, the others the run's result.
int RunKeyPoint3Dialog(Element* element, Scene* scene, Controller* controller, int32_t frame);
int RunKeyRotationDialog(Element* element, Scene* scene, Controller* controller, int32_t frame);
int RunKeyFloatDialog(Element* element, Scene* scene, Controller* controller, int32_t frame);
int RunKeyBoolDialog(Element* element, Scene* scene, Controller* controller, int32_t frame);
// The launcher for a template ("EditKeyPoint3" or "EditKeyFloat") and the
// controller's channel type.
int RunControllerKeyDialog(const char* templateName, Element* element, Scene* scene, Controller* controller,
                           int32_t frame);
int RunElementPosSegmentDialog(Element* element, Scene* scene, BezierBase* curve, KnotBase* first, KnotBase* next);
