// Phoneme references: one phoneme (a morph target's name) on an element's
// phoneme track, held from its start frame for its length, faded in over its
// lead and out over its tail. An element's PhonemeRefList keeps them in
// ascending start-frame order. LipSyncEl is one entry of a scene's list of
// the elements that have a phoneme track.
#pragma once

#include "foundation/SimpleList.h"

#include <cstdint>
#include <string>

class Element;
class MorphTarget;

class PhonemeRef : public NamedListEl {
public:
    PhonemeRef(const char* name, int32_t frame, int32_t length);

    // The same name, frames, element, lead, tail and values; no morph target,
    // not selected.
    PhonemeRef* Clone() const;
    PhonemeRef* Next() const { return static_cast<PhonemeRef*>(next); }
    // Binds the reference to the element and to its morph target of the same
    // name; true when there is such a target.
    bool BindElement(Element* element);

    int32_t End() const { return frame + length - 1; }
    int32_t LeadInFrame() const { return frame - lead; }
    int32_t TailFrame() const { return End() + tail; }

    Element* element = nullptr;
    MorphTarget* morphTarget = nullptr;
    int32_t frame;
    int32_t length;
    int32_t lead = 2;
    int32_t tail = 2;
    float value = 1.0f;
    float endValue = 1.0f;
    bool selected = false;
};

class PhonemeRefList : public SimpleList {
public:
    PhonemeRef* First() const { return static_cast<PhonemeRef*>(first); }
    // Before the first reference that starts later; equal starts keep their
    // insertion order.
    bool InsertSorted(PhonemeRef* reference);
    // Copies of the references of that name whose start or end lies in
    // first..last, frames made relative to first, chained later ones first;
    // the chain's first copy, or null. The caller owns the chain.
    PhonemeRef* CloneRange(int32_t firstFrame, int32_t lastFrame, const char* name) const;
    // Deletes every reference.
    void Clear();
};

class LipSyncEl : public SimpleListEl {
public:
    explicit LipSyncEl(const char* name) : elementName(name ? name : "") {}

    std::string elementName;
    Element* element = nullptr;
    bool flag = false;
};
