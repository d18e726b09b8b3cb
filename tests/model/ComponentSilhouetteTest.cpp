// Shadow silhouettes of components: each component's mesh seen from a light,
// written into the light's shadow-volume list in the caller's space.
#include "mesh/ShapeDrawList.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/LightParameters.h"
#include "model/MeshCom.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "model/Object.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ComponentSilhouette = ComponentTest;

std::vector<Point3> Loop(const ShapeDrawList& list, int loop)
{
    const ShapeDrawPrimitive& l = list.loops[loop];
    return std::vector<Point3>(list.positions.get() + l.firstVertex,
                               list.positions.get() + l.firstVertex + l.vertexCount);
}

TestShape* AddBox(Object& object, const Point3& origin)
{
    auto* shape = new TestShape(SHAPE_MESH, 1.0f);
    shape->base.origin = origin;
    object.AddComponent(shape);
    return shape;
}

} // namespace

// A box placed at (10, 0, 0), lit from above: the loop runs round its top
// face where the box stands, for a point light and a directional one; a group
// adds its own placement.
TEST_F(ComponentSilhouette, ObjectComponentsCastTheirMeshesWhereTheyArePlaced)
{
    Object object("o");
    TestShape* box = AddBox(object, {10, 0, 0});
    LightParameters local, infinite;
    local.kind = LIGHT_LOCAL;
    infinite.kind = LIGHT_INFINITE;
    struct Case {
        const char* name;
        const LightParameters* record;
        Point3 light;
        int directional;
    };
    for (const Case& c : {Case{"local", &local, {10, 5, 0}, 0}, Case{"infinite", &infinite, {0, -1, 0}, 1}}) {
        SCOPED_TRACE(c.name);
        ShapeDrawList list;
        EXPECT_EQ(object.BuildSilhouettes(&list, Float4x4{}, c.light, c.record), 4);
        ASSERT_EQ(list.loopCount, 1);
        EXPECT_EQ(list.loops[0].directional, c.directional);
        const std::vector<Point3> loop = Loop(list, 0);
        ASSERT_EQ(loop.size(), 4u);
        for (const Point3& p : loop) {
            EXPECT_FLOAT_EQ(p.y, 1.0f);
            EXPECT_NEAR(std::abs(p.x - 10.0f), 1.0f, 1e-5f);
        }
    }

    // In a group at (0, 0, 5), lit from the group's side: the loop follows.
    auto* group = new GroupCom;
    group->base.origin = {0, 0, 5};
    object.AddComponent(group);
    object.MoveComponentIntoGroup(box, group);
    ShapeDrawList list;
    EXPECT_EQ(object.BuildSilhouettes(&list, Float4x4{}, {20, 0, 5}, &local), 4);
    ASSERT_EQ(list.loopCount, 1);
    for (const Point3& p : Loop(list, 0)) {
        EXPECT_FLOAT_EQ(p.x, 11.0f);
        EXPECT_NEAR(std::abs(p.z - 5.0f), 1.0f, 1e-5f);
    }
}

// A named object carries its object's morph targets in its instances: it
// applies them by name to a morphed copy, answers for the names on behalf of
// objects other than its own, follows renames of its own object's targets,
// and casts the instances' newest meshes where it draws them.
class NamedObjectMorphs : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        auto* body = new MeshCom;
        body->SetName("body");
        body->SetMesh(MakeCube().release());
        body->base.origin = {10, 0, 0};
        auto* smile = new MorphTargetOffsets("smile");
        smile->Append(6, {0, 0, 1});
        body->AddMorphTargetOffsets(smile);
        object.AddComponent(body);
        named.objectName = "box";
        named.object = &object;
        ASSERT_TRUE(named.UpdateFromObject());
        ASSERT_EQ(named.instances.size(), 1u);
    }

    InstanceMesh& Instance() { return *named.instances[0]; }

    Object object{"box"};
    Object other{"other"};
    NamedObjectCom named;
};

TEST_F(NamedObjectMorphs, TargetsApplyToAMorphedCopyByName)
{
    MorphTargetWeight half{"smile", 0.5f}, unknown{"frown", 1.0f};
    EXPECT_EQ(named.ApplyMorphTarget(nullptr, &unknown), 0);
    EXPECT_EQ(Instance().morphedMesh, nullptr);
    EXPECT_EQ(named.ApplyMorphTarget(nullptr, &half), 1);
    ASSERT_NE(Instance().morphedMesh, nullptr);
    EXPECT_EQ(Instance().Newest(), Instance().morphedMesh.get());
    EXPECT_EQ(Instance().morphedMesh->points[6], (Point3{1, 1, 1.5f}));
    EXPECT_EQ(Instance().baseMesh->points[6], (Point3{1, 1, 1}));
    // A second weight adds to the same copy; clearing drops it.
    EXPECT_EQ(named.ApplyMorphTarget(nullptr, &half), 1);
    EXPECT_EQ(Instance().morphedMesh->points[6], (Point3{1, 1, 2}));
    EXPECT_EQ(named.ClearMorphTargetOffsets(), 1);
    EXPECT_EQ(Instance().morphedMesh, nullptr);

    // A rebuild copies the offsets afresh rather than adding them again.
    object.changeCounter++;
    ASSERT_TRUE(named.UpdateFromObject());
    EXPECT_EQ(named.ApplyMorphTarget(nullptr, &half), 1);
    EXPECT_EQ(Instance().morphedMesh->points[6], (Point3{1, 1, 1.5f}));
}

TEST_F(NamedObjectMorphs, NamesAreAnsweredAndRenamedForTheReferencedObject)
{
    char smile[] = "smile", grin[] = "grin";
    // The object answers for its own names; the instance for everyone else.
    EXPECT_EQ(named.UsesMorphTargetName(&object, smile), 0);
    EXPECT_EQ(named.UsesMorphTargetName(&other, smile), 1);
    EXPECT_EQ(named.UsesMorphTargetName(&other, grin), 0);

    MorphTargetRename rename{"smile", "grin"};
    EXPECT_EQ(named.RenameMorphTarget(&other, &rename), 0);
    EXPECT_EQ(named.UsesMorphTargetName(&other, smile), 1);
    EXPECT_EQ(named.RenameMorphTarget(&object, &rename), 1);
    EXPECT_EQ(named.UsesMorphTargetName(&other, smile), 0);
    EXPECT_EQ(named.UsesMorphTargetName(&other, grin), 1);
    MorphTargetWeight full{"grin", 1.0f};
    EXPECT_EQ(named.ApplyMorphTarget(nullptr, &full), 1);
    EXPECT_EQ(named.RenameMorphTarget(&object, &rename), 0);  // no "smile" left

    // Collecting goes to the referenced object's components.
    MorphTargetTree targets;
    EXPECT_EQ(named.CollectMorphTargetNames(nullptr, &targets), 1);
    EXPECT_NE(targets.FindTarget("smile"), nullptr);
    NamedObjectCom unresolved;
    EXPECT_EQ(unresolved.CollectMorphTargetNames(nullptr, &targets), 0);
}

// The instance sits at (10, 0, 0) in its object; the named object is scaled 2
// and placed at (0, 3, 0), so the cube spans x 18..22 and y 1..5.
TEST_F(NamedObjectMorphs, SilhouettesFollowSourceScaleAndPlacement)
{
    named.base.origin = {0, 3, 0};
    named.SetScale(2.0f);
    ASSERT_TRUE(named.UpdateFromObject());
    LightParameters local;
    local.kind = LIGHT_LOCAL;
    ShapeDrawList list;
    EXPECT_EQ(named.BuildSilhouette(&list, Float4x4{}, {20, 10, 0}, &local), 4);
    ASSERT_EQ(list.loopCount, 1);
    for (const Point3& p : Loop(list, 0)) {
        EXPECT_FLOAT_EQ(p.y, 5.0f);
        EXPECT_NEAR(std::abs(p.x - 20.0f), 2.0f, 1e-5f);
    }
    // The morphed mesh is the newest: its moved point is cast.
    MorphTargetWeight lift{"smile", 1.0f};
    ASSERT_EQ(named.ApplyMorphTarget(nullptr, &lift), 1);
    ShapeDrawList morphed;
    named.BuildSilhouette(&morphed, Float4x4{}, {20, 10, 0}, &local);
    bool moved = false;
    for (const Point3& p : Loop(morphed, 0)) moved |= std::abs(p.z - 4.0f) < 1e-5f;
    EXPECT_TRUE(moved);
}
