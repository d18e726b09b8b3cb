// The chunks of the animation documents: a sequence's joint angles; a scene's
// own settings, the controller chunks that animate the channels of its
// elements, and one chunk per element (camera, null target, light, object and
// figure element with its phoneme track, and the old path element, read
// only), children nested in their parent's chunk, and its sound references.
//
// Readers start at the scanner's current token and report errors through the
// lexical layer; writers write to the write under way.
#pragma once

#include "projectfile/ProjectFile.h"

#include <cstdint>
#include <memory>
#include <string>

class ControllerIndex;
class Element;
class Scene;
class TrackVariable;

// ---------------------------------------------------------------- scenes

// With the keyword frames consumed: a scene's or sequence's frame count, of
// any length in the file, into *frames. A count past kMaxFrameCount is taken
// as kMaxFrameCount, with *shortened set (the document reader counts the
// document once for the read's notices). False when no integer stands there
// (reported).
bool ReadFrameCount(int32_t* frames, bool* shortened);

// Called with the keyword scene consumed and "{" current. The scene read,
// also after an error (the caller then discards it); null only when "{" is
// missing.
Scene* ReadSceneChunk(Project* project);
void WriteScene(Scene* scene);
// With the keyword fog consumed: turns fog on and reads its fields.
bool ReadFogChunk(Scene* scene);
// The scene hooks of the whole-project reader and writer (DocumentChunks).
void ReadSceneDocument(Project* project);
void WriteSceneDocument(EditableScreen* document);
void MarkSceneDependencies(Project* project, EditableScreen* document);
// After a whole read: every sequence bound to its figure, and every scene's
// elements to the project's objects, figures and sequences and to their
// targets by name.
void ResolveReadScenes(Project* project);

// -------------------------------------------------------------- elements

// With an element keyword current (camera, null, light, objectelement,
// figureelement, path): the new element, added to the scene under parent (the
// root "world" when null); null, consuming nothing, for any other keyword, and
// after consuming the keyword when "{" or a required name is missing.
Element* ReadElementChunk(Scene* scene, Element* parent);
// The element's chunk with its children.
void WriteElement(Element* element);

// ------------------------------------------------------------ controllers

// What one controller chunk holds.
struct ControllerChunk {
    std::string name;
    std::unique_ptr<TrackVariable> track;
    bool locked = false;
    bool hasScript = false;
    std::string script;
    bool user = false;
    int32_t type = 1;  // CT_FLOAT
    bool joint = false;
    bool hasOpenValue = false;
    float openValue = 0.0f;
    bool flat = false;
};

// With the keyword controller consumed; true when the chunk was read to its
// closing brace.
bool ReadControllerChunk(ControllerChunk* chunk);
// With the keyword controller consumed: the chunk read and applied to the
// element's channel of its name (the scene's for the messages). A reader of
// the element's controllers one chunk after another passes an index of them,
// which the chunk keeps up to date.
void ApplyControllerChunk(Scene* scene, Element* element, ControllerIndex* index = nullptr);
// The chunks of the element's controllers that carry something of their own.
void WriteControllers(Element* element);

// -------------------------------------------------------------- sequences

class JointAngle;
class Sequence;

// Called with the keyword sequence consumed and "{" current. The sequence
// read, also after an error (the caller then discards it); null only when "{"
// is missing.
Sequence* ReadSequenceChunk();
void WriteSequence(Sequence* sequence);
// With the keyword jointangle consumed: the joint angle read (or found, its
// keys added) and sized to frames when above 0; null for an empty chunk.
JointAngle* ReadJointAngleChunk(Sequence* sequence, int32_t frames);
// The sequence hooks of the whole-project reader and writer (DocumentChunks).
void ReadSequenceDocument(Project* project);
void WriteSequenceDocument(EditableScreen* document);
void MarkSequenceDependencies(Project* project, EditableScreen* document);
