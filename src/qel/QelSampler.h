// The ray tracer's samplers: a fixed table of sample sets of n points in the
// unit square, made once, and handed out one randomly chosen set at a time
// through a shuffled index; mapped from them, points on the unit disk,
// cosine-power hemisphere directions, sphere directions and directions in a
// cone. The random numbers come from the sampler's own linear congruential
// generator, so the same scene renders the same way every time.
//
// Preparation (one thread, while the world is built): set numSamples and the
// seed, GenerateSamples, SetupShuffledIndices, optionally ShuffleSamples and
// one of the maps. Drawing changes count, jump and the seed and is not locked:
// render threads draw from their own copies (QelThreadSamplers below).
#pragma once

#include "qel/QelCore.h"

#include <cstdint>
#include <memory>
#include <vector>

enum QelSamplerKind : int {
    QEL_SAMPLER_BASE = 0,
    QEL_SAMPLER_REGULAR = 1,
    QEL_SAMPLER_JITTERED = 2,
    QEL_SAMPLER_MULTI_JITTERED = 3,
    QEL_SAMPLER_RANDOM = 4,
};

class QelSampler {
public:
    QelSampler();
    virtual ~QelSampler();
    QelSampler& operator=(const QelSampler&) = delete;

    // A sampler of the same class with the same counts, position, seed and
    // tables (copied only once either side is prepared further).
    virtual std::unique_ptr<QelSampler> Clone() const;
    virtual int GetKind() const;
    // Fills the square samples, numSets sets of numSamples. The base puts
    // every sample at (0.5, 0.5); the four kinds first reduce numSamples to
    // the square q × q of q = trunc(√numSamples), and make one sample per
    // set (q = 1) when asked for 1 or fewer.
    virtual void GenerateSamples();
    // For n ≤ 256: every set rearranged so that a fixed spread of its grid
    // cells comes first (see the table in the source), then the rest in
    // ascending order.
    virtual void SetupSampleOrder();
    // Within a set (count not a multiple of n), a new random set; count kept.
    virtual void JumpToRandomSet();

    // Appends, for every set, a shuffled permutation of 0 .. n − 1.
    void SetupShuffledIndices();
    // Shuffles the samples of the first set.
    void ShuffleSamples();
    void MapToUnitDisk();
    // Cosine-power directions about +z: cos θ = (1 − y)^(1 / (e + 1)).
    // Exponents below 0 count as 0 (the uniform hemisphere).
    void MapToHemisphere(float exponent);
    // Directions spread evenly over the whole sphere (the hemisphere of
    // exponent 0, so that a sphere light's points have the density 1 / area),
    // the samples of even index turned below the equator.
    void MapToSphere();
    // Unit directions w + spread·(dx·u + dy·v) about the axis w, (dx, dy)
    // the unit-disk samples.
    void MapToCone(const Point3& axis, float spread);
    // Every set sorted by ascending y, then each run of q samples by x.
    void SortSetsIntoRows();

    // The next sample of a table: a new random set at the start of every n
    // draws, the set's samples in shuffled order. A table that was not made
    // gives (0.5, 0.5), (0, 0), (0, 0, 1) and reports an internal
    // assertion.
    Point2 SampleUnitSquare();
    Point2 SampleUnitDisk();
    Point3 SampleHemisphere();
    Point3 SampleCone();

    // The generator: seed = seed × 1103515245 + 12345; the draw is the seed's
    // top 16 bits.
    uint32_t NextRandom();
    // A draw turned into a float in (0, 1] by a hash.
    float NextUnitFloat();

    const std::vector<Point2>& SquareSamples() const { return tables_->square; }
    const std::vector<Point2>& DiskSamples() const { return tables_->disk; }
    const std::vector<Point3>& HemisphereSamples() const { return tables_->hemisphere; }
    const std::vector<Point3>& ConeSamples() const { return tables_->cone; }
    const std::vector<int32_t>& ShuffledIndices() const { return tables_->shuffled; }

    uint32_t seed = 1;       // the generator's state; the creator sets it
    int32_t numSamples = 1;  // samples per set (n)
    int32_t numSets = 83;
    uint32_t count = 0;      // samples handed out so far
    uint32_t jump = 0;       // index of the first sample of the current set

protected:
    QelSampler(const QelSampler&) = default;
    std::vector<Point2>& MutableSquareSamples() { return Own().square; }
    // numSamples reduced to a square as the four kinds do; answers q.
    int32_t ReduceToSquare();
    int32_t SetSize() const { return numSamples > 1 ? numSamples : 1; }
    int32_t SetCount() const { return numSets > 1 ? numSets : 1; }

private:
    struct Tables {
        std::vector<Point2> square, disk;
        std::vector<Point3> hemisphere, cone;
        std::vector<int32_t> shuffled;
    };
    // The tables for a change: copied first while a clone shares them.
    Tables& Own();
    // Index of the next sample in a table of the given size, or -1.
    int64_t NextIndex(size_t tableSize);
    // Every set rearranged: its sample i becomes its old sample order[i].
    void Rearrange(const std::vector<int32_t>& order, int32_t setSize);

    std::shared_ptr<Tables> tables_;
};

class QelRegularSampler : public QelSampler {
public:
    std::unique_ptr<QelSampler> Clone() const override;
    int GetKind() const override { return QEL_SAMPLER_REGULAR; }
    // (k/q + j/N, j/q + k/N) for row j and column k.
    void GenerateSamples() override;
};

class QelJitteredSampler : public QelSampler {
public:
    std::unique_ptr<QelSampler> Clone() const override;
    int GetKind() const override { return QEL_SAMPLER_JITTERED; }
    // One random point in each cell of the q × q grid.
    void GenerateSamples() override;
};

class QelMultiJittered : public QelSampler {
public:
    std::unique_ptr<QelSampler> Clone() const override;
    int GetKind() const override { return QEL_SAMPLER_MULTI_JITTERED; }
    // The regular pattern moved within its N-cells, then the y values
    // exchanged within rows and within columns.
    void GenerateSamples() override;
};

class QelRandomSampler : public QelSampler {
public:
    std::unique_ptr<QelSampler> Clone() const override;
    int GetKind() const override { return QEL_SAMPLER_RANDOM; }
    void GenerateSamples() override;
};

// The sample stream of a render thread: the tile renderer sets it at the
// start of each tile (a number of the tile), so that what a tile draws does
// not depend on which thread renders it. Stream 0 until set.
void QelSetSampleStream(int threadIndex, uint32_t stream);

// A sampler that all render threads draw from: the prepared original and one
// Clone per thread index, made when it is set (on the thread that builds the
// world). Each thread draws from its own copy only, so draws never tear.
class QelThreadSamplers {
public:
    QelThreadSamplers();
    ~QelThreadSamplers();
    QelThreadSamplers(const QelThreadSamplers&) = delete;
    QelThreadSamplers& operator=(const QelThreadSamplers&) = delete;

    // Takes a prepared sampler (null removes it) and makes the copies.
    void Set(std::unique_ptr<QelSampler> prepared);
    // The original; it is not drawn from once set.
    QelSampler* Get() const { return original_.get(); }
    explicit operator bool() const { return original_ != nullptr; }

    // The copy of a thread, null without a sampler. When the thread's sample
    // stream was set since its last draw, the copy starts again from the
    // original's count and jump with a seed made of the original's seed and
    // the stream (stream 0: the original's seed, so the copy draws what a
    // fresh Clone draws). An index outside 0 .. 15 is reported and folded in.
    QelSampler* ForThread(int threadIndex);

private:
    struct Slot {
        std::unique_ptr<QelSampler> copy;
        uint64_t epoch = 0;  // of the stream it was last started for
    };
    std::unique_ptr<QelSampler> original_;
    // kQelMaxThreads slots while a sampler is set, else none: most shapes
    // (every triangle, every container of a grid cell) never get one.
    std::unique_ptr<Slot[]> slots_;
};
