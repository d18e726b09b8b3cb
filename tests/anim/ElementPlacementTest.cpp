// Element placement: the orientation modes, roll levelling, world transforms
// against bounds, drawing's start and the shadow lists.
#include "TestElement.h"

#include "support/Headless.h"
#include "support/RecordingDrawer.h"
#include "model/LightParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sine and cosine of 45 degrees. A quaternion holds half the angle, so this makes quarter
// turns.
constexpr float kHalf = 0.70710678f;

// This comparison is strict about the sign: q and -q differ here. Use ExpectSameTurn where the
// sign is of no interest.
void ExpectNear(const Quaternion& a, const Quaternion& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.w, b.w, 1e-5f);
}

// The same rotation: q and -q turn alike (the inverse (x, y, z, -w) makes
// the sign flip).
void ExpectSameTurn(const Quaternion& a, const Quaternion& b)
{
    // For unit quaternions the dot product is 1 for the same value and -1 for its negative, so its
    // absolute value is 1 when both turn alike. Quaternions of another length would make the test
    // meaningless.
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0f, 1e-5f) << a.x << " " << a.y << " " << a.z << " " << a.w;
}

void ExpectNear(const Point3& a, const Point3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// RotateVector changes its argument in place, so v is taken by value and the caller's vector stays
// as it was.
Point3 Turned(const Quaternion& q, Point3 v)
{
    q.RotateVector(v);
    return v;
}

class Placement : public HeadlessTest {
protected:
    ElementSet set;
    const Quaternion quarterY{0.0f, kHalf, 0.0f, kHalf};
};

TEST_F(Placement, RelativeToParent)
{
    Element* lone = set.Add("lone");
    lone->orientation = quarterY;
    lone->EvaluatePosition(0);
    ExpectNear(lone->worldOrientation, quarterY);
    // Without a parent the relative orientation is the same as the world orientation.
    ExpectNear(lone->relativeOrientation, quarterY);

    Element* parent = set.Add("parent");
    Element* child = set.Add("child", parent);
    parent->orientation = quarterY;
    // The walk from the parent evaluates the child too. The child has no turn of its own, so it
    // takes the parent's quarter turn in the world and none relative to the parent.
    Element::EvaluateTreeAtFrame(parent, 0);
    ExpectSameTurn(child->worldOrientation, quarterY);
    ExpectSameTurn(child->relativeOrientation, Quaternion());

    // Along path without a "position" controller behaves the same.
    child->facesPath = true;
    child->EvaluatePosition(0);
    ExpectSameTurn(child->worldOrientation, quarterY);
}

TEST_F(Placement, FacingATarget)
{
    // The local z axis is turned towards the target. A target on +z needs no turn and one on +x
    // needs a quarter turn about y; both expected values carry the negative sign that the strict
    // ExpectNear checks.
    struct Case {
        Point3 at;
        Quaternion expected;
    } cases[] = {{{0, 0, 10}, {0, 0, 0, -1}}, {{10, 0, 0}, {0, -kHalf, 0, -kHalf}}};
    for (const Case& c : cases) {
        ElementSet local;
        Element* e = local.Add("e");
        Element* t = local.Add("t");
        t->position = c.at;
        e->SetTargetName("t");
        e->facesTarget = true;
        // The name is searched for in the tree under the element passed in, and t is not under e.
        // Once both are children of root, the same call with root finds it.
        e->ResolveTarget(e);
        ASSERT_EQ(e->target, nullptr); // not in e's tree
        e->SetParent(nullptr);
        Element* root = local.Add("root");
        e->SetParent(root);
        t->SetParent(root);
        e->ResolveTarget(root);
        ASSERT_EQ(e->target, t);
        e->EvaluatePosition(0);
        ExpectNear(e->worldOrientation, c.expected);
    }
    // Behind: the local z axis turns onto -z, local y stays up.
    ElementSet local;
    Element* root = local.Add("root");
    // e is added before t, so the lines below can reach t as the sibling after root's first child.
    Element* e = local.Add("e", root);
    local.Add("t", root)->position = {0, 0, -10};
    e->SetTargetName("t");
    e->facesTarget = true;
    e->ResolveTarget(root);
    e->EvaluatePosition(0);
    ExpectNear(Turned(e->worldOrientation, {0, 0, 1}), {0, 0, -1});
    ExpectNear(Turned(e->worldOrientation, {0, 1, 0}), {0, 1, 0});

    // A target straight above has no look rotation: W stays finite.
    root->firstChild->NextSibling()->position = {0, 10, 0};
    // The direction to the target is now parallel to the up axis, so no sideways axis can be
    // derived from the two. The result falls back to the default orientation.
    e->EvaluatePosition(0);
    EXPECT_TRUE(std::isfinite(e->worldOrientation.w));
    ExpectNear(e->worldOrientation, Quaternion());

    // Like the target: its world orientation.
    e->facesTarget = false;
    Element* t = root->firstChild->NextSibling();
    t->orientation = quarterY;
    // The target is evaluated first because e takes over its world orientation; in the other order
    // e would get the value from before the quarter turn.
    t->EvaluatePosition(0);
    e->EvaluatePosition(0);
    ExpectSameTurn(e->worldOrientation, quarterY);
    // The old target may already be cleared by the scene.
    e->target = nullptr;
    // With no name there is nothing to search for, and a target that is already null stays null.
    e->SetTargetName(nullptr);
    e->ResolveTarget(root);
    EXPECT_EQ(e->target, nullptr);
}

TEST_F(Placement, RollLevelling)
{
    const float a = float(15.0 * kDegreesToRadians); // half of 30 degrees
    const Quaternion roll{0.0f, 0.0f, std::sin(a), std::cos(a)};
    Element* e = set.Add("e");
    e->orientation = roll;
    e->EvaluatePosition(0);
    ExpectNear(e->worldOrientation, roll);
    // Levelling takes out the turn about the viewing axis. This orientation is nothing but such a
    // turn, so the default rotation is left, with its sign flipped.
    e->rollEnabled = false;
    e->EvaluatePosition(0);
    ExpectNear(e->worldOrientation, {0, 0, 0, -1});

    // A turned element keeps its viewing direction and its x axis levels.
    Quaternion tilted;
    tilted.FromAnglesXZY(20.0f, 40.0f, 30.0f);
    e->orientation = tilted;
    e->EvaluatePosition(0);
    // The axes are compared and not the quaternions, because levelling does change the rotation:
    // the z axis must stay and the x axis must lose its y part.
    ExpectNear(Turned(e->worldOrientation, {0, 0, 1}), Turned(tilted, {0, 0, 1}));
    EXPECT_NEAR(Turned(e->worldOrientation, {1, 0, 0}).y, 0.0f, 1e-5f);

    // Looking straight down: no levelling, nothing non-finite.
    Quaternion down;
    // A quarter turn about x puts the viewing direction on the vertical axis. No horizontal
    // direction is left to level against, and dividing by that zero length would give non-finite
    // parts.
    down.SetAxisAngle({1, 0, 0}, float(90.0 * kDegreesToRadians));
    e->orientation = down;
    e->EvaluatePosition(0);
    EXPECT_TRUE(std::isfinite(e->worldOrientation.x) && std::isfinite(e->worldOrientation.w));
}

TEST_F(Placement, WorldPositionIgnoresTheParentsScaleWhileBoundsApplyIt)
{
    Element* parent = set.Add("parent");
    Element* child = set.Add("child", parent);
    parent->position = {0, 5, 0};
    parent->scale = 2.0f;
    child->position = {1, 0, 0};
    Element::EvaluateTreeAtFrame(parent, 0);
    // The offset (1, 0, 0) is added to (0, 5, 0) without the parent's scale of 2. With the scale
    // it would be (2, 5, 0), the centre used for the bounds below.
    ExpectNear(child->GetWorldPosition(), {1, 5, 0});
    float box[6];
    child->selected = true;
    // The last argument limits the walk to selected elements, so just the child is counted.
    EXPECT_EQ(Element::GetBoundsInTree(parent, nullptr, box, false, true), 1);
    // The child's unit box, scaled by 2, around (2, 5, 0).
    EXPECT_NEAR(box[0], 0.0f, 1e-4f);
    // The box holds the three minima and then the three maxima. The local box reaches from -1 to
    // 1, so at scale 2 around x = 2 it spans 0 to 4, and around y = 5 it spans 3 to 7.
    EXPECT_NEAR(box[3], 4.0f, 1e-4f);
    EXPECT_NEAR(box[1], 3.0f, 1e-4f);
    EXPECT_NEAR(box[4], 7.0f, 1e-4f);
    // Both counted: the parent's own box and its children's.
    EXPECT_EQ(Element::GetBoundsInTree(parent, nullptr, box, false, false), 2);
    child->selected = false;
    // With nothing to measure the result is 0 and the box is zeroed, so bounds from an earlier
    // call do not remain in it.
    EXPECT_EQ(Element::GetBoundsInTree(parent, nullptr, box, false, true), 0);
    for (int i = 0; i < 6; i++) EXPECT_EQ(box[i], 0.0f);
    // Unlike GetWorldPosition of a child, this does apply the element's own scale: 2 * 1 on x,
    // then the offset of 5 on y.
    ExpectNear(parent->LocalToWorld({1, 0, 0}), {2, 5, 0});
}

TEST_F(Placement, DrawingStartsOnlyForShownElements)
{
    TestElement e;
    // A hidden element is not drawn even if it is visible. An invisible one is left out just when
    // the caller asks to skip those.
    struct Case {
        bool hidden, visible, skipInvisible;
        bool draws;
    } cases[] = {{false, true, true, true},
                 {true, true, false, false},
                 {false, false, true, false},
                 {false, false, false, true}};
    for (const Case& c : cases) {
        e.hidden = c.hidden;
        e.visible = c.visible;
        RecordingDrawer d;
        e.Draw(&d, c.skipInvisible ? 1 : 0, 0);
        EXPECT_EQ(d.Count("DrawMarker3D"), c.draws ? 1 : 0);
        // The counts must match for skipped elements as well, or the matrix stack would drift from
        // one element to the next.
        EXPECT_EQ(d.Count("PushMatrix"), d.Count("PopMatrix"));
    }
    // Position, turn and scale, then the colour of a selected element.
    e.hidden = false;
    e.visible = true;
    e.selected = true;
    e.position = {1, 2, 3};
    e.scale = 2.0f;
    e.castsShadows = true;
    RecordingDrawer d;
    e.Draw(&d, 0, 0);
    EXPECT_EQ(d.Calls("Translate").at(0).args, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(d.Calls("Scale").at(0).args, (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(d.Calls("SetColourBytes").at(0).args, (std::vector<double>{255, 255, 255}));
    EXPECT_EQ(d.Calls("SetCastShadows").at(0).args, (std::vector<double>{1}));
}

TEST_F(Placement, ShadowLists)
{
    TestElement e;
    // One list is made per light, and the list's place in the array is its light index. Asking for
    // 0 empties the array.
    e.AllocShadowDrawLists(3);
    ASSERT_EQ(e.shadowLists.size(), 3u);
    EXPECT_EQ(e.shadowLists[2]->lightIndex, 2);
    e.AllocShadowDrawLists(0);
    EXPECT_TRUE(e.shadowLists.empty());
}

} // namespace

namespace {

// A light kind and a shadow-casting kind for the light passes.
class TestLight : public TestElement {
public:
    TestLight() : TestElement("light", ELEMENT_LIGHT) {}
    LightParameters* GetLightParameters() override { return &parameters; }
    void SetLightNumber(int32_t n) override { number = n; }
    int32_t GetLightNumber() override { return number; }
    LightParameters parameters;
    // Stays at -1 until NumberLights hands out a number.
    int32_t number = -1;
};

class TestCaster : public TestElement {
public:
    TestCaster() : TestElement("caster", ELEMENT_OBJECT) {}
    // Records the arguments instead of building anything, so the test can see in which frame the
    // light arrives.
    void BuildShadowList(const Point3& light, bool directional, int32_t index) override
    {
        built.push_back({light, directional, index});
    }
    struct Built {
        Point3 light;
        bool directional;
        int32_t index;
    };
    std::vector<Built> built;
};

TEST_F(Placement, LightsAndTheirShadowLists)
{
    TestElement root("world");
    TestLight light1, light2;
    TestCaster caster;
    light1.SetParent(&root);
    light2.SetParent(&root);
    caster.SetParent(&root);
    light1.position = {0, 10, 0};
    light2.position = {0, 0, 5};
    caster.position = {2, 0, 0};
    caster.scale = 2.0f;
    caster.castsShadows = true;
    // World transforms have to be up to date before the light passes, which place the lights and
    // the caster by them.
    Element::EvaluateTreeAtFrame(&root, 0);

    int32_t counter = 0;
    // NumberLights handles one element per call and does not walk the tree. The counter passes
    // from call to call and advances for lights alone, so light1 gets 0 and light2 gets 1.
    for (Element* e : {static_cast<Element*>(&root), static_cast<Element*>(&light1), static_cast<Element*>(&light2),
                       static_cast<Element*>(&caster)})
        Element::NumberLights(e, &counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(light2.number, 1);

    RecordingDrawer d;
    Element::SetupLightsInTree(&d, &root);
    ASSERT_EQ(d.Count("SetLight"), 2);
    EXPECT_EQ(d.Calls("SetLight")[0].args, (std::vector<double>{0, 10, 0}));

    // Only casting lights that are not soft build lists.
    Element::BuildShadowListsForLight(&light1, &root);
    EXPECT_TRUE(caster.built.empty());
    light1.parameters.castShadow = true;
    light1.parameters.direction = {0, -1, 0};
    Element::BuildShadowListsForLight(&light1, &root);
    ASSERT_EQ(caster.built.size(), 1u);
    EXPECT_TRUE(caster.built[0].directional);
    // A directional light is passed as the direction towards it, the negative of (0, -1, 0). The
    // caster's scale of 2 does not shorten it.
    ExpectNear(caster.built[0].light, {0, 1, 0});
    EXPECT_EQ(caster.built[0].index, 0);
    light2.parameters.castShadow = true;
    light2.parameters.kind = LIGHT_LOCAL;
    Element::BuildShadowListsForLight(&light2, &root);
    ASSERT_EQ(caster.built.size(), 2u);
    EXPECT_FALSE(caster.built[1].directional);
    // The offset is (0, 0, 5) - (2, 0, 0) = (-2, 0, 5), and dividing by the caster's scale of 2
    // gives the expected point.
    ExpectNear(caster.built[1].light, {-1, 0, 2.5f}); // (-2, 0, 5) in the caster's scaled frame
    EXPECT_EQ(caster.built[1].index, 1);
    light2.parameters.soft = true;
    Element::BuildShadowListsForLight(&light2, &root);
    // castShadow is still set on light2, so the unchanged count shows that soft alone is enough to
    // stop the list.
    EXPECT_EQ(caster.built.size(), 2u);

    // Each record reaches the drawer with its element's attributes (a soft
    // light's "sampler" for the ray tracer); copying values in keeps the link.
    EXPECT_EQ(light1.parameters.attributes, &light1.attributes);
    EXPECT_EQ(light2.parameters.attributes, &light2.attributes);
    light1.parameters.Assign(light2.parameters);
    EXPECT_EQ(light1.parameters.attributes, &light1.attributes);
    // light1 built a list earlier and so was not soft; the flag has come over from light2, while
    // the attributes link above did not.
    EXPECT_TRUE(light1.parameters.soft);
}

} // namespace
