// A project's stored views, one set per editor, and its named user viewpoints.
#include "model/Project.h"

#include <vector>

namespace {

// Set n: its number of records and the highest view type an editor asks for.
struct ViewSetShape {
    int records;
    int lastIndex;
};
constexpr ViewSetShape kViewSets[kViewSetCount] = {
    {kViewSetRecords, 14},  // 1 object editor
    {1, 0},                 // 2 2D editor
    {kViewSetRecords, 12},  // 3 browser
    {kViewSetRecords, 14},  // 4 figure editor
    {kViewSetRecords, 14},  // 5 sequence editor
    {kViewSetRecords, 15},  // 6 scene editor
    {kViewSetRecords, 15},  // 7 image preview
};

bool ValidSet(int set) { return set >= 1 && set <= kViewSetCount; }

// The order of the tests matters: kViewSets is read only once the set number is known to be in
// range. For the 2D editor (set 2) index 0 alone passes.
bool ValidIndex(int set, int index) { return ValidSet(set) && index >= 0 && index <= kViewSets[set - 1].lastIndex; }

// The caller gets a snapshot of borrowed pointers. The cast relies on the tree holding nothing but
// UserViewpoint items, which is what AddUserViewpoint inserts.
std::vector<UserViewpoint*> InNameOrder(const NameTree& tree)
{
    int count = tree.Count();
    std::vector<NamedItem*> items(static_cast<size_t>(count));
    int counter = 0;
    NameTree::FlattenSubtree(tree.root, items.data(), count, &counter);
    std::vector<UserViewpoint*> views;
    for (NamedItem* item : items) views.push_back(static_cast<UserViewpoint*>(item));
    return views;
}

}  // namespace

// Replacing the records invalidates any pointer GetViewpoint gave out for this set earlier.
void Project::ResetViewSet(int set)
{
    if (!ValidSet(set)) return;
    std::vector<ViewParams>& records = viewSets[set - 1];
    records.assign(static_cast<size_t>(kViewSets[set - 1].records), ViewParams{});
    // The 2D editor keeps its one record as constructed.
    if (set == EDITOR_2D) return;
    for (size_t i = 0; i < records.size(); i++) records[i].Reset(set, static_cast<int32_t>(i));
}

bool Project::GetViewpoint(ViewParams** out, int set, int index)
{
    // The size test also covers a set whose records have not been filled yet, where the table
    // alone would let an index past the end.
    bool valid = ValidIndex(set, index) && static_cast<size_t>(index) < viewSets[set - 1].size();
    if (out) *out = valid ? &viewSets[set - 1][static_cast<size_t>(index)] : nullptr;
    return valid;
}

void Project::CopyViewToUserSlot(int set, int index)
{
    ViewParams* from = nullptr;
    ViewParams* to = nullptr;
    // Both slots are looked up before anything is written, so an index without a matching user
    // slot changes nothing.
    if (!GetViewpoint(&from, set, index) || !GetViewpoint(&to, set, index + VIEW_USER1)) return;
    to->Assign(*from);
    // Set after Assign, so the slot ends with its own type whatever Assign does to that field.
    to->viewType = index + VIEW_USER1;
}

UserViewpoint* Project::AddUserViewpoint(const ViewParams& view, const char* viewName)
{
    // A known name is overwritten in place: the item, its index and pointers to it stay good. A
    // null name is looked up as the empty one.
    if (auto* existing = static_cast<UserViewpoint*>(userViewpoints.Find(viewName ? viewName : ""))) {
        existing->view.Assign(view);
        return existing;
    }
    auto* viewpoint = new UserViewpoint(viewName, view);
    userViewpoints.Insert(viewpoint);
    // Each viewpoint sits in both the tree and the chain, so deleting has to undo both.
    AppendToItemChain(userViewpoints.first, static_cast<NamedItem*>(viewpoint));
    RenumberUserViewpoints();
    return viewpoint;
}

bool Project::DeleteUserViewpoint(const char* viewName)
{
    auto* viewpoint = static_cast<UserViewpoint*>(userViewpoints.Find(viewName));
    if (!viewpoint) return false;
    bool removed = userViewpoints.Remove(viewpoint);
    if (removed) {
        // Unlinked before the delete, or the chain would keep a pointer to freed memory.
        viewpoint->RemoveFromList(&userViewpoints.first);
        delete viewpoint;
    }
    RenumberUserViewpoints();
    return removed;
}

// The index is a position in name order, so it can mean another viewpoint after one is added or
// deleted.
UserViewpoint* Project::FindUserViewpointByIndex(int32_t index) const
{
    for (UserViewpoint* v : InNameOrder(userViewpoints))
        if (v->index == index) return v;
    return nullptr;
}

int Project::CountUserViewpoints() const { return userViewpoints.Count(); }

// Returns how many were stored, not how many exist: with 5 viewpoints and a maximum of 3 it gives
// 3, with a null array 0.
int Project::GetUserViewpoints(UserViewpoint** array, int maximum) const
{
    int stored = 0;
    for (UserViewpoint* v : InNameOrder(userViewpoints)) {
        if (stored >= maximum || !array) break;
        array[stored++] = v;
    }
    return stored;
}

std::string Project::MakeUserViewpointName() const { return userViewpoints.UniqueNameFromFormat("view%02d", 1); }

// Numbers run from 0 without gaps. With "a" and "c" at 0 and 1, adding "b" moves "c" to 2.
void Project::RenumberUserViewpoints()
{
    int32_t index = 0;
    for (UserViewpoint* v : InNameOrder(userViewpoints)) v->index = index++;
}
