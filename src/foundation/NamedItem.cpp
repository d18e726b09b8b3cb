#include "foundation/NamedItem.h"

#include "foundation/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Tree walks keep their own stacks: a tree keeps the shape its inserts gave
// it until a branch is far deeper than its size needs, and a tree linked by
// hand may be as deep as it is large.

namespace {

// Deletes every item of a subtree (top included) in name order, with no
// memory of its own: destructors call it, and must not fail when memory has
// run out. The smaller side is turned up until the top has none, then the
// top goes and its greater side is next.
void DeleteSubtree(NamedItem* top)
{
    while (top) {
        if (NamedItem* smaller = top->smaller) {
            top->smaller = smaller->greater;
            smaller->greater = top;
            top = smaller;
            continue;
        }
        NamedItem* greater = top->greater;
        top->greater = nullptr;
        top->next = nullptr;
        delete top;
        top = greater;
    }
}

}  // namespace

NamedItem::NamedItem(const char* name) : name(DupString(name)) {}

NamedItem::~NamedItem()
{
    NamedItem* greaterSide = greater;
    NamedItem* smallerSide = smaller;
    greater = smaller = nullptr;
    DeleteSubtree(greaterSide);
    DeleteSubtree(smallerSide);
    next = nullptr;
}

const char* NamedItem::SetName(const char* text)
{
    name = DupString(text);
    return name.c_str();
}

NamedItem* NamedItem::GetSubItems()
{
    return nullptr;
}

bool NamedItem::RemoveFromList(NamedItem** head)
{
    if (!head) return false;
    for (NamedItem** link = head; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            next = nullptr;
            return true;
        }
    }
    return false;
}

namespace {

// strcmp's order (unsigned bytes), inline for the tree walks, which compare
// at every level names that are short and mostly alike but for their last
// few bytes: the call and set-up of the library's long-string compare cost
// more than the bytes.
inline int CompareNameBytes(const char* a, const char* b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

}  // namespace

int CompareNames(const char* a, const char* b) { return CompareNameBytes(a, b); }

NameTree::~NameTree()
{
    NamedItem* top = root;
    root = first = nullptr;
    DeleteSubtree(top);
}

NamedItem* NameTree::Find(const char* name) const
{
    if (!name) return nullptr;
    NamedItem* node = root;
    while (node) {
        int order = CompareNameBytes(node->GetName(), name);
        if (order == 0) return node;
        node = order < 0 ? node->greater : node->smaller;
    }
    return nullptr;
}

bool NameTree::Contains(const NamedItem* item) const
{
    return item && Find(item->GetName()) == item;
}

bool NameTree::Insert(NamedItem* item)
{
    if (!item || item->greater || item->smaller) return false;
    if (!Link(item)) return false;
    itemCount++;
    return true;
}

namespace {

// Extra depth allowed over twice the logarithm of the size before a branch
// is rebuilt: ordinary trees keep the shape their inserts gave them.
constexpr double kDepthSlack = 32.0;

bool TooDeep(double depth, double size) { return depth > 2.0 * std::log2(size + 1.0) + kDepthSlack; }

// The sorted items as a balanced subtree; returns its top.
NamedItem* BuildBalanced(NamedItem** items, int64_t count)
{
    if (count <= 0) return nullptr;
    const int64_t middle = count / 2;
    NamedItem* top = items[middle];
    top->smaller = BuildBalanced(items, middle);
    top->greater = BuildBalanced(items + middle + 1, count - middle - 1);
    return top;
}

}  // namespace

bool NameTree::Link(NamedItem* item)
{
    NamedItem** link = &root;
    int depth = 1;
    while (*link) {
        int order = CompareNameBytes((*link)->GetName(), item->GetName());
        if (order == 0) return false;
        link = order < 0 ? &(*link)->greater : &(*link)->smaller;
        depth++;
    }
    *link = item;
    if (TooDeep(depth, double(itemCount + 1))) RebalanceAbove(item, depth);
    return true;
}

bool NameTree::InsertAscending(NamedItem* const* items, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (!items[i] || items[i]->greater || items[i]->smaller) return false;
        if (i > 0 && CompareNameBytes(items[i - 1]->GetName(), items[i]->GetName()) >= 0) return false;
    }
    if (count == 0) return true;
    // Where each run goes: the empty link between two of the tree's names,
    // the run's items and the depth below the link. Found before anything
    // changes, each node on the walk splitting the items it is given.
    struct Run {
        NamedItem** link;
        size_t first, end;
        int depth;
    };
    std::vector<Run> runs, stack{{&root, 0, count, 1}};
    while (!stack.empty()) {
        const Run run = stack.back();
        stack.pop_back();
        NamedItem* node = *run.link;
        if (!node) {
            runs.push_back(run);
            continue;
        }
        // The first item not below the node.
        size_t low = run.first, high = run.end;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (CompareNameBytes(items[middle]->GetName(), node->GetName()) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < run.end && CompareNameBytes(items[low]->GetName(), node->GetName()) == 0) return false;
        if (low > run.first) stack.push_back({&node->smaller, run.first, low, run.depth + 1});
        if (low < run.end) stack.push_back({&node->greater, low, run.end, run.depth + 1});
    }
    // Each run's deepest item (a balanced subtree is deepest along its
    // smaller side) and how deep it lands, which later rebuilds only lessen.
    std::vector<std::pair<const NamedItem*, int>> deepest;
    deepest.reserve(runs.size());
    for (const Run& run : runs) {
        // Only read: the items stay in the caller's order.
        NamedItem* top = BuildBalanced(const_cast<NamedItem**>(items + run.first), int64_t(run.end - run.first));
        *run.link = top;
        int depth = run.depth;
        while (top->smaller || top->greater) {
            top = top->smaller ? top->smaller : top->greater;
            depth++;
        }
        deepest.emplace_back(top, depth);
    }
    itemCount += int64_t(count);
    // A branch grown too deep is rebuilt as the inserts one by one would
    // have rebuilt it; the depth is measured again, an earlier rebuild
    // having perhaps lifted the item.
    for (auto [item, bound] : deepest) {
        if (!TooDeep(bound, double(itemCount))) continue;
        int depth = 1;
        for (const NamedItem* node = root; node && node != item; depth++)
            node = CompareNameBytes(node->GetName(), item->GetName()) < 0 ? node->greater : node->smaller;
        if (TooDeep(depth, double(itemCount))) RebalanceAbove(item, depth);
    }
    return true;
}

void NameTree::RebalanceAbove(const NamedItem* item, int depth)
{
    // The links from the root down to the item.
    thread_local std::vector<NamedItem**> path;
    path.clear();
    path.reserve(size_t(depth));
    for (NamedItem** link = &root; *link;) {
        path.push_back(link);
        if (*link == item) break;
        link = CompareNameBytes((*link)->GetName(), item->GetName()) < 0 ? &(*link)->greater : &(*link)->smaller;
    }
    // Up from the item, the first subtree much deeper than its size needs
    // (the whole tree is one): every insert after a rebuild pays its share of
    // it, as in any tree rebuilt by parts.
    thread_local std::vector<const NamedItem*> stack;
    int64_t size = 1;
    for (size_t k = path.size() - 1; k-- > 0;) {
        NamedItem* node = *path[k];
        const NamedItem* below = *path[k + 1];
        // The items on the other side of the path at this node.
        size++;
        stack.clear();
        if (const NamedItem* other = node->greater == below ? node->smaller : node->greater) stack.push_back(other);
        while (!stack.empty()) {
            const NamedItem* i = stack.back();
            stack.pop_back();
            size++;
            if (i->smaller) stack.push_back(i->smaller);
            if (i->greater) stack.push_back(i->greater);
        }
        const double height = double(path.size() - 1 - k);
        if (!TooDeep(height, double(size)) && k > 0) continue;
        thread_local std::vector<NamedItem*> items;
        items.assign(static_cast<size_t>(size), nullptr);
        int counter = 0;
        FlattenSubtree(node, items.data(), int(size), &counter);
        for (NamedItem* i : items) i->greater = i->smaller = nullptr;
        *path[k] = BuildBalanced(items.data(), int64_t(items.size()));
        return;
    }
}

bool NameTree::Remove(NamedItem* item)
{
    if (!item) return false;
    NamedItem** link = &root;
    while (*link) {
        int order = CompareNameBytes((*link)->GetName(), item->GetName());
        if (order == 0) break;
        link = order < 0 ? &(*link)->greater : &(*link)->smaller;
    }
    // Only the item itself: removing another item of the same name would leave
    // that one outside every tree.
    if (*link != item) return false;
    *link = nullptr;
    NamedItem* greaterSide = item->greater;
    NamedItem* smallerSide = item->smaller;
    item->greater = item->smaller = nullptr;
    itemCount--;
    ReinsertSubtree(greaterSide);
    ReinsertSubtree(smallerSide);
    NameFreed(item->GetName());
    return true;
}

void NameTree::NameFreed(const char* name)
{
    if (uniqueNameCursors.empty() || !name) return;
    const size_t length = std::strlen(name);
    for (auto& [base, cursor] : uniqueNameCursors) {
        if (length <= base.size() || base.compare(0, base.size(), name, base.size()) != 0) continue;
        // Only a name UniqueName itself would print: the base, then "%02d".
        const char* digits = name + base.size();
        int64_t number = 0;
        const char* d = digits;
        for (; *d >= '0' && *d <= '9' && number <= INT32_MAX; d++) number = number * 10 + (*d - '0');
        if (*d || number < 1 || number > INT32_MAX) continue;
        char printed[16];
        std::snprintf(printed, sizeof printed, "%02d", static_cast<int>(number));
        if (std::strcmp(printed, digits) == 0 && number < cursor) cursor = number;
    }
}

void NameTree::ReinsertSubtree(NamedItem* node)
{
    std::vector<NamedItem*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        NamedItem* item = stack.back();
        stack.pop_back();
        if (item->smaller) stack.push_back(item->smaller);
        if (item->greater) stack.push_back(item->greater);
        item->greater = item->smaller = nullptr;
        Link(item);
    }
}

bool NameTree::Rename(NamedItem* item, const char* newName)
{
    if (!item) return false;
    const char* text = newName ? newName : "";
    if (CompareNames(item->GetName(), text) == 0) return true;
    if (Find(text)) return false;
    if (!Remove(item)) return false;
    item->SetName(text);
    Insert(item);
    return true;
}

bool NameTree::TakeShapeOf(const NameTree& source, const std::function<NamedItem*(const NamedItem*)>& counterpart)
{
    // Every counterpart is found before anything changes, in the order the
    // links are then made.
    std::vector<NamedItem*> items;
    items.reserve(size_t(std::max<int64_t>(source.itemCount, 0)));
    std::vector<const NamedItem*> stack;
    if (source.root) stack.push_back(source.root);
    while (!stack.empty()) {
        const NamedItem* node = stack.back();
        stack.pop_back();
        NamedItem* item = counterpart(node);
        if (!item) return false;
        items.push_back(item);
        if (node->greater) stack.push_back(node->greater);
        if (node->smaller) stack.push_back(node->smaller);
    }
    // The links below each item, to be filled as their items come.
    std::vector<std::pair<const NamedItem*, NamedItem**>> links;
    links.reserve(items.size() + 1);
    root = nullptr;
    if (source.root) links.emplace_back(source.root, &root);
    size_t next = 0;
    while (!links.empty()) {
        auto [node, link] = links.back();
        links.pop_back();
        NamedItem* item = items[next++];
        item->greater = item->smaller = nullptr;
        *link = item;
        if (node->greater) links.emplace_back(node->greater, &item->greater);
        if (node->smaller) links.emplace_back(node->smaller, &item->smaller);
    }
    itemCount = int64_t(items.size());
    return true;
}

void NameTree::DeleteAll()
{
    NamedItem* top = root;
    root = nullptr;
    DeleteSubtree(top);
    first = nullptr;
    itemCount = 0;
    uniqueNameCursors.clear();
}

int NameTree::CountSubtree(const NamedItem* node)
{
    int count = 0;
    std::vector<const NamedItem*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        const NamedItem* item = stack.back();
        stack.pop_back();
        count++;
        if (item->smaller) stack.push_back(item->smaller);
        if (item->greater) stack.push_back(item->greater);
    }
    return count;
}

int CountItemsBelow(const NamedItem* node)
{
    return NameTree::CountSubtree(node);
}

void NameTree::FlattenSubtree(NamedItem* node, NamedItem** array, int maximum, int* counter)
{
    std::vector<NamedItem*> stack;
    NamedItem* item = node;
    while (item || !stack.empty()) {
        while (item) {
            stack.push_back(item);
            item = item->smaller;
        }
        item = stack.back();
        stack.pop_back();
        if (*counter < maximum) array[*counter] = item;
        ++*counter;
        item = item->greater;
    }
}

void NameTree::CollectSubtree(NamedItem* node, NamedItem** array, int* counter, int maximum)
{
    std::vector<NamedItem*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty() && *counter < maximum) {
        NamedItem* item = stack.back();
        stack.pop_back();
        array[(*counter)++] = item;
        if (item->smaller) stack.push_back(item->smaller);
        if (item->greater) stack.push_back(item->greater);
    }
}

void NameTree::SetTagInSubtree(NamedItem* node, uint8_t value)
{
    std::vector<NamedItem*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        NamedItem* item = stack.back();
        stack.pop_back();
        item->tag = value;
        if (item->smaller) stack.push_back(item->smaller);
        if (item->greater) stack.push_back(item->greater);
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
static std::string FormatNumber(const char* format, int number)
{
    int length = std::snprintf(nullptr, 0, format, number);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, number);
    return text;
}
#pragma GCC diagnostic pop

std::string NameTree::UniqueNameFromFormat(const char* format, int firstNumber) const
{
    if (!format) return std::string();
    std::string previous;
    for (int64_t number = firstNumber; number <= INT32_MAX; number++) {
        std::string name = FormatNumber(format, static_cast<int>(number));
        if (!Find(name.c_str())) return name;
        // A format without a number conversion would never find a free name.
        if (number > firstNumber && name == previous) break;
        previous = std::move(name);
    }
    return std::string();
}

std::string NameTree::UniqueName(const char* base) const
{
    std::string prefix = DupString(base);
    // Every number below the cursor was taken when the last search passed it;
    // names only come back free through Remove, which lowers the cursor.
    int64_t& cursor = uniqueNameCursors.try_emplace(prefix, 1).first->second;
    char digits[16];
    for (int64_t number = cursor; number <= INT32_MAX; number++) {
        std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(number));
        std::string name = prefix + digits;
        if (!Find(name.c_str())) {
            cursor = number;
            return name;
        }
    }
    cursor = int64_t(INT32_MAX) + 1;
    return std::string();
}
