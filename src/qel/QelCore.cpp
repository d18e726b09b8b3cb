/*
 * Gives the colour record its in-place arithmetic, keeps a process-wide tally of failed internal
 * checks, and normalises vectors in two precisions. The colour operations change the object and
 * return it, so calls chain, and division ends as a scaling. The tally is the only state kept
 * here; any rendering thread may raise it.
 */
#include "qel/QelCore.h"

#include "foundation/Trace.h"
#include "render/ScanlineBase.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Relaxed atomic access is enough: no increment is lost, and no other data is published through
// the count.
std::atomic<int64_t> assertionCount{0};

}  // namespace

QelRGB& QelRGB::Set(float red, float green, float blue)
{
    r = red;
    g = green;
    b = blue;
    return *this;
}

QelRGB& QelRGB::Set(float all) { return Set(all, all, all); }

QelRGB& QelRGB::Add(const QelRGB& other)
{
    r += other.r;
    g += other.g;
    b += other.b;
    return *this;
}

QelRGB& QelRGB::Scale(float f)
{
    r *= f;
    g *= f;
    b *= f;
    return *this;
}

QelRGB& QelRGB::Modulate(const QelRGB& other)
{
    r *= other.r;
    g *= other.g;
    b *= other.b;
    return *this;
}

QelRGB& QelRGB::Divide(float f)
{
    // 1 / 0 is infinite with the sign of the zero; written out so that no
    // division by zero is executed.
    const double inverse = f == 0.0f ? std::copysign(std::numeric_limits<double>::infinity(), double(f))
                                     : 1.0 / double(f);
    return Scale(static_cast<float>(inverse));
}

QelRGB QelRGB::Min(const QelRGB& a, const QelRGB& b)
{
    // A comparison with NaN is false, so b's component is taken then: a = NaN, b = 1 gives 1, but
    // swapped gives NaN.
    return {a.r < b.r ? a.r : b.r, a.g < b.g ? a.g : b.g, a.b < b.b ? a.b : b.b};
}

QelRGB QelRGB::Max(const QelRGB& a, const QelRGB& b)
{
    return {a.r > b.r ? a.r : b.r, a.g > b.g ? a.g : b.g, a.b > b.b ? a.b : b.b};
}

void QelReportAssertion(const char* expression, const char* file, int line)
{
    assertionCount.fetch_add(1, std::memory_order_relaxed);
    // Keeps what follows the last slash: src/qel/QelGrid.cpp prints as QelGrid.cpp.
    const char* name = std::strrchr(file, '/');
    DebugPrint("Assertion failed: %s, file %s, line %d\n", expression, name ? name + 1 : file, line);
}

int64_t QelAssertionCount() { return assertionCount.load(std::memory_order_relaxed); }

Point3 QelNormalizedDouble(const Point3& v)
{
    // Squares in double: a component of 1e20 gives 1e40, which float cannot hold.
    const double lengthSquared = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    // Negated so that a NaN length also returns v unchanged.
    if (!(lengthSquared > kQelTinySquared)) return v;
    const double k = std::sqrt(1.0 / lengthSquared);
    return {float(v.x * k), float(v.y * k), float(v.z * k)};
}

Point3 QelNormalizedFast(const Point3& v)
{
    const float lengthSquared = v.LengthSquared();
    if (!(lengthSquared > kQelTinySquared)) return v;
    return v * FastInverseSqrt(lengthSquared);
}
