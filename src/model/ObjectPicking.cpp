// Picking the object's components and mesh and spline elements under the
// pointer, by drawing the object through the picking drawer.
#include "model/Object.h"

#include "anim/curves/Bezier.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/ComponentDrawOptions.h"

#include <cmath>

namespace {

constexpr int kHitRoom = 64;

// One picking frame: the picking drawer current and set up for the pane,
// the picking settings kept. Afterwards the pick mode is 0, the settings are
// as before and the screen drawer (or the role before, when asked) is
// current again.
class PickFrame {
public:
    PickFrame(Object* object, ViewProjection* pane, bool restorePreviousRole = false)
        : object(object), pane(pane), savedOptions(theComponentDrawOptions),
          savedElementDrawMode(EditKxDisplay.drawStyle), restorePrevious(restorePreviousRole)
    {
        previousRole = SetDrawerRole(ROLE_PICKING);
        drawer = theDrawers.current;
        if (drawer && pane) ViewProjection::SetupDrawer(pane, drawer, 0);
    }
    ~PickFrame()
    {
        if (drawer) drawer->SetPickRecording(false);
        theDrawers.pickMode = 0;
        SetDrawerRole(restorePrevious ? previousRole : int(ROLE_SCREEN));
        theComponentDrawOptions = savedOptions;
        EditKxDisplay.drawStyle = savedElementDrawMode;
    }
    PickFrame(const PickFrame&) = delete;
    PickFrame& operator=(const PickFrame&) = delete;

    // False without a drawer or a pane: nothing can be hit.
    bool Ready() const { return drawer && pane && object; }

    // BeginPick with a square of the margin about (x, y), then the object
    // drawn in passes with the shading.
    void Draw(int mode, int x, int y, int margin, int shading)
    {
        Draw(mode, x, y, kHitRoom, DrawRect{x - margin, y - margin, x + margin, y + margin}, shading);
    }
    void Draw(int mode, int x, int y, int capacity, DrawRect rect, int shading, bool mergePixels = false)
    {
        BeginPick(mode, x, y, capacity, rect);
        if (mergePixels) drawer->SetPickMergePixels(true);
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = object;
        context.editedDocument = object;
        object->DrawInPasses(drawer, &context, shading);
        drawer->SetPickRecording(false);
    }
    PickHit* Best(int mode, float weight) { return ChooseBestPickHit(mode, weight); }

    Draw3D* drawer = nullptr;

private:
    Object* object;
    ViewProjection* pane;
    const ComponentDrawOptions savedOptions;
    const int32_t savedElementDrawMode;
    const bool restorePrevious;
    int previousRole = ROLE_SCREEN;
};

float PixelDistance(const PickHit& hit, int x, int y)
{
    const int dx = hit.pixelX - x, dy = hit.pixelY - y;
    return std::sqrt(float(dx * dx + dy * dy));
}

} // namespace

ComRec* Object::PickComponent(ViewProjection* pane, int x, int y, int32_t kind)
{
    PickFrame frame(this, pane);
    if (!frame.Ready()) return nullptr;
    // Selection boxes reach past the shapes: they are left out of the pass.
    theComponentDrawOptions.boundingBoxes = false;
    theComponentDrawOptions.pickKind = kind;
    PickHit* hit = nullptr;
    for (int margin : {1, 4}) {
        frame.Draw(kPickComponents, x, y, margin, pane->shading);
        hit = frame.Best(1, 0.0f);
        if (hit) break;
    }
    return hit ? static_cast<ComRec*>(hit->object) : nullptr;
}

std::unique_ptr<ComRec*[]> Object::PickComponentsInRect(ViewProjection* pane, const int32_t rect[4])
{
    if (!rect) return nullptr;
    const int count = CountSelected(0, true, 0);
    PickFrame frame(this, pane, true);
    if (!frame.Ready()) return nullptr;
    // Each component is one hit however many pixels it covers.
    frame.Draw(kPickComponents, (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, count + 4,
               DrawRect{rect[0], rect[1], rect[2], rect[3]}, pane->shading, true);
    const int hits = frame.drawer->GetPickHitCount();
    if (hits <= 0) return nullptr;
    std::unique_ptr<ComRec*[]> found(new ComRec*[size_t(hits) + 1]);
    const PickHit* list = frame.drawer->GetPickHits();
    for (int i = 0; i < hits; i++) found[size_t(i)] = static_cast<ComRec*>(list[i].object);
    found[size_t(hits)] = nullptr;
    return found;
}

namespace {

// The world distance one pixel covers at (x, y), at the depth of the origin.
float PixelWorldSize(const ViewProjection* pane, int x, int y)
{
    Point3 a, b;
    pane->ScreenToWorld(a, float(x), float(y));
    pane->ScreenToWorld(b, float(x + 1), float(y));
    return (b - a).Length();
}

// A point or edge pick: the nearest hit on screen, its depth weighed in.
const PickHit* PickMeshElement(PickFrame& frame, ViewProjection* pane, int mode, int x, int y, int radius,
                               int32_t passOverA, int32_t passOverB)
{
    EditKxDisplay.drawStyle = 0;
    frame.Draw(mode, x, y, radius, 0);
    PickHit* hits = frame.drawer->GetPickHits();
    for (int i = 0; i < frame.drawer->GetPickHitCount(); i++)
        if (hits[i].indexWord == passOverA || hits[i].indexWord == passOverB) hits[i].skip = 1;
    return frame.Best(2, PixelWorldSize(pane, x, y));
}

void Report(const PickHit& hit, int x, int y, float* depth, float* distance)
{
    if (depth) *depth = hit.hitDepth;
    if (distance) *distance = PixelDistance(hit, x, y);
}

} // namespace

bool Object::PickPoint(ViewProjection* pane, int x, int y, SimpleSolid** mesh, int32_t* point, float* depth,
                       float* distance, int radius, int32_t passOverA, int32_t passOverB)
{
    PickFrame frame(this, pane);
    if (!frame.Ready()) return false;
    const PickHit* best =
        PickMeshElement(frame, pane, kPickPoints, x, y, radius > 0 ? radius : 8, passOverA, passOverB);
    if (!best) return false;
    if (mesh) *mesh = static_cast<SimpleSolid*>(best->object);
    if (point) *point = best->indexWord;
    Report(*best, x, y, depth, distance);
    return true;
}

bool Object::PickEdge(ViewProjection* pane, int x, int y, SimpleSolid** mesh, int32_t* edge, float* depth,
                      float* distance, int radius)
{
    PickFrame frame(this, pane);
    if (!frame.Ready()) return false;
    // Edge indices are 1 and up: -1 passes over nothing.
    const PickHit* best = PickMeshElement(frame, pane, kPickEdges, x, y, radius > 0 ? radius : 3, -1, -1);
    if (!best) return false;
    auto* picked = static_cast<SimpleSolid*>(best->object);
    int32_t index = best->indexWord;
    // Edge 0 is never a real edge; it also stands for what lies outside the mesh.
    if (!picked || index <= 0 || index >= picked->edgeCount) index = 0;
    if (mesh) *mesh = picked;
    if (edge) *edge = index;
    Report(*best, x, y, depth, distance);
    return true;
}

bool Object::PickFace(ViewProjection* pane, int x, int y, SimpleSolid** mesh, int32_t* face, float* depth)
{
    PickFrame frame(this, pane);
    if (!frame.Ready()) return false;
    EditKxDisplay.drawStyle = 2;
    frame.Draw(kPickFaces, x, y, 1, 2);
    const PickHit* best = frame.Best(1, 0.0f);
    if (!best) return false;
    if (mesh) *mesh = static_cast<SimpleSolid*>(best->object);
    if (face) *face = best->indexWord;
    if (depth) *depth = best->hitDepth;
    return true;
}

namespace {

bool PickSplineElement(Object* object, ViewProjection* pane, int mode, int x, int y, Bezier** item, int32_t* thirdWord,
                       int32_t* index)
{
    if (item) *item = nullptr;
    PickFrame frame(object, pane);
    if (!frame.Ready()) return false;
    EditKxDisplay.drawStyle = 0;
    frame.Draw(mode, x, y, 4, 0);
    const PickHit* best = frame.Best(1, 0.0f);
    if (!best) return false;
    if (item) *item = static_cast<Bezier*>(best->object);
    if (thirdWord) *thirdWord = best->thirdWord;
    if (index) *index = best->indexWord;
    return best->object != nullptr;
}

} // namespace

bool Object::PickKnot(ViewProjection* pane, int x, int y, Bezier** item, int32_t* thirdWord, int32_t* index)
{
    return PickSplineElement(this, pane, kPickKnots, x, y, item, thirdWord, index);
}

bool Object::PickSplineSegment(ViewProjection* pane, int x, int y, Bezier** item, int32_t* thirdWord, int32_t* index)
{
    return PickSplineElement(this, pane, kPickSegments, x, y, item, thirdWord, index);
}
