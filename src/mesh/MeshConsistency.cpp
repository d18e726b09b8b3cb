// The diagnostic check behind "Check &Structures": every index the arrays hold
// must lie inside its array, and a mirrored mesh must pair its points and faces.
#include "mesh/SimpleSolid.h"

#include "app/Messages.h"
#include "app/ProgramSwitches.h"

#include <cstdarg>
#include <cstdio>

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

int SimpleSolid::CheckConsistency() const
{
    if (!CheckStructures) return 0;
    int problems = 0;
    auto report = [&problems](auto... args) {
        ReportProblem(args...);
        problems++;
    };

    for (int e = 1; e < edgeCount; e++) {
        const SSEdge& edge = edges[e];
        if (!ValidPoint(edge.p) || !ValidPoint(edge.q))
            report("Edge %d:(%d, %d) has bad point (SB 0..%d)", e, edge.p, edge.q, pointCount - 1);
    }

    // A run must lie wholly inside the pool; entries of a run that does not
    // are shown as -1 rather than read.
    auto runEntry = [this](int base, int n, int k) {
        return base >= 0 && base + n <= indexCount ? indexPool[base + k] : -1;
    };
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        const int n = face.edgeCount;
        if (n > 0) {
            if (face.faceBase < 0 || face.faceBase + n > indexCount) {
                report("Face %d has bad faceBase %d (SB 0..%d)", f, face.faceBase, indexCount - 1);
            } else {
                for (int k = 0; k < n; k++) {
                    const int e = indexPool[face.faceBase + k];
                    if (e == 0 || e <= -edgeCount || e >= edgeCount)
                        report("Edge %d on face %d has bad index %d (SB +- 1..%d)", k, f, e, edgeCount - 1);
                }
            }
        }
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
                const int i = runEntry(face.binormalBase, n, k);
                if (i < 0 || i >= binormalCount)
                    report("Binormal %d on face %d has bad index %d (SB 0..%d)", k, f, i, binormalCount - 1);
            }
        }
    }

    if (!mirrored) {
        if (mirrorPoints) report("Non-mirror: mirrorPoints != NULL");
        for (int i = 0; i < pointCount; i++)
            if (pointFlags[i] & SP_MIRROR_X) report("Non-mirror: point %d has SP_MIRROR_X set", i);
        for (int f = 0; f < faceCount; f++)
            if (faces[f].mirrorFace >= 0) report("Non-mirror: face %d has mirrorFace set: %d", f, faces[f].mirrorFace);
        return problems;
    }

    if (!mirrorPoints) {
        report("mirrorPoints == NULL");
    } else {
        for (int i = 0; i < pointCount; i++) {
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
        const int m = faces[f].mirrorFace;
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
        if (n > 100 || !mirrorPoints) continue;
        for (int k = 0; k < n; k++) {
            const int point = GetFacePoint(f, k);
            if (point < 0) continue;
            bool found = false;
            for (int j = 0; j < n && !found; j++) {
                const int other = GetFacePoint(m, j);
                found = ValidPoint(other) && mirrorPoints[other] == point;
            }
            if (!found) {
                report("Mirror face %d (m=%d) doesn't have correndsponding mirror point for %d", f, m, point);
                break;
            }
        }
    }
    return problems;
}
