/*
 * Draws a triangulation pool in three layers, filled triangles, then half-edge lines, then point
 * markers, so later layers lie over earlier ones. DrawTessellation issues its calls inside a
 * pushed matrix and leaves the frame to its caller; ShowTessellationOnScreen wraps it in a
 * complete frame on the screen drawer. InstallTessellationViewer registers an adapter whose Show
 * leads there, so the drawing can be reached through theTessellationViewer.
 */
#include "draw/TessellationDraw.h"

#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/Triangulate.h"

namespace {

// Red is the low byte: 0x000080FF is passed on as red 255, green 128, blue 0.
void UseColour(Draw3D* drawer, uint32_t packed)
{
    drawer->SetColourBytes(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF);
}

void Vertex(Draw3D* drawer, const TriangulationPool& pool, int point)
{
    if (point < 0 || point >= pool.pointCount) return;
    drawer->Vertex(pool.points[point].u, pool.points[point].v, 1.0f);
}

} // namespace

void DrawTessellation(Draw3D* drawer, const TriangulationPool& pool, const Quaternion& orientation,
                      const Point3& position)
{
    if (!drawer) return;
    drawer->PushMatrix();
    drawer->TranslateVector(position);
    drawer->MultMatrix(orientation);
    const bool lit = drawer->SetLighting(false);

    // 1. The triangles the classification reached, outside and inside apart.
    for (const bool inside : {false, true}) {
        // Set before Begin, so each of the two batches has a single colour.
        UseColour(drawer, inside ? kTessellationInside : kTessellationOutside);
        drawer->Begin(DRAW_TRIANGLES);
        for (int t = 0; t < pool.triangleCount; t++) {
            const TriangulationTriangle& tri = pool.triangles[t];
            if (!tri.visited || (tri.inside != 0) != inside) continue;
            for (const int32_t e : tri.edges)
                if (e >= 0 && e < pool.halfEdgeCount) Vertex(drawer, pool, pool.halfEdges[e].origin);
        }
        drawer->End();
    }

    // 2. Every half-edge over them.
    drawer->SetDepthTest(false);
    for (int e = 0; e < pool.halfEdgeCount; e++) {
        const TriangulationHalfEdge& h = pool.halfEdges[e];
        // A half-edge stores only its origin; its end is the origin of the next one, so without a
        // valid next there is no line to draw.
        if (h.next < 0 || h.next >= pool.halfEdgeCount) continue;
        const int from = h.origin, to = pool.halfEdges[h.next].origin;
        if (from < 0 || from >= pool.pointCount || to < 0 || to >= pool.pointCount) continue;
        // The constraint test comes first, so a constraint that is also crossed shows in the
        // constraint colour.
        UseColour(drawer, h.constraint ? kTessellationConstraint
                                       : h.crossed ? kTessellationCrossed : kTessellationEdge);
        drawer->MoveTo(pool.points[from].u, pool.points[from].v, 1.0f);
        drawer->LineTo(pool.points[to].u, pool.points[to].v, 1.0f);
    }

    // 3. Every point, the rectangle's corners included.
    for (int p = 0; p < pool.pointCount; p++) {
        const TriangulationPoint& point = pool.points[p];
        UseColour(drawer, point.constrained ? kTessellationConstrainedPoint : kTessellationPoint);
        drawer->DrawMarker3D(point.u, point.v, 1.0f);
    }

    drawer->SetLighting(lit);
    drawer->SetDepthTest(true);
    drawer->PopMatrix();
}

void ShowTessellationOnScreen(const TriangulationPool& pool, const Quaternion& orientation, const Point3& position)
{
    Draw3D* drawer = theDrawers.screenDrawer;
    if (!drawer || !drawer->GetState().hasFrameView) return;
    const FrameView view = drawer->GetState().frameView;
    // The view's own matrix, not whatever the last drawing left current.
    drawer->SetViewMatrix(drawer->GetState().viewMatrix);
    drawer->BeginFrame(&view);
    drawer->Clear(kTessellationBackground, true, true);
    DrawTessellation(drawer, pool, orientation, position);
    drawer->EndFrame();
    drawer->SwapBuffers();
}

namespace {
class ScreenTessellationViewer : public TessellationViewer {
public:
    void Show(const TriangulationPool& pool, const Quaternion& orientation, const Point3& position) override
    {
        ShowTessellationOnScreen(pool, orientation, position);
    }
};
} // namespace

void InstallTessellationViewer()
{
    // Static because Install is given its address, which must stay valid after this function
    // returns; repeated calls pass the same object.
    static ScreenTessellationViewer viewer;
    theTessellationViewer.Install(&viewer);
}
