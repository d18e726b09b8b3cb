// The samples of one pixel (QelPixelRecord) and the adaptive anti-aliasing
// tile renderers. Every pixel of a tile first gets k = max(4, trunc(√N))
// probe samples; only pixels whose probes, or whose four neighbours'
// probes, disagree in material, lighting, depth, surface direction or (on
// mirroring and see-through surfaces) colour get their remaining samples.
//
// A tile renderer keeps three rows of records (the rows below, at and above
// the pixel), each the tile's width plus a border pixel on either side, with
// room for N samples each: the memory a thread holds grows with the tile
// width, not the image width (QelAdaptiveBytesPerThread).
#pragma once

#include "qel/QelChunk.h"

#include <vector>

class QelMaterial;
class QelSampler;

class QelPixelRecord {
public:
    explicit QelPixelRecord(int capacity = 1);
    // Sets the position; reallocates the sample arrays when the capacity
    // changes (at least 1); clears sums, counts, flags and results, normal
    // (0, 0, −1).
    void Reset(int x, int y, int capacity);
    // Traces the ray at depth 0 through the world's tracer and keeps the
    // sample; the colour of the sample. A sample beyond the capacity is
    // reported and not kept.
    QelRGB AddSample(QelWorld& world, const QelRay& ray, int threadIndex);
    // The means of the samples so far (colour unless colourFixed); with no
    // samples the results stay as the reset left them.
    QelRGB Finalize(float* outCoverage = nullptr, float* outDepth = nullptr);
    // Sample i's colour, depth and normal; black, 0 and (0, 0, −1) outside
    // 0 .. count − 1.
    QelRGB GetSampleColour(int i) const;
    float GetSampleDepth(int i) const;
    Point3 GetSampleNormal(int i) const;
    // Componentwise minimum and maximum of the sample colours; black both
    // without samples.
    void GetColourRange(QelRGB& minimum, QelRGB& maximum) const;

    int x = 0, y = 0;
    int capacity = 0;
    QelRGB colour;
    float coverage = 0.0f;
    float depth = 0.0f;
    Point3 normal{0.0f, 0.0f, -1.0f};
    std::vector<QelRGB> sampleColours;
    QelRGB colourSum;
    float hitCount = 0.0f;
    std::vector<float> sampleDepths;
    float depthSum = 0.0f;
    std::vector<Point3> sampleNormals;
    Point3 normalSum;
    const QelMaterial* firstMaterial = nullptr;
    int count = 0;
    uint32_t firstLightMask = 0;
    bool finalised = false;
    bool colourFixed = false;
    bool lightMasksDiffer = false;
    bool materialsDiffer = false;
    bool anyReflective = false;
    bool anyTransparent = false;
    // Sample depths are limited to it (the output's far depth); kept by
    // Reset.
    float farDepth = 1000.0f;
};

// The sample positions of pixels x0 .. x0 + pixelCount − 1 of row y: for
// each pixel a set of the sampler's table chosen by a hash of the pixel's
// position and the sampler's seed, its first N samples in order
// (SetupSampleOrder has put a well-spread subset first). A pixel thus draws
// the same positions whichever tile, thread or renderer asks, so a slow
// pixel of the adaptive renderers equals the fully sampled one.
void DrawPixelSamples(std::vector<Point2>& positions, const QelSampler& sampler, int x0, int y, int pixelCount,
                      int samplesPerPixel);

// The current adaptive renderer.
class QelChunkFastAA : public QelChunk {
public:
    using QelChunk::QelChunk;
    bool RenderChunks(QelWorld& world, const QelViewPlane& plane, QelCamera& camera, int threadIndex) override;

protected:
    struct Neighbours {
        QelPixelRecord *p, *l, *r, *d, *u;
    };
    // Which tests a pixel failed; slow when any.
    struct Verdict {
        bool material = false, light = false, depth = false, direction = false, colour = false;
        bool depthWidened = false;   // the older scheme: failed only with the neighbours
        bool fast2 = false;          // the older scheme's middle class
        bool contrastFalls = false, meanSteady = false;
        bool Slow() const { return material || light || depth || depthWidened || direction || colour; }
    };
    // Classifies P from its probes and its neighbours' and adds the samples
    // it needs (none in a display mode).
    virtual Verdict Classify(const Neighbours& n, const QelViewPlane& plane, QelWorld& world, QelCamera& camera,
                             const Point2* positions, int threadIndex);
    virtual QelRGB DisplayColour(const Verdict& verdict, const QelPixelRecord& p) const;

    // Adds samples first .. last − 1 of a pixel from its positions.
    void AddSamples(QelPixelRecord& record, int first, int last, const QelViewPlane& plane, QelWorld& world,
                    QelCamera& camera, const Point2* positions, int threadIndex) const;

    int probes = 4;            // k
    int showFastAA = 0;
    float cosAngle = 0.866f;
    int samplesPerPixel = 1;   // N
};

// The older adaptive renderer with three pixel classes: fast (k samples),
// Fast2 (2·trunc(√N)) and slow (N).
class QelChunkFastAAOrigional : public QelChunkFastAA {
public:
    using QelChunkFastAA::QelChunkFastAA;

protected:
    Verdict Classify(const Neighbours& n, const QelViewPlane& plane, QelWorld& world, QelCamera& camera,
                     const Point2* positions, int threadIndex) override;
    QelRGB DisplayColour(const Verdict& verdict, const QelPixelRecord& p) const override;
};
