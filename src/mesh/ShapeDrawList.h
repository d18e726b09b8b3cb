// ShapeDrawList: the silhouette loops of one light, kept by an object or figure
// element per light, and drawn as shadow volumes: each loop's edges swept away
// from the light to infinity, cut by a plane just in front of the viewer and
// closed there. The volumes are only shown (faint translucent surfaces); no
// stencil work is done.
//
// Positions and directions are in the space of the component that built the
// loop; the drawer's model-view matrix takes that space to eye space.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class Draw3D;

// One closed silhouette loop.
struct ShapeDrawPrimitive {
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    // Working, for the view drawn last: the loop's clipped copy at the end of
    // the vertex arrays; clippedCount 0 when there is none.
    int32_t clippedFirst = 0;
    int32_t clippedCount = 0;
    int32_t directional = 0;     // every vertex swept along the light's direction
    int32_t lightNotInFront = 0; // working: the light is not beyond the near plane
    Point3 light;                // position, or direction of a directional light
};

// Vertex marks written while drawing.
enum ShadowVertexMark : int32_t {
    SHADOW_MARK_CUT = 0,      // light beyond: the sweep is cut at the near plane
    SHADOW_MARK_INFINITE = 1, // light beyond: the sweep reaches infinity;
                              // light not beyond: the vertex lies beyond the plane
    SHADOW_MARK_CLIP = 2,     // made by clipping the loop at the near plane
    SHADOW_MARK_RETURNS = 4,  // light not beyond: on the viewer's side, the sweep comes back through the plane
    SHADOW_MARK_UNSEEN = 8,   // light not beyond: on the viewer's side, the sweep never crosses the plane
};

class ShapeDrawList {
public:
    ShapeDrawList();
    ~ShapeDrawList();
    ShapeDrawList(const ShapeDrawList&) = delete;
    ShapeDrawList& operator=(const ShapeDrawList&) = delete;

    // Opens the record of a new loop at loopCount (growing the loop array to
    // capacity * 3 / 2 + 8 when full) and returns its number without counting
    // it: the builder appends the loop's vertices, adding one to the record's
    // vertexCount for each, then increases loopCount.
    int AddLoop(const Point3& light, bool directional);
    // vertexCapacity becomes vertexCapacity * 3 / 2 + 8; contents are kept.
    void GrowVertices();
    // Forgets every loop and vertex, keeping the storage.
    void Clear();

    // Draws every loop's volume for the drawer's current model-view and
    // projection. Clipped copies of this draw start right after the built
    // loops. With replay set, the working results of the last draw are drawn
    // again unchanged (the diagnostic look at one pane's volumes from another).
    void DrawShadowVolumes(Draw3D& drawer, bool replay = false);

    int32_t vertexCount = 0;
    int32_t vertexCapacity = 0;
    std::unique_ptr<Point3[]> positions;
    std::unique_ptr<Point3[]> directions;
    // Working: where each sweep is cut (the near-plane value in x while a loop
    // is classified).
    std::unique_ptr<Point3[]> capPoints;
    std::unique_ptr<int32_t[]> vertexMarks;
    int32_t loopCount = 0;
    int32_t loopCapacity = 0;
    int32_t lightIndex = 0; // 0 for the element's first light
    Point3 viewDirection;   // working: the viewing direction in the list's space
    std::unique_ptr<ShapeDrawPrimitive[]> loops;

private:
    // Appends one vertex, growing the arrays first when needed; returns its
    // index. Arguments are copies: growing moves the arrays.
    int AppendVertex(Point3 position, Point3 direction, Point3 capPoint, int32_t mark);
    // Classifies, clips and cuts one loop for the view with clip matrix k.
    void ComputeLoop(int loop, const Float4x4& k);
    void DrawLoop(Draw3D& drawer, int loop);
};
