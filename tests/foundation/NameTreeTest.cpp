#include "foundation/NamedItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Item : NamedItem {
    explicit Item(const char* name, int* deaths = nullptr) : NamedItem(name), deaths(deaths) {}
    ~Item() override
    {
        if (deaths) ++*deaths;
    }
    int* deaths;
};

std::vector<std::string> Sorted(const NameTree& tree)
{
    int count = tree.Count();
    std::vector<NamedItem*> items(count);
    int counter = 0;
    NameTree::FlattenSubtree(tree.root, items.data(), count, &counter);
    std::vector<std::string> names;
    for (NamedItem* item : items) names.push_back(item->GetName());
    return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(NameTree, FindInsertAndByteOrder)
{
    NameTree tree;
    EXPECT_EQ(tree.Find("a"), nullptr);
    EXPECT_EQ(tree.Find(nullptr), nullptr);

    // Bytes compare unsigned: a name of UTF-8 letters after every ASCII one.
    const char* accented = "\xC3\xA9t\xC3\xA9";
    for (const char* name : {"b", "box", accented, "a", "Box", "c", "ab", "z", "B"})
        EXPECT_TRUE(tree.Insert(new Item(name)));
    EXPECT_EQ(Sorted(tree), (Names{"B", "Box", "a", "ab", "b", "box", "c", "z", accented}));
    ASSERT_NE(tree.Find(accented), nullptr);
    EXPECT_GT(CompareNames(accented, "z"), 0);
    EXPECT_LT(CompareNames("a", "ab"), 0);
    EXPECT_EQ(CompareNames("ab", "ab"), 0);
    EXPECT_EQ(tree.Find(nullptr), nullptr);
    ASSERT_NE(tree.Find("Box"), nullptr);
    EXPECT_STREQ(tree.Find("Box")->GetName(), "Box");
    EXPECT_EQ(tree.Find("bo"), nullptr);

    Item twin("a");
    EXPECT_FALSE(tree.Insert(&twin));
    EXPECT_FALSE(tree.Contains(&twin));
    EXPECT_TRUE(tree.Contains(tree.Find("a")));
    EXPECT_EQ(tree.Count(), 9);
    EXPECT_EQ(twin.greater, nullptr);
    EXPECT_EQ(twin.smaller, nullptr);
}

TEST(NameTree, RemoveKeepsTheRestInOrder)
{
    NameTree tree;
    std::vector<Item*> items;
    for (const char* name : {"m", "f", "t", "c", "h", "p", "x", "g"}) {
        items.push_back(new Item(name));
        tree.Insert(items.back());
    }
    // The root has both subtrees; its removal puts them back one by one.
    Item* root = items[0];
    ASSERT_EQ(tree.root, root);
    EXPECT_TRUE(tree.Remove(root));
    EXPECT_EQ(root->greater, nullptr);
    EXPECT_EQ(root->smaller, nullptr);
    EXPECT_EQ(Sorted(tree), (Names{"c", "f", "g", "h", "p", "t", "x"}));
    for (Item* item : items) EXPECT_EQ(tree.Contains(item), item != root) << item->GetName();
    EXPECT_FALSE(tree.Remove(root));

    // An item that merely shares a name with a tree item is not in the tree:
    // the tree item must stay.
    Item stranger("h");
    EXPECT_FALSE(tree.Remove(&stranger));
    EXPECT_TRUE(tree.Contains(items[4]));
    EXPECT_EQ(tree.Count(), 7);
    delete root;
}

TEST(NameTree, Rename)
{
    NameTree tree;
    auto* a = new Item("a");
    auto* b = new Item("b");
    tree.Insert(a);
    tree.Insert(b);
    EXPECT_TRUE(tree.Rename(a, "a"));
    EXPECT_FALSE(tree.Rename(a, "b"));
    EXPECT_STREQ(a->GetName(), "a");
    EXPECT_STREQ(b->GetName(), "b");
    EXPECT_TRUE(tree.Rename(a, "z"));
    EXPECT_EQ(tree.Find("z"), a);
    EXPECT_EQ(tree.Find("a"), nullptr);
    EXPECT_EQ(Sorted(tree), (Names{"b", "z"}));

    Item outside("q");
    EXPECT_FALSE(tree.Rename(&outside, "r"));
    EXPECT_STREQ(outside.GetName(), "q");
}

TEST(NameTree, UniqueNames)
{
    NameTree tree;
    EXPECT_EQ(tree.UniqueName("part"), "part01");
    EXPECT_EQ(tree.UniqueNameFromFormat("texture%d", 0), "texture0");
    tree.Insert(new Item("part01"));
    tree.Insert(new Item("part02"));
    EXPECT_EQ(tree.UniqueName("part"), "part03");
    EXPECT_EQ(tree.UniqueName("50%s"), "50%s01");  // the base is plain text

    for (int i = 1; i <= 99; i++) tree.Insert(new Item(("obj" + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str()));
    EXPECT_EQ(tree.UniqueName("obj"), "obj100");
    EXPECT_EQ(tree.UniqueNameFromFormat("obj%02d", 1), "obj100");
    EXPECT_EQ(tree.UniqueNameFromFormat("obj%02d", 50), "obj100");

    // Names of any length: a long base is never cut or overrun.
    std::string base(300, 'n');
    tree.Insert(new Item((base + "01").c_str()));
    EXPECT_EQ(tree.UniqueName(base.c_str()), base + "02");
    std::string format = base + "%03d";
    EXPECT_EQ(tree.UniqueNameFromFormat(format.c_str(), 1), base + "001");

    // A format that ignores the number cannot give a free name.
    tree.Insert(new Item("fixed"));
    EXPECT_EQ(tree.UniqueNameFromFormat("fixed", 1), "");
    EXPECT_EQ(tree.UniqueNameFromFormat("free", 1), "free");
}

// Naming many items one after another: each search goes on from where the
// last one for the same base ended, so naming 12,000 items costs 12,000
// lookups (under half a second with the sanitizers, in a tree as deep as names
// given in order make it). A search from 1 for each name took minutes here
// (8,000 names alone took 50 s). A name that leaves the tree is found again,
// as a search from 1 would find it.
TEST(NameTree, UniqueNamesForManyItemsKeepTheirNumbers)
{
    NameTree tree;
    std::vector<Item*> items;
    for (int i = 1; i <= 12000; i++) {
        std::string name = tree.UniqueName("mesh");
        char expected[16];
        std::snprintf(expected, sizeof expected, "mesh%02d", i);
        ASSERT_EQ(name, expected);
        items.push_back(new Item(name.c_str()));
        ASSERT_TRUE(tree.Insert(items.back()));
        if (i % 1000 == 0) {
            ASSERT_EQ(tree.UniqueName("cube"), "cube01");  // bases keep their own place
        }
    }
    // A name asked for but never entered is given again.
    EXPECT_EQ(tree.UniqueName("mesh"), "mesh12001");
    EXPECT_EQ(tree.UniqueName("mesh"), "mesh12001");

    // Freed names come back, lowest first; names that merely look alike
    // ("mesh5" is not "%02d" of 5) do not move the search.
    ASSERT_TRUE(tree.Remove(items[6]));    // mesh07
    ASSERT_TRUE(tree.Remove(items[4]));    // mesh05
    ASSERT_TRUE(tree.Rename(items[99], "other"));  // mesh100
    Item* alike = new Item("mesh5");
    ASSERT_TRUE(tree.Insert(alike));
    ASSERT_TRUE(tree.Remove(alike));
    delete alike;
    for (const char* expected : {"mesh05", "mesh07", "mesh100", "mesh12001"}) {
        std::string name = tree.UniqueName("mesh");
        EXPECT_EQ(name, expected);
        tree.Insert(new Item(name.c_str()));
    }
    delete items[4];
    delete items[6];

    tree.DeleteAll();
    EXPECT_EQ(tree.UniqueName("mesh"), "mesh01");
}

TEST(NameTree, FlattenCollectAndTag)
{
    NameTree tree;
    for (const char* name : {"c", "a", "e", "b", "d"}) tree.Insert(new Item(name));

    NamedItem* two[2] = {};
    int counter = 0;
    NameTree::FlattenSubtree(tree.root, two, 2, &counter);
    EXPECT_EQ(counter, 5);
    EXPECT_STREQ(two[0]->GetName(), "a");
    EXPECT_STREQ(two[1]->GetName(), "b");

    NamedItem* all[5] = {};
    counter = 0;
    NameTree::CollectSubtree(tree.root, all, &counter, 5);
    std::string order;
    for (NamedItem* item : all) order += item->GetName();
    EXPECT_EQ(order, "cedab");  // node, greater side, smaller side
    counter = 0;
    NameTree::CollectSubtree(tree.root, all, &counter, 3);
    EXPECT_EQ(counter, 3);

    NameTree::SetTagInSubtree(tree.root->smaller, 7);
    EXPECT_EQ(tree.Find("a")->tag, 7);
    EXPECT_EQ(tree.Find("b")->tag, 7);
    EXPECT_EQ(tree.Find("c")->tag, 0);
    EXPECT_EQ(CountItemsBelow(tree.root->greater), 2);
    EXPECT_EQ(NameTree::CountSubtree(nullptr), 0);
}

TEST(NameTree, DeletionOwnsSubtrees)
{
    int deaths = 0;
    {
        NameTree tree;
        for (const char* name : {"m", "f", "t", "c", "h"}) tree.Insert(new Item(name, &deaths));
        // Deleting an item alone takes its name-tree subtree with it.
        NamedItem* f = tree.root->smaller;
        tree.root->smaller = nullptr;
        delete f;
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(Sorted(tree), (Names{"m", "t"}));

        Item* loose = new Item("x", &deaths);
        tree.first = loose;
        tree.DeleteAll();
        EXPECT_EQ(deaths, 5);
        EXPECT_EQ(tree.root, nullptr);
        EXPECT_EQ(tree.first, nullptr);
        delete loose;
        deaths--;

        for (const char* name : {"b", "a", "c"}) tree.Insert(new Item(name, &deaths));
    }
    EXPECT_EQ(deaths, 8);  // the tree's destructor deleted each item once
}

TEST(NameTree, DegenerateTreesDoNotExhaustTheStack)
{
    // Names inserted in order make a chain as deep as the tree is large.
    const int n = 300000;
    int deaths = 0;
    NameTree tree;
    std::vector<Item*> items;
    for (int i = 0; i < n; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "i%07d", i);
        items.push_back(new Item(name, &deaths));
        if (i > 0) items[i - 1]->greater = items[i];
    }
    tree.root = items[0];
    EXPECT_EQ(tree.Count(), n);
    std::vector<NamedItem*> flat(n);
    int counter = 0;
    NameTree::FlattenSubtree(tree.root, flat.data(), n, &counter);
    EXPECT_EQ(flat.back(), items.back());
    EXPECT_EQ(tree.Find("i0299999"), items.back());
    NameTree::SetTagInSubtree(tree.root, 1);
    EXPECT_EQ(items.back()->tag, 1);

    // Deleting the top item deletes the whole chain below it.
    items[1]->greater = nullptr;
    delete items[2];
    EXPECT_EQ(deaths, n - 2);
}

TEST(ItemChain, AppendStepAndRemove)
{
    Item a("a"), b("b"), c("c"), stranger("s");
    Item* head = nullptr;
    EXPECT_EQ(PrevItemWrapped(head, &a), nullptr);
    AppendToItemChain(head, &a);
    AppendToItemChain(head, &b);
    AppendToItemChain(head, &c);
    EXPECT_EQ(head, &a);

    EXPECT_EQ(PrevItemWrapped(head, &a), &c);
    EXPECT_EQ(PrevItemWrapped(head, &c), &b);
    EXPECT_EQ(PrevItemWrapped(head, &stranger), &c);
    EXPECT_EQ(NextItemWrapped(head, &c), &a);
    EXPECT_EQ(NextItemWrapped(head, &a), &b);
    EXPECT_EQ(NextItemWrapped(head, static_cast<Item*>(nullptr)), nullptr);

    EXPECT_FALSE(stranger.RemoveFromList(&head));
    EXPECT_EQ(head, &a);
    EXPECT_TRUE(b.RemoveFromList(&head));
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(a.next, &c);
    EXPECT_TRUE(a.RemoveFromList(&head));
    EXPECT_EQ(head, &c);
    EXPECT_TRUE(c.RemoveFromList(&head));
    EXPECT_EQ(head, nullptr);
    EXPECT_FALSE(c.RemoveFromList(&head));
}

namespace {

int DepthOf(const NamedItem* node)
{
    int deepest = 0;
    std::vector<std::pair<const NamedItem*, int>> stack;
    if (node) stack.push_back({node, 1});
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (item->smaller) stack.push_back({item->smaller, depth + 1});
        if (item->greater) stack.push_back({item->greater, depth + 1});
    }
    return deepest;
}

}  // namespace

// Names given in order (bone01, bone02, ...) made a chain as deep as the tree
// was large, and every insert and find walked it: a figure or scene of n
// such names took n^2 / 2 comparisons to read. The tree rebuilds a branch
// that grows far deeper than its size needs; small trees keep the shape
// their inserts gave them.
TEST(NameTree, NamesInOrderKeepTheTreeShallow)
{
    NameTree tree;
    const int n = 20000;
    for (int i = 0; i < n; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "n%06d", i);
        ASSERT_TRUE(tree.Insert(new Item(name)));
        if (i == 19) EXPECT_EQ(DepthOf(tree.root), 20);  // as inserted
    }
    EXPECT_LE(DepthOf(tree.root), 2 * 15 + 33);  // 2 log2(n) and the slack
    EXPECT_EQ(tree.Count(), n);
    const Names sorted = Sorted(tree);
    ASSERT_EQ(sorted.size(), size_t(n));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    // Removing and inserting go on in a rebuilt tree.
    for (int i = 0; i < n; i += 3) {
        char name[16];
        std::snprintf(name, sizeof name, "n%06d", i);
        NamedItem* item = tree.Find(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(tree.Remove(item));
        delete item;
    }
    EXPECT_EQ(tree.Count(), n - (n + 2) / 3);
    for (int i = 0; i < n; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "n%06d", i);
        EXPECT_EQ(tree.Find(name) == nullptr, i % 3 == 0) << name;
    }
    EXPECT_TRUE(tree.Insert(new Item("n000000")));
    EXPECT_EQ(tree.UniqueName("n"), "n01");
    EXPECT_LE(DepthOf(tree.root), 2 * 15 + 33);
}

// Runs of ascending names join the tree in one walk: each gap between the
// tree's names takes its run, and the tree then holds, finds and counts them
// as inserts one by one would. A run holding a taken name, a name twice or
// names out of order, or an item still linked, changes nothing.
TEST(NameTree, AscendingRunsJoinAsInsertsOneByOne)
{
    NameTree tree;
    for (const char* name : {"m", "c", "t"}) ASSERT_TRUE(tree.Insert(new Item(name)));
    const auto run = [](std::initializer_list<const char*> names) {
        std::vector<std::unique_ptr<Item>> items;
        for (const char* name : names) items.push_back(std::make_unique<Item>(name));
        return items;
    };
    const auto pointers = [](const std::vector<std::unique_ptr<Item>>& items) {
        std::vector<NamedItem*> out;
        for (const auto& item : items) out.push_back(item.get());
        return out;
    };
    int deaths = 0;
    const struct {
        std::initializer_list<const char*> names;
        const char* why;
    } refused[] = {
        {{"a", "m", "z"}, "a name held"},
        {{"a", "b", "b"}, "a name twice"},
        {{"b", "a"}, "out of order"},
    };
    for (const auto& c : refused) {
        auto items = run(c.names);
        EXPECT_FALSE(tree.InsertAscending(pointers(items).data(), items.size())) << c.why;
        EXPECT_EQ(Sorted(tree), (Names{"c", "m", "t"})) << c.why;
        EXPECT_EQ(tree.Size(), 3) << c.why;
    }
    Item linked("d");
    Item below("a");
    linked.smaller = &below;
    NamedItem* withLinks[] = {&linked};
    EXPECT_FALSE(tree.InsertAscending(withLinks, 1));
    linked.smaller = nullptr;
    EXPECT_TRUE(tree.InsertAscending(nullptr, 0));

    // Runs before, between and after the tree's names, one of a single item.
    auto items = run({"a", "b", "d", "e", "f", "g", "h", "n", "u", "v", "w", "x", "y", "z"});
    for (auto& item : items) item->deaths = &deaths;
    ASSERT_TRUE(tree.InsertAscending(pointers(items).data(), items.size()));
    for (auto& item : items) item.release();
    EXPECT_EQ(Sorted(tree), (Names{"a", "b", "c", "d", "e", "f", "g", "h", "m", "n", "t", "u", "v", "w", "x", "y", "z"}));
    EXPECT_EQ(tree.Size(), 17);
    EXPECT_EQ(tree.Count(), 17);
    for (const std::string& name : Sorted(tree)) EXPECT_EQ(tree.Find(name.c_str())->name, name);
    NamedItem* gone = tree.Find("f");
    ASSERT_TRUE(tree.Remove(gone));
    delete gone;
    EXPECT_EQ(deaths, 1);
    tree.DeleteAll();
    EXPECT_EQ(deaths, 14);
}

// Runs of a figure's bone names in file order ("b0", "b1", ... each run
// sorted) land in the gaps of the names before them; the tree stays as
// shallow as inserts one by one keep it.
TEST(NameTree, ManyAscendingRunsKeepTheTreeShallow)
{
    NameTree tree;
    const int n = 100000, runLength = 300;
    std::vector<NamedItem*> run;
    for (int first = 0; first < n; first += runLength) {
        run.clear();
        for (int i = first; i < std::min(n, first + runLength); i++)
            run.push_back(new Item(("b" + std::to_string(i)).c_str()));
        std::sort(run.begin(), run.end(), [](NamedItem* a, NamedItem* b) { return a->name < b->name; });
        ASSERT_TRUE(tree.InsertAscending(run.data(), run.size())) << first;
    }
    EXPECT_EQ(tree.Size(), n);
    EXPECT_EQ(tree.Count(), n);
    EXPECT_LE(DepthOf(tree.root), 2 * 17 + 33);
    const Names sorted = Sorted(tree);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    for (int i = 0; i < n; i += 97) EXPECT_NE(tree.Find(("b" + std::to_string(i)).c_str()), nullptr) << i;
}
