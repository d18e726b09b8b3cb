// Besides the object itself, others refer to its morph targets by name: the
// components that figure bones hold and the elements of scenes. They register
// a listener here and follow renames, deletions and their undoing.
#pragma once

class Object;
class Project;

class MorphTargetListener {
public:
    virtual ~MorphTargetListener() = default;
    // The object's target oldName is now called newName.
    virtual void MorphTargetRenamed(Project*, Object*, const char* /*oldName*/, const char* /*newName*/) {}
    // The object's target of that name is about to go.
    virtual void MorphTargetRemoved(Project*, Object*, const char* /*name*/) {}
    // A removed target of that name is back (its deletion was undone).
    virtual void MorphTargetRestored(Project*, Object*, const char* /*name*/) {}
};

// A listener is registered once; removing one that is not registered does
// nothing. Listeners are told in the order they registered.
void AddMorphTargetListener(MorphTargetListener* listener);
void RemoveMorphTargetListener(MorphTargetListener* listener);

void RenameMorphTargetReferences(Project* project, Object* object, const char* oldName, const char* newName);
void MorphTargetRemoved(Project* project, Object* object, const char* name);
void MorphTargetRestored(Project* project, Object* object, const char* name);
