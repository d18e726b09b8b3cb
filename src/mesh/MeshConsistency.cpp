// The diagnostic check behind "Check &Structures": every index the arrays hold
// must lie inside its array, edges must be stored once each, lower point
// first, faces must be closed chains of at least three edges through distinct
// points, and a mirrored mesh must pair its points and faces.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <tuple>
#include <vector>

// Checks the whole mesh without changing it, shows each problem in a message box and counts them.
// CheckConsistency goes through edges, then faces, then mirror data, so that later steps can rely
// on what earlier ones tested before following an index. ReportProblem formats and shows one
// message. Both depend on the global switch CheckStructures, which the user can turn off from the
// message box while a check is running.
void SimpleSolid::ReportProblem(const char* format, ...)
{
    if (!CheckStructures) return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Cancel silences the rest of the run; the problems are still counted.
    if (AskOKCancel(text) != 1) CheckStructures = false;
}

// Returns the number of problems. 0 also comes back when the switch is off, so it does not by
// itself prove that the mesh was checked. AddMirroredPoint and AddMirroredEdge call this after
// each change, which makes them slow on large meshes while the switch is on.
int SimpleSolid::CheckConsistency() const
{
    if (!CheckStructures) return 0;
    int problems = 0;
    // Counts even when ReportProblem stays silent, so the total is right after the user has
    // cancelled.
    auto report = [&problems](auto... args) {
        ReportProblem(args...);
        problems++;
    };

    // Starts at 1 because slot 0 is the placeholder and joins no points.
    for (int e = 1; e < edgeCount; e++) {
        const SSEdge& edge = edges[e];
        if (!ValidPoint(edge.p) || !ValidPoint(edge.q))
            report("Edge %d:(%d, %d) has bad point (SB 0..%d)", e, edge.p, edge.q, pointCount - 1);
        else if (edge.p > edge.q)
            report("Edge %d:(%d, %d) does not have its lower point first", e, edge.p, edge.q);
    }
    // Two points are joined by one edge at most: edge lookup finds only one.
    if (edgeCount > 2) {
        // Sorting by point pair brings duplicates next to each other, which avoids comparing every
        // edge with every other. Edges 1 and 4 joining points 2 and 5 become (2, 5, 1) and (2, 5,
        // 4), and the second is reported against the first. The lower point is put first here, so
        // an edge stored the wrong way round is still matched.
        std::vector<std::tuple<int, int, int>> joined;
        joined.reserve(static_cast<size_t>(edgeCount));
        for (int e = 1; e < edgeCount; e++)
            joined.emplace_back(std::min(edges[e].p, edges[e].q), std::max(edges[e].p, edges[e].q), e);
        std::sort(joined.begin(), joined.end());
        for (size_t i = 1; i < joined.size(); i++) {
            const auto [p, q, e] = joined[i];
            if (p == std::get<0>(joined[i - 1]) && q == std::get<1>(joined[i - 1]))
                report("Edges %d and %d both join points %d and %d", std::get<2>(joined[i - 1]), e, p, q);
        }
    }

    // Per point the last face seen at it and the corner there, for repeated
    // corners.
    std::vector<std::pair<int, int>> seenAt(static_cast<size_t>(std::max(pointCount, 0)), {-1, 0});
    // Each signed edge must start where the one before it ends, and no point
    // may be a corner twice. One report of each kind per face.
    auto checkChain = [&](int f) {
        // Reads the pool and the edges without range checks, so it may be called only for a face
        // whose run lies in the pool and whose edge indices have all been found valid.
        const SSFace& face = faces[f];
        const int n = face.edgeCount;
        // An edge with a bad point was reported above.
        for (int k = 0; k < n; k++) {
            // The sign is only the direction; the edge itself is stored under the absolute value.
            const SSEdge& edge = edges[std::abs(indexPool[face.faceBase + k])];
            if (!ValidPoint(edge.p) || !ValidPoint(edge.q)) return;
        }
        bool chained = true, distinct = true;
        for (int k = 0; k < n; k++) {
            int start = 0, end = 0, nextStart = 0, nextEnd = 0;
            GetSignedEdgePoints(indexPool[face.faceBase + k], start, end);
            // The wrap makes the last edge meet the first, which closes the chain. For a triangle
            // through points 3, 7 and 9 the edges run 3 to 7, 7 to 9 and 9 to 3, the last being
            // stored as (3, 9) and used with a minus sign.
            GetSignedEdgePoints(indexPool[face.faceBase + (k + 1) % n], nextStart, nextEnd);
            if (chained && end != nextStart) {
                report("Edge %d on face %d ends at point %d, edge %d starts at point %d", k, f, end, (k + 1) % n,
                       nextStart);
                chained = false;
            }
            // The entry names the face that wrote it, so one table serves all faces without being
            // cleared: a value left by another face does not equal f. Only the start of each edge
            // is entered, as its end is the start of the next.
            auto& [face0, corner0] = seenAt[static_cast<size_t>(start)];
            if (face0 == f && distinct) {
                report("Face %d has point %d at corners %d and %d", f, start, corner0, k);
                distinct = false;
            }
            face0 = f;
            corner0 = k;
        }
    };
    // A run must lie wholly inside the pool; entries of a run that does not
    // are shown as -1 rather than read.
    auto runEntry = [this](int base, int n, int k) {
        // The -1 fails the range tests below, so a run outside the pool gives one report for each
        // corner.
        return base >= 0 && base + n <= indexCount ? indexPool[base + k] : -1;
    };
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        const int n = face.edgeCount;
        if (n > 0) {
            if (face.faceBase < 0 || face.faceBase + n > indexCount) {
                report("Face %d has bad faceBase %d (SB 0..%d)", f, face.faceBase, indexCount - 1);
            } else {
                bool edgesValid = true;
                for (int k = 0; k < n; k++) {
                    const int e = indexPool[face.faceBase + k];
                    // With 5 edge slots the valid indices are 1 to 4 and -1 to -4. The 0 is what
                    // FindOrAddEdge gives for a bad point.
                    if (e == 0 || e <= -edgeCount || e >= edgeCount) {
                        report("Edge %d on face %d has bad index %d (SB +- 1..%d)", k, f, e, edgeCount - 1);
                        edgesValid = false;
                    }
                }
                // One bad index is enough to skip the chain test, which would otherwise read
                // outside the edge array.
                if (edgesValid) checkChain(f);
            }
        }
        if (n < 3) report("Face %d has %d corners (SB 3 or more)", f, n);
        if (face.flags & FACE_HAS_NORMALS) {
            for (int k = 0; k < n; k++) {
                const int i = runEntry(face.normalBase, n, k);
                if (i < 0 || i >= normalCount)
                    report("Normal %d on face %d has bad index %d (SB 0..%d)", k, f, i, normalCount - 1);
            }
        }
        if (face.flags & FACE_HAS_TEXCOORDS) {
            for (int k = 0; k < n; k++) {
                const int i = runEntry(face.texCoordBase, n, k);
                if (i < 0 || i >= texCoordCount)
                    report("TexCoord %d on face %d has bad index %d (SB 0..%d)", k, f, i, texCoordCount - 1);
            }
        }
        if (face.flags & FACE_HAS_BINORMALS) {
            for (int k = 0; k < n; k++) {
                // The start of the binormal run is kept in a side table and not in the face
                // record.
                const int i = runEntry(FaceBinormals(f).base, n, k);
                if (i < 0 || i >= binormalCount)
                    report("Binormal %d on face %d has bad index %d (SB 0..%d)", k, f, i, binormalCount - 1);
            }
        }
    }

    // A mesh that is not mirrored must carry no mirror data at all. The pairing tests after this
    // block do not apply to it.
    if (!mirrored) {
        if (mirrorPoints) report("Non-mirror: mirrorPoints != NULL");
        for (int i = 0; i < pointCount; i++)
            if (pointFlags[i] & SP_MIRROR_X) report("Non-mirror: point %d has SP_MIRROR_X set", i);
        for (int f = 0; f < faceCount; f++)
            if (FaceMirror(f) >= 0) report("Non-mirror: face %d has mirrorFace set: %d", f, FaceMirror(f));
        return problems;
    }

    if (!mirrorPoints) {
        report("mirrorPoints == NULL");
    } else {
        for (int i = 0; i < pointCount; i++) {
            // Pairing must work both ways: if point 4 names 5, then 5 must name 4, and exactly one
            // of them carries SP_MIRROR_TWIN. A point on the axis names itself. Since both ends
            // are visited, one broken pair can be reported twice.
            const int m = mirrorPoints[i];
            if (!ValidPoint(m)) {
                report("Mirror point %d is out of range %d", i, m);
            } else if (pointFlags[i] & SP_MIRROR_AXIS) {
                if (m != i) report("AXIS point %d is not it's own mirror %d", i, m);
            } else {
                if (mirrorPoints[m] != i) report("mirror(%d) == %d, mirror(%d) == %d", i, m, m, mirrorPoints[m]);
                const uint8_t other = pointFlags[m] & SP_MIRROR_X;
                if (pointFlags[i] & SP_MIRROR_TWIN) {
                    if (other != 0) report("MIRROR point %d has non-NORMAL twin %d", i, m);
                } else if (other != SP_MIRROR_TWIN) {
                    report("NORMAL point %d has non-MIRROR twin %d", i, m);
                }
            }
        }
    }

    for (int f = 0; f < faceCount; f++) {
        // A face may be its own mirror, as m equal to f passes these tests.
        const int m = FaceMirror(f);
        if (m < 0) {
            report("face %d doesn't have a mirror: %d", f, m);
            continue;
        }
        if (m >= faceCount) {
            report("face %d has a bad mirror: %d", f, m);
            continue;
        }
        const int n = faces[f].edgeCount;
        if (n != faces[m].edgeCount) {
            report("Mirror face has different edge count: %d vs. %d", n, faces[m].edgeCount);
            continue;
        }
        // The search below compares every corner with every other, up to 10,000 steps for 100
        // corners, so larger faces are left out. It also needs the point table, whose absence was
        // reported above.
        if (n > 100 || !mirrorPoints) continue;
        for (int k = 0; k < n; k++) {
            const int point = GetFacePoint(f, k);
            if (point < 0) continue;
            bool found = false;
            // Corners are matched in any order, so the mirror face may start elsewhere or run the
            // other way round.
            for (int j = 0; j < n && !found; j++) {
                const int other = GetFacePoint(m, j);
                // The range test must come first, because other is used as an index into
                // mirrorPoints.
                found = ValidPoint(other) && mirrorPoints[other] == point;
            }
            if (!found) {
                report("Mirror face %d (m=%d) doesn't have correndsponding mirror point for %d", f, m, point);
                // One report per face is enough; the remaining corners would mostly repeat it.
                break;
            }
        }
    }
    return problems;
}
