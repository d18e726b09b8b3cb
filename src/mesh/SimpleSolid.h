// SimpleSolid: the one polygon mesh of the program.
//
// Points, edges and faces live in arrays that grow by count + count / 2 + 8.
// An edge joins two points, the lower index first; two points are joined by at
// most one edge. A face lists its edges as signed edge numbers in one index pool
// shared by all faces: +e runs edge e from p to q, -e from q to p. Edge slot 0
// is a placeholder so that every real edge has a sign; edgeCount counts it.
// Corner k of a face is the start point of its k-th signed edge.
//
// A mirrored mesh mirrors across x = 0: every point is modelled, a twin of a
// modelled point, or an axis point (its own counterpart), and every face has a
// mirror face. The record is plain: all work is done by the member functions,
// spread over one source file per topic.
#pragma once

#include "foundation/Math3D.h"
#include "mesh/MeshArrays.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Draw3D;
class Material;
class MeshDrawArrays;
struct MeshElementList;
class MeshEdgeIndex;
class SimpleSolid;
namespace bevel {
class Passes;
}

// Point flags (one byte per point).
constexpr uint8_t SP_SELECTED = 0x01;
constexpr uint8_t SP_MARK = 0x02;           // scratch mark
constexpr uint8_t SP_HIGHLIGHT = 0x04;      // under the pointer
constexpr uint8_t SP_ON_BACK_FACE = 0x08;   // written by ComputeFacing
constexpr uint8_t SP_ON_FRONT_FACE = 0x10;
constexpr uint8_t SP_MIRROR_TWIN = 0x20;
constexpr uint8_t SP_MIRROR_AXIS = 0x40;
constexpr uint8_t SP_DELETE_MARK = 0x80;    // second scratch mark
constexpr uint8_t SP_MIRROR_X = SP_MIRROR_TWIN | SP_MIRROR_AXIS;

// Edge flags.
constexpr uint32_t EDGE_HIDDEN = 1u << 13;
constexpr int EDGE_ROUND_LEVEL_SHIFT = 14;
constexpr uint32_t EDGE_ROUND_LEVEL = 7u << 14;       // rounding level 0..7
constexpr uint32_t EDGE_SILHOUETTE_WORK = 7u << 17;
constexpr uint32_t EDGE_SILHOUETTE = 1u << 20;
constexpr uint32_t EDGE_MARK = 1u << 21;              // scratch mark
constexpr uint32_t EDGE_SELECTED = 1u << 22;
constexpr int EDGE_KIND_SHIFT = 23;
constexpr uint32_t EDGE_KIND = 15u << 23;             // one of the EdgeKind values
constexpr uint32_t EDGE_CREASED = 1u << 27;           // always shaded hard
constexpr uint32_t EDGE_ON_BACK_FACE = 1u << 28;
constexpr uint32_t EDGE_ON_FRONT_FACE = 1u << 29;
constexpr uint32_t EDGE_HIGHLIGHT = 1u << 30;
// The bits an edge keeps in a property snapshot.
constexpr uint32_t EDGE_PERSISTENT = EDGE_HIDDEN | EDGE_ROUND_LEVEL | (3u << 18) | EDGE_KIND | EDGE_CREASED;

enum EdgeKind : uint32_t {
    EDGE_KIND_SMOOTH = 1,
    EDGE_KIND_HARD = 2,
    EDGE_KIND_BORDER = 3,   // one face
    EDGE_KIND_SHARED = 4,   // more than two faces
    EDGE_KIND_UNUSED = 5,   // no face
};

// Face flags.
constexpr uint32_t FACE_SHOW_BACK = 0x01;
constexpr uint32_t FACE_HAS_NORMALS = 0x02;
constexpr uint32_t FACE_HAS_TEXCOORDS = 0x04;
constexpr uint32_t FACE_HAS_BINORMALS = 0x08;
constexpr uint32_t FACE_SELECTED = 0x10;
constexpr uint32_t FACE_HAS_FACE_NORMAL = 0x20;
constexpr uint32_t FACE_MARK = 0x40;
constexpr uint32_t FACE_BACK_FACING = 0x80;
constexpr uint32_t FACE_HIGHLIGHT = 0x100;
constexpr uint32_t FACE_HAS_FACE_BINORMAL = 0x200;

struct SSEdge {
    int32_t p = 0; // the lower point index
    int32_t q = 0; // the higher point index
    uint32_t flags = 0;
};

struct SSFace {
    uint32_t flags = 0;
    int32_t normalIndex = -1;   // valid with FACE_HAS_FACE_NORMAL
    int32_t faceBase = 0;       // pool position of the first signed edge
    int32_t normalBase = -1;    // per-corner normal run, -1 when none
    int32_t texCoordBase = -1;
    int32_t edgeCount = 0;      // corners
    int32_t material = 0;       // slot
};

// A face's binormal and per-corner binormal run. Only meshes whose
// materials need binormals have them, so they are kept beside the face
// records (SimpleSolid::faceBinormals) rather than in every one.
struct SSFaceBinormals {
    int32_t index = -1; // valid with FACE_HAS_FACE_BINORMAL
    int32_t base = -1;  // pool position of the run, valid with FACE_HAS_BINORMALS
};

// The state of the one face under construction, shared by the whole program:
// one face is built at a time. Callers set the three current indices before
// each VertexN when the face carries per-corner data. A face may have any
// number of corners: the corner lists grow as corners come and keep their
// room for the next face.
struct SSFaceBuilder {
    SimpleSolid* mesh = nullptr;
    int32_t faceIndex = 0;
    int32_t cornerCount = 0;
    int32_t currentNormal = 0;
    int32_t currentBinormal = 0;
    int32_t currentTexCoord = 0;
    std::vector<int32_t> cornerPoints;
    std::vector<int32_t> cornerNormals;
    std::vector<int32_t> cornerBinormals;
    std::vector<int32_t> cornerTexCoords;

    // Room for corners 0..n-1 in each list (entries already there are kept).
    void ReserveCorners(int n);
};
extern SSFaceBuilder theFaceBuilder;

// The program-wide materials a mesh falls back on and draws marked faces with.
// The program-wide data fills them in when it is made; until then a new slot
// holds null under the default name.
struct MeshMaterialDefaults {
    Material* defaultMaterial = nullptr; // " -- default --"
    Material* selectedFaces = nullptr;   // " -- selected faces --"
    Material* activeFaces = nullptr;     // " -- active faces --"
};
extern MeshMaterialDefaults theMeshMaterialDefaults;

// The most faces a subdivided surface may have; builds asked for more steps
// make fewer (tests lower it).
extern int64_t theSubdivisionFaceBudget;

// What rectangle selection needs of a view: the matrix from view space to
// window pixels (row vectors, window y upward), the perspective flag, the near
// distance and the projection scale.
struct MeshSelectView {
    Float4x4 windowMatrix;
    bool perspective = false;
    float nearDistance = 1.0f;
    float scale = 1.0f;
};

// A half-open window rectangle: x0 <= x < x1 and y0 <= y < y1.
struct PixelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One record of the point-face lists: entries 0..pointCount-1 are the heads.
struct PointFaceRecord {
    int32_t face = -1;
    int32_t next = -1;
    int32_t spare = 0;
};

// The form in which the object editor runs a mesh command over every editable
// mesh; the arguments a command does not use are ignored.
using SSMeshOperation = int (*)(SimpleSolid* mesh, intptr_t a, intptr_t b, intptr_t c);

class SimpleSolid {
public:
    SimpleSolid();
    ~SimpleSolid();
    SimpleSolid(const SimpleSolid&) = delete;
    SimpleSolid& operator=(const SimpleSolid&) = delete;

    // ---- Record, copies and draw caches (SimpleSolid.cpp) ----

    // An equal mesh with every array allocated to exactly its count; no draw
    // caches and no edge lookup lists.
    std::unique_ptr<SimpleSolid> Clone() const;

    // The caches are owned by the mesh and rebuilt here when stale.
    MeshDrawArrays* GetSmoothDrawCache();
    MeshDrawArrays* GetFacetedDrawCache();
    MeshDrawArrays* GetNormalLinesCache();

    // Invalidation: points moved or added, edges added, normals recomputed.
    void InvalidateGeometry()
    {
        smoothCacheStale = 1;
        facetedCacheStale = 1;
        if (normalLinesCache) DropNormalLinesCache();
    }
    // Selection or highlight changed; faces also make GetDrawPasses rescan.
    void MarkPointDisplay();
    void MarkEdgeDisplay();
    void MarkFaceDisplay();
    void MarkMaterialsChanged();
    void DropNormalLinesCache();

    // ---- Building (SimpleSolid.cpp, MeshBuild.cpp) ----

    // Each returns the new element's index.
    int AddPoint(const Point3& point);
    // In a mirrored mesh also the twin at (-x, y, z), or an axis point at x = 0.
    // Returns the index of the point passed in.
    int AddMirroredPoint(const Point3& point);
    int AddNormal(const Point3& normal);
    int AddBinormal(const Point3& binormal);
    int AddTexCoord(const Point2& uv);
    // n points given as x, y, z after one another, or n texture coordinates
    // as u, v, as n calls of AddPoint or AddTexCoord would add them.
    void AppendPoints(const float* xyz, int n);
    void AppendTexCoords(const float* uv, int n);
    // n entries at the end of the index pool; returns the first position.
    int ReserveIndices(int n);

    // The signed edge from a to b, added when missing; 0 for a bad point, or
    // for a missing edge when the edge array is full and noGrow is set.
    int FindOrAddEdge(int a, int b, bool noGrow = false);
    int AddEdge(int a, int b);
    int AddMirroredEdge(int a, int b);
    // The signed edge from a to b by a scan of the edges; adds nothing.
    int FindSignedEdge(int a, int b) const;
    void BuildEdgeLookup();
    bool HasEdgeLookup() const { return edgeLookupHeads != nullptr && edgeLookupNext != nullptr; }

    // The face builder: OpenFace, one VertexN per corner, CloseFace.
    int OpenFace(int material, uint32_t flags);
    int VertexN(int point);
    int CloseFace();
    // A whole face at once, as the builder makes it from the same corners
    // (every point valid; the per-corner lists are read only for the flags
    // that name them). The builder is left alone.
    int AddFace(int material, uint32_t flags, int corners, const int32_t* points, const int32_t* normals,
                const int32_t* texCoords);

    // ---- Material slots (MeshMaterials.cpp) ----

    bool ReserveMaterials(int index);
    int SetMaterialCount(int n, Material* material);
    bool SetMaterialN(int slot, Material* material);
    bool SetMaterialNameN(int slot, const char* name);
    Material* GetMaterialN(int slot) const;
    // Null when the slot has no name.
    const char* GetMaterialNameN(int slot) const;
    int FindMaterialSlot(const char* name) const;
    void SetMaterial(Material* material);
    int AddMaterial(Material* material);
    void UpdateNeedsBinormals();
    int MarkTexturesUsed();
    uint32_t GetDrawPasses(bool which);
    void SetDrawSelected(bool on);
    // Binding slots to materials by name; a slot without a name is skipped.
    void ResolveMaterials(Material* globalMaterials, Material* ownerMaterials);
    int ReplaceMaterialByName(Material* material);
    int RenameMaterialSlots(const char* oldName, const char* newName);
    // Each named slot takes the name renamed gives for its name, unless that
    // is null; answers how many slots changed.
    int RenameMaterialSlots(const std::function<const std::string*(const std::string&)>& renamed);
    int ResetMaterialByName(const char* name);
    int ReplaceDiffuseTextureName(const char* oldName, const char* newName);

    // ---- Element accessors (MeshAccess.cpp) ----

    bool GetPoint(int point, Point3& out) const;
    bool SetPoint(int point, const Point3& position);
    uint8_t GetPointFlags(int point) const;
    bool SetPointFlags(int point, uint8_t flags);
    bool SetEdgeProperties(int edge, uint32_t packed);
    bool GetNormal(int index, Point3& out) const;
    bool GetBinormal(int index, Point3& out) const;
    bool GetTexCoord(int index, Point2& out) const;
    bool SetTexCoord(int index, const Point2& uv);
    int GetFaceEdgeCount(int face) const;
    uint32_t GetFaceFlags(int face) const;
    // The face's slot for reading materials: a slot outside the slots reads as 0.
    int GetFaceMaterial(int face) const;
    int SetFaceMaterial(int face, int slot);
    int GetFacePoint(int face, int corner) const;
    int GetFaceEdge(int face, int corner) const;
    int GetFaceCornerNormal(int face, int corner) const;
    int GetFaceCornerBinormal(int face, int corner) const;
    int GetFaceCornerTexCoord(int face, int corner) const;
    // Face f's binormal entries (MeshBuild.cpp) (none past the table's end), and the entry to
    // write, the table grown to hold it. Face records that move, go or come
    // take their side entries, binormals and mirror, along
    // (MoveFaceSideEntries, TrimFaceSideEntries).
    SSFaceBinormals FaceBinormals(int f) const
    {
        return f >= 0 && size_t(f) < faceBinormals.size() ? faceBinormals[size_t(f)] : SSFaceBinormals{};
    }
    SSFaceBinormals& FaceBinormalsToWrite(int f);
    // The face linked to f as its mirror image, -1 when none (the raw entry,
    // whether or not the mesh is mirrored: GetMirrorFace checks that).
    int32_t FaceMirror(int f) const { return f >= 0 && size_t(f) < faceMirrors.size() ? faceMirrors[size_t(f)] : -1; }
    void SetFaceMirror(int f, int32_t mirror);
    void MoveFaceSideEntries(int from, int to);
    void TrimFaceSideEntries();
    int SetFaceCornerTexCoord(int face, int corner, int texCoord);
    int FindCornerOfPoint(int face, int point) const;
    int FindCornerOfEdge(int face, int signedEdge) const;
    int SetFacePoint(int face, int corner, int point);
    bool IsAxisEdge(int edge) const;
    int ClearMarks();
    static int MarkEdgeDisplayDirty(SimpleSolid* mesh);
    // Whether other holds the same model as this mesh: the same points in the
    // same places, the same edges with the same kept properties, the same
    // faces (corners, material, sides, texture coordinates) and mirror links.
    // Selection, highlights, scratch marks, facing and normals are not
    // compared: a command that changed only those changed nothing the user
    // made (MeshAccess.cpp).
    bool SameModelAs(const SimpleSolid& other) const;

    // Start and end point of a signed edge; false for a bad number.
    bool GetSignedEdgePoints(int signedEdge, int& start, int& end) const;

    // ---- Consistency check (MeshConsistency.cpp) ----

    // The number of problems found, each reported in a box; 0 while the
    // "Check &Structures" option is off.
    int CheckConsistency() const;
    // Shows one problem; any answer but OK switches the option off.
    static void ReportProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // ---- Trimming (MeshTrim.cpp) ----

    void ShrinkToFit();
    int RemoveUnusedNormals();
    int RemoveUnusedTexCoords();
    int RemoveUnusedMaterials();

    // ---- Selection (MeshSelection.cpp, MeshSelectRect.cpp, MeshSelectCommands.cpp) ----

    // Points: the counts are flags changed, mirror twins included.
    int SelectPoint(int n);
    int DeselectPoint(int n);
    int SelectAllPoints();
    int DeselectAllPoints();
    int InvertPointSelection();
    bool IsPointSelected(int n) const;
    int CountSelectedPoints() const;
    // The first max selected (or marked) points; either output may be null.
    // Returns how many were written.
    int GetSelectedPoints(int32_t* indices, Point3* positions, int max) const;
    int GetMarkedPoints(int32_t* indices, Point3* positions, int max) const;
    int GetMarkedPointNormals(int32_t* indices, Point3* normals, int max);
    bool SetPointHighlight(int n, bool on);
    int ClearPointHighlights();
    int MarkPoint(int n);
    bool SetPointMark(int n, bool on);
    bool IsPointMarked(int n) const;
    int ClearPointTempMarks();
    int MarkPointsOfSelectedEdges();
    int MarkPointsOfSelectedFaces();
    bool IsMirrorTwin(int n) const;
    bool IsOnMirrorAxis(int n) const;
    bool IsUnmirroredPoint(int n) const;
    int GetMirrorPoint(int n) const;
    void SetMirrorPair(int a, int b);
    bool SetOnMirrorAxis(int n);

    // Edges: signed numbers are accepted, the sign is ignored.
    int SelectEdge(int e, bool withPoints);
    int DeselectEdge(int e);
    int SelectEdgePoints(int e);
    int SelectEdgeRecord(SSEdge& edge);
    int DeselectEdgeRecord(SSEdge& edge);
    int SelectEdgeBetween(int a, int b);
    int SelectAllEdges();
    int DeselectAllEdges();
    int InvertEdgeSelection();
    int SelectPointsOfSelectedEdges();
    bool SetEdgeSelected(int e, bool on);
    bool IsEdgeSelected(int e) const;
    int CountSelectedEdges() const;
    int GetSelectedEdges(int32_t* out, int max) const;
    bool SetEdgeHighlight(int e, bool on);
    int ClearEdgeHighlights();
    bool SetEdgeMark(int e, bool on);
    bool IsEdgeMarked(int e) const;
    int ClearEdgeMarks();
    int MarkSelectedEdges();
    int MarkEdgesOfSelectedFaces();
    int ShowAllEdges();
    int FindEdge(int a, int b) const;
    SSEdge* FindEdgeRecord(int a, int b);
    SSEdge* FindMirrorEdgeRecord(int a, int b);
    int GetMirrorEdge(int e) const;
    bool IsCrossAxisEdge(int e) const;
    bool GetEdgePoints(int e, int& p, int& q) const;
    bool GetEdgeEndPositions(int e, Point3& pp, Point3& pq) const;
    int GetEdgesOfPoint(int n, std::vector<int32_t>& out) const;
    int GetEdgeFaces(int e, int& f1, int& f2) const;

    // Faces.
    int SelectFace(int f);
    int DeselectFace(int f);
    int SelectAllFaces();
    int DeselectAllFaces();
    int InvertFaceSelection();
    bool SetFaceSelected(int f, bool on);
    bool IsFaceSelected(int f) const;
    int GetSelectedFaces(int32_t* out, int max) const;
    bool SetFaceHighlight(int f, bool on);
    bool SetFaceMark(int f, bool on);
    int ClearFaceMarks();
    void SetMirrorFacePair(int a, int b);
    int GetMirrorFace(int f) const;
    SSFace* GetMirrorFaceRecord(int f);
    int GetFaceMirrorSide(int f) const;

    // Rubber-band selection; matrix takes object space to view space. Each
    // returns the elements changed, mirror counterparts included.
    int SelectPointsInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect, bool deselect);
    int SelectEdgesInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect, bool deselect);
    int SelectFacesInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect, bool deselect);

    // Selection commands, and their forms for running over many meshes.
    int SelectConnectedPoints();
    int SelectConnectedEdges();
    int SelectConnectedFaces();
    int GrowFaceSelection();
    int SelectFacesByMaterial(const Material* material);
    int SelectFaceEdges();
    int ConvertSelectionToPoints();
    int ConvertSelectionToEdges();
    int ConvertSelectionToFaces();
    static int SelectConnectedPointsCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int SelectConnectedEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int SelectConnectedFacesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int GrowFaceSelectionCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int SelectFacesByMaterialCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t material);
    static int SelectFaceEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int ConvertSelectionToPointsCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int ConvertSelectionToEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int ConvertSelectionToFacesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);

    // ---- Normals and facing (MeshNormals.cpp) ----

    // The mesh-changed update: face normals, edge kinds, smoothed corner
    // normals (and binormals when needed), trimmed arrays, stale caches.
    void ComputeNormals(bool forceBinormals = false);
    // The same after only the listed points moved (MeshNormalsLocal.cpp):
    // the faces at them, their edges' kinds and the corner normals of their
    // points are made again; a normal group that splits gets new slots. Falls
    // back on ComputeNormals where the mesh has no whole pass's normals, keeps
    // binormals, or the points are a large share of the mesh.
    void UpdateNormalsAroundPoints(const int32_t* moved, int count);
    // One face normal, written over the face's own normal slot when it has one.
    void ComputeFaceNormal(int face);
    void ComputeFaceNormals();
    bool GetFaceNormal(int face, Point3& out);
    // The face's normal as held, not computed: false when it has none.
    bool StoredFaceNormal(int face, Point3& out) const;
    int GetFaceNormalIndex(int face) const;
    void ComputeFaceBinormal(int face);
    // faceCount + 1 entries: the average corner point of each face.
    std::vector<Point3> ComputeFaceCentroids() const;
    // Per edge slot: first face, second face (-1 when none), corners using it.
    void BuildEdgeFaceTable(std::vector<int32_t>& first, std::vector<int32_t>& second, std::vector<int32_t>& uses) const;
    std::vector<PointFaceRecord> BuildPointFaceLists() const;
    void ClassifyEdges(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                       const std::vector<int32_t>& uses);
    // The shading kind of edge e used uses times by the faces first and
    // second: smooth between two faces closer than the smoothing angle
    // (cosLimit its cosine) and not creased, else hard, border, unused or shared.
    uint32_t EdgeKindOf(int e, int uses, int first, int second, double cosLimit) const;
    // faceVectors, when given, computes the faces' own vectors: it runs on
    // another thread while the points' fans are gathered, which do not need
    // them, and is done before the edges are classified. freshFaceNormals
    // instead makes every face's normal in the pass that first reads its
    // corners, for a whole fresh normal pass: no face has a normal yet and
    // the normal array, empty, has room for one per face.
    void SmoothCornerVectors(bool binormals, const std::function<void()>& faceVectors = nullptr,
                             bool freshFaceNormals = false);
    // matrix takes object space to a space where x and y are on the screen.
    void ComputeFacing(const Float4x4& matrix, bool perspective);
    int RemoveCornerPoint(int face, int point);
    // Per point (pointCount + 1 entries) the average of its faces' normals and
    // how many faces it has.
    void AveragePointNormals(std::vector<Point3>& vectors, std::vector<int32_t>& counts);

    // ---- Deleting (MeshDelete.cpp) ----

    // Each returns how many of its kind it deleted. faceMap, when given,
    // receives old face -> new face (-1 for a deleted face).
    int DeletePoints(bool useMarks, bool single, int point);
    int DeleteEdges(bool useMarks, bool single, int edge, std::vector<int32_t>* faceMap = nullptr);
    int DeleteFaces(bool useMarks, bool single, int face, std::vector<int32_t>* faceMap = nullptr);
    int DeleteEdgeBetween(int a, int b);

    // ---- The record ----

    int32_t pointCount = 0, pointCapacity = 0;
    int32_t edgeCount = 0, edgeCapacity = 0;
    int32_t faceCount = 0, faceCapacity = 0;
    int32_t indexCount = 0, indexCapacity = 0;
    int32_t normalCount = 0, normalCapacity = 0;
    int32_t binormalCount = 0, binormalCapacity = 0;
    int32_t texCoordCount = 0, texCoordCapacity = 0;
    int32_t materialCount = 0, materialCapacity = 0;
    MeshBlock<Point3> points;
    MeshBlock<int32_t> mirrorPoints; // one per point capacity; only while mirrored
    MeshBlock<SSEdge> edges;
    MeshBlock<SSFace> faces;
    MeshBlock<int32_t> indexPool;
    MeshBlock<Point3> normals;
    MeshBlock<Point3> binormals;
    // The faces' binormal entries: empty until a face has one, then an entry
    // for each face up to the last that has one; faces past its end have none.
    std::vector<SSFaceBinormals> faceBinormals;
    // The faces' mirror links, kept the same way: only mirrored meshes have
    // them, so an ordinary face record does without the field.
    std::vector<int32_t> faceMirrors;
    MeshBlock<Point2> texCoords;
    MeshBlock<Material*> materials;                   // not owned
    std::unique_ptr<std::optional<std::string>[]> materialNames; // absent or a name
    float smoothingAngle = 45.0f;
    MeshBlock<uint8_t> pointFlags;
    uint8_t needsBinormals = 0;
    uint8_t smoothCacheStale = 0;
    uint8_t facetedCacheStale = 0;
    uint8_t drawSelected = 0;
    uint8_t mirrored = 0;
    uint8_t faceStateChanged = 0;
    uint8_t hasMarkedFaces = 0;
    uint8_t triangleDataFlag = 0;
    uint32_t drawPassesB = 1, drawPassesA = 1;
    Point3 boundsMin, boundsMax;
    // Edges chained under their first point, newest first; absent after
    // trimming until BuildEdgeLookup runs. Present but empty in a new mesh.
    MeshBlock<int32_t> edgeLookupHeads; // one per point capacity
    MeshBlock<int32_t> edgeLookupNext;  // one per edge capacity
    uint8_t beingEdited = 0;
    std::unique_ptr<MeshDrawArrays> smoothCache, facetedCache, normalLinesCache;

private:
    friend class MeshPropertySnapshot;
    friend class bevel::Passes; // reads the corners and edges of the mesh it bevels

    void GrowPoints(int needed);
    void GrowEdges();
    void GrowFaces();
    void GrowMaterials(int capacity);
    void InitDefaultSlot(int slot);
    int EdgeIndex(int e) const; // |e| when it names an edge 1..edgeCount-1, else 0
    bool ValidFace(int f) const { return f >= 0 && f < faceCount; }
    bool ValidPoint(int n) const { return n >= 0 && n < pointCount; }
    int FaceEdgeAt(int face, int corner) const; // signed edge, caller checked the indices
    int FaceCornerRun(int face, int corner, uint32_t flag, int32_t base) const;
    // A fresh face record at the end of the face array; its index.
    int AppendFaceRecord(int material, uint32_t flags);
    // As ReserveIndices, leaving the entries for the caller to write.
    int ReserveUnsetIndices(int n);
    // Writes the corners' runs of an opened face f and closes it.
    void FinishFace(int f, int n, const int32_t* points, const int32_t* normals, const int32_t* binormals,
                    const int32_t* texCoords);
    int SelectPointFlag(int n, bool on);
    int MirrorEdgeOf(int e, const MeshEdgeIndex* index) const;
    int ChangeEdgeSelection(int e, bool on, bool withPoints, const MeshEdgeIndex* index);
    int FaceSlot(int face) const;

    // ---- Triangle lists, drawing and marker resizing (MeshTriData.cpp, MeshDraw.cpp, MarkerMeshes.cpp) ----
public:
    // Welded, fanned triangles into new arrays the caller owns; *flag (when
    // given) receives the triangle-data flag. Returns 1; the mesh is unchanged.
    int BuildTriData(int32_t& triangleCount, int32_t& vertexCount, int32_t& materialCount,
                     std::vector<int32_t>& indices, std::vector<float>& positions, std::vector<float>& normals,
                     std::vector<float>& binormals, std::vector<float>& texCoords,
                     std::vector<int32_t>& triangleMaterials, std::vector<Material*>& materials,
                     int32_t* flag = nullptr) const;
    // Copies points so that each is used with one texture coordinate only;
    // returns the number of points added.
    int SplitTexturedPoints();

    // shading 0 wireframe, 1 flat, 2 smooth; pass 0..31, 30 the overlay.
    void Draw(Draw3D* drawer, int shading, int pass, bool highlightWhole);
    void DrawWireframe(Draw3D* drawer, bool drawSelected);
    // Packed 0x00BBGGRR; 0xFFDF for an edge outside 1..edgeCount-1. The
    // edge flags in leftOut count as clear (a display drawn without them).
    uint32_t GetEdgeDrawColour(int edge, bool drawSelected, uint32_t leftOut = 0) const;
    void DrawShadedFaces(Draw3D* drawer, bool useClay, int pass);
    // Returns how many faces of the slot it skipped as selected or highlighted.
    int DrawMaterialFaces(Draw3D* drawer, bool useClay, Material* material, int slot);
    void DrawHighlightedFaces(Draw3D* drawer);
    // The listed elements alone, in the highlight colours and with the state
    // the wire view (shading 0, draw caches on) gives them, over a kept
    // picture of the view drawn without them: the edges' lines, the faces'
    // fill, then the points' markers. The caller sets up the view and the
    // component's matrix as for Draw.
    void DrawWireHighlight(Draw3D* drawer, const MeshElementList& lit);
    void DrawOutline(Draw3D* drawer);
    // While the views are drawn with the selection apart, the flat (1) or
    // smooth (2) view about to draw the mesh has its draw cache note the
    // frame, so that the selection is drawn over what the view shows.
    void NoteShadedApart(int shading);
    void DrawPointMarkers(Draw3D* drawer);
    void DrawFacesForPicking(Draw3D* drawer);
    // One packed colour per point.
    void DrawEdgesWithPointColours(Draw3D* drawer, const uint32_t* colours);
    void DrawFacesWithPointColours(Draw3D* drawer, const uint32_t* colours);

    // Bone and ball markers: move the points of the marker shapes.
    void StretchBoneMarker(float length, float offset);
    void ResizeBoneMarker(float width, float base);
    void ResizeRootBoneMarker(float width);
    void ResizeSphereMarker(float radius);
    // ---- Joining, subdivision, merging, filling, flattening and splitting ----
public:
    // Appends a copy of other (never this mesh) with its points taken through m
    // as row vectors; normals are copied untransformed. Slots named like one of
    // this mesh's slots share it. The appended faces keep their flags; no
    // mirror twins are made for them. Returns 1. (MeshJoin.cpp)
    int AppendMesh(const SimpleSolid& other, const Float4x4& m);
    // The selected faces take the slot named like the material (a new slot
    // when none is); returns how many changed slot.
    int SetSelectedFacesMaterial(Material* material);
    // Switching on makes an empty mirror table; switching off drops it and
    // every face's mirror link. Both clear the points' mirror flags.
    void SetMirrored(bool on);
    // One smoothing step on a new mesh owned by the caller; this mesh is not
    // changed. Tension 0 smooths fully, 1 only splits. Every face becomes one
    // quad per corner; the new mesh has no normals, no selection and is not
    // mirrored. Rounding levels drop by one; the inner edges are hidden.
    // (Subdivide.cpp)
    std::unique_ptr<SimpleSolid> Subdivide(float tension) const;
    // The faces that many steps make of this mesh: each n-sided face gives n
    // quads, and each further step four per quad (INT64_MAX when beyond).
    int64_t SubdividedFaceCount(int steps) const;
    // The most steps, up to the given number, whose result stays within
    // theSubdivisionFaceBudget (0 when even one step would pass it).
    int StepsWithinFaceBudget(int steps) const;
    // The same, also noting in step what each new point is made from.
    std::unique_ptr<SimpleSolid> Subdivide(float tension, struct SubdivisionStep* step) const;
    // Room for at least these many points, edges (edge 0 included), faces and
    // pool indices, so a builder that knows its sizes grows each array once.
    // Counts and contents are not changed. (MeshBuild.cpp)
    void ReserveCapacity(int points, int edges, int faces, int indices);
    void ReserveTexCoords(int texCoords);

    // Selected points within distance of each other become one point at their
    // average; edges and corners that collapse go, faces left with fewer than
    // three corners go. Each merged point keeps the flags of the highest
    // point merged into it; edges keep only rounding levels and creases.
    // Mirror pairs and face links are renumbered, pairs that lost a half are
    // dropped. Returns the number of points merged away; 0 leaves the mesh
    // unchanged. (MergePoints.cpp)
    int MergePoints(float distance);
    // Moves the selected points (twins mirrored, axis points along the axis);
    // returns how many moved.
    int MovePoints(float dx, float dy, float dz);
    // Removes a point, merging or rebuilding the faces around it; nothing is
    // left selected. Returns the points deleted. (Dissolve.cpp)
    int DissolveSinglePoint(int point);
    int DissolvePoint(int point);
    // Merges the faces on both sides of an edge, then dissolves its end points
    // that are left in the middle of a side. 0 when the edge has neither one
    // nor two faces.
    int DissolveEdge(int signedEdge);

    // Search records of the two fills (FillHoles.h).
    struct OpenLoop;
    struct HoleSearch;
    // Depth-first search over open edges for a loop back to loop point 0,
    // with at most one edge of any face on it; the loop's length (at least 3)
    // or 0. (FillHoles.cpp)
    int FindOpenLoop(OpenLoop& loop, const std::vector<int32_t>& faceCounts, const std::vector<int32_t>& firstFaces,
                     int point, int depth, int maxPoints);
    // Closes the smallest open loop on each open side of an edge; the new face
    // runs against its first neighbour and takes its material and normal; in
    // a mirrored mesh its image is built and linked. Nothing new is selected
    // and no marks are left. Returns the faces made (mirror faces not counted).
    int FillAtEdge(int edge);
    void FindHoleLoop(HoleSearch& search, int start, int point, int depth);
    // Fills the holes bounded by selected open edges (as of the last normal
    // computation) with new selected faces of at most 12 corners; mirror
    // faces are paired, orientation is left to FixNormals.
    void FillHoles();
    // Moves the selected faces into target (points through m, flags kept only
    // for show-back and texture coordinates, rounding levels kept); here the
    // points used only by them go with them. Returns how many. (DetachFaces.cpp)
    int DetachFaces(SimpleSolid& target, const Float4x4& m);

    // Projects each region of selected faces onto a plane through its centre:
    // axis 0, 1, 2 is the world X, Y or Z axis seen through placement, 3 the
    // region's normal. Returns the regions flattened. (FlattenFaces.cpp)
    int FlattenSelected(const Float4x4& placement, int axis);
    // Replaces each region of selected faces by one face along its outline.
    // The new faces are selected with the faces of regions that failed; the
    // old faces, inner edges and inner points are deleted. With
    // keepMirrorAxis, edges on the mirror plane stay. Returns the faces made.
    // (MergeFaces.cpp)
    int MergeSelectedFaces(const Float4x4& placement, int keepMirrorAxis);

    // Cuts the mesh into its parts joined across unselected edges; every part
    // but the last found goes into a new mesh appended to out. Nothing is left
    // marked or selected. Returns the meshes made. (SplitSolids.cpp)
    int SplitSolids(std::vector<std::unique_ptr<SimpleSolid>>& out);
    // Marks the faces reachable from start; returns how many.
    int FloodFillFaces(int start, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                       const std::vector<int32_t>& uses);
    // A new mesh of copies of the marked faces; null when none is marked.
    std::unique_ptr<SimpleSolid> ExtractMarkedFaces();
    // Turns each selected edge between two quads to the next diagonal of their
    // hexagon; the new diagonals are left selected. Returns the edges spun.
    // (SpinQuads.cpp)
    int SpinQuads();
    int SpinQuadsCommand(const Float4x4& placement, int argument);

    // ---- Orientation, mirror pairing, adjacency, transforms, bounds, edge sharpness, face splits, texture projection, silhouettes ----
public:
    // Orientation (FaceOrientation.cpp). A face's orientation is the order of
    // its corners; neighbours agree when one holds +e and the other -e.

    // Turns the selected faces (every face when selectedOnly is false) the
    // other way round: corners p0 p1 p2 ... p(n-1) become p2 p1 p0 p(n-1) ... p3,
    // the texture-coordinate run follows; normal and binormal runs stay for
    // the caller's ComputeNormals. Returns the number of faces of the mesh.
    int FlipFaces(bool selectedOnly);
    // Gives every connected piece the orientation of its lowest-numbered face,
    // across edges with exactly two faces. Returns the number of faces flipped.
    int FixNormals();
    // The walk of FixNormals from the faces on the stack; faces pushed are
    // marked visited. Returns the flips.
    int OrientFromStack(std::vector<int32_t>& stack, std::vector<uint8_t>& visited, const std::vector<int32_t>& first,
                        const std::vector<int32_t>& second, const std::vector<int32_t>& uses);

    // Mirror pairing (MirrorPairing.cpp); each does nothing in a mesh that is
    // not mirrored.

    // Links the listed new faces with their mirror images among them; a face
    // across the mirror plane without a partner becomes its own mirror face.
    void PairMirrorFaces(const int32_t* faceList, int count);
    // Same corner count, and each corner point of a has its counterpart among
    // the corners of b.
    bool FacesAreMirrors(int a, int b) const;
    // Which mirror classes the face's corners belong to; false for a bad face.
    bool ClassifyFaceMirrorCorners(int face, bool& hasTwin, bool& hasAxis, bool& hasOrdinary) const;
    // For each corner k the corner of the same face holding the counterpart of
    // corner k's point, or -1. out gets one entry per corner; false for a bad face.
    bool MapMirrorCorners(int face, int32_t* out) const;

    // Adjacency queries (PointAdjacency.cpp).

    // The faces around point P in order, starting at startFace, each with the
    // edge (an edge number, no sign) crossed after it. The tables are those of
    // BuildEdgeFaceTable. A closed fan returns its face count. An open fan
    // starts with the face entry -1 (the open side, its edge the first open
    // edge) and runs to the other open edge; the count includes that entry.
    // 0 when P is not a corner of startFace, on an edge without faces, or when
    // more than max entries would be needed.
    int GetPointFan(int point, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                    const std::vector<int32_t>& uses, int startFace, int32_t* faceList, int32_t* edgeList,
                    int max) const;
    // True when an edge of face a with P as an end is also an edge of face b.
    bool FacesShareEdgeAtPoint(int a, int b, int point) const;
    // Every edge as a signed edge starting at each of its points: entries
    // 0..pointCount-1 head each point's list (0 when empty), overflow entries
    // follow; links chain a list (-1 at its end). Both arrays get
    // pointCount + 2 * edgeCount entries.
    void BuildPointEdgeLists(std::vector<int32_t>& entries, std::vector<int32_t>& links) const;

    // Point transforms and bounds (MeshTransforms.cpp). Matrices take object
    // space points as row vectors, (x, y, z, 1)·M, without a division by w.

    // Moves the selected points (every point with all), each then passed
    // through the hook when one is given. In a mirrored mesh a twin takes the
    // mirror image of the matrix and an axis point stays on the axis, so the
    // two sides move together. Returns the points moved. Invalidates nothing:
    // callers follow with ComputeBounds and ComputeNormals.
    int TransformPoints(const Float4x4& matrix, bool all, class PointTransform* hook = nullptr);
    // The two bounds corners through the matrix, kept as minimum and maximum.
    void TransformBounds(const Float4x4& matrix);
    // From all points; zeros for a mesh without points.
    void ComputeBounds();
    // box = min x, y, z, max x, y, z of the points after the matrix; zeros and
    // false for an empty mesh. With selectedOnly only the points of the
    // selected points, edges and faces count (they are left with SP_MARK, every
    // other point without); false when there are none.
    bool BoundsUnderMatrix(float box[6], const Float4x4& matrix, bool selectedOnly);

    // Edge sharpness (EdgeSharpness.cpp, codes in EdgeSharpness.h). Edge
    // numbers may be signed; the sign is ignored. None of these marks a draw
    // cache: callers finish with ComputeNormals.
    static void ApplyEdgePropertyCode(SSEdge& edge, int code);
    bool GetEdgePropertyCode(int edge, int& code) const;
    bool SetEdgePropertyCode(int edge, int code);
    // The common code of the selected edges (every edge with all), 0 when they
    // differ or there are none; returns how many edges were looked at.
    int GetSelectedEdgeProperties(int& code, bool all) const;
    // Returns how many edges took the code.
    int SetSelectedEdgeProperties(int code, bool all);
    // Level -1 creases the edge; any other level rounds it, clamped to 0..7.
    bool SetEdgeRounded(int edge, int level);
    // The EDGE_KIND field; ComputeNormals rewrites it.
    bool SetEdgeKind(int edge, int kind);

    // ---- Loop, ring and clean-up selections; face splitting ----
public:
    // Loop and ring selection (LoopSelection.cpp). Each walks on from every
    // selected edge across quads, selects the edges it reaches with their end
    // points and returns the number of edges newly selected. The edges walked
    // keep EDGE_MARK.
    int SelectQuadLoop();
    int SelectQuadRing();
    // One walk from edge: a loop goes on through points with four faces, a
    // ring through faces with four corners. Edges already marked end it.
    int WalkQuadLoop(int edge, const struct QuadWalkTables& tables);
    int WalkQuadRing(int edge, const struct QuadWalkTables& tables);
    static int SelectQuadLoopCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int SelectQuadRingCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);

    // Clean-up selections (CleanupSelection.cpp, IntersectEdges.cpp).
    // Selects only the edges used by more than two faces, when there are any;
    // returns their number (0 leaves the selection alone).
    int SelectMalformedEdges();
    // Selects only what no face uses: returns 65536 * edges + points.
    int SelectOrphans();
    // The same with the two counts apart; returns their sum.
    int SelectOrphans(int32_t& edges, int32_t& points);
    // Splits the selected loose edges where they cross (closer than 0.01);
    // the new points and the edges of the split ones are selected, the rest
    // deselected. Returns the number of crossings found.
    int IntersectEdges2D();
    static int SelectMalformedEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int SelectOrphansCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);
    static int IntersectEdges2DCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t);

    // Face splitting (SplitFaces.cpp, ConnectCut.cpp, Knife.cpp).
    // The engine: a new point on every edge with EDGE_MARK at fractions[e]
    // from its first point, and every face touching a marked edge (or holding
    // two special points A, B) rebuilt in the given SplitFacesMode. The marked
    // edges and FACE_MARK faces are deleted, normals recomputed. newPoints, when
    // given, receives per old edge number its new point (-1 for none); faceMap
    // (cut mode) old face -> new face. Returns faces rebuilt + loose edges split.
    // cutPoints, when given, names per point more points that a cut passes
    // through, as A and B: a face with two of them not joined by one of its
    // edges is split between them.
    int SplitFaces(const std::vector<float>& fractions, int mode, int pointA, int pointB, int excludedEdge,
                   std::vector<int32_t>* newPoints, bool perFaceMode, std::vector<int32_t>* faceMap,
                   const std::vector<uint8_t>* cutPoints = nullptr);
    // Cuts every face with two or more selected edges between their midpoints;
    // the new points and edges between them are left selected.
    int ConnectSelectedEdges(const Float4x4& placement = Float4x4{}, int argument = 0);
    // Inserts a point on every selected edge (at fractions[e], else at
    // defaultFraction); the new points are left selected, and with reselect
    // the faces that replaced selected faces.
    int CutEdges(const std::vector<float>* fractions, std::vector<int32_t>* newPoints, bool reselectFaces,
                 float defaultFraction);
    int CutSelectedEdges(const Float4x4& placement = Float4x4{}, int argument = 0);
    // Cuts one edge (and its mirror edge) at fraction; false for a bad edge.
    bool CutEdge(int edge, int* newPoint, float fraction);
    // Splits each selected face into quads around its centre, left selected.
    int SubdivideSelectedFaces(const Float4x4& placement = Float4x4{}, int argument = 0);
    // Cuts the faces along the plane cut (object points taken through
    // placement), between the end planes end1 and end2 (both >= 0 inside),
    // from point A to point B when given (-1 otherwise). A point that lies on
    // the plane (within 1e-5 of the mesh's placed extent) is cut through as
    // it is: no new point is made on top of it.
    int KnifeCut(const Float4x4& placement, int pointA, int pointB, bool selectedOnly, const Plane& cut,
                 const Plane& end1, const Plane& end2);
    // ---- Face splits at two points, texture projection, silhouettes ----
    // Splitting a face at two corner points (FaceSplit.cpp).

    // The lowest-numbered face with both points as corners, or -1.
    int FindFaceWithPoints(int a, int b) const;
    // Adds the two faces on either side of the chord a-b (corners from a's
    // corner to b's, and from b's round to a's), each with the face's
    // material, flags and per-corner indices; the face itself stays. False,
    // with nothing changed, for bad indices, points that are not corners,
    // neighbouring corners or the first and last corner.
    bool SplitFaceAtPoints(int face, int a, int b, int& firstNew, int& secondNew);
    // Replaces the face by its two pieces. In a mirrored mesh the mirror face
    // (or, for a face across the plane, its mirror half) is split to match and
    // every piece is linked with its image; a split that has no mirror image
    // (a chord across the plane to a point that is not the image of the
    // other) is refused with a notice and leaves the mesh as it was. The
    // pieces keep the old face's flags, its selection included; marks are
    // left clear.
    bool SplitFace(int face, int a, int b);
    // When the edge borders fewer than two faces, closes the shortest loop of
    // such open edges through it (at most seven edges) with a new face, wound
    // against the faces already on its edges (CloseLoop.cpp). In a mirrored
    // mesh the loop's image is closed too and the two faces are linked (a
    // loop that is its own image gets one face, its own mirror face); nothing
    // is closed when the image cannot be. 1 when a face was made; nothing for
    // edge 0.
    int CloseLoopAtEdge(int edge, int unused);

    // Texture projection (TexCoordProjection.cpp). Gives the selected faces
    // (every face with allFaces) texture coordinates from the generator's
    // mode, scales and frame. Points are shared per point in the position
    // modes (a mirror twin takes its partner's), corners get their own in the
    // normal modes; faces across the seam get shifted copies. False when the
    // generator's frame cannot be inverted: the treated corners then get (0, 0).
    bool ProjectTexCoords(const struct TexGen& generator, bool allFaces);

    // Silhouettes (Silhouette.cpp). With the points under the matrix, marks
    // the faces turned away from the light (FACE_MARK), sets EDGE_SILHOUETTE
    // on the border edges and the edges between marked and unmarked faces,
    // and appends their outlines to the list as closed loops, each vertex
    // with its sweep direction. light is a position for a point light, else
    // the light's direction; both in the matrix's space. Points and normals
    // are left as they were. Returns the number of silhouette edges.
    int BuildSilhouette(class ShapeDrawList& list, const Point3& light, const Float4x4& matrix, bool pointLight);
    // ---- Bevel, bump faces, shell and extrude edges ----
public:
    // Mesh drag operations (Bevel.cpp, BumpFaces.cpp, Shell.cpp,
    // ExtrudeEdges.cpp). Each builds the new mesh once in a clone stored in
    // the record, lists the points the drag moves (base + amount * direction)
    // and returns true; false leaves the record without a mesh (bump faces may
    // have stored one that the caller drops with the record). This mesh is
    // only read: marks and selection changes go to the clone, so a cancelled
    // drag or an Undo finds the mesh exactly as it was. What each leaves in
    // the new mesh is described in MeshDragShapes.h.
    bool Bevel(class MeshEditMap& record) const;
    bool BumpFaces(class MeshEditMap& record) const;
    bool Shell(class MeshEditMap& record) const;
    bool ExtrudeEdges(class MeshEditMap& record) const;
    // Links na, made near end a of edge (a, b), with nb, made near the mirror
    // end on the mirror edge, as modelled point and twin (or na alone as an
    // axis point when a and b both lie on the axis).
    void LinkEdgePointTwins(int a, int b, int na, int nb);

    // ---- Drag operations: extrude, inset, peak, extrude connected, slide (DragOperation.h) ----
public:
    // Each runs once when a drag starts (see DragOperation.h): reads this mesh
    // only, stores a clone with the new topology in record.mesh (its scratch
    // marks cleared) and lists the points the drag moves. False,
    // with no mesh in the record, when there is nothing to do. In a mirrored
    // mesh a face counts as selected when it or its mirror face is.

    // Every selected face becomes a prism: a new point per corner moving along
    // the face normal (starting 10 out), a side quad per edge and a cap. The
    // old faces are marked; the caps are the new selected faces (ExtrudeFaces.cpp).
    bool ExtrudeFaces(class MeshEditMap& record) const;
    // The same topology with the new corners moving inside the face: mode flag 0
    // along the corner bisectors, 1 towards the centroid (starting at 0.1).
    bool InsetFaces(class MeshEditMap& record) const;
    // Every selected face becomes a fan of triangles to a new apex over its
    // centroid moving along the normal (starting 10 out). The old faces are
    // marked; nothing new is selected.
    bool PeakFaces(class MeshEditMap& record) const;
    // No new geometry: the points of every selected face that shares no point
    // with another selected face move along that face's normal. Nothing marked.
    bool MoveFacesAlongNormals(class MeshEditMap& record) const;
    // Every connected region of selected faces is raised as one piece: a new
    // point per point and region, moving along the offset direction of the
    // region's faces there, side quads on the region's border edges and a cap
    // per face. Marked: the old faces, the interior edges and the points all
    // of whose edges are interior. The caps are selected. A mirrored mesh
    // whose regions touch at a single point gets a notice and no change
    // (ExtrudeConnected.cpp).
    bool ExtrudeConnectedFaces(class MeshEditMap& record) const;
    // The points listed by the record's slide hook, which must belong to this
    // mesh, become moved points without a direction (their twins with -0 as x)
    // and are highlighted in the new mesh; every edge at them is handed to the
    // hook with its screen direction, about 100 pixels long. No topology
    // changes and nothing is marked. False when no listed point has an edge
    // (SlidePoints.cpp).
    bool SlidePoints(class MeshEditMap& record) const;

};

// The editable properties of a mesh kept by the "Edit Mesh Properties" undo.
class MeshPropertySnapshot {
public:
    explicit MeshPropertySnapshot(const SimpleSolid& mesh);
    ~MeshPropertySnapshot();
    void Restore(SimpleSolid& mesh) const;

    // An edge's persistent bits packed into the stored word, and back.
    static uint32_t PackEdgeProperties(uint32_t edgeFlags);
    static uint32_t UnpackEdgeProperties(uint32_t packed);

    int32_t materialCount = 0;
    std::vector<std::string> materialNames;
    float smoothingAngle = 45.0f;
    int32_t pointCount = 0;
    std::vector<uint32_t> pointFlags;
    int32_t edgeCount = 0;
    std::vector<uint32_t> edgeProperties;
    int32_t faceCount = 0;
    std::vector<uint32_t> faceFlags;
    std::vector<int32_t> faceMaterials;
};
