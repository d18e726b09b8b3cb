// The animation clipboards: copied key curves of element channels (with the
// phoneme references copied along) shared by the animation editors, and
// copied scene elements. They hold animation data, so they live here, above
// the model's clipboard base.
#pragma once

#include "anim/curves/BezierBase.h"
#include "anim/scene/PhonemeRef.h"
#include "model/Clipboard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bezier;
class Element;
class Project;

class KeyframeClipboard : public Clipboard {
public:
    KeyframeClipboard() = default;
    ~KeyframeClipboard() override { Clear(); }

    bool HasContents() const override { return trackCount > 0 || entryCount > 0; }
    // Frees every curve, name and entry; the arrays keep their capacity.
    void Clear();
    // Stores the curve (owned from now on) with its channel type, names
    // (null: empty) and axis letter; the arrays double when full (4 at first).
    void AddTrack(std::unique_ptr<BezierBase> curve, int32_t kind, const char* elementName, const char* channelName,
                  char axis);
    // Takes over a chain of phoneme references linked through next: each
    // keeps its element's name and forgets the element.
    void AddEntries(PhonemeRef* first);
    // The point curve at the index for point3 and float tracks; else null.
    Bezier* GetFloatTrack(int32_t index) const;

    void* source = nullptr;
    int32_t trackCount = 0;
    int32_t trackCapacity = 0;
    std::vector<int32_t> kinds;
    std::vector<std::unique_ptr<BezierBase>> tracks;
    std::vector<std::string> elementNames;
    std::vector<std::string> channelNames;
    std::vector<char> axisLetters;
    bool startNewCopy = false;  // the next copy clears the clipboard first
    int32_t span = 0;           // frames of the copied range
    int32_t entryCount = 0;
    int32_t entryCapacity = 0;
    std::vector<std::unique_ptr<PhonemeRef>> entries;
    std::vector<std::string> entryNames;
};

// The one keyframe clipboard; the editors make it with the first of them and
// delete it with the last.
extern KeyframeClipboard* theKeyframeClipboard;
class ElementClipboard;
// The one element clipboard, made and deleted like the keyframe clipboard.
extern ElementClipboard* theElementClipboard;

class ElementClipboard : public Clipboard {
public:
    ElementClipboard() = default;
    ~ElementClipboard() override;

    bool HasContents() const override { return count > 0; }
    void Clear();
    // Copies of the elements placed where the originals are in the world.
    void CopyElements(void* from, Element* const* elements, int32_t number);
    // Null outside 0..count - 1.
    Element* GetElement(int32_t index) const;
    // Drops the elements whose object, figure or sequence the project no
    // longer has, keeping the order of the rest.
    void PurgeMissing(Project* project);

    std::vector<std::unique_ptr<Element>> elements;
    int32_t count = 0;
    void* source = nullptr;
};
