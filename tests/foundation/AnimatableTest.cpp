/*
 * Exercises the Animatable base class through a small concrete subclass: state flags, layer
 * visibility, dependency links and loop checks, evaluation order, tree walks, pick filtering and
 * the missing-object message. Node supplies the required overrides and writes each evaluation to a
 * shared string, so order can be compared as text. Forest owns the nodes, links top-level ones
 * into one chain and finds them by name. Tests build a tree parents first, add links, run a static
 * walker on the chain, then compare the log or the items' fields.
 */
#include "foundation/Animatable.h"

#include "draw/PickHit.h"
#include "foundation/LayerTable.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tree node: children are a sibling chain under firstChild. Evaluate and the
// draw-pass query are recorded so that the walkers can be checked.
struct Node : Animatable {
    // A null log turns recording off. With a parent, the node appends itself to that parent's
    // child chain, so constructing it is enough to place it in the tree; a node without a parent
    // joins no chain here.
    Node(const char* name, std::string* log, Node* parent = nullptr) : Animatable(name), log(log), parent(parent)
    {
        if (parent) AppendToItemChain(parent->firstChild, static_cast<Animatable*>(this));
    }
    Animatable* GetChildren() override { return firstChild; }
    Animatable* GetParent() override { return parent; }
    const char* GetClassName() override { return "Node"; }
    const char* GetKindName() override { return "node"; }
    // The copy shares the name and the log but takes no parent, children, links or passes.
    Animatable* Clone() override { return new Node(GetName(), log); }
    void Draw(Draw3D*, int, int) override {}
    void Evaluate(int32_t frame) override
    {
        // Name and frame run together without a separator: b1 at frame 0 is logged as "b10 ".
        if (log) *log += name + std::to_string(frame) + " ";
    }
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override
    {
        // Zero passes means the base class answers. Otherwise the value is also stored under the
        // queried slot, which is where the walker test looks to see which query reached the node.
        if (!passes) return Animatable::GetDrawPasses(drawer, which, option);
        drawPasses[which] = passes;
        return passes;
    }

    std::string* log;
    Node* parent;
    Animatable* firstChild = nullptr;
    uint32_t passes = 0;
};

// Top-level items in chain order; a node's children follow it in the list
// given with its parent's index.
struct Forest {
    // Sole owner of the nodes; the map and the chain only point at them. Holding them by
    // unique_ptr keeps their addresses valid when the vector grows. Nodes also keep the address of
    // log, so a Forest must stay where it was built.
    std::vector<std::unique_ptr<Node>> nodes;
    std::map<std::string, Node*> byName;
    Animatable* chain = nullptr;
    std::string log;

    Node* Add(const char* name, const char* parentName = nullptr)
    {
        // The parent must have been added already, since at() throws on an unknown name.
        Node* parent = parentName ? byName.at(parentName) : nullptr;
        nodes.push_back(std::make_unique<Node>(name, &log, parent));
        Node* node = nodes.back().get();
        // Only top-level nodes go on the main chain; a child was already attached by its
        // constructor, and the walkers reach it through GetChildren.
        if (!parent) AppendToItemChain(chain, static_cast<Animatable*>(node));
        byName[name] = node;
        return node;
    }
    Node* operator[](const char* name) { return byName.at(name); }
    // "dependent on source"
    void Link(const char* dependent, const char* source)
    {
        // The arguments swap here: AddDependency takes the source first. A failed ASSERT leaves
        // only this helper, so the calling test goes on.
        ASSERT_TRUE(Animatable::AddDependency(byName.at(source), "", byName.at(dependent), ""));
    }
};

int CountOne(Animatable*) { return 1; }

}  // namespace

TEST(Animatable, NewItemAndFlags)
{
    Node n(nullptr, nullptr);
    EXPECT_STREQ(n.GetName(), "");
    EXPECT_EQ(n.layer, 0);
    EXPECT_FALSE(n.IsHidden() || n.IsLocked() || n.IsSelected() || n.layerHidden || n.layerLocked);
    EXPECT_TRUE(n.IsEditable());
    EXPECT_EQ(n.drawPasses[0], 1u);
    EXPECT_EQ(n.drawPasses[1], 1u);
    EXPECT_EQ(n.attributes.root, nullptr);
    EXPECT_EQ(n.attributes.first, nullptr);

    // Layers are clamped to 0 through 7: -3 becomes 0, while 8 and 12 become 7.
    for (auto [in, out] : std::vector<std::pair<int, int>>{{-3, 0}, {12, 7}, {8, 7}, {5, 5}}) {
        n.SetLayer(in);
        EXPECT_EQ(n.GetLayer(), out) << in;
    }

    // Select and Deselect return whether the state changed, so repeating a call yields false.
    EXPECT_TRUE(n.Select());
    EXPECT_FALSE(n.Select());
    EXPECT_TRUE(n.Deselect());
    EXPECT_FALSE(n.IsSelected());
    EXPECT_FALSE(n.Deselect());
    EXPECT_TRUE(n.SetSelected(true));
    EXPECT_FALSE(n.SetSelected(true));
    EXPECT_TRUE(n.SetSelected(false));

    EXPECT_TRUE(n.SetHidden(true));
    EXPECT_FALSE(n.SetHidden(true));
    EXPECT_FALSE(n.IsEditable());
    EXPECT_TRUE(n.SetHidden(false));
    EXPECT_TRUE(n.SetLocked(true));
    EXPECT_FALSE(n.IsEditable());
    // False here does not mean that nothing changed: the lock does come off, as the next check
    // shows.
    EXPECT_FALSE(n.SetLocked(false));
    EXPECT_TRUE(n.IsEditable());
}

TEST(Animatable, LayerRules)
{
    LayerTable table;
    table.entries[3].visible = 0;
    table.entries[5].locked = 1;

    struct { int layer; const LayerTable* table; bool hidden; bool locked; uint32_t mask; } cases[] = {
        {0, &table, false, false, 1u << 0},
        {3, &table, true, false, 1u << 3},
        {5, &table, false, true, 1u << 5},
        {7, &table, false, false, 1u << 7},
        {-1, &table, true, false, 0},  // on no layer
        {9, &table, true, false, 0},
        {3, nullptr, false, false, 1u << 3},
    };
    for (const auto& c : cases) {
        Node n("n", nullptr);
        // Written directly because SetLayer would clamp -1 to 0 and 9 to 7, and the out-of-range
        // cases would never be tested.
        n.layer = c.layer;
        EXPECT_EQ(n.UpdateLayerState(c.table), c.hidden) << c.layer;
        EXPECT_EQ(n.layerHidden != 0, c.hidden) << c.layer;
        EXPECT_EQ(n.layerLocked != 0, c.locked) << c.layer;
        EXPECT_EQ(n.IsEditable(), !c.hidden && !c.locked) << c.layer;
        uint32_t mask = 0;
        n.AddLayerToMask(&mask);
        EXPECT_EQ(mask, c.mask) << c.layer;
    }

    // The documents hand their table to a whole tree and collect the used layers.
    Forest f;
    f.Add("a")->SetLayer(3);
    f.Add("b")->SetLayer(1);
    f.Add("c", "b")->SetLayer(5);
    // The table travels as the callback's untyped context. The walk returns 0 even though item a
    // ends up hidden.
    EXPECT_EQ(Animatable::ForEachInTree(f.chain, &Animatable::UpdateLayerStateCallback, &table, nullptr), 0);
    EXPECT_TRUE(f["a"]->layerHidden);
    EXPECT_FALSE(f["b"]->layerHidden || f["b"]->layerLocked);
    EXPECT_TRUE(f["c"]->layerLocked);
    uint32_t used = 0;
    Animatable::ForEachInTree(f.chain, &Animatable::AddLayerToMaskCallback, &used, nullptr);
    EXPECT_EQ(used, (1u << 3) | (1u << 1) | (1u << 5));
}

TEST(Animatable, DependencyLinks)
{
    Forest f;
    Node* a = f.Add("a");
    Node* b = f.Add("b");
    EXPECT_TRUE(Animatable::AddDependency(a, "pos", b, "target"));
    EXPECT_FALSE(Animatable::AddDependency(a, "pos", b, "target"));
    EXPECT_TRUE(Animatable::AddDependency(a, "rot", b, "target"));  // other channel
    int links = 0;
    for (DependencyLink* l = a->dependents; l; l = l->nextInDependents) links++;
    EXPECT_EQ(links, 2);
    ASSERT_NE(b->sources, nullptr);
    EXPECT_EQ(b->sources->sourceChannel, "rot");  // new links go to the head

    EXPECT_TRUE(Animatable::RemoveDependency(a, "pos", b, "target"));
    EXPECT_TRUE(Animatable::RemoveDependency(a, "pos", b, "target"));  // already gone
    // One link object sits in both lists, the source's dependents and the dependent's sources, so
    // the two heads are the same pointer.
    EXPECT_EQ(a->dependents, b->sources);
    EXPECT_EQ(a->dependents->nextInDependents, nullptr);
    EXPECT_EQ(b->sources->nextInSources, nullptr);
    EXPECT_TRUE(Animatable::RemoveDependency(a, "rot", b, "target"));
    EXPECT_EQ(a->dependents, nullptr);
    EXPECT_EQ(b->sources, nullptr);

    // Destroying an item unlinks it from the items on the other end.
    auto* source = new Node("s", nullptr);
    Node* c = f.Add("c");
    Animatable::AddDependency(source, "x", b, "y");
    Animatable::AddDependency(source, "x", c, "y");
    Animatable::AddDependency(a, "x", source, "y");
    // The item is a source for b and c and a dependent of a, so its destructor has to clean up
    // both lists. It is allocated outside the Forest so that it can be deleted in mid-test.
    delete source;
    EXPECT_EQ(b->sources, nullptr);
    EXPECT_EQ(c->sources, nullptr);
    EXPECT_EQ(a->dependents, nullptr);
}

// Each case asks whether item may come to depend on other. Children implicitly wait for their
// parent, so hierarchy counts as a dependency too: with z depending on g, letting p depend on z
// would close the ring p, z, g, k, p.
TEST(Animatable, CanAddDependencyRefusesLoops)
{
    // Top level: a, b, c, z, x, y, p; p has child k, k has child g.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // (dependent, source)
        const char* item;
        const char* other;
        bool allowed;
    } cases[] = {
        {"itself", {}, "a", "a", false},
        {"unrelated", {{"b", "a"}}, "a", "z", true},
        {"direct loop", {{"b", "a"}}, "a", "b", false},
        {"long loop", {{"b", "a"}, {"c", "b"}}, "a", "c", false},
        {"same direction again", {{"b", "a"}, {"c", "b"}}, "c", "a", true},
        {"shared source", {{"b", "a"}, {"c", "a"}}, "b", "c", true},
        {"parent on child", {}, "p", "k", false},
        {"parent on grandchild", {}, "p", "g", false},
        {"child on parent", {}, "g", "p", true},
        {"through a dependent's parent", {{"z", "g"}}, "p", "z", false},
        {"through a source of a child", {{"k", "a"}}, "a", "g", false},
        {"other already on a loop", {{"x", "y"}, {"y", "x"}}, "a", "x", false},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps links from piling up.
        Forest f;
        for (const char* n : {"a", "b", "c", "z", "x", "y", "p"}) f.Add(n);
        f.Add("k", "p");
        f.Add("g", "k");
        for (auto [dependent, source] : c.links) f.Link(dependent, source);
        EXPECT_EQ(f[c.item]->CanAddDependency(f.chain, f[c.other]), c.allowed) << c.name;
        // Visit states left by one query do not leak into the next.
        EXPECT_EQ(f[c.item]->CanAddDependency(f.chain, f[c.other]), c.allowed) << c.name << " (again)";
    }
}

TEST(Animatable, EvaluationOrder)
{
    Forest f;
    f.Add("x");
    f.Add("p");
    f.Add("k", "p");
    f.Add("y");
    f.Add("q");
    f.Add("r");
    f.Link("x", "y");  // x, first in the chain, depends on y, later
    f.Link("k", "q");  // a child waits for its parent and for its source
    f.Link("q", "r");
    Animatable::TreeEvaluate(f.chain, 4);
    // x runs right after y and before r, so a waiting item need not wait for the rest of the
    // chain. Likewise r releases q, and q releases k, whose parent p is already done.
    EXPECT_EQ(f.log, "p4 y4 x4 r4 q4 k4 ");

    // Items on a loop are never evaluated; the rest are, again at each frame.
    f.Link("r", "k");
    f.log.clear();
    Animatable::TreeEvaluate(f.chain, 5);
    EXPECT_EQ(f.log, "p5 y5 x5 ");
    EXPECT_FALSE(f["q"]->evaluated || f["r"]->evaluated || f["k"]->evaluated);
}

TEST(Animatable, WalkersVisitEveryItemBeforeItsChildren)
{
    Forest f;
    EXPECT_EQ(Animatable::SumOverTree(nullptr, CountOne), 0);
    EXPECT_EQ(Animatable::TreeGetDrawPasses(nullptr, nullptr, false, 0), 0u);

    f.Add("a");
    f.Add("b");
    f.Add("b1", "b");
    f.Add("b11", "b1");
    f.Add("b2", "b");
    f.Add("c");
    EXPECT_EQ(Animatable::SumOverTree(f.chain, CountOne), 6);

    // Static, so the captureless lambda can reach it; cleared because it outlives a single run of
    // the test.
    static std::string order;
    order.clear();
    Animatable::SumOverTree(f.chain, [](Animatable* item) {
        order += item->name + " ";
        return 0;
    });
    EXPECT_EQ(order, "a b b1 b11 b2 c ");
    Animatable::TreeEvaluateOrdered(f.chain, 0);  // nothing reset: every item once
    EXPECT_EQ(f.log, "a0 b0 b10 b110 b20 c0 ");

    f["b11"]->passes = 0x10;
    f["c"]->passes = 0x4;
    // The union over the tree: 0x10 from b11, 0x4 from c and the default 1 from the others give
    // 0x15.
    EXPECT_EQ(Animatable::TreeGetDrawPasses(f.chain, nullptr, true, 0), 0x15u);
    EXPECT_EQ(f["b11"]->drawPasses[1], 0x10u);
    EXPECT_EQ(f["a"]->drawPasses[1], 1u);
    // The query used slot 1 only, so slot 0 keeps its initial value.
    EXPECT_EQ(f["b11"]->drawPasses[0], 1u);
}

TEST(Animatable, PickHitFilters)
{
    Node plain("plain", nullptr), hidden("hidden", nullptr), locked("locked", nullptr), onLockedLayer("l", nullptr),
        selected("sel", nullptr);
    hidden.SetHidden(true);
    locked.SetLocked(true);
    onLockedLayer.layerLocked = 1;
    selected.Select();
    // Selected yet on a hidden layer, this item must be both skipped and prioritised: the two
    // filters work independently.
    selected.layerHidden = 1;
    PickHit hits[6];
    Animatable* items[] = {&plain, &hidden, &locked, &onLockedLayer, &selected, nullptr};
    for (int i = 0; i < 6; i++) hits[i].object = items[i];

    EXPECT_EQ(SkipUneditablePickHits(hits, 6), 4);
    EXPECT_EQ(PrioritiseSelectedPickHits(hits, 6), 1);
    std::string skips, priorities;
    for (const PickHit& h : hits) {
        skips += char('0' + h.skip);
        priorities += char('0' + h.priority);
    }
    // One digit per hit, in array order. The plain item and the hit without an object are not
    // skipped.
    EXPECT_EQ(skips, "011110");
    EXPECT_EQ(priorities, "000010");
}

class MissingObjectReport : public HeadlessTest {};

TEST_F(MissingObjectReport, CancelStopsTheReports)
{
    Node item("arm", nullptr);
    bool keepAsking = true;
    Animatable::ReportMissingObject(&item, &keepAsking, 0, "robot");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Missing Object \"robot\"\nin Node \"arm\"");
    EXPECT_EQ(Boxes()[0].caption, "If you want to...");
    EXPECT_TRUE(keepAsking);

    // The answer has to be set before the call that shows the box. Cancel clears the caller's
    // flag, while the first report left it true.
    Answer(plat::IDCANCEL);
    Animatable::ReportMissingObject(&item, &keepAsking, 0, "robot");
    EXPECT_FALSE(keepAsking);
}
