// Closing openings: the smallest open loop at one edge, and every hole bounded
// by selected open edges.
#include "mesh/FillHoles.h"

#include "foundation/Messages.h"

#include <algorithm>
#include <cstdlib>

// Builds faces over openings by searching for closed loops of open edges and passing their points
// to the face builder. FillAtEdge runs FindOpenLoop from one given edge with a rising length
// limit, and takes one loop for each free side of that edge. FillHoles lists the selected open
// edges per point and has FindHoleLoop look for the shortest loop through each point until none is
// left there. Both update their record of edge use after a new face, because the next search
// depends on it.
SimpleSolid::OpenLoop::OpenLoop()
{
    std::fill(std::begin(points), std::end(points), -1);
    std::fill(std::begin(edges), std::end(edges), -1);
    std::fill(std::begin(faces), std::end(faces), -1);
    std::fill(std::begin(previous), std::end(previous), -1);
}

// Depth-first step that returns the loop's length, or 0 for a dead end. The caller fills slot 0
// and starts at depth 1. Edge marks are taken back on a dead end but point marks stay, so one pass
// enters a point at most once and needs cleared marks to begin with.
int SimpleSolid::FindOpenLoop(OpenLoop& loop, const std::vector<int32_t>& faceCounts,
                              const std::vector<int32_t>& firstFaces, int point, int depth, int maxPoints)
{
    if (!ValidPoint(point) || depth > OpenLoop::kMaxPoints) return 0;
    loop.points[depth] = point;
    pointFlags[point] |= SP_MARK;
    const int start = loop.points[0];
    for (int i = loop.openStart[point]; i < loop.openStart[point + 1]; i++) {
        const int e = loop.openEdges[i];
        // The edge lists date from the start of the fill, so the current count is tested here: an
        // edge closed by the first side's face is passed over on the second side.
        if (faceCounts[e] >= 2 || (edges[e].flags & EDGE_MARK)) continue;
        // Two edges of one face would lay the new face over that face.
        bool sameFace = false;
        for (int k = 0; k < depth && firstFaces[e] >= 0 && !sameFace; k++) sameFace = loop.faces[k] == firstFaces[e];
        if (sameFace) continue;
        const int other = edges[e].p == point ? edges[e].q : edges[e].p;
        loop.edges[depth] = e;
        loop.faces[depth] = firstFaces[e];
        if (other == start) {
            if (depth + 1 >= 3) return depth + 1;
            continue;
        }
        // Moving on to other means a loop of at least depth + 2 edges. With a limit of 3, depth 1
        // may still go one point further, while depth 2 can only close.
        if ((pointFlags[other] & SP_MARK) || depth + 2 > maxPoints) continue;
        edges[e].flags |= EDGE_MARK;
        const int length = FindOpenLoop(loop, faceCounts, firstFaces, other, depth + 1, maxPoints);
        if (length > 0) return length;
        edges[e].flags &= ~EDGE_MARK;
    }
    return 0;
}

// Returns the number of sides filled: up to 2 for an edge without a face, up to 1 for an edge with
// one. A mirror image built alongside is not counted.
int SimpleSolid::FillAtEdge(int edge)
{
    if (edge < 1 || edge >= edgeCount) return 0;
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    if (uses[edge] >= 2 || !ValidPoint(edges[edge].p) || !ValidPoint(edges[edge].q)) return 0;

    OpenLoop loop;
    loop.openStart.assign(pointCount + 1, 0);
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] >= 2 || !ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
        loop.openStart[edges[e].p + 1]++;
        loop.openStart[edges[e].q + 1]++;
    }
    // Turns the counts, stored one place up, into start offsets: counts 2, 0, 3 stand as 0, 2, 0,
    // 3 and become 0, 2, 2, 5, so point 2 owns entries 2 to 4.
    for (int i = 0; i < pointCount; i++) loop.openStart[i + 1] += loop.openStart[i];
    loop.openEdges.resize(loop.openStart[pointCount]);
    {
        std::vector<int32_t> fill(loop.openStart.begin(), loop.openStart.end() - 1);
        for (int e = 1; e < edgeCount; e++) {
            if (uses[e] >= 2 || !ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
            loop.openEdges[fill[edges[e].p]++] = e;
            loop.openEdges[fill[edges[e].q]++] = e;
        }
    }

    const int p = edges[edge].p, q = edges[edge].q;
    const int sides = uses[edge] == 0 ? 2 : 1;
    int made = 0;
    for (int side = 0; side < sides; side++) {
        int length = 0;
        // Raising the limit step by step takes a triangle before a four-sided loop. Each pass
        // clears the marks first, as a failed one leaves points marked.
        for (int limit = 3; limit <= OpenLoop::kMaxPoints && length == 0; limit++) {
            ClearPointTempMarks();
            ClearEdgeMarks();
            pointFlags[p] |= SP_MARK;
            // The second side must not find the first loop again.
            for (int k = 2; k <= OpenLoop::kMaxPoints && loop.previous[k] >= 0; k++) SetPointMark(loop.previous[k], true);
            loop.points[0] = p;
            loop.edges[0] = edge;
            loop.faces[0] = first[edge];
            length = FindOpenLoop(loop, uses, first, q, 1, limit);
        }
        if (length == 0) break;

        // Material and normals from the first neighbour; the new face runs
        // along the shared edge against it.
        int corners[OpenLoop::kMaxPoints];
        std::copy(loop.points, loop.points + length, corners);
        int neighbour = -1;
        for (int k = 0; k < length && neighbour < 0; k++) {
            if (loop.faces[k] < 0) continue;
            neighbour = loop.faces[k];
            const int corner = FindCornerOfEdge(neighbour, loop.edges[k]);
            // The neighbour starts this edge at the same point as the loop, so both run the same
            // way and the loop is turned round: with 4, 7, 9 and a neighbour going 4 to 7, the
            // corners become 9, 7, 4, which pass 7 to 4.
            if (GetFacePoint(neighbour, corner) == loop.points[k]) std::reverse(corners, corners + length);
        }
        int material = 0, normal = -1;
        if (neighbour >= 0) {
            material = faces[neighbour].material;
            ComputeFaceNormal(neighbour);
            if (faces[neighbour].flags & FACE_HAS_FACE_NORMAL) normal = faces[neighbour].normalIndex;
        }
        const uint32_t flags = normal >= 0 ? FACE_HAS_NORMALS : 0;
        auto build = [&](const int* points, bool reversed) {
            const int f = OpenFace(material, flags);
            for (int k = 0; k < length; k++) {
                theFaceBuilder.currentNormal = std::max(normal, 0);
                VertexN(points[reversed ? length - 1 - k : k]);
            }
            CloseFace();
            return f;
        };
        const int face = build(corners, false);
        std::vector<int32_t> newFaces{face};
        if (mirrored) {
            int mirrors[OpenLoop::kMaxPoints];
            bool ownMirror = true, complete = true;
            for (int k = 0; k < length; k++) {
                mirrors[k] = GetMirrorPoint(corners[k]);
                complete = complete && mirrors[k] >= 0;
                ownMirror = ownMirror && std::find(corners, corners + length, mirrors[k]) != corners + length;
            }
            // A loop across the mirror plane is its own image.
            if (ownMirror || !complete) {
                SetMirrorFacePair(face, face);
            } else {
                const int image = build(mirrors, true);
                SetMirrorFacePair(face, image);
                newFaces.push_back(image);
            }
        }
        made++;

        // Slots 0 and 1 are p and q, which both sides share; the marking above starts at slot 2
        // and ends at the first -1, hence the filled tail.
        std::copy(loop.points, loop.points + length, loop.previous);
        std::fill(loop.previous + length, std::end(loop.previous), -1);
        if (static_cast<int>(uses.size()) < edgeCount) {
            first.resize(edgeCount, -1);
            second.resize(edgeCount, -1);
            uses.resize(edgeCount, 0);
        }
        for (int f : newFaces) {
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int e = EdgeIndex(FaceEdgeAt(f, k));
                if (e == 0) continue;
                if (first[e] < 0)
                    first[e] = f;
                else
                    second[e] = f;
                uses[e]++;
            }
        }
    }

    ClearPointTempMarks();
    ClearEdgeMarks();
    InvalidateGeometry();
    MarkFaceDisplay();
    CheckConsistency();
    return made;
}

// ---- Holes bounded by selected open edges ----

void SimpleSolid::FindHoleLoop(HoleSearch& search, int start, int point, int depth)
{
    // A path at this depth closes with at least depth + 1 edges, so it is dropped once it can't
    // beat the best: with a best of 4, depth 4 could give no less than 5.
    if (depth >= search.bestLength || depth > HoleSearch::kLongest) return;
    search.loop[depth] = point;
    for (int i = search.heads[point]; i >= 0; i = search.entries[i].next) {
        const int e = search.entries[i].edge;
        const int other = edges[e].p == point ? edges[e].q : edges[e].p;
        const int face = search.firstFaces[e];
        // At most one edge of any existing face in a loop.
        bool skip = false;
        for (int j = 0; j < depth && face >= 0 && !skip; j++) skip = search.marks[search.loop[j]] == face;
        if (skip) continue;
        if (other == start) {
            if (depth + 1 >= 3 && depth + 1 < search.bestLength) {
                search.bestLength = depth + 1;
                std::copy(search.loop, search.loop + depth + 1, search.best);
            }
            continue;
        }
        if (search.marks[other] != HoleSearch::kOffPath) continue;
        // The mark does two jobs: any value but kOffPath keeps the path from crossing itself, and
        // the face lets deeper steps refuse a second edge of it. It is taken back afterwards so
        // that other routes may use the point.
        search.marks[point] = face;
        FindHoleLoop(search, start, other, depth + 1);
        search.marks[point] = HoleSearch::kOffPath;
    }
}

void SimpleSolid::FillHoles()
{
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);

    HoleSearch search;
    search.heads.assign(pointCount, -1);
    search.marks.assign(pointCount, HoleSearch::kOffPath);
    search.firstFaces.assign(std::max(edgeCount, 0), -1);
    bool any = false;
    for (int e = 1; e < edgeCount; e++) {
        const uint32_t kind = (edges[e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT;
        if (!(edges[e].flags & EDGE_SELECTED) || (kind != EDGE_KIND_BORDER && kind != EDGE_KIND_UNUSED)) continue;
        if (!ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
        // The kinds date from the last normal computation; an edge that has
        // since got a second face is no longer open.
        if (uses[e] > 1) {
            ShowMessage("Bad faceCount[ii]");
            continue;
        }
        any = true;
        search.firstFaces[e] = first[e];
        for (int end : {edges[e].p, edges[e].q}) {
            search.entries.push_back(HoleSearch::Entry{search.heads[end], e});
            search.heads[end] = static_cast<int32_t>(search.entries.size()) - 1;
        }
    }
    if (!any) return;

    auto unlink = [&search](int point, int e) {
        // Walks by the address of each link, so removing the first entry needs no case of its own.
        // The addresses hold because entries no longer grows.
        for (int* at = &search.heads[point]; *at >= 0; at = &search.entries[*at].next) {
            if (search.entries[*at].edge != e) continue;
            *at = search.entries[*at].next;
            return true;
        }
        return false;
    };
    auto listed = [&search](int point, int e) {
        for (int i = search.heads[point]; i >= 0; i = search.entries[i].next)
            if (search.entries[i].edge == e) return true;
        return false;
    };

    std::vector<int32_t> newFaces;
    for (int v = 0; v < static_cast<int>(search.heads.size()); v++) {
        // Several holes can meet at one point, so the search repeats until the list is empty or no
        // loop of at most 12 corners is found.
        while (search.heads[v] >= 0) {
            search.bestLength = HoleSearch::kLongest + 1;
            FindHoleLoop(search, v, v, 0);
            if (search.bestLength > HoleSearch::kLongest) break;

            const int n = search.bestLength;
            const int face = OpenFace(0, 0);
            for (int k = 0; k < n; k++) VertexN(search.best[k]);
            CloseFace();
            SelectFace(face);
            newFaces.push_back(face);

            for (int k = 0; k < n; k++) {
                const int a = search.best[k], b = search.best[(k + 1) % n];
                const int e = FindEdge(a, b);
                if (e == 0 || !listed(a, e) || !listed(b, e)) {
                    ShowMessage("Can't find p or q");
                    continue;
                }
                const uint32_t kind = (edges[e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT;
                // An edge on no face becomes a border and stays listed for one more loop; a border
                // has now got its second face, so it becomes hard and leaves both lists.
                const uint32_t newKind = kind == EDGE_KIND_UNUSED ? EDGE_KIND_BORDER : EDGE_KIND_HARD;
                edges[e].flags = (edges[e].flags & ~EDGE_KIND) | (newKind << EDGE_KIND_SHIFT);
                if (newKind == EDGE_KIND_BORDER) {
                    // Recording the new face keeps the same outline from being filled again: the
                    // three edges of a filled wire triangle now share a face, and a loop may use
                    // only one of them.
                    search.firstFaces[e] = face;
                } else {
                    unlink(a, e);
                    unlink(b, e);
                }
            }
        }
    }

    // Pairing waits until the search is over, since the image of a hole may be filled later than
    // the hole itself.
    if (mirrored && !newFaces.empty()) PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));
    InvalidateGeometry();
    MarkFaceDisplay();
}
