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

} // namespace

void Scene::BuildTrackTree(bool all)
{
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
