// A sound of a project: a name and the WAV file its samples come from.
#pragma once

#include "foundation/NamedItem.h"

#include <cstdint>
#include <string>

class SoundObject : public NamedItem {
public:
    explicit SoundObject(const char* name) : NamedItem(name) {}

    // Stores the file name; the samples are read when a scene plays it.
    bool SetFileName(const char* path)
    {
        fileName = path ? path : "";
        return !fileName.empty();
    }
    const char* GetFileName() const { return fileName.c_str(); }
    void SetFrameRate(int32_t rate) { frameRate = rate; }
    void Close() {}

    std::string fileName;
    int32_t frameRate = 30;
    // Sample format, 0 while unknown.
    int32_t bitsPerSample = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
};
