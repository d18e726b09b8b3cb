// Building room for silhouette loops and drawing them as shadow volumes.
#include "mesh/ShapeDrawList.h"

#include "draw/Draw3D.h"
#include "mesh/MeshArrays.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kFaint = 0.063f;
constexpr float kFarSweep = 1000.0f;  // sweep length that tests a light beyond the near plane
constexpr float kShownSweep = 5000.0f; // length of the sweep lines of a partial cap

// z + 0.99 w of (q, 1)·K: positive exactly beyond the plane just in front of
// the viewer's near clipping plane.
float NearValue(const Float4x4& k, const Point3& q)
{
    const float* m = k.m;
    const float z = q.x * m[2] + q.y * m[6] + q.z * m[10] + m[14];
    const float w = q.x * m[3] + q.y * m[7] + q.z * m[11] + m[15];
    return z + 0.99f * w;
}

// The unit vector from a to b; a vector too short to normalise stays as it is.
Point3 UnitFrom(const Point3& a, const Point3& b)
{
    Point3 d = b - a;
    d.Normalize();
    return d;
}

bool NearPlanePoint(int32_t mark) { return mark != SHADOW_MARK_INFINITE && mark != SHADOW_MARK_UNSEEN; }

} // namespace

ShapeDrawList::ShapeDrawList() = default;
ShapeDrawList::~ShapeDrawList() = default;

int ShapeDrawList::AddLoop(const Point3& light, bool directional)
{
    if (loopCount >= loopCapacity) {
        const int capacity = loopCapacity * 3 / 2 + 8;
        Regrow(loops, loopCount, capacity);
        loopCapacity = capacity;
    }
    ShapeDrawPrimitive& loop = loops[loopCount];
    loop = ShapeDrawPrimitive{};
    loop.firstVertex = vertexCount;
    loop.directional = directional ? 1 : 0;
    loop.light = light;
    return loopCount;
}

void ShapeDrawList::GrowVertices()
{
    const int capacity = vertexCapacity * 3 / 2 + 8;
    Regrow(positions, vertexCount, capacity);
    Regrow(directions, vertexCount, capacity);
    Regrow(capPoints, vertexCount, capacity);
    Regrow(vertexMarks, vertexCount, capacity);
    vertexCapacity = capacity;
}

void ShapeDrawList::Clear()
{
    vertexCount = 0;
    loopCount = 0;
}

int ShapeDrawList::AppendVertex(Point3 position, Point3 direction, Point3 capPoint, int32_t mark)
{
    if (vertexCount + 1 >= vertexCapacity) GrowVertices();
    const int v = vertexCount++;
    positions[v] = position;
    directions[v] = direction;
    capPoints[v] = capPoint;
    vertexMarks[v] = mark;
    return v;
}

void ShapeDrawList::ComputeLoop(int index, const Float4x4& k)
{
    ShapeDrawPrimitive& loop = loops[index];
    const int first = loop.firstVertex, count = loop.vertexCount;
    loop.lightNotInFront = NearValue(k, loop.light) > 0.0f ? 0 : 1;
    loop.clippedFirst = 0;
    loop.clippedCount = 0;
    if (count <= 0) return;

    // Classify: 1 beyond the near plane, 0 on the viewer's side; the value
    // itself waits in the cap point's x.
    int front = 0, behind = 0;
    for (int v = first; v < first + count; v++) {
        const float n = NearValue(k, positions[v]);
        capPoints[v] = Point3{n, 0.0f, 0.0f};
        vertexMarks[v] = n >= 0.0f ? 1 : 0;
        (n >= 0.0f ? front : behind)++;
    }

    // Where the edge (p, c) crosses the near plane, with the direction its
    // sweep takes.
    auto crossing = [&](int p, int c, Point3& x, Point3& direction) {
        const float np = capPoints[p].x, nc = capPoints[c].x;
        if (vertexMarks[c] == 1) {
            const float t = nc / (nc - np);
            x = positions[c] + (positions[p] - positions[c]) * t;
        } else {
            const float t = np / (np - nc);
            x = positions[p] + (positions[c] - positions[p]) * t;
        }
        direction = loop.directional ? directions[c] : UnitFrom(loop.light, x);
    };

    const int copyFirst = vertexCount;
    if (!loop.lightNotInFront) {
        // a. Clip a loop that the near plane cuts; the copy keeps the part beyond.
        int rangeFirst = first, rangeCount = count;
        if (front > 0 && behind > 0) {
            for (int i = 0, prev = first + count - 1; i < count; prev = first + i, i++) {
                const int cur = first + i;
                const bool prevFront = vertexMarks[prev] == 1, curFront = vertexMarks[cur] == 1;
                if (prevFront != curFront) {
                    Point3 x, direction;
                    crossing(prev, cur, x, direction);
                    AppendVertex(x, direction, x, SHADOW_MARK_CLIP);
                }
                if (curFront) AppendVertex(positions[cur], directions[cur], capPoints[cur], SHADOW_MARK_CUT);
            }
            loop.clippedFirst = rangeFirst = copyFirst;
            loop.clippedCount = rangeCount = vertexCount - copyFirst;
        }
        // b. Cut each sweep where it comes back through the near plane.
        for (int v = rangeFirst; v < rangeFirst + rangeCount; v++) {
            if (vertexMarks[v] == SHADOW_MARK_CLIP) {
                capPoints[v] = positions[v];
                continue;
            }
            const float n = capPoints[v].x;
            const Point3 q = positions[v] + directions[v] * kFarSweep;
            const float nq = NearValue(k, q);
            const float s = n == nq ? 0.0f : n / (n - nq);
            if (n == nq || s <= 0.0f) {
                vertexMarks[v] = SHADOW_MARK_INFINITE;
                capPoints[v] = q;
            } else {
                vertexMarks[v] = SHADOW_MARK_CUT;
                capPoints[v] = positions[v] + (q - positions[v]) * s;
            }
        }
        return;
    }

    // The light is not beyond the near plane: the whole loop is copied, with
    // its crossing points.
    for (int i = 0, prev = first + count - 1; i < count; prev = first + i, i++) {
        const int cur = first + i;
        const bool prevFront = vertexMarks[prev] == 1, curFront = vertexMarks[cur] == 1;
        if (prevFront != curFront) {
            Point3 x, direction;
            crossing(prev, cur, x, direction);
            AppendVertex(x, direction, x, SHADOW_MARK_CLIP);
        }
        const Point3 position = positions[cur], direction = directions[cur];
        if (curFront) {
            AppendVertex(position, direction, position, SHADOW_MARK_INFINITE);
            continue;
        }
        // On the viewer's side: does the sweep come back through the plane?
        const float n = capPoints[cur].x;
        const Point3 q = position + direction;
        const float nq = NearValue(k, q);
        const float s = n == nq ? 0.0f : n / (n - nq);
        if (n != nq && s > 0.0f)
            AppendVertex(position, direction, position + (q - position) * s, SHADOW_MARK_RETURNS);
        else
            AppendVertex(position, direction, position, SHADOW_MARK_UNSEEN);
    }
    loop.clippedFirst = copyFirst;
    loop.clippedCount = vertexCount - copyFirst;
}

// Every polygon of a volume is marked as a shadow-volume face: a scanline
// engine counts it for the drawer's selected light instead of painting it;
// other drawers show it as it is.
static void BeginVolumeFace(Draw3D& drawer)
{
    drawer.Begin(DRAW_POLYGON);
    drawer.SetPolygonFlag(true);
}

void ShapeDrawList::DrawLoop(Draw3D& drawer, int index)
{
    const ShapeDrawPrimitive& loop = loops[index];
    const int first = loop.clippedCount > 0 ? loop.clippedFirst : loop.firstVertex;
    const int count = loop.clippedCount > 0 ? loop.clippedCount : loop.vertexCount;
    if (count <= 0) return;

    // The cap centre: the mean of the points where sweeps meet the near plane.
    Point3 centre;
    int nearCount = 0;
    bool anyInfinite = false;
    for (int v = first; v < first + count; v++) {
        if (vertexMarks[v] == SHADOW_MARK_INFINITE) anyInfinite = true;
        if (!NearPlanePoint(vertexMarks[v])) continue;
        centre += capPoints[v];
        nearCount++;
    }
    if (nearCount > 0) centre /= static_cast<float>(nearCount);

    if (nearCount == 0)
        drawer.SetColour4f(1.0f, 1.0f, 1.0f, kFaint);
    else if (anyInfinite)
        drawer.SetColour4f(0.0f, 1.0f, 1.0f, kFaint);
    else
        drawer.SetColour4f(1.0f, 0.0f, 1.0f, kFaint);

    auto vertex = [&](const Point3& p) { drawer.VertexV(&p); };
    auto atInfinity = [&](const Point3& d) { drawer.Vertex4(&d, 0.0f); };
    auto triangle = [&](const Point3& a, const Point3& b, const Point3& c) {
        BeginVolumeFace(drawer);
        vertex(a);
        vertex(b);
        vertex(c);
        drawer.End();
    };
    // A piece from the cap centre through a near-plane point out to infinity,
    // closing the cap where cut sweeps give way to unbounded ones.
    auto transition = [&](const Point3& capPoint, const Point3& away) {
        BeginVolumeFace(drawer);
        vertex(centre);
        vertex(capPoint);
        atInfinity(away);
        drawer.End();
    };

    if (!loop.lightNotInFront) {
        // 9. Side walls from each edge to where its ends' sweeps end.
        auto sweepEnd = [&](int v) {
            if (vertexMarks[v] == SHADOW_MARK_INFINITE)
                atInfinity(directions[v]);
            else
                vertex(capPoints[v]);
        };
        for (int i = 0, p = first + count - 1; i < count; p = first + i, i++) {
            const int c = first + i;
            BeginVolumeFace(drawer);
            vertex(positions[p]);
            sweepEnd(p);
            sweepEnd(c);
            vertex(positions[c]);
            drawer.End();
        }
        if (nearCount == 0) return;
        // 10. The near cap: whole when every sweep is cut, else piece by piece.
        if (!anyInfinite) {
            drawer.SetColour4f(0.0f, 1.0f, 0.0f, 0.3f);
            BeginVolumeFace(drawer);
            for (int v = first + count - 1; v >= first; v--) vertex(capPoints[v]);
            drawer.End();
            return;
        }
        drawer.SetColour4f(1.0f, 0.0f, 1.0f, 0.5f);
        for (int v = first; v < first + count; v++) {
            const Point3 end = positions[v] + directions[v] * kShownSweep;
            drawer.MoveToV(&positions[v]);
            drawer.LineToV(&end);
        }
        for (int i = 0, p = first + count - 1; i < count; p = first + i, i++) {
            const int c = first + i;
            const bool nearP = NearPlanePoint(vertexMarks[p]), nearC = NearPlanePoint(vertexMarks[c]);
            if (nearP && nearC) {
                drawer.SetColour4f(1.0f, 1.0f, 1.0f, 0.5f);
                drawer.MoveToV(&centre);
                drawer.LineToV(&capPoints[c]);
                drawer.SetColour4f(1.0f, 0.0f, 0.0f, 0.3f);
                triangle(capPoints[c], capPoints[p], centre);
            } else if (nearP != nearC && !loop.directional) {
                drawer.SetColour4f(1.0f, 1.0f, 0.0f, 0.3f);
                transition(capPoints[nearP ? p : c], directions[nearP ? c : p]);
            }
        }
        return;
    }

    // 11. Light not beyond the near plane: walls from the cut points out to
    // infinity; vertices whose sweeps never reach the view take no part.
    for (int i = 0, p = first + count - 1; i < count; p = first + i, i++) {
        const int c = first + i;
        if (vertexMarks[p] == SHADOW_MARK_UNSEEN || vertexMarks[c] == SHADOW_MARK_UNSEEN) continue;
        BeginVolumeFace(drawer);
        vertex(capPoints[p]);
        atInfinity(directions[p]);
        atInfinity(directions[c]);
        vertex(capPoints[c]);
        drawer.End();
    }
    // 12. The near cap from the points on the near plane.
    auto onPlane = [&](int v) {
        return vertexMarks[v] == SHADOW_MARK_CLIP || vertexMarks[v] == SHADOW_MARK_RETURNS;
    };
    for (int i = 0, p = first + count - 1; i < count; p = first + i, i++) {
        const int c = first + i;
        if (onPlane(p) && onPlane(c)) {
            drawer.SetColour4f(1.0f, 0.0f, 0.0f, 0.3f);
            triangle(centre, capPoints[p], capPoints[c]);
        } else if ((onPlane(p) && vertexMarks[c] == SHADOW_MARK_UNSEEN) ||
                   (onPlane(c) && vertexMarks[p] == SHADOW_MARK_UNSEEN)) {
            drawer.SetColour4f(1.0f, 0.5f, 0.0f, 0.3f);
            transition(capPoints[onPlane(p) ? p : c], viewDirection);
        }
    }
}

void ShapeDrawList::DrawShadowVolumes(Draw3D& drawer, bool replay)
{
    // 1. The clip matrix K = M·P of the current view.
    Float4x4 modelView, projection;
    drawer.GetModelViewMatrix(modelView.m);
    drawer.GetProjectionMatrix(projection.m);
    const Float4x4 k = Float4x4::Multiply(modelView, projection);

    // 2. Faint, blended, both sides, no depth writes, no lighting.
    drawer.SetColour4f(1.0f, 1.0f, 0.0f, kFaint);
    const bool blend = drawer.GetBlend();
    drawer.SetBlend(true);
    const bool depthWrite = drawer.SetDepthWrite(false);
    const bool lighting = drawer.SetLighting(false);
    drawer.SetCullFace(true);

    if (!replay) {
        // 3. The eye's viewing direction (0, 0, -1) in the list's space; none
        // when the view matrix cannot be inverted.
        bool inverted = false;
        Float4x4 inverse;
        modelView.Inverse(inverse, &inverted);
        viewDirection = Point3{};
        if (inverted) {
            viewDirection = inverse.TransformPoint(Point3{}) - inverse.TransformPoint(Point3{0.0f, 0.0f, 1.0f});
            viewDirection.Normalize();
        }
        // Copies of this draw go right after the built loops, over those of
        // the draw before.
        int builtEnd = 0;
        for (int i = 0; i < loopCount; i++)
            builtEnd = std::max(builtEnd, loops[i].firstVertex + std::max(loops[i].vertexCount, 0));
        vertexCount = std::min(vertexCount, builtEnd);
    }

    for (int i = 0; i < loopCount; i++) {
        if (!replay) ComputeLoop(i, k);
        DrawLoop(drawer, i);
    }

    drawer.SetLighting(lighting);
    drawer.SetDepthWrite(depthWrite);
    drawer.SetBlend(blend);
}
