// The element base: construction, the tree, folders, group rows, the rows of
// the item list and the track window, selection, snapshots and the walkers.
#include "anim/scene/Element.h"

#include "anim/scene/Scene.h"

#include "foundation/CommandIds.h"
#include "foundation/Messages.h"

#include <vector>
#include <algorithm>
#include <cstring>

// The track keeps a pointer back to this group, so a group has to stay at one address; the
// element's lists hold groups by unique_ptr for that reason. A frame count of 0, as an element
// outside a scene reports, becomes a track length of 1.
ChannelGroup::ChannelGroup(const char* name, Element* element, int32_t index, int32_t tag, int32_t frames)
    : name(name ? name : ""), element(element), itemRow(name), index(index), tag(tag)
{
    track.owner = this;
    track.name = this->name;
    track.clickCommand = CMD_TIMELINE_FOLDER_ROW_LEFT;
    track.doubleClickCommand = CMD_UNHANDLED;
    track.SetLength(std::max(frames, 1));
}

ElementTempState::ElementTempState(Element* e)
    : hasTarget(e->hasTargetName), targetName(e->targetName), position(e->position), orientation(e->orientation),
      scale(e->scale), visible(e->visible), facesPath(e->facesPath), facesTarget(e->facesTarget),
      orientsLikeTarget(e->orientsLikeTarget), layer(e->layer)
{
}

// Writes back what the constructor captured from the element. Scale and layer go straight into
// their fields, the rest of the values through setters or flags. The scene argument is not used.
bool ElementTempState::Restore(Scene*, Element* e)
{
    e->facesPath = facesPath;
    e->facesTarget = facesTarget;
    e->orientsLikeTarget = orientsLikeTarget;
    // Null restores "no target", which is a different state from a target with an empty name.
    e->SetTargetName(hasTarget ? targetName.c_str() : nullptr);
    e->SetPositionValue(position);
    e->SetVisibilityValue(visible);
    e->scale = scale;
    e->SetOrientationValue2(orientation);
    // The layer is forced into 0..7, so a captured 9 comes back as 7.
    e->layer = std::clamp(layer, 0, 7);
    return true;
}

// Raised when elements are destroyed, moved to another parent or reordered, and when group rows
// are freed. A number that differs from one kept earlier means that saved pointers into the tree
// or its rows may be stale.
uint64_t Element::treeVersion = 0;

// The list row and the summary track are created here and live as long as the element, so the
// other methods use them without a null test.
Element::Element(int32_t kind) : kind(kind)
{
    layer = 0;
    itemRow = std::make_unique<ItemListNode>();
    summaryTrack = std::make_unique<Track>(CK_ELEMENT);
    summaryTrack->owner = this;
}

Element::~Element()
{
    // The rows linked under this one may be those of children already gone
    // (a scene deletes its elements in name order): the group rows leave
    // with the element, so nothing there is walked.
    treeVersion++;
    // Has to precede FreeGroups, which walks the list starting at itemRow->firstChild.
    itemRow->ResetLinks();
    FreeGroups(channelGroups);
    FreeGroups(folderGroups);
    while (controllers) RemoveController(controllers);
}

// Passes the stored name on to the summary track and the list row, so both rows show the same
// text. The returned pointer belongs to the name member and lasts only until the name changes.
const char* Element::SetName(const char* text)
{
    Animatable::SetName(text);
    summaryTrack->name = name;
    itemRow->SetLabel(name.c_str());
    return name.c_str();
}

void Element::RenameElementReference(Project*, const char* oldName, const char* newName)
{
    // A null new name leaves hasTargetName set with an empty target name; it does not remove the
    // target.
    if (hasTargetName && oldName && targetName == oldName) targetName = newName ? newName : "";
}

void Element::Evaluate(int32_t frame)
{
    ApplyControllers(controllers, frame);
    // Runs after the controllers, so where both write the same value for this frame, this result
    // stands.
    EvaluatePosition(frame);
}

int32_t Element::Edit(void*, int32_t, int32_t, int32_t)
{
    ShowMessage("No edit method exists for this Element");
    return 0;
}

int32_t Element::CountSelectedChannels(int32_t, int32_t, int32_t)
{
    int32_t count = 0;
    for (Controller* c = controllers; c; c = c->Next()) count += c->selected ? 1 : 0;
    return count;
}

bool Element::GetBoundsUnderMatrix(float[6], const Float4x4&, bool, bool) { return false; }

// Returns the number of changes, not of elements: a group whose track and list row both flip adds
// 2. The keys flag covers controllers and channel groups, the children flag covers child elements,
// folder groups and phoneme references.
int32_t Element::SetSelectedTree(bool on, bool children, bool keys)
{
    int32_t changed = (selected != 0) != on ? 1 : 0;
    selected = on;
    if (keys) changed += on ? SelectControllers(controllers) : DeselectControllers(controllers);
    if (children)
        for (Element* child = firstChild; child; child = child->NextSibling())
            changed += child->SetSelectedTree(on, children, keys);
    auto selectGroups = [&](std::vector<std::unique_ptr<ChannelGroup>>& groups) {
        for (auto& g : groups) {
            changed += g->track.SetSelected(on, children) ? 1 : 0;
            if (g->itemRow.selected != on) {
                g->itemRow.selected = on;
                g->itemRow.changed = true;
                changed++;
            }
        }
    };
    if (keys) selectGroups(channelGroups);
    if (!children) return changed;
    selectGroups(folderGroups);
    // Phoneme references are only ever deselected here, and they add 1 however many of them were
    // selected.
    if (!on && DeselectPhonemeRefs()) changed++;
    return changed;
}

// With keepSelf, the element's own flag and its phoneme references stay as they are, but its
// controllers, group rows and all descendants are still cleared. Descendants get false, so the
// exemption covers this one element.
int32_t Element::ClearSelectionTree(bool keepSelf)
{
    int32_t count = 0;
    if (!keepSelf) {
        count += selected ? 1 : 0;
        selected = false;
        count += DeselectPhonemeRefs() ? 1 : 0;
    }
    count += DeselectControllers(controllers);
    for (Element* child = firstChild; child; child = child->NextSibling()) count += child->ClearSelectionTree(false);
    for (auto* groups : {&channelGroups, &folderGroups})
        for (auto& g : *groups) {
            count += g->track.SetSelected(false, true) ? 1 : 0;
            if (g->itemRow.selected) {
                g->itemRow.selected = false;
                g->itemRow.changed = true;
                count++;
            }
        }
    return count;
}

// Looks at the whole subtree, so a selected child is hidden even under an unselected parent.
// Elements that were already hidden are not counted.
int32_t Element::HideSelected()
{
    int32_t count = 0;
    for (Element* child = firstChild; child; child = child->NextSibling()) count += child->HideSelected();
    if (selected && !hidden) {
        hidden = true;
        count++;
    }
    return count;
}

int32_t Element::UnhideAll()
{
    int32_t count = 0;
    for (Element* child = firstChild; child; child = child->NextSibling()) count += child->UnhideAll();
    if (hidden) {
        hidden = false;
        count++;
    }
    return count;
}

void Element::SetFrameCount(int32_t count)
{
    // Tracks need at least one frame, while the controllers below receive the count as it was
    // passed.
    const int32_t n = std::max(count, 1);
    summaryTrack->SetLength(n);
    for (auto* groups : {&channelGroups, &folderGroups})
        for (auto& g : *groups) g->track.SetLength(n);
    SetControllersFrameCount(controllers, count);
}

// The base has no rows to add. An override has to return the new head of the chain, since
// BuildTrackRows links the summary row or the children's rows to whatever comes back.
Track* Element::AppendTrackRows(Track* rows, Track*, bool) { return rows; }

void Element::FillChannelRecords(std::vector<std::unique_ptr<ChannelGroup>>& groups)
{
    for (auto& g : groups) {
        // Links from an earlier build are dropped before the row is appended again.
        g->itemRow.ResetLinks();
        itemRow->AppendChild(&g->itemRow);
    }
}

// State flows one way, from the list rows to the matching tracks, so the list rows must have their
// final positions and flags before this runs. A track's own expanded or hidden flag is
// overwritten.
void Element::SyncTrackRowLayout(int32_t left, int32_t right)
{
    auto copy = [&](Track& t, const ItemListNode& row) {
        t.rowRect = {left, row.bottom, right, row.top};
        t.expanded = row.expanded;
        t.hidden = row.hidden;
    };
    copy(*summaryTrack, *itemRow);
    for (auto* groups : {&channelGroups, &folderGroups})
        for (auto& g : *groups) copy(g->track, g->itemRow);
    for (Controller* c = controllers; c; c = c->Next()) copy(*c->track, *c->listNode);
}

void Element::UpdateControllers() { RefreshControllerTracks(controllers); }

// Copies selection and lock state from the element and its controllers to their rows and tracks.
// The result is the number of flags that differed, so 0 means the rows were already up to date.
int32_t Element::SyncTrackRowFlags()
{
    int32_t count = summaryTrack->SetSelected(selected != 0, false) ? 1 : 0;
    auto flag = [&count](bool& field, bool value) {
        if (field != value) count++;
        field = value;
    };
    flag(summaryTrack->emphasised, locked != 0);
    // Tested before the flag call below, which overwrites the old value that this comparison
    // needs.
    if (itemRow->selected != (selected != 0)) itemRow->changed = true;
    flag(itemRow->selected, selected != 0);
    flag(itemRow->locked, locked != 0);
    for (Controller* c = controllers; c; c = c->Next()) {
        count += c->track->SetSelected(c->selected, false) ? 1 : 0;
        // A controller's rows show as locked when either the controller or its element is.
        flag(c->track->emphasised, locked || c->locked);
        flag(c->listNode->locked, locked || c->locked);
        if (c->listNode->selected != c->selected) {
            c->listNode->changed = true;
            flag(c->listNode->selected, c->selected);
        }
    }
    return count;
}

Track* Element::GetNamedRecord()
{
    // Asking for the record also opens it, so BuildTrackRows goes into this element even without
    // expandAll, unless SyncTrackRowLayout copies a collapsed state over it first.
    summaryTrack->expanded = true;
    return summaryTrack.get();
}

std::unique_ptr<ElementTempState> Element::MakeTempState() { return std::make_unique<ElementTempState>(this); }

// Unlinks the element from its old parent and appends it as the last child of the new one; null
// leaves it without a parent. Passing the current parent returns at once and does not move it to
// the end. The new parent must lie outside this element's own subtree, or the links would form a
// loop.
void Element::SetParent(Element* newParent)
{
    if (newParent == parent) return;
    treeVersion++;
    if (parent) {
        // The predecessor is found before unlinking, because it becomes the last child when the
        // tail leaves: taking C out of A, B, C sets lastChild to B. It is null when this was the
        // first child.
        Element* before = nullptr;
        for (Element* c = parent->firstChild; c && c != this; c = c->NextSibling()) before = c;
        if (RemoveFromList(&parent->firstChild) && parent->lastChild == this) parent->lastChild = before;
    }
    // The element is about to become the tail of a list, so it must not carry a link to its old
    // sibling.
    next = nullptr;
    if (newParent) {
        // lastChild is used as a shortcut only when it still belongs to this parent and has
        // nothing after it. Otherwise the element is appended by way of the chain from firstChild.
        Element* last = newParent->lastChild;
        if (!newParent->firstChild) {
            newParent->firstChild = this;
        } else if (last && last != this && last->parent == newParent && !last->next) {
            last->next = this;
        } else {
            AppendToItemChain(newParent->firstChild, static_cast<Element*>(this));
        }
        newParent->lastChild = this;
    }
    parent = newParent;
    // The scene's rows follow the tree when the element is in a scene.
}

void Element::SetTargetName(const char* text)
{
    // Null and "" both leave an empty targetName; only this flag tells them apart.
    hasTargetName = text != nullptr;
    targetName = text ? text : "";
}

// Strips spaces, but not tabs, from both ends. For "  Props " the first kept index is 2 and the
// last is 6, so 6 - 2 + 1 = 5 characters remain. Null or nothing but spaces means no folder.
void Element::SetFolder(const char* text)
{
    std::string s = text ? text : "";
    const size_t start = s.find_first_not_of(' ');
    if (start == std::string::npos) {
        folder.clear();
        return;
    }
    folder = s.substr(start, s.find_last_not_of(' ') - start + 1);
}

// Mode 2 deselects and every other value selects. Only direct children whose folder equals the
// group's name are touched, not the elements below them.
int32_t Element::SelectFolder(ChannelGroup* group, int32_t mode)
{
    const bool on = mode != 2;
    for (Element* child = firstChild; child; child = child->NextSibling())
        if (child->folder == group->name) child->selected = on;
    if (group->itemRow.selected != on) group->itemRow.changed = true;
    group->itemRow.selected = on;
    return 0;
}

// Each folder name appears once. The sorted order fixes the positions of the folder groups, and
// with them the values of folderRowIndex.
std::vector<std::string> Element::CollectChildFolders() const
{
    std::vector<std::string> names;
    for (Element* child = firstChild; child; child = child->NextSibling())
        if (!child->folder.empty() && std::find(names.begin(), names.end(), child->folder) == names.end())
            names.push_back(child->folder);
    std::sort(names.begin(), names.end()); // byte order
    return names;
}

// Sorts every level, deepest first, through a temporary array and then rewrites the sibling links.
// Children with equal folder and name keep their relative order.
void Element::SortChildren(bool skipShortLists)
{
    for (Element* child = firstChild; child; child = child->NextSibling()) child->SortChildren(skipShortLists);
    std::vector<Element*> children;
    for (Element* child = firstChild; child; child = child->NextSibling()) children.push_back(child);
    if (children.empty() || (skipShortLists && children.size() < 2)) return;
    std::stable_sort(children.begin(), children.end(), [](const Element* a, const Element* b) {
        // Children in a folder come before those without one, whatever their names: "Zed" in
        // folder "A" precedes "Ann" in none.
        if (a->folder.empty() != b->folder.empty()) return !a->folder.empty();
        if (a->folder != b->folder) return a->folder < b->folder;
        return a->name < b->name;
    });
    // Only a real change of order raises treeVersion, so sorting a list that is already sorted
    // leaves saved pointers valid.
    bool reordered = false;
    for (size_t i = 0; i < children.size(); i++) {
        Element* following = i + 1 < children.size() ? children[i + 1] : nullptr;
        reordered |= children[i]->next != following;
        children[i]->next = following;
    }
    if (reordered || firstChild != children.front()) treeVersion++;
    firstChild = children.front();
    lastChild = children.back();
}

// The order matters: the names decide the groups, and the children's indices point into the new
// group list, so they are resolved last.
int32_t Element::RebuildFolderGroups()
{
    const std::vector<std::string> names = CollectChildFolders();
    BuildRowGroups(names, folderGroups, 1);
    ResolveChildFolderRows();
    return int32_t(names.size());
}

void Element::ResolveChildFolderRows()
{
    for (Element* child = firstChild; child; child = child->NextSibling()) {
        // -1 means no folder row; BuildItemRows then puts the child directly under its parent's
        // row.
        child->folderRowIndex = -1;
        for (size_t i = 0; i < folderGroups.size(); i++)
            if (folderGroups[i]->name == child->folder) {
                child->folderRowIndex = int32_t(i);
                break;
            }
    }
}

void Element::FreeGroups(std::vector<std::unique_ptr<ChannelGroup>>& groups)
{
    // With no groups nothing is unlinked, and treeVersion stays as it is.
    if (groups.empty()) return;
    treeVersion++;
    // The group rows leave the element's rows before they go.
    ItemListNode** link = &itemRow->firstChild;
    // Walks the links themselves instead of the rows, so removing the first row works like
    // removing one in the middle. Rows of children and controllers stay in the chain.
    while (*link) {
        const bool ours = std::any_of(groups.begin(), groups.end(), [&](auto& g) { return &g->itemRow == *link; });
        if (ours) {
            if (itemRow->lastChild == *link) itemRow->lastChild = nullptr;
            *link = (*link)->next;
        }
        else
            link = &(*link)->next;
    }
    // Cleared so that the summary track cannot go on pointing at a group track destroyed on the
    // next line.
    summaryTrack->firstChild = nullptr;
    groups.clear();
}

void Element::BuildRowGroups(const std::vector<std::string>& names, std::vector<std::unique_ptr<ChannelGroup>>& groups,
                             int32_t tag)
{
    // Expanded states are saved by name before the old groups are destroyed, so a folder stays
    // open across a rebuild even if its position changes. A name that was not there before keeps
    // the default of a new row.
    std::vector<std::pair<std::string, bool>> old;
    for (auto& g : groups) old.emplace_back(g->name, g->itemRow.expanded);
    FreeGroups(groups);
    for (size_t i = 0; i < names.size(); i++) {
        auto g = std::make_unique<ChannelGroup>(names[i].c_str(), this, int32_t(i), tag, SceneFrameCount());
        for (auto& [oldName, expanded] : old)
            if (oldName == names[i]) {
                g->itemRow.expanded = expanded;
                break;
            }
        groups.push_back(std::move(g));
    }
}

// Links the tracks of the siblings and their subtrees into one chain and returns its head;
// following is the row that comes after them all. For siblings A and B and a following row F, B is
// linked to F first, then A to B, and A is returned.
Track* Element::BuildTrackRows(Element* first, Track* parentTrack, bool expandAll, Track* following)
{
    // Built from the bottom up: each element puts its rows in front of those
    // of the siblings after it.
    std::vector<Element*> siblings;
    for (Element* e = first; e; e = e->NextSibling()) siblings.push_back(e);
    for (auto sibling = siblings.rbegin(); sibling != siblings.rend(); ++sibling) {
        Element* e = *sibling;
        Track* summary = e->summaryTrack.get();
        summary->parent = parentTrack;
        // A collapsed element contributes its summary row alone, and nothing below it is linked
        // into the chain.
        if (!expandAll && !summary->expanded) {
            summary->next = following;
            following = summary;
            continue;
        }
        Track* rows = following;
        // Going backwards while adding at the front leaves the groups in their list order.
        for (auto it = e->channelGroups.rbegin(); it != e->channelGroups.rend(); ++it) {
            Track* group = &(*it)->track;
            group->parent = summary;
            group->next = rows;
            rows = group;
        }
        // Joint controllers go after their group's row; the others in front.
        for (Controller* c = e->controllers; c; c = c->Next()) c->track->next = nullptr;
        // Linked after the channel groups, so the folder rows end up in front of them.
        for (auto it = e->folderGroups.rbegin(); it != e->folderGroups.rend(); ++it) {
            Track* group = &(*it)->track;
            group->parent = summary;
            group->next = rows;
            rows = group;
        }
        rows = LinkControllerTrackRows(e->controllers, rows, summary, &e->channelGroups);
        rows = e->AppendTrackRows(rows, summary, expandAll);
        // The children's rows come first, the last one followed by the element's.
        summary->next = e->firstChild ? BuildTrackRows(e->firstChild, summary, expandAll, rows) : rows;
        following = summary;
    }
    return following;
}

// Rebuilds the list rows top down, resetting the links of each row before it is attached. The
// folder groups and the children's folderRowIndex have to be current, as RebuildFolderGroups
// leaves them.
void Element::BuildItemRows(ItemListNode* parentRow, Element* first)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        ItemListNode* row = e->itemRow.get();
        row->ResetLinks();
        ItemListNode* under = parentRow;
        // The size test keeps an index from an earlier, longer group list from reaching past the
        // end; such a child goes under the parent's row.
        if (e->folderRowIndex >= 0 && e->parent && size_t(e->folderRowIndex) < e->parent->folderGroups.size())
            under = &e->parent->folderGroups[size_t(e->folderRowIndex)]->itemRow;
        under->AppendChild(row);
        e->FillChannelRecords(e->channelGroups);
        LinkControllerListNodes(e->controllers, row, &e->channelGroups);
        // Must come before the recursion: it resets the folder rows' links, which would drop any
        // child rows already attached to them.
        e->FillChannelRecords(e->folderGroups);
        BuildItemRows(row, e->firstChild);
    }
}

bool Element::DeselectPhonemeRefs()
{
    bool any = false;
    for (PhonemeRef* r = phonemes.First(); r; r = r->Next()) {
        any |= r->selected;
        r->selected = false;
    }
    return any;
}

// ChannelGroup raises the 0 to 1 when it sizes its track.
int32_t Element::SceneFrameCount() const
{
    // Elements outside a scene have no frame count of their own.
    return scene ? scene->GetFrameCount() : 0;
}

// ---- Walkers ----

int32_t Element::CountSelectedInTree(Element* first, bool onlyEditable)
{
    int32_t count = 0;
    for (Element* e = first; e; e = e->NextSibling()) {
        count += CountSelectedInTree(e->firstChild, onlyEditable);
        // Roots never count, but their children do, since the recursion above runs regardless of
        // the element's own state.
        if (e->selected && !e->isRoot && (!onlyEditable || e->IsEditable())) count++;
    }
    return count;
}

// Appends at *count, children before their parent. The array needs room for as many more entries
// as CountSelectedInTree returns for the same list and flag, because no capacity is checked.
void Element::CollectSelectedInTree(Element* first, Element** array, int32_t* count, bool onlyEditable)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        CollectSelectedInTree(e->firstChild, array, count, onlyEditable);
        if (e->selected && !e->isRoot && (!onlyEditable || e->IsEditable())) array[(*count)++] = e;
    }
}

// Tests an element before its children, so a selected parent wins over a selected child. A locked
// element is passed over with skipLocked, but its children are still searched.
Element* Element::FindFirstSelected(Element* first, bool skipLocked)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        if (e->selected && !(skipLocked && e->locked)) return e;
        if (Element* found = FindFirstSelected(e->firstChild, skipLocked)) return found;
    }
    return nullptr;
}

int32_t Element::CountKindInTree(Element* first, int32_t kind)
{
    int32_t count = 0;
    for (Element* e = first; e; e = e->NextSibling()) {
        count += CountKindInTree(e->firstChild, kind);
        // Kind 0 matches every kind.
        if (!e->isRoot && (kind == 0 || e->kind == kind)) count++;
    }
    return count;
}

void Element::CollectKindInTree(Element* first, Element** array, int32_t* count, int32_t capacity, int32_t kind)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        CollectKindInTree(e->firstChild, array, count, capacity, kind);
        if (e->isRoot || (kind != 0 && e->kind != kind)) continue;
        // Matches beyond the capacity are counted but not stored. Starting from 0 with capacity 2
        // and 5 matches, two are written and *count ends at 5, which tells the caller how much
        // room is needed.
        if (*count < capacity) array[*count] = e;
        (*count)++;
    }
}

// The first match in tree order wins when names repeat, each parent being tested before its
// children. The comparison is exact and case-sensitive.
Element* Element::FindElementByName(Element* first, const char* name)
{
    if (!name) return nullptr;
    for (Element* e = first; e; e = e->NextSibling()) {
        if (e->name == name) return e;
        if (Element* found = FindElementByName(e->firstChild, name)) return found;
    }
    return nullptr;
}

int32_t Element::DeleteKeysInRangeInTree(Element* first, int32_t firstFrame, int32_t lastFrame)
{
    int32_t count = 0;
    for (Element* e = first; e; e = e->NextSibling()) {
        // An element that is not editable keeps its keys, but its children are visited all the
        // same.
        if (e->IsEditable()) count += e->DeleteKeysInRange(firstFrame, lastFrame);
        count += DeleteKeysInRangeInTree(e->firstChild, firstFrame, lastFrame);
    }
    return count;
}

void Element::MarkControllerRangesInTree(Element* first)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        MarkControllerRanges(e->controllers);
        MarkControllerRangesInTree(e->firstChild);
    }
}

void Element::SetFrameCountInTree(Element* first, int32_t count)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        e->SetFrameCount(count);
        SetFrameCountInTree(e->firstChild, count);
    }
}

namespace {

// Calls the frame operation on every selected element (every one with all).
int32_t ForFramesInTree(Element* first, int32_t (Element::*operation)(int32_t, int32_t, bool), int32_t at,
                        int32_t count, bool all)
{
    int32_t changed = 0;
    for (Element* e = first; e; e = e->NextSibling()) {
        // Selection is tested for each element on its own: a selected parent does not include its
        // unselected children, and an unselected one does not shield selected ones below.
        if (all || e->selected) changed += (e->*operation)(at, count, all);
        changed += ForFramesInTree(e->firstChild, operation, at, count, all);
    }
    return changed;
}

} // namespace

int32_t Element::InsertFramesInTree(Element* first, int32_t at, int32_t count, bool all)
{
    return ForFramesInTree(first, &Element::InsertFrames, at, count, all);
}

int32_t Element::DeleteFramesInTree(Element* first, int32_t at, int32_t count, bool all)
{
    return ForFramesInTree(first, &Element::DeleteFrames, at, count, all);
}

namespace {

// Preorder over the element, its following siblings and their descendants.
template <class F>
void PreorderElements(Element* first, F visit)
{
    // Holds the siblings to return to once a subtree is finished. With A and B as siblings and C a
    // child of A, B is pushed, C is visited, then B is popped, giving A, C, B.
    std::vector<Element*> pending;
    for (Element* e = first; e;) {
        // The links are read after the visit, so a visitor must not delete or move the element it
        // is given.
        visit(e);
        if (e->firstChild) {
            if (e->NextSibling()) pending.push_back(e->NextSibling());
            e = e->firstChild;
        } else if (e->NextSibling()) {
            e = e->NextSibling();
        } else if (!pending.empty()) {
            e = pending.back();
            pending.pop_back();
        } else {
            e = nullptr;
        }
    }
}

} // namespace

// The walk also takes in this element's following siblings and their descendants, not only its own
// subtree. Roots are passed through without being counted.
int Element::CountTree()
{
    int count = 0;
    PreorderElements(this, [&](Element* e) {
        if (!e->isRoot) count++;
    });
    return count;
}

// Appends at *count in the same order and with the same root rule as CountTree, whose result is
// the room the array needs beyond that point.
void Element::CollectTree(Animatable** array, int* count)
{
    PreorderElements(this, [&](Element* e) {
        if (!e->isRoot) array[(*count)++] = e;
    });
}
