// Named items and name trees. Every named thing derives from NamedItem; items
// with unique names live in a NameTree (a search tree through the items'
// greater/smaller links, left as inserted until a branch grows much deeper
// than the item count needs, when that branch is rebuilt balanced), and items
// can also sit in one singly linked item chain through their next link.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class NamedItem {
public:
    explicit NamedItem(const char* name = nullptr);
    NamedItem(const NamedItem&) = delete;
    NamedItem& operator=(const NamedItem&) = delete;

    // Deletes the items below this one in its name tree (its whole subtree), so
    // take an item out of its tree, or clear its links, before deleting it alone.
    virtual ~NamedItem();

    // Replaces the name by a copy (null gives an empty name) and returns it.
    // An item held in a name tree is renamed through NameTree::Rename.
    virtual const char* SetName(const char* text);

    // The first of the item's child items (a group's members), or null.
    virtual NamedItem* GetSubItems();

    const char* GetName() const { return name.c_str(); }

    // Unlinks this item (by identity) from the chain starting at *head and
    // clears its next link; false when the chain does not hold it.
    bool RemoveFromList(NamedItem** head);
    template <class T>
    bool RemoveFromList(T** head);

    std::string name;
    NamedItem* next = nullptr;      // item chain
    NamedItem* greater = nullptr;   // name tree: names that compare greater
    NamedItem* smaller = nullptr;   // name tree: names that compare smaller
    uint8_t tag = 0;
};

template <class T>
bool NamedItem::RemoveFromList(T** head)
{
    NamedItem* chainHead = *head;
    bool removed = RemoveFromList(&chainHead);
    *head = static_cast<T*>(chainHead);
    return removed;
}

// Item chains held by an owner through its first-item field (head).

// Clears item's next link and links it after the last item of the chain.
template <class T>
void AppendToItemChain(T*& head, T* item)
{
    item->next = nullptr;
    if (!head) {
        head = item;
        return;
    }
    NamedItem* last = head;
    while (last->next) last = last->next;
    last->next = item;
}

// The item before item; the last item for the first one or for an item not in
// the chain; null for an empty chain.
template <class T>
T* PrevItemWrapped(T* head, T* item)
{
    if (!head) return nullptr;
    NamedItem* before = nullptr;
    NamedItem* p = head;
    for (; p && p != item; p = p->next) before = p;
    if (p && before) return static_cast<T*>(before);
    NamedItem* last = head;
    while (last->next) last = last->next;
    return static_cast<T*>(last);
}

// The item after item, or the first item after the last; null for a null item.
template <class T>
T* NextItemWrapped(T* head, T* item)
{
    if (!item) return nullptr;
    return item->next ? static_cast<T*>(item->next) : head;
}

// Byte-wise, case-sensitive name order ("Box" < "box", "a" < "ab").
int CompareNames(const char* a, const char* b);

class NameTree {
public:
    NameTree() = default;
    NameTree(const NameTree&) = delete;
    NameTree& operator=(const NameTree&) = delete;
    // Deletes every item in the tree.
    virtual ~NameTree();

    // The item of that name, or null (also for a null name).
    NamedItem* Find(const char* name) const;
    // True only when the tree holds this very item.
    bool Contains(const NamedItem* item) const;

    // False, with nothing changed, when the name is taken or the item still
    // has tree links of its own. Names inserted in order (bone01, bone02, ...)
    // keep the tree about as deep as the logarithm of its size, so n inserts
    // and finds cost n log n.
    bool Insert(NamedItem* item);
    // Inserts items whose names ascend strictly, none held in the tree and
    // none with tree links of its own, as many Inserts would, in one walk
    // down the tree for them all: each gap between the tree's names takes
    // its run of items as a balanced subtree. False, with nothing changed,
    // when a name is held, the names do not ascend or an item has links.
    bool InsertAscending(NamedItem* const* items, size_t count);
    // Takes this very item out (its subtrees are inserted again) and clears its
    // tree links; false when the tree does not hold it. The item is not deleted.
    bool Remove(NamedItem* item);
    // True at once for the item's own name; false when another item holds the
    // new name or the item is not in the tree.
    bool Rename(NamedItem* item, const char* newName);
    // Deletes every item and clears first.
    void DeleteAll();
    // Takes the shape of source's tree, each of its items replaced by its
    // counterpart (an item of the same name): a copy of a whole tree
    // compares no names. The items this tree held leave it, not deleted
    // (each must be a counterpart, or be owned elsewhere). False, with
    // nothing changed, when an item of source has no counterpart.
    bool TakeShapeOf(const NameTree& source, const std::function<NamedItem*(const NamedItem*)>& counterpart);

    // The number of items of the tree.
    int Count() const { return CountSubtree(root); }
    // The same, kept as items come and go rather than counted.
    int64_t Size() const { return itemCount; }
    static int CountSubtree(const NamedItem* node);
    // Stores the subtree's items in ascending name order at array[*counter]
    // while *counter < maximum; *counter counts every item visited.
    static void FlattenSubtree(NamedItem* node, NamedItem** array, int maximum, int* counter);
    // Stores items in the order node, greater subtree, smaller subtree, until
    // *counter reaches maximum.
    static void CollectSubtree(NamedItem* node, NamedItem** array, int* counter, int maximum);
    static void SetTagInSubtree(NamedItem* node, uint8_t value);

    // The first name printed from format (one integer conversion, such as
    // "object%02d") with firstNumber, firstNumber + 1, ... that no item holds.
    // Empty when the format does not change with the number.
    std::string UniqueNameFromFormat(const char* format, int firstNumber) const;
    // base followed by "%02d" from 1 (base01, ..., base99, base100, ...). The
    // base is plain text of any length. Each base's search goes on from where
    // its last one ended (every number below was taken then, and stays taken
    // until an item of such a name leaves), so naming n items costs n lookups.
    std::string UniqueName(const char* base) const;

    NamedItem* root = nullptr;
    NamedItem* first = nullptr;  // insertion-order chain, kept by derived trees

protected:
    // Per base of UniqueName: the number its last search ended on.
    mutable std::map<std::string, int64_t> uniqueNameCursors;
    // An item of this name left the tree: a search may find its number free.
    void NameFreed(const char* name);

    // Inserts every item of a detached subtree again, in the order node,
    // greater subtree, smaller subtree.
    void ReinsertSubtree(NamedItem* node);

private:
    // The items the tree holds, kept by Insert, Remove and DeleteAll.
    int64_t itemCount = 0;
    // Links the item in (it has no tree links); false when its name is taken.
    bool Link(NamedItem* item);
    // After an item landed at depth: rebuilds balanced the lowest subtree on
    // its path that is far deeper than its size needs.
    void RebalanceAbove(const NamedItem* item, int depth);
};

// The number of items in the subtree below and including node.
int CountItemsBelow(const NamedItem* node);
