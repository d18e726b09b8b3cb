// MeshDrawArrays: the draw cache a mesh keeps for each of its three displays
// (smoothed corner normals, face normals, normal lines). It turns the mesh's
// polygons into flat vertex arrays and triangle, line and point index lists,
// groups the triangles by material and keeps the edges' colours in runs and
// per-point colours, so that any drawer draws a mesh with a few DrawMesh
// calls. The mesh creates, marks, clears and frees it.
//
// Vertices 0..points-1 are the mesh points themselves; further vertices are
// copies of a point whose corners differ in normal, texture coordinate or
// binormal. There is one position per vertex. Edges join their points' own
// vertices, in edge order, and are coloured in runs of edges of one colour.
// (Normal lines have a position and a colour per line end instead.)
//
// Triangle groups: 0 the selected faces, 1 the active faces (face flag 0x100),
// g >= 2 the other faces of material g - 2.
#pragma once

#include "draw/Draw3D.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class Draw3D;
class Material;
class SimpleSolid;
struct MeshElementList;

// Built-in display materials the cache draws the editing display with. The
// program-wide data fills them in; a null one draws with the drawer's
// material used when none is given.
struct MeshArrayMaterials {
    Material* unlitBlue = nullptr;         // " -- unlit blue --"
    Material* unlitYellow = nullptr;       // " -- unlit yellow --"
    Material* blueTransparent = nullptr;   // " -- blue transparent --"
    Material* yellowTransparent = nullptr; // " -- yellow transparent --"
    Material* activeTransparent = nullptr; // " -- active transparent --"
    Material* whiteTransparent = nullptr;  // " -- white transparent --"
};
extern MeshArrayMaterials theMeshArrayMaterials;

class MeshDrawArrays : public DrawListSource {
public:
    MeshDrawArrays() = default;
    // Drawers drop the copies they keep of the lists.
    ~MeshDrawArrays();
    MeshDrawArrays(const MeshDrawArrays&) = delete;
    MeshDrawArrays& operator=(const MeshDrawArrays&) = delete;

    // Frees the arrays and forgets the mesh; the general change and
    // draw-selected marks keep their values.
    void Clear();
    // Takes the mesh's corners with each corner's smoothed normal, or with the
    // face normal at every corner; records the mesh it came from and sets
    // every mark.
    void Build(const SimpleSolid& mesh, bool faceNormals);
    // The line segments that show normals and binormals (no marks set).
    void BuildNormalLines(const SimpleSolid& mesh);
    // The positions and normals taken again from the mesh's points and
    // normals, every index list, group and colour kept: for a mesh whose
    // points and normals alone changed since Build. False (nothing changed)
    // when the mesh's counts, or after a face-normal build its faces' normal
    // slots, are no longer those the arrays were built from, or when the build
    // kept no maps of where the arrays came from; the caller builds again,
    // and that build keeps the maps for the next refresh.
    bool RefreshGeometry(const SimpleSolid& mesh);
    // 4 plus the bytes of every array held.
    int32_t GetMemorySize() const;

    void SetVertexCount(int n);
    void SetTriangleCount(int n);
    void SetPointCount(int n);
    void SetMaterialCount(int n);

    // Brings groups and colours up to date when the general mark is set.
    void Refresh(bool edgeMode, bool highlightAll);
    // Edges, the selected and active faces, and the points when shown.
    void DrawEditDisplay(Draw3D* drawer, bool edgeMode, bool highlightAll);
    // The listed elements alone as the edit display draws them highlighted
    // (orange edges and points, faces in the active material), with the state
    // the display's own drawing leaves before each part. Draws from the arrays
    // as they are, without refreshing their colours or groups.
    void DrawHighlight(Draw3D* drawer, const MeshElementList& lit);
    // The triangles of one group with its material (the clay material for
    // groups from 2 on when override is set).
    void DrawGroup(Draw3D* drawer, bool override, int group);
    // Every group whose material draws in the pass.
    void DrawPass(Draw3D* drawer, bool override, int pass, bool edgeMode, bool highlightAll);
    // The lists DrawMesh reads, valid until the next build or the next list
    // made.
    const DrawArrayLists* Lists();
    // Makes the line list when it is not made yet.
    void MakeLineLists();
    // Makes the point list and its colours when they are not made yet.
    void MakePointLists();
    // The face of each triangle, in the triangles' current order.
    std::vector<int32_t> TriangleFaces() const;

    // The vertex lists (positions, normals, texture coordinates, binormals)
    // and the line list are dropped once a drawer keeps copies of them, and
    // made again from the mesh, the triangles and the edges when a drawer
    // asks for them; texture coordinates and binormals are made only then.
    // Positions and normals stay for a mesh whose points move alone (they
    // are refreshed in place at every step). Normal lines drop nothing.
    void RestoreLists(uint32_t kinds) override;
    void ListsCopied(uint32_t kinds) override;
    // The lists dropped (bits 1 << DrawListKind).
    uint32_t DroppedLists() const { return droppedLists; }

    // Marks the mesh sets; the cache refreshes the matching part before it
    // next draws.
    bool changed = false;              // any change
    bool materialsChanged = false;
    bool drawSelectedChanged = false;  // the display changed
    bool faceDisplayChanged = false;   // faces changed
    bool edgeDisplayChanged = false;   // line colours changed
    bool pointDisplayChanged = false;  // point colours changed
    // The mesh's points and normals moved since the arrays were made; the
    // mesh refreshes them before it hands them out (MarkMeshPointsMoved).
    bool pointsMoved = false;

    const SimpleSolid* mesh = nullptr; // not owned
    bool faceNormals = false;
    bool normalLines = false;

    int32_t positionCount = 0, vertexCount = 0, triangleCount = 0, lineCount = 0, pointCount = 0,
            materialRangeCount = 0;
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point2> texCoords;  // only with hasTexCoords
    std::vector<Point3> binormals;  // only with hasBinormals
    std::vector<int32_t> triangleIndices;  // three per triangle
    // Each triangle's face; empty while the triangles are in build order
    // (each face's fan in face order), made when sorting moves them.
    std::vector<int32_t> triangleFaces;
    std::vector<int32_t> rangeEnds;        // one past each group's last triangle
    // Two positions per line, line 0 unused; made when lines are first
    // drawn (MakeLineLists), lineCount set from the build.
    std::vector<int32_t> lineIndices;
    // The edges' runs of one colour (see DrawArrayLists), made by Refresh.
    std::vector<int32_t> lineRunEnds;
    std::vector<uint32_t> lineRunColours;
    std::vector<uint32_t> lineColours;     // normal lines only: one per position
    // The point list and colours, made when points are first drawn
    // (MakePointLists); pointCount stays 0 while they are not made.
    std::vector<int32_t> pointIndices;
    std::vector<uint32_t> pointColours;    // one per point
    std::vector<Material*> groupMaterials;
    bool hasTexCoords = false;
    bool hasBinormals = false;
    // What Lists lends with the arrays: a new number whenever the vertex
    // data, the index lists or the colours change, so drawers that keep
    // copies of them (all views share one) send only what changed.
    uint64_t vertexVersion = 0, indexVersion = 0, colourVersion = 0;
    // What Lists lends for hidden back faces: +1 or -1 when the mesh's faces
    // close a consistently turned surface (by the sign of its volume), else
    // 0; the bounds of the mesh points.
    int32_t closedSurface = 0;
    Point3 boundsMin, boundsMax;

    // The edit display's last draw while the selection was left out: the
    // frame's number (theMeshDrawFlags.selectionApart) and its arguments.
    uint32_t selectionApartDrawn = 0;
    bool apartEdgeMode = false, apartHighlightAll = false;
    // The same for the shaded display's last draw (SimpleSolid::NoteShadedApart).
    uint32_t selectionApartShaded = 0;

private:
    friend class MeshSelectionOverlay;

    // The active faces' material: opaque, or see-through with transparent faces.
    static Material* ActiveFaceMaterial();
    // The selection's fill of the first selectedEnd triangles, back faces then
    // front faces, and the state it leaves (arrays null: the state alone).
    static void DrawSelectedFill(Draw3D* drawer, const DrawArrayLists* arrays, int selectedEnd);
    // Triangles from..to of the lists in the material, as a group is drawn.
    static void DrawTriangles(Draw3D* drawer, Material* material, const DrawArrayLists* arrays, int from, int to);
    // The bounds of the mesh's points, which the drawer's culling reads.
    void MeasureBounds(const SimpleSolid& mesh);
    // Calls visit(t, f) for every triangle t in order with its face f (-1
    // past the faces of the mesh).
    template <typename Visit> void ForEachTriangleFace(Visit&& visit) const;
    // Calls visit(t, f, j) for every triangle t in order with its face f (-1
    // past the faces of the mesh) and its place j in the face's fan: its
    // corners are the face's corners 0, j + 1 and j + 2.
    template <typename Visit> void ForEachTriangleFan(Visit&& visit) const;
    // The points' colours from their flags, when the point list is made.
    void ColourPoints();
    // The mesh lists that corner c of face f takes its vertex data from, as
    // the build keys them; false for a corner on a missing point (drawn at
    // vertex 0).
    struct CornerSlots {
        int32_t point, normal, texCoord, binormal;
    };
    bool CornerOf(int f, int c, CornerSlots& slots) const;
    // The position and normal of vertex v of triangle t (corner k, of face f,
    // fan place j), read from the arrays, or from the mesh when they are
    // dropped.
    void VertexOfCorner(int t, int k, int f, int j, Point3& position, Point3& normal);

    DrawArrayLists lists;

    // What Build read, for RefreshGeometry: the point of each copy vertex,
    // each vertex's normal slot, each face's normal slot (face normals only),
    // the counts. The maps are kept only once a refresh asked for them
    // (keepRefreshMaps, which Clear keeps): most meshes never move alone.
    std::vector<int32_t> copyPoints, vertexNormals, faceNormalSlots;
    int32_t builtPoints = -1, builtFaces = -1, builtEdges = -1, builtNormals = -1;
    bool keepRefreshMaps = false;
    // Lists dropped while a drawer keeps them (bits 1 << DrawListKind).
    uint32_t droppedLists = 0;
    // Whether groups and colours were last made with the selection left out.
    bool selectionLeftOut = false;
    // The lines at each point, for the hover highlight's few lines: line e
    // (the mesh's edge e, 1 <= e < lineTotal, both ends below pointTotal)
    // listed under both its ends, those of point p from pointLineStarts[p]
    // to pointLineStarts[p + 1]. Made on the first ask after a build, again
    // when the totals asked for differ.
    std::vector<int32_t> pointLineStarts, pointLines;
    int32_t pointLinesLines = -1, pointLinesPoints = -1;
    void MakePointLines(int lineTotal, int pointTotal);
    // The wire display's points by window cell (MarkerCells) in each view, so
    // that the hover highlight's markers look only at the cells near the lit
    // ones: made once for a view's matrices, cells and vertex data, and kept
    // across hover steps over the same kept picture. Each cell's points run
    // upwards, from cellStarts[c] to cellStarts[c + 1].
    struct PointCells {
        float toClip[16] = {};
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double cellX0 = 0.0, cellY0 = 0.0, reach = 0.0;
        int columns = -1, rows = -1, pointTotal = -1;
        uint64_t vertexVersion = 0;
        std::vector<int32_t> cellStarts, cellPoints;
    };
    std::vector<PointCells> viewPointCells;
};

// The selected points, edges and faces of a mesh's wire edit display, drawn
// over a kept picture of that display drawn with nothing selected
// (theMeshDrawFlags.selectionApart), so that a change of the selection draws
// no other geometry. Drawn in the display's order with depth passing on
// equal over the kept depth, the selected lines would win where the display
// gave an earlier line of equal depth (where lines meet): so the lines that
// share a point with them are drawn again too, all of them backwards, so
// that the earliest is drawn last. A point's marker, drawn after the lines
// and faces, loses to them at equal depth, which the kept depth cannot tell
// from the marker's own pixels: the kept draw marked the pixels markers won
// (Draw3D::MarkerMarks), and the selected markers show only there, the first
// of equal depth taking the pixel; so the markers drawn before them that
// may cover the same pixels in the view are drawn too, in the display's order,
// and so are those of the meshes drawn before (DrawMarkers). A line never
// takes a pixel a marker won.
//
// Over a flat or smooth display (BuildShaded) the same holds for its
// outline and markers, which the overlay pass draws before the faces (the
// faces pushed back behind them), and the selected faces are drawn in the
// selected faces' material in that material's passes, as the display draws
// them, then the lines and markers over them. Where a selected face meets
// another face at exactly one depth (faces that cross, or fold over each
// other) the selected face keeps the pixel over the kept picture, the other
// one in a full draw.
class MeshSelectionOverlay {
public:
    // Taken from the arrays and the mesh's selection as they are now (the
    // hover highlight, drawn over it apart, left out), with the arguments of
    // the arrays' last draw. Nothing when the arrays were not drawn in the
    // frame numbered frame. Lists the cache dropped for a drawer's copies
    // are made again first. The overlay reads the arrays again for the
    // markers of each view: it lives no longer than the kept picture.
    void Build(MeshDrawArrays& cache, uint32_t frame);
    // Over the flat or smooth display drawn from cache (the faceted or the
    // smooth one) in the frame numbered frame, with or without its outline
    // and markers. Faces and elements under the pointer are drawn in the
    // kept picture as they show, and are left out; with hoverLeftOut the
    // kept picture left them unlit (the hover highlight drawn apart too), and
    // they are taken as the selection alone shows them.
    void BuildShaded(MeshDrawArrays& cache, uint32_t frame, bool outline, bool markers, bool hoverLeftOut = false);
    // The hover highlight over the flat or smooth display drawn from cache,
    // itself drawn without it (and under the selection's own overlay): the
    // lit faces in the active faces' material, the outline's lit lines and
    // those that share a point with them or with a lit face, and the lit
    // points' markers, every element in the colours the display gives it
    // now. With nothing lit, only the markers a later mesh's lit ones may
    // share pixels with.
    void BuildShadedHover(MeshDrawArrays& cache, const MeshElementList& lit, bool outline, bool markers);
    // The same over the wire display drawn from cache: the lit lines and
    // those that share a point with them, and the lit points' markers (the
    // lit faces' fill is DrawHighlight's).
    void BuildWireHover(MeshDrawArrays& cache, const MeshElementList& lit);
    bool Empty() const { return faces.order.empty() && lines.order.empty() && points.order.empty(); }
    // Built for a display drawn in the frame (its markers may be wanted for
    // another mesh's selected ones, even with nothing of its own to draw).
    bool Drawn() const { return source != nullptr; }
    bool HasSelectedPoints() const { return !points.order.empty(); }
    // The caller sets up the view and the component as for the display.
    // Over the wire display: the lines, then the faces' fill.
    void DrawLinesAndFaces(Draw3D* drawer);
    // Over a shaded display: the selected faces in the display's state for
    // pass (the caller sets up the pass, the component, the lighting and the
    // polygon offset as the display has them), nothing when their material
    // draws nothing in it; then, set up for the overlay pass, the lines.
    void DrawShadedFaces(Draw3D* drawer, int pass);
    void DrawOutline(Draw3D* drawer);

    // Window cells of one view as wide as two markers may lie apart and
    // still share a pixel, over the view and that much around it: those
    // next to a selected marker's are near it.
    struct MarkerCells {
        double x0 = 0.0, y0 = 0.0, reach = 1.0;
        int columns = 0, rows = 0;
        std::vector<uint8_t> near;
        bool any = false;
        void Begin(Draw3D* drawer);  // empty, for the drawer's current view
        bool CellOf(double x, double y, int& i, int& j) const;
    };
    // Marks the cells near this mesh's selected markers in the current view.
    void MarkSelectedCells(Draw3D* drawer, MarkerCells& cells) const;
    // The markers that may share a pixel with a selected one of this mesh or
    // a later one (all: a later mesh has selected points), in the display's
    // order; the caller draws every mesh's in turn, in drawing order, under
    // Draw3D::MarkerMarks::firstMarkerWins. view numbers the views, each the
    // same for as long as the overlay lives (the markers are made once a
    // view, for cells that stay the same).
    void DrawMarkers(Draw3D* drawer, int view, const MarkerCells& cells, bool all);

private:
    struct Part {
        std::vector<Point3> at, normals;
        std::vector<uint32_t> colours;
        std::vector<int32_t> order;
        void Take(const MeshDrawArrays& cache, int32_t position, uint32_t colour, bool withNormal);
        void TakeAt(const Point3& position, uint32_t colour);
        DrawArrayLists Lists() const;
    };
    // The markers to draw in the drawer's current view: this mesh's in the
    // near cells, up to its last selected point or (all) every one.
    void MakeMarkers(Draw3D* drawer, int view, Part& markers, const MarkerCells& cells, bool all);
    // Empty, over a shaded display or the wire one; the builds start here.
    void Reset(bool shadedDisplay);
    Part faces, lines;
    Part points;  // the selected points
    std::vector<Part> markerViews;
    std::vector<uint8_t> markerViewsMade;
    MeshDrawArrays* source = nullptr;
    int32_t lastSelectedPoint = -1;
    // Over a shaded display: positions from the mesh, marker colours from
    // the point flags (less pointsLeftOut).
    bool shaded = false;
    uint8_t pointsLeftOut = 0;
    // The hover highlight's faces, in the active faces' material, rather
    // than the selection's.
    bool hover = false;
    // The shaded builds: the faces drawn (isFace), the outline's lines whose
    // colour differs from the kept picture's (recoloured) and every line
    // that shares a point with them or with those faces, in lineColour, and
    // the points whose markers differ (isPoint).
    // Calls take(i, j, colour) for the lines to redraw, last to first: the
    // recoloured ones and those at their points (and at touched points),
    // closed over the points where lines of more than one colour meet.
    template <typename Ends, typename Recoloured, typename LineColour, typename Take>
    static void TakeLines(int lineTotal, int pointTotal, std::vector<uint8_t>& touched, Ends&& ends,
                          Recoloured&& recoloured, LineColour&& lineColour, Take&& take);
    // TakeLines over the wire display's lines for the lit lines alone, read
    // from the lines at each point (MakePointLines), so that the work
    // follows the lines taken rather than every line of the mesh.
    void TakeLitWireLines(MeshDrawArrays& cache, const std::vector<int32_t>& lit, int lineTotal, int pointTotal);
    template <typename IsFace, typename Recoloured, typename LineColour, typename IsPoint>
    void TakeShaded(MeshDrawArrays& cache, bool outline, bool markers, IsFace&& isFace, Recoloured&& recoloured,
                    LineColour&& lineColour, IsPoint&& isPoint);
};

// The mesh's points and normals moved, every element and slot kept (a skin
// deformed again): its draw caches take the new positions and normals in
// place when next asked for, instead of being built again.
void MarkMeshPointsMoved(SimpleSolid& mesh);

// Makes mesh drawing go through the caches (theMeshCacheDrawing); start-up
// calls it once the drawers exist.
void InstallMeshArrayDrawing();
