// Drawing a mesh through Draw3D: the wireframe, flat and smooth shaded views
// material by material, the overlay pass (30) of outlines and point markers,
// and the pickable points, edges and faces of a picking pass. The picking
// pass is chosen by the drawing layer's pick mode (theDrawers.pickMode):
// 9 points, 10 edges, 11 faces; 3 and 13 draw no wireframe.
//
// Each routine assumes the caller has set up the view, the model matrix and
// the drawer's current pick record. Colours are packed 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <vector>

class Draw3D;
class Material;
class MeshDrawArrays;
struct DrawArrayLists;

// Named colours of the mesh display.
constexpr uint32_t kMeshBlack = 0x000000;
constexpr uint32_t kMeshWhite = 0xFFFFFF;
constexpr uint32_t kMeshGrey = 0x4D4D4D;       // subdivision grey (77, 77, 77)
constexpr uint32_t kMeshOrange = 0x0084FF;     // highlight orange (255, 132, 0)
constexpr uint32_t kMeshYellow = 0x00FFFF;
constexpr uint32_t kMeshBlue = 0xFF0000;
constexpr uint32_t kMeshMagenta = 0xFF00FF;
constexpr uint32_t kMeshEdgeFault = 0xFFDF;    // an edge number out of range

// Point colours by the point's flag byte AND 7 (selected, mark, highlight).
extern const uint32_t kPointColours[8];
// Edge colours by EDGE_KIND AND 7: with "Show Creases", and by selection in
// mesh-editing mode.
extern const uint32_t kCreaseEdgeColours[8];
extern const uint32_t kSelectedEdgeColours[8];

// The colour of an edge with these flags in the outline over a shaded view.
uint32_t OutlineEdgeColour(uint32_t edgeFlags);

// What the component drawing tells mesh drawing around each mesh it draws.
struct MeshDrawFlags {
    bool pointsShown = false;        // mesh-editing mode, while a mesh component draws
    bool drawingSubdivided = false;  // a subdivision surface draws its subdivided mesh

    // The draw caches: while one of the object editor's tools shows faces per
    // material, selected faces are drawn in their own materials.
    bool perMaterialFaces = false;

    // Nonzero while the views are drawn with the selection left out, to be
    // drawn over their kept picture (MeshSelectionOverlay): the wire display,
    // the shaded faces and the outline and markers over them then show
    // points, edges and faces as though none were selected, the markers
    // mark the pixels they win, and each draw cache drawn records this
    // number.
    uint32_t selectionApart = 0;
    // While the views are drawn for keeping with the hover highlight apart,
    // the markers mark the pixels they win as they do for the selection.
    bool markMarkers = false;

    // Whether the markers drawn now mark the pixels they win.
    bool MarkersMarked() const { return selectionApart != 0 || markMarkers; }
};
extern MeshDrawFlags theMeshDrawFlags;

// Elements of one mesh shown highlighted (under the pointer): point, edge and
// face numbers.
struct MeshElementList {
    std::vector<int32_t> points, edges, faces;
    bool Empty() const { return points.empty() && edges.empty() && faces.empty(); }
};

// Display materials of the program-wide data used by mesh drawing besides
// those of theMeshMaterialDefaults.
struct MeshDisplayMaterials {
    Material* black = nullptr;  // " -- black --", the overlay pass
    Material* clay = nullptr;   // the current modelling-clay material
};
extern MeshDisplayMaterials theMeshDisplayMaterials;

// How a draw cache draws itself; the cache code installs these. Until it
// does, meshes draw through the immediate path even with caches on.
struct MeshCacheDrawing {
    void (*wireframe)(MeshDrawArrays* cache, Draw3D* drawer, bool drawSelected, bool highlightWhole) = nullptr;
    void (*shaded)(MeshDrawArrays* cache, Draw3D* drawer, bool clay, int pass, bool drawSelected,
                   bool highlightWhole) = nullptr;
    // The line segments of a normal-lines cache, two vertices a segment.
    const DrawArrayLists* (*lines)(MeshDrawArrays* cache) = nullptr;
};
extern MeshCacheDrawing theMeshCacheDrawing;

// SetupLighting 0 for the wireframe, 1 flat, 3 smooth.
void SetupMeshLighting(Draw3D* drawer, int shading);
