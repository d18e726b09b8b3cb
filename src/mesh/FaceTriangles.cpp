#include "mesh/FaceTriangles.h"

#include <cmath>
#include <vector>

namespace {

void Fan(int n, int32_t* out)
{
    for (int k = 2; k < n; k++, out += 3) out[0] = 0, out[1] = k - 1, out[2] = k;
}

// Twice the signed area of (a, b, c) in the plane, positive when the turn
// goes the polygon's way.
double Turn(const double* u, const double* v, int a, int b, int c)
{
    return (u[b] - u[a]) * (v[c] - v[a]) - (v[b] - v[a]) * (u[c] - u[a]);
}

} // namespace

void FaceTriangleCorners(const Point3* p, int n, int32_t* out)
{
    if (n < 3) return;
    if (n == 3) return Fan(n, out);
    // The face's normal by Newell's sums, in doubles.
    double N[3] = {};
    for (int i = 0; i < n; i++) {
        const Point3& a = p[i];
        const Point3& b = p[(i + 1) % n];
        N[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        N[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        N[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    const double length = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return Fan(n, out);
    // Convex when no corner turns against the normal (straight corners and
    // repeated points count as convex): the fan is right and stays as it was.
    bool convex = true;
    for (int i = 0; i < n && convex; i++) {
        const Point3& a = p[(i + n - 1) % n];
        const Point3& b = p[i];
        const Point3& c = p[(i + 1) % n];
        const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double e2[3] = {double(c.x) - b.x, double(c.y) - b.y, double(c.z) - b.z};
        const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
        const double d = (cross[0] * N[0] + cross[1] * N[1] + cross[2] * N[2]) / length;
        const double scale = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                             std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
        if (d < -1e-6 * scale) convex = false;
    }
    if (convex) return Fan(n, out);

    // The plane's two axes: the normal's largest component is left out, the
    // other two taken so that the polygon turns positively.
    const int drop = std::fabs(N[0]) >= std::fabs(N[1]) && std::fabs(N[0]) >= std::fabs(N[2])
                         ? 0
                         : (std::fabs(N[1]) >= std::fabs(N[2]) ? 1 : 2);
    const int ua = (drop + 1) % 3, va = (drop + 2) % 3;
    const double sign = N[drop] >= 0.0 ? 1.0 : -1.0;
    std::vector<double> u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        const float c[3] = {p[i].x, p[i].y, p[i].z};
        u[size_t(i)] = c[ua];
        v[size_t(i)] = c[va] * sign;
    }
    std::vector<int> ring(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) ring[size_t(i)] = i;
    std::vector<int32_t> made;
    made.reserve(size_t(n - 2) * 3);
    while (ring.size() > 3) {
        const int m = int(ring.size());
        bool cut = false;
        for (int i = 0; i < m && !cut; i++) {
            const int a = ring[size_t((i + m - 1) % m)], b = ring[size_t(i)], c = ring[size_t((i + 1) % m)];
            if (Turn(u.data(), v.data(), a, b, c) <= 0.0) continue;
            // An ear holds no other corner still left, on its sides included.
            bool empty = true;
            for (int k = 0; k < m && empty; k++) {
                const int q = ring[size_t(k)];
                if (q == a || q == b || q == c) continue;
                if (u[size_t(q)] == u[size_t(a)] && v[size_t(q)] == v[size_t(a)]) continue;
                if (u[size_t(q)] == u[size_t(c)] && v[size_t(q)] == v[size_t(c)]) continue;
                if (Turn(u.data(), v.data(), a, b, q) >= 0.0 && Turn(u.data(), v.data(), b, c, q) >= 0.0 &&
                    Turn(u.data(), v.data(), c, a, q) >= 0.0)
                    empty = false;
            }
            if (!empty) continue;
            made.insert(made.end(), {a, b, c});
            ring.erase(ring.begin() + i);
            cut = true;
        }
        if (!cut) return Fan(n, out);  // a self-crossing outline: no ears left
    }
    made.insert(made.end(), {ring[0], ring[1], ring[2]});
    for (size_t k = 0; k < made.size(); k++) out[k] = made[k];
}
