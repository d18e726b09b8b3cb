/*
 * Keeps a graph of dependency links between items and evaluates trees of items so that each one
 * runs after its parent and its sources. A link sits in two chains at once, its source's
 * dependents and its dependent's sources, and adding or removing one updates both. The Tree
 * functions apply one operation to a chain of siblings and everything below it through a shared
 * walker. TreeEvaluate drives a frame with them: it clears the evaluated flags, evaluates in
 * dependency order, then runs the after-step. Per-item hidden, locked, selected and layer state is
 * kept alongside.
 */
#include "foundation/Animatable.h"

#include "foundation/Messages.h"
#include "foundation/Strings.h"
#include "foundation/LayerTable.h"

#include <cstdio>
#include <cstring>
#include <string>

// Shared by all items and raised by one for each link added or removed, so a differing value shows
// that the graph changed. A refused duplicate leaves it as it was.
uint64_t Animatable::linkVersion = 0;

// Takes a link out of both chains and frees it.
static void UnlinkDependency(DependencyLink* link)
{
    Animatable::linkVersion++;
    // Walking by the address of each pointer lets one assignment remove the link whether it is the
    // chain's head or further along.
    for (DependencyLink** p = &link->source->dependents; *p; p = &(*p)->nextInDependents) {
        if (*p == link) {
            *p = link->nextInDependents;
            break;
        }
    }
    for (DependencyLink** p = &link->dependent->sources; *p; p = &(*p)->nextInSources) {
        if (*p == link) {
            *p = link->nextInSources;
            break;
        }
    }
    delete link;
}

Animatable::Animatable(const char* name) : NamedItem(name) {}

// Each unlink also takes the link out of the other item's chain, so no surviving item keeps a
// pointer to this one. Both loops end because the removed link is the head they test.
Animatable::~Animatable()
{
    while (sources) UnlinkDependency(sources);
    while (dependents) UnlinkDependency(dependents);
}

// The defaults describe an item that stands alone: the walker finds nothing below it and
// EvaluateOrdered has no parent to wait for.
Animatable* Animatable::GetChildren() { return nullptr; }
Animatable* Animatable::GetParent() { return nullptr; }

void Animatable::AddStatistics(StatisticsCounters*) {}
void Animatable::ResolveObjectReferences(Project*) {}
void Animatable::ResolveMaterials(Material*, Material*) {}
void Animatable::RenameObjectReference(Project*, const char*, const char*) {}
void Animatable::RenameFigureReference(Project*, const char*, const char*) {}
void Animatable::RenameSequenceReference(Project*, const char*, const char*) {}
void Animatable::RenameElementReference(Project*, const char*, const char*) {}
void Animatable::MarkMaterialsUsed(bool) {}
int Animatable::CountObjectReferences(NamedItem*, bool*) { return 0; }
int Animatable::CountMaterialReferences(Material*, bool*) { return 0; }
void Animatable::MaterialDeleted(const char*) {}

uint32_t Animatable::GetDrawPasses(Draw3D*, bool which, int)
{
    // The answer is stored per value of which as well as returned; the result 1 is a mask with
    // only bit 0 set.
    drawPasses[which ? 1 : 0] = 1;
    return 1;
}

void Animatable::ResetEvaluated() { evaluated = 0; }
void Animatable::AfterEvaluate() {}
void Animatable::Evaluate(int32_t) {}

void Animatable::EvaluateOrdered(int32_t frame)
{
    // An item can be reached by the tree walk, by its parent and by each of its sources; the flag
    // makes it run once per frame.
    if (evaluated) return;
    // Wait for the parent and every source; the last of them to be evaluated
    // comes back here.
    Animatable* parent = GetParent();
    if (parent && !parent->evaluated) return;
    for (DependencyLink* link = sources; link; link = link->nextInSources)
        if (!link->source->evaluated) return;

    Evaluate(frame);
    // Set before the dependents and children are tried, since they return at once while this item
    // still counts as unevaluated. If A depends on B and the walk meets A first, A returns, B
    // runs, and B's loop then evaluates A. Items in a circle would wait for each other and none
    // would run.
    evaluated = 1;
    for (DependencyLink* link = dependents; link; link = link->nextInDependents) link->dependent->EvaluateOrdered(frame);
    TreeEvaluateOrdered(GetChildren(), frame);
}

void Animatable::AddLayerToMask(uint32_t* mask)
{
    // The range test keeps the shift valid and the mask within its low 8 bits: layer 3 adds 8,
    // layer -1 adds nothing.
    if (layer >= 0 && layer < 8) *mask |= 1u << layer;
}

bool Animatable::UpdateLayerState(const LayerTable* table)
{
    if (layer >= 0 && layer < LayerTable::kLayerCount) {
        // Without a table, a valid layer counts as visible and unlocked.
        const LayerEntry* entry = table ? &table->entries[layer] : nullptr;
        layerLocked = entry ? entry->locked != 0 : 0;
        layerHidden = entry ? entry->visible == 0 : 0;
    } else {
        // An item whose layer is out of range is hidden, but not locked.
        layerLocked = 0;
        layerHidden = 1;
    }
    return layerHidden != 0;
}

bool Animatable::IsHidden() { return hidden != 0; }
bool Animatable::IsLocked() { return locked != 0; }
bool Animatable::IsSelected() { return selected != 0; }

bool Animatable::SetHidden(bool flag)
{
    // Compared before the assignment, so the result tells whether the state changed.
    bool changed = (hidden != 0) != flag;
    hidden = flag;
    return changed;
}

bool Animatable::SetLocked(bool flag)
{
    // Returns the new state, not whether it changed as SetHidden does.
    locked = flag;
    return flag;
}

bool Animatable::SetSelected(bool flag)
{
    return flag ? Select() : Deselect();
}

bool Animatable::Select()
{
    // True is returned only when the selection changed; Deselect follows the same rule.
    if (selected) return false;
    selected = 1;
    return true;
}

bool Animatable::Deselect()
{
    bool was = selected != 0;
    selected = 0;
    return was;
}

int32_t Animatable::GetLayer() { return layer; }
int Animatable::CountTree() { return 0; }
void Animatable::CollectTree(Animatable**, int*) {}
void Animatable::DrawDrawLists(Draw3D*, int, int) {}

bool Animatable::IsEditable() const
{
    // The layer flags are the ones UpdateLayerState last stored, so a change to the table or to
    // the item's layer shows here only after that has run again.
    return !hidden && !locked && !layerHidden && !layerLocked;
}

void Animatable::SetLayer(int32_t index)
{
    // Clamps to 0 to 7, the range AddLayerToMask accepts: -3 becomes 0 and 12 becomes 7.
    layer = index < 0 ? 0 : index > 7 ? 7 : index;
}

static bool SameChannel(const std::string& stored, const char* channel)
{
    // A null channel is compared as an empty one.
    return std::strcmp(stored.c_str(), channel ? channel : "") == 0;
}

static bool LinkMatches(const DependencyLink* link, const Animatable* dependent, const char* sourceChannel,
                        const char* dependentChannel)
{
    // The source is not compared because callers search that source's own dependents chain.
    return link->dependent == dependent && SameChannel(link->sourceChannel, sourceChannel)
        && SameChannel(link->dependentChannel, dependentChannel);
}

bool Animatable::AddDependency(Animatable* source, const char* sourceChannel, Animatable* dependent,
                               const char* dependentChannel)
{
    if (!source || !dependent) return false;
    // Two items may share several links as long as a channel differs; only an exact repeat is
    // refused. Circles are not tested here, which is what CanAddDependency is for.
    for (DependencyLink* link = source->dependents; link; link = link->nextInDependents)
        if (LinkMatches(link, dependent, sourceChannel, dependentChannel)) return false;
    auto* link = new DependencyLink;
    linkVersion++;
    link->source = source;
    link->dependent = dependent;
    link->sourceChannel = DupString(sourceChannel);
    link->dependentChannel = DupString(dependentChannel);
    link->nextInDependents = source->dependents;
    source->dependents = link;
    link->nextInSources = dependent->sources;
    dependent->sources = link;
    return true;
}

bool Animatable::RemoveDependency(Animatable* source, const char* sourceChannel, Animatable* dependent,
                                  const char* dependentChannel)
{
    if (!source || !dependent) return true;
    for (DependencyLink* link = source->dependents; link; link = link->nextInDependents) {
        if (LinkMatches(link, dependent, sourceChannel, dependentChannel)) {
            UnlinkDependency(link);
            // AddDependency refuses repeats, so there is at most one match, and the link is freed
            // by now and must not be followed.
            break;
        }
    }
    // True also when no such link was found.
    return true;
}

// Depth-first search upwards through parent and sources, the same items EvaluateOrdered waits for.
// visitState is 0 for unvisited, 1 for on the current path and 2 for finished without a circle.
// When a circle is found the states stay at 1, so they must be reset before another search.
bool Animatable::HasCircularDependency()
{
    if (visitState == 2) return false;
    if (visitState == 1) return true;
    visitState = 1;
    Animatable* parent = GetParent();
    if (parent && parent->HasCircularDependency()) return true;
    for (DependencyLink* link = sources; link; link = link->nextInSources)
        if (link->source->HasCircularDependency()) return true;
    visitState = 2;
    return false;
}

// Tells whether this item may become a dependent of other. This item is marked as on the path, so
// reaching it from other means the new link would close a circle. If B already depends on A,
// asking A about B goes from B to its source A, finds state 1 and gives false. The tree must hold
// every item the search can reach, or old states would mislead it.
bool Animatable::CanAddDependency(Animatable* tree, Animatable* other)
{
    if (!other || other == this) return false;
    ForEachInTree(tree, &Animatable::ResetVisitState, nullptr, nullptr);
    visitState = 1;
    return !other->HasCircularDependency();
}

void Animatable::ReportMissingObject(Animatable* item, bool* keepAsking, int, const char* missingName)
{
    std::string text = "Missing Object \"" + DupString(missingName) + "\"\nin ";
    if (item) text += DupString(item->GetClassName()) + " \"" + item->name + "\"";
    // Any answer but 1 clears the flag; it is never set to true here, so a caller can pass one
    // flag through many reports.
    if (AskOKCancel(text.c_str()) != 1 && keepAsking) *keepAsking = false;
}

int Animatable::ResetVisitState(void*, void*)
{
    visitState = 0;
    // Returning 1 makes the sum from ForEachInTree the number of items visited.
    return 1;
}

int Animatable::AddLayerToMaskCallback(void* mask, void*)
{
    AddLayerToMask(static_cast<uint32_t*>(mask));
    return 0;
}

int Animatable::UpdateLayerStateCallback(void* table, void*)
{
    UpdateLayerState(static_cast<const LayerTable*>(table));
    return 0;
}

// Every walker visits the chain in order, each item before its children.
template <class Visit>
static void WalkTree(Animatable* chain, Visit&& visit)
{
    // The next sibling is read after the visit and the children's walk, so a visit must not delete
    // the item or take it out of its chain.
    for (Animatable* item = chain; item; item = item->NextSibling()) {
        visit(item);
        WalkTree(item->GetChildren(), visit);
    }
}

int Animatable::SumOverTree(Animatable* chain, ItemFunction function)
{
    int sum = 0;
    WalkTree(chain, [&](Animatable* item) { sum += function(item); });
    return sum;
}

int Animatable::ForEachInTree(Animatable* chain, TreeCallback callback, void* a, void* b)
{
    int sum = 0;
    WalkTree(chain, [&](Animatable* item) { sum += (item->*callback)(a, b); });
    return sum;
}

void Animatable::TreeAddStatistics(Animatable* chain, StatisticsCounters* counters)
{
    WalkTree(chain, [&](Animatable* item) { item->AddStatistics(counters); });
}

void Animatable::TreeResolveMaterials(Animatable* chain, Material* projectMaterials, Material* ownerMaterials)
{
    WalkTree(chain, [&](Animatable* item) { item->ResolveMaterials(projectMaterials, ownerMaterials); });
}

void Animatable::TreeRenameObjectReference(Animatable* chain, Project* project, const char* oldName,
                                           const char* newName)
{
    WalkTree(chain, [&](Animatable* item) { item->RenameObjectReference(project, oldName, newName); });
}

void Animatable::TreeRenameFigureReference(Animatable* chain, Project* project, const char* oldName,
                                           const char* newName)
{
    WalkTree(chain, [&](Animatable* item) { item->RenameFigureReference(project, oldName, newName); });
}

void Animatable::TreeRenameSequenceReference(Animatable* chain, Project* project, const char* oldName,
                                             const char* newName)
{
    WalkTree(chain, [&](Animatable* item) { item->RenameSequenceReference(project, oldName, newName); });
}

void Animatable::TreeRenameElementReference(Animatable* chain, Project* project, const char* oldName,
                                            const char* newName)
{
    WalkTree(chain, [&](Animatable* item) { item->RenameElementReference(project, oldName, newName); });
}

void Animatable::TreeMarkMaterialsUsed(Animatable* chain, bool force)
{
    WalkTree(chain, [&](Animatable* item) { item->MarkMaterialsUsed(force); });
}

int Animatable::TreeCountObjectReferences(Animatable* chain, NamedItem* referenced, bool* ask)
{
    // All items get the same ask pointer, so a value changed by one is seen by those after it.
    int sum = 0;
    WalkTree(chain, [&](Animatable* item) { sum += item->CountObjectReferences(referenced, ask); });
    return sum;
}

int Animatable::TreeCountMaterialReferences(Animatable* chain, Material* material, bool* ask)
{
    int sum = 0;
    WalkTree(chain, [&](Animatable* item) { sum += item->CountMaterialReferences(material, ask); });
    return sum;
}

void Animatable::TreeMaterialDeleted(Animatable* chain, const char* materialName)
{
    WalkTree(chain, [&](Animatable* item) { item->MaterialDeleted(materialName); });
}

uint32_t Animatable::TreeGetDrawPasses(Animatable* chain, Draw3D* drawer, bool which, int option)
{
    uint32_t mask = 0;
    // A bit is set in the result when at least one item asks for that pass; an empty chain gives
    // 0.
    WalkTree(chain, [&](Animatable* item) { mask |= item->GetDrawPasses(drawer, which, option); });
    return mask;
}

void Animatable::TreeResetEvaluated(Animatable* chain)
{
    WalkTree(chain, [](Animatable* item) { item->ResetEvaluated(); });
}

void Animatable::TreeEvaluateOrdered(Animatable* chain, int32_t frame)
{
    // Items already evaluated through a source or parent return at once, so nested walks over the
    // same subtree do no harm.
    WalkTree(chain, [&](Animatable* item) { item->EvaluateOrdered(frame); });
}

void Animatable::TreeAfterEvaluate(Animatable* chain)
{
    WalkTree(chain, [](Animatable* item) { item->AfterEvaluate(); });
}

void Animatable::TreeDrawDrawLists(Animatable* chain, Draw3D* drawer, int mode, int pass)
{
    WalkTree(chain, [&](Animatable* item) { item->DrawDrawLists(drawer, mode, pass); });
}

void Animatable::TreeEvaluate(Animatable* chain, int32_t frame)
{
    // The reset must cover the whole chain first, since a flag left from the previous frame would
    // make its item skip this one. The after-step waits until the ordered pass is over, so it can
    // rely on other items' results too.
    TreeResetEvaluated(chain);
    TreeEvaluateOrdered(chain, frame);
    TreeAfterEvaluate(chain);
}
