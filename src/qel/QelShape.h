// Everything a ray can hit: the shape base with its slots, and the analytic
// shapes (sphere, disk, infinite disk, plane) that serve as the light shapes
// of soft-shadow lights and as the objects of the test scenes. Scene geometry
// reaches the ray tracer as triangle meshes, which derive from QelShape too.
//
// Hit writes, on a hit only, the distance and the record's material, normal
// and localHitPoint (the sphere also u, v). Hits at or nearer than the ray's
// tmin along it are ignored (kQelHitEpsilon, more for rays leaving a surface
// far from the origin: QelSurfaceRay). Hit, ShadowHit, GetNormal, Pdf and
// GetBoundingBox only read the shape; SamplePoint draws from the calling
// thread's copy of the shape's sampler. All may run on every thread at once.
#pragma once

#include "qel/QelCore.h"
#include "qel/QelSampler.h"

#include <cstddef>
#include <memory>

class QelShape {
public:
    QelShape();
    virtual ~QelShape();
    QelShape(const QelShape&) = delete;
    QelShape& operator=(const QelShape&) = delete;

    // Minimum and maximum corners; both (0, 0, 0) in the base.
    virtual void GetBoundingBox(Point3& minimum, Point3& maximum) const;
    // Compounds take children; any other shape reports an internal
    // assertion and adds nothing.
    virtual void AddObject(QelShape* shape);
    virtual bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const = 0;
    virtual bool ShadowHit(const QelRay& ray, float& t) const = 0;
    virtual QelMaterial* GetMaterial() const { return material; }
    virtual bool HasParts() const { return false; }
    virtual void AddPartsTo(QelShape*) {}
    virtual bool IsCellContainer() const { return false; }
    // Takes a prepared sampler (its maps made) and makes the copies the
    // render threads draw from.
    virtual void SetSampler(std::unique_ptr<QelSampler> prepared);
    // A point on the shape (the infinite disk: a direction), drawn from the
    // copy of the sampler of sr's thread.
    virtual Point3 SamplePoint(const QelShadeRecord& sr) const;
    // The density of SamplePoint's points; 1.0 in the base.
    virtual float Pdf(const QelShadeRecord& sr) const;
    virtual Point3 GetNormal(const Point3& point) const;
    virtual void SetNoShadow(bool) {}
    // The shape tree through the trace, indent × four spaces before a line.
    virtual void PrintShapeTree(int indent, int level) const;

    QelRGB GetShapeColour() const { return shapeColour; }

    QelMaterial* material = nullptr;  // not owned: the world's materials own it
    mutable QelThreadSamplers sampler;
    float scale = 1.0f;
    QelRGB shapeColour;
};

class QelSphere : public QelShape {
public:
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    // The nearer root beyond the ray's tmin; u = atan2(n.x, n.z) / 2π
    // (−0.5 .. 0.5), v = 1 − acos(n.y) / π (1 at the north pole).
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;
    // centre + radius × the sampler's next hemisphere sample (MapToSphere
    // makes them cover the sphere evenly); the centre without a sampler.
    Point3 SamplePoint(const QelShadeRecord& sr) const override;
    float Pdf(const QelShadeRecord&) const override { return inverseArea; }
    Point3 GetNormal(const Point3& point) const override;
    void PrintShapeTree(int indent, int level) const override;
    // inverseArea = 1 / (4π r²).
    void SetInverseArea();

    Point3 centre;
    float radius = 1.0f;
    float inverseArea = 0.0f;  // set by the owner

private:
    bool Intersect(const QelRay& ray, float& t) const;
};

class QelDisk : public QelShape {
public:
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    // A hit strictly inside the rim; normal not turned towards the ray.
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;
    // A point of the disk: centre + radius × the sampler's next unit-disk
    // sample laid in the disk's plane (the sampler needs MapToUnitDisk); the
    // centre without a sampler.
    Point3 SamplePoint(const QelShadeRecord& sr) const override;
    float Pdf(const QelShadeRecord&) const override { return inverseArea; }
    Point3 GetNormal(const Point3&) const override { return normal; }
    void PrintShapeTree(int indent, int level) const override;
    // Stores the vector as it is, without normalising it.
    virtual void SetNormal(const Point3& n) { normal = n; }
    // radiusSquared and inverseArea = 1 / (π r²) from radius.
    void SetRadius(float r);

    Point3 normal{0.0f, 1.0f, 0.0f};
    Point3 centre;
    float radius = 1.0f;
    float radiusSquared = 1.0f;
    float inverseArea = 0.31830987f;

private:
    bool Intersect(const QelRay& ray, float& t, Point3& p) const;
};

// The sky disk of a soft directional light: hit by every ray within
// cosLimit of its normal, at 5e19; never casts shadows.
class QelInfiniteDisk : public QelDisk {
public:
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    // Writes nothing to the record.
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay&, float&) const override { return false; }
    // The sampler's next cone sample, a direction; the normal without one.
    Point3 SamplePoint(const QelShadeRecord& sr) const override;
    float Pdf(const QelShadeRecord&) const override { return 1.0f; }
    void PrintShapeTree(int indent, int level) const override;

    float cosLimit = 0.0f;
};

class QelPlane : public QelShape {
public:
    // A large box: a plane has no bounds.
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    // A ray parallel to the plane misses.
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    bool ShadowHit(const QelRay& ray, float& t) const override;
    void PrintShapeTree(int indent, int level) const override;

    Point3 point;
    Point3 normal{0.0f, 0.0f, 1.0f};

private:
    bool Intersect(const QelRay& ray, float& t) const;
};

// The nearest hit of a ray among shapes, as the world's search and the
// compound shapes keep it: a candidate wins only with a distance strictly
// below the best so far (kQelNoHit at the start), so of two at the same
// distance the one asked first keeps the hit. The fields shapes write
// (material, localHitPoint, normal, tangent, u, v) are those of the winner,
// or as they were before the search when nothing won. Answers the winner or
// null; tmin is its distance or kQelNoHit.
const QelShape* QelNearestHit(const QelShape* const* shapes, size_t count, const QelRay& ray, float& tmin,
                              QelShadeRecord& sr);

// QelNearestHit, then on a hit the record's hit, hitPoint, t and shapeColour
// as the world's search fills them. On a miss the record is left as it was.
bool QelHitShapes(const QelShape* const* shapes, size_t count, const QelRay& ray, QelShadeRecord& sr);
