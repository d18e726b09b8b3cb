/*
 * Passes the renaming, removal and return of an object's morph targets on to one program-wide list
 * of listeners. The list holds plain pointers and owns none of them, so a listener has to
 * unregister before it is destroyed.
 */
#include "model/MorphTargetReferences.h"

#include "model/Object.h"
#include "model/Project.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<MorphTargetListener*>& Listeners()
{
    // Created on first use, so registering works even while other static objects are still being
    // constructed.
    static std::vector<MorphTargetListener*> listeners;
    return listeners;
}

// A copy, so that a listener may unregister while it is told.
template <class F>
void TellAll(F tell)
{
    // A listener taken off the list during the round is still told, so it must stay alive until
    // the round ends.
    const std::vector<MorphTargetListener*> copy = Listeners();
    for (MorphTargetListener* l : copy) tell(l);
}

} // namespace

void AddMorphTargetListener(MorphTargetListener* listener)
{
    auto& all = Listeners();
    if (listener && std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
}

void RemoveMorphTargetListener(MorphTargetListener* listener)
{
    auto& all = Listeners();
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

void RenameMorphTargetReferences(Project* project, Object* object, const char* oldName, const char* newName)
{
    // The project's figures and scenes hear of it through their notices.
    if (project && object) project->RenameMorphTargetReferences(object, oldName, newName);
    TellAll([&](MorphTargetListener* l) { l->MorphTargetRenamed(project, object, oldName, newName); });
}

void MorphTargetRemoved(Project* project, Object* object, const char* name)
{
    TellAll([&](MorphTargetListener* l) { l->MorphTargetRemoved(project, object, name); });
}

void MorphTargetRestored(Project* project, Object* object, const char* name)
{
    TellAll([&](MorphTargetListener* l) { l->MorphTargetRestored(project, object, name); });
}
