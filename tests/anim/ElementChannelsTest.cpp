// Element channels: the channel table, creating and deleting controllers,
// keyed setters, frame insertion, script dependencies and the user channels'
// notices.
#include "TestElement.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A compiled expression that reads the channels of the named elements.
class FakeScript : public ControllerScript {
public:
    explicit FakeScript(std::vector<std::string> names) : names(std::move(names)) {}
    int32_t CountReferences() const override { return int32_t(names.size()); }
    // The pointer refers to a string held by this script, so it lasts as long as the script lives
    // and names is left unchanged.
    const char* GetReferenceElement(int32_t i) const override { return names[size_t(i)].c_str(); }
    std::vector<std::string> names;
};

class Channels : public HeadlessTest {
protected:
    ElementSet set;
};

TEST_F(Channels, Defaults)
{
    TestElement e;
    ChannelValue v;
    // The type passed in does not decide the type that comes back: scale is asked for as a point
    // and still returns a float.
    EXPECT_TRUE(e.GetChannelDefault("scale", &v, CT_POINT3));
    EXPECT_EQ(v.type, CT_FLOAT);
    EXPECT_EQ(v.number, 1.0f);
    // False does not mean that v was left alone. The type and a default value are filled in here
    // just as they are when the result is true.
    EXPECT_FALSE(e.GetChannelDefault("orientation", &v, CT_ROTATION));
    EXPECT_EQ(v.type, CT_ROTATION);
    EXPECT_EQ(v.rotation, Quaternion());
    EXPECT_FALSE(e.GetChannelDefault("position", &v, CT_POINT3));
    EXPECT_EQ(v.point, Point3());
    int32_t type = -1;
    EXPECT_TRUE(e.FindChannel("roll", &type));
    EXPECT_EQ(type, CT_BOOL);
    // Channel names are matched with their case, so "Position" is not "position".
    EXPECT_FALSE(e.FindChannel("Position", &type));
    // A name that this element's channel table lacks gives null and no controller.
    EXPECT_EQ(e.NewChannelController("fov", false, nullptr, 0), nullptr);
}

TEST_F(Channels, KeyedPositionMakesTheControllerWithTheOldValueAtZero)
{
    TestElement e;
    const Point3 q{1, 2, 3}, p{5, 0, 0};
    e.position = q;
    // The element has no controller yet, so the call makes one, stores the old value q at frame 0
    // and then p at frame 10. Without the key at 0 the earlier frames would lose the value the
    // element had.
    e.SetPositionKeyed(10, p);
    Controller* c = e.FindController("position");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->track->CountKeys(), 2);
    EXPECT_EQ(c->track->GetPointValue(0), q);
    EXPECT_EQ(c->track->GetPointValue(10), p);
    // Frames count from 0, so a key at frame 10 needs a length of at least 11.
    EXPECT_GE(c->track->length, 11);
    EXPECT_EQ(e.position, p);
    EXPECT_TRUE(c->track->IsKeyFrame(0));
    EXPECT_TRUE(c->track->IsKeyFrame(10));

    TestElement f;
    f.position = q;
    // At frame 0 the old and the new value would share one frame. The new value wins and a single
    // key remains.
    f.SetPositionKeyed(0, p);
    EXPECT_EQ(f.FindController("position")->track->CountKeys(), 1);
    EXPECT_EQ(f.FindController("position")->track->GetPointValue(0), p);

    // The other keyed setters.
    f.SetScaleKeyed(4, 2.0f);
    f.SetVisibilityKeyed(6, false);
    f.SetOrientationKeyed(2, Quaternion{0, 1, 0, 0});
    // The 1.0 at frame 0 is the element's scale before keying, kept in the same way as q above.
    EXPECT_EQ(f.FindController("scale")->track->GetFloatValue(0), 1.0f);
    EXPECT_EQ(f.FindController("scale")->track->GetFloatValue(4), 2.0f);
    EXPECT_TRUE(f.FindController("visibility")->track->GetBoolValue(0));
    EXPECT_FALSE(f.FindController("visibility")->track->GetBoolValue(6));
    EXPECT_EQ(f.FindController("orientation")->track->CountKeys(), 2);
    // A keyed setter also changes the element's current value at once, whichever frame is keyed.
    EXPECT_FALSE(f.visible);
}

TEST_F(Channels, SetPositionMovesEveryKey)
{
    TestElement e;
    e.SetPositionKeyed(10, {5, 0, 0}); // keys (0,0,0) and (5,0,0)
    // The move is the difference from the current position, (6, 1, 0) - (5, 0, 0) = (1, 1, 0), and
    // it is added to every key. The path keeps its shape: (0, 0, 0) becomes (1, 1, 0) and (5, 0,
    // 0) becomes (6, 1, 0).
    e.SetPosition({6, 1, 0});          // from (5,0,0)
    Controller* c = e.FindController("position");
    EXPECT_EQ(c->track->GetPointValue(0), (Point3{1, 1, 0}));
    EXPECT_EQ(c->track->GetPointValue(10), (Point3{6, 1, 0}));
}

TEST_F(Channels, CreatingATakenNameReplacesIt)
{
    TestElement e;
    Controller* first = e.NewChannelController("position", false, nullptr, 0);
    e.NewChannelController("scale", false, nullptr, 0);
    first->locked = true;
    // The earlier "position" controller leaves the list here, so first is not used again. The new
    // one joins at the end, which is why "scale" now leads the list, and it does not inherit the
    // locked flag.
    Controller* second = e.NewChannelController("position", false, nullptr, 0);
    int n = 0;
    for (Controller* c = e.controllers; c; c = c->Next()) n += c->fullName == "position";
    EXPECT_EQ(n, 1);
    EXPECT_EQ(e.controllers->fullName, "scale");
    EXPECT_EQ(e.controllers->Next(), second);
    EXPECT_FALSE(second->locked);
    EXPECT_TRUE(e.controllersChanged);
}

// A controller goes with its last key only when nothing else drives it.
TEST_F(Channels, DeletingTheLastKeys)
{
    // In each case both keys are deleted, and survives tells whether the controller should still
    // be found afterwards.
    struct Case {
        const char* name;
        bool openValue, expression;
        bool survives;
    } cases[] = {{"keys only", false, false, false},
                 {"an open value", true, false, true},
                 {"an expression", false, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestElement e;
        Controller* c = e.NewChannelController("scale", false, nullptr, 0);
        c->track->SetKey(3, 1.0f, true);
        c->track->SetKey(8, 2.0f, true);
        c->hasOpenValue = k.openValue;
        c->hasExpression = k.expression;
        c->selected = true;
        EXPECT_EQ(e.DeleteKeysInRange(0, 10), 2);
        // The controller is looked up by name again because c may have gone with its keys.
        EXPECT_EQ(e.FindController("scale") != nullptr, k.survives);
    }
    // Keys outside the range stay, and so does the controller.
    TestElement e;
    Controller* c = e.NewChannelController("scale", false, nullptr, 0);
    c->track->SetKey(3, 1.0f, true);
    c->track->SetKey(8, 2.0f, true);
    c->selected = true;
    // The range 0 to 5 covers the key at 3 but not the one at 8, and that remaining key is enough
    // to keep the controller.
    EXPECT_EQ(e.DeleteKeysInRange(0, 5), 1);
    EXPECT_EQ(e.FindController("scale"), c);
}

TEST_F(Channels, InsertingFramesMovesLaterRangesWithTheirKeys)
{
    TestElement e;
    Controller* c = e.NewChannelController("scale", false, nullptr, 0);
    c->track->SetKey(0, 1.0f, true);
    c->track->SetKey(20, 2.0f, true);
    c->track->SetKey(30, 3.0f, true);
    // The later range is added first on purpose: the list is kept in start order, so the range
    // from 2 is at index 0 below.
    c->AddSequenceRange(20, 30);
    c->AddSequenceRange(2, 4);
    // Five frames go in at 10, so the keys at 20 and 30 move to 25 and 35 and the range 20 to 30
    // moves with them. The range 2 to 4 lies before the insertion and stays. The result is 1
    // although two keys move, so it is no key count.
    EXPECT_EQ(e.InsertFrames(10, 5, true), 1);
    ASSERT_EQ(c->sequenceRanges.size(), 2u);
    EXPECT_EQ(c->sequenceRanges[0].start, 2);
    EXPECT_EQ(c->sequenceRanges[1].start, 25);
    EXPECT_EQ(c->sequenceRanges[1].end, 35);
    EXPECT_EQ(c->track->pointCurve->FindKnotAtFrame(25), 1);
    EXPECT_EQ(c->track->pointCurve->FindKnotAtFrame(35), 2);
    // Every range stays over the same keys, so the stored keys stay the same.
    EXPECT_EQ(c->CountStoredKeys(), 1);

    // Deleting frames: a range inside the span goes, a later one moves back.
    EXPECT_EQ(e.DeleteFrames(1, 5, true), 1);
    // The span 1 to 5 swallowed the range 2 to 4. The other range and its keys moved back by 5,
    // from 25 to 20 and from 35 to 30, while the key at 0 was before the span.
    ASSERT_EQ(c->sequenceRanges.size(), 1u);
    EXPECT_EQ(c->sequenceRanges[0].start, 20);
    EXPECT_EQ(c->sequenceRanges[0].end, 30);
    EXPECT_EQ(c->track->pointCurve->FindKnotAtFrame(20), 1);
}

TEST_F(Channels, ScriptDependenciesThatLeadBack)
{
    Element* root = set.Add("world");
    Element* a = set.Add("a", root);
    Element* b = set.Add("b", root);
    Controller* own = a->NewUserController("u", CT_FLOAT);
    own->hasExpression = true;
    own->expressionScript = std::make_unique<FakeScript>(std::vector<std::string>{"b", "a"});
    Controller* other = b->NewUserController("v", CT_FLOAT);
    other->hasExpression = true;
    other->expressionScript = std::make_unique<FakeScript>(std::vector<std::string>{"a"});
    // The 1 is a's reference to itself. Its reference to b is not counted, though b's script reads
    // a, because the check does not follow the scripts of the elements it reaches.
    EXPECT_EQ(a->CheckScriptDependencies(root), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Script dependency causes a circular reference in:"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("a to a"), std::string::npos);
    // b reads a, which depends on nothing: no cycle.
    EXPECT_EQ(b->CheckScriptDependencies(root), 0);
    // Once a's orientation depends on b's position, b reading a is a cycle.
    Animatable::AddDependency(b, "position", a, "orientation");
    // The recorded dependency now leads from a back to b, which closes the loop with b's script. A
    // null root still lets the check find it.
    EXPECT_EQ(b->CheckScriptDependencies(nullptr), 1);
}

TEST_F(Channels, UserCallbacksSayTheyShouldNotBeCalled)
{
    TestElement e;
    ChannelValue v;
    ApplyElementUserNA(&e, nullptr, nullptr, 0);
    GetElementUserNA(&e, nullptr, &v);
    SetElementUserNA(&e, nullptr, v);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "ApplyElementUserNA() shouldn't be called");
    EXPECT_EQ(Boxes()[1].text, "GetElementUserNA() shouldn't be called");
    EXPECT_EQ(Boxes()[2].text, "SetElementUserNA() shouldn't be called");
    // A user controller is value-only: applying it never calls them.
    Controller* c = e.NewUserController("mine", CT_FLOAT);
    EXPECT_TRUE(c->valueOnly);
    ApplyControllers(e.controllers, 3);
    EXPECT_EQ(Boxes().size(), 3u);
}

TEST_F(Channels, CurvesHandedToChannels)
{
    TestElement e;
    auto curve = std::make_unique<Bezier>();
    curve->SetKey(0, {1, 1, 1}, true);
    // The curve is moved into the call, so the local pointer is empty afterwards and the channel's
    // curve has to be fetched from the element.
    e.SetControllerBezier("position", std::move(curve), CT_POINT3);
    ASSERT_NE(e.FindController("position"), nullptr);
    EXPECT_EQ(e.GetChannelCurve("position")->knotCount, 1);
    // An unknown channel gets a user controller.
    e.SetControllerBezier("custom", std::make_unique<Bezier>(), CT_FLOAT);
    ASSERT_NE(e.FindController("custom"), nullptr);
    EXPECT_TRUE(e.FindController("custom")->valueOnly);
    // No curve: the controller goes.
    e.SetControllerBezier("position", nullptr, CT_POINT3);
    EXPECT_EQ(e.FindController("position"), nullptr);
    // The reader's open value.
    e.SetChannelOpenValue("scale", false, 0.5f);
    EXPECT_TRUE(e.FindController("scale")->hasOpenValue);
    e.SetChannelOpenValue("nothing", false, 0.5f);
    // This is the first box of the test: making a user controller for an unknown name and removing
    // one by a null curve both pass without a notice, but an open value for an unknown channel
    // shows one.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Can't find controller:"), std::string::npos);
}

// The body stays empty because these tests never apply the channel; GetMorphApplier just needs a
// function to return.
void ApplyMorph(Element*, void*, TrackVariable*, int32_t) {}

// An object element kind with a morph channel.
class MorphingElement : public TestElement {
public:
    MorphingElement() : TestElement("obj", ELEMENT_OBJECT) {}
    ChannelApply GetMorphApplier() override { return ApplyMorph; }
};

TEST_F(Channels, MorphControllersOfAnyNameLength)
{
    MorphingElement e;
    // The prefix "morph." brings the full name to 306 characters, so a name cut to a fixed size
    // along the way would show up in the comparison.
    const std::string longName(300, 'm');
    Controller* c = e.NewMorphController(longName.c_str(), ELEMENT_OBJECT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fullName, "morph." + longName);
    EXPECT_EQ(c->shortName, longName);
    EXPECT_EQ(c->channelType, CT_FLOAT);
    // The element has a morph applier, but the kind asked for is not its own, so nothing is made.
    EXPECT_EQ(e.NewMorphController("AA", ELEMENT_CAMERA), nullptr);
    TestElement plain;
    EXPECT_EQ(plain.NewMorphController("AA", ELEMENT_OBJECT), nullptr);
}

TEST_F(Channels, KeyingEveryChannelAtAFrame)
{
    TestElement e;
    e.SetPositionKeyed(10, {4, 0, 0});
    e.SetScaleKeyed(10, 3.0f);
    // The result counts channels, here position and scale. Position had keys at 0 and 10 and now
    // has a third at 5.
    EXPECT_EQ(e.KeyAllChannels(5, false, false), 2);
    EXPECT_EQ(e.FindController("position")->track->CountKeys(), 3);
    EXPECT_TRUE(e.SetupPositionController(7, false, false));
    EXPECT_EQ(e.FindController("position")->track->CountKeys(), 4);
    e.locked = true;
    // With the last argument true, a locked element is refused: this call returns false and the
    // next reports 0 channels.
    EXPECT_FALSE(e.SetupPositionController(8, false, true));
    EXPECT_EQ(e.KeyAllChannels(8, false, true), 0);
}

} // namespace
