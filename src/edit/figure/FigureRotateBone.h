// Turning one bone with the mouse. ArrowRotateBoneKxCB holds what every
// editor that turns bones shares: the choice of the rotation axis from the
// coordinate system, the button and the picked track-ball ring, the mapping
// from pointer motion to an angle, the optional change of the bone's length
// and the refresh after each step. It knows no editor beyond the EditKx
// base: each editor derives the variant that turns the angle into an edit of
// its document (ArrowRotateBoneFigCB: the bone's rest orientation).
//
// Every step rebuilds the bone from its orientation at the press, so a drag
// that comes back to the press point leaves the bone exactly as it was.
#pragma once

#include "app/MouseDrag.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <tuple>

class Bone;
class EditKx;
class EditableScreen;
class Figure;
class UndoList;
class ViewPane;

// The coordinate mode of the drags: 0 screen, 1 world, 2 object.
int32_t BoneDragCoordinateMode();

// What a press picks for a rotate-bone drag: the bone, the axis letter, the
// coordinate system (0 screen, 1 world, 2 the bone's own) and, when a
// track-ball ring was hit, the ring's direction.
struct BoneTurnPick {
    Bone* bone = nullptr;
    char letter = 'Z';
    int32_t system = 0;
    bool ringHit = false, showAxis = false;
    Point3 ring;

    // The press hit a part of the bone's track ball (part and extra of the
    // pick): it turns about axis in ringSystem; isRing for the rings.
    void TakeRing(Bone* hit, ViewPane* pane, int32_t part, int32_t extra, char axis, int32_t ringSystem, bool isRing);
    // No track-ball part: a bone under the pointer turns about its own axis
    // of the button, an IK handle or the empty view about the screen's.
    // False for the latter two.
    bool TakeBody(Figure* figure, ViewPane* pane, int32_t x, int32_t y, int32_t button);
    std::tuple<Bone*, char, int32_t, bool, bool, Point3> Fields() const
    {
        return {bone, letter, system, ringHit, showAxis, ring};
    }
};

class ArrowRotateBoneKxCB : public TrackMouseDownCB {
public:
    // Stores the arguments and takes the bone's base and tip; names the bone
    // on the status line. Always true.
    bool Setup(EditKx* editor, ViewPane* view, EditableScreen* document, Figure* figure, Bone* bone,
               int32_t coordinateSystem, char axisLetter, bool adjustLength);
    void SetRotationAxis(int32_t constraintKind, const Point3& ringDirection, const Point3& ringDirection2);
    void Begin(int button) override;
    void StartDrag(int x, int y) override;
    void Drag(int x, int y) override;
    // Turns the bone by angle about axis (and sets its length) and evaluates
    // the document again.
    virtual void ApplyRotation() = 0;
    // The document's track rows rebuilt once in a drag (none in the base).
    virtual void RefreshTracks() {}

    // The screen angle of a window point about the base, in (-pi, pi].
    float ScreenAngle(float x, float y) const;
    // A length put on the grid while snapping is on.
    static float SnapLength(float value);

    EditKx* editor = nullptr;
    EditableScreen* document = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* bone = nullptr;
    bool useParentFrame = false;
    Point3 basePoint, tipPoint;
    Point3 baseOnScreen, tipOnScreen;
    Point3 ringDirection, ringDirection2;
    int32_t constraintKind = 0;
    PickIdentity* pick = nullptr;
    int32_t selectMode = 0;
    float angle = 0.0f, previousAngle = 0.0f;
    float angleDegrees = 0.0f, previousAngleDegrees = 0.0f;
    float boneScreenAngle = 0.0f, boneScreenAngleDegrees = 0.0f;
    Quaternion newOrientation, startOrientation, parentOrientation;
    Quaternion placementRotation;
    Float4x4 placementMatrix;
    Point3 axis;
    Point3 frameX, frameY, frameZ;
    Point3 chosenAxis;
    int32_t coordinateSystem = 0;
    char axisLetter = 'X';
    int32_t frameCount = 0, currentFrame = 0;
    bool ringConstrained = false;
    bool showAxis = false;
    bool adjustLength = false;
    float screenCosine = 1.0f;
    float length = 0.0f, startLength = 0.0f, previousLength = 0.0f;
    bool tracksRefreshed = false;
    int32_t trackBallPart = 0;
};

// The figure editor's variant: the bone's rest orientation (and, in the Edit
// Bone tool on an IK handle, its length).
class ArrowRotateBoneFigCB : public ArrowRotateBoneKxCB {
public:
    void Begin(int button) override { ArrowRotateBoneKxCB::Begin(button); }
    void StartDrag(int x, int y) override;
    void ApplyRotation() override;
    // Keeps the result with a "Bone Orientation" record (and a "Bone Length"
    // one when the length changed) in the list, or puts the bone back.
    void FinishRotation(UndoList* undoList, bool commit);
    // Matrices, binding, skins and subdivisions of the figure from its root.
    void EvaluateFigure();

    Figure* figureDocument = nullptr;
};
