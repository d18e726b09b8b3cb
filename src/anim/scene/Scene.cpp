/*
 * Keeps the parts of a scene in step: the element tree under the root, the name tree that owns the
 * elements, the camera numbers and the frame ranges. An addition runs through AddElementNamed,
 * which names, records, inserts and links the element. A removal runs through RemoveElement, which
 * unlinks the subtree and leaves its caller to keep it in an undo record or destroy it.
 * CollectSubtree lists an element before its children, while ForEachElement visits it after them,
 * and callers depend on which order they get. The timeline rows are brought up to date after the
 * tree has changed.
 */
#include "anim/scene/Scene.h"

#include "anim/curves/Knots.h"
#include "anim/scene/Clipboards.h"
#include "anim/scene/SoundTrackView.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/UndoScene.h"
#include "draw/Widget.h"
#include "anim/tracks/TimelineView.h"
#include "anim/sound/SoundObject.h"
#include "draw/Material.h"
#include "foundation/Messages.h"
#include "mesh/SimpleSolid.h"
#include "model/Object.h"
#include "model/Project.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

Installed<SceneWindows> theSceneWindows;
Installed<SceneViews> theSceneViews;
Installed<ElementDialogs> theElementDialogs;
SceneDisplayState SceneDisplay;

std::unique_ptr<Widget> ElementDialogs::MakeCameraControl() { return std::make_unique<Widget>(); }

// Limits a frame to those the document has: with 72 frames, 100 becomes 71 and -5 becomes 0. A
// null document counts as one frame, so the answer is 0.
int32_t SceneWindows::MoveToFrame(EditableScreen* document, int32_t frame)
{
    const int32_t count = document ? document->GetFrameCount() : 1;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    return std::clamp(frame, 0, std::max(count - 1, 0));
}

int32_t SceneWindows::LabelWidth() { return theTimelineView->labelWidth; }

void SceneWindows::GetTrackRect(int32_t* left, int32_t* bottom, int32_t* width, int32_t* height)
{
    // The height is top minus bottom, so the vertical coordinate grows upwards in this rectangle.
    const DrawRect& r = theTimelineView->rect;
    *left = r.left, *bottom = r.bottom, *width = r.right - r.left, *height = r.top - r.bottom;
}

int32_t SceneWindows::SetContentHeight(int32_t content, int32_t visible, bool* barShown)
{
    contentHeight = content;
    *barShown = content > visible;
    // The offset is pulled back when the content shrinks: content 500 in a visible 300 allows at
    // most 200, so an offset of 250 becomes 200. Content that fits gives 0.
    scrollOffset = std::clamp(scrollOffset, 0, std::max(content - visible, 0));
    return scrollOffset;
}

const char* ElementKindName(Element* element) { return element->GetKindName(); }

// ---- Construction ----

Scene::Scene(Project* owner, const char* sceneName) : EditableScreen(sceneName), project(owner)
{
    sceneTrack.name = name;
    itemRow.SetLabel(name.c_str());
    // The element names own the root once it is in them; out of memory
    // before that frees it here.
    auto madeRoot = std::make_unique<Target>();
    root = madeRoot.get();
    root->isRoot = true;
    root->SetName("world");
    root->itemRow->expanded = root->summaryTrack->expanded = true;
    itemRow.expanded = true;
    try {
        AddElement(root);
    } catch (...) {
        // Whether the name tree already holds the root tells who must free it. If it does, the
        // unique_ptr lets go, otherwise it destroys the root as the exception leaves.
        if (elementNames.Contains(root)) madeRoot.release();
        root = nullptr;
        throw;
    }
    madeRoot.release();
    // The root is nobody's child: it is the only top-level element.
    root->SetParent(nullptr);
    // playLast is still -1 here, so this first call sets the play range to the whole scene, 0 to
    // 71.
    SetFrameCount(72);
    for (int i = 0; i < 2; i++) {
        gridColours[i] = std::make_unique<MaterialProperties>();
        const uint8_t grey = i == 0 ? 133 : 213;
        gridColours[i]->ambientColor = gridColours[i]->diffuseColor = ColorRGBA{grey, grey, grey, 255};
        // The material gets a raw pointer to colours that the scene owns. gridMaterials is
        // declared after gridColours, so the materials are destroyed first.
        gridMaterials[i] = std::make_unique<Material>("", *gridColours[i], gridColours[i].get());
    }
    SetLayerTable(std::make_unique<LayerTable>());
    RefreshRows();
}

Scene::~Scene()
{
    groundGridMesh.reset();
    // Records still holding elements of this scene are the history's, which
    // the base destroys after the elements; clear it first.
    if (undoList) undoList->Clear();
    if (setAsideUndoList) setAsideUndoList->Clear();
    DiscardSoundTrack();
    theSoundTrackView->ForgetScene(this);
    // Frees the root and the other elements still in the scene. Removed elements have left the
    // name tree, so they are not deleted here a second time.
    elementNames.DeleteAll();
}

Scene* Scene::MakeNew(Project* owner, const char* sceneName)
{
    auto* scene = new Scene(owner, sceneName);
    scene->EnsureCamera();
    scene->SetupCameraSwitching(true);
    // Called directly because SetCurrentFrame(0) would return early: a new scene is already at
    // frame 0.
    scene->EvaluateAtFrame(0);
    return scene;
}

const char* Scene::SetName(const char* text)
{
    EditableScreen::SetName(text);
    // The track and the row label carry their own settings of the name, so both are set again from
    // the member once the base has changed it.
    sceneTrack.name = name;
    itemRow.SetLabel(name.c_str());
    return name.c_str();
}

void Scene::SetModified(bool flag)
{
    EditableScreen::SetModified(flag);
    // Only a true flag travels up. Clearing the scene's flag leaves the project as it was, since
    // other parts of it may still have changes.
    if (flag && project) project->SetModified(true);
}

// ---- Frames ----

int32_t Scene::GetFrameCount() { return sceneTrack.length; }

// Stores both ends as given, without limiting them to the frame count.
void Scene::SetFrameRange(int32_t first, int32_t last) { playFirst = first, playLast = last; }

void Scene::GetFrameRange(int32_t* first, int32_t* last)
{
    if (first) *first = playFirst;
    if (last) *last = playLast;
}

bool Scene::GetKeyRange(int32_t* first, int32_t* last)
{
    if (first) *first = selectedFirst;
    if (last) *last = selectedLast;
    // A first frame of -1 stands for no selection. The outputs are written even then, so a caller
    // must look at the result before using them.
    return selectedFirst >= 0;
}

void Scene::SetFrameCount(int32_t count)
{
    const int32_t old = sceneTrack.length;
    // A new scene's track has the length 1 of a fresh track but no frames yet.
    if (count == old && playLast >= 0) return;
    // No key may lie past the last frame a key can have: the scene stops there.
    const int32_t n = std::clamp(count, 1, kMaxFrameCount);
    // A play range that stops short of the last frame is kept and only trimmed. Cutting 72 frames
    // to 30 turns 10..40 into 10..29, and 35..40 into 28..29.
    if (playLast >= 0 && playLast != old - 1) {
        if (playLast >= n) {
            playLast = n - 1;
            if (playFirst >= n - 1) playFirst = n - 2;
        }
    } else {
        // A range that is unset or reaches the old last frame follows the scene's new length, and
        // its start returns to 0: 10..71 grown to 100 frames becomes 0..99.
        playFirst = 0, playLast = n - 1;
    }
    sceneTrack.ResizeFrameFlags(n);
    if (sceneTrack.length != n) {
        sceneTrack.length = n;
        sceneTrack.changed = true;
    }
    // Existing elements take the new length here, and AddElementNamed gives it to those added
    // later, so both agree with the summary track.
    Element::SetFrameCountInTree(root, n);
    theSceneWindows->SetFrameCount(this, n, playFirst, playLast);
}

// The count is 64 bits wide so that a sum of 32-bit lengths can be tested before it is narrowed.
// Exactly kMaxFrameCount is still allowed. A refusal has already told the user when false is
// returned.
bool FrameCountAllowed(int64_t count, const char* what)
{
    if (count <= kMaxFrameCount) return true;
    const std::string text =
        std::string("A ") + what + " can't be longer than " + std::to_string(kMaxFrameCount) + " frames.";
    ShowMessage(text.c_str());
    return false;
}

bool StoreSelectedFrameRange(EditableScreen* document, int32_t* selectedFirst, int32_t* selectedLast, int32_t first,
                             int32_t last)
{
    // Compared before a reversed range is turned into -1, -1. Passing 5, 3 to an already cleared
    // range therefore answers true, while passing -1, -1 answers false.
    const bool differs = first != *selectedFirst || last != *selectedLast;
    if (first > last) first = last = -1;
    *selectedFirst = first, *selectedLast = last;
    // The windows are told even when nothing differs, and they get the stored range, not the
    // arguments.
    theSceneWindows->ShowRange(document, first, last);
    return differs;
}

bool Scene::SetSelectedFrameRange(int32_t first, int32_t last)
{
    return StoreSelectedFrameRange(this, &selectedFirst, &selectedLast, first, last);
}

void Scene::SetCurrentFrame(int32_t frame) { SetCurrentFrame(frame, 0, false); }

void Scene::SetCurrentFrame(int32_t frame, int32_t mode, bool force)
{
    const int32_t f = theSceneWindows->MoveToFrame(this, frame);
    // The limited frame is compared, so asking for frame 500 while on the last frame does nothing
    // unless forced. Force evaluates the same frame again, for changes that did not move the
    // frame.
    if (f == currentFrame && !force) return;
    currentFrame = f;
    theSceneWindows->ShowFrame(this, f, selectedFirst, selectedLast);
    EvaluateAtFrame(f);
    if (mode == 2) return;
    theSceneWindows->InvalidateAll();
}

// ---- Elements ----

void Scene::AddElement(Element* element, Element* parent)
{
    if (element->kind == ELEMENT_CAMERA) {
        cameraCount++;
        auto* camera = static_cast<Camera*>(element);
        // Only a camera without a number takes the new count, so with two cameras present the next
        // becomes 3. A number set beforehand is kept.
        if (camera->cameraNumber == 0) camera->cameraNumber = cameraCount;
    }
    AddElementNamed(element, parent);
}

void Scene::PutBackElement(Element* element)
{
    // A camera coming back takes its old number again: the cameras that
    // moved down when it left move up past it.
    if (element->kind == ELEMENT_CAMERA) {
        auto* camera = static_cast<Camera*>(element);
        const int32_t number = camera->cameraNumber;
        cameraCount++;
        // With cameras 1, 2 and 3, removing 2 leaves the old 3 as number 2. On return the count is
        // 3 again, numbers 2..2 move up by one, and the camera has its 2 back. A former last
        // camera, or one whose number no longer fits, simply takes the count.
        if (number >= 1 && number < cameraCount) ShiftCameraNumbers(number, cameraCount - 1, 1);
        else camera->cameraNumber = cameraCount;
    }
    AddElementNamed(element);
}

void Scene::AddElementNamed(Element* element, Element* parent)
{
    // The kind's name and a number: the search for a free number goes on
    // from where the last one for the kind ended.
    if (element->name.empty() || elementNames.Find(element->GetName()))
        element->SetName(elementNames.UniqueName(element->GetKindName()).c_str());
    if (UndoList* list = RecordingList()) list->Add(std::make_unique<UndoAddElement>(this, element));
    element->SetFrameCount(GetFrameCount());
    // The name must be settled before this, because the tree finds elements by name. From here on
    // the name tree owns the element.
    elementNames.Insert(element);
    element->scene = this;
    // The element's rows follow those of its last sibling: known when the
    // parent's last child is still its last.
    Element* under = parent ? parent : root;
    // Read before SetParent, which makes the new element the last child and so would hide the
    // sibling that came before it.
    Element* last = under ? under->lastChild : nullptr;
    const bool lastKnown = under && (!under->firstChild || (last && last->parent == under && !last->next));
    // The root is added through this same path, and the test keeps it from becoming its own child.
    if (root && element != root) element->SetParent(under);
    // The rows are added for this element alone where possible. A held update, the root, an
    // uncertain last sibling or a refusal by AddElementRows leads to the full refresh, which under
    // a hold is only noted as due. An element that is its parent's first child has no previous
    // sibling, hence the null.
    if (rowUpdateHolds > 0 || element == root || !lastKnown ||
        !AddElementRows(element, under->firstChild == element ? nullptr : last))
        RefreshRows();
    // The root comes with the scene: no change of it.
    if (element != root) SetModified(true);
}

EObject* Scene::AddObjectElement(Object* object)
{
    // A null object gives an empty name, which AddElementNamed replaces with the kind's name and a
    // number. The same happens when the object's name is already taken.
    auto* element = new EObject(object ? object->GetName() : "");
    element->object = object;
    AddElement(element);
    element->RefreshInstance();
    return element;
}

EFigure* Scene::AddFigureElement(Figure* figure)
{
    auto* element = new EFigure(figure);
    AddElement(element);
    return element;
}

bool Scene::Holds(const Element* element) const { return element && elementNames.Contains(element); }

Element* Scene::FindElement(const char* text) const { return static_cast<Element*>(elementNames.Find(text)); }

namespace {

// The flat list lets callers change links or numbers in their loop without disturbing the walk.
void CollectSubtree(Element* e, std::vector<Element*>& out)
{
    out.push_back(e);
    for (Element* c = e->firstChild; c; c = c->NextSibling()) CollectSubtree(c, out);
}

// Climbs the parent links, so an element counts as part of its own subtree and a null one belongs
// to none.
bool InSubtree(Element* e, Element* subtreeRoot)
{
    for (; e; e = e->parent)
        if (e == subtreeRoot) return true;
    return false;
}

} // namespace

void Scene::ClearPointersInto(Element* subtreeRoot)
{
    // Elements outside the subtree that target into it let go now, before
    // anything of the subtree can be destroyed.
    std::vector<Element*> all;
    // The walk starts at the root, so this has to run while the subtree still hangs in the tree.
    // Otherwise the subtree's own targets would be missed.
    CollectSubtree(root, all);
    // The subtree's own elements let go of their targets too: they bind them
    // again by name when they come back.
    for (Element* e : all) {
        if (e->target && (InSubtree(e, subtreeRoot) || InSubtree(e->target, subtreeRoot))) {
            // The dependency goes together with the pointer, and first, because the pointer is
            // what names its source.
            Animatable::RemoveDependency(e->target, "position", e, "orientation");
            e->target = nullptr;
        }
    }
}

void Scene::RemoveElement(Element* element)
{
    ClearPointersInto(element);
    // Unhooked before the cameras are renumbered: ShiftCameraNumbers walks from the root and so
    // leaves the departing cameras' numbers alone.
    element->SetParent(nullptr);
    std::vector<Element*> subtree;
    CollectSubtree(element, subtree);
    // Cameras of the subtree leave the numbering; each keeps its own number
    // so that putting it back (undo) can give it its place again.
    // Highest number first, so each shift counts in the numbers as they stand.
    std::vector<Camera*> cameras;
    for (Element* e : subtree)
        if (e->kind == ELEMENT_CAMERA && elementNames.Contains(e)) cameras.push_back(static_cast<Camera*>(e));
    std::sort(cameras.begin(), cameras.end(),
              [](const Camera* a, const Camera* b) { return a->cameraNumber > b->cameraNumber; });
    // With cameras 1 to 5 losing 2 and 4, number 4 goes first and 5 becomes 4. Then 2 goes, and 3
    // and 4 become 2 and 3. Taking 2 first would leave 1, 2 and 4, because the departing 4 keeps a
    // number that is out of date by then.
    for (Camera* c : cameras) {
        ShiftCameraNumbers(c->cameraNumber + 1, cameraCount, -1);
        cameraCount--;
    }
    // Ownership ends here for the whole subtree, so the caller must hand it to a record or delete
    // it.
    for (Element* e : subtree) elementNames.Remove(e);
    ReleaseLipSyncElements(subtree, false);
    // Children keep their links to the element: the subtree leaves whole.
    element->SetParent(nullptr);
    // Runs last, so that targets are looked up only among the elements that remain.
    ResolveElementTargets();
}

// Leaves the element alive and owned by the caller. The root and elements of other scenes are
// ignored.
void Scene::DetachElement(Element* element)
{
    if (!Holds(element) || element == root) return;
    RemoveElement(element);
    RefreshRows();
    SetModified(true);
}

bool Scene::RemoveAndDispose(Element* element, bool rebuild)
{
    if (!Holds(element) || element == root) return false;
    std::vector<Element*> subtree;
    CollectSubtree(element, subtree);
    // Copied now because RemoveElement clears the parent link. The undo record gets the parent by
    // name.
    const std::string parentName = element->parent ? element->parent->GetName() : "";
    RemoveElement(element);
    if (UndoList* list = RecordingList()) {
        list->Add(std::make_unique<UndoDeleteElement>(this, element, parentName.c_str()));
    } else {
        // RemoveElement only made the lip-sync entries let go, so that undo could bind them again.
        // Without a record the elements cannot return, so their entries are dropped as well.
        ReleaseLipSyncElements(subtree, true);
        // The list has parents first, so walking it backwards deletes children before their
        // parents. The links are cleared so that a destructor does not follow them into the rest
        // of the subtree.
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
            (*it)->firstChild = nullptr;
            (*it)->parent = nullptr;
            (*it)->target = nullptr;
            delete *it;
        }
    }
    if (rebuild) AfterRemoval();
    return true;
}

void Scene::AfterRemoval()
{
    BuildTrackTree(true);
    RefreshRows();
    SetModified(true);
    // A camera has to exist before the cameras are counted: deleting the last one gets a
    // replacement here, and the count below then includes it. Fewer than two cameras leave nothing
    // to switch between.
    EnsureCamera();
    SetupCameraSwitching(Element::CountKindInTree(root, ELEMENT_CAMERA) < 2);
}

bool Scene::DeleteElement(Element* element) { return RemoveAndDispose(element, true); }

int32_t Scene::ForEachElement(Element* first, ElementFunction function, void* a, void* b)
{
    int32_t sum = 0;
    for (Element* e = first; e;) {
        // The next sibling is fetched before the function runs, so the function may unlink or
        // delete the element it is given.
        Element* next = e->NextSibling();
        sum += ForEachElement(e->firstChild, function, a, b);
        sum += function(e, a, b);
        e = next;
    }
    return sum;
}

namespace {

Camera* FirstActiveCamera(Element* first)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        if (e->kind == ELEMENT_CAMERA && static_cast<Camera*>(e)->active) return static_cast<Camera*>(e);
        if (Camera* c = FirstActiveCamera(e->firstChild)) return c;
    }
    return nullptr;
}

} // namespace

Camera* Scene::FindCamera(Element* first, int32_t number)
{
    // A number of 0 or less asks for the first active camera instead of a numbered one.
    if (number <= 0) return FirstActiveCamera(first);
    for (Element* e = first; e; e = e->NextSibling()) {
        if (e->kind == ELEMENT_CAMERA && static_cast<Camera*>(e)->cameraNumber == number)
            return static_cast<Camera*>(e);
        if (Camera* c = FindCamera(e->firstChild, number)) return c;
    }
    return nullptr;
}

// Falls back to camera number 1 when none is active, and gives null when that is missing too.
Camera* Scene::GetActiveCamera()
{
    if (Camera* c = FirstActiveCamera(root)) return c;
    return FindCamera(root, 1);
}

// Both ends are included, and a range with from above to changes nothing, which is what removing
// the highest-numbered camera passes.
void Scene::ShiftCameraNumbers(int32_t from, int32_t to, int32_t delta)
{
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e != root && e->kind == ELEMENT_CAMERA) {
            auto* c = static_cast<Camera*>(e);
            if (c->cameraNumber >= from && c->cameraNumber <= to) c->cameraNumber += delta;
        }
}

Light* Scene::FindLight(Element* first, int32_t index)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        if (e->kind == ELEMENT_LIGHT && static_cast<Light*>(e)->lightIndex == index) return static_cast<Light*>(e);
        if (Light* l = FindLight(e->firstChild, index)) return l;
    }
    return nullptr;
}

void Scene::NumberLights()
{
    // Counting restarts at zero, so a light's index can change whenever lights are added, removed
    // or moved in the tree.
    lightCount = 0;
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all) Element::NumberLights(e, &lightCount);
}

void Scene::ResolveElementTargets()
{
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all) e->ResolveTarget(root);
}

int32_t Scene::CreateMorphControllers()
{
    return ForEachElement(root, [](Element* e, void*, void*) { return e->CreateMorphControllers(); }, nullptr,
                          nullptr);
}

void Scene::UpdateElementControllers()
{
    // The comma drops the call's own result and returns 0, because ForEachElement needs a number
    // to sum.
    ForEachElement(root, [](Element* e, void*, void*) { return e->UpdateControllers(), 0; }, nullptr, nullptr);
}

int32_t Scene::MarkReferencedItems(Project* project)
{
    // Object and figure elements mark what they use; the plain kinds use nothing.
    return ForEachElement(
        root, [](Element* e, void* p, void*) { return e->MarkReferenceChanged(static_cast<Project*>(p)); }, project,
        nullptr);
}

// Only the stored name changes, and the element's object pointer is left as it is. A null new name
// empties the reference, and a null old name does nothing.
void Scene::RenameObjectReference(Project*, const char* oldName, const char* newName)
{
    if (!oldName) return;
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e->kind == ELEMENT_OBJECT && static_cast<EObject*>(e)->objectName == oldName)
            static_cast<EObject*>(e)->objectName = newName ? newName : "";
}

void Scene::RenameFigureReference(Project*, const char* oldName, const char* newName)
{
    if (!oldName) return;
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e->kind == ELEMENT_FIGURE && static_cast<EFigure*>(e)->figureName == oldName)
            static_cast<EFigure*>(e)->figureName = newName ? newName : "";
}

void Scene::RenameSequenceReference(Project* project, const char* oldName, const char* newName)
{
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e->kind == ELEMENT_FIGURE) static_cast<EFigure*>(e)->RenameSequenceReference(project, oldName, newName);
}

// Each folder is listed once, in sorted order, and elements without a folder are skipped.
std::vector<std::string> Scene::GetFolderNames()
{
    std::vector<std::string> names;
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (!e->folder.empty() && std::find(names.begin(), names.end(), e->folder) == names.end())
            names.push_back(e->folder);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Selection ----

int Scene::DeselectAll() { return ClearSelection(false); }

// Adds up the selected channels of the elements. The argument plays no part in the count.
int Scene::CountSelectable(int)
{
    return ForEachElement(root, [](Element* e, void*, void*) { return e->CountSelectedChannels(); }, nullptr,
                          nullptr);
}

int Scene::CountHidden()
{
    return ForEachElement(root, [](Element* e, void*, void*) { return int32_t(e->hidden != 0); }, nullptr, nullptr);
}

int32_t Scene::SelectAll()
{
    // The scene's own row counts as changed only if it was not selected before.
    const int32_t changed = sceneRowSelected ? 0 : 1;
    sceneRowSelected = true;
    return changed + root->SetSelectedTree(true, true, true);
}

// keepSelf concerns the element tree alone. The scene row and the sound references are deselected
// in either case, and each that was selected is counted.
int32_t Scene::ClearSelection(bool keepSelf)
{
    int32_t count = sceneRowSelected ? 1 : 0;
    sceneRowSelected = false;
    count += root->ClearSelectionTree(keepSelf);
    for (SoundEl* s = soundList.First(); s; s = SoundList::Next(s))
        if (s->selected) s->selected = false, count++;
    return count;
}

// Goes by tree order, not by when elements were selected, and can return the root, which
// CollectSelectedElements leaves out.
Element* Scene::GetFirstSelectedElement()
{
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e->selected) return e;
    return nullptr;
}

Element* Scene::GetFirstSelectedFigureElement()
{
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        if (e->selected && e->kind == ELEMENT_FIGURE) return e;
    return nullptr;
}

std::vector<Element*> Scene::CollectSelectedElements()
{
    std::vector<Element*> out;
    ForEachElement(
        root,
        [](Element* e, void* list, void*) {
            // The list comes in through the void pointer because a lambda with captures cannot
            // become the plain function pointer that ForEachElement takes.
            if (e->selected && !e->isRoot) static_cast<std::vector<Element*>*>(list)->push_back(e);
            return 0;
        },
        &out, nullptr);
    return out;
}

// ---- References ----

void Scene::ResolveObjectReferences(Project* p)
{
    ForEachElement(root, [](Element* e, void* q, void*) { return e->ResolveReference(static_cast<Project*>(q)), 0; },
                   p, nullptr);
}

void Scene::ResolveFigureReferences(Project* p)
{
    ForEachElement(
        root, [](Element* e, void* q, void*) { return e->ResolveFigureReference(static_cast<Project*>(q)), 0; }, p,
        nullptr);
}

void Scene::ResolveSequenceReferences(Project* p)
{
    ForEachElement(
        root, [](Element* e, void* q, void*) { return e->ResolveSequenceReferences(static_cast<Project*>(q)), 0; },
        p, nullptr);
}

// The same keepAsking flag is passed to each element in turn, so an element that clears it affects
// the ones after it.
int Scene::ReportMissingReferences(bool* keepAsking)
{
    int count = 0;
    std::vector<Element*> all;
    CollectSubtree(root, all);
    for (Element* e : all)
        count += e->ReportMissingReference(keepAsking);
    return count;
}

int Scene::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    return Animatable::TreeCountObjectReferences(root, referenced, ask);
}

int Scene::CountMaterialReferences(Material* material, bool* ask)
{
    return Animatable::TreeCountMaterialReferences(root, material, ask);
}

void Scene::PurgeMissingObjects(Project* p)
{
    // The victims first: deleting while walking would leave the walk on freed
    // elements. Children come before their element, so a victim's subtree is
    // gone (or kept by its record) before the element itself is looked at.
    std::vector<Element*> victims;
    ForEachElement(
        root,
        [](Element* e, void* list, void* q) {
            // The root is passed over because RemoveAndDispose would refuse it anyway.
            if (!e->isRoot && e->IsReferenceMissing(static_cast<Project*>(q)))
                static_cast<std::vector<Element*>*>(list)->push_back(e);
            return 0;
        },
        &victims, p);
    for (Element* e : victims) {
        // An ancestor removed before it took it along.
        bool gone = !Holds(e);
        if (!gone) RemoveAndDispose(e, true);
    }
    // The clipboard holds elements outside the tree, which the walk above does not reach.
    if (theElementClipboard) theElementClipboard->PurgeMissing(p);
}

// One walk serves both, since IsReferenceMissing is asked of each element whatever its kind.
void Scene::PurgeMissingFigures(Project* p) { PurgeMissingObjects(p); }

// ---- Bounds and render data ----

int Scene::GetBounds(float* box, const Float4x4* matrix, int, int flag1, int flag2)
{
    // The unnamed mode argument has no effect here. The two flags are reduced to true or false
    // before the tree is measured.
    return Element::GetBoundsInTree(root, matrix, box, flag1 != 0, flag2 != 0);
}

int Scene::CheckRenderRebuild()
{
    return ForEachElement(root, [](Element* e, void*, void*) { return Element::CallCheckRenderRebuild(e); },
                          nullptr, nullptr);
}
