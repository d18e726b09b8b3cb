/*
 * Checks how a group component acts for its members: selection, bounds, materials, moving,
 * scaling, undo, picking, highlighting and conversion to meshes. The tests share a fixture in
 * which one object holds a group of a sphere and a cube, and the expected numbers follow from
 * where those two are placed. A second fixture adds a drawing pass with a recording drawer, so
 * drawing is judged by the calls it leaves behind. Picking and drawing options live in globals,
 * which the drawing tests set before a draw and partly check again after it.
 */
#include "model/GroupCom.h"

#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "model/UndoComRec.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An object holding a group of two boxes; the object owns all three.
class GroupComponent : public ComponentTest {
protected:
    // The group joins the object before the members are moved into it, and its bounds are updated
    // last, when both members are in place. The differing kinds matter too: the pick filter test
    // needs exactly one sphere.
    void SetUp() override
    {
        ComponentTest::SetUp();
        group = new GroupCom;
        first = new TestShape(SHAPE_SPHERE, 1.0f);
        second = new TestShape(SHAPE_CUBE, 1.0f);
        first->base.origin = {-3, 0, 0};
        second->base.origin = {3, 1, 0};
        object.AddComponent(group);
        object.MoveComponentIntoGroup(first, group);
        object.MoveComponentIntoGroup(second, group);
        group->UpdateBounds();
    }

    // Gives the place after the group's own placement is applied, so a test can tell whether a
    // member really moved or only its group did.
    Point3 GlobalPosition(const ComRec* c)
    {
        Point3 p;
        c->GetGlobalPosition(p);
        return p;
    }

    Object object{"object01"};
    GroupCom* group = nullptr;
    TestShape* first = nullptr;
    TestShape* second = nullptr;
};

// Compares with a tolerance because turned placements bring rounding that exact equality would
// reject.
void ExpectNear(const Point3& a, const Point3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(GroupComponent, SelectingAGroupSelectsItsMembers)
{
    // Selection starts at a member and the count is then taken on the group: the second member is
    // already selected and adds nothing. Repeating the call gives 0, since only changes count.
    second->Select();
    EXPECT_EQ(group->SelectCounting(), 2) << "the group and the one member that changed";
    EXPECT_TRUE(group->selected);
    EXPECT_TRUE(first->selected);
    EXPECT_TRUE(second->selected);
    EXPECT_EQ(group->SelectCounting(), 0);
    EXPECT_EQ(SelectComRecList(group), 0);

    EXPECT_TRUE(group->Deselect());
    EXPECT_FALSE(first->selected);
    EXPECT_FALSE(second->selected);
    EXPECT_TRUE(group->Select());
    EXPECT_TRUE(first->selected);
}

TEST_F(GroupComponent, EmptyGroup)
{
    GroupCom empty;
    float box[6];
    EXPECT_EQ(empty.GetBoundsUnderMatrix(box, nullptr, false, false, false), 0);
    EXPECT_EQ(empty.UpdateBounds(), 0);
    // Starts as a non-null text so that the null afterwards proves the call wrote to it.
    const char* name = "unchanged";
    EXPECT_EQ(empty.GetMaterialName(&name), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(empty.FindByMesh(first->RebuildIfNeeded()), nullptr);
}

TEST_F(GroupComponent, MembersTellTheirMaterialsAndMeshes)
{
    SimpleSolid* secondMesh = second->RebuildIfNeeded();
    first->RebuildIfNeeded();
    EXPECT_EQ(group->FindByMesh(secondMesh), second);
    const char* name = nullptr;
    // The result is 0 while the members agree on one material name and 1 once they differ, as
    // after "brick" is set on the second mesh.
    EXPECT_EQ(group->GetMaterialName(&name), 0);
    EXPECT_STREQ(name, " -- default --");
    second->mesh->SetMaterialNameN(0, "brick");
    EXPECT_EQ(group->GetMaterialName(&name), 1);
}

TEST_F(GroupComponent, BoxAndBoundsInTheGroupsFrame)
{
    float box[6];
    // The box holds the three minimums, then the three maximums. With a half size of 1, x runs
    // from -3 - 1 = -4 to 3 + 1 = 4, and the top in y is 1 + 1 = 2.
    ASSERT_TRUE(group->GetMeshBounds(box));
    EXPECT_FLOAT_EQ(box[0], -4.0f);
    EXPECT_FLOAT_EQ(box[3], 4.0f);
    EXPECT_FLOAT_EQ(box[4], 2.0f);

    // Through the object: the group's own placement applies.
    group->base.origin = {0, 10, 0};
    // Raising the group by 10 turns the y range -1..2 into 9..12. The list counts the group as one
    // component, while the group's own call below counts its two members.
    EXPECT_EQ(GetComRecListBoundingBox(object.FirstComponent(), box, nullptr, false, false, false), 1);
    EXPECT_FLOAT_EQ(box[1], 9.0f);
    EXPECT_FLOAT_EQ(box[4], 12.0f);
    EXPECT_EQ(group->GetBoundsUnderMatrix(box, nullptr, false, false, false), 2);
}

TEST_F(GroupComponent, MovingTheGroupPivotKeepsTheMembersInPlace)
{
    group->base = {Turn({0, 0, 1}, 90), {5, 0, 0}};
    const Point3 firstBefore = GlobalPosition(first), secondBefore = GlobalPosition(second);
    // The shift is applied outside the group's turn: (5, 0, 0) becomes (5, 2, 0), though the group
    // is turned by 90 degrees. The members' own placements must change in return, or they would
    // travel with the pivot.
    ASSERT_EQ(group->MoveWithUndo(Float4x4{}, {0, 2, 0}, nullptr), 1);
    EXPECT_EQ(group->base.origin, (Point3{5, 2, 0}));
    ExpectNear(GlobalPosition(first), firstBefore);
    ExpectNear(GlobalPosition(second), secondBefore);
}

TEST_F(GroupComponent, ScalingTheGroupScalesItsArrangement)
{
    // Scaling acts only on a selected group, as the last check shows by getting 0.
    group->Select();
    Float4x4 doubled;
    doubled.m[0] = doubled.m[5] = doubled.m[10] = 2.0f;
    UndoList undo;
    group->ScaleSelected(doubled, &undo);
    // Positions scale along with sizes: (3, 1, 0) doubles to (6, 2, 0) because the group sits at
    // the origin.
    ExpectNear(GlobalPosition(first), {-6, 0, 0});
    ExpectNear(GlobalPosition(second), {6, 2, 0});

    // The group's record, one per member, and the closing group record.
    std::vector<std::string> names;
    // The list's head is no record itself, so the walk starts at the one after it.
    for (UndoObj* r = undo.head->next; r; r = r->next) names.push_back(r->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Edit GroupCom", "Edit ComRec", "Edit ComRec", "Edit GroupCom"}));

    // An unselected group does not scale.
    group->Deselect();
    EXPECT_EQ(group->ScaleSelected(doubled, &undo), 0);
    ExpectNear(GlobalPosition(first), {-6, 0, 0});
}

TEST_F(GroupComponent, PropertiesDialogRecordsOnlyWhenConfirmed)
{
    std::string asked;
    // Takes the place of the dialog and edits the group while it is notionally open, so the record
    // has to hold the state from before this call as well as the one after.
    SetDialogResponder([&](const char* templateName, void* subject) {
        asked = templateName;
        static_cast<GroupCom*>(subject)->base.origin = {1, 2, 3};
        return static_cast<int>(DIALOG_OK);
    });
    UndoList undo;
    EXPECT_EQ(group->EditProperties(&undo), 1);
    EXPECT_EQ(asked, "EditGroupCom");
    ASSERT_NE(undo.current, undo.head);
    auto* record = static_cast<UndoEditGroupCom*>(undo.current);
    EXPECT_STREQ(record->GetName(), "Edit GroupCom");
    EXPECT_EQ(record->size, 148);
    EXPECT_EQ(record->baseAfter.origin, (Point3{1, 2, 3}));
    record->Undo(nullptr);
    EXPECT_EQ(group->base.origin, (Point3{}));

    // Cancelling must leave the current record the same, not merely return 0.
    SetDialogResponder([](const char*, void*) { return static_cast<int>(DIALOG_CANCEL); });
    UndoObj* last = undo.current;
    EXPECT_EQ(group->EditProperties(&undo), 0);
    EXPECT_EQ(undo.current, last);
    SetDialogResponder(nullptr);
}

class GroupDrawing : public GroupComponent {
protected:
    // The context is filled in before the pass is set up with its address. It is also declared
    // before the drawer, and so is destroyed after it.
    void SetUp() override
    {
        GroupComponent::SetUp();
        context.drawnDocument = &object;
        context.editedDocument = &object;
        drawer.SetupPass(&context, 1, 0);
    }

    PassContext context;
    RecordingDrawer drawer;
};

TEST_F(GroupDrawing, PickingAMemberNamesTheGroup)
{
    theDrawers.pickMode = 2;
    group->Draw(&drawer, 1, 0);
    const auto meshes = drawer.Calls("BeginMesh");
    ASSERT_EQ(meshes.size(), 2u);
    for (const DrawCall& call : meshes) EXPECT_EQ(call.pickObject, group);
    // Drawing must put the pick state back, or whatever is drawn next would answer as this group.
    EXPECT_EQ(theDrawers.pickMode, 2);
    EXPECT_EQ(drawer.CurrentPick().object, nullptr);

    // Picking spheres only: the members answer for themselves.
    theComponentDrawOptions.pickKind = SHAPE_SPHERE;
    drawer.ClearCalls();
    group->Draw(&drawer, 1, 0);
    const auto filtered = drawer.Calls("BeginMesh");
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_EQ(filtered[0].pickObject, first);
    // The cube is still drawn under the filter, but with no pick object, so it cannot be picked.
    EXPECT_EQ(filtered[1].pickObject, nullptr);

    // A group on a locked layer cannot be picked at all.
    theComponentDrawOptions.pickKind = 0;
    object.GetLayerTable()->SetLocked(0, true);
    drawer.ClearCalls();
    group->Draw(&drawer, 1, 0);
    EXPECT_EQ(drawer.Count("BeginMesh"), 0);
}

TEST_F(GroupDrawing, FacesOfGroupedMeshesCanBePicked)
{
    auto* meshMember = new TestShape(SHAPE_MESH, 1.0f);
    object.MoveComponentIntoGroup(meshMember, group);
    for (int mode : {10, 11}) {
        theDrawers.pickMode = mode;
        drawer.ClearCalls();
        group->Draw(&drawer, 1, 0);
        const auto meshes = drawer.Calls("BeginMesh");
        // The sphere and the cube are skipped in these modes; only the member of kind SHAPE_MESH
        // is drawn.
        ASSERT_EQ(meshes.size(), 1u) << "only the mesh member, mode " << mode;
        EXPECT_EQ(meshes[0].pointer, meshMember->mesh.get());
    }
}

TEST_F(GroupDrawing, AHighlightedGroupLendsItsHighlight)
{
    // The two flags differ on purpose: resetting both members to one value after drawing would
    // fail one of the checks.
    second->highlight = 0;
    first->highlight = 1;
    group->highlight = 1;
    // Pass kind 0: members draw highlighted and get their own flags back.
    group->Draw(&drawer, 0, 0);
    EXPECT_EQ(first->highlight, 1);
    EXPECT_EQ(second->highlight, 0);

    // Pass 31 of a shaded view: the group's box in orange, no member boxes.
    drawer.ClearCalls();
    group->Draw(&drawer, 1, 31);
    const auto colours = drawer.Calls("SetColourAlt");
    ASSERT_FALSE(colours.empty());
    // Orange here means red in the lowest byte: FF red, 84 green, 00 blue.
    EXPECT_EQ(colours.back().args[0], 0x0084FF);
    EXPECT_EQ(GroupCom::GetGroupBoxColor(false), 0xFFFFFFu);

    // A selected group draws its members as selected without their own boxes.
    group->highlight = 0;
    first->highlight = 0;
    group->Select();
    drawer.ClearCalls();
    group->Draw(&drawer, 1, 31);
    EXPECT_EQ(drawer.Count("SetColourAlt"), 1) << "the group's white box only";
    // The draw options are global, so changes made for the members must not outlast the group's
    // draw.
    EXPECT_FALSE(theComponentDrawOptions.drawAsSelected);
    EXPECT_TRUE(theComponentDrawOptions.boundingBoxes);
    EXPECT_TRUE(theComponentDrawOptions.showAxis);
}

TEST_F(GroupComponent, ConvertingTheGroupConvertsItsMembersInPlace)
{
    group->base = {Turn({0, 1, 0}, 90), {0, 0, 4}};
    group->Select();
    const Point3 firstPlace = GlobalPosition(first);
    // Set to a member beforehand so that the null result shows the call cleared it.
    ComRec* out = first;
    EXPECT_EQ(group->ConvertToMesh(&object, &out, false), 2);
    EXPECT_EQ(out, nullptr);

    std::vector<ComRec*> members;
    for (ComRec* m = group->members; m; m = m->NextComponent()) members.push_back(m);
    ASSERT_EQ(members.size(), 2u);
    for (ComRec* m : members) {
        EXPECT_EQ(m->kind, SHAPE_MESH);
        EXPECT_EQ(m->GetParentGroup(), group);
        EXPECT_TRUE(object.container.components.Contains(m));
    }
    ExpectNear(GlobalPosition(members[0]), firstPlace);
    // The group and two meshes make three; shapes left behind by the conversion would raise the
    // count.
    EXPECT_EQ(object.container.components.Count(), 3);
    EXPECT_EQ(object.FirstComponent(), group);
    // The members hang on the group's own chain and must not turn up as its siblings in the
    // object.
    EXPECT_EQ(group->next, nullptr);
}

} // namespace
