// The axis guide: a dashed line across the orthographic panes on one world
// axis, with an arrow in the pane's 12-pixel ruler band and a read-out of the
// coordinate. It is placed by a double click in a ruler band, dragged by its
// arrow (snapping to the grid and to the selected component's box) and hidden
// by a click on its arrow.
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MouseDrag.h"
#include "draw/Draw3D.h"
#include "draw/ViewLabels.h"
#include "edit/base/DragCallback.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kRulerBand = 12;

// Anything but a lower-case y or z, zero included, counts as x, so the tests below have three
// cases to handle.
char AxisLetter(char axis) { return axis == 'y' || axis == 'z' ? axis : 'x'; }

// The views whose screen direction of the axis runs along the negative world
// axis: their recorded box is mirrored back into world terms.
bool Mirrored(int32_t viewType, char axis)
{
    const char a = AxisLetter(axis);
    return (viewType == 1 && a == 'z') || (viewType == 3 && a == 'x') || (viewType == 4 && a == 'z');
}

void RedrawAllViews()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

// Drags the guide by its arrow. Every move starts again from the position at the press, so
// snapping on one move does not shift the next. MouseDown reads moved afterwards to tell a click
// from a drag.
class AlignToolCB : public TrackMouseDownCB {
public:
    AlignToolCB(AlignTool* tool, ViewPane* view) : tool(tool), view(view) {}

    void Begin(int b) override
    {
        Reset();
        button = b;
        mode = tool->GetMode(view);
        startPosition = tool->position;
        // The Shift state at the press decides the kind of grid snap for the whole drag.
        shiftAtPress = theKeyState.shift;
        moved = false;
    }
    void Drag(int x, int y) override
    {
        TrackMouseDownCB::Drag(x, y);
        // Once set it stays set, so a drag that returns to its starting pixel is still not a
        // click.
        if (x != x0 || y != y0) moved = true;
        Point3 q = startPosition;
        // Only the travel along the guide's axis counts.
        if (mode == 2) view->ScreenToWorld(q, float(x), float(y0));
        else view->ScreenToWorld(q, float(x0), float(y));
        // With Shift the travel is snapped, without it the position. For a spacing of 1 and a
        // start at 0.3, Shift steps through 1.3 and 2.3, while a plain drag lands on whole
        // numbers.
        if (GridSnap) {
            if (shiftAtPress) {
                Point3 travel = q - startPosition;
                travel.SnapToGrid(GridSpacing);
                q = startPosition + travel;
            } else {
                q.SnapToGrid(GridSpacing);
            }
        }
        // Just the guide's own coordinate is taken over; the other two keep their values whatever
        // the conversion and the snap made of them.
        tool->Coordinate(tool->position) = tool->Coordinate(q);
        tool->snapped = false;
        // Runs after the grid snap, so a nearby box edge or centre wins over the grid. The flag is
        // cleared first because SnapToBounds can return without setting it.
        if (tool->hasBounds) tool->SnapToBounds();
        RedrawAllViews();
    }

    AlignTool* tool;
    ViewPane* view;
    Point3 startPosition;
    bool shiftAtPress = false;
    int32_t mode = 0;
    bool moved = false;
};

} // namespace

// Picks the number format by size: 0.00003 reads 0.0, 0.25 reads 0.2500, 12.3456 reads 12.35 and
// 1234.6 reads 1235, each after the capital axis letter and an equals sign.
std::string AlignReadout(char axis, float value)
{
    std::string text(1, char(std::toupper(static_cast<unsigned char>(AxisLetter(axis)))));
    text += " = ";
    const double v = value, a = std::fabs(v);
    char number[400];
    if (a <= 0.00005) std::snprintf(number, sizeof number, "0.0");
    else if (a < 1.0) std::snprintf(number, sizeof number, "%6.4f", v);
    else if (a <= 1000.0) std::snprintf(number, sizeof number, "%6.4g", v);
    else std::snprintf(number, sizeof number, "%10.0f", v);
    // The field widths pad short numbers on the left; the blanks are skipped so that the text
    // starts right after the equals sign.
    const char* start = number;
    while (*start == ' ') start++;
    text.append(start, std::min<size_t>(std::strlen(start), 60));
    return text;
}

// Answers how the guide lies in a view: 2 a vertical line placed by screen x, 1 a horizontal line
// placed by screen y, 0 not shown. In view 0, x gives 2, y gives 1, and z gives 0 because it runs
// into the screen. View types outside 0 to 5 give 0, which also keeps them from being drawn in or
// clicked.
int32_t AlignToolState::GetMode(const ViewPane* view) const
{
    if (!view) return 0;
    const char a = AxisLetter(axis);
    switch (view->GetViewType()) {
    case 0:
    case 3: return a == 'x' ? 2 : a == 'y' ? 1 : 0;
    case 1:
    case 2: return a == 'x' ? 0 : a == 'y' ? 1 : 2;
    case 4:
    case 5: return a == 'x' ? 2 : a == 'y' ? 0 : 1;
    default: return 0;
    }
}

// The screen position is one field shared by all panes, so Draw and MouseDown project again for
// their own view before reading it. If the projection fails, the former value stays.
void AlignToolState::ProjectToScreen(const ViewPane* view)
{
    float out[3] = {0, 0, 0};
    if (view && view->WorldToScreen(position, out)) screenPosition = {out[0], out[1], out[2]};
}

// Records the box that SnapToBounds works on. The old record is cleared first, so each early
// return leaves the guide without bounds. A box is taken only when exactly one component is both
// selected and editable; with none or several there is nothing to snap to.
bool AlignToolState::UpdateBounds(const ViewPane* view, const Edit3DCurrentItem* item)
{
    boundsMode = 0;
    hasBounds = false;
    boundsView = -1;
    boundsAxis = 0;
    if (!CadAnnotations || !item || !item->object || !view) return false;
    Object* object = item->object;
    ComRec* only = nullptr;
    int count = 0;
    for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
        if (c->IsSelectedAndEditable()) {
            only = c;
            count++;
        }
    float box[6];
    if (count != 1 || !only || !only->GetViewBoundingBox(box, view->modelView)) return false;
    // The box comes as the three low values followed by the three high ones, measured through this
    // view's matrix; that is why the view type and axis are stored with it.
    boundsMin = {box[0], box[1], box[2]};
    boundsMax = {box[3], box[4], box[5]};
    boundsMode = GetMode(view);
    boundsView = view->GetViewType();
    boundsAxis = AxisLetter(axis);
    hasBounds = true;
    // A recorded range of -5 to 2 becomes -2 to 5. Just the coordinate that the mode selects is
    // turned, as SnapToBounds reads no other.
    if (Mirrored(boundsView, axis)) {
        // Negating swaps which corner is low; the snap reads both anyway.
        if (boundsMode == 1) {
            const float lo = -boundsMax.y, hi = -boundsMin.y;
            boundsMin.y = lo, boundsMax.y = hi;
        } else if (boundsMode == 2) {
            const float lo = -boundsMax.x, hi = -boundsMin.x;
            boundsMin.x = lo, boundsMax.x = hi;
        }
    }
    return hasBounds;
}

// Moves the guide onto the nearest of the box's low edge, centre and high edge if that lies within
// one grid spacing, whether or not grid snapping is on. For a box from 0 to 10 and a spacing of 1,
// a guide at 5.8 is 0.8 past the centre and goes to 5; at 7 the nearest is 2 away, so it stays put
// and snapped becomes false.
void AlignToolState::SnapToBounds()
{
    if (boundsMode == 0) return;
    const float lo = boundsMode == 1 ? boundsMin.y : boundsMin.x;
    const float hi = boundsMode == 1 ? boundsMax.y : boundsMax.x;
    float& v = Coordinate(position);
    const float d1 = v - lo, d2 = v - (lo + hi) * 0.5f, d3 = v - hi;
    // A later candidate wins a tie: the centre over the low edge, the high
    // edge over both.
    float best = d1;
    if (std::fabs(d2) <= std::fabs(best)) best = d2;
    if (std::fabs(d3) <= std::fabs(best)) best = d3;
    snapped = std::fabs(best) <= GridSpacing;
    if (snapped) v -= best;
}

// A hidden guide still gets its arrow, in colour 0 and without line or read-out, so there is
// something to press to bring it back.
void AlignToolState::Draw(Draw3D* drawer, const ViewPane* view)
{
    const int32_t m = GetMode(view);
    if (!drawer || m == 0) return;
    ProjectToScreen(view);
    const std::string readout = visible ? AlignReadout(axis, Value()) : std::string();
    uint32_t colour = 0;
    int pattern = 0xFFFF;
    if (visible) {
        colour = snapped ? 0x00FFFF : 0xE0E080;
        // With all pattern bits set the line comes out solid, so a snapped guide differs from a
        // free one in more than colour.
        pattern = snapped ? 0xFFFF : 0x8D8D;
    }
    drawer->SetColourAlt(colour);
    const int sx = int(screenPosition.x), sy = int(screenPosition.y);
    auto arrow = [&](int fromX, int fromY, int toX, int toY) {
        drawer->MoveTo2D(fromX, fromY);
        drawer->LineTo2D(toX, toY);
        // A small head at the tip.
        const int dx = toX == fromX ? 0 : (toX < fromX ? 5 : -5);
        const int dy = toY == fromY ? 0 : (toY < fromY ? 5 : -5);
        // The offsets point from the tip back along the shaft, and swapping them spreads the barbs
        // sideways. For a downward arrow dx is 0 and dy is 5, giving barb ends at (5, 5) and (-5,
        // 5) from the tip. This works for horizontal and vertical shafts.
        drawer->MoveTo2D(toX + dx + dy, toY + dy + dx);
        drawer->LineTo2D(toX, toY);
        drawer->LineTo2D(toX + dx - dy, toY + dy - dx);
    };
    auto dashed = [&](int ax, int ay, int bx, int by) {
        // The former pattern and stipple switch are kept and put back, or later lines of the pane
        // would come out dashed.
        const int oldPattern = drawer->SetLineStipplePattern(pattern, 2);
        const bool old = drawer->SetLineStipple(true);
        drawer->MoveTo2D(ax, ay);
        drawer->LineTo2D(bx, by);
        drawer->SetLineStipple(old);
        drawer->SetLineStipplePattern(oldPattern, 1);
    };
    if (m == 2) {
        arrow(sx, view->bottom + 20, sx, view->bottom);
        if (visible) {
            dashed(sx, view->bottom, sx, view->top);
            DrawShadowedText(drawer, readout.c_str(), colour, 0, sx + 5, view->bottom + 16, true);
        }
    } else {
        arrow(view->left + 20, sy, view->left, sy);
        if (visible) {
            dashed(view->left, sy, view->right, sy);
            DrawShadowedText(drawer, readout.c_str(), colour, 0, view->left + 16, sy + 5, false);
        }
    }
}

// Answers true when the press was taken, which is when it hit the arrow; it then runs the whole
// drag before returning.
bool AlignToolState::MouseDown(Edit3D* editor, ViewPane* view, int32_t x, int32_t y, int32_t button, bool press)
{
    if (!press || button != 1 || !view) return false;
    const int32_t m = GetMode(view);
    if (m == 0) return false;
    ProjectToScreen(view);
    const int sx = int(screenPosition.x), sy = int(screenPosition.y);
    // The target reaches 12 pixels to either side of the guide and covers the depth of the ruler
    // band, edges included.
    const bool hit = m == 2 ? (x >= sx - 12 && x <= sx + 12 && y >= view->bottom && y <= view->bottom + kRulerBand)
                            : (x >= view->left && x <= view->left + kRulerBand && y >= sy - 12 && y <= sy + 12);
    if (!hit) return false;
    // Recorded at the press, so the drag snaps to the component selected now.
    if (CadAnnotations && editor) UpdateBounds(view, &editor->state.currentItem);
    // Remembered before the guide is shown: a click on a hidden guide's arrow must leave it
    // visible, while the same click on a shown one hides it.
    const bool wasVisible = visible;
    if (!visible) {
        visible = true;
        RedrawAllViews();
    }
    AlignToolCB callback(this, view);
    const bool inside = RunPaneDrag(&callback, view, x, y, 1);
    // A click on the arrow of a shown guide hides it.
    if (inside && wasVisible && !callback.moved) visible = false;
    return true;
}

// Puts the guide under the pointer when the click lies in a ruler band and answers whether it did.
// The choice of axis must agree with GetMode: the bottom band sets an axis of mode 2, the left
// band one of mode 1.
bool AlignToolState::PlaceFromRuler(Edit3D* editor, ViewPane* view, int32_t x, int32_t y, int32_t button)
{
    if ((button != 1 && button != 3) || !view) return false;
    const int32_t type = view->GetViewType();
    auto under = [&] {
        Point3 q;
        view->ScreenToWorld(q, float(x), float(y));
        // Shift turns the grid snap off here, unlike in the arrow drag, where it snaps the travel.
        if (GridSnap && !theKeyState.shift) q.SnapToGrid(GridSpacing);
        return q;
    };
    bool placed = false;
    if (type >= 0 && type <= 5) {
        // The bottom band is tested first, so the corner where both bands meet sets a vertical
        // guide.
        if (y >= view->bottom && y <= view->bottom + kRulerBand) {
            const Point3 q = under();
            if (type == 1 || type == 2) position = {0, 0, q.z}, axis = 'z';
            else position = {q.x, 0, 0}, axis = 'x';
            placed = true;
        } else if (x >= view->left && x <= view->left + kRulerBand) {
            const Point3 q = under();
            if (type == 4 || type == 5) position = {0, 0, q.z}, axis = 'z';
            else position = {0, q.y, 0}, axis = 'y';
            placed = true;
        }
    }
    if (placed) {
        snapped = false;
        // A box recorded in another pane or for another axis reads along the
        // wrong screen direction: record it again for this pane and axis.
        if (hasBounds && (boundsView != type || boundsAxis != AxisLetter(axis)))
            UpdateBounds(view, editor ? &editor->state.currentItem : nullptr);
        // Tested again because UpdateBounds may just have dropped the record.
        if (hasBounds) SnapToBounds();
        visible = true;
    }
    return placed;
}
