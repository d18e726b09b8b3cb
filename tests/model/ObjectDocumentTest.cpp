/*
 * Drives Object through the edits a user makes: selecting, grouping, pasting, cloning, converting,
 * joining, and adding or renaming materials. Each test builds a small object from fixture shapes
 * or real primitives, runs one operation and then looks at the component list, names, ownership
 * and selection. Where an operation restructures components without moving anything, WorldPoints
 * is taken before and after and the two must be equal. Components are created with new and handed
 * to the object, so the raw pointers kept by a test are good only while the object still holds
 * those components.
 */
#include "model/Object.h"

#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/GroupCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "model/TextureObject.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ObjectDocument = ComponentTest;

// The component is not yet in an object; the caller hands it over. The origin is its base
// placement, with the default turn.
TestShape* Shape(const char* name, Point3 origin, int32_t kind = SHAPE_SPHERE)
{
    auto* s = new TestShape(kind, 1.0f);
    s->SetName(name);
    Placement p;
    p.origin = origin;
    s->SetBase(p);
    return s;
}

// A snapshot of the pointers, so callers can change the object or sort the result without
// disturbing a walk along the list. Members of groups are not included.
std::vector<ComRec*> TopLevel(const Object& object)
{
    std::vector<ComRec*> out;
    for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) out.push_back(c);
    return out;
}

// Every mesh point of the object in object space, rounded and sorted, so that
// two objects showing the same shapes compare equal however they are split
// into components.
std::vector<std::array<long, 3>> WorldPoints(Object& object)
{
    std::vector<std::array<long, 3>> out;
    std::vector<ComRec*> all;
    std::vector<ComRec*> stack = TopLevel(object);
    while (!stack.empty()) {
        ComRec* c = stack.back();
        stack.pop_back();
        // Children are pushed before the test below that skips groups; the other way round, the
        // members of a group would never be visited.
        for (ComRec* m = c->GetChildComponents(); m; m = m->NextComponent()) stack.push_back(m);
        // A group adds no points of its own. For the rest, the rebuild must come before c->mesh is
        // read, and a component that yields no mesh is passed over.
        if (c->kind == SHAPE_GROUP || !c->RebuildIfNeeded()) continue;
        Float4x4 m;
        // The global transform takes in the placements of enclosing groups, which is what makes a
        // grouped and an ungrouped shape comparable.
        c->GetGlobalTransform(m);
        for (int i = 0; i < c->mesh->pointCount; i++) {
            const Point3 p = m.TransformPoint(c->mesh->points[i]);
            // Rounding to thousandths hides small float differences between two routes to the same
            // place: 1.23441 and 1.23442 both become 1234.
            out.push_back({std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)});
        }
    }
    // Grouping and joining change the order in which components are visited, so the points are
    // sorted to make the order irrelevant. Duplicates stay, so a lost or doubled point still
    // shows.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ObjectDocument, NewObjectIsEmptyWithThirteenViews)
{
    Object object("thing");
    EXPECT_EQ(object.FirstComponent(), nullptr);
    EXPECT_EQ(object.GetMaterials(), nullptr);
    EXPECT_EQ(object.morphTargetCount, 0);
    EXPECT_EQ(object.GetCurrentMorphTarget(), nullptr);
    for (int i = 0; i < Object::kViewpointCount; i++) EXPECT_EQ(object.viewpoints[i].viewType, i);
    // Filled with ones so that the zero seen in box[3] must have been written by GetBounds, which
    // does so even though it returns 0 for an empty object.
    float box[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(object.GetBounds(box, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(box[3], 0.0f);
}

TEST_F(ObjectDocument, SelectionCounts)
{
    Object object;
    object.AddComponent(Shape("a", {}));
    object.AddComponent(Shape("b", {}));
    // The object carries a selection flag of its own, so deselecting two components and the object
    // counts 3. A second call finds nothing to change and counts 0.
    object.selectedFlag = 1;
    for (ComRec* c : TopLevel(object)) c->Select();
    EXPECT_EQ(object.DeselectAll(), 3);
    EXPECT_EQ(object.DeselectAll(), 0);

    Object one;
    one.AddComponent(Shape("a", {}));
    // One component plus the object itself.
    EXPECT_EQ(one.SelectAll(), 2);
    EXPECT_EQ(one.SelectAll(), 0);
    // Inverting counts the components whatever they were.
    EXPECT_EQ(object.InvertSelection(), 2);
    // The object was left deselected by DeselectAll, so the first inversion selects its components
    // and the second deselects them again.
    EXPECT_TRUE(object.FirstComponent()->IsSelected());
    EXPECT_EQ(object.InvertSelection(), 2);
    EXPECT_FALSE(object.FirstComponent()->IsSelected());
}

// Renaming the names the components use all at once ends where renaming
// them one at a time does: chains, swaps, renames back and to the same name,
// a component's own name (which its meshes' first slots follow from then on)
// and a group's own name (which it passes to its members).
TEST_F(ObjectDocument, UsedMaterialsRenamedAtOnceAsInTurn)
{
    using Renames = std::vector<std::pair<std::string, std::string>>;
    // The component's own material name and its mesh's slot names are set separately, so they can
    // disagree. The slots have to exist before they can be named, so the count is set first.
    auto meshCom = [](const char* name, const char* own, std::vector<const char*> slots) {
        auto* c = new MeshCom;
        c->SetName(name);
        c->SetMesh(new SimpleSolid);
        c->SetMaterialName(own);
        c->mesh->SetMaterialCount(static_cast<int>(slots.size()), nullptr);
        for (size_t i = 0; i < slots.size(); i++) c->mesh->SetMaterialNameN(static_cast<int>(i), slots[i]);
        return c;
    };
    // Fills each object in the same way. Shapes named "g" and "b" go in first, so the group and
    // its member arrive with taken names and their renaming is part of the comparison. In "a" the
    // own name x differs from its first slot y, which shows when a slot starts to follow the
    // component.
    auto build = [&](Object& object) {
        object.AddComponent(meshCom("a", "x", {"y", "x", "z", "w", "y"}));
        for (const char* n : {"g", "b"}) object.AddComponent(Shape(n, {}));
        auto* group = new GroupCom;
        group->SetName("g");
        group->SetMaterialName("q");
        group->AddMember(meshCom("b", "z", {"q", "z", "y"}));
        object.AddComponentList(group, nullptr);
    };
    // Flattens the object to one list, each component's name and material followed by its slots. A
    // slot without a name is written as "-" so that it still holds its place.
    auto names = [](Object& object) {
        std::vector<std::string> out;
        std::vector<ComRec*> stack = TopLevel(object);
        while (!stack.empty()) {
            ComRec* c = stack.back();
            stack.pop_back();
            for (ComRec* m = c->GetChildComponents(); m; m = m->NextComponent()) stack.push_back(m);
            out.push_back(c->GetName() + std::string(":") + c->materialName);
            for (int i = 0; c->mesh && i < c->mesh->materialCount; i++) {
                const char* slot = c->mesh->GetMaterialNameN(i);
                out.push_back(slot ? slot : "-");
            }
        }
        return out;
    };
    // Order matters within a case. With y to x and then x to y, a slot y goes to x and back to y,
    // while a slot x also ends as y, so it is no swap. In the fifth case a slot w passes through v
    // and u and ends as w again. Looking each name up once in the batch would get these wrong.
    const Renames cases[] = {
        {{"x", "p"}},
        {{"y", "x"}, {"x", "y"}},
        {{"y", "z"}, {"z", "y"}, {"y", "y"}},
        {{"z", "z"}},
        {{"w", "v"}, {"v", "u"}, {"y", "u"}, {"u", "w"}, {"x", "w"}},
        {{"q", "r"}, {"z", "q"}},
        {{"y", "x"}, {"z", "x"}, {"x", "p"}, {"p", "x"}},
    };
    for (const Renames& renames : cases) {
        Object inTurn, atOnce;
        build(inTurn);
        build(atOnce);
        // Collects the same pairs, in the same order, that the other object applies one by one.
        MaterialRenames all;
        for (const auto& [from, to] : renames) {
            inTurn.RenameMaterial(from.c_str(), to.c_str());
            all.Add(from, to);
        }
        atOnce.RenameUsedMaterials(all);
        EXPECT_EQ(names(atOnce), names(inTurn)) << renames.size() << " renames from " << renames[0].first;
    }
}

TEST_F(ObjectDocument, OwnMaterials)
{
    Object object;
    TestShape* user = Shape("a", {});
    user->SetMaterialName("stone");
    object.AddComponent(user);

    // This reserved name is refused, so the list is still empty afterwards.
    EXPECT_EQ(object.AddMaterial(std::make_unique<Material>(" -- default --")), 0);
    EXPECT_EQ(object.GetMaterials(), nullptr);
    // Stone gives 0, wood 1 and the second stone 0 again. The refused default above gives 0 too,
    // so the return value alone does not tell a refusal from an addition.
    EXPECT_EQ(object.AddMaterial(std::make_unique<Material>("stone")), 0);
    EXPECT_EQ(object.AddMaterial(std::make_unique<Material>("wood")), 1);
    auto replacement = std::make_unique<Material>("stone");
    // Taken before the move, which leaves the unique_ptr empty. It is used to see that the new
    // material has replaced the old one of the same name.
    Material* kept = replacement.get();
    EXPECT_EQ(object.AddMaterial(std::move(replacement)), 0);
    EXPECT_EQ(object.FindMaterial("stone"), kept);

    // A project material of a name the object holds is shadowed.
    EXPECT_EQ(object.GlobalMaterialRenamed(nullptr, "stone", "rock"), 0);
    EXPECT_EQ(user->materialName, "stone");
    // Nothing here uses glass, so there is nothing to rename.
    EXPECT_EQ(object.GlobalMaterialRenamed(nullptr, "glass", "crystal"), 0);

    // Two things change: the object's material and the one component that uses it by name.
    EXPECT_EQ(object.RenameMaterial("stone", "rock"), 2);
    EXPECT_EQ(user->materialName, "rock");
    EXPECT_NE(object.FindMaterial("rock"), nullptr);

    object.RemoveMaterial("rock");
    EXPECT_EQ(object.FindMaterial("rock"), nullptr);
}

TEST_F(ObjectDocument, GroupingSkipsLockedLayersAndKeepsPlaces)
{
    Object object;
    // A locked layer keeps its components out of grouping even when they are selected.
    object.GetLayerTable()->SetLocked(2, true);
    TestShape* a = Shape("a", {0, 0, 0});
    TestShape* b = Shape("b", {4, 0, 0});
    TestShape* locked = Shape("c", {0, 6, 0});
    locked->SetLayer(2);
    for (TestShape* s : {a, b, locked}) {
        object.AddComponent(s);
        s->Select();
    }
    const auto before = WorldPoints(object);
    // Kept to show that undo also brings back the table's record of used layers.
    const int32_t usedBefore = object.GetLayerTable()->usedMask;

    // Recording is on just for this step, so the single Undo below takes back the whole grouping
    // and nothing of the set-up.
    object.undoEnabled = true;
    object.undoList->Begin("group");
    EXPECT_EQ(object.GroupSelected(), 2);
    object.undoList->End();
    object.undoEnabled = false;

    auto* group = dynamic_cast<GroupCom*>(object.container.components.Find("group01"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsSelected());
    EXPECT_EQ(group->members, a);
    EXPECT_EQ(a->NextComponent(), b);
    // The group is placed at the middle of its members: a at x = 0 and b at x = 4 give x = 2. Each
    // member's base is then made relative to it, so a becomes -2 and nothing moves in object
    // space.
    EXPECT_TRUE(PlacementNear(group->GetBase(), Placement{{}, {2, 0, 0}}));
    EXPECT_TRUE(PlacementNear(a->GetBase(), Placement{{}, {-2, 0, 0}}));
    // The grouped shapes leave the top level and the group goes to the end, behind the shape that
    // stayed.
    EXPECT_EQ(TopLevel(object), (std::vector<ComRec*>{locked, group}));
    EXPECT_TRUE(locked->IsSelected());
    EXPECT_EQ(WorldPoints(object), before);

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(object.container.components.Find("group01"), nullptr);
    std::vector<ComRec*> top = TopLevel(object);
    // Both lists are sorted by pointer, so the test asks for the same components after undo but
    // not for the same order.
    std::sort(top.begin(), top.end());
    std::vector<ComRec*> expected{a, b, locked};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(top, expected);
    EXPECT_TRUE(PlacementNear(a->GetBase(), Placement{{}, {0, 0, 0}}));
    EXPECT_TRUE(PlacementNear(b->GetBase(), Placement{{}, {4, 0, 0}}));
    EXPECT_EQ(a->GetParentGroup(), nullptr);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    EXPECT_EQ(object.GetLayerTable()->usedMask, usedBefore);
    EXPECT_EQ(WorldPoints(object), before);

    // Nothing selected: no group.
    object.DeselectAll();
    // An empty selection makes no empty group; the three shapes stay as they were.
    EXPECT_EQ(object.GroupSelected(), 0);
    EXPECT_EQ(object.container.components.Count(), 3);
}

TEST_F(ObjectDocument, PastedChainIsRenamedAndRebuilt)
{
    Object object;
    // Takes each name that the pasted components bring, so that all four of them have to be
    // renamed.
    for (const char* n : {"group01", "m", "mod", "bound"}) object.AddComponent(Shape(n, {}));

    auto* group = new GroupCom;
    group->SetName("group01");
    TestShape* m = Shape("m", {});
    group->AddMember(m);
    auto* modifier = new ModifierCom;
    modifier->SetName("mod");
    TestShape* bound = Shape("bound", {});
    // The bound shape hangs on the modifier and is not in the chain of next pointers, so pasting
    // must follow this link to reach it.
    modifier->boundComponent = bound;
    group->next = modifier;

    object.AddComponentList(group, nullptr);
    // Four old shapes plus the group, its member, the modifier and the bound shape. The name table
    // counts nested components as well as top-level ones.
    EXPECT_EQ(object.container.components.Count(), 8);
    for (ComRec* c : {static_cast<ComRec*>(group), static_cast<ComRec*>(m), static_cast<ComRec*>(modifier),
                      static_cast<ComRec*>(bound)}) {
        // Looking up the new name must give this very component, which shows that the rename and
        // the table entry agree.
        EXPECT_EQ(object.container.components.Find(c->GetName()), c) << c->GetName();
        EXPECT_EQ(c->owner, &object.container);
    }
    EXPECT_STRNE(group->GetName(), "group01");
    EXPECT_EQ(group->members, m);
    EXPECT_EQ(m->GetParentGroup(), group);
    EXPECT_EQ(modifier->boundComponent, bound);
    std::vector<ComRec*> top = TopLevel(object);
    EXPECT_EQ(top.size(), 6u);  // four old ones, the group and the modifier
    // The bound shape and the group's member are registered by name but must not be listed at the
    // top level as well, or they would be walked twice.
    EXPECT_EQ(std::count(top.begin(), top.end(), bound), 0);
    EXPECT_EQ(std::count(top.begin(), top.end(), m), 0);
}

TEST_F(ObjectDocument, CloneOwnsEveryMemberUnderItsOwnName)
{
    Object object("original");
    object.AddMaterial(std::make_unique<Material>("stone"));
    auto* group = new GroupCom;
    object.AddComponent(group);
    TestShape* member = Shape("member", {1, 0, 0});
    member->SetMaterialName("stone");
    object.MoveComponentIntoGroup(member, group);
    // Gives the member a pointer to the original's material before cloning, so the check below can
    // tell whether the copy's pointer was set anew.
    object.ResolveMaterials(nullptr);
    for (const char* n : {"one", "two", "three"}) object.AddMorphTarget(new MorphTarget(n));

    std::unique_ptr<Object> copy = object.Clone();
    EXPECT_STREQ(copy->GetName(), "original");
    // Finding the nested member by name shows that the clone registers group members too, not just
    // its top-level components.
    auto* memberCopy = dynamic_cast<TestShape*>(copy->container.components.Find("member"));
    ASSERT_NE(memberCopy, nullptr);
    EXPECT_NE(memberCopy, member);
    auto* groupCopy = dynamic_cast<GroupCom*>(copy->FirstComponent());
    ASSERT_NE(groupCopy, nullptr);
    EXPECT_EQ(groupCopy->members, memberCopy);
    // The links must end inside the copy; a next pointer carried over would lead into another
    // list.
    EXPECT_EQ(memberCopy->NextComponent(), nullptr);
    EXPECT_EQ(groupCopy->NextComponent(), nullptr);
    // Its material is the copy's, not the original's.
    EXPECT_EQ(memberCopy->material, copy->FindMaterial("stone"));
    EXPECT_NE(copy->FindMaterial("stone"), object.FindMaterial("stone"));
    // A pasted component of the member's name gets another one.
    copy->AddComponent(Shape("member", {}));
    // The group, its member and the pasted shape, which could enter just because it was given
    // another name.
    EXPECT_EQ(copy->container.components.Count(), 3);

    std::vector<std::string> targets;
    for (MorphTarget* t = copy->FirstMorphTarget(); t; t = t->NextTarget())
        targets.push_back(std::string(t->GetName()) + std::to_string(t->number));
    // Targets are copied in order and numbered from 1 again.
    EXPECT_EQ(targets, (std::vector<std::string>{"one1", "two2", "three3"}));
    EXPECT_EQ(copy->morphTargetCount, 3);
}

TEST_F(ObjectDocument, GroupOfPrimitivesBecomesOneMeshInPlace)
{
    Object object;
    auto* cube = new CubeCom;
    cube->SetSize(2, 4, 6);
    cube->SetBase(Placement{Turn({0, 0, 1}, 30), {5, 0, 0}});
    auto* sphere = new SphereCom;
    sphere->SetBase(Placement{{}, {-3, 2, 1}});
    object.AddComponent(cube);
    object.AddComponent(sphere);
    cube->Select();
    sphere->Select();
    object.GroupSelected();
    auto* group = static_cast<GroupCom*>(object.FirstComponent());
    // The group is turned and moved after grouping, so the members' points depend on both the
    // group's and their own placement. An operation that dropped either would change WorldPoints.
    group->SetBase(Placement{Turn({1, 0, 0}, 45), group->GetBase().origin + Point3{1, 1, 1}});
    const auto before = WorldPoints(object);
    ASSERT_FALSE(before.empty());

    // Converted inside the group: each member becomes a mesh.
    EXPECT_EQ(object.ConvertSelectedToMesh(), 2);
    ASSERT_EQ(TopLevel(object).size(), 1u);
    for (ComRec* m = group->members; m; m = m->NextComponent()) EXPECT_EQ(m->kind, SHAPE_MESH);
    EXPECT_EQ(WorldPoints(object), before);

    // Ungrouped and joined: one mesh in the same place.
    group->Select();
    object.UngroupSelected();
    for (ComRec* c : TopLevel(object)) c->Select();
    EXPECT_EQ(object.JoinSelectedSolids(), 2);
    ASSERT_EQ(TopLevel(object).size(), 1u);
    EXPECT_EQ(object.FirstComponent()->kind, SHAPE_MESH);
    // The full list of points must match, so joining neither moves a point nor merges any.
    EXPECT_EQ(WorldPoints(object), before);
}

TEST_F(ObjectDocument, JoinedPrimitivesKeepTheirPoints)
{
    Object object;
    auto* cube = new CubeCom;
    cube->SetBase(Placement{Turn({0, 1, 0}, 20), {5, 0, 0}});
    auto* sphere = new SphereCom;
    sphere->SetBase(Placement{{}, {-3, 2, 1}});
    for (ComRec* c : {static_cast<ComRec*>(cube), static_cast<ComRec*>(sphere)}) {
        object.AddComponent(c);
        c->Select();
    }
    // Taken before the hidden cube is added, since WorldPoints does not skip hidden components.
    const auto before = WorldPoints(object);
    auto* hidden = new CubeCom;  // selected but hidden: it stays
    hidden->hidden = 1;
    object.AddComponent(hidden);
    hidden->Select();

    EXPECT_EQ(object.JoinSelectedSolids(), 2);
    std::vector<ComRec*> top = TopLevel(object);
    ASSERT_EQ(top.size(), 2u);
    // The joined mesh goes to the end of the list, so the untouched cube comes first. It was
    // selected before and ends deselected, leaving the new mesh as the selection.
    EXPECT_EQ(top[0], hidden);
    EXPECT_EQ(top[1]->kind, SHAPE_MESH);
    EXPECT_EQ(top[1]->layer, 0);
    EXPECT_TRUE(top[1]->IsSelected());
    EXPECT_FALSE(hidden->IsSelected());
    // Removed so that its points do not upset the comparison with the earlier snapshot.
    object.DeleteComponent(hidden);
    EXPECT_EQ(WorldPoints(object), before);
}

TEST_F(ObjectDocument, ConvertingSelectsExactlyTheNewMeshes)
{
    // Each case puts the target in one state before converting. The lambdas capture nothing, so
    // they fit a plain function pointer.
    struct Case {
        const char* what;
        void (*prepare)(Object&, ComRec*);
        bool converted;
    };
    const Case cases[] = {
        {"selected", [](Object&, ComRec*) {}, true},
        {"hidden", [](Object&, ComRec* c) { c->hidden = 1; }, false},
        {"locked", [](Object&, ComRec* c) { c->locked = 1; }, false},
        {"layer hidden", [](Object&, ComRec* c) { c->layerHidden = 1; }, false},
        {"layer locked", [](Object&, ComRec* c) { c->layerLocked = 1; }, false},
    };
    for (const Case& k : cases) {
        Object object;
        auto* target = new CubeCom;
        auto* other = new CubeCom;
        object.AddComponent(target);
        object.AddComponent(other);
        target->Select();
        other->Select();
        other->locked = 1;  // selected but not converted: it ends deselected
        k.prepare(object, target);
        EXPECT_EQ(object.ConvertSelectedToMesh(), k.converted ? 1 : 0) << k.what;
        // After the call a component is selected exactly when it is a mesh. In the four refused
        // cases there is no mesh, so even the target, selected beforehand, has to end deselected.
        for (ComRec* c : TopLevel(object))
            EXPECT_EQ(c->IsSelected(), c->kind == SHAPE_MESH) << k.what << " " << c->GetName();
        // A new mesh goes to the end of the list. Without a conversion the last component is still
        // one of the cubes.
        EXPECT_EQ(TopLevel(object).back()->kind == SHAPE_MESH, k.converted) << k.what;
    }
}

TEST_F(ObjectDocument, SingleSphereJoinsIntoAMesh)
{
    Object object;
    auto* sphere = new SphereCom;
    object.AddComponent(sphere);
    sphere->Select();
    // Read first, because joining replaces the sphere and its pointer is of no use afterwards.
    const int points = sphere->RebuildIfNeeded()->pointCount;
    EXPECT_EQ(object.JoinSelectedSolids(), 1);
    ComRec* only = object.FirstComponent();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->NextComponent(), nullptr);
    EXPECT_EQ(only->kind, SHAPE_MESH);
    EXPECT_EQ(only->mesh->pointCount, points);
}

TEST_F(ObjectDocument, MaterialOperations)
{
    Object object;
    object.AddMaterial(std::make_unique<Material>("stone"));
    object.AddMaterial(std::make_unique<Material>("wood"));
    TestShape* a = Shape("a", {});
    TestShape* b = Shape("b", {});
    TestShape* c = Shape("c", {});
    for (TestShape* s : {a, b, c}) object.AddComponent(s);
    a->Select();
    b->Select();
    // Set beforehand so that the next call shows what it counts: selected components given the
    // material, whether or not it was new to them. That makes 2, not 1.
    a->SetMaterialName("wood");

    Material* wood = object.FindMaterial("wood");
    EXPECT_EQ(object.ApplyMaterialToSelected(wood), 2);  // a already had it
    EXPECT_EQ(b->materialName, "wood");
    EXPECT_NE(c->materialName, "wood");

    // A project material of a name the object's own material holds changes nothing.
    Material projectWood("wood");
    // The object's own wood hides a project material of that name, so its users are unaffected.
    // Passing the object's own material reaches its two users, a and b.
    EXPECT_EQ(object.MaterialChanged(&projectWood), 0);
    EXPECT_EQ(object.MaterialChanged(wood), 2);

    // Everything in the list exists already: nothing merged.
    Material stone("stone");
    EXPECT_EQ(object.MergeMaterials(&stone, nullptr), 0);
    Material glass("glass");
    // The list is now glass, then stone. Stone exists already, so just glass is merged and the
    // count is 1.
    glass.next = &stone;
    EXPECT_EQ(object.MergeMaterials(&glass, nullptr), 1);
    // Both materials are locals, so the link between them is undone before they go out of scope.
    glass.next = nullptr;
    EXPECT_NE(object.FindMaterial("glass"), &glass);

    // Wood is marked and is used by a and b, so the cloned list holds it alone, without stone or
    // glass.
    object.FindMaterial("wood")->mark = true;
    Material* used = object.CloneUsedMaterials();
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->name, "wood");
    EXPECT_EQ(used->next, nullptr);
    EXPECT_NE(used, wood);
    // The clones belong to the caller, who frees the whole list.
    FreeMaterialList(used);
}

TEST_F(ObjectDocument, AddMissingMaterialsAddsCopiesOfNewNamesRecordingEach)
{
    Object object;
    object.AddMaterial(std::make_unique<Material>("stone"));
    Material stone("stone"), glass("glass"), fallback("default");
    fallback.isDefault = true;
    // The chain runs glass, stone, fallback. Stone is already in the object and fallback is
    // flagged as the default, so glass alone is added.
    glass.next = &stone;
    stone.next = &fallback;
    object.undoEnabled = true;
    object.undoList->Begin("paste");
    EXPECT_EQ(object.AddMissingMaterials(&glass), 1);
    object.undoList->End();
    object.undoEnabled = false;
    stone.next = glass.next = nullptr;
    Material* added = object.FindMaterial("glass");
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &glass) << "a copy enters the object";
    EXPECT_EQ(object.FindMaterial("default"), nullptr);
    EXPECT_EQ(LastStepRecords(object).size(), 1u) << "one record, for the material added";
}

TEST_F(ObjectDocument, AddComponentsEntersAChainInOrder)
{
    Object object;
    object.AddComponent(Shape("first", {}));
    // An empty name and a taken one, to cover both ways in which a chained component can arrive
    // without a usable name.
    TestShape* a = Shape("", {});
    TestShape* b = Shape("first", {});
    a->next = b;
    object.AddComponents(a);
    const std::vector<ComRec*> all = TopLevel(object);
    ASSERT_EQ(all.size(), 3u);
    // The chain's order is kept, behind the component that was already there.
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(all[2], b);
    EXPECT_STRNE(b->GetName(), "first") << "a taken name is replaced";
    EXPECT_EQ(b->owner, &object.container);
}

TEST_F(ObjectDocument, TextureUsesCountEachSurface)
{
    Object object;
    TextureObject texture(false);
    auto m = std::make_unique<Material>("both");
    // The back surface has to be in place before its channels are reached through m->back below.
    m->SetBackSurface(true);
    m->hasBack = true;
    m->front->channels[1].texture = &texture;
    m->back->channels[5].texture = &texture;
    object.AddMaterial(std::move(m));
    auto front = std::make_unique<Material>("front");
    front->front->channels[0].texture = &texture;
    object.AddMaterial(std::move(front));
    object.AddMaterial(std::make_unique<Material>("none"));
    // The first material uses the texture on its front and its back, the second on its front, the
    // third not at all: 2 + 1 + 0 = 3. Uses are counted per surface, not per material.
    EXPECT_EQ(object.CountTextureUses(&texture), 3);
}

TEST_F(ObjectDocument, SelectedPathsJoinIntoOneKeepingTheirKnots)
{
    Object object;
    // Builds a path of one spline with two knots. Its origin is kept out of the knots, so paths
    // made here differ in placement alone.
    auto makePath = [](Point3 origin) {
        auto* path = new PathCom;
        path->AddKnot(0, {0, 0, 0});
        path->AddKnot(0, {1, 0, 0});
        path->base.origin = origin;
        path->RecomputeSplines(-1);
        return path;
    };
    PathCom* a = makePath({0, 0, 0});
    PathCom* b = makePath({0, 5, 0});
    PathCom* locked = makePath({0, 9, 0});
    locked->locked = 1;
    for (PathCom* p : {a, b, locked}) {
        object.AddComponent(p);
        p->Select();
    }
    object.AddComponent(Shape("other", {}));

    // The locked path is selected too but is left out, so two are joined.
    EXPECT_EQ(object.JoinSelectedPaths(), 2);
    std::vector<ComRec*> top = TopLevel(object);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], locked);
    // The locked path and the other shape keep their order and the joined path comes after them,
    // at index 2.
    auto* joined = dynamic_cast<PathCom*>(top[2]);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->IsSelected());
    EXPECT_FALSE(locked->IsSelected());
    ASSERT_EQ(joined->splineCount, 2);
    // The placements went into the knots.
    Point3 v;
    // The second knot of the second spline comes from b: {1, 0, 0} in the path plus b's origin {0,
    // 5, 0} gives {1, 5, 0}. With the offset in the knots, the joined path itself sits at the
    // origin; keeping b's placement as well would shift it twice.
    ASSERT_TRUE(joined->GetKnotValue(1, 1, v));
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 5.0f);
    EXPECT_EQ(joined->GetBase().origin, (Point3{0, 0, 0}));
}

} // namespace
