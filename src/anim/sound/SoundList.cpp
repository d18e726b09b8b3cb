/*
 * Ties a scene's references to sounds and keeps the waveform drawn for each. SetSound is the
 * centre: it turns the sound's milliseconds into a frame range and has BuildWaveform fetch the
 * envelope through the sound's player. ScaleWaveform is a separate, later step, and scaled tells
 * whether it has run since the last build.
 */
#include "anim/sound/SoundList.h"

#include "anim/sound/SoundBase.h"
#include "anim/sound/SoundObject.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

const char* const kNoSoundName = " --- none ---";

SoundEl::SoundEl(const char* name, int32_t start, int32_t rate)
    : NamedListEl(name), soundName(kNoSoundName), startFrame(start), endFrame(start), frameRate(rate)
{
    length = OneFrameMs();
}

void SoundEl::FreeWaveform()
{
    minimum.clear();
    maximum.clear();
    scaledMinimum.clear();
    scaledMaximum.clear();
    slotCount = 0;
}

void SoundEl::SetSound(SoundObject* bound)
{
    sound = bound;
    if (!sound) {
        length = OneFrameMs();
        endFrame = startFrame;
        FreeWaveform();
        soundName = kNoSoundName;
        return;
    }
    length = sound->GetDuration();
    // A length that is unknown or zero counts as one frame.
    if (length < 1) length = OneFrameMs();
    // The end frame is inclusive and the length rounded to whole frames: 2000 ms at 30 frames a
    // second from frame 10 is 60 frames, ending at 69.
    endFrame = static_cast<int32_t>(startFrame - 1 + (int64_t(frameRate) * length + 500) / 1000);
    soundName = sound->GetName();
    BuildWaveform();
}

void SoundEl::BuildWaveform()
{
    FreeWaveform();
    if (length > 0) {
        // 8 slots a frame; in 64 bits, as a long sound passes 32 within hours.
        const int64_t count = int64_t(frameRate) * length * 8 / 1000;
        // Two seconds at 30 frames a second make 480 slots. The upper bound leaves room for the
        // spare entry.
        slotCount = static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX - 1));
        // With no player, or a file that cannot be read, the waveform stays at silence.
        minimum.assign(size_t(slotCount) + 1, 128);
        maximum.assign(size_t(slotCount) + 1, 128);
        if (SoundBase* player = sound ? sound->GetPlayer() : nullptr)
            player->ReadEnvelope(minimum.data(), maximum.data(), frameRate, slotCount, 0, 8);
    }
    scaledMinimum = minimum;
    scaledMaximum = maximum;
    scaled = false;
}

void SoundEl::ScaleWaveform()
{
    for (int32_t i = 0; i < slotCount; i++) {
        // Rounds to the nearest step: 0 stays 0, 128 becomes 16 and 255 becomes 31. It reads the
        // unscaled arrays, so running it twice does no harm.
        scaledMinimum[size_t(i)] = static_cast<uint8_t>((minimum[size_t(i)] * 32 + 16) / 256);
        scaledMaximum[size_t(i)] = static_cast<uint8_t>((maximum[size_t(i)] * 32 + 16) / 256);
    }
    scaled = true;
}

int32_t SoundEl::GetSampleRate() const { return sound ? sound->GetSampleRate() : 0; }
int32_t SoundEl::GetChannels() const { return sound ? sound->GetChannels() : 0; }
int32_t SoundEl::GetBitsPerSample() const { return sound ? sound->GetBitsPerSample() : 0; }

SoundEl* SoundList::Find(const char* name) const
{
    if (!name) return nullptr;
    for (SoundEl* element = First(); element; element = Next(element))
        if (element->name == name) return element;
    return nullptr;
}

std::string SoundList::MakeUniqueName(const char* base) const
{
    const std::string stem = base ? base : "";
    for (int i = 1;; i++) {
        char digits[16];
        // Two digits are a minimum: after 99 comes 100, so the search ends once it passes the
        // names in use.
        std::snprintf(digits, sizeof digits, "%02d", i);
        std::string name = stem + digits;
        if (!Find(name.c_str())) return name;
    }
}

bool SoundList::ClearHighlight()
{
    bool any = false;
    for (SoundEl* element = First(); element; element = Next(element)) {
        // Noted before the flag is cleared, and the walk goes on after a hit so that no highlight
        // is left.
        any |= element->highlighted;
        element->highlighted = false;
    }
    return any;
}
