/*
 * Undo and redo of edits to a scene, its elements, their controller channels and their phoneme
 * references. A record takes the before state when it is constructed; the edit records take the
 * after state in CaptureAfter, which has to run once the change is made and before any Redo. Undo
 * and Redo then hand one of the two states to a shared worker (Apply, TakeOut or PutBack), which
 * writes it into the scene and refreshes what depends on it. The element and controller workers
 * suspend the scene's recording meanwhile. For element records the removed field also decides
 * ownership: at 1 the record's destructor deletes the subtree.
 */
#include "anim/scene/UndoScene.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "model/Project.h"

#include <algorithm>
#include <vector>

namespace {

// Records put the scene back without recording what they do themselves.
class SuspendRecording {
public:
    // A counter rather than a flag, so scopes may nest: with two open it stands at 2, and
    // recording resumes only when the outer one ends. A null scene is accepted and nothing is
    // counted.
    explicit SuspendRecording(Scene* scene) : scene(scene)
    {
        if (scene) scene->undoSuspended++;
    }
    ~SuspendRecording()
    {
        if (scene) scene->undoSuspended--;
    }
    // A copy would lower the counter a second time for one raise.
    SuspendRecording(const SuspendRecording&) = delete;
    SuspendRecording& operator=(const SuspendRecording&) = delete;

private:
    Scene* scene;
};

void Evaluate(Scene* scene) { scene->EvaluateAtFrame(scene->currentFrame); }

// Every top-level element binds its path and targets by name again.
void Relink(Scene* scene) { scene->ResolveElementTargets(); }

void SortElements(Scene* scene)
{
    if (scene->root) scene->root->SortChildren(false);
}

// Deletes the children before their parent. The next sibling is read before the recursive call
// because the child is gone afterwards, and the links are cleared so that the destructor finds no
// child, parent or target to follow.
void DeleteSubtree(Element* e)
{
    for (Element* c = e->firstChild; c;) {
        Element* next = c->NextSibling();
        DeleteSubtree(c);
        c = next;
    }
    e->firstChild = nullptr;
    e->parent = nullptr;
    e->target = nullptr;
    delete e;
}

} // namespace

// ---- UndoEditScene ----

UndoEditScene::UndoEditScene(Scene* s)
    : scene(s), nameBefore(s->GetName()), folderBefore(s->GetFolder()), frameCountBefore(s->GetFrameCount()),
      frameCountAfter(frameCountBefore)
{
    // frameCountAfter starts equal to frameCountBefore, so without a CaptureAfter a Redo sets the
    // same frame count again.
    size = 1052;
}

// The after strings stay empty unless their flag is passed. Apply therefore has to test
// nameChanged and folderChanged before it uses a string, or a Redo would write an empty name or
// folder.
void UndoEditScene::CaptureAfter(Scene* s, bool nameChange, bool folderChange)
{
    frameCountAfter = s->GetFrameCount();
    if (nameChange) nameAfter = s->GetName(), nameChanged = true;
    if (folderChange) folderAfter = s->GetFolder(), folderChanged = true;
}

void UndoEditScene::Apply(int32_t frames, const std::string& sceneName, const std::string& folder)
{
    scene->SetFrameCount(frames);
    if (nameChanged) {
        Project* p = scene->project;
        // A name another scene took meanwhile stays with that scene.
        const bool taken = p && p->scenes.Find(sceneName.c_str()) && sceneName != scene->name;
        // The scene's own present name does not count as taken. If the scene was renamed from A to
        // B and another scene is now A, an undo leaves it B but still applies the frame count and
        // the folder.
        if (!taken) {
            // The project's list finds scenes by name, so the scene is out of the list while its
            // name changes and enters it again under the new one. A scene the list does not hold
            // is just renamed.
            if (p && p->scenes.Contains(scene)) {
                p->scenes.Remove(scene);
                scene->SetName(sceneName.c_str());
                p->scenes.Insert(scene);
                theProjectMenuEntries->RenameItemMenuEntry(SCREEN_SCENE, scene->GetName(), scene->menuId);
            } else {
                scene->SetName(sceneName.c_str());
            }
        }
        theSceneWindows->UpdateEditorCaption();
    }
    if (folderChanged) scene->SetFolder(folder.c_str());
    if (nameChanged || folderChanged) theSceneWindows->RebuildSceneMenu(scene->project);
}

int32_t UndoEditScene::Undo(Project*)
{
    Apply(frameCountBefore, nameBefore, folderBefore);
    undone = 1;
    return 1;
}

int32_t UndoEditScene::Redo(Project*)
{
    Apply(frameCountAfter, nameAfter, folderAfter);
    undone = 0;
    return 1;
}

// ---- Element records ----

UndoBaseElement::UndoBaseElement(Scene* s, Element* e, int32_t isRemoved, int32_t st)
    : scene(s), element(e), removed(isRemoved), state(st)
{
}

UndoBaseElement::~UndoBaseElement()
{
    // While removed is 0 the scene holds the element, and the record must leave it alone.
    if (removed != 1 || !element) return;
    // Lip-sync entries waiting for the element to come back go with it.
    std::vector<Element*> subtree;
    // A lambda cannot call itself by name, so it receives itself as the second parameter. Parents
    // are listed before their children.
    const auto collect = [&subtree](Element* e, auto& self) -> void {
        subtree.push_back(e);
        for (Element* c = e->firstChild; c; c = c->NextSibling()) self(c, self);
    };
    collect(element, collect);
    // This has to come before the deletion, as the subtree list handed over holds plain pointers
    // to the elements.
    if (scene) scene->ReleaseLipSyncElements(subtree, true);
    DeleteSubtree(element);
}

// Takes the element out of the scene without deleting it, so that PutBack can return the same
// object. Setting removed to 1 passes the ownership to this record. The suspended recording keeps
// the removal from becoming an undo step of its own.
void UndoBaseElement::TakeOut(int32_t newState)
{
    SuspendRecording quiet(scene);
    scene->RemoveElement(element);
    scene->RefreshRows();
    Evaluate(scene);
    removed = 1;
    state = newState;
}

// Works in phases: list the subtree, save its links, cut them, enter each element on its own, then
// join the children to their parents and the whole to its former parent. Elements keep their
// addresses, so pointers in other records stay usable.
void UndoBaseElement::PutBack(int32_t newState, const std::string& parentName)
{
    SuspendRecording quiet(scene);
    // The subtree comes back whole: every descendant enters the name tree
    // again under its own name (renamed when the name was taken meanwhile),
    // cameras in ascending number so each regains its place.
    std::vector<Element*> order;
    const auto collect = [&order](Element* e, auto& self) -> void {
        order.push_back(e);
        for (Element* c = e->firstChild; c; c = c->NextSibling()) self(c, self);
    };
    collect(element, collect);
    // The child lists are saved for the whole subtree before the next loop cuts the firstChild and
    // next pointers they are read from.
    std::vector<std::pair<Element*, std::vector<Element*>>> links;
    for (Element* e : order) {
        std::vector<Element*> children;
        for (Element* c = e->firstChild; c; c = c->NextSibling()) children.push_back(c);
        links.push_back({e, children});
    }
    for (Element* e : order) {
        e->firstChild = nullptr;
        if (e != element) e->parent = nullptr, e->next = nullptr;
    }
    // Everything that is not a camera gets the key 0 and, the sort being stable, keeps its tree
    // order. With cameras numbered from 1, a list of figure, camera 3, camera 1 becomes figure,
    // camera 1, camera 3.
    std::stable_sort(order.begin(), order.end(), [](Element* a, Element* b) {
        const int32_t na = a->kind == ELEMENT_CAMERA ? static_cast<Camera*>(a)->cameraNumber : 0;
        const int32_t nb = b->kind == ELEMENT_CAMERA ? static_cast<Camera*>(b)->cameraNumber : 0;
        return na < nb;
    });
    for (Element* e : order) scene->PutBackElement(e);
    // The sort mixed up the order list, but links still pairs each parent with its children in
    // their former order.
    for (auto& [parent, children] : links)
        for (Element* c : children) c->SetParent(parent);
    if (Element* parent = parentName.empty() ? nullptr : scene->FindElement(parentName.c_str())) {
        // Never under itself: a name now worn inside its own subtree is no parent.
        bool inside = false;
        // The lookup runs after the subtree is back, so it can find one of the subtree's own
        // members. The walk goes up from the candidate: if its grandparent is the element, the
        // third step sets inside and the parent is refused, since accepting it would close the
        // tree into a loop.
        for (Element* e = parent; e && !inside; e = e->parent) inside = e == element;
        if (!inside) element->SetParent(parent);
    }
    // Binding by name waits until the whole subtree is entered and joined, and the frame is
    // evaluated only after the targets are bound.
    Relink(scene);
    scene->BindLipSyncEntries();
    scene->RefreshRows();
    Evaluate(scene);
    element->SetSelectedTree(true, false, true);
    SortElements(scene);
    // From here the scene owns the element again and the destructor deletes nothing.
    removed = 0;
    state = newState;
}

UndoAddElement::UndoAddElement(Scene* s, Element* e) : UndoBaseElement(s, e, 0, 1) { size = 1032; }

int32_t UndoAddElement::Undo(Project*)
{
    TakeOut(0);
    return 1;
}

// No parent name is passed, so the element stays where PutBackElement places it.
int32_t UndoAddElement::Redo(Project*)
{
    PutBack(1);
    return 1;
}

UndoDeleteElement::UndoDeleteElement(Scene* s, Element* e, const char* parent)
    : UndoBaseElement(s, e, 1, 1), parentName(parent ? parent : "")
{
    size = 1032;
}

int32_t UndoDeleteElement::Undo(Project*)
{
    PutBack(0, parentName);
    return 1;
}

int32_t UndoDeleteElement::Redo(Project*)
{
    TakeOut(1);
    return 1;
}

// ---- UndoEditElement ----

UndoEditElement::UndoEditElement(Scene* s, Element* e)
    : UndoBaseElement(s, e, 0, 0), nameBefore(e->GetName()), parentBefore(e->parent), parentAfter(e->parent),
      stateBefore(e->MakeTempState()), folderBefore(e->folder)
{
    size = 1076;
}

UndoEditElement::~UndoEditElement() = default;

// The name and the folder are stored only when they differ from the before values; the temporary
// state is taken in either case. Apply relies on the two flags, as an unchanged string stays empty
// here.
void UndoEditElement::CaptureAfter(Element* e)
{
    if (e->name != nameBefore) nameAfter = e->GetName(), nameChanged = true;
    parentAfter = e->parent;
    parentChanged = parentAfter != parentBefore;
    stateAfter = e->MakeTempState();
    if (e->folder != folderBefore) folderAfter = e->folder, folderChanged = true;
    size += 1000;
}

void UndoEditElement::Apply(const std::string& newName, ElementTempState* st, const std::string& folder)
{
    SuspendRecording quiet(scene);
    // The references are renamed first, while GetName still returns the old name they have to be
    // found by.
    if (nameChanged && newName != element->name) {
        Animatable::TreeRenameElementReference(scene->root, scene->project, element->GetName(), newName.c_str());
        if (scene->elementNames.Rename(element, newName.c_str())) element->SetName(newName.c_str());
    }
    // The state is null on a Redo without a CaptureAfter. It is restored ahead of the binding and
    // the evaluation below, so that the frame shown comes from the restored values.
    if (st) st->Restore(scene, element);
    element->SetSelectedTree(true, false, true);
    if (folderChanged) {
        element->SetFolder(folder.c_str());
        Scene::ForEachElement(scene->root, [](Element* e, void*, void*) { return e->RebuildFolderGroups(); }, nullptr,
                              nullptr);
        scene->RefreshRows();
    }
    Relink(scene);
    element->UpdateControllers();
    SortElements(scene);
    Evaluate(scene);
}

int32_t UndoEditElement::Undo(Project*)
{
    Apply(nameBefore, stateBefore.get(), folderBefore);
    // Here state is 1 after an undo and 0 after a redo, the reverse of the add and delete records.
    state = 1;
    return 1;
}

int32_t UndoEditElement::Redo(Project*)
{
    Apply(nameAfter, stateAfter.get(), folderAfter);
    state = 0;
    return 1;
}

// ---- UndoEditController ----

UndoEditController::UndoEditController(Scene* s, Element* e, Controller* c, const char* channel)
    : scene(s), element(e), controller(c), channelName(channel ? channel : ""),
      snapshotBefore(e->SaveControllerSnapshot(channelName.c_str()))
{
    // The initializer of snapshotBefore reads channelName, so the class has to keep channelName
    // declared ahead of it.
    size = 1056;
}

UndoEditController::~UndoEditController() = default;

void UndoEditController::CaptureAfter()
{
    snapshotAfter = element->SaveControllerSnapshot(channelName.c_str());
    size += 1000;
}

// Restores one snapshot and then rebuilds the selection, which is part of the result. A null
// snapshot leaves the channel as it is, but the refresh still runs.
void UndoEditController::Apply(ControllerSnapshot* snapshot)
{
    SuspendRecording quiet(scene);
    // The element's channel rows the user had selected (those the graph
    // editor shows) stay selected: the restore may make a controller anew.
    std::vector<std::string> selectedChannels;
    // Names are kept instead of pointers, because a pointer taken here could dangle after the
    // restore.
    for (Controller* c = element->controllers; c; c = c->Next())
        if (c->selected) selectedChannels.push_back(c->fullName);
    if (snapshot) snapshot->Restore(nullptr, element, nullptr);
    auto* figure = dynamic_cast<EFigure*>(element);
    if (bindJointControllers && figure) figure->BindJointControllers();
    // The order matters: rows first, then deselecting everything, then selecting. A deselect that
    // came later would wipe out the selection made below.
    scene->RebuildTrackRows();
    scene->DeselectAll();
    element->SetSelectedTree(!keepUnselected, false, false);
    if (!keepUnselected)
        for (const std::string& name : selectedChannels)
            if (Controller* c = element->FindController(name.c_str())) {
                c->selected = true;
                c->track->SetSelected(true, false);
            }
    // A bone is found only through a figure that has an instance, so a non-null bone also proves
    // that figure is not null in the loop below.
    Bone* bone = figure && figure->instance && !boneName.empty() ? figure->instance->FindBone(boneName.c_str()) : nullptr;
    if (bone) {
        bone->SetSelected(!keepUnselected, false, false);
        for (char axis : {'X', 'Y', 'Z'})
            if (Controller* c = figure->FindJointController(bone, axis)) {
                c->selected = true;
                c->track->SetSelected(true, false);
            }
    }
    element->UpdateControllers();
    SortElements(scene);
    Evaluate(scene);
    scene->LayoutTrackRows();
}

// Restores the same snapshot as Undo but leaves undone as it is.
void UndoEditController::TakeBack()
{
    SuspendRecording quiet(scene);
    if (snapshotBefore) snapshotBefore->Restore(nullptr, element, nullptr);
    auto* figure = dynamic_cast<EFigure*>(element);
    if (bindJointControllers && figure) figure->BindJointControllers();
    element->UpdateControllers();
    Evaluate(scene);
    scene->RebuildTrackRows();
    scene->LayoutTrackRows();
}

int32_t UndoEditController::Undo(Project*)
{
    Apply(snapshotBefore.get());
    undone = 1;
    return 1;
}

int32_t UndoEditController::Redo(Project*)
{
    Apply(snapshotAfter.get());
    undone = 0;
    return 1;
}

// The before snapshot is taken here, so the scope has to be opened ahead of the change. With a
// null element or no recording list, record stays empty and the destructor does nothing.
ControllerEditScope::ControllerEditScope(Element* element, const char* channelName)
{
    Scene* scene = element ? element->scene : nullptr;
    list = scene ? scene->RecordingList() : nullptr;
    if (list)
        record = std::make_unique<UndoEditController>(scene, element, element->FindController(channelName),
                                                      channelName);
}

// The after state is captured before the record moves into the list. The element and the list must
// outlive the scope, and a record is added even if the channel did not change.
ControllerEditScope::~ControllerEditScope()
{
    if (!record) return;
    record->CaptureAfter();
    list->Add(std::move(record));
}

// ---- Phoneme references ----

namespace {

// A null reference gives the defaults: an empty name, zero frames and both values 1.
UndoEditPhonemeRef::Values ValuesOf(const PhonemeRef* r)
{
    UndoEditPhonemeRef::Values v;
    if (!r) return v;
    v.name = r->GetName();
    v.frame = r->frame, v.length = r->length, v.lead = r->lead, v.tail = r->tail;
    v.value = r->value, v.endValue = r->endValue;
    return v;
}

// The name is left out, since a rename also needs SetName and a new BindElement, which Apply does
// itself.
void Assign(PhonemeRef* r, const UndoEditPhonemeRef::Values& v)
{
    r->frame = v.frame, r->length = v.length, r->lead = v.lead, r->tail = v.tail;
    r->value = v.value, r->endValue = v.endValue;
}

// The reference the record saved: the one starting at the frame under the
// name; else the one reference whose range holds the frame (none when
// several do, as overlapping references would make the choice a guess).
PhonemeRef* FindSaved(Element* e, const UndoEditPhonemeRef::Values& v)
{
    // The range excludes its end. For a saved frame 15, a reference at 10 of length 10 covers 10
    // to 19 and is found; if another at 12 of length 5 also covers it, the result is null.
    for (PhonemeRef* r = e->phonemes.First(); r; r = r->Next())
        if (r->frame == v.frame && v.name == r->GetName()) return r;
    PhonemeRef* found = nullptr;
    for (PhonemeRef* r = e->phonemes.First(); r; r = r->Next())
        if (r->frame <= v.frame && v.frame < r->frame + r->length) {
            if (found) return nullptr;
            found = r;
        }
    return found;
}

} // namespace

UndoEditPhonemeRef::UndoEditPhonemeRef(Scene* s, Element* e, const PhonemeRef* reference) : scene(s), element(e)
{
    // Both sides start equal, so an edit or deletion has usable values even without a
    // CaptureAfter.
    if (reference)
        before = after = ValuesOf(reference);
    else
        isAdd = true;
}

const char* UndoEditPhonemeRef::GetName() const
{
    return isDelete ? "Delete Phoneme Reference" : isAdd ? "Add Phoneme Reference" : "Edit Phoneme Reference";
}

void UndoEditPhonemeRef::CaptureAfter(const PhonemeRef* reference)
{
    // Null leaves after equal to before, which suits a deletion. For an addition nameChanged stays
    // false, as there was no earlier name.
    if (!reference) return;
    after = ValuesOf(reference);
    if (!isAdd) nameChanged = before.name != after.name;
}

// The values in from locate the existing reference and those in to are written. If none is found,
// nothing is changed in the list, but the selection, keys and views are still refreshed.
void UndoEditPhonemeRef::Apply(const Values& from, const Values& to, bool create, bool remove,
                               const std::string& selectName)
{
    if (create) {
        auto* r = new PhonemeRef(to.name.c_str(), to.frame, to.length);
        Assign(r, to);
        element->phonemes.InsertSorted(r);
        r->BindElement(element);
    } else if (PhonemeRef* r = FindSaved(element, from)) {
        // The keys are cleared while the reference still has its old values; BuildPhonemeKeys
        // below makes keys from the new ones.
        element->ClearPhonemeRefKeys(r);
        if (remove) {
            element->phonemes.Unlink(r);
            delete r;
        } else {
            Assign(r, to);
            if (nameChanged) {
                r->SetName(to.name.c_str());
                r->BindElement(element);
            }
        }
    }
    // The channel is named after the phoneme: selectName "A" looks for "morph.A". A missing
    // channel only skips the selection.
    if (Controller* c = element->FindController(("morph." + selectName).c_str())) {
        c->selected = true;
        c->track->SetSelected(true, false);
        element->SetSelectedTree(true, false, false);
    }
    element->BuildPhonemeKeys();
    if (scene) scene->RebuildTrackRows();
    theSceneWindows->InvalidateAll();
}

int32_t UndoEditPhonemeRef::Undo(Project*)
{
    // Undoing a deletion creates and undoing an addition removes; Redo swaps the two. An added
    // reference has an empty before name, so its after name picks the channel to select.
    Apply(after, before, isDelete, isAdd, before.name.empty() ? after.name : before.name);
    return 1;
}

int32_t UndoEditPhonemeRef::Redo(Project*)
{
    Apply(before, after, isAdd, isDelete, after.name.empty() ? before.name : after.name);
    return 1;
}
