// Drawing a mesh: the wireframe, shaded faces material by material, the
// overlay outline and point markers, and the items of picking passes.
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"

#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"

#include <algorithm>

// Indexed by the low three point flag bits. Bit 0 turns black into white, bit 2 gives orange
// whatever the others hold, and bit 1 changes nothing: flags 3 give white, flags 6 orange.
const uint32_t kPointColours[8] = {
    kMeshBlack, kMeshWhite, kMeshBlack, kMeshWhite, kMeshOrange, kMeshOrange, kMeshOrange, kMeshOrange,
};
// Indexed by the edge kind that GetEdgeDrawColour takes from the flags; used for the edges of a
// selected mesh outside mesh editing.
const uint32_t kCreaseEdgeColours[8] = {
    kMeshYellow, kMeshWhite, 0xFFFF00, 0x7FFF7F, 0xFF7FFF, 0x7F7FFF, kMeshYellow, kMeshOrange,
};
// The same kinds for selected edges during mesh editing. Only kind 2 differs from the table above,
// white here instead of 0xFFFF00.
const uint32_t kSelectedEdgeColours[8] = {
    kMeshYellow, kMeshWhite, kMeshWhite, 0x7FFF7F, 0xFF7FFF, 0x7F7FFF, kMeshYellow, kMeshOrange,
};

MeshDrawFlags theMeshDrawFlags;
MeshDisplayMaterials theMeshDisplayMaterials;
// Its entries may be empty, and Draw tests each before calling it. Without wireframe or shaded it
// falls back to drawing element by element.
MeshCacheDrawing theMeshCacheDrawing;

namespace {

// The function PickMode below hides this type's name, so the type has to be written enum PickMode.
// Mode 0 has no constant here and stands for ordinary drawing.
enum PickMode : int {
    PICK_KNOTS = 3,
    PICK_POINTS = 9,
    PICK_EDGES = 10,
    PICK_FACES = 11,
    PICK_NOTHING = 13,
};

int PickMode()
{
    return theDrawers.pickMode;
}

uint32_t UnselectedEdgeColour()
{
    return theMeshDrawFlags.drawingSubdivided ? kMeshGrey : kMeshBlack;
}

// Sends a colour only when it differs from the last one sent.
class ColourSender {
public:
    explicit ColourSender(Draw3D* d) : drawer(d) {}
    void Send(uint32_t colour)
    {
        // The sent flag covers the first call, whose colour could equal the initial 0 in last
        // without the drawer having it. The saving holds only while nothing else sets the drawer's
        // colour.
        if (sent && colour == last) return;
        drawer->SetColourAlt(colour);
        last = colour;
        sent = true;
    }
    // The drawer already has this colour.
    void Assume(uint32_t colour)
    {
        last = colour;
        sent = true;
    }

private:
    Draw3D* drawer;
    uint32_t last = 0;
    bool sent = false;
};

// Joins edges into polylines: an edge continuing from the pen's point draws
// one line-to, any other moves first. The pen starts nowhere.
class PolylinePen {
public:
    explicit PolylinePen(Draw3D* d) : drawer(d) {}
    // before(point) runs before each point is sent.
    template <class Before>
    void Edge(const SimpleSolid& mesh, int p, int q, Before before)
    {
        // Edges 1-2, 2-3 and 5-3 come out as a move to 1 and lines to 2, 3 and 5: an edge may
        // continue from either end, and the pen is left at the other.
        if (p == last) {
            before(q);
            drawer->LineToV(&mesh.points[q]);
            last = q;
        } else if (q == last) {
            before(p);
            drawer->LineToV(&mesh.points[p]);
            last = p;
        } else {
            before(p);
            drawer->MoveToV(&mesh.points[p]);
            before(q);
            drawer->LineToV(&mesh.points[q]);
            last = q;
        }
    }
    void Edge(const SimpleSolid& mesh, int p, int q)
    {
        Edge(mesh, p, q, [](int) {});
    }

private:
    Draw3D* drawer;
    int last = -1;
};

bool ValidEdge(const SimpleSolid& mesh, int e)
{
    if (e < 1 || e >= mesh.edgeCount) return false;
    const SSEdge& edge = mesh.edges[e];
    return edge.p >= 0 && edge.p < mesh.pointCount && edge.q >= 0 && edge.q < mesh.pointCount;
}

// One polygon of the face's corner points.
void DrawFacePolygon(Draw3D* drawer, const SimpleSolid& mesh, int f)
{
    drawer->Begin(DRAW_POLYGON);
    for (int k = 0; k < mesh.faces[f].edgeCount; k++) {
        const int p = mesh.GetFacePoint(f, k);
        // A corner without a point is left out and the polygon closes over the remaining ones.
        if (p >= 0) drawer->VertexV(&mesh.points[p]);
    }
    drawer->End();
}

// The corner's normal (or binormal) vector, or null when the face has none.
const Point3* CornerVector(int index, const Point3* array, int count)
{
    return index >= 0 && index < count && array ? &array[index] : nullptr;
}

// A face without corner normals is lit by its face normal, when it has one.
void SendFaceNormal(Draw3D* drawer, const SimpleSolid& mesh, const SSFace& face)
{
    // Sent once per polygon, before its vertices. The flag test is the opposite of the one in
    // SendCornerNormal, so a face gets one kind of normal, not both.
    if (!(face.flags & FACE_HAS_NORMALS) && (face.flags & FACE_HAS_FACE_NORMAL) && face.normalIndex >= 0 &&
        face.normalIndex < mesh.normalCount)
        drawer->NormalV(&mesh.normals[face.normalIndex].x);
}

// The corner's own normal, on a face that has corner normals.
void SendCornerNormal(Draw3D* drawer, const SimpleSolid& mesh, int f, int k)
{
    if (mesh.faces[f].flags & FACE_HAS_NORMALS)
        if (const Point3* n = CornerVector(mesh.GetFaceCornerNormal(f, k), mesh.normals.get(), mesh.normalCount))
            drawer->NormalV(&n->x);
}

bool BothFaceSides()
{
    // With both sides selectable the callers skip the facing flags, so edges and points that carry
    // neither flag can be picked only then.
    return Facing.selectBackFacing && Facing.selectFrontFacing;
}

// The pick record names the mesh while its items are drawn.
void BeginMeshPick(Draw3D* drawer, SimpleSolid* mesh)
{
    // The record is filled before recording starts. Callers then change only indexWord for each
    // item, and must finish with EndMeshPick so that later drawing is not credited to this mesh.
    PickHit& r = drawer->CurrentPick();
    r.Clear();
    r.object = mesh;
    drawer->SetPickRecording(true);
}

void EndMeshPick(Draw3D* drawer)
{
    drawer->CurrentPick().Clear();
    drawer->SetPickRecording(false);
}

Material* OrDefault(Material* material)
{
    return material ? material : theMeshMaterialDefaults.defaultMaterial;
}

} // namespace

void SetupMeshLighting(Draw3D* drawer, int shading)
{
    // Shading 0 and 1 map to the lighting modes of the same number and everything else to 3. Mode
    // 2 is used by the selected-face fill in DrawWireframe.
    drawer->SetupLighting(shading == 0 ? 0 : shading == 1 ? 1 : 3);
}

// --- The entry point --------------------------------------------------------------

void SimpleSolid::Draw(Draw3D* drawer, int shading, int pass, bool highlightWhole)
{
    // Branches in order of precedence: the overlay pass, face picking, wireframe, then shaded
    // faces. Each of the first three returns, so the lighting setup and EndMesh belong to the
    // shaded branch alone.
    if (!drawer) return;
    MeshDrawArrays* cache = nullptr;
    // Only shading 1 uses the faceted cache; the wireframe shares the smooth one. A null cache, as
    // when drawCaches is off, sends the wireframe and shaded branches down the uncached path.
    if (Diagnostics.drawCaches) cache = shading == 1 ? GetFacetedDrawCache() : GetSmoothDrawCache();
    drawer->CountMesh(this);

    // The overlay over a shaded view.
    if (pass == 30) {
        // Pass 30 ends in this block even when all overlay options are off, so no faces are drawn
        // in it.
        drawer->UseMaterial(theMeshDisplayMaterials.black);
        if ((theGuiOptions.flatOutline && shading == 1) || (theGuiOptions.smoothOutline && shading == 2)) {
            drawer->SetLineWidth(theGuiOptions.WireWidth());
            DrawOutline(drawer);
            drawer->SetLineWidth(1.0f);
        }
        if (theMeshDrawFlags.pointsShown &&
            ((theGuiOptions.flatPoints && shading == 1) || (theGuiOptions.smoothPoints && shading == 2))) {
            // Drawn for keeping, the markers mark the pixels they win, and
            // what follows in the view unmarks those it takes from them.
            const bool marked = theMeshDrawFlags.MarkersMarked() &&
                                drawer->SetMarkerMarks(Draw3D::MarkerMarks::markWinners);
            DrawPointMarkers(drawer);
            if (marked) drawer->SetMarkerMarks(Draw3D::MarkerMarks::unmarkWinners);
        }
        return;
    }

    if (PickMode() == PICK_FACES) {
        DrawFacesForPicking(drawer);
        return;
    }

    if (shading == 0) {
        drawer->SetLineWidth(theGuiOptions.WireWidth());
        // Picking cannot use the cache, because it needs indexWord set for each item, which
        // DrawWireframe does.
        if (cache && PickMode() == 0 && theMeshCacheDrawing.wireframe) {
            theMeshCacheDrawing.wireframe(cache, drawer, drawSelected, highlightWhole);
            // DrawWireframe draws these diagnostic lines itself, so only the cached path has to
            // add them.
            if ((Diagnostics.showNormals || Diagnostics.showBinormals) && theMeshCacheDrawing.lines) {
                const DrawArrayLists* lines = theMeshCacheDrawing.lines(GetNormalLinesCache());
                if (lines) drawer->DrawMesh(lines, DRAW_LINES, 0, lines->lineIndexCount);
            }
        } else {
            DrawWireframe(drawer, drawSelected);
        }
        drawer->SetLineWidth(1.0f);
        return;
    }

    SetupMeshLighting(drawer, shading);
    // The engine copied the mesh at CountMesh; its faces would be dropped.
    if (drawer->TakesWholeMeshes()) {
        drawer->EndMesh();
        return;
    }
    const PassContext* context = drawer->GetPass();
    const bool clay = context && context->clay;
    if (cache && theMeshCacheDrawing.shaded)
        theMeshCacheDrawing.shaded(cache, drawer, clay, pass, drawSelected, highlightWhole);
    else
        DrawShadedFaces(drawer, clay, pass);
    drawer->EndMesh();
}

void SimpleSolid::NoteShadedApart(int shading)
{
    // Picks the cache the way Draw does, so the note lands on the one used for this shading. It
    // only sets the field; a call without selectionApart leaves the old value.
    if (!theMeshDrawFlags.selectionApart || !Diagnostics.drawCaches || shading == 0) return;
    MeshDrawArrays* cache = shading == 1 ? GetFacetedDrawCache() : GetSmoothDrawCache();
    if (cache) cache->selectionApartShaded = theMeshDrawFlags.selectionApart;
}

void SimpleSolid::DrawWireHighlight(Draw3D* drawer, const MeshElementList& lit)
{
    if (!drawer || lit.Empty() || PickMode() != 0) return;
    // The wire view draws through the smoothed-normals cache; without caches
    // the caller draws the view in full.
    MeshDrawArrays* cache = Diagnostics.drawCaches ? GetSmoothDrawCache() : nullptr;
    if (!cache) return;
    drawer->SetLineWidth(theGuiOptions.WireWidth());
    cache->DrawHighlight(drawer, lit);
    drawer->SetLineWidth(1.0f);
}

// --- Wireframe ----------------------------------------------------------------------

uint32_t SimpleSolid::GetEdgeDrawColour(int edge, bool selectedMesh, uint32_t leftOut) const
{
    if (edge < 1 || edge >= edgeCount) return kMeshEdgeFault;
    // leftOut is cleared before any test, so a caller can have an edge coloured as if, say, it
    // were not selected. Bits of the kind can be masked the same way.
    const uint32_t flags = edges[edge].flags & ~leftOut;
    const uint32_t kind = (flags >> EDGE_KIND_SHIFT) & 7;
    // While silhouetteColours is on, bits 17 and 18 override all the rest. With both set the
    // colour is fixed; with one set, bit 19 chooses between the two colours.
    if (Diagnostics.silhouetteColours && (flags & (3u << 17))) {
        if ((flags & (3u << 17)) == (3u << 17)) return 0xFFA0FF;
        return (flags & (1u << 19)) ? 0xFFA0FF : 0x3CA0FF;
    }
    // Order matters: highlight beats editing, and edge selection counts only during editing.
    // Outside it the whole mesh decides: an unselected one gets the plain colour, a selected one
    // white or its crease colours.
    if (flags & EDGE_HIGHLIGHT) return kMeshOrange;
    if (MeshEditing.on) return (flags & EDGE_SELECTED) ? kSelectedEdgeColours[kind] : UnselectedEdgeColour();
    if (!selectedMesh) return UnselectedEdgeColour();
    if (!theGuiOptions.showCreases) return kMeshWhite;
    return kCreaseEdgeColours[kind];
}

void SimpleSolid::DrawWireframe(Draw3D* drawer, bool selectedMesh)
{
    // The stages are edges, selected faces, point markers and diagnostic lines. The pick mode
    // decides which of the first three take part: knot picking skips them all, point picking keeps
    // only the markers, edge picking only the edges.
    const int mode = PickMode();
    if (!drawer || mode == PICK_NOTHING) return;
    if (theMeshDrawFlags.pointsShown) drawer->SetColourAlt(kMeshBlack);
    if (mode == PICK_EDGES) {
        if (!ElementKinds.effectiveEdges) return;
        BeginMeshPick(drawer, this);
    }
    drawer->SetLighting(false);

    // Edges, joined into polylines; colours go out only when they change.
    if (mode != PICK_KNOTS && mode != PICK_POINTS) {
        PolylinePen pen(drawer);
        ColourSender colour(drawer);
        for (int e = 1; e < edgeCount; e++) {
            if (!ValidEdge(*this, e)) continue;
            const uint32_t flags = edges[e].flags;
            if (mode == PICK_EDGES) {
                const bool takesPart = BothFaceSides() ||
                                       (Facing.selectBackFacing && (flags & EDGE_ON_BACK_FACE)) ||
                                       (Facing.selectFrontFacing && (flags & EDGE_ON_FRONT_FACE));
                if (!takesPart) continue;
                // Set before the pen draws, so that the line is recorded under this edge's number.
                drawer->CurrentPick().indexWord = e;
            } else {
                colour.Send(GetEdgeDrawColour(e, selectedMesh));
            }
            pen.Edge(*this, edges[e].p, edges[e].q);
        }
    }
    if (mode == PICK_EDGES) EndMeshPick(drawer);

    // Selected faces: their back sides in blue, their front sides in yellow.
    // The fill is pushed back a little so that the edges drawn before it,
    // which lie in the same planes, stay in front of it at any slant.
    if (mode != PICK_KNOTS && mode != PICK_POINTS && mode != PICK_EDGES) {
        // The old offset state is put back at the end of the block, so the markers and later
        // drawing are not shifted.
        const bool oldOffset = drawer->SetPolygonOffset(true);
        // For SetCullFace true means both sides show and false only one: DrawFacesForPicking
        // passes its wantBoth there.
        drawer->SetCullFace(false);
        drawer->SetTextureKind(0);
        if (!PreviewSelectedFaceMaterial) {
            const bool seeThrough = theGuiOptions.transparentFaces;
            drawer->SetupLighting(2);
            drawer->SetMaterialProperties(nullptr);
            drawer->CullFrontOneSided();
            // Seen through, faces must not write depth, or the first one drawn could hide those
            // behind it. Blending and depth writing stay changed through the yellow pass and the
            // veil and are put back after them.
            if (seeThrough) {
                drawer->SetColour4f(0.0f, 0.0f, 1.0f, 0.3f);
                drawer->SetBlend(true);
                drawer->SetDepthWrite(false);
            } else {
                drawer->SetColourAlt(kMeshBlue);
            }
            for (int f = 0; f < faceCount; f++)
                if (faces[f].flags & FACE_SELECTED) DrawFacePolygon(drawer, *this, f);
            // Undoes the front culling of the blue pass, so the same faces now show their fronts.
            drawer->SetCullFace(false);
            if (seeThrough)
                drawer->SetColour4f(1.0f, 1.0f, 0.0f, 0.3f);
            else
                drawer->SetColourAlt(kMeshYellow);
            for (int f = 0; f < faceCount; f++)
                if (faces[f].flags & FACE_SELECTED) DrawFacePolygon(drawer, *this, f);
            if (seeThrough) {
                // A faint veil over the other faces, the face under the pointer in red.
                drawer->SetCullFace(true);
                drawer->SetColour4f(1.0f, 1.0f, 1.0f, 0.1f);
                for (int f = 0; f < faceCount; f++) {
                    if (faces[f].flags & FACE_SELECTED) continue;
                    const bool hot = faces[f].flags & FACE_HIGHLIGHT;
                    // Red is set for this one face and the veil colour put back afterwards, since
                    // the colour stays in force for the next polygons.
                    if (hot) drawer->SetColour4f(1.0f, 0.0f, 0.0f, 0.1f);
                    DrawFacePolygon(drawer, *this, f);
                    if (hot) drawer->SetColour4f(1.0f, 1.0f, 1.0f, 0.1f);
                }
                drawer->SetBlend(false);
                drawer->SetDepthWrite(true);
            }
            drawer->SetCullFace(false);
        } else {
            // The preview shows the selected faces in their own materials, from both sides, using
            // only the front part of each material.
            drawer->SetCullFace(true);
            for (int f = 0; f < faceCount; f++) {
                const SSFace& face = faces[f];
                if (!(face.flags & FACE_SELECTED)) continue;
                const Material* material = OrDefault(GetMaterialN(GetFaceMaterial(f)));
                drawer->SetMaterialProperties(material ? material->front.get() : nullptr);
                const bool textured = face.flags & FACE_HAS_TEXCOORDS;
                drawer->Begin(DRAW_POLYGON);
                for (int k = 0; k < face.edgeCount; k++) {
                    const int p = GetFacePoint(f, k);
                    if (p < 0) continue;
                    if (textured) {
                        const int t = GetFaceCornerTexCoord(f, k);
                        if (t >= 0 && t < texCoordCount) drawer->TexCoord2V(&texCoords[t].x);
                    }
                    drawer->VertexV(&points[p]);
                }
                drawer->End();
            }
        }
        drawer->SetPolygonOffset(oldOffset);
    }

    // Point markers.
    if (theMeshDrawFlags.pointsShown && mode != PICK_KNOTS && mode != PICK_EDGES && mode != PICK_FACES) {
        // Points can be picked here only while markers are shown, as the enclosing test on
        // pointsShown covers picking too.
        if (mode == PICK_POINTS) {
            if (ElementKinds.effectivePoints) {
                BeginMeshPick(drawer, this);
                for (int i = 0; i < pointCount; i++) {
                    const bool takesPart = BothFaceSides() ||
                                           (Facing.selectBackFacing && (pointFlags[i] & SP_ON_BACK_FACE)) ||
                                           (Facing.selectFrontFacing && (pointFlags[i] & SP_ON_FRONT_FACE));
                    if (!takesPart) continue;
                    drawer->CurrentPick().indexWord = i;
                    drawer->DrawMarker3D(points[i].x, points[i].y, points[i].z);
                }
                EndMeshPick(drawer);
            }
        } else {
            ColourSender colour(drawer);
            for (int i = 0; i < pointCount; i++) {
                colour.Send(kPointColours[pointFlags[i] & 7]);
                drawer->DrawMarker3D(points[i].x, points[i].y, points[i].z);
            }
        }
    }

    // Diagnostics: face normals from the middle of the first three corners,
    // and the binormals at each corner.
    if (Diagnostics.showNormals) {
        drawer->SetColourAlt(kMeshYellow);
        for (int f = 0; f < faceCount; f++) {
            const SSFace& face = faces[f];
            // Faces with fewer than three corners or a bad normal index get no line. For corners
            // (0,0,0), (3,0,0) and (0,3,0) the line starts at (1,1,0); with normal (0,0,1) it ends
            // at (1,1,10).
            if (face.normalIndex < 0 || face.normalIndex >= normalCount || face.edgeCount < 3) continue;
            Point3 mid;
            bool ok = true;
            for (int k = 0; k < 3 && ok; k++) {
                const int p = GetFacePoint(f, k);
                ok = p >= 0;
                if (ok) mid += points[p];
            }
            if (!ok) continue;
            mid /= 3.0f;
            const Point3 tip = mid + normals[face.normalIndex] * 10.0f;
            drawer->MoveToV(&mid);
            drawer->LineToV(&tip);
        }
    }
    if (Diagnostics.showBinormals) {
        drawer->SetColourAlt(kMeshMagenta);
        for (int f = 0; f < faceCount; f++) {
            if (!(faces[f].flags & FACE_HAS_BINORMALS)) continue;
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int p = GetFacePoint(f, k);
                const Point3* b = CornerVector(GetFaceCornerBinormal(f, k), binormals.get(), binormalCount);
                if (p < 0 || !b) continue;
                const Point3 tip = points[p] + *b * 5.0f;
                drawer->MoveToV(&points[p]);
                drawer->LineToV(&tip);
            }
        }
    }
}

// --- Shaded faces --------------------------------------------------------------------

void SimpleSolid::DrawShadedFaces(Draw3D* drawer, bool useClay, int pass)
{
    // pass is used as a shift count on a 32-bit mask, so only 0 to 31 make sense; a larger shift
    // would be undefined.
    if (!drawer || pass < 0 || pass > 31) return;
    const bool backSides = drawer->DrawsBackSides();
    int skipped = 0;
    // Without a slot the faces (all of slot 0) draw with the default material.
    for (int slot = 0; slot < std::max(materialCount, 1); slot++) {
        Material* material = OrDefault(slot < materialCount ? materials[slot] : nullptr);
        // Bit n of the mask lets the material draw in pass n: mask 5 draws in passes 0 and 2. With
        // no material at all the faces are drawn in pass 0 only.
        const uint32_t mask = material ? uint32_t(backSides ? material->passMaskB : material->passMaskA) : 1u;
        if (mask & (1u << pass)) skipped += DrawMaterialFaces(drawer, useClay, material, slot);
    }
    // Selected and highlighted faces wait until the materials are done, then are drawn together,
    // and only if this pass skipped any.
    if (skipped > 0) DrawHighlightedFaces(drawer);
}

int SimpleSolid::DrawMaterialFaces(Draw3D* drawer, bool useClay, Material* material, int slot)
{
    if (!drawer) return 0;
    // Clay replaces the look only; slot still chooses the faces, so the caller's loop over slots
    // does not draw a face twice.
    Material* used = useClay ? theMeshDisplayMaterials.clay : material;
    // A material with its own back surface is drawn without shader programs.
    const bool ownBack = used && used->hasBack;
    bool programs = false;
    if (ownBack) programs = drawer->SetShaderPrograms(false);
    drawer->UseMaterial(used);

    int skipped = 0;
    const bool withTexCoords = texCoordCount > 0;
    for (int f = 0; f < faceCount; f++) {
        if (GetFaceMaterial(f) != slot) continue;
        const SSFace& face = faces[f];
        // Counted, not drawn: DrawShadedFaces leaves these to DrawHighlightedFaces. While the
        // preview is on they are drawn here like any other face.
        if ((face.flags & (FACE_SELECTED | FACE_HIGHLIGHT)) && !PreviewSelectedFaceMaterial) {
            skipped++;
            continue;
        }
        drawer->Begin(DRAW_POLYGON);
        SendFaceNormal(drawer, *this, face);
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (p < 0) continue;
            // Normal, binormal and texture coordinate go out before the vertex they belong to. One
            // with a bad index is left out, but the vertex is still sent.
            SendCornerNormal(drawer, *this, f, k);
            if (face.flags & FACE_HAS_BINORMALS)
                if (const Point3* b =
                        CornerVector(GetFaceCornerBinormal(f, k), binormals.get(), binormalCount))
                    drawer->BinormalV(&b->x);
            if (withTexCoords && (face.flags & FACE_HAS_TEXCOORDS)) {
                const int t = GetFaceCornerTexCoord(f, k);
                if (t >= 0 && t < texCoordCount) drawer->TexCoord2V(&texCoords[t].x);
            }
            drawer->VertexV(&points[p]);
        }
        drawer->End();
    }
    if (ownBack) drawer->SetShaderPrograms(programs);
    return skipped;
}

void SimpleSolid::DrawHighlightedFaces(Draw3D* drawer)
{
    if (!drawer) return;
    const bool programs = drawer->SetShaderPrograms(false);
    drawer->SetCullFace(true);
    drawer->UseMaterial(theMeshMaterialDefaults.selectedFaces);
    // Walks all faces, whatever their material slot. Highlight wins over selection: the material
    // switches before Begin and back after End, so just the hot face differs.
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        if (!(face.flags & (FACE_SELECTED | FACE_HIGHLIGHT))) continue;
        const bool hot = face.flags & FACE_HIGHLIGHT;
        if (hot) drawer->UseMaterial(theMeshMaterialDefaults.activeFaces);
        drawer->Begin(DRAW_POLYGON);
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (p < 0) continue;
            SendCornerNormal(drawer, *this, f, k);
            drawer->VertexV(&points[p]);
        }
        drawer->End();
        if (hot) drawer->UseMaterial(theMeshMaterialDefaults.selectedFaces);
    }
    drawer->SetShaderPrograms(programs);
}

// --- Overlay ----------------------------------------------------------------------------

uint32_t OutlineEdgeColour(uint32_t edgeFlags)
{
    return (edgeFlags & EDGE_HIGHLIGHT) ? kMeshOrange : (edgeFlags & EDGE_SELECTED) ? kMeshWhite : UnselectedEdgeColour();
}

void SimpleSolid::DrawOutline(Draw3D* drawer)
{
    if (!drawer) return;
    drawer->SetColourAlt(kMeshBlack);
    ColourSender colour(drawer);
    colour.Assume(kMeshBlack);
    // Drawn for keeping with the selection apart, no edge shows selected.
    const uint32_t leftOut = theMeshDrawFlags.selectionApart ? EDGE_SELECTED : 0u;
    for (int e = 1; e < edgeCount; e++) {
        if (!ValidEdge(*this, e)) continue;
        const uint32_t flags = edges[e].flags;
        // Hidden edges are left out here, while DrawWireframe shows them.
        if (flags & EDGE_HIDDEN) continue;
        colour.Send(OutlineEdgeColour(flags & ~leftOut));
        drawer->MoveToV(&points[edges[e].p]);
        drawer->LineToV(&points[edges[e].q]);
    }
}

void SimpleSolid::DrawPointMarkers(Draw3D* drawer)
{
    if (!drawer) return;
    drawer->SetColourAlt(kMeshBlack);
    ColourSender colour(drawer);
    colour.Assume(kMeshBlack);
    const uint8_t leftOut = theMeshDrawFlags.selectionApart ? SP_SELECTED : 0;
    for (int i = 0; i < pointCount; i++) {
        // The mask keeps the index within the eight colours. With the selection apart the selected
        // bit is dropped too, and a selected point looks unselected.
        colour.Send(kPointColours[pointFlags[i] & 7 & ~leftOut]);
        drawer->DrawMarker3DAlt(points[i].x, points[i].y, points[i].z);
    }
}

// --- Picking faces ----------------------------------------------------------------------

void SimpleSolid::DrawFacesForPicking(Draw3D* drawer)
{
    if (!drawer || !ElementKinds.ComponentSelectFaces) return;
    BeginMeshPick(drawer, this);
    drawer->SetCullFace(true);
    // Must match the SetCullFace call just above. It follows the drawer's state so that the call
    // is repeated only when a face needs the other setting.
    bool bothSides = true;
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        const bool backFacing = face.flags & FACE_BACK_FACING;
        // With one side selectable, a face takes part only if it faces that way; with both, every
        // face does.
        if (!BothFaceSides() && backFacing != bool(Facing.selectBackFacing)) continue;
        const bool wantBoth = (face.flags & FACE_SELECTED) || DrawBackSides || (face.flags & FACE_SHOW_BACK);
        if (wantBoth != bothSides) {
            drawer->SetCullFace(wantBoth);
            bothSides = wantBoth;
        }
        drawer->CurrentPick().indexWord = f;
        DrawFacePolygon(drawer, *this, f);
    }
    EndMeshPick(drawer);
}

// --- Per-point colours ------------------------------------------------------------------

void SimpleSolid::DrawEdgesWithPointColours(Draw3D* drawer, const uint32_t* colours)
{
    if (!drawer || !colours) return;
    drawer->SetLighting(false);
    PolylinePen pen(drawer);
    for (int e = 1; e < edgeCount; e++) {
        if (!ValidEdge(*this, e)) continue;
        // The pen calls this before each point it sends, so a line's two ends can differ in
        // colour. colours needs an entry for every point the edges use.
        pen.Edge(*this, edges[e].p, edges[e].q, [&](int p) { drawer->SetColourAlt(colours[p]); });
    }
}

void SimpleSolid::DrawFacesWithPointColours(Draw3D* drawer, const uint32_t* colours)
{
    if (!drawer || !colours) return;
    drawer->UseMaterial(theMeshMaterialDefaults.defaultMaterial);
    // Makes the colours sent with the vertices act as the lit material; switched off again after
    // the last face so that later drawing uses its own materials.
    drawer->SetColorMaterial(true);
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        drawer->Begin(DRAW_POLYGON);
        SendFaceNormal(drawer, *this, face);
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (p < 0) continue;
            SendCornerNormal(drawer, *this, f, k);
            drawer->SetColourAlt(colours[p]);
            drawer->VertexV(&points[p]);
        }
        drawer->End();
    }
    drawer->SetColorMaterial(false);
}
