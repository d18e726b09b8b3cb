// Picking records of every drawer, the drawer roles and the choice of the best
// hit of a picking pass.
#include "draw/DrawerRoles.h"

#include <cmath>

DrawerGlobals theDrawers;

namespace {

float PixelDistance(int px, int py, int x, int y)
{
    int dx = px - x, dy = py - y;
    return std::sqrt(float(dx * dx + dy * dy));
}

} // namespace

// Resizing clears the stored records; asking for the present size keeps the memory and only resets
// the count. A negative capacity counts as zero.
void Draw3D::ReserveHits(int capacity)
{
    if (capacity < 0) capacity = 0;
    if (size_t(capacity) != pick.hits.size()) pick.hits.assign(size_t(capacity), PickHit{});
    pick.hitLimit = capacity;
    pick.hitCount = 0;
}

// Joins the hit to an earlier record of the same item, or starts a new record from pick.current.
// While mergePixels is off the pixel must match too, so one item can fill several records.
void Draw3D::AddPickHit(const Point3& point, int px, int py)
{
    if (!pick.recording) return;
    const PickHit& r = pick.current;
    for (int i = 0; i < pick.hitCount; i++) {
        PickHit& h = pick.hits[i];
        if (h.object != r.object || h.thirdWord != r.thirdWord || h.indexWord != r.indexWord) continue;
        if (pick.compareSecond && h.secondWord != r.secondWord) continue;
        if (!pick.mergePixels && (h.pixelX != px || h.pixelY != py)) continue;
        // The larger z wins the stored point; pixel and distance stay those of the record's first
        // hit.
        if (point.z > h.hitDepth) {
            h.hitX = point.x;
            h.hitY = point.y;
            h.hitDepth = point.z;
        }
        h.hitCount++;
        return;
    }
    // A full list drops new hits.
    if (pick.hitCount >= pick.hitLimit || size_t(pick.hitCount) >= pick.hits.size()) return;
    PickHit& h = pick.hits[pick.hitCount++];
    h = r;
    h.hitX = point.x;
    h.hitY = point.y;
    h.hitDepth = point.z;
    h.pixelX = px;
    h.pixelY = py;
    h.hitCount = 1;
    // Set after the copy, so that values in pick.current cannot mark a new hit.
    h.skip = 0;
    h.priority = 0;
    h.distance = PixelDistance(px, py, pick.pickX, pick.pickY);
}

// A smaller capacity leaves the earlier limit standing: after a pass with 64, one asking for 16
// still takes up to 64 hits.
void Draw3D::StartPickPass(int x, int y, int capacity, DrawRect rect)
{
    // The allocation only grows over the run.
    if (pick.hits.size() < size_t(capacity > 0 ? capacity : 0)) ReserveHits(capacity);
    if (rect.left >= rect.right) {
        // A left of 12 and a right of 10 become 10 and 11.
        rect.left = rect.right;
        rect.right = rect.right + 1;
    }
    if (rect.bottom >= rect.top) {
        rect.bottom = rect.top;
        rect.top = rect.top + 1;
    }
    clip = rect;
    pick.pickX = x;
    pick.pickY = y;
    pick.hitCount = 0;
    // AddPickHit drops hits until recording is switched on.
    pick.recording = false;
    pick.compareSecond = false;
    pick.mergePixels = false;
    pick.current.Clear();
}

PickHit* Draw3D::ChooseBestHit(int mode, float weight)
{
    PickHit* best = nullptr;
    float bestDistance = 10000.0f;
    float bestDepth = -99999997952.0f;
    for (int i = 0; i < pick.hitCount; i++) {
        PickHit& h = pick.hits[i];
        if (h.skip) continue;
        float d = mode == 2 ? PixelDistance(h.pixelX, h.pixelY, pick.pickX, pick.pickY) : 0.0f;
        bool take;
        // The first hit not skipped is taken whatever its values, so the starting distance and
        // depth never decide.
        if (!best || (!best->priority && h.priority)) {
            take = true;
        } else if (best->priority && !h.priority) {
            break;  // priority hits come first; the rest are not examined
        } else if (mode == 1) {
            take = h.hitDepth > best->hitDepth;
        } else if (mode == 2) {
            // With the best at distance 3 and depth -10 and a weight of 0.5, a hit at distance 1
            // and depth -12 scores 2 * 0.5 + 1 = 2 and wins.
            take = bestDistance > (bestDepth - h.hitDepth) * weight + d;
        } else {
            take = h.hitCount < best->hitCount;
        }
        if (take) {
            best = &h;
            bestDistance = d;
            bestDepth = h.hitDepth;
        }
    }
    return best;
}

// Packs the kept hits to the front in their old order. A pointer from an earlier ChooseBestHit may
// then refer to a different hit.
int Draw3D::FilterHits()
{
    int kept = 0;
    for (int i = 0; i < pick.hitCount; i++) {
        int index = pick.hits[i].indexWord;
        if (index >= 3 && index <= 7) pick.hits[kept++] = pick.hits[i];
    }
    pick.hitCount = kept;
    return kept;
}

int SetDrawerRole(int role)
{
    int previous = theDrawers.role;
    theDrawers.role = role;
    switch (role) {
    case ROLE_SCREEN: theDrawers.current = theDrawers.screenDrawer; break;
    case ROLE_PICKING: theDrawers.current = theDrawers.pickingDrawer; break;
    case ROLE_GDI: theDrawers.current = theDrawers.gdiDrawer; break;
    default: break;
    }
    return previous;
}

void SetScreenDrawer(Draw3D* drawer)
{
    theDrawers.screenDrawer = drawer;
    theDrawers.current = drawer;
    theDrawers.role = ROLE_SCREEN;
    theDrawers.openGLDrawing = true;
}

void BeginPick(int mode, int x, int y, int capacity, DrawRect rect)
{
    // The mode is stored even when no drawer is current; the pass itself then does not start.
    theDrawers.pickMode = mode;
    if (theDrawers.current) theDrawers.current->StartPickPass(x, y, capacity, rect);
}

PickHit* ChooseBestPickHit(int mode, float weight)
{
    return theDrawers.current ? theDrawers.current->ChooseBestHit(mode, weight) : nullptr;
}

int FilterPickHits()
{
    return theDrawers.current ? theDrawers.current->FilterHits() : 0;
}
