/*
 * Follows one ray through the world and gives the colour it sees. The three entry points of the
 * Whitted tracer share Trace, which searches for the nearest hit and then calls either the virtual
 * ShadeHit or the world's background; the area-lighting tracer replaces ShadeHit alone. Shading
 * writes into the shade record, and TraceRayRecord copies the outcome for its caller afterwards.
 * Backgrounds choose between a texture lookup and their plain colour.
 */
#include "qel/QelTracer.h"

#include "qel/QelMaterial.h"
#include "qel/QelTexture.h"
#include "qel/QelWorld.h"

#include <cmath>

// --- Base ---------------------------------------------------------------------------

QelTracer::~QelTracer() = default;

void QelTracer::ResetRecord(QelTraceRecord& record)
{
    // The thread index is carried over because it is the caller's input and is still needed for
    // the search that follows the reset.
    QelTraceRecord reset;
    reset.threadIndex = record.threadIndex;
    record = reset;
}

void QelTracer::TraceRayRecord(QelRGB& colour, QelRay, float&, int, QelTraceRecord& record)
{
    ResetRecord(record);
    colour = kQelBlack;
}

void QelTracer::TraceRayDepth(QelRGB& colour, QelRay, int, int) { colour = kQelBlack; }

void QelTracer::TraceRay(QelRGB& colour, const QelRay&, int) { colour = kQelBlack; }

// --- Whitted and area lighting ------------------------------------------------------

QelRGB QelWhitted::ShadeHit(QelShadeRecord& sr) const { return sr.material ? sr.material->Shade(sr) : kQelBlack; }

QelRGB QelAreaLighting::ShadeHit(QelShadeRecord& sr) const
{
    return sr.material ? sr.material->AreaLightShade(sr) : kQelBlack;
}

QelShadeRecord QelWhitted::Trace(QelRGB& colour, const QelRay& ray, int depth, int threadIndex)
{
    QelShadeRecord sr = world->HitObjects(ray, threadIndex);
    if (sr.hit) {
        // Materials read the ray from the record, so it has to be filled in before ShadeHit.
        sr.ray = ray;
        sr.depth = depth;
        colour = ShadeHit(sr);
    } else {
        world->background->GetColour(colour, ray, depth);
    }
    return sr;
}

void QelWhitted::TraceRayRecord(QelRGB& colour, QelRay ray, float& distance, int depth, QelTraceRecord& record)
{
    ResetRecord(record);
    // The reset comes first so that a ray cut off here still reports nothing hit. With maxDepth 3,
    // depth 3 is traced and depth 4 is black.
    if (depth > world->maxDepth) {
        distance = kQelNoHit;
        colour = kQelBlack;
        return;
    }
    const QelShadeRecord sr = Trace(colour, ray, depth, record.threadIndex);
    if (!sr.hit) {
        distance = kQelNoHit;
        return;
    }
    distance = sr.t;
    // Read after shading, which can replace the normal and set the light mask and flags.
    record.normal = sr.normal;
    record.material = sr.material;
    record.lightMask = sr.lightMask;
    record.reflective = sr.reflective;
    record.transparent = sr.transparent;
}

void QelWhitted::TraceRayDepth(QelRGB& colour, QelRay ray, int depth, int threadIndex)
{
    if (depth > world->maxDepth) {
        colour = kQelBlack;
        return;
    }
    Trace(colour, ray, depth, threadIndex);
}

void QelWhitted::TraceRay(QelRGB& colour, const QelRay& ray, int threadIndex) { Trace(colour, ray, 0, threadIndex); }

// --- Backgrounds --------------------------------------------------------------------

QelBackground::~QelBackground() = default;

void QelBackground::GetColour(QelRGB& out, const QelRay&, int) const { out = colour; }

QelImageBackground::QelImageBackground(const QelImageTexture* image) : QelBackground(image) {}

void QelImageBackground::SetFieldOfView(float radians)
{
    fieldOfView = radians;
    halfAngle = radians / 2.0f;
    tanHalf = std::tan(halfAngle);
    // An angle of 0 would make this infinite; at 60 degrees it is about 1.732.
    cotHalf = 1.0f / tanHalf;
}

void QelImageBackground::GetColour(QelRGB& out, const QelRay& ray, int) const
{
    const Point3 p = transform.TransformPoint(-ray.direction);
    if (texture && Dot(p, viewDirection) > 0.0f) {
        // cotHalf scales the edge of the view to 1: a ratio of 0 gives u = 0.5, and a ratio equal
        // to tanHalf gives u = 0.
        const float u = 0.5f - (p.x / p.z) * cotHalf * 0.5f;
        const float v = 0.5f - (p.y / p.z) * aspect * cotHalf * 0.5f;
        if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) {
            // The constructor takes image textures only.
            out = static_cast<const QelImageTexture*>(texture)->GetColourAt(u, v);
            return;
        }
    }
    out = colour;
}

QelDirectionalBackground::QelDirectionalBackground(const QelDirectionalTexture* directional)
    : QelBackground(directional)
{
}

void QelDirectionalBackground::GetColour(QelRGB& out, const QelRay& ray, int) const
{
    if (!texture) {
        out = colour;
        return;
    }
    // The cast is unchecked, so a texture assigned later has to be a directional one too.
    out = static_cast<const QelDirectionalTexture*>(texture)->GetColourByDirection(ray.direction);
}
