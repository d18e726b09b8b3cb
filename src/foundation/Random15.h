// The program's own 15-bit random numbers: one program-wide stream of values
// 0..32767, the same sequence on every platform. Users that search at random
// (the IK annealing solver) draw from it and never reseed it, so a result
// depends on every earlier draw, as with one shared generator.
#pragma once

#include <cstdint>

class Random15 {
public:
    static constexpr int kMax = 32767;
    // The next value, 0..kMax.
    int Next();
    // Starts the sequence again from a seed (tests do, to repeat a run).
    void Seed(uint32_t seed) { state = seed; }

private:
    uint32_t state = 1;
};

extern Random15 theRandom15;
