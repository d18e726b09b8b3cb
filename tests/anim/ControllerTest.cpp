// Controllers: names, sequence ranges and the flag bytes they mark, the order
// of joint controllers, snapshots and initial keys.
#include "TestElement.h"

#include "anim/skeleton/Bone.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so the controllers one test adds to the element
// are gone before the next one runs.
class Controllers : public HeadlessTest {
protected:
    TestElement element;
};

// The short name is what follows the first dot: "morph.a.b" gives "a.b", with the second dot kept.
// A name without a dot stays whole, and so does "ends.", because nothing follows its dot. The
// track and the list row carry the short name, while fullName keeps the name that was passed in.
TEST_F(Controllers, ShortNames)
{
    struct Case {
        const char* name;
        const char* shortName;
    } cases[] = {{"joint.arm-X", "arm-X"}, {"position", "position"}, {"ends.", "ends."}, {"morph.a.b", "a.b"}};
    for (const Case& c : cases) {
        Controller* k = element.NewUserController(c.name, CT_FLOAT);
        EXPECT_EQ(k->shortName, c.shortName) << c.name;
        EXPECT_EQ(k->fullName, c.name);
        EXPECT_EQ(k->track->name, c.shortName);
        EXPECT_EQ(k->listNode->label, c.shortName);
        EXPECT_EQ(k->track->owner, k);
        EXPECT_EQ(k->track->length, 1);
    }
}

TEST_F(Controllers, SequenceRangesAndStoredKeys)
{
    Controller* c = element.NewChannelController("scale", false, nullptr, 0);
    c->AddSequenceRange(10, 20);
    // Adding the same range again changes nothing, which is why two ranges are expected after
    // three calls.
    c->AddSequenceRange(10, 20);
    c->AddSequenceRange(30, 31);
    ASSERT_EQ(c->sequenceRanges.size(), 2u);
    EXPECT_EQ(c->sequenceRanges[0].start, 30); // the newest first
    // A key inside a sequence range does not count as stored. Frame 15 lies in 10 to 20, so only 5
    // and 25 count; once that range is removed, all three do.
    for (int32_t f : {5, 15, 25}) c->track->SetKey(f, 1.0f, true);
    EXPECT_EQ(c->CountStoredKeys(), 2);
    EXPECT_TRUE(c->RemoveSequenceRange(10, 20));
    // The second removal finds no match, so the repeated add above left no hidden copy behind.
    EXPECT_FALSE(c->RemoveSequenceRange(10, 20));
    EXPECT_EQ(c->CountStoredKeys(), 3);
}

// Within a range, bit 2 marks a frame that has a successor in the range and bit 4 one that has a
// predecessor. Range 3 to 6 therefore gives 2, 6, 6, 4. A range of a single frame sets bit 8
// instead.
TEST_F(Controllers, MarkingRangesInTheFlagBytes)
{
    Controller* c = element.NewChannelController("scale", false, nullptr, 0);
    // The track starts shorter than its ranges, so marking has to extend it: the last range ends
    // at frame 6, which needs a length of 7.
    c->track->SetLength(2);
    c->AddSequenceRange(3, 6);
    c->AddSequenceRange(0, 0);
    c->AddSequenceRange(-4, -1); // before the track: nothing to mark
    c->AddSequenceRange(-2, 1);  // clipped to frames 0 and 1
    // Both flags are cleared after the setup, so finding them set later shows that the marking
    // itself raised them.
    c->track->changed = c->track->clearBackground = false;
    MarkControllerRanges(element.controllers);
    TrackVariable& t = *c->track;
    EXPECT_EQ(t.length, 7);
    EXPECT_TRUE(t.changed);
    EXPECT_TRUE(t.clearBackground);
    // Frame 0 collects bits from two ranges: 8 from 0 to 0, and 6 from -2 to 1. Clipping does not
    // make frame 0 a start, so it keeps bit 4 for the predecessor that lies before the track.
    EXPECT_EQ(t.GetFrameFlags(0), 8 | 6);
    EXPECT_EQ(t.GetFrameFlags(1), 4);
    EXPECT_EQ(t.GetFrameFlags(2), 0);
    EXPECT_EQ(t.GetFrameFlags(3), 2);
    EXPECT_EQ(t.GetFrameFlags(4), 6);
    EXPECT_EQ(t.GetFrameFlags(5), 6);
    EXPECT_EQ(t.GetFrameFlags(6), 4);
}

// Controllers that have a bone move to the front in sorted order. The others follow in the order
// they were created, and "joint.none-X" is among them: without a bone, its name and axis do not
// make it sort as a joint.
TEST_F(Controllers, JointControllersSortByBoneAndAxis)
{
    Bone a("a"), b("b"), foldered("c");
    foldered.folder = "arms";
    element.NewUserController("first", CT_FLOAT);
    element.CreateController("joint.c-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &foldered, 'X');
    element.CreateController("joint.b-Y", CT_FLOAT, nullptr, nullptr, nullptr, true, &b, 'Y');
    element.NewUserController("second", CT_FLOAT);
    element.CreateController("joint.a-Z", CT_FLOAT, nullptr, nullptr, nullptr, true, &a, 'Z');
    element.CreateController("joint.a-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &a, 'X');
    element.CreateController("joint.none-X", CT_FLOAT, nullptr, nullptr, nullptr, true, nullptr, 'X');
    // The sort takes the address of the list head because the first node can change: here "first"
    // gives way to "joint.a-X".
    SortJointControllers(&element.controllers);
    std::vector<std::string> order;
    for (Controller* c = element.controllers; c; c = c->Next()) order.push_back(c->fullName);
    // By folder (the empty one first), then bone name, then axis.
    EXPECT_EQ(order, (std::vector<std::string>{"joint.a-X", "joint.a-Z", "joint.b-Y", "joint.c-X", "first",
                                               "second", "joint.none-X"}));
    EXPECT_EQ(element.controllers->track->kind, CK_JOINT_ANGLE);
}

TEST_F(Controllers, BoolSnapshotAndRestoreWithoutCurve)
{
    Controller* c = element.NewChannelController("visibility", false, nullptr, 0);
    c->SetBoolKey(0, 0);
    // The snapshot holds both the current value and the bool curve, so it can rebuild the
    // controller after that has been deleted.
    auto snapshot = element.SaveControllerSnapshot("visibility");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value.type, CT_BOOL);
    EXPECT_EQ(snapshot->value.flag, 0);
    ASSERT_TRUE(snapshot->boolCurve);

    // A channel without controller: its value comes back through the set
    // callback and no controller is left.
    element.scale = 3.0f;
    auto plain = element.SaveControllerSnapshot("scale");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->value.number, 3.0f);
    // A controller and a changed value are put in place so that Restore has both to undo.
    element.NewChannelController("scale", false, nullptr, 0)->track->SetKey(4, 9.0f, true);
    element.scale = 9.0f;
    EXPECT_TRUE(plain->Restore(nullptr, &element, nullptr));
    EXPECT_EQ(element.scale, 3.0f);
    EXPECT_EQ(element.FindController("scale"), nullptr);

    // Restoring the bool snapshot brings its curve back.
    element.DeleteController("visibility");
    // No controller of this name exists at this point, so Restore has to create one. The false key
    // at frame 0 shows that the curve came back with it.
    snapshot->Restore(nullptr, &element, nullptr);
    ASSERT_NE(element.FindController("visibility"), nullptr);
    EXPECT_FALSE(element.FindController("visibility")->track->GetBoolValue(0));
}

// With hasOpenValue set, the snapshot takes openValue as its value. Restoring writes 2.5 to the
// element and puts the flag and value back into the same controller, not a new one.
TEST_F(Controllers, OpenValueOfAFloatSnapshot)
{
    Controller* c = element.NewChannelController("scale", false, nullptr, 0);
    c->hasOpenValue = true;
    c->openValue = 2.5f;
    auto snapshot = c->TakeSnapshot();
    EXPECT_TRUE(snapshot->hasOpenValue);
    EXPECT_EQ(snapshot->value.number, 2.5f);
    c->hasOpenValue = false;
    c->openValue = 0.0f;
    snapshot->Restore(nullptr, &element, nullptr);
    EXPECT_EQ(element.scale, 2.5f);
    ASSERT_EQ(element.FindController("scale"), c);
    EXPECT_TRUE(c->hasOpenValue);
    EXPECT_EQ(c->openValue, 2.5f);
}

// The initial key belongs to frame 0, so a second call overwrites the key there and the count
// stays at one.
TEST_F(Controllers, ASecondInitialKeyReplacesTheFirst)
{
    Controller* c = element.NewChannelController("scale", false, nullptr, 0);
    ChannelValue v;
    v.type = CT_FLOAT;
    v.number = 2.0f;
    c->SetInitialKey(v);
    v.number = 5.0f;
    c->SetInitialKey(v);
    EXPECT_EQ(c->track->CountKeys(), 1);
    EXPECT_EQ(c->track->GetFloatValue(0), 5.0f);
}

TEST_F(Controllers, SelectionAndKeyMarks)
{
    Controller* c = element.NewChannelController("position", false, nullptr, 0);
    c->SetPointKey(0, {});
    c->SetPointKey(5, {1, 0, 0});
    // Knots are indexed by position, not by frame: knot 1 is the key at frame 5.
    c->track->pointCurve->knots[1].selected = true;
    // Select reports whether the state changed, so the repeated call returns false.
    EXPECT_TRUE(c->Select());
    EXPECT_FALSE(c->Select());
    EXPECT_TRUE(c->listNode->selected);
    EXPECT_EQ(c->Deselect(), 3); // itself, one key, its row
    // With the summary track as parent, marking a key frame on this track marks the same frame
    // there too. Both tracks get ten frames so that frame 5 exists in each.
    c->track->parent = element.summaryTrack.get();
    element.summaryTrack->SetLength(10);
    c->track->SetLength(10);
    c->MarkKeyFrame(5);
    EXPECT_TRUE(c->track->IsKeyFrame(5));
    EXPECT_TRUE(element.summaryTrack->IsKeyFrame(5));
}

} // namespace

namespace {

// Records which key dialog a controller opens.
class RecordingKeyDialogs : public ControllerKeyDialogs {
public:
    int32_t Run(const char* templateName, Element*, Scene*, Controller* controller, int32_t frame) override
    {
        opened.push_back(std::string(templateName) + " " + controller->fullName + " " + std::to_string(frame));
        // The nonzero result lets the test tell a dialog that ran from the 0 that EditKey returns
        // without dialogs.
        return 1;
    }
    std::vector<std::string> opened;
};

// The channel type picks the template: position and orientation open the three-component dialog,
// while the float and bool channels share the float one.
TEST_F(Controllers, KeyDialogsByChannelType)
{
    RecordingKeyDialogs dialogs;
    ControllerKeyDialogs* previous = theControllerKeyDialogs.Install(&dialogs);
    for (const char* name : {"position", "scale", "visibility", "orientation"})
        EXPECT_EQ(element.NewChannelController(name, false, nullptr, 0)->EditKey(nullptr, 7), 1);
    // The recorder is a local object, so the earlier handler must be back before the test ends or
    // the global would point to a destroyed object. The last check also depends on this, as it
    // expects no dialogs.
    theControllerKeyDialogs.Install(previous);
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"EditKeyPoint3 position 7", "EditKeyFloat scale 7",
                                                        "EditKeyFloat visibility 7", "EditKeyPoint3 orientation 7"}));
    // Without dialogs nothing opens.
    EXPECT_EQ(element.controllers->EditKey(nullptr, 1), 0);
}

TEST_F(Controllers, JointControllersResortOnlyWhenChanged)
{
    Bone a("a"), b("b");
    TestElement figure("f", ELEMENT_FIGURE);
    figure.CreateController("joint.b-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &b, 'X');
    figure.CreateController("joint.a-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &a, 'X');
    // Creating the controllers may have raised the flag, so it is cleared to present the list as
    // unchanged though it is out of order.
    figure.controllersChanged = false;
    // With true as the last argument the sort respects the flag and leaves "joint.b-X" in front.
    // With false, below, it sorts even though the flag is clear.
    Element::SortJointControllersIfChanged(&figure, nullptr, true);
    EXPECT_EQ(figure.controllers->fullName, "joint.b-X");
    Element::SortJointControllersIfChanged(&figure, nullptr, false);
    EXPECT_EQ(figure.controllers->fullName, "joint.a-X");
    EXPECT_FALSE(figure.controllersChanged);
}

} // namespace
