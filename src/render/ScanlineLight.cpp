#include "render/ScanlineLight.h"

#include "render/MaterialShader.h"
#include "render/ScanlineBase.h"

#include <algorithm>
#include <cmath>

namespace {

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scaled to unit length unless too short to have a direction.
void Normalise(float* v)
{
    const float q = Dot(v, v);
    if (q > 1e-20f) {
        const float k = 1.0f / std::sqrt(q);
        for (int i = 0; i < 3; i++) v[i] *= k;
    }
}

ScanlineLight::ShadeOperation ShadeFor(int kind)
{
    return kind == 1 ? ShadePointLight : kind == 2 ? ShadeSpotLight : ShadeInfiniteLight;
}

// The diffuse and specular terms shared by the three kinds, towards the unit
// vector L with the factor a (distance and spot falloff).
void DiffuseAndSpecular(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m, const float* L, float a)
{
    float d = Dot(L, s.normal);
    if (d <= 0.0f) return;
    float vis = 1.0f, lit = 1.0f;
    if (s.flags & 0x400) {
        const auto shadowed = light.shadow(light, s);
        vis = shadowed.first;
        lit = shadowed.second;
        if (vis == 0.0f && lit == 0.0f) return;
    }
    if (m.shaderFlags & 0x100) d = d > m.diffuseCutoff ? std::pow(d, m.diffusePower) : 0.0f;
    const float k = light.intensity * d * a * vis;
    for (int i = 0; i < 3; i++) s.colour[i] += s.diffuse[i] * light.colour[i] * k;
    if (!(lit > 0.0f)) return;
    const float* N = s.normal;
    float R[3];
    if (light.localViewer) {
        const float nv = 2.0f * Dot(N, s.view);
        for (int i = 0; i < 3; i++) R[i] = nv * N[i] - s.view[i];
    } else {
        // The reflection of the fixed view direction (0, 0, 1).
        R[0] = 2.0f * N[2] * N[0];
        R[1] = 2.0f * N[2] * N[1];
        R[2] = 2.0f * N[2] * N[2] - 1.0f;
    }
    const float inverse = FastInverseSqrt(Dot(R, R));
    const float r = Dot(R, L) * inverse;
    if (r <= m.specularCutoff) return;
    const float sk = std::pow(r, m.shininess) * light.intensity * a;
    for (int i = 0; i < 3; i++) s.specularSum[i] += s.specular[i] * light.colour[i] * sk;
}

// Towards a point or spot light: the unit vector, with the distance falloff;
// false when the point lies beyond the light's reach.
bool TowardsLight(const ScanlineLight& light, const ShadeSample& s, float* V, float* a)
{
    for (int i = 0; i < 3; i++) V[i] = light.position[i] - s.position[i];
    const float q = Dot(V, V);
    if (q > light.falloffEnd2) return false;
    const float inverse = FastInverseSqrt(q);
    for (int i = 0; i < 3; i++) V[i] *= inverse;
    *a = q < light.falloffStart2 ? 1.0f : (light.falloffEnd - std::sqrt(q)) / (light.falloffEnd - light.falloffStart);
    return true;
}

} // namespace

ScanlineLight::ScanlineLight() : shade(ShadeInfiniteLight), shadow(ShadowNone) {}

void ScanlineLight::SetDirection(const float d[3])
{
    std::copy(d, d + 3, direction);
    Normalise(direction);
    if (std::fabs(direction[1]) >= 0.999f) {
        upAxis[0] = 1, upAxis[1] = 0, upAxis[2] = 0;
        sideAxis[0] = 0, sideAxis[1] = 0, sideAxis[2] = 1;
        return;
    }
    // side = direction x (0, 1, 0), up = side x direction.
    sideAxis[0] = -direction[2], sideAxis[1] = 0.0f, sideAxis[2] = direction[0];
    Normalise(sideAxis);
    upAxis[0] = sideAxis[1] * direction[2] - sideAxis[2] * direction[1];
    upAxis[1] = sideAxis[2] * direction[0] - sideAxis[0] * direction[2];
    upAxis[2] = sideAxis[0] * direction[1] - sideAxis[1] * direction[0];
}

void ScanlineLight::PrepareFrame(const ScanlineBase& engine)
{
    for (float& c : ambient) c = 0.3f * intensity;
    if (!engine.antialias) soft = false;
    localViewer = engine.localViewer;
    shade = ShadeFor(kind);
    // Neither shadow volumes nor shadow rays are rendered yet.
    shadow = ShadowNone;
}

void ShadeInfiniteLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i];
    DiffuseAndSpecular(light, s, m, light.direction, 1.0f);
}

void ShadePointLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    float V[3], a = 1.0f;
    if (!TowardsLight(light, s, V, &a)) return;
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i] * a;
    DiffuseAndSpecular(light, s, m, V, a);
}

void ShadeSpotLight(const ScanlineLight& light, ShadeSample& s, const MaterialShader& m)
{
    float V[3], a = 1.0f;
    if (!TowardsLight(light, s, V, &a)) return;
    const float spot = std::clamp(Dot(V, light.direction) * light.spotScale + light.spotOffset, 0.0f, 1.0f);
    // Smootherstep of the spot factor, times the distance falloff.
    const float f = spot * spot * spot * (spot * (6.0f * spot - 15.0f) + 10.0f) * a;
    if (f <= 0.0f) return;
    for (int i = 0; i < 3; i++) s.colour[i] += s.ambient[i] * light.ambient[i] * f;
    DiffuseAndSpecular(light, s, m, V, f);
}

std::pair<float, float> ShadowNone(const ScanlineLight&, const ShadeSample&) { return {1.0f, 1.0f}; }

void FreeLightList(ScanlineLight* head)
{
    while (head) {
        ScanlineLight* next = head->next;
        delete head;
        head = next;
    }
}
