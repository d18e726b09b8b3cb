// The ray tracer's program-wide settings: the one record the renderer reads
// when a frame starts, the program's saved settings load and store
// ("Rendering.NumSamples", "Rendering.FastAA", "Rendering.MultiThreaded"),
// the Render menu's "Multi&Threaded" flips and the anti-aliasing dialog
// edits. The sampler kind is not saved: every run starts multi-jittered.
#pragma once

#include <cstdint>

struct QelRenderSettings {
    uint32_t numSamples = 16;    // samples per pixel as the user asked for them
    int32_t samplerKind = 3;     // 1 regular, 2 jittered, 3 multi-jittered, 4 random
    bool fastAA = true;          // adaptive anti-aliasing
    bool multiThreaded = false;  // frames render on worker threads
};
extern QelRenderSettings theQelRenderSettings;
