// Pick identities: the setters and what counts as naming the same thing.
#include "edit/base/PickIdentity.h"
#include "mesh/SimpleSolid.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Distinct addresses standing for the things a record names; never reached.
template <class T>
T* Fake(int n)
{
    // Each type T gets its own array, and the same n gives the same address every time, so equal
    // numbers mean equal things. n must stay within 0 to 15.
    static char storage[16];
    return reinterpret_cast<T*>(&storage[n]);
}

}  // namespace

// One record is used again for each setter in turn, so a setter that fails to clear what the one
// before it left behind is caught.
TEST(PickIdentity, SettersOverwriteEveryWord)
{
    PickIdentity p;
    // Every word starts out non-zero, so a later zero or null must come from a setter.
    p.Assign({Fake<SimpleSolid>(1), Fake<Bezier>(2), Fake<ComRec>(3), Fake<Bone>(4), Fake<Element>(5),
              Fake<Widget>(6), 7, 8, 9});
    EXPECT_EQ(p.extra, 9);  // Assign copies extra

    // The setter's result is stored as a separate copy and then compared with p, which shows that
    // it returns the record as just set.
    const PickIdentity mesh = p.SetMeshElement(PICK_EDGE, Fake<SimpleSolid>(1), 5);
    EXPECT_EQ(p.mesh, Fake<SimpleSolid>(1));
    EXPECT_EQ(p.component, nullptr);
    EXPECT_EQ(p.element, nullptr);
    EXPECT_EQ(p.extra, 0);
    EXPECT_TRUE(mesh.Equals(p));

    p.SetSplineElement(PICK_KNOT, Fake<Bezier>(2), Fake<ComRec>(3), 4);
    EXPECT_EQ(p.mesh, nullptr);
    EXPECT_EQ(p.kind, PICK_KNOT);
    p.SetComponent(Fake<ComRec>(3));
    EXPECT_EQ(p.kind, PICK_COMPONENT);
    EXPECT_EQ(p.spline, nullptr);
    EXPECT_EQ(p.index, 0);
    p.MakeBone(PICK_BONE_HANDLE, Fake<Bone>(4), 2);
    EXPECT_EQ(p.bone, Fake<Bone>(4));
    EXPECT_EQ(p.component, nullptr);
    const PickIdentity part = p.MakeElement(PICK_ELEMENT_PART, Fake<Element>(5), 3);
    EXPECT_EQ(p.bone, nullptr);
    EXPECT_EQ(p.element, Fake<Element>(5));
    EXPECT_EQ(p.index, 3);
    EXPECT_TRUE(part.Equals(p));
    // Kind and index match; the element alone differs, and that is enough to make the two unequal.
    EXPECT_FALSE(part.Equals(PickIdentity{}.MakeElement(PICK_ELEMENT_PART, Fake<Element>(6), 3)));
    // Cleared, the record equals a newly constructed one.
    p.SetNothing();
    EXPECT_TRUE(p.Equals(PickIdentity{}));
}

TEST(PickIdentity, EqualityByKind)
{
    // The helpers turn small numbers into records, so a table row shows at a glance which part
    // differs.
    auto mesh = [](int kind, int m, int index) {
        PickIdentity p;
        return p.SetMeshElement(kind, Fake<SimpleSolid>(m), index);
    };
    auto knot = [](int spline, int owner, int index) {
        PickIdentity p;
        return p.SetSplineElement(PICK_KNOT, Fake<Bezier>(spline), Fake<ComRec>(owner), index);
    };
    auto component = [](int c, int index, int extra) {
        PickIdentity p;
        p.SetComponent(Fake<ComRec>(c));
        // Written after SetComponent, which sets index to 0 and would wipe out an earlier value.
        p.index = index, p.extra = extra;
        return p;
    };
    auto elementPart = [](int element, int part) {
        PickIdentity p;
        // The fields are filled in directly, without MakeElement, so these rows test Equals on its
        // own.
        p.kind = PICK_ELEMENT_PART, p.element = Fake<Element>(element), p.index = part;
        return p;
    };
    auto widgetPart = [](int widget, int part, int segment) {
        PickIdentity p;
        return p.SetWidgetPart(Fake<Widget>(widget), part, segment);
    };
    auto bone = [](int kind, int b, int index) {
        PickIdentity p;
        return p.MakeBone(kind, Fake<Bone>(b), index);
    };
    // Most unequal rows differ in a single word, so a word left out of the comparison fails the
    // row that bears its name. For the knots 2, 3, 4 and 2, 9, 4 that word is the owner.
    const struct {
        const char* name;
        PickIdentity a, b;
        bool equal;
    } cases[] = {
        {"same edge", mesh(PICK_EDGE, 1, 5), mesh(PICK_EDGE, 1, 5), true},
        {"point and edge of one number", mesh(PICK_EDGE, 1, 5), mesh(PICK_POINT, 1, 5), false},
        {"edges of two meshes", mesh(PICK_EDGE, 1, 5), mesh(PICK_EDGE, 2, 5), false},
        {"same component", component(3, 0, 0), component(3, 0, 0), true},
        {"component with an index", component(3, 0, 0), component(3, 1, 0), false},
        {"component with extra", component(3, 0, 0), component(3, 0, 2), false},
        {"knot of another owner", knot(2, 3, 4), knot(2, 9, 4), false},
        {"same knot", knot(2, 3, 4), knot(2, 3, 4), true},
        {"parts of two elements", elementPart(5, 2), elementPart(6, 2), false},
        {"same element part", elementPart(5, 2), elementPart(5, 2), true},
        {"two widgets' parts", widgetPart(6, 4, 10), widgetPart(7, 4, 10), false},
        {"widget part on another segment", widgetPart(6, 4, 10), widgetPart(6, 4, 11), false},
        {"track-ball parts of one bone", bone(PICK_TRACKBALL_PART, 4, 5), bone(PICK_TRACKBALL_PART, 4, 5), true},
        {"bones", bone(PICK_BONE, 4, 0), bone(PICK_BONE, 8, 0), false},
        {"nothing and a component", PickIdentity{}.SetNothing(), component(3, 0, 0), false},
        {"nothing twice", PickIdentity{}, PickIdentity{}.SetNothing(), true},
    };
    for (const auto& c : cases) {
        // Asked in both directions, as equality must not depend on which record is the receiver.
        EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.name;
        EXPECT_EQ(c.b.Equals(c.a), c.equal) << c.name;
    }
}

// Highlighting through an identity lights the mirror twin too, and selection
// by identity reports only real changes.
TEST(PickIdentity, HighlightAndSelectOnAMirroredMesh)
{
    std::unique_ptr<SimpleSolid> mesh = MakeMirroredMesh();
    // The flag checks below rely on points 1 and 2 being twins, so the test ends here if they are
    // not.
    ASSERT_EQ(mesh->GetMirrorPoint(1), 2);
    PickIdentity point;
    // The record keeps a plain pointer to the mesh, which therefore has to outlive it.
    point.SetMeshElement(PICK_POINT, mesh.get(), 1);
    EXPECT_TRUE(point.Highlight());
    EXPECT_TRUE(mesh->pointFlags[1] & SP_HIGHLIGHT);
    EXPECT_TRUE(mesh->pointFlags[2] & SP_HIGHLIGHT);
    // Already lit, so nothing changes and the answer is false.
    EXPECT_FALSE(point.Highlight());
    EXPECT_TRUE(point.Unhighlight());
    EXPECT_FALSE(mesh->pointFlags[2] & SP_HIGHLIGHT);

    EXPECT_FALSE(point.IsSelected());
    // The argument means deselect: false selects and true deselects. The result tells whether the
    // state changed, so the second Select(false) gives false and the Select(true) after it gives
    // true.
    EXPECT_TRUE(point.Select(false));
    EXPECT_TRUE(point.IsSelected());
    EXPECT_FALSE(point.Select(false));
    EXPECT_TRUE(point.Select(true));
    EXPECT_FALSE(point.IsSelected());

    // Kinds without an item change nothing.
    PickIdentity nothing;
    // A default record names nothing, so both calls report no change and there is no item to
    // fetch.
    EXPECT_FALSE(nothing.Select(false));
    EXPECT_FALSE(nothing.Highlight());
    EXPECT_EQ(nothing.GetItem(), nullptr);
}
