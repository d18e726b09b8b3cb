#include "model/LightParameters.h"

#include <cmath>

LightParameters::LightParameters() { UpdateSpotFactors(); }

void LightParameters::Assign(const LightParameters& other)
{
    const AttributeTree* own = attributes;
    *this = other;
    attributes = own;
    direction.Normalize();
}

void LightParameters::UpdateSpotFactors()
{
    // The cosines are taken in double and stored as floats; the rest stays in
    // single precision so that stored scenes light up exactly as before.
    float inner = spotInnerAngle < spotOuterAngle ? spotInnerAngle : spotOuterAngle - 0.01f;
    float ci = static_cast<float>(std::cos(inner * kDegreesToRadians));
    float co = static_cast<float>(std::cos(spotOuterAngle * kDegreesToRadians));
    // Near 0 degrees both cosines round to one float: keep the edge hard but
    // the factors finite, since they end up in shader texts and renderers.
    if (!(ci - co >= 1e-6f)) co = ci - 1e-6f;
    falloffA = 1.0f / (ci - co);
    falloffB = co / (co - ci);
}

void LightParameters::SetSpotInnerAngle(float degrees)
{
    spotInnerAngle = degrees;
    UpdateSpotFactors();
}

void LightParameters::SetSpotOuterAngle(float degrees)
{
    spotOuterAngle = degrees;
    UpdateSpotFactors();
}
