// Arc rotation: with the overlay track ball of a navigating pane, a drag
// along one of its rings turns the view about that ring's axis, and a drag
// on one of its handles moves the view along that axis. The pane follows the
// drag and is put back by Finish; End applies the result when the button was
// released inside the pane.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class ElementViewEdit;
class EditKx;
class TrackBall;
class UserViewpoint;
class ViewPane;

class TrackArcRotateCB : public TrackMouseDownCB {
public:
    TrackArcRotateCB();
    ~TrackArcRotateCB() override;

    // part: 4, 5, 6 the rings X, Y, Z; 7, 8, 9 the handles; segment: the
    // ring segment under the press. False when the drag cannot run (no track
    // ball, another part, a segment the ball does not have).
    bool Setup(ViewPane* pane, EditKx* editor, int part, int segment, UserViewpoint* userViewpoint);
    void Drag(int x, int y) override;
    // The pane back at its start values.
    void Finish() override;
    // After the loop: the result applied inside; outside, a view turned into a
    // user view goes back to its own type.
    void End(bool releasedInside);

    ViewPane* pane = nullptr;
    EditKx* editor = nullptr;
    TrackBall* trackBall = nullptr;
    UserViewpoint* userViewpoint = nullptr;
    Point3 startOffset;
    Point3 startEye, eye;
    Point3 startCenter, center;
    Point3 startUp, up;
    Point3 screenDirection;  // z = 0; a drag along it counts as positive
    Point3 moveAxis;
    Point3 axisX, axisY, axisZ;
    Point3 rotationAxis;
    int32_t part = 0;
    bool converted = false;
    int32_t startViewType = 0, viewType = 0;
    int32_t paneIndex = 0;
    int32_t elementKind = 0;  // what a camera's edit would be told
    // In the scene editor, the camera or spotlight the pane looks through
    // follows the view, finished as one undo step or put back.
    std::unique_ptr<ElementViewEdit> elementEdit;

private:
    void WritePane();
};
