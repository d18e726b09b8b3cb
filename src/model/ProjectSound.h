// A sound of a project as the project sees it: a named item of its sound list
// with the sample format the project takes its own from. The sound itself,
// its file and its playback, lives with the animation code above the model.
#pragma once

#include "foundation/NamedItem.h"

#include <cstdint>

struct SoundSampleFormat {
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
};

class ProjectSound : public NamedItem {
public:
    explicit ProjectSound(const char* name) : NamedItem(name) {}
    // Each number 0 while unknown.
    virtual SoundSampleFormat GetSampleFormat() const { return {}; }
};
