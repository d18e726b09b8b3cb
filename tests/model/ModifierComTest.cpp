/*
 * Covers the shape modifiers (bend, swell, skew, taper, twist) and the cage component that applies
 * one to another component. The first tests feed single points to a modifier and compare them with
 * hand-worked positions. The others bind a shape to a cage, which takes it out of the object's
 * top-level list, and let the cage build a deformed mesh from it that serves for drawing, bounds
 * and conversion. A bound shape has to be unbound and returned to its object before the object
 * goes away.
 */
#include "model/ModifierCom.h"

#include "dialogs/DialogLauncher.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Modifier.h"
#include "model/Object.h"
#include "model/UndoList.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ModifierComTest : public ComponentTest {};

void ExpectPoint(const Point3& p, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-2) << what;
    EXPECT_NEAR(p.y, y, 1e-2) << what;
    EXPECT_NEAR(p.z, z, 1e-2) << what;
}

// A modifier of the kind with one parameter set, length and radius given.
std::unique_ptr<Modifier> Make(const char* kind, float value, float length, float radius)
{
    // The kind must be one of the registered names, spelled exactly, since the result is used at
    // once.
    std::unique_ptr<Modifier> m(CreateModifier(FindModifierKind(kind)));
    m->length = length;
    m->radius = radius;
    m->SetParameter(1, value);
    // Comes last, after the length, radius and parameter it may depend on are in place.
    m->UpdateDimensions();
    return m;
}

Point3 Deformed(Modifier& m, Point3 p)
{
    // The modifier gets the point itself, changed in place, and its position as shares of the
    // size: x and y over the radius, z over the length. For a length of 50, z = 25 arrives as 0.5.
    m.Deform(p, p.x / m.radius, p.y / m.radius, p.z / m.length);
    return p;
}

} // namespace

TEST(ModifierRegistryTest, KindsAreFoundByExactNameAndCreatedById)
{
    EXPECT_EQ(FindModifierKind("bend"), 1);
    EXPECT_EQ(FindModifierKind("twist"), 5);
    // Case counts, and a name that is not found gives 0, which is no kind's id because they start
    // at 1.
    EXPECT_EQ(FindModifierKind("Twist"), 0);
    EXPECT_EQ(CreateModifier(6), nullptr);
    const char* names[] = {"bend", "swell", "skew", "taper", "twist"};
    for (int id = 1; id <= 5; ++id) {
        std::unique_ptr<Modifier> m(CreateModifier(id));
        ASSERT_NE(m, nullptr) << id;
        EXPECT_STREQ(m->GetTypeName(), names[id - 1]);
        EXPECT_EQ(m->GetKindId(), id);
        // A clone keeps its concrete kind, even though it is made through the base class.
        std::unique_ptr<Modifier> copy(m->Clone());
        EXPECT_EQ(copy->GetKindId(), id);
    }
}

TEST(ModifierTest, ParametersAreClampedAndNumberedFromOne)
{
    std::unique_ptr<Modifier> bend(CreateModifier(1));
    // A value out of range is still accepted: 500 is held to 360 and the call returns true. False
    // is for a parameter number that does not exist, such as 2 on a bend.
    EXPECT_TRUE(bend->SetParameter(1, 500));
    EXPECT_EQ(bend->GetParameter(1), 360.0f);
    EXPECT_FALSE(bend->SetParameter(2, 10));
    std::unique_ptr<Modifier> skew(CreateModifier(3));
    EXPECT_EQ(skew->GetParameterCount(), 2);
    // Reading past the last parameter is harmless and gives a fixed name and the value 0.
    EXPECT_STREQ(skew->GetParameterName(3), "oops");
    EXPECT_EQ(skew->GetParameter(3), 0.0f);
    EXPECT_FALSE(skew->SetParameter(3, 1));
}

TEST(ModifierTest, EachKindMovesPointsAsItsShapeSays)
{
    auto bend = Make("bend", 90, 50, 5);
    // Bending a length of 50 through 90 degrees makes it a quarter circle of radius 50 x 180 / (90
    // x pi), about 31.83. The end therefore lands one radius along x and one along z.
    const float r = 50 * 180 / (90 * 3.14159265f);
    ExpectPoint(Deformed(*bend, {0, 0, 50}), r, 0, r, "bend end");
    // Half the length is half the angle, 45 degrees or 0.785398 radians, giving roughly x = 9.32
    // and z = 22.51.
    ExpectPoint(Deformed(*bend, {0, 0, 25}), r - r * std::cos(0.785398f), 0, r * std::sin(0.785398f), "bend middle");
    ExpectPoint(Deformed(*bend, {0, 0, -5}), 0, 0, -5, "bend before start");
    // Beyond the end: straight on along the end's tangent.
    ExpectPoint(Deformed(*bend, {0, 0, 60}), r + 10, 0, r, "bend beyond end");

    auto swell = Make("swell", 1, 10, 1);
    // The swelling is full at mid length, where an amount of 1 doubles x and y, and has faded to
    // nothing at the end.
    ExpectPoint(Deformed(*swell, {1, 1, 5}), 2, 2, 5, "swell middle");
    ExpectPoint(Deformed(*swell, {1, 1, 10}), 1, 1, 10, "swell end");

    auto taper = Make("taper", 1, 10, 1);
    // The scale falls from 1 at the start to 1 - 1 = 0 at the end, closing the shape to a point.
    ExpectPoint(Deformed(*taper, {1, 1, 10}), 0, 0, 10, "taper end");
    auto flare = Make("taper", -1, 10, 1);
    // A negative amount widens instead. z = 20 is twice the length, but the scale stays at the 2
    // reached at z = 10; carried on, it would be 3.
    ExpectPoint(Deformed(*flare, {1, 1, 20}), 2, 2, 20, "flare beyond");

    auto twist = Make("twist", 90, 10, 1);
    ExpectPoint(Deformed(*twist, {1, 0, 10}), 0, 1, 10, "twist end");

    auto skew = Make("skew", 1, 10, 5);
    skew->SetParameter(2, 0);
    // An amount of 1 moves the end by one radius, here 5, and with the second parameter at 0 the
    // shift runs along x.
    ExpectPoint(Deformed(*skew, {0, 0, 10}), 5, 0, 10, "skew end");
}

TEST_F(ModifierComTest, ANewComponentHasATaperAndAFourSidedCage)
{
    ModifierCom c;
    EXPECT_EQ(c.length, 50.0f);
    EXPECT_EQ(c.diameter, 10.0f);
    EXPECT_EQ(c.segments, 10);
    EXPECT_EQ(c.modifier->GetKindId(), FindModifierKind("taper"));
    c.Build();
    ASSERT_NE(c.mesh, nullptr);
    // Ten segments need 11 rings of four points, so 44. The 40 faces are 10 x 4 sides, which
    // leaves none to close the ends.
    EXPECT_EQ(c.mesh->pointCount, 44);
    EXPECT_EQ(c.mesh->faceCount, 40);
    EXPECT_EQ(c.rebuild, 0);
}

TEST_F(ModifierComTest, SizesAreTakenOnlyWhenValidAndNew)
{
    ModifierCom c;
    c.Build();
    // Zero, negative and unchanged values must all be ignored. The build above cleared the rebuild
    // flag, so it still being 0 shows that none of them got through.
    c.SetLength(0);
    c.SetLength(-5);
    c.SetSegments(0);
    c.SetLength(50);
    EXPECT_EQ(c.rebuild, 0);
    EXPECT_EQ(c.length, 50.0f);
    c.SetLength(20);
    EXPECT_EQ(c.rebuild, 1);
    // The modifier keeps its own copy of the size, with half the diameter as its radius, and has
    // to follow the cage.
    EXPECT_EQ(c.modifier->length, 20.0f);
    c.SetDiameter(4);
    EXPECT_EQ(c.modifier->radius, 2.0f);

    c.Select();
    // With a second factor of 1 the first one scales the diameter, 4 to 8. In the next call the
    // second factor is 3: the length goes from 20 to 60 and the diameter stays as it is.
    ASSERT_TRUE(c.TransformShape(Float4x4{}, 2.0f, 1.0f, 0, nullptr));
    EXPECT_EQ(c.diameter, 8.0f);
    EXPECT_EQ(c.length, 20.0f);
    ASSERT_TRUE(c.TransformShape(Float4x4{}, 2.0f, 3.0f, 0, nullptr));
    EXPECT_EQ(c.diameter, 8.0f);
    EXPECT_EQ(c.length, 60.0f);
}

TEST_F(ModifierComTest, ABoundComponentIsTaperedToAPointAndOutlivesTheCage)
{
    Object object;
    auto* cage = new ModifierCom;
    auto* shape = new TestShape(SHAPE_SPHERE, 5.0f);  // box -5..5
    object.AddComponent(cage);
    object.AddComponent(shape);
    Placement up;
    up.origin = {0, 5, 0};  // the box spans y 0..10 of a cage of length 10
    shape->SetBase(up);
    cage->SetLength(10);
    cage->SetModifier(Make("taper", 1, 1, 1).release());
    ASSERT_TRUE(cage->Bind(&object, shape));
    EXPECT_EQ(object.FirstComponent(), cage);
    // Binding took the shape out of the object's list, so the cage is left as the only component
    // in it.
    EXPECT_EQ(cage->NextComponent(), nullptr);

    cage->DeformBoundMesh();
    ASSERT_NE(cage->deformedMesh, nullptr);
    for (int i = 0; i < cage->deformedMesh->pointCount; ++i) {
        Point3 p;
        cage->deformedMesh->GetPoint(i, p);
        // The cage runs along y, although a modifier itself works along z. At y = 10 the taper has
        // closed the box to the axis, and at y = 0 the sides are still at full width.
        if (p.y > 9.99f) {
            ExpectPoint(p, 0, 10, 0, "tip");
        } else if (p.y < 0.01f) {
            EXPECT_NEAR(std::fabs(p.x), 5.0f, 1e-3);
        }
    }

    // Unselected with a bound component: no conversion unless forced.
    ComRec* out = cage;
    EXPECT_FALSE(cage->ConvertToMesh(&object, &out, false));
    EXPECT_EQ(out, nullptr);

    std::unique_ptr<MeshCom> copy(cage->BuildDeformedShape());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(PlacementNear(copy->GetBase(), up));
    Point3 p;
    copy->mesh->GetPoint(0, p);
    Point3 q;
    cage->deformedMesh->GetPoint(0, q);
    // The copy has the shape's placement, and its points are relative to that, so adding the
    // origin gives the cage's coordinates: a point at y = 10 in the cage is stored as 5.
    ExpectPoint(p + up.origin, q.x, q.y, q.z, "kept shape");

    // The deformed mesh is made when it is not there yet.
    cage->deformedMesh.reset();
    std::unique_ptr<MeshCom> again(cage->BuildDeformedShape());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mesh->pointCount, copy->mesh->pointCount);

    ComRec* bound = cage->Unbind();
    EXPECT_EQ(bound, shape);
    // Unbind hands the shape to the caller; adding it back lets the object own it again.
    object.AddComponent(bound);
    EXPECT_EQ(cage->BuildDeformedShape(), nullptr) << "nothing bound";
}

namespace {

// A cage of length 10 holding a box of half extent 5 that sits on its start.
struct BoundCage {
    Object object;
    ModifierCom* cage = new ModifierCom;
    TestShape* shape = new TestShape(SHAPE_SPHERE, 5.0f);

    BoundCage()
    {
        object.AddComponent(cage);
        object.AddComponent(shape);
        Placement up;
        up.origin = {0, 5, 0};
        shape->SetBase(up);
        cage->SetLength(10);
        cage->Bind(&object, shape);
    }
    // Runs before the members are destroyed, so the shape is back in the object's list when the
    // object itself goes. If the cage holds nothing, Return gets null and does nothing.
    ~BoundCage() { Return(cage->Unbind()); }
    // A component let go goes back to the top-level list; the object's name
    // tree still holds it.
    void Return(ComRec* c)
    {
        if (c) AppendToItemChain(object.container.components.first, static_cast<NamedItem*>(c));
    }
};

} // namespace

TEST_F(ModifierComTest, DrawingShowsTheCageInTheSelectionPassAndTheDeformedMeshElsewhere)
{
    BoundCage f;
    RecordingDrawer d;
    f.cage->Draw(&d, 1, 0);
    // The deformation is brought up to date before anything is drawn.
    ASSERT_NE(f.cage->deformedMesh, nullptr);
    ASSERT_NE(f.cage->mesh, nullptr);
    // A push without its pop would shift whatever is drawn after the cage.
    EXPECT_EQ(d.Count("PushMatrix"), d.Count("PopMatrix"));
    // Kept as the measure for the next pass, which has to record fewer calls once the shape is
    // hidden.
    const int surfaceCalls = static_cast<int>(d.calls.size());
    EXPECT_GT(surfaceCalls, 0);

    // A hidden bound component leaves the surface passes empty but the cage
    // is still drawn in the selection pass.
    f.shape->hidden = 1;
    d.ClearCalls();
    f.cage->Draw(&d, 1, 0);
    EXPECT_LT(static_cast<int>(d.calls.size()), surfaceCalls);
    d.ClearCalls();
    f.cage->Draw(&d, 0, 31);
    EXPECT_GT(d.calls.size(), 0u);

    // Neither visible: nothing at all.
    f.cage->hidden = 1;
    d.ClearCalls();
    f.cage->Draw(&d, 0, 31);
    EXPECT_TRUE(d.Names({"GetPass"}).empty());
}

TEST_F(ModifierComTest, BoundsJoinTheCageAndTheDeformedMesh)
{
    BoundCage f;
    f.cage->SetDiameter(4);  // narrower than the box
    f.cage->Build();
    f.cage->DeformBoundMesh();
    // Holds the smallest x, y, z and then the largest, so box[0] is the low x, box[3] the high x
    // and box[4] the high y.
    float box[6];
    ASSERT_TRUE(f.cage->GetBoundsUnderMatrix(box, nullptr, false, false, false));
    EXPECT_NEAR(box[0], -5.0f, 1e-4);  // the box, wider than the cage
    EXPECT_NEAR(box[4], 10.0f, 1e-4);  // both end at the cage's end
    EXPECT_FALSE(f.cage->GetBoundsUnderMatrix(box, nullptr, false, false, true));  // excluded
    EXPECT_FALSE(f.cage->GetBoundsUnderMatrix(box, nullptr, false, true, false));  // not selected

    ModifierCom bare;
    // Before the first build there is no cage mesh, so there are no bounds to report.
    EXPECT_FALSE(bare.UpdateBounds());
    bare.Build();
    ASSERT_TRUE(bare.GetBoundsUnderMatrix(box, nullptr, false, false, false));
    // The starting diameter of 10 reaches 5 to each side, and the starting length of 50 lies along
    // y.
    EXPECT_NEAR(box[3], 5.0f, 1e-4);
    EXPECT_NEAR(box[4], 50.0f, 1e-4);
}

TEST_F(ModifierComTest, ThePropertyDialogRecordsItsEditOnlyOnOk)
{
    ModifierCom c;
    UndoList undo;
    const char* shown = nullptr;
    SetDialogResponder([&](const char* name, void* subject) {
        shown = name;
        auto* edited = static_cast<ModifierCom*>(subject);
        // The edit swaps the modifier for another kind, so undo has to bring back the old modifier
        // itself and not only numbers. Redo must return the twist together with its 90 degrees.
        edited->SetModifier(CreateModifier(FindModifierKind("twist")));
        edited->modifier->SetParameter(1, 90);
        edited->SetLength(30);
        return int(DIALOG_OK);
    });
    c.Build();
    undo.Begin("Properties");
    EXPECT_EQ(c.EditProperties(&undo), 1);
    undo.End();
    EXPECT_STREQ(shown, "EditModifier");
    // The build before the dialog cleared this flag, so it was the edit that set it.
    EXPECT_EQ(c.rebuild, 1);
    undo.Undo(nullptr);
    EXPECT_EQ(c.modifier->GetKindId(), FindModifierKind("taper"));
    EXPECT_EQ(c.length, 50.0f);
    undo.Redo(nullptr);
    EXPECT_EQ(c.modifier->GetKindId(), FindModifierKind("twist"));
    EXPECT_FLOAT_EQ(c.modifier->GetParameter(1), 90.0f);

    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    UndoList other;
    EXPECT_EQ(c.EditProperties(&other), 0);
    // Nothing was appended to the new list, so its position is still its head.
    EXPECT_EQ(other.current, other.head);
    // The first responder referred to locals of this test, so none may remain installed once it
    // ends.
    SetDialogResponder({});
}

TEST_F(ModifierComTest, MaterialNamesReachTheBoundComponentAndTheDeformedMesh)
{
    BoundCage f;
    // Has to come first: the new name can only be passed on to a deformed mesh that exists.
    f.cage->DeformBoundMesh();
    f.cage->SetMaterialName("brass");
    EXPECT_EQ(f.cage->materialName, "brass");
    EXPECT_EQ(f.shape->materialName, "brass");
    ASSERT_GE(f.cage->deformedMesh->materialCount, 1);
    EXPECT_STREQ(f.cage->deformedMesh->GetMaterialNameN(0), "brass");
    // Compared with a name that nothing uses, so that the difference counts only real matches:
    // brass must account for two more.
    EXPECT_EQ(f.cage->ReplaceMaterialName("brass", "steel"), f.cage->ReplaceMaterialName("x", "y") + 2);
}

TEST_F(ModifierComTest, BindingAComponentHeldByAnotherCageTakesItAway)
{
    BoundCage f;
    f.cage->DeformBoundMesh();
    // Cleared so that the flag found set below can only come from losing the shape, which also has
    // to drop the deformed mesh made from it.
    f.cage->rebuild = 0;
    auto* second = new ModifierCom;
    f.object.AddComponent(second);
    ASSERT_TRUE(second->Bind(&f.object, f.shape));
    EXPECT_EQ(second->boundComponent, f.shape);
    EXPECT_EQ(f.cage->boundComponent, nullptr);
    EXPECT_EQ(f.cage->deformedMesh, nullptr);
    EXPECT_EQ(f.cage->rebuild, 1);
    // The second cage must give the shape back here, as the fixture's destructor unbinds only the
    // first one, which now holds nothing.
    f.Return(second->Unbind());
}
