// The draw cache drawn: the edit display, the shaded passes, the selected
// fill and the highlight.
#include "mesh/MeshDrawArrays.h"

#include "draw/DrawerRoles.h"
#include "draw/Material.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArraysShared.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
// --- Drawing ------------------------------------------------------------------------------

void MeshDrawArrays::DrawEditDisplay(Draw3D* drawer, bool edgeMode, bool highlightAll)
{
    if (!drawer) return;
    Refresh(edgeMode, highlightAll);
    if (theMeshDrawFlags.selectionApart) {
        selectionApartDrawn = theMeshDrawFlags.selectionApart;
        apartEdgeMode = edgeMode;
        apartHighlightAll = highlightAll;
    }
    MakeLineLists();
    if (theMeshDrawFlags.pointsShown) MakePointLists();
    const DrawArrayLists* arrays = Lists();
    drawer->DrawMesh(arrays, DRAW_LINES, 2, 2 * lineCount);

    // The faces' fill is pushed back a little so that the edges just drawn,
    // which lie in the same planes, stay in front of it at any slant.
    const bool oldOffset = drawer->SetPolygonOffset(true);
    const MeshArrayMaterials& built = theMeshArrayMaterials;
    if (triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces) {
        const bool seeThrough = theGuiOptions.transparentFaces;
        bool oldBlend = false, oldDepthWrite = true;
        if (seeThrough) {
            oldBlend = drawer->SetBlend(true);
            oldDepthWrite = drawer->SetDepthWrite(false);
        }
        const int selectedEnd = rangeEnds.empty() ? 0 : rangeEnds[0];
        const int activeEnd = rangeEnds.size() > 1 ? rangeEnds[1] : selectedEnd;
        DrawSelectedFill(drawer, arrays, selectedEnd);
        if (activeEnd > selectedEnd) {
            drawer->ApplyMaterial(ActiveFaceMaterial());
            drawer->DrawMesh(arrays, DRAW_TRIANGLES, 3 * selectedEnd, 3 * activeEnd);
        }
        if (seeThrough) {
            drawer->ApplyMaterial(built.whiteTransparent);
            drawer->DrawMesh(arrays, DRAW_TRIANGLES, 3 * activeEnd, 3 * triangleCount);
            drawer->SetBlend(oldBlend);
            drawer->SetDepthWrite(oldDepthWrite);
        }
    }
    if (triangleCount > 0 && theMeshDrawFlags.perMaterialFaces && mesh) {
        // Each material's selected faces in that material.
        std::vector<int32_t> selected;
        // Lists of their own are read from memory.
        RestoreLists(droppedLists);
        for (int g = 2; g < materialRangeCount; g++) {
            selected.clear();
            ForEachTriangleFace([&](int t, int f) {
                if (!(f >= 0 && f < mesh->faceCount)) return;
                const SSFace& face = mesh->faces[f];
                if ((face.flags & FACE_SELECTED) && face.material == g - 2)
                    selected.insert(selected.end(), &triangleIndices[t * 3], &triangleIndices[t * 3] + 3);
            });
            if (selected.empty()) continue;
            DrawArrayLists own = *arrays;
            own.owner = nullptr;  // a list of its own, read from memory
            own.source = nullptr;
            own.dropped = 0;
            own.triangleIndices = selected.data();
            own.triangleIndexCount = static_cast<int32_t>(selected.size());
            drawer->ApplyMaterial(groupMaterials[g]);
            drawer->DrawMesh(&own, DRAW_TRIANGLES, 0, own.triangleIndexCount);
        }
    }
    drawer->SetPolygonOffset(oldOffset);
    if (theMeshDrawFlags.pointsShown) {
        drawer->SetPointSize(theDrawers.markSize);
        // Drawn for keeping, the markers mark the pixels they win, and what
        // follows in the view unmarks those it takes from them: the
        // selection's markers drawn over the kept picture show only there.
        const bool marked = theMeshDrawFlags.MarkersMarked() &&
                            drawer->SetMarkerMarks(Draw3D::MarkerMarks::markWinners);
        drawer->DrawMesh(arrays, DRAW_POINTS, 0, pointCount);
        if (marked) drawer->SetMarkerMarks(Draw3D::MarkerMarks::unmarkWinners);
    }
}

Material* MeshDrawArrays::ActiveFaceMaterial()
{
    return theGuiOptions.transparentFaces ? theMeshArrayMaterials.activeTransparent
                                          : theMeshMaterialDefaults.activeFaces;
}

void MeshDrawArrays::DrawSelectedFill(Draw3D* drawer, const DrawArrayLists* arrays, int selectedEnd)
{
    if (selectedEnd <= 0) return;
    const MeshArrayMaterials& built = theMeshArrayMaterials;
    const bool seeThrough = theGuiOptions.transparentFaces;
    // Back faces of the selection in one colour, front faces in the other.
    drawer->SetCullFace(false);
    drawer->SetTextureUnitMode(0);
    drawer->SetupLighting(2);
    drawer->SetMaterialBoth(nullptr);
    drawer->CullFrontOneSided();
    drawer->ApplyMaterial(seeThrough ? built.blueTransparent : built.unlitBlue);
    if (arrays) drawer->DrawMesh(arrays, DRAW_TRIANGLES, 0, 3 * selectedEnd);
    drawer->SetCullFace(false);
    drawer->ApplyMaterial(seeThrough ? built.yellowTransparent : built.unlitYellow);
    if (arrays) drawer->DrawMesh(arrays, DRAW_TRIANGLES, 0, 3 * selectedEnd);
    drawer->SetCullFace(true);
}


void MeshDrawArrays::DrawHighlight(Draw3D* drawer, const MeshElementList& lit)
{
    if (!drawer || !mesh) return;
    // Lists of their own: the copied positions are those the whole display
    // drew, so every fragment lands where it did and at the same depth.
    std::vector<Point3> at, normalsAt;
    std::vector<uint32_t> colours;
    std::vector<int32_t> order;
    auto lists = [&] { return CopiedLists(at, normalsAt, colours, order); };
    // A point's own vertex sits at the point.
    auto take = [&](int32_t point) {
        order.push_back(static_cast<int32_t>(at.size()));
        at.push_back(positions.empty() ? mesh->points[point] : positions[size_t(point)]);
        colours.push_back(kMeshOrange);
    };
    auto clear = [&] {
        at.clear(), normalsAt.clear(), colours.clear(), order.clear();
    };

    for (int32_t e : lit.edges) {
        // The edge's points' own vertices, as its line joins them.
        if (e < 1 || e >= lineCount || e >= mesh->edgeCount) continue;
        const int32_t i = mesh->edges[e].p, j = mesh->edges[e].q;
        if (i < 0 || j < 0 || i >= builtPoints || j >= builtPoints || i >= positionCount || j >= positionCount ||
            i >= mesh->pointCount || j >= mesh->pointCount)
            continue;
        take(i);
        take(j);
    }
    if (!order.empty()) {
        const DrawArrayLists own = lists();
        drawer->DrawMesh(&own, DRAW_LINES, 0, own.lineIndexCount);
    }

    const bool oldOffset = drawer->SetPolygonOffset(true);
    if (!lit.faces.empty() && triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces) {
        clear();
        ForEachTriangleFan([&](int t, int f, int j) {
            if (std::find(lit.faces.begin(), lit.faces.end(), f) == lit.faces.end()) return;
            for (int k = 0; k < 3; k++) {
                Point3 position, normal;
                VertexOfCorner(t, k, f, j, position, normal);
                order.push_back(static_cast<int32_t>(at.size()));
                at.push_back(position);
                normalsAt.push_back(normal);
                colours.push_back(kMeshOrange);
            }
        });
        // The state the selection's fill leaves behind, without drawing it
        // again (drawn apart, the selection is in no group of its own).
        int selectedEnd = rangeEnds.empty() ? 0 : rangeEnds[0];
        if (selectionLeftOut)
            for (int f = 0; f < mesh->faceCount && selectedEnd == 0; f++)
                if ((mesh->faces[f].flags & (FACE_SELECTED | FACE_HIGHLIGHT)) == FACE_SELECTED) selectedEnd = 1;
        DrawSelectedFill(drawer, nullptr, selectedEnd);
        if (!order.empty()) {
            drawer->ApplyMaterial(ActiveFaceMaterial());
            const DrawArrayLists own = lists();
            drawer->DrawMesh(&own, DRAW_TRIANGLES, 0, own.triangleIndexCount);
        }
    }
    drawer->SetPolygonOffset(oldOffset);

    if (theMeshDrawFlags.pointsShown && !lit.points.empty()) {
        clear();
        for (int32_t p : lit.points)
            if (p >= 0 && p < builtPoints && p < positionCount && p < mesh->pointCount) take(p);
        drawer->SetPointSize(theDrawers.markSize);
        const DrawArrayLists own = lists();
        drawer->DrawMesh(&own, DRAW_POINTS, 0, own.pointIndexCount);
    }
}

void MeshDrawArrays::DrawGroup(Draw3D* drawer, bool override, int group)
{
    if (!drawer || group < 0 || group >= materialRangeCount) return;
    Material* material = override && group >= 2 && theMeshDisplayMaterials.clay ? theMeshDisplayMaterials.clay
                                                                                : groupMaterials[group];
    const int from = 3 * (group >= 1 ? rangeEnds[group - 1] : 0);
    const int to = 3 * rangeEnds[group];
    if (to <= from) return;
    DrawTriangles(drawer, material, Lists(), from, to);
}

void MeshDrawArrays::DrawTriangles(Draw3D* drawer, Material* material, const DrawArrayLists* arrays, int from,
                                   int to)
{
    const bool twoSided = material && material->hasBack;
    bool old = false;
    if (twoSided) old = drawer->SetShaderPrograms(false);
    drawer->ApplyMaterial(material);
    drawer->DrawMesh(arrays, DRAW_TRIANGLES, from, to);
    if (twoSided) drawer->SetShaderPrograms(old);
}

void MeshDrawArrays::DrawPass(Draw3D* drawer, bool override, int pass, bool edgeMode, bool highlightAll)
{
    if (!drawer || pass < 0 || pass > 30) return;
    Refresh(edgeMode, highlightAll);
    for (int g = 0; g < materialRangeCount; g++) {
        const Material* material = groupMaterials[g];
        int mask = 1;
        if (material) mask = drawer->IsSoftDrawer() ? material->passMaskB : material->passMaskA;
        if (mask & (1 << pass)) DrawGroup(drawer, override, g);
    }
}
