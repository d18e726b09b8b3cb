// A scene's references to the project's sounds: each names a sound, the frame
// where it starts and the frames it covers, and keeps the sound's waveform
// for the sound window (8 slots a frame, on the 8-bit scale, 128 silence).
#pragma once

#include "foundation/SimpleList.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class SoundObject;

// The name a reference shows while it is bound to no sound.
extern const char* const kNoSoundName;  // " --- none ---"

class SoundEl : public NamedListEl {
public:
    SoundEl(const char* name, int32_t startFrame, int32_t frameRate);

    // Binds to a sound (its player's length, its waveform) or, with none,
    // unbinds: one frame long, no waveform.
    void SetSound(SoundObject* sound);
    // Only the name; the scene binds by name later.
    void SetSoundName(const char* name) { soundName = name ? name : ""; }
    void BuildWaveform();
    // The envelopes on the 0..31 drawing scale.
    void ScaleWaveform();
    int32_t GetSampleRate() const;
    int32_t GetChannels() const;
    int32_t GetBitsPerSample() const;

    SoundObject* sound = nullptr;  // not owned
    std::string soundName;
    int32_t startFrame;
    int32_t endFrame;
    int32_t length;  // milliseconds
    int32_t frameRate;
    // Each holds slotCount entries and a spare one.
    std::vector<uint8_t> minimum, maximum, scaledMinimum, scaledMaximum;
    int32_t slotCount = 0;
    bool selected = false;
    bool highlighted = false;
    bool scaled = false;

private:
    int32_t OneFrameMs() const { return 1000 / std::max(frameRate, 1); }
    void FreeWaveform();
};

// The scene's references, first to last; the list owns them.
class SoundList : public SimpleList {
public:
    SoundEl* First() const { return static_cast<SoundEl*>(first); }
    static SoundEl* Next(const SoundEl* element) { return static_cast<SoundEl*>(element->next); }
    // The first reference of that name (bytes compared), or null.
    SoundEl* Find(const char* name) const;
    // The base and two digits, 01 upwards, that no reference is named.
    std::string MakeUniqueName(const char* base) const;
    // True when a highlighted flag was set.
    bool ClearHighlight();
};
