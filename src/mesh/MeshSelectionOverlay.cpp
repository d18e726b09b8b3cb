// The selection drawn apart from the draw cache: the lines, faces and
// markers of the selected and lit elements, taken from the cache's lists.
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
// --- The selection drawn apart -----------------------------------------------------------

void MeshSelectionOverlay::Part::Take(const MeshDrawArrays& cache, int32_t position, uint32_t colour,
                                      bool withNormal)
{
    order.push_back(static_cast<int32_t>(at.size()));
    at.push_back(cache.positions[size_t(position)]);
    colours.push_back(colour);
    if (withNormal)
        normals.push_back(position < cache.vertexCount && size_t(position) < cache.normals.size()
                              ? cache.normals[size_t(position)]
                              : Point3{});
}

void MeshSelectionOverlay::Part::TakeAt(const Point3& position, uint32_t colour)
{
    order.push_back(static_cast<int32_t>(at.size()));
    at.push_back(position);
    colours.push_back(colour);
}

DrawArrayLists MeshSelectionOverlay::Part::Lists() const
{
    // Read from memory: the copied positions are those the whole display
    // drew, so every fragment lands where it did and at the same depth.
    return CopiedLists(at, normals, colours, order);
}

void MeshSelectionOverlay::Reset(bool shadedDisplay)
{
    for (Part* part : {&faces, &lines, &points}) *part = Part{};
    markerViews.clear();
    markerViewsMade.clear();
    source = nullptr;
    lastSelectedPoint = -1;
    shaded = shadedDisplay;
    pointsLeftOut = 0;
    hover = false;
}

void MeshSelectionOverlay::Build(MeshDrawArrays& cache, uint32_t frame)
{
    Reset(false);
    if (!cache.mesh || cache.normalLines || frame == 0 || cache.selectionApartDrawn != frame) return;
    source = &cache;
    // Read below: the positions (points, lines and faces), the normals and
    // the triangles (faces, made again only when some face is selected).
    const SimpleSolid& m = *cache.mesh;
    bool anyFace = false;
    if (cache.triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces)
        for (int f = 0; f < m.faceCount && !anyFace; f++) anyFace = (m.faces[f].flags & FACE_SELECTED) != 0;
    cache.RestoreLists(kPositionList | (anyFace ? kNormalList | kTriangleList : 0u));
    const int pointTotal = std::min({std::max(cache.builtPoints, 0), cache.positionCount, m.pointCount});
    std::vector<uint8_t> touched(size_t(pointTotal), 0);


    // The selection's fill, in the triangles' order. The hover highlight is
    // left to its own overlay, drawn over this one, so that this one stays
    // right while the pointer moves.
    if (anyFace) {
        cache.ForEachTriangleFace([&](int t, int f) {
            if (f < 0 || f >= m.faceCount || !(m.faces[f].flags & FACE_SELECTED)) return;
            for (int k = 0; k < 3; k++) faces.Take(cache, cache.triangleIndices[size_t(t) * 3 + k], 0, true);
        });
    }

    // Lines: those whose colour the selection changes, and every line that
    // shares a point with them, backwards.
    const int lineTotal = std::min(cache.lineCount, m.edgeCount);
    auto colourOf = [&](int e, uint32_t leftOut) {
        return cache.apartHighlightAll ? kMeshOrange
                                       : m.GetEdgeDrawColour(e, cache.apartEdgeMode, leftOut | EDGE_HIGHLIGHT);
    };
    auto ends = [&](int e, int32_t& i, int32_t& j) {
        i = m.edges[e].p, j = m.edges[e].q;
        return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal;
    };
    std::vector<uint8_t> recoloured(size_t(std::max(lineTotal, 0)), 0);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j) || colourOf(e, 0) == colourOf(e, EDGE_SELECTED)) continue;
        recoloured[size_t(e)] = 1;
        touched[size_t(i)] = touched[size_t(j)] = 1;
    }
    for (int e = lineTotal - 1; e >= 1; e--) {
        int32_t i, j;
        if (!ends(e, i, j) || !(recoloured[size_t(e)] || touched[size_t(i)] || touched[size_t(j)])) continue;
        const uint32_t colour = colourOf(e, 0);
        lines.Take(cache, i, colour, false);
        lines.Take(cache, j, colour, false);
    }

    // The selected points, whose markers the views were drawn without.
    if (cache.pointCount > 0) {
        const int markerTotal = std::min(pointTotal, cache.pointCount);
        for (int p = 0; p < markerTotal; p++)
            if (m.pointFlags[p] & SP_SELECTED) {
                points.Take(cache, p, kMeshWhite, false);
                lastSelectedPoint = p;
            }
    }
}

template <typename Ends, typename Recoloured, typename LineColour, typename Take>
void MeshSelectionOverlay::TakeLines(int lineTotal, int pointTotal, std::vector<uint8_t>& touched, Ends&& ends,
                                     Recoloured&& recoloured, LineColour&& lineColour, Take&& take)
{
    // The recoloured lines, and every line that shares a point with them or
    // with a face taken, backwards, so that where they meet the earliest
    // keeps the pixel, as in the display.
    std::vector<uint8_t> redrawn(size_t(std::max(lineTotal, 0)), 0);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j) || !recoloured(e)) continue;
        redrawn[size_t(e)] = 1;
        touched[size_t(i)] = touched[size_t(j)] = 1;
    }
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (ends(e, i, j) && (touched[size_t(i)] || touched[size_t(j)])) redrawn[size_t(e)] = 1;
    }
    // At its far end a redrawn line may take the pixel it shares at one
    // depth with the other lines there (the display gives it to the
    // earliest that covers it; a line seen end-on covers none). Where
    // those lines show in more than one colour, every one of them is
    // redrawn, backwards, and so on from their own far ends.
    std::vector<uint8_t> settled(touched), colours(size_t(pointTotal), 0);
    std::vector<uint32_t> colourAt(size_t(pointTotal), 0);
    std::vector<int32_t> farEnds;
    for (bool grown = true; grown;) {
        grown = false;
        farEnds.clear();
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (!redrawn[size_t(e)] || !ends(e, i, j)) continue;
            for (int32_t p : {i, j})
                if (!settled[size_t(p)]) {
                    settled[size_t(p)] = 1;
                    colours[size_t(p)] = 1;  // none seen yet
                    farEnds.push_back(p);
                }
        }
        if (farEnds.empty()) break;
        // 1 no line seen, 2 one colour, 3 more than one.
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (!ends(e, i, j)) continue;
            for (int32_t p : {i, j}) {
                uint8_t& seen = colours[size_t(p)];
                if (seen == 0 || seen == 3) continue;
                const uint32_t colour = lineColour(e);
                if (seen == 1) {
                    seen = 2;
                    colourAt[size_t(p)] = colour;
                } else if (colourAt[size_t(p)] != colour) {
                    seen = 3;
                }
            }
        }
        for (int32_t p : farEnds) {
            if (colours[size_t(p)] == 3) {
                touched[size_t(p)] = 1;
                grown = true;
            }
            colours[size_t(p)] = 0;
        }
        if (!grown) break;
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (ends(e, i, j) && (touched[size_t(i)] || touched[size_t(j)])) redrawn[size_t(e)] = 1;
        }
    }
    for (int e = lineTotal - 1; e >= 1; e--) {
        int32_t i, j;
        if (!ends(e, i, j) || !redrawn[size_t(e)]) continue;
        take(i, j, lineColour(e));
    }
}

template <typename IsFace, typename Recoloured, typename LineColour, typename IsPoint>
void MeshSelectionOverlay::TakeShaded(MeshDrawArrays& cache, bool outline, bool markers, IsFace&& isFace,
                                      Recoloured&& recoloured, LineColour&& lineColour, IsPoint&& isPoint)
{
    const SimpleSolid& m = *cache.mesh;
    const int pointTotal = std::min(std::max(cache.builtPoints, 0), m.pointCount);
    std::vector<uint8_t> touched(size_t(pointTotal), 0);

    // The faces' triangles, each with the position and normal the display
    // drew it with (read from the mesh where the arrays dropped them), taken
    // last to first: over the kept depth the last drawn of equal depth keeps
    // the pixel, in the display the first.
    bool anyFace = false;
    for (int f = 0; f < m.faceCount && !anyFace; f++) anyFace = isFace(f);
    if (anyFace && cache.triangleCount > 0) {
        std::vector<int32_t> taken;
        cache.ForEachTriangleFan([&](int t, int f, int j) {
            if (f < 0 || f >= m.faceCount || !isFace(f)) return;
            for (int k = 0; k < 3; k++) {
                Point3 position, normal;
                cache.VertexOfCorner(t, k, f, j, position, normal);
                faces.at.push_back(position);
                faces.normals.push_back(normal);
                faces.colours.push_back(0);
            }
            taken.push_back(f);
        });
        for (size_t t = taken.size(); t-- > 0;)
            for (int k = 0; k < 3; k++) faces.order.push_back(static_cast<int32_t>(t * 3 + k));
        // The lines at their corners may lose pixels to them at one depth.
        for (int f : taken)
            for (int k = 0; k < m.faces[f].edgeCount; k++) {
                const int p = m.GetFacePoint(f, k);
                if (p >= 0 && p < pointTotal) touched[size_t(p)] = 1;
            }
    }

    if (outline) {
        auto ends = [&](int e, int32_t& i, int32_t& j) {
            i = m.edges[e].p, j = m.edges[e].q;
            return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal && !(m.edges[e].flags & EDGE_HIDDEN);
        };
        TakeLines(m.edgeCount, pointTotal, touched, ends, recoloured, lineColour,
                  [&](int32_t i, int32_t j, uint32_t colour) {
                      lines.TakeAt(m.points[i], colour);
                      lines.TakeAt(m.points[j], colour);
                  });
    }

    // The points whose markers the views were drawn without.
    if (markers) {
        for (int p = 0; p < pointTotal; p++)
            if (isPoint(p)) {
                points.TakeAt(m.points[p], kPointColours[m.pointFlags[p] & 7 & ~pointsLeftOut]);
                lastSelectedPoint = p;
            }
    }
}

void MeshSelectionOverlay::BuildShaded(MeshDrawArrays& cache, uint32_t frame, bool outline, bool markers,
                                       bool hoverLeftOut)
{
    Reset(true);
    if (!cache.mesh || cache.normalLines || frame == 0 || cache.selectionApartShaded != frame) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    // What the hover highlight shows in the kept picture: the faces under
    // the pointer in their own colour, the lines and markers in orange; or
    // nothing, drawn apart.
    const uint32_t litFaces = hoverLeftOut ? 0u : FACE_HIGHLIGHT;
    const uint32_t unlitEdges = hoverLeftOut ? ~EDGE_HIGHLIGHT : ~0u;
    pointsLeftOut = hoverLeftOut ? SP_HIGHLIGHT : 0;
    TakeShaded(
        cache, outline, markers,
        [&](int f) { return (m.faces[f].flags & (FACE_SELECTED | litFaces)) == FACE_SELECTED; },
        [&](int e) {
            const uint32_t flags = m.edges[e].flags & unlitEdges;
            return OutlineEdgeColour(flags) != OutlineEdgeColour(flags & ~EDGE_SELECTED);
        },
        [&](int e) { return OutlineEdgeColour(m.edges[e].flags & unlitEdges); },
        [&](int p) { return (m.pointFlags[p] & SP_SELECTED) != 0; });
}

void MeshSelectionOverlay::BuildShadedHover(MeshDrawArrays& cache, const MeshElementList& lit, bool outline,
                                            bool markers)
{
    Reset(true);
    hover = true;
    if (!cache.mesh || cache.normalLines) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    auto listed = [](const std::vector<int32_t>& list, int element) {
        return std::find(list.begin(), list.end(), element) != list.end();
    };
    // Faces are looked up once each; the lists hold one element and its
    // mirror twin at most.
    TakeShaded(
        cache, outline && !(lit.edges.empty() && lit.faces.empty()), markers && !lit.points.empty(),
        [&](int f) { return listed(lit.faces, f); }, [&](int e) { return listed(lit.edges, e); },
        [&](int e) { return OutlineEdgeColour(m.edges[e].flags); }, [&](int p) { return listed(lit.points, p); });
}

void MeshSelectionOverlay::BuildWireHover(MeshDrawArrays& cache, const MeshElementList& lit)
{
    Reset(false);
    hover = true;
    if (!cache.mesh || cache.normalLines) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    if (lit.edges.empty() && lit.points.empty()) return;
    cache.RestoreLists(kPositionList);
    const int pointTotal = std::min({std::max(cache.builtPoints, 0), cache.positionCount, m.pointCount});
    // The lines in the colours the display gives them now (the points lit
    // with an edge take their lines along).
    if (!lit.edges.empty()) TakeLitWireLines(cache, lit.edges, std::min(cache.lineCount, m.edgeCount), pointTotal);
    if (cache.pointCount > 0) {
        // In the display's order: the lists hold a point and its mirror twin.
        std::vector<int32_t> litPoints(lit.points);
        std::sort(litPoints.begin(), litPoints.end());
        litPoints.erase(std::unique(litPoints.begin(), litPoints.end()), litPoints.end());
        const int markerTotal = std::min(pointTotal, cache.pointCount);
        for (int32_t p : litPoints)
            if (p >= 0 && p < markerTotal) {
                points.Take(cache, p, kMeshOrange, false);
                lastSelectedPoint = p;
            }
    }
}

void MeshSelectionOverlay::TakeLitWireLines(MeshDrawArrays& cache, const std::vector<int32_t>& lit, int lineTotal,
                                            int pointTotal)
{
    const SimpleSolid& m = *cache.mesh;
    cache.MakePointLines(lineTotal, pointTotal);
    lineTotal = cache.pointLinesLines, pointTotal = cache.pointLinesPoints;
    auto ends = [&](int e, int32_t& i, int32_t& j) {
        if (e < 1 || e >= lineTotal) return false;
        i = m.edges[e].p, j = m.edges[e].q;
        return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal;
    };
    auto lineColour = [&](int e) { return m.GetEdgeDrawColour(e, m.drawSelected != 0); };
    // As TakeLines does over every line, here over the lines at the points
    // reached: the lit lines, every line at their ends, and where a redrawn
    // line's far end meets lines of more than one colour, every line there,
    // and so on from their own far ends.
    std::vector<uint8_t> pointState(size_t(pointTotal), 0);  // 1 touched, 2 far end settled
    std::vector<uint8_t> redrawnMark(size_t(std::max(lineTotal, 0)), 0);
    std::vector<int32_t> redrawn, touched;
    auto redraw = [&](int e) {
        if (redrawnMark[size_t(e)]) return;
        redrawnMark[size_t(e)] = 1;
        redrawn.push_back(e);
    };
    auto touch = [&](int32_t p) {
        if (pointState[size_t(p)] == 1) return;
        pointState[size_t(p)] = 1;
        touched.push_back(p);
    };
    for (int e : lit) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        redraw(e);
        touch(i);
        touch(j);
    }
    size_t touchedDone = 0, redrawnDone = 0;
    for (;;) {
        // Every line at the points touched since the last round.
        for (; touchedDone < touched.size(); touchedDone++) {
            const int32_t p = touched[touchedDone];
            for (int32_t k = cache.pointLineStarts[size_t(p)]; k < cache.pointLineStarts[size_t(p) + 1]; k++)
                redraw(cache.pointLines[size_t(k)]);
        }
        // The far ends of the lines redrawn since: touched where the lines
        // there show in more than one colour.
        bool grown = false;
        for (; redrawnDone < redrawn.size(); redrawnDone++) {
            int32_t i, j;
            if (!ends(redrawn[redrawnDone], i, j)) continue;
            for (int32_t p : {i, j}) {
                if (pointState[size_t(p)] != 0) continue;
                pointState[size_t(p)] = 2;
                const int32_t from = cache.pointLineStarts[size_t(p)], to = cache.pointLineStarts[size_t(p) + 1];
                bool mixed = false;
                for (int32_t k = from + 1; k < to && !mixed; k++)
                    mixed = lineColour(cache.pointLines[size_t(k)]) != lineColour(cache.pointLines[size_t(from)]);
                if (mixed) {
                    pointState[size_t(p)] = 1;
                    touched.push_back(p);
                    grown = true;
                }
            }
        }
        if (!grown) break;
    }
    // Backwards, so that where they meet the earliest keeps the pixel.
    std::sort(redrawn.begin(), redrawn.end(), std::greater<int32_t>());
    for (int e : redrawn) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        const uint32_t colour = lineColour(e);
        lines.Take(cache, i, colour, false);
        lines.Take(cache, j, colour, false);
    }
}

namespace {

// Window positions as the drawer's current matrices and viewport place them
// (the driver's own arithmetic may differ by a little: the cells' margin
// takes that in).
struct WindowMap {
    Float4x4 toClip;
    FrameView view;
    double width = 0.0, height = 0.0;
    explicit WindowMap(Draw3D* drawer)
    {
        Float4x4 modelView, projection;
        drawer->GetModelViewMatrix(modelView.m);
        drawer->GetProjectionMatrix(projection.m);
        toClip = Float4x4::Multiply(modelView, projection);
        view = drawer->GetState().frameView;
        width = view.x1 - view.x0, height = view.y1 - view.y0;
    }
    bool At(const Point3& p, double& x, double& y) const
    {
        const float* c = toClip.m;
        const double w = double(c[3]) * p.x + double(c[7]) * p.y + double(c[11]) * p.z + c[15];
        if (!(w > 0.0)) return false;  // clipped: not drawn
        x = view.x0 + ((double(c[0]) * p.x + double(c[4]) * p.y + double(c[8]) * p.z + c[12]) / w + 1.0) * 0.5 * width;
        y = view.y0 + ((double(c[1]) * p.x + double(c[5]) * p.y + double(c[9]) * p.z + c[13]) / w + 1.0) * 0.5 * height;
        return std::isfinite(x) && std::isfinite(y);
    }
};

} // namespace

void MeshSelectionOverlay::MarkerCells::Begin(Draw3D* drawer)
{
    const FrameView frame = drawer->GetState().frameView;
    x0 = frame.x0, y0 = frame.y0;
    const double width = frame.x1 - frame.x0, height = frame.y1 - frame.y0;
    reach = std::ceil(double(theDrawers.markSize)) + 2.0;
    columns = std::max(int(std::ceil((width + 2.0 * reach) / reach)) + 1, 0);
    rows = std::max(int(std::ceil((height + 2.0 * reach) / reach)) + 1, 0);
    near.assign(size_t(columns) * size_t(rows), 0);
    any = false;
}

bool MeshSelectionOverlay::MarkerCells::CellOf(double x, double y, int& i, int& j) const
{
    const double ci = std::floor((x - x0 + reach) / reach), cj = std::floor((y - y0 + reach) / reach);
    if (ci < 0.0 || cj < 0.0 || ci >= columns || cj >= rows) return false;
    i = int(ci), j = int(cj);
    return true;
}

void MeshSelectionOverlay::MarkSelectedCells(Draw3D* drawer, MarkerCells& cells) const
{
    if (!drawer || points.order.empty() || !source) return;
    const WindowMap map(drawer);
    for (const Point3& p : points.at) {
        double x, y;
        int i, j;
        if (!map.At(p, x, y) || !cells.CellOf(x, y, i, j)) continue;
        for (int b = std::max(j - 1, 0); b <= std::min(j + 1, cells.rows - 1); b++)
            for (int a = std::max(i - 1, 0); a <= std::min(i + 1, cells.columns - 1); a++)
                cells.near[size_t(b) * cells.columns + a] = 1;
        cells.any = true;
    }
}

void MeshSelectionOverlay::MakeMarkers(Draw3D* drawer, int view, Part& markers, const MarkerCells& cells, bool all)
{
    MeshDrawArrays& cache = *source;
    if (!cache.mesh) return;
    const SimpleSolid& m = *cache.mesh;
    // A marker drawn after every selected one never keeps a pixel from them.
    const int last = all ? std::min(std::max(cache.builtPoints, 0), m.pointCount) - 1 : lastSelectedPoint;
    if (last < 0 || last >= m.pointCount) return;
    if (!shaded && cache.positions.size() < size_t(last) + 1) cache.RestoreLists(kPositionList);
    if (!shaded && (cache.positions.size() < size_t(last) + 1 || cache.pointColours.size() < size_t(last) + 1))
        return;
    // The shaded display's markers stand at the mesh's points, the wire
    // display's at its arrays' own vertices (the same places).
    auto positionOf = [&](int p) -> const Point3& { return shaded ? m.points[p] : cache.positions[size_t(p)]; };
    const WindowMap map(drawer);
    auto take = [&](int p) {
        const uint8_t flags = m.pointFlags[p];
        const uint32_t colour = shaded                              ? kPointColours[flags & 7 & ~pointsLeftOut]
                                : hover && (flags & SP_HIGHLIGHT) ? kMeshOrange
                                : (flags & SP_SELECTED)           ? kMeshWhite
                                                                  : cache.pointColours[size_t(p)];
        markers.TakeAt(positionOf(p), colour);
    };
    // The hover highlight over the wire display, made again at every step
    // over the same kept picture: the points are sorted into the view's
    // cells once, and only those of the near cells are looked at, in the
    // display's order.
    if (hover && !shaded) {
        const int total = std::min({std::max(cache.builtPoints, 0), m.pointCount, int(cache.positions.size())});
        if (size_t(view) >= cache.viewPointCells.size()) cache.viewPointCells.resize(size_t(view) + 1);
        MeshDrawArrays::PointCells& sorted = cache.viewPointCells[size_t(view)];
        const FrameView& frame = map.view;
        if (std::memcmp(sorted.toClip, map.toClip.m, sizeof(sorted.toClip)) != 0 || sorted.x0 != frame.x0 ||
            sorted.y0 != frame.y0 || sorted.x1 != frame.x1 || sorted.y1 != frame.y1 || sorted.cellX0 != cells.x0 ||
            sorted.cellY0 != cells.y0 || sorted.reach != cells.reach || sorted.columns != cells.columns ||
            sorted.rows != cells.rows || sorted.pointTotal != total || sorted.vertexVersion != cache.vertexVersion) {
            std::memcpy(sorted.toClip, map.toClip.m, sizeof(sorted.toClip));
            sorted.x0 = frame.x0, sorted.y0 = frame.y0, sorted.x1 = frame.x1, sorted.y1 = frame.y1;
            sorted.cellX0 = cells.x0, sorted.cellY0 = cells.y0, sorted.reach = cells.reach;
            sorted.columns = cells.columns, sorted.rows = cells.rows, sorted.pointTotal = total;
            sorted.vertexVersion = cache.vertexVersion;
            // Counted by cell, then filled in point order.
            const size_t cellTotal = size_t(std::max(cells.columns, 0)) * size_t(std::max(cells.rows, 0));
            std::vector<int32_t> cellOf(size_t(total), -1);
            sorted.cellStarts.assign(cellTotal + 1, 0);
            for (int p = 0; p < total; p++) {
                double x, y;
                int i, j;
                if (!map.At(cache.positions[size_t(p)], x, y) || !cells.CellOf(x, y, i, j)) continue;
                cellOf[size_t(p)] = j * cells.columns + i;
                sorted.cellStarts[size_t(cellOf[size_t(p)]) + 1]++;
            }
            for (size_t c = 0; c < cellTotal; c++) sorted.cellStarts[c + 1] += sorted.cellStarts[c];
            sorted.cellPoints.assign(size_t(sorted.cellStarts[cellTotal]), 0);
            std::vector<int32_t> next(sorted.cellStarts.begin(), sorted.cellStarts.end() - 1);
            for (int p = 0; p < total; p++)
                if (cellOf[size_t(p)] >= 0) sorted.cellPoints[size_t(next[size_t(cellOf[size_t(p)])]++)] = p;
        }
        std::vector<int32_t> near;
        const size_t cellTotal = sorted.cellStarts.empty() ? 0 : sorted.cellStarts.size() - 1;
        for (size_t c = 0; c < cellTotal && c < cells.near.size(); c++) {
            if (!cells.near[c]) continue;
            for (int32_t k = sorted.cellStarts[c]; k < sorted.cellStarts[c + 1]; k++) {
                const int32_t p = sorted.cellPoints[size_t(k)];
                if (p > last) break;
                near.push_back(p);
            }
        }
        std::sort(near.begin(), near.end());
        for (int32_t p : near) take(p);
        return;
    }
    for (int p = 0; p <= last; p++) {
        double x, y;
        int i, j;
        if (!map.At(positionOf(p), x, y) || !cells.CellOf(x, y, i, j) || !cells.near[size_t(j) * cells.columns + i])
            continue;
        take(p);
    }
}

void MeshSelectionOverlay::DrawLinesAndFaces(Draw3D* drawer)
{
    if (!drawer) return;
    DrawOutline(drawer);
    if (!faces.order.empty()) {
        const bool oldOffset = drawer->SetPolygonOffset(true);
        const DrawArrayLists own = faces.Lists();
        MeshDrawArrays::DrawSelectedFill(drawer, &own, own.triangleIndexCount / 3);
        drawer->SetPolygonOffset(oldOffset);
    }
}

void MeshSelectionOverlay::DrawShadedFaces(Draw3D* drawer, int pass)
{
    Material* material = hover ? theMeshMaterialDefaults.activeFaces : theMeshMaterialDefaults.selectedFaces;
    int mask = 1;
    if (material) mask = drawer->IsSoftDrawer() ? material->passMaskB : material->passMaskA;
    if (!drawer || faces.order.empty() || pass < 0 || pass >= 30 || !(mask & (1 << pass))) return;
    // Part of the display's surface: where the drawer leaves out the side of
    // a closed surface that cannot show, these faces lose it as well (over
    // the kept depth a face seen from behind would take the pixels it shares
    // at one depth with the face in front).
    DrawArrayLists own = faces.Lists();
    if (source) {
        own.closedSurface = source->closedSurface;
        own.boundsMin = source->boundsMin;
        own.boundsMax = source->boundsMax;
    }
    MeshDrawArrays::DrawTriangles(drawer, material, &own, 0, own.triangleIndexCount);
}

void MeshSelectionOverlay::DrawOutline(Draw3D* drawer)
{
    if (!drawer || lines.order.empty()) return;
    // A line never takes a pixel a marker won in the kept draw: a marker
    // drawn before it won it at equal depth, or one nearer. (A selected
    // face's fill may, being nearer than the marker: the kept draw had no
    // fill there.)
    const bool unmarked = drawer->SetMarkerMarks(Draw3D::MarkerMarks::unmarkedOnly);
    const DrawArrayLists own = lines.Lists();
    drawer->DrawMesh(&own, DRAW_LINES, 0, own.lineIndexCount);
    if (unmarked) drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
}

void MeshSelectionOverlay::DrawMarkers(Draw3D* drawer, int view, const MarkerCells& cells, bool all)
{
    if (!drawer || !source || view < 0 || !cells.any) return;
    if (size_t(view) >= markerViews.size()) {
        markerViews.resize(size_t(view) + 1);
        markerViewsMade.resize(size_t(view) + 1, 0);
    }
    Part& markers = markerViews[size_t(view)];
    if (!markerViewsMade[size_t(view)]) {
        MakeMarkers(drawer, view, markers, cells, all);
        markerViewsMade[size_t(view)] = 1;
    }
    if (markers.order.empty()) return;
    drawer->SetPointSize(theDrawers.markSize);
    const DrawArrayLists own = markers.Lists();
    drawer->DrawMesh(&own, DRAW_POINTS, 0, own.pointIndexCount);
}
