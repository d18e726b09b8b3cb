// The scene's rows in the item list and the track window: the row tree and
// the track chain rebuilt from the element tree, laid out against the track
// window, and the selection copied into them.
#include "anim/scene/Scene.h"

#include <algorithm>

namespace {

// The height of the rows shown: every row of a list, and the children of
// the expanded ones.
int32_t VisibleRowsHeight(const ItemListNode* first)
{
    int32_t height = 0;
    for (const ItemListNode* row = first; row; row = row->next) {
        height += row->rowHeight;
        if (row->expanded) height += VisibleRowsHeight(row->firstChild);
    }
    return height;
}

void RebuildKeyFlagsInChain(Track* first)
{
    for (Track* t = first; t; t = t->next) {
        t->RebuildKeyFlags();
        RebuildKeyFlagsInChain(t->firstChild);
    }
}


// Where an element's item row stands in the lined tree: the allLast flag of
// the list it is in (no row above it on the way from the top has a row after
// it) and of the list under it. False when a row on the way is a folder's
// group row, which this does not follow, or when the rows on the way are not
// laid out as their open and closed states say (a row opened or closed with
// no refresh since): the rows are then refreshed whole. The element's own
// row is checked too when it has been laid out.
struct RowPlace {
    bool allLastOfList = true;   // of the list holding the element's row
    bool allLastOfChildren = true;
};
bool PlaceOfElementRow(const ItemListNode& sceneRow, const Track& sceneTrack, Element* element, bool laidOut,
                       RowPlace* place)
{
    if (sceneTrack.expanded != sceneRow.expanded || sceneRow.hidden) return false;
    std::vector<Element*> path;
    for (Element* e = element; e; e = e->parent) {
        if (e->folderRowIndex >= 0) return false;
        path.push_back(e);
    }
    bool allLast = !sceneRow.hasNext;
    bool hiddenAbove = !sceneRow.expanded;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const ItemListNode* row = (*it)->itemRow.get();
        if ((*it != element || laidOut) &&
            (row->hidden != hiddenAbove || (*it)->summaryTrack->expanded != row->expanded))
            return false;
        hiddenAbove = hiddenAbove || !row->expanded;
        if (*it == element) place->allLastOfList = allLast;
        allLast = allLast && !row->hasNext;
    }
    place->allLastOfChildren = allLast;
    return true;
}

// The mask a row's children are lined with.
uint32_t ChildMask(const ItemListNode* row)
{
    return row->ancestorMask | (row->depth < 32 && row->hasNext ? 1u << row->depth : 0u);
}

// Whether the element's rows are linked in the chain of shown tracks: it and
// every element above it open.
bool InShownChain(const Element* element)
{
    for (const Element* e = element; e; e = e->parent)
        if (!e->summaryTrack->expanded) return false;
    return true;
}

} // namespace

void Scene::BuildTrackTree(bool all)
{
    // A chain built with every row (all) is not the chain of shown rows the
    // memo describes; RefreshRows remembers again after its own build.
    rowsMemo.valid = false;
    const bool expanded = itemRow.expanded;
    const bool selectedRow = itemRow.selected;
    itemRow.ResetLinks();
    itemRow.expanded = expanded;
    itemRow.selected = selectedRow;
    itemRow.depth = 0;
    Element::BuildItemRows(&itemRow, root);
    sceneTrack.next = nullptr;
    sceneTrack.firstChild = Element::BuildTrackRows(root, &sceneTrack, all);
}

void LayoutTimelineRoot(ItemListNode& row, Track& track, int32_t* frameLeft, int32_t* windowWidth)
{
    int32_t width = theSceneWindows->LabelWidth();
    int32_t left = 0, bottom = 0, height = 0;
    *windowWidth = 0;
    theSceneWindows->GetTrackRect(&left, &bottom, windowWidth, &height);
    const int32_t content = row.rowHeight + (row.expanded ? VisibleRowsHeight(row.firstChild) : 0);
    bool barShown = false;
    const int32_t offset = theSceneWindows->SetContentHeight(content, height, &barShown);
    if (barShown) width -= 16;
    row.top = height + offset;
    row.bottom = row.top - row.rowHeight;
    row.left = left;
    row.right = left + width;
    row.hidden = false;
    if (row.expanded && row.firstChild)
        ItemListNode::AssignRows(row.firstChild, row.left, row.right, row.bottom);
    else
        ItemListNode::HideSubtree(row.firstChild);
    *frameLeft = left + theSceneWindows->LabelWidth();
    track.rowRect = {*frameLeft, row.bottom, *windowWidth, row.top};
    track.expanded = row.expanded;
}

void Scene::LayoutTrackRows()
{
    rowsMemo.valid = false;
    int32_t frameLeft = 0, windowWidth = 0;
    LayoutTimelineRoot(itemRow, sceneTrack, &frameLeft, &windowWidth);
    ForEachElement(
        root,
        [](Element* e, void* l, void* r) {
            e->SyncTrackRowLayout(*static_cast<int32_t*>(l), *static_cast<int32_t*>(r));
            return 0;
        },
        &frameLeft, &windowWidth);
}

void Scene::RefreshRows()
{
    if (rowUpdateHolds > 0) {
        rowUpdateDue = std::max(rowUpdateDue, 1);
        return;
    }
    BuildTrackTree(false);
    ItemListNode::SetTreeLines(&itemRow, true, 0, 0);
    LayoutTrackRows();
    RememberRows();
}

void Scene::RememberRows()
{
    RowsMemo& m = rowsMemo;
    m.treeVersion = Element::treeVersion;
    theSceneWindows->GetTrackRect(&m.left, &m.bottom, &m.width, &m.height);
    m.labelWidth = theSceneWindows->LabelWidth();
    m.content = itemRow.rowHeight + (itemRow.expanded ? VisibleRowsHeight(itemRow.firstChild) : 0);
    m.offset = itemRow.top - m.height;
    // The label column narrows by the bar's width while the bar shows.
    m.barShown = itemRow.right - itemRow.left != m.labelWidth;
    m.valid = true;
}

bool Scene::WindowAsRemembered(int32_t content)
{
    const RowsMemo& m = rowsMemo;
    int32_t left = 0, bottom = 0, width = 0, height = 0;
    theSceneWindows->GetTrackRect(&left, &bottom, &width, &height);
    if (left != m.left || bottom != m.bottom || width != m.width || height != m.height ||
        theSceneWindows->LabelWidth() != m.labelWidth)
        return false;
    bool barShown = false;
    const int32_t offset = theSceneWindows->SetContentHeight(content, height, &barShown);
    return offset == m.offset && barShown == m.barShown;
}

bool Scene::AddElementRows(Element* element, Element* previous)
{
    // Only the element's own SetParent since the rows were refreshed whole;
    // a new element with no rows under its own.
    RowsMemo& m = rowsMemo;
    Element* parent = element->parent;
    if (!m.valid || Element::treeVersion != m.treeVersion + 1 || !parent || element->firstChild ||
        element->controllers || !element->channelGroups.empty() || !element->folderGroups.empty() ||
        element->NextSibling() || element->itemRow->expanded || element->summaryTrack->expanded ||
        (previous && previous->NextSibling() != element))
        return false;
    RowPlace place;
    if (!PlaceOfElementRow(itemRow, sceneTrack, element, false, &place)) return false;
    ItemListNode* parentRow = parent->itemRow.get();
    ItemListNode* row = element->itemRow.get();
    // The last row under the parent's (AppendChild's trust in lastChild).
    ItemListNode* before = parentRow->lastChild;
    if (!before || before->next || before->depth != parentRow->depth + 1) {
        before = parentRow->firstChild;
        while (before && before->next) before = before->next;
    }
    // Shown, the row goes below every other only when nothing follows it.
    const bool shown = !parentRow->hidden && parentRow->expanded;
    if (shown && !place.allLastOfList) return false;
    // The chain: after the run of the sibling before it (its summary alone
    // while it is closed), or right after the parent's summary.
    const bool chained = InShownChain(parent);
    if (chained && previous && previous->summaryTrack->expanded) return false;
    const int32_t content = m.content + (shown ? row->rowHeight : 0);
    if (!WindowAsRemembered(content)) return false;

    row->ResetLinks();
    parentRow->AppendChild(row);
    const uint32_t mask = ChildMask(parentRow);
    if (before) ItemListNode::SetRowLines(before, place.allLastOfList, mask, parentRow->depth + 1);
    ItemListNode::SetRowLines(row, place.allLastOfList, mask, parentRow->depth + 1);
    if (!before) {
        // The parent's first child: its own last-row flag may change.
        RowPlace parentPlace;
        PlaceOfElementRow(itemRow, sceneTrack, parent, true, &parentPlace);
        parentRow->lastRow = parentPlace.allLastOfList && !parentRow->hasNext && !parentRow->expanded;
    }

    Track* summary = element->summaryTrack.get();
    summary->parent = parent->summaryTrack.get();
    if (chained) {
        Track* after = previous ? previous->summaryTrack.get() : parent->summaryTrack.get();
        summary->next = after->next;
        after->next = summary;
    }

    if (shown) {
        row->left = itemRow.left;
        row->right = itemRow.right;
        row->top = itemRow.top - m.content;
        row->bottom = row->top - row->rowHeight;
        row->hidden = false;
    } else {
        row->hidden = true;
        row->bottom = row->top = 0;
    }
    element->SyncTrackRowLayout(m.left + m.labelWidth, m.width);
    m.content = content;
    m.treeVersion = Element::treeVersion;
    return true;
}

void Scene::ControllerAdded(Element* element, Controller* controller)
{
    if (rowUpdateHolds == 0 && AddControllerRows(element, controller)) return;
    RebuildTrackRows();
}

bool Scene::AddControllerRows(Element* element, Controller* controller)
{
    // An unchanged tree, the element in it, its rows closed (the controller's
    // track is then in no chain of shown tracks and its row hidden), the
    // controller the last of the element's, no bone groups or joints.
    RowsMemo& m = rowsMemo;
    if (!m.valid || Element::treeVersion != m.treeVersion || controller->Next() || controller->track->expression ||
        !controller->sequenceRanges.empty() || !element->channelGroups.empty())
        return false;
    for (Controller* c = element->controllers; c; c = c->Next())
        if (c->isBoneJoint) return false;
    const Element* top = element;
    while (top->parent) top = top->parent;
    if (top != root || InShownChain(element)) return false;
    ItemListNode* elementRow = element->itemRow.get();
    if (!elementRow->hidden && elementRow->expanded) return false;
    RowPlace place;
    if (!PlaceOfElementRow(itemRow, sceneTrack, element, true, &place)) return false;
    if (!WindowAsRemembered(m.content)) return false;

    // The item row goes after the rows of the element's other controllers,
    // before its folders and children.
    ItemListNode* before = nullptr;
    for (Controller* c = element->controllers; c && c != controller; c = c->Next()) before = c->listNode.get();
    ItemListNode* row = controller->listNode.get();
    row->ResetLinks();
    row->depth = elementRow->depth + 1;
    ItemListNode* after = before ? before->next : elementRow->firstChild;
    row->next = after;
    if (before) before->next = row;
    else elementRow->firstChild = row;
    if (!after) elementRow->lastChild = row;
    const bool hadChildren = elementRow->hasChildren;
    elementRow->hasChildren = true;
    const uint32_t mask = ChildMask(elementRow);
    if (before) ItemListNode::SetRowLines(before, place.allLastOfChildren, mask, elementRow->depth + 1);
    ItemListNode::SetRowLines(row, place.allLastOfChildren, mask, elementRow->depth + 1);
    if (!hadChildren || !before)
        elementRow->lastRow = place.allLastOfList && !elementRow->hasNext &&
                              (!elementRow->firstChild || !elementRow->expanded);
    row->hidden = true;
    row->bottom = row->top = 0;

    // What the whole rebuild gives a closed element's new channel: its
    // track under the element's summary, key bits from its keys, and the
    // element's summary under its parent's.
    TrackVariable* track = controller->track.get();
    track->parent = element->summaryTrack.get();
    track->RebuildKeyFlags();
    element->summaryTrack->parent = element->parent ? element->parent->summaryTrack.get() : &sceneTrack;
    element->SyncTrackRowLayout(m.left + m.labelWidth, m.width);
    return true;
}

void Scene::RebuildTrackRows()
{
    if (rowUpdateHolds > 0) {
        rowUpdateDue = 2;
        return;
    }
    BuildTrackTree(true);
    RebuildKeyFlagsInChain(&sceneTrack);
    Element::MarkControllerRangesInTree(root);
    RefreshRows();
}

Scene::RowUpdateHold::RowUpdateHold(Scene* held) : scene(held)
{
    if (scene) scene->rowUpdateHolds++;
}

Scene::RowUpdateHold::~RowUpdateHold()
{
    if (scene) scene->rowUpdateHolds--;
}

void Scene::RowUpdateHold::Release()
{
    Scene* held = scene;
    scene = nullptr;
    if (!held || --held->rowUpdateHolds > 0) return;
    const int32_t due = held->rowUpdateDue;
    held->rowUpdateDue = 0;
    if (due == 2) held->RebuildTrackRows();
    else if (due == 1) held->RefreshRows();
}

int32_t Scene::SyncTrackRowSelection()
{
    int32_t count = 0;
    for (Element* child = root->firstChild; child; child = child->NextSibling()) child->SortChildren(false);
    root->SortChildren(false);
    ForEachElement(
        root, [](Element* e, void*, void*) { return Element::SortJointControllersIfChanged(e, nullptr, true); },
        nullptr, nullptr);
    sceneTrack.selectionStart = selectedFirst;
    sceneTrack.selectionEnd = selectedLast;
    if (sceneTrack.SetSelected(sceneRowSelected, false)) count++;
    if (itemRow.selected != sceneRowSelected) {
        itemRow.selected = sceneRowSelected;
        itemRow.changed = true;
        count++;
    }
    int32_t range[2] = {selectedFirst, selectedLast};
    count += ForEachElement(
        root,
        [](Element* e, void* range, void*) {
            const int32_t* r = static_cast<int32_t*>(range);
            int32_t n = e->SyncTrackRowFlags();
            n += e->summaryTrack->SetSelectionRange(r[0], r[1]);
            return n;
        },
        range, nullptr);
    return count;
}

void Scene::UpdateAllControllers(bool rebuildFolders)
{
    if (rebuildFolders)
        ForEachElement(root, [](Element* e, void*, void*) { return e->RebuildFolderGroups(); }, nullptr, nullptr);
    UpdateElementControllers();
    SyncTrackRowSelection();
    RefreshRows();
}
