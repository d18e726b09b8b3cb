/*
 * Places phonemes on an element's track in start order, ties them to morph targets by name and
 * copies stretches of them.
 */
#include "anim/scene/PhonemeRef.h"

#include "anim/scene/Element.h"
#include "model/MorphTarget.h"

#include <cstring>

PhonemeRef::PhonemeRef(const char* name, int32_t frame, int32_t length)
    : NamedListEl(name), frame(frame), length(length)
{
}

PhonemeRef* PhonemeRef::Clone() const
{
    auto* copy = new PhonemeRef(GetName(), frame, length);
    copy->element = element;
    copy->lead = lead;
    copy->tail = tail;
    copy->value = value;
    copy->endValue = endValue;
    return copy;
}

bool PhonemeRef::BindElement(Element* e)
{
    morphTarget = nullptr;
    element = e;
    NameTree* targets = e ? e->GetMorphTargetTree() : nullptr;
    // A tree entry of another type makes the cast null, so it counts as no target.
    if (targets) morphTarget = dynamic_cast<MorphTarget*>(targets->Find(GetName()));
    return morphTarget != nullptr;
}

bool PhonemeRefList::InsertSorted(PhonemeRef* reference)
{
    // With starts 3, 5, 5, 9, a new 5 goes before the 9.
    PhonemeRef* at = First();
    while (at && at->frame <= reference->frame) at = at->Next();
    InsertBefore(reference, at);
    return true;
}

PhonemeRef* PhonemeRefList::CloneRange(int32_t firstFrame, int32_t lastFrame, const char* name) const
{
    PhonemeRef* chain = nullptr;
    for (PhonemeRef* r = First(); r; r = r->Next()) {
        if (std::strcmp(r->GetName(), name ? name : "") != 0) continue;
        const bool startIn = r->frame >= firstFrame && r->frame <= lastFrame;
        // For the range 10 to 20, a reference at 8 of length 5 ends at 12 and is copied with frame
        // -2. One from 5 to 30 has neither end inside and is skipped.
        const bool endIn = r->End() >= firstFrame && r->End() <= lastFrame;
        if (!startIn && !endIn) continue;
        PhonemeRef* copy = r->Clone();
        copy->frame -= firstFrame;
        // Each copy goes in front, which reverses the order.
        copy->next = chain;
        if (chain) chain->previous = copy;
        chain = copy;
    }
    return chain;
}

void PhonemeRefList::Clear() { DeleteAll(); }
