/*
 * Works out the colour a surface reflects or transmits and picks the directions in which rays
 * continue. The Lambertian and glossy families draw directions from a hemisphere sampler, which
 * SetSamples must have built beforehand; AxesAcross supplies the frame that turns a drawn point
 * into a world direction. Mirrors and transmitters need no sampler, since their direction follows
 * from wo and the normal. Textured variants of the two families plug in through the virtual colour
 * hooks Term and GetColour, so the inherited evaluation and sampling serve them too. Where a
 * result is divided by a cosine, a cosine near zero gives black instead.
 */
#include "qel/QelBRDF.h"

#include "qel/QelTexture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kInversePi = 0.318309886183791;  // the Lambertian family's 1/π
constexpr float kGlossyInversePi = 0.31830987f;   // the glossy lobe's
// Returned after an assertion: red by the glossy and Fresnel Rho, green by the environment
// reflection's F.
constexpr QelRGB kRed{1.0f, 0.0f, 0.0f};
constexpr QelRGB kGreen{0.0f, 1.0f, 0.0f};

// Dot products this small are taken as zero: nothing is divided by them.
constexpr float kTinyCosine = 1e-20f;

// A prepared multi-jittered sampler on the cosine-power hemisphere.
std::unique_ptr<QelSampler> MakeHemisphereSampler(int32_t count, float exponent)
{
    // The count is set before the samples are generated, and the mapping comes last, when the set
    // is complete. Exponent 1 gives the plain cosine distribution; higher exponents crowd the
    // directions about the axis.
    auto made = std::make_unique<QelMultiJittered>();
    made->numSamples = count;
    made->GenerateSamples();
    made->SetupShuffledIndices();
    made->ShuffleSamples();
    made->MapToHemisphere(exponent);
    return made;
}

// Two unit axes u, v across w (the lobe's and the cosine hemisphere's frame).
void AxesAcross(const Point3& w, Point3& u, Point3& v, bool doublePrecision)
{
    // The fixed vector is close to the y axis but slightly tilted, so a w along y still gives a
    // usable cross product: for w = (0, 1, 0) it is (-0.00764, 0, 0.00424), short but not zero,
    // and normalising restores its length.
    u = Cross(Point3{0.00424f, 1.0f, 0.00764f}, w);
    if (doublePrecision)
        u = QelNormalizedDouble(u);
    else
        u.Normalize();
    // No normalising needed: u and w are perpendicular unit vectors, provided the caller passed a
    // unit w.
    v = Cross(u, w);
}

// Fresnel reflectance of a dielectric given the ratio η and cos_i ≥ 0.
float FresnelOf(float eta, float cosI)
{
    // Snell's law with sin²t = sin²i / η², clamped at 0 past the critical angle. Head on with η =
    // 1.5, cosT is 1, the two ratios are 0.2 and -0.2, and the result is 0.04. With η = 1 / 1.5
    // and cosI = 0.5 the root's argument is 1 - 0.75 × 2.25 < 0, so cosT is 0 and the result is 1.
    const float cosT = std::sqrt(std::max(0.0f, 1.0f - (1.0f - cosI * cosI) / (eta * eta)));
    // Grazing, or past the critical angle: everything is reflected (and the
    // ratios below would be 0 / 0).
    if (!(cosT > 0.0f) || !(cosI > 0.0f)) return 1.0f;
    const float parallel = (eta * cosI - cosT) / (eta * cosI + cosT);
    const float perpendicular = (cosI - eta * cosT) / (cosI + eta * cosT);
    return 0.5f * (parallel * parallel + perpendicular * perpendicular);
}

}  // namespace

// --- Base ---------------------------------------------------------------------

QelBRDF::~QelBRDF() = default;

// Black adds nothing to a sum, so a subclass overrides only the operations it supports.
QelRGB QelBRDF::F(const QelShadeRecord&, const Point3&, const Point3&) const { return kQelBlack; }

QelRGB QelBRDF::SampleF(const QelShadeRecord&, const Point3&, Point3&) const { return kQelBlack; }

QelRGB QelBRDF::Rho(const QelShadeRecord&, const Point3&) const { return kQelBlack; }

// --- Lambertian family -----------------------------------------------------------

float QelLambertian::Diffuse() const { return static_cast<float>(kd * kInversePi); }

QelRGB QelLambertian::Term(const QelShadeRecord&) const { return cd; }

QelRGB QelLambertian::F(const QelShadeRecord& sr, const Point3&, const Point3&) const
{
    return Term(sr) * Diffuse();
}

QelRGB QelLambertian::Rho(const QelShadeRecord& sr, const Point3&) const { return Term(sr) * kd; }

// Exponent 1 is what makes the density cos / π, which SampleF divides by; another exponent would
// need another weight there.
void QelLambertian::SetSamples(int32_t count) { sampler.Set(MakeHemisphereSampler(count, 1.0f)); }

QelRGB QelLambertian::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const
{
    // Without a sampler the function returns before wi is written, so the caller must not use wi
    // after this black.
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    if (!draws) return kQelBlack;
    const Point3& w = sr.normal;
    Point3 u, v;
    AxesAcross(w, u, v, true);
    const Point3 s = draws->SampleHemisphere();
    // s is given in the local frame with z along the normal; the sum carries it into world space.
    wi = u * s.x + v * s.y + w * s.z;
    // The caller multiplies by this cosine again, which cancels the division. With kd = 0.8 and a
    // cosine of 0.5 the function returns 1.6 × cd, and the caller's product is 0.8 × cd.
    const float cosine = Dot(w, wi);
    if (!(cosine > kTinyCosine)) return kQelBlack;
    // f / pdf with pdf = cos / π.
    return F(sr, wo, wi) * static_cast<float>(1.0 / (double(cosine) * kInversePi));
}

QelRGB QelLambertianTex::TextureColour(const QelShadeRecord& sr) const
{
    return texture ? texture->GetColour(sr) : UvTestPatternAt(sr);
}

QelRGB QelLambertianTex::TextureAlpha(const QelShadeRecord& sr) const
{
    return texture ? texture->GetAlpha(sr) : UvTestPatternAt(sr);
}

QelRGB QelLambertianTex::Term(const QelShadeRecord& sr) const { return TextureColour(sr); }

QelRGB QelLambertianTexAlpha::Term(const QelShadeRecord& sr) const { return TextureAlpha(sr); }

// Only Rho leaves out kd: the inherited F and SampleF still scale the alpha by it.
QelRGB QelLambertianTexAlpha::Rho(const QelShadeRecord& sr, const Point3&) const { return TextureAlpha(sr); }

QelRGB QelLambertianTexBlend::Term(const QelShadeRecord& sr) const
{
    // The weights are used as given and need not add up to 1. With the defaults 0 and 1 only
    // blendColour shows, though the texture is still looked up.
    return TextureColour(sr) * textureWeight + blendColour * colourWeight;
}

QelRGB QelLambertianTexBlendAlpha::Term(const QelShadeRecord& sr) const
{
    // Unlike QelLambertianTexAlpha, this class keeps the family's Rho, so kd scales the blended
    // alpha there as well.
    return TextureAlpha(sr) * textureWeight + blendColour * colourWeight;
}

// --- Mirrors ---------------------------------------------------------------------

QelRGB QelPerfectSpecular::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const
{
    wi = QelMirror(wo, sr.normal);
    // The sign is kept in the division: for a wo below the surface the cosine and the result are
    // both negative, and the caller's multiplication by the same cosine cancels the sign.
    const float cosine = Dot(sr.normal, wi);
    if (std::fabs(cosine) <= kTinyCosine) return kQelBlack;
    return cr * kr / cosine;
}

// --- Glossy lobe ------------------------------------------------------------------

QelRGB QelGlossySpecular::GetColour(const QelShadeRecord&) const { return cs; }

QelRGB QelGlossySpecular::F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const
{
    const Point3 r = QelNormalizedDouble(QelMirror(wo, sr.normal));
    const float c = Dot(r, wi);
    // Besides cutting the lobe off behind the mirror direction, this keeps a negative base out of
    // pow, which would give NaN for a fractional exponent.
    if (!(c > 0.0f)) return kQelBlack;
    return GetColour(sr) * (ks * std::pow(c, exponent) * kGlossyInversePi);
}

// The exponent passed here shapes the drawn directions, while F and SampleFPdf use the member
// exponent; a caller must give both the same value to keep draws and density in step.
void QelGlossySpecular::SetSamples(int32_t count, float samplerExponent)
{
    sampler.Set(MakeHemisphereSampler(count, samplerExponent));
}

bool QelGlossySpecular::SampleLobe(const QelShadeRecord& sr, const Point3& wo, Point3& w, Point3& wi,
                                   bool doublePrecision) const
{
    // The axis is set before the sampler is looked up, so w and wi hold valid directions even when
    // the function returns false.
    w = QelMirror(wo, sr.normal);
    if (doublePrecision)
        w = QelNormalizedDouble(w);
    else
        w.Normalize();
    QelSampler* draws = sampler.ForThread(sr.threadIndex);
    if (!draws) {
        QelReportAssertion("sampler", __FILE__, __LINE__);
        wi = w;
        return false;
    }
    Point3 u, v;
    AxesAcross(w, u, v, doublePrecision);
    const Point3 s = draws->SampleHemisphere();
    // The flip below turns the sample half way round w, so its angle to w and its lobe value stay
    // the same. The two candidates add up to 2 × s.z × w; with wo above the surface, w is too, so
    // they cannot both lie below it.
    wi = u * s.x + v * s.y + w * s.z;
    // Below the surface: mirrored about the lobe axis rather than rejected.
    if (Dot(sr.normal, wi) < 0.0f) wi = u * -s.x - v * s.y + w * s.z;
    return true;
}

QelRGB QelGlossySpecular::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const
{
    Point3 w;
    if (!SampleLobe(sr, wo, w, wi, true)) return kQelBlack;
    const float cosine = Dot(sr.normal, wi);
    if (std::fabs(cosine) <= kTinyCosine) return kQelBlack;
    // The cosine power is absent because the drawn directions already crowd about w by it; the
    // division cancels the caller's n·wi.
    return GetColour(sr) * ks / cosine;
}

QelRGB QelGlossySpecular::SampleFPdf(const QelShadeRecord& sr, const Point3& wo, Point3& wi, float& pdf) const
{
    Point3 w;
    if (!SampleLobe(sr, wo, w, wi, false)) {
        pdf = 0.0f;
        return kQelBlack;
    }
    // Colour divided by pdf comes to ks × colour / (n·wi), as in SampleF: with w·wi = 0.9,
    // exponent 10 and n·wi = 0.5, the lobe is about 0.349 and pdf about 0.174. Since pdf can be 0,
    // a caller must test it before dividing.
    const float lobe = std::pow(std::max(0.0f, Dot(w, wi)), exponent);
    pdf = Dot(sr.normal, wi) * lobe;
    return GetColour(sr) * (ks * lobe);
}

QelRGB QelGlossySpecular::Rho(const QelShadeRecord&, const Point3&) const
{
    QelReportAssertion("0", __FILE__, __LINE__);
    return kRed;
}

QelRGB QelGlossySpecularTex::GetColour(const QelShadeRecord& sr) const
{
    return texture ? texture->GetColour(sr) : UvTestPatternAt(sr);
}

QelRGB QelGlossySpecularBlend::GetColour(const QelShadeRecord& sr) const
{
    // The qualified name calls the texture lookup directly; an unqualified call would be virtual
    // and come back here without end.
    return QelGlossySpecularTex::GetColour(sr) * textureWeight + cs * colourWeight;
}

// --- Fresnel ----------------------------------------------------------------------

float QelFresnelReflectance(const QelShadeRecord& sr, float innerIndex, float outerIndex)
{
    const Point3& d = sr.ray.direction;
    Point3 n = sr.normal;
    float eta = innerIndex / outerIndex;
    // The ray's direction points towards the surface, so a positive product means it arrives from
    // inside. After the flip -d·n is not negative, as FresnelOf requires. Indices 1.5 and 1 give η
    // = 1.5 on entering and about 0.667 on leaving.
    if (Dot(n, d) > 0.0f) {
        n = -n;
        eta = outerIndex / innerIndex;
    }
    return FresnelOf(eta, -Dot(d, n));
}

float QelFresnelReflector::Fresnel(const QelShadeRecord& sr) const
{
    return QelFresnelReflectance(sr, innerIndex, outerIndex);
}

QelRGB QelFresnelReflector::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wi) const
{
    wi = QelNormalizedDouble(QelMirror(wo, sr.normal));
    const float c = Dot(sr.normal, wi);
    if (!(c > kTinyCosine)) return kQelBlack;
    // The reflectance is taken from the shade record's ray, not from wo, so wo must be the reverse
    // of that ray's direction for weight and mirror direction to agree.
    return cr * Fresnel(sr) / c;
}

QelRGB QelFresnelReflector::F(const QelShadeRecord& sr, const Point3& wo, const Point3& wi) const
{
    QelReportAssertion("0", __FILE__, __LINE__);
    const float c = Dot(QelMirror(wi, sr.normal), wo);
    if (!(c > 0.0f)) return kQelBlack;
    return QelRGB().Set(kr * std::pow(c, exponent));
}

QelRGB QelFresnelReflector::Rho(const QelShadeRecord&, const Point3&) const
{
    QelReportAssertion("0", __FILE__, __LINE__);
    return kRed;
}

// --- Environment reflection -----------------------------------------------------

QelRGB QelEnvironmentReflectionTex::F(const QelShadeRecord&, const Point3&, const Point3&) const
{
    QelReportAssertion("0", __FILE__, __LINE__);
    return kGreen;
}

QelRGB QelEnvironmentReflectionTex::Rho(const QelShadeRecord& sr, const Point3& wo) const
{
    if (!texture) return kQelBlack;
    // The environment textures read the direction from the normal.
    QelShadeRecord reflected = sr;
    // The new normal goes into a copy, so the caller keeps the true one for its other terms.
    reflected.normal = QelNormalizedFast(QelMirror(wo, sr.normal));
    return texture->GetColour(reflected) * kr;
}

// --- BTDFs ------------------------------------------------------------------------

QelBTDF::~QelBTDF() = default;

QelRGB QelBTDF::F(const QelShadeRecord&, const Point3&, const Point3&) const { return kQelBlack; }

QelRGB QelBTDF::SampleF(const QelShadeRecord&, const Point3&, Point3&) const { return kQelBlack; }

QelRGB QelBTDF::Rho(const QelShadeRecord&, const Point3&) const { return kQelBlack; }

// Both fields must change together, since Tir and SampleF use one for entering and the other for
// leaving rays. The index must not be 0.
void QelPerfectTransmitter::SetIndex(float newIndex)
{
    index = newIndex;
    inverseIndex = 1.0f / newIndex;
}

bool QelPerfectTransmitter::Tir(const QelShadeRecord& sr) const
{
    const float cosI = -Dot(sr.normal, sr.ray.direction);
    // A negative cosI means the ray is leaving. With index 1.5 and |cosI| = 0.6 the test value is
    // 1 - 0.64 × 2.25 = -0.44, total reflection; with 0.8 it is 0.19 and the ray gets out.
    const float ratio = cosI < 0.0f ? index : inverseIndex;
    return 1.0f - (1.0f - cosI * cosI) * ratio * ratio < 0.0f;
}

QelRGB QelPerfectTransmitter::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wt) const
{
    Point3 n = sr.normal;
    float cosI = Dot(n, wo);
    float ratio = inverseIndex;
    if (cosI < 0.0f) {
        cosI = -cosI;
        n = -n;
        ratio = index;
    }
    const float cosT = std::sqrt(std::max(0.0f, 1.0f - (1.0f - cosI * cosI) * ratio * ratio));
    // Head on, wo equals n and both cosines are 1, so the ratio drops out and wt is -n, straight
    // through.
    wt = -wo * ratio - n * (cosT - ratio * cosI);
    // Measured against the unflipped normal, so its sign depends on the side wt leaves on; the
    // weight needs only the size.
    const float cosine = std::fabs(Dot(sr.normal, wt));
    if (cosine <= kTinyCosine) return kQelBlack;
    // Entering index 1.5 scales by 1 / 2.25 and leaving by 2.25, so a ray that crosses both faces
    // ends with the factor 1.
    return kQelWhite * (kt * ratio * ratio / cosine);
}

float QelFresnelTransmitter::Fresnel(const QelShadeRecord& sr) const
{
    return QelFresnelReflectance(sr, innerIndex, outerIndex);
}

bool QelFresnelTransmitter::Tir(const QelShadeRecord& sr) const
{
    const float cosI = -Dot(sr.normal, sr.ray.direction);
    // η is the reciprocal of the ratio used by QelPerfectTransmitter, hence the divisions where
    // that class multiplies.
    const float eta = cosI < 0.0f ? outerIndex / innerIndex : innerIndex / outerIndex;
    return 1.0f - (1.0f - cosI * cosI) / (eta * eta) < 0.0f;
}

QelRGB QelFresnelTransmitter::SampleF(const QelShadeRecord& sr, const Point3& wo, Point3& wt) const
{
    Point3 n = sr.normal;
    float cosI = Dot(n, wo);
    float eta = innerIndex / outerIndex;
    if (cosI < 0.0f) {
        cosI = -cosI;
        n = -n;
        eta = outerIndex / innerIndex;
    }
    const float cosT = std::sqrt(std::max(0.0f, 1.0f - (1.0f - cosI * cosI) / (eta * eta)));
    wt = -wo / eta - n * (cosT - cosI / eta);
    const float cosine = std::fabs(Dot(sr.normal, wt));
    if (cosine <= kTinyCosine) return kQelBlack;
    // Total reflection makes the Fresnel term 1, so the result is then black without a separate
    // test. Otherwise this is the share the reflector leaves over: 0.96 against 0.04 head on at η
    // = 1.5.
    const float transmitted = 1.0f - Fresnel(sr);
    return kQelWhite * (transmitted / (eta * eta) / cosine);
}
