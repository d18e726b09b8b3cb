// The spline-to-mesh builders of PathCom: lathe, extrude, extrude along a
// path and fill. Each makes a new mesh component and leaves the path as it was.
#include "anim/curves/Bezier.h"
#include "foundation/Messages.h"
#include "foundation/Triangulate.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"

#include <algorithm>
#include <cmath>
#include <vector>


// The limit is the triangulator's own input size, so the check on caps follows the pool if that
// changes.
int MaxTessellatedCapPoints() { return TriangulationPool::kMaxInputPoints; }

namespace {

// One corner of a face as indices into the solid's points and texture coordinates.
struct Corner {
    int point;
    int texCoord; // -1 without
};

// One face through the shared builder; repeated neighbouring corners (a
// collapsed row) are left out, and a face of fewer than 3 corners is skipped.
void AddFace(SimpleSolid& solid, uint32_t flags, std::vector<Corner> corners)
{
    std::vector<Corner> kept;
    // Each corner is compared with the last one kept: points 5, 5, 8, 9 become the triangle 5, 8,
    // 9. The loop after it does the same across the closing edge, turning 5, 8, 9, 5 into 5, 8, 9.
    for (const Corner& c : corners)
        if (kept.empty() || kept.back().point != c.point) kept.push_back(c);
    while (kept.size() > 1 && kept.back().point == kept.front().point) kept.pop_back();
    if (kept.size() < 3) return;
    solid.OpenFace(0, flags);
    for (const Corner& c : kept) {
        // The builder's current texture coordinate is shared state and has to be set before the
        // vertex it belongs to. A corner with -1 leaves it alone.
        if (c.texCoord >= 0) theFaceBuilder.currentTexCoord = c.texCoord;
        solid.VertexN(c.point);
    }
    solid.CloseFace();
}

// Any letter other than a capital Y or Z selects the X axis.
int AxisIndex(char axis) { return axis == 'Y' ? 1 : axis == 'Z' ? 2 : 0; }

// Returns a reference, so callers can also assign to the chosen coordinate.
float& Component(Point3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

Point3 OnlyComponent(Point3 p, int a)
{
    Point3 r;
    Component(r, a) = Component(p, a);
    return r;
}

// The samples of a spline recomputed for reading; none below two knots.
std::vector<Point3> Samples(Bezier& spline)
{
    // Callers test for fewer than two samples, so an empty result is their sign that the spline
    // cannot be used.
    std::vector<Point3> out;
    if (spline.knotCount < 2) return out;
    spline.Recompute();
    spline.Tessellate(out);
    return out;
}

// Winding numbers from -8 to 8 pass, 0 among them.
bool Malformed(int32_t winding) { return winding < -8 || winding > 8; }

// Shared last step of the builders: the solid gets its material and normals and goes to a new
// component, which the caller receives. The layer is held to 0 to 7.
MeshCom* Finish(SimpleSolid* solid, int32_t layer, bool rebuild)
{
    solid->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
    solid->ShrinkToFit();
    solid->ComputeNormals();
    auto* made = new MeshCom();
    made->smoothAngle = 45.0f;
    made->SetMesh(solid);
    made->rebuild = rebuild ? 1 : 0;
    made->layer = std::clamp(layer, 0, 7);
    return made;
}

} // namespace

// Turns the first spline around an axis in n sections. Each end has a mode: 0 closes it with a fan
// around a centre point, 1 pulls the end onto the axis, and another value leaves it open. Returns
// null when there is no spline, too few sections or too few samples.
MeshCom* PathCom::BuildLathe(char axis, const Float4x4& matrix, int startMode, int endMode, int n)
{
    if (n < 3) {
        ShowMessage("sections: malformed or invalid number\n(range is 3 to 32)");
        return nullptr;
    }
    if (splineCount < 1) return nullptr;
    Bezier& spline = *splines[0];
    // A closed spline has no ends, so both modes become 2, which selects neither a fan nor a point
    // end.
    if (spline.closed) startMode = endMode = 2;
    std::vector<Point3> p = Samples(spline);
    if (p.size() < 2) {
        ShowMessage("Malformed spline.\nCannot lathe.");
        return nullptr;
    }
    const int a = AxisIndex(axis);
    Point3 axisVector;
    Component(axisVector, a) = 1.0f;
    const Point3 origin = base.origin;
    // The origin is split in two: e is its offset across the axis and oa its part along it. For
    // origin (3, 4, 5) and axis Y, e is (3, 0, 5) and oa is (0, 4, 0). The offset goes into the
    // points, while oa becomes the result's pivot.
    Point3 e = origin;
    Component(e, a) = 0.0f;
    const Point3 oa = OnlyComponent(origin, a);

    // Point ends: the end knot moves onto the axis for the build only.
    const int32_t lastKnot = spline.knotCount - 1;
    const Point3 savedFirst = spline.knots[0].value;
    const Point3 savedLast = spline.knots[size_t(lastKnot)].value;
    if (startMode == 1 || endMode == 1) {
        Float4x4 inverse;
        matrix.Inverse(inverse);
        // The knot is set so that place, which applies the matrix and adds e, lands on the axis.
        // With e (3, 0, 5), axis Y and a transformed end at (2, 7, 1), the target is (-3, 7, -5),
        // and adding e gives (0, 7, 0).
        if (startMode == 1)
            spline.knots[0].value = inverse.TransformPoint(OnlyComponent(matrix.TransformPoint(p.front()), a) - e);
        if (endMode == 1)
            spline.knots[size_t(lastKnot)].value =
                inverse.TransformPoint(OnlyComponent(matrix.TransformPoint(p.back()), a) - e);
        // Moving an end knot changes the curve near it, so the samples are taken again; m must be
        // read after this.
        p = Samples(spline);
    }
    const int m = int(p.size());

    auto* solid = new SimpleSolid();
    const int w = n + 1;
    // Tables of point and texture indices with one row per sample and n + 1 columns, the extra
    // column closing the turn.
    std::vector<int> P(size_t((m + 1) * w)), T(size_t((m + 1) * w));
    auto at = [w](int j, int i) { return size_t(j * w + i); };
    for (int i = 0; i < n; i++) {
        // A quaternion holds half the turning angle, so π·i/n stands for a full turn of 2π·i/n:
        // with n = 4, section 1 turns by 90 degrees.
        const double half = M_PI * double(i) / double(n);
        Quaternion r;
        const float s = float(std::sin(half));
        r.x = axisVector.x * s;
        r.y = axisVector.y * s;
        r.z = axisVector.z * s;
        r.w = float(std::cos(half));
        if (std::sqrt(r.Dot(r)) < 1e-6f) r = Quaternion();
        auto place = [&](const Point3& q) {
            Point3 v = matrix.TransformPoint(q) + e;
            r.RotateVector(v);
            return solid->AddPoint(v);
        };
        for (int j = 0; j < m - 1; j++) P[at(j, i)] = place(p[size_t(j)]);
        // The last sample of a closed spline repeats the first, so the row shares its points and
        // the surface has no seam there.
        P[at(m - 1, i)] = spline.closed ? P[at(0, i)] : place(p[size_t(m - 1)]);
    }
    // The last column reuses the points of the first but gets texture coordinates of its own
    // below, so the texture can run up to 1 and not jump back to 0.
    for (int j = 0; j < m; j++) P[at(j, n)] = P[at(j, 0)];
    // A point end uses one point for the whole row. AddFace then drops the repeated corner and the
    // quads there become triangles.
    if (startMode == 1)
        for (int i = 0; i <= n; i++) P[at(0, i)] = P[at(0, 0)];
    if (endMode == 1)
        for (int i = 0; i <= n; i++) P[at(m - 1, i)] = P[at(m - 1, 0)];
    int startCentre = -1, endCentre = -1;
    // The centre lies on the axis at the height of the end sample, ready for the fan built further
    // down.
    if (startMode == 0) startCentre = solid->AddPoint(OnlyComponent(matrix.TransformPoint(p.front()), a));
    if (endMode == 0) endCentre = solid->AddPoint(OnlyComponent(matrix.TransformPoint(p.back()), a));

    // A start fan takes the first texture strip, so the rows move up by one. With m = 5 and both
    // fans t is 7, and the first row lies at 1/7, where the fan's outer edge also lies.
    const int s0 = startMode == 0 ? 1 : 0;
    const float t = float(m + s0 + (endMode == 0 ? 1 : 0));
    for (int j = 0; j < m; j++)
        for (int i = 0; i <= n; i++) T[at(j, i)] = solid->AddTexCoord({float(j + s0) / t, float(i) / float(n)});

    // The bit of value 1 is left out only when fans close both ends; BuildExtrusion makes the same
    // choice for its sides.
    const uint32_t flags = startMode == 0 && endMode == 0 ? 4 : 5;
    auto c = [&](int j, int i) { return Corner{P[at(j, i)], T[at(j, i)]}; };
    for (int j = 0; j <= m - 3; j++)
        for (int i = 0; i < n; i++) AddFace(*solid, flags, {c(j, i), c(j + 1, i), c(j + 1, i + 1), c(j, i + 1)});
    // The last strip runs round its quads in the same direction as the others but starts at the
    // opposite corner. With two samples it is the only strip.
    for (int i = 0; i < n; i++)
        AddFace(*solid, flags, {c(m - 1, i + 1), c(m - 2, i + 1), c(m - 2, i), c(m - 1, i)});
    const float nf = float(n);
    if (startMode == 0) {
        for (int i = 0; i < n; i++) {
            const int t0 = solid->AddTexCoord({0.0f, float(i) / nf});
            const int t1 = solid->AddTexCoord({1.0f / t, float(i) / nf});
            const int t2 = solid->AddTexCoord({1.0f / t, float(i + 1) / nf});
            // The fan crosses the shared edge in the opposite direction to the side faces, which
            // keeps the facing consistent; the end fan reverses its order for the same reason.
            AddFace(*solid, flags, {{startCentre, t0}, {P[at(0, i)], t1}, {P[at(0, i + 1)], t2}});
        }
    }
    if (endMode == 0) {
        for (int i = 0; i < n; i++) {
            const int t0 = solid->AddTexCoord({1.0f, float(i) / nf});
            const int t1 = solid->AddTexCoord({1.0f - 1.0f / t, float(i + 1) / nf});
            const int t2 = solid->AddTexCoord({1.0f - 1.0f / t, float(i) / nf});
            AddFace(*solid, flags, {{endCentre, t0}, {P[at(m - 1, i + 1)], t1}, {P[at(m - 1, i)], t2}});
        }
    }
    // The faces above assume one direction of the spline; a negative winding turns them all, fans
    // included.
    if (spline.GetWinding() < 0) solid->FlipFaces(false);

    // The knots were moved only for the build. An early return added between the move and this
    // point would leave the path altered unless it restored them too.
    if (startMode == 1 || endMode == 1) {
        spline.knots[0].value = savedFirst;
        spline.knots[size_t(lastKnot)].value = savedLast;
        spline.Recompute();
    }
    MeshCom* made = Finish(solid, GetLayer(), true);
    made->pivot.origin = oa;
    return made;
}

// Sweeps all the splines in a straight line along an axis. In flags, 1 asks for texture
// coordinates, 2 for a cap at the start, 4 for one at the far end, and 8 for caps made as single
// faces without triangulation. Bad input shows a message and gives null, but a cap that cannot be
// made still leaves the sides.
MeshCom* PathCom::BuildExtrusion(const Placement& placement, char axis, const Float4x4& matrix, float length, int segments,
                          int flags, bool keepOrigin)
{
    if (splineCount < 1) return nullptr;
    if (Malformed(splines[0]->GetWinding())) {
        ShowMessage("Malformed spline.\nCannot extrude.");
        return nullptr;
    }
    if (segments < 1) {
        ShowMessage("segments: malformed or invalid number\n(at least 1)");
        return nullptr;
    }
    std::vector<std::vector<Point3>> samples;
    int total = 0;
    // Each spline is checked before the solid is allocated, so these returns have nothing to free.
    for (auto& spline : splines) {
        samples.push_back(Samples(*spline));
        if (samples.back().size() < 2) {
            ShowMessage("Malformed spline.\nCannot extrude.");
            return nullptr;
        }
        total += int(samples.back().size());
    }
    const int S = segments;
    Point3 d;
    Component(d, AxisIndex(axis)) = 1.0f;

    Point3 centre;
    // Without keepOrigin the points are centred on the box of the transformed outline, and the
    // result's origin takes up the shift. An outline from x = 2 to 6 is stored as -2 to 2 with the
    // origin moved by 4. The extrusion length does not enter the box.
    if (!keepOrigin) {
        Point3 lo, hi;
        bool any = false;
        for (auto& list : samples) {
            for (const Point3& q : list) {
                const Point3 v = matrix.TransformPoint(q);
                if (!any) lo = hi = v;
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                any = true;
            }
        }
        if (any) centre = (lo + hi) * 0.5f;
    }

    auto* solid = new SimpleSolid();
    const int w = S + 1;
    // Rows are samples and columns are steps along the length. The -1 in T stays when no texture
    // is asked for, and AddFace then sets no texture coordinate.
    std::vector<int> P(size_t((total + 1) * w)), T(size_t((total + 1) * w), -1);
    auto at = [w](int r, int k) { return size_t(r * w + k); };
    std::vector<int> rowStart;
    int r0 = 0;
    for (auto& list : samples) {
        // Row number of each spline's first sample: splines of 5 and 4 samples start at rows 0 and
        // 5.
        rowStart.push_back(r0);
        r0 += int(list.size());
    }
    for (int k = 0; k <= S; k++) {
        // Steps are evenly spaced: length 10 in 4 segments puts step 1 at 2.5.
        const Point3 offset = d * (length * float(k) / float(S)) - centre;
        for (size_t s = 0; s < samples.size(); s++) {
            const int ms = int(samples[s].size());
            const bool closed = splines[s]->closed;
            for (int j = 0; j < ms - (closed ? 1 : 0); j++)
                P[at(rowStart[s] + j, k)] = solid->AddPoint(matrix.TransformPoint(samples[s][size_t(j)]) + offset);
            // The closing row shares the first row's points but has its own texture coordinates
            // below, so the texture reaches 1 at the seam.
            if (closed) P[at(rowStart[s] + ms - 1, k)] = P[at(rowStart[s], k)];
        }
    }
    const bool textured = flags & 1;
    if (textured) {
        for (size_t s = 0; s < samples.size(); s++) {
            const int ms = int(samples[s].size());
            for (int j = 0; j < ms; j++)
                for (int k = 0; k <= S; k++)
                    T[at(rowStart[s] + j, k)] = solid->AddTexCoord({float(j) / float(ms - 1), float(k) / float(S)});
        }
    }
    const bool bothCaps = (flags & 6) == 6;
    const uint32_t sideFlags = (textured ? 4u : 0u) | (bothCaps ? 0u : 1u);
    auto c = [&](int r, int k) { return Corner{P[at(r, k)], T[at(r, k)]}; };
    for (size_t s = 0; s < samples.size(); s++) {
        const int ms = int(samples[s].size());
        // Only neighbouring rows are joined, so an open spline gets no wall between its last and
        // first samples.
        for (int j = 0; j <= ms - 2; j++) {
            const int r = rowStart[s] + j;
            for (int k = 0; k < S; k++) AddFace(*solid, sideFlags, {c(r, k), c(r + 1, k), c(r + 1, k + 1), c(r, k + 1)});
        }
    }
    // Called before the caps are added, so only the side faces are turned.
    if (splines[0]->GetWinding() < 0) solid->FlipFaces(false);

    if (flags & 6) {
        // Cap corners carry no texture coordinate, so the texture bit is taken out of their flags.
        const uint32_t capFlags = sideFlags & ~4u;
        auto plain = [&](int r, int k) { return Corner{P[at(r, k)], -1}; };
        const int limit = (flags & 8) ? kMaxUntessellatedCapPoints : MaxTessellatedCapPoints();
        // Triangulated caps get the samples without the closing duplicate of a
        // closed spline, as Fill does; that is the count the limit is about.
        int capPoints = total;
        if (!(flags & 8))
            for (auto& spline : splines)
                if (spline->closed) capPoints--;
        // Too many points cost only the caps; the sides are kept and returned.
        if (capPoints > limit) {
            ShowMessagef("Can't create faces with > %d points.\n\nEnd caps have %d points. End caps not added.", limit,
                         capPoints);
        } else if (flags & 8) {
            // Each spline becomes a single cap face of its own. The last sample is left out
            // because it repeats the first on a closed spline: 5 samples give corners 3, 2, 1, 0
            // at the start and 0, 1, 2, 3 at the far end, so the two caps face opposite ways.
            for (size_t s = 0; s < samples.size(); s++) {
                const int ms = int(samples[s].size());
                if (flags & 2) {
                    std::vector<Corner> cap;
                    for (int j = ms - 2; j >= 0; j--) cap.push_back(plain(rowStart[s] + j, 0));
                    AddFace(*solid, capFlags, cap);
                }
                if (flags & 4) {
                    std::vector<Corner> cap;
                    for (int j = 0; j <= ms - 2; j++) cap.push_back(plain(rowStart[s] + j, S));
                    AddFace(*solid, capFlags, cap);
                }
            }
        } else {
            // The splines are triangulated together as one outline. Closing duplicates are left
            // out, so outline numbers and rows drift apart and rowOf maps them back: after a
            // closed spline of 5 samples, outline point 4 is row 5.
            std::vector<Point3> outline;
            std::vector<int> lengths, rowOf;
            for (size_t s = 0; s < samples.size(); s++) {
                const int ms = int(samples[s].size());
                const int used = ms - (splines[s]->closed ? 1 : 0);
                for (int j = 0; j < used; j++) {
                    outline.push_back(samples[s][size_t(j)]);
                    rowOf.push_back(rowStart[s] + j);
                }
                lengths.push_back(used);
            }
            int triangleCount = 0;
            std::vector<int32_t> triangles;
            if (!TriangulateOutline(outline.data(), lengths.data(), placement.orientation, placement.origin,
                                    int(lengths.size()), triangleCount, triangles)) {
                ShowMessage("Malformed spline.\nCannot tesselate end cap(s).");
            } else {
                for (int i = 0; i < triangleCount; i++) {
                    const int ra = rowOf[size_t(triangles[size_t(3 * i)])];
                    const int rb = rowOf[size_t(triangles[size_t(3 * i + 1)])];
                    const int rc = rowOf[size_t(triangles[size_t(3 * i + 2)])];
                    // The start cap swaps the last two corners so that it faces away from the far
                    // one.
                    if (flags & 2) AddFace(*solid, capFlags, {plain(ra, 0), plain(rc, 0), plain(rb, 0)});
                    if (flags & 4) AddFace(*solid, capFlags, {plain(ra, S), plain(rb, S), plain(rc, S)});
                }
            }
        }
    }
    MeshCom* made = Finish(solid, GetLayer(), true);
    // Adds back the centre taken from the points, so the mesh stays where the outline was; with
    // keepOrigin the centre is still the default point.
    made->base.origin = base.origin + centre;
    return made;
}

// Sweeps this path's first spline along the first spline of follow, setting the profile at each
// path sample by tangent and up vector. The result is laid out in the space of follow and takes
// its base from it.
MeshCom* PathCom::ExtrudeAlongPath(PathCom* follow)
{
    if (!follow || follow->splineCount < 1 || splineCount < 1) return nullptr;
    Bezier& profile = *splines[0];
    if (Malformed(profile.GetWinding())) {
        ShowMessage("Malformed spline.\nCannot extrude.");
        return nullptr;
    }
    Bezier& path = *follow->splines[0];
    std::vector<Point3> s = Samples(path);
    std::vector<Point3> p = Samples(profile);
    if (s.size() < 2 || p.size() < 2) {
        ShowMessage("Malformed spline.\nCannot extrude.");
        return nullptr;
    }
    std::vector<Point3> tangents, ups;
    std::vector<int32_t> corners;
    path.TessellateTangents(tangents);
    path.TessellateCornerMarks(corners);
    // Up vectors are brought up to date before they are sampled. The tangents, marks and ups are
    // read below with the same index as the path samples, so the lists have to run in step.
    path.UpdateUpVectors();
    path.TessellateUpVectors(ups);
    const int q = int(s.size());

    Float4x4 rInverse;
    RotationMatrixOf(pivot.orientation.Inverse(), rInverse);
    // The profile is expressed relative to its pivot, so the pivot is the point that travels along
    // the path.
    for (Point3& v : p) v = rInverse.TransformPoint(v - pivot.origin);
    // Leaves out the closing duplicate: a closed profile of 5 samples has 4 points.
    const int mp = profile.closed ? int(p.size()) - 1 : int(p.size());
    int flags = extrudeFlags;
    // Caps need a closed profile to fill and an open path with two ends, so otherwise both cap
    // bits are cleared.
    if (!profile.closed || path.closed) flags &= ~6;

    int triangleCount = 0;
    std::vector<int32_t> triangles;
    if ((flags & 6) && !(flags & 8)) {
        // Triangulated once, since both caps use the same triangles. A failure clears the cap bits
        // and the sweep goes on without caps.
        if (!TriangulateOutline(p.data(), &mp, base.orientation, base.origin, 1, triangleCount, triangles)) {
            ShowMessage("Malformed spline.\nCannot tesselate.");
            flags &= ~6;
        }
    }

    auto* solid = new SimpleSolid();
    const int w = mp + 1;
    std::vector<int> P(size_t(q * w));
    auto at = [w](int k, int j) { return size_t(k * w + j); };
    for (int k = 0; k < q; k++) {
        Point3 n, t = tangents[size_t(k)];
        float dist = 0.0f;
        // A mark holds a corner flag in 0x10000 and the number passed to GetMiterPlane in its low
        // 16 bits: 0x10003 is corner 3. The call must also succeed before n and dist are used.
        const bool corner = (corners[size_t(k)] & 0x10000) && path.GetMiterPlane(corners[size_t(k)] & 0xffff, n, dist);
        const Point3 u = ups[size_t(k)];
        // The double cross product keeps the part of the up vector square to the tangent: t (0, 0,
        // 1) and u (0, 1, 1) give (0, 1, 0). It vanishes when the two are parallel, hence the
        // length test before normalizing.
        Point3 wv = Cross(Cross(t, u), t);
        if (wv.LengthSquared() > 1e-20f) wv.Normalize();
        Quaternion r;
        // Turns the profile's z axis to the tangent and its y axis to the up vector.
        r.FromVectorPairs({0, 0, 1}, {0, 1, 0}, t, wv);
        if (std::sqrt(r.Dot(r)) < 1e-6f) r = Quaternion();
        for (int j = 0; j < mp; j++) {
            Point3 x;
            r.RotatedVector(x, p[size_t(j)]);
            x = x + s[size_t(k)];
            const float nt = Dot(n, t);
            // At a corner the point slides along the tangent onto the miter plane, so the two
            // stretches meet there. With dist 5, Dot(n, x) 3 and nt 0.5 it moves by 4, which adds
            // the missing 2. A tangent almost parallel to the plane is skipped, as the division
            // would blow up.
            if (corner && std::fabs(nt) > 1e-12f) x = x + t * ((dist - Dot(n, x)) / nt);
            P[at(k, j)] = solid->AddPoint(x);
        }
        // The extra column repeats the first point, so the last side of a closed profile can ask
        // for j + 1 like the others.
        P[at(k, mp)] = P[at(k, 0)];
    }
    // On a closed path the last ring takes the first ring's points, which joins the sweep without
    // a seam.
    if (path.closed)
        for (int j = 0; j <= mp; j++) P[at(q - 1, j)] = P[at(0, j)];
    auto c = [&](int k, int j) { return Corner{P[at(k, j)], -1}; };
    // A closed profile has as many sides as points, an open one has one fewer: 4 points give 4 or
    // 3.
    const int J = profile.closed ? mp : mp - 1;
    for (int k = 0; k <= q - 2; k++)
        for (int j = 0; j < J; j++) AddFace(*solid, 1, {c(k, j), c(k + 1, j), c(k + 1, j + 1), c(k, j + 1)});
    // Here a positive winding turns the faces, the reverse of the lathe and the straight
    // extrusion. The caps come later and are not turned.
    if (profile.GetWinding() > 0) solid->FlipFaces(false);
    // The start cap lists its corners in the reverse order of the end cap, so the two face
    // opposite ways.
    if (flags & 2) {
        if (flags & 8) {
            std::vector<Corner> cap;
            for (int j = mp - 1; j >= 0; j--) cap.push_back(c(0, j));
            AddFace(*solid, 1, cap);
        } else {
            for (int i = 0; i < triangleCount; i++)
                AddFace(*solid, 1, {c(0, triangles[size_t(3 * i)]), c(0, triangles[size_t(3 * i + 2)]),
                                    c(0, triangles[size_t(3 * i + 1)])});
        }
    }
    if (flags & 4) {
        if (flags & 8) {
            std::vector<Corner> cap;
            for (int j = 0; j < mp; j++) cap.push_back(c(q - 1, j));
            AddFace(*solid, 1, cap);
        } else {
            for (int i = 0; i < triangleCount; i++)
                AddFace(*solid, 1, {c(q - 1, triangles[size_t(3 * i)]), c(q - 1, triangles[size_t(3 * i + 1)]),
                                    c(q - 1, triangles[size_t(3 * i + 2)])});
        }
    }
    // The rebuild flag is left clear here, while the other builders set it.
    MeshCom* made = Finish(solid, GetLayer(), false);
    made->base = follow->base;
    return made;
}

// Fills the splines as one flat outline, with lengths telling the triangulator where each one
// ends. Nothing is allocated for the mesh until the triangulation has succeeded.
MeshCom* PathCom::BuildFill()
{
    if (splineCount < 1) return nullptr;
    if (Malformed(splines[0]->GetWinding())) {
        ShowMessage("Malformed spline.\nCannot fill.");
        return nullptr;
    }
    std::vector<Point3> all;
    std::vector<int> lengths;
    for (auto& spline : splines) {
        std::vector<Point3> list = Samples(*spline);
        // The triangulator gets each closed outline without its repeated last sample.
        if (spline->closed && !list.empty()) list.pop_back();
        all.insert(all.end(), list.begin(), list.end());
        lengths.push_back(int(list.size()));
    }
    int triangleCount = 0;
    std::vector<int32_t> triangles;
    // The empty test comes first; it also guards the reads of all[0] below.
    if (all.empty() || !TriangulateOutline(all.data(), lengths.data(), base.orientation, base.origin,
                                           int(lengths.size()), triangleCount, triangles)) {
        ShowMessage("Malformed spline.\nCannot tesselate.");
        return nullptr;
    }
    Point3 lo = all[0], hi = all[0];
    for (const Point3& v : all) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    const Point3 centre = (lo + hi) * 0.5f;
    auto* solid = new SimpleSolid();
    // Points are added in the order of the outline to an empty solid, so the triangle numbers
    // serve directly as point indices.
    for (const Point3& v : all) solid->AddPoint(v - centre);
    for (int i = 0; i < triangleCount; i++)
        AddFace(*solid, 1, {{triangles[size_t(3 * i)], -1}, {triangles[size_t(3 * i + 1)], -1},
                            {triangles[size_t(3 * i + 2)], -1}});
    MeshCom* made = Finish(solid, GetLayer(), true);
    // The origin moves by the centre taken from the points, so the filled shape stays in place.
    made->base.origin = base.origin + centre;
    return made;
}

MeshCom* PathCom::BuildOutlineMesh()
{
    ShowMessage("Fill3D not enabled -- Set SUPPORT_TESSELATE3D");
    return nullptr;
}
