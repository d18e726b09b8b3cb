// Loop and ring selection. The walks keep their own stack of edges still to
// visit, so a long loop around a large mesh cannot exhaust the call stack.
#include "mesh/LoopSelection.h"

#include <cstdlib>

void QuadWalkTables::Build(const SimpleSolid& mesh)
{
    pointFaces = mesh.BuildPointFaceLists();
    mesh.BuildEdgeFaceTable(first, second, uses);
}

int QuadWalkTables::PointFaceCount(int point) const
{
    if (point < 0 || point >= static_cast<int>(pointFaces.size()) || pointFaces[point].face < 0) return 0;
    int count = 0;
    for (int r = point; r >= 0; r = pointFaces[r].next) count++;
    return count;
}

bool QuadWalkTables::HasTwoFaces(int edge) const
{
    return edge > 0 && edge < static_cast<int>(uses.size()) && uses[edge] == 2 && first[edge] >= 0 && second[edge] >= 0;
}

namespace {

// Marks e and selects it with its end points unless it was selected already;
// 1 when it was newly selected. False (and nothing done) when e was marked.
bool VisitEdge(SimpleSolid& mesh, int e, int& selected)
{
    SSEdge& edge = mesh.edges[e];
    if (edge.flags & EDGE_MARK) return false;
    edge.flags |= EDGE_MARK;
    if (!(edge.flags & EDGE_SELECTED)) {
        mesh.SelectEdgeRecord(edge);
        selected++;
    }
    return true;
}

template <class Step>
int Walk(SimpleSolid& mesh, int edge, Step&& step)
{
    const int start = std::abs(edge);
    if (start < 1 || start >= mesh.edgeCount) return 0;
    int selected = 0;
    std::vector<int32_t> pending{start};
    while (!pending.empty()) {
        const int e = pending.back();
        pending.pop_back();
        if (!VisitEdge(mesh, e, selected)) continue;
        // Pushed in reverse so the first continuation is walked first.
        int32_t next[2] = {0, 0};
        step(e, next);
        for (int i = 1; i >= 0; i--)
            if (next[i] > 0 && next[i] < mesh.edgeCount) pending.push_back(next[i]);
    }
    if (selected > 0) mesh.MarkEdgeDisplay();
    return selected;
}

template <class WalkFn>
int SelectAlong(SimpleSolid& mesh, WalkFn&& walk)
{
    mesh.BuildEdgeLookup();
    QuadWalkTables tables;
    tables.Build(mesh);
    mesh.ClearEdgeMarks();
    int total = 0;
    for (int e = 1; e < mesh.edgeCount; e++) {
        const uint32_t flags = mesh.edges[e].flags;
        if ((flags & EDGE_SELECTED) && !(flags & EDGE_MARK)) total += walk(e, tables);
    }
    return total;
}

} // namespace

int SimpleSolid::WalkQuadLoop(int edge, const QuadWalkTables& tables)
{
    return Walk(*this, edge, [this, &tables](int e, int32_t next[2]) {
        if (!tables.HasTwoFaces(e)) return;
        const int ends[2] = {edges[e].p, edges[e].q};
        for (int i = 0; i < 2; i++) {
            if (tables.PointFaceCount(ends[i]) != 4) continue;
            int32_t fan[4], crossed[4];
            // Only a closed fan: an open one starts with -1 for its open side.
            if (GetPointFan(ends[i], tables.first, tables.second, tables.uses, tables.first[e], fan, crossed, 4) != 4 ||
                fan[0] < 0)
                continue;
            for (int k = 0; k < 4; k++)
                if (std::abs(crossed[k]) == e) next[i] = std::abs(crossed[(k + 2) % 4]);
        }
    });
}

int SimpleSolid::WalkQuadRing(int edge, const QuadWalkTables& tables)
{
    return Walk(*this, edge, [this, &tables](int e, int32_t next[2]) {
        if (!tables.HasTwoFaces(e)) return;
        const int sides[2] = {tables.first[e], tables.second[e]};
        for (int i = 0; i < 2; i++) {
            const int f = sides[i];
            if (GetFaceEdgeCount(f) != 4) continue;
            const int k = FindCornerOfEdge(f, e);
            if (k >= 0) next[i] = GetFaceEdge(f, (k + 2) % 4);
        }
    });
}

int SimpleSolid::SelectQuadLoop()
{
    return SelectAlong(*this, [this](int e, const QuadWalkTables& t) { return WalkQuadLoop(e, t); });
}

int SimpleSolid::SelectQuadRing()
{
    return SelectAlong(*this, [this](int e, const QuadWalkTables& t) { return WalkQuadRing(e, t); });
}

int SimpleSolid::SelectQuadLoopCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectQuadLoop() : 0;
}

int SimpleSolid::SelectQuadRingCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectQuadRing() : 0;
}
