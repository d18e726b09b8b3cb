// The scene's keying of element channels and its key clipboard: keys made
// with their controller, undo records, pasting curves and phoneme
// references, and the sequence ranges a paste would overlap.
#include "CurveTestSupport.h"
#include "TestElement.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Drives a Scene holding one element, "box", and reads the outcome back from that element: key
// frames on a controller's curve, evaluated values, sequence ranges and phonemes. The current
// frame is the state the tests steer by, since a paste lands there. Undo is reached in two ways:
// the keying calls take an UndoList as an argument, while pasting and conflict removal use the
// scene's own undoList with undoEnabled set. In both, the recorded calls stand between Begin and
// End. Answers to message boxes are queued before the call that asks, and the texts are read
// afterwards.
void ApplyIK(Element*, void*, TrackVariable*, int32_t) {}
// Fills in the type alone; the coordinates stay as the caller passed them, so a test can't rely on
// the old value keyed for this channel.
void GetIK(Element*, void*, ChannelValue* v) { v->type = CT_POINT3; }
void SetIK(Element*, void*, const ChannelValue&) {}

// An element with an IK position channel and sequence references that it
// keeps as the ranges of its controllers: a reference is a (channel, range)
// pair and goes with its range.
class KeyedElement : public TestElement {
public:
    explicit KeyedElement(const char* name) : TestElement(name) {}

    // A null name counts as not IK, so the lookups below hand it on to Element.
    bool IsIK(const char* n) const { return n && std::strcmp(n, "ikpos.hand") == 0; }
    // The type pointer may be null here, while the three lookups below write through it unchecked.
    bool FindChannel(const char* n, int32_t* type) override
    {
        if (!IsIK(n)) return Element::FindChannel(n, type);
        if (type) *type = CT_POINT3;
        return true;
    }
    bool GetChannelApplier(const char* n, int32_t* type, ChannelApply* out) override
    {
        if (!IsIK(n)) return Element::GetChannelApplier(n, type, out);
        *type = CT_POINT3, *out = ApplyIK;
        return true;
    }
    bool GetChannelGetter(const char* n, int32_t* type, ChannelGet* out) override
    {
        if (!IsIK(n)) return Element::GetChannelGetter(n, type, out);
        *type = CT_POINT3, *out = GetIK;
        return true;
    }
    bool GetChannelSetter(const char* n, int32_t* type, ChannelSet* out) override
    {
        if (!IsIK(n)) return Element::GetChannelSetter(n, type, out);
        *type = CT_POINT3, *out = SetIK;
        return true;
    }
    // The reference handed out is the address of the range inside the controller's list, so it
    // holds only until that list changes. Both ends are inclusive: 2..6 meets 5..9 because 2 <= 9
    // and 6 >= 5, while 40..50 fails on 40 <= 9. Of several overlapping ranges the first in list
    // order is returned, so finding them all means removing one and asking again.
    void* FindSequenceReferenceAt(const char* channel, int32_t first, int32_t last) override
    {
        Controller* c = FindController(channel);
        if (!c) return nullptr;
        for (SequenceRange& r : c->sequenceRanges)
            if (r.start <= last && r.end >= first) return &r;
        return nullptr;
    }
    // The address alone identifies the range, so all controllers are searched without knowing the
    // channel.
    void RemoveSequenceReference(void* reference, bool) override
    {
        for (Controller* c = controllers; c; c = c->Next())
            std::erase_if(c->sequenceRanges, [&](const SequenceRange& r) { return &r == reference; });
        removed++;
    }

    // Counts the calls to RemoveSequenceReference, whether or not a range matched.
    int32_t removed = 0;
};

class SceneKeysTest : public HeadlessTest {
protected:
    // The window hooks go in before the scene is built, so they are there for whatever the scene
    // asks of them. The element is never deleted by the fixture; its raw pointer is for use while
    // the scene lives.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        theSceneWindows.Install(&windows);
        scene = std::make_unique<Scene>(nullptr, "s");
        element = new KeyedElement("box");
        scene->AddElement(element);
    }
    // Runs in the reverse order of SetUp: the scene dies while the hooks are still installed, and
    // they are cleared before the windows member they point to is destroyed.
    void TearDown() override
    {
        scene.reset();
        theSceneWindows.Install(nullptr);
        HeadlessTest::TearDown();
    }
    // A clipboard holding one float track of the element's "scale" keyed at
    // 0 and 4 (span 5).
    void CopyScaleKeys(KeyframeClipboard& clipboard)
    {
        auto curve = std::make_unique<Bezier>();
        curve->SetKey(0, {2.0f, 0.0f, 0.0f}, true);
        curve->SetKey(4, {3.0f, 0.0f, 0.0f}, true);
        clipboard.AddTrack(std::move(curve), CT_FLOAT, "box", "scale", 0);
        // The span counts both end frames: 0 to 4 is 5.
        clipboard.span = 5;
    }

    SceneWindows windows;
    std::unique_ptr<Scene> scene;
    KeyedElement* element;
};

TEST_F(SceneKeysTest, KeyingMakesTheControllerWithTheOldValueAtFrameZero)
{
    // Set without a key, this is the old value that keying has to save at frame 0.
    element->SetPositionValue({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(scene->KeyPoint3Channel(nullptr, element, "position", {5.0f, 0.0f, 0.0f}, 10, nullptr));
    Controller* c = element->FindController("position");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->selected);
    EXPECT_TRUE(c->listNode->selected);
    EXPECT_EQ(KeyFrames(c->track->curve), (std::vector<int32_t>{0, 10}));
    c->track->Recompute();
    EXPECT_EQ(c->track->GetPointValue(0), (Point3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(c->track->GetPointValue(10), (Point3{5.0f, 0.0f, 0.0f}));

    // At frame 0 the new value replaces the old one's key.
    EXPECT_TRUE(scene->KeyBoolChannel(nullptr, element, "visibility", 0, 0, nullptr));
    Controller* v = element->FindController("visibility");
    ASSERT_NE(v, nullptr);
    // Had the old value been keyed after the new one, the single key would read true below.
    EXPECT_EQ(KeyFrames(v->track->curve), (std::vector<int32_t>{0}));
    EXPECT_FALSE(v->track->GetBoolValue(0));

    // A negative frame is the current one; a channel the element lacks keys nothing.
    scene->SetCurrentFrame(7, 2, false);
    EXPECT_TRUE(scene->KeyRotationChannel(nullptr, element, "orientation", -1, Quaternion()));
    // This controller is new as well, so the key at 7 comes with one at 0.
    EXPECT_EQ(KeyFrames(element->FindController("orientation")->track->curve), (std::vector<int32_t>{0, 7}));
    EXPECT_FALSE(scene->KeyPoint3Channel(nullptr, element, "nosuch", {}, 3, nullptr));
    EXPECT_EQ(element->FindController("nosuch"), nullptr);
}

TEST_F(SceneKeysTest, TheFieldOfViewIsKeyedAtTheCurrentFrame)
{
    auto* camera = new Camera;
    scene->AddElement(camera);
    scene->SetCurrentFrame(7, 2, false);
    // No frame is passed: the key goes to the current frame, 7, and the new controller gets its
    // key at 0 besides.
    EXPECT_TRUE(scene->KeyFieldOfView(nullptr, camera, 30.0f));
    Controller* c = camera->FindController("fov");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(KeyFrames(c->track->curve), (std::vector<int32_t>{0, 7}));
    c->track->Recompute();
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(7), 30.0f);
}

TEST_F(SceneKeysTest, EachKeyingIsOneRecordThatUndoTakesBack)
{
    UndoList undo;
    undo.Begin("key");
    scene->KeyPoint3Channel(&undo, element, "position", {5.0f, 0.0f, 0.0f}, 10, nullptr);
    // The record is read before End, while it is still the list's current one.
    EXPECT_EQ(std::string(undo.current->GetName()), "Edit Controller");
    undo.End();
    undo.Begin("key");
    scene->KeyPoint3Channel(&undo, element, "position", {6.0f, 0.0f, 0.0f}, 20, nullptr);
    undo.End();

    // Takes back the key at 20 alone, since the second keying found the controller already there.
    undo.Undo(nullptr);
    EXPECT_EQ(KeyFrames(element->FindController("position")->track->curve), (std::vector<int32_t>{0, 10}));
    // The first keying made the controller and two keys in one record, so a single step removes
    // them all.
    undo.Undo(nullptr);
    EXPECT_EQ(element->FindController("position"), nullptr);
    undo.Redo(nullptr);
    // The controller is looked up again after each step, because undo may have removed the one
    // found earlier.
    ASSERT_NE(element->FindController("position"), nullptr);
    EXPECT_EQ(KeyFrames(element->FindController("position")->track->curve), (std::vector<int32_t>{0, 10}));
}

TEST_F(SceneKeysTest, AnIKPositionCurveFlattensNearEqualValues)
{
    // Both channels get the same value at the same frame, so the channel is what makes the flatten
    // flags differ.
    scene->KeyPoint3Channel(nullptr, element, "ikpos.hand", {1.0f, 0.0f, 0.0f}, 5, nullptr);
    scene->KeyPoint3Channel(nullptr, element, "position", {1.0f, 0.0f, 0.0f}, 5, nullptr);
    EXPECT_TRUE(element->FindController("ikpos.hand")->track->curve->flatten);
    EXPECT_FALSE(element->FindController("position")->track->curve->flatten);
}

TEST_F(SceneKeysTest, CopiedKeysPasteAtTheCurrentFrameCutAtTheLastFrame)
{
    element->SetScaleKeyed(0, 1.0f);
    element->FindController("scale")->track->SetKey(3, 4.0f, true);
    // CopyKeys is given nothing but the clipboard: what to copy comes from the selected controller
    // and the selected frame range.
    element->FindController("scale")->selected = true;
    scene->SetSelectedFrameRange(0, 3);
    KeyframeClipboard clipboard;
    scene->CopyKeys(&clipboard);
    ASSERT_EQ(clipboard.trackCount, 1);
    EXPECT_EQ(clipboard.elementNames[0], "box");
    EXPECT_EQ(clipboard.channelNames[0], "scale");
    EXPECT_EQ(clipboard.axisLetters[0], 0);
    EXPECT_EQ(clipboard.span, 4);

    // 72 frames: at 70 the key at 3 would land on 73.
    scene->SetCurrentFrame(70, 2, false);
    // The key at 0 lands on 70. The last frame is 71, so the one for 73 is dropped, and the keys
    // at 0 and 3 lie outside the pasted stretch and stay.
    scene->PasteKeys(&clipboard);
    EXPECT_EQ(KeyFrames(element->FindController("scale")->track->curve), (std::vector<int32_t>{0, 3, 70}));

    // A track with an axis letter (copied from a sequence) or of another
    // type lands nowhere.
    KeyframeClipboard joints;
    auto curve = std::make_unique<Bezier>();
    curve->SetKey(0, {9.0f, 0.0f, 0.0f}, true);
    joints.AddTrack(std::move(curve), CT_FLOAT, "box", "scale", 'X');
    joints.AddTrack(std::make_unique<BezierB>(), CT_BOOL, "box", "scale", 0);
    joints.span = 1;
    // Frame 10 holds no key yet, so a track wrongly accepted would show up as a key there.
    scene->SetCurrentFrame(10, 2, false);
    scene->PasteKeys(&joints);
    EXPECT_EQ(KeyFrames(element->FindController("scale")->track->curve), (std::vector<int32_t>{0, 3, 70}));
}

TEST_F(SceneKeysTest, PastedPhonemesAreRefusedBeforeFrameZeroAndAskOnOverlap)
{
    element->NewUserController("morph.aa", CT_FLOAT);
    auto copyPhoneme = [&](KeyframeClipboard& clipboard, int32_t frame) {
        auto* r = new PhonemeRef("aa", frame, 4);
        r->element = element;
        clipboard.AddEntries(r);
    };
    KeyframeClipboard early;
    // Copied at frame 0, the phoneme lands exactly on the current frame in each paste below.
    copyPhoneme(early, 0);
    scene->SetCurrentFrame(1, 2, false);
    scene->PasteKeys(&early);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Phoneme \"aa\" in frame 1 extends before frame 0; skipped.");
    EXPECT_EQ(element->phonemes.First(), nullptr);

    scene->SetCurrentFrame(10, 2, false);
    // The refused paste left the clipboard's entry in place, so the same clipboard serves again.
    scene->PasteKeys(&early);
    ASSERT_NE(element->phonemes.First(), nullptr);
    EXPECT_EQ(element->phonemes.First()->frame, 10);
    EXPECT_EQ(element->phonemes.First()->element, element);

    // Overlapping the one at 10: No drops the copy, Yes replaces.
    scene->SetCurrentFrame(12, 2, false);
    // The answer has to be queued first, because the question comes up inside PasteKeys.
    Answer(plat::IDNO);
    scene->PasteKeys(&early);
    EXPECT_EQ(Boxes().back().text,
              "Phoneme \"aa\" in frame 12 conflicts with existing phoneme(s)\nDelete existing phoneme(s)?");
    EXPECT_EQ(element->phonemes.First()->frame, 10);
    EXPECT_EQ(element->phonemes.First()->Next(), nullptr);
    // Yes replaces it, in one step that Undo takes back whole.
    scene->undoEnabled = true;
    // PasteKeys takes no undo list, so the record goes to the scene's own.
    scene->undoList = std::make_unique<UndoList>();
    scene->undoList->Begin("paste");
    Answer(plat::IDYES);
    scene->PasteKeys(&early);
    scene->undoList->End();
    ASSERT_NE(element->phonemes.First(), nullptr);
    EXPECT_EQ(element->phonemes.First()->frame, 12);
    EXPECT_EQ(element->phonemes.First()->Next(), nullptr);
    ASSERT_TRUE(scene->undoList->Undo(nullptr));
    ASSERT_NE(element->phonemes.First(), nullptr);
    EXPECT_EQ(element->phonemes.First()->frame, 10);
    EXPECT_EQ(element->phonemes.First()->Next(), nullptr);
}

TEST_F(SceneKeysTest, ConflictsCountEachChannelOnceAndRemoveItsReferences)
{
    element->SetScaleKeyed(0, 1.0f);
    Controller* c = element->FindController("scale");
    c->AddSequenceRange(2, 6);
    c->AddSequenceRange(8, 12);
    c->AddSequenceRange(40, 50);
    KeyframeClipboard clipboard;
    CopyScaleKeys(clipboard);
    CopyScaleKeys(clipboard);  // the same channel twice counts twice, each once
    scene->SetCurrentFrame(5, 2, false);  // pastes over 5..9
    // With false it only counts. Two of the ranges overlap 5..9, yet each track adds one, giving 2
    // for the two tracks.
    EXPECT_EQ(scene->CountPasteConflicts(&clipboard, false), 2);
    EXPECT_EQ(c->sequenceRanges.size(), 3u);

    scene->undoEnabled = true;
    scene->undoList = std::make_unique<UndoList>();
    scene->undoList->Begin("paste");
    // With true the first track removes both 2..6 and 8..12, so the second track finds nothing
    // left and the count falls to 1.
    EXPECT_EQ(scene->CountPasteConflicts(&clipboard, true), 1);
    ASSERT_EQ(c->sequenceRanges.size(), 1u);
    EXPECT_EQ(c->sequenceRanges[0].start, 40);
    EXPECT_EQ(element->removed, 2);
    EXPECT_EQ(std::string(scene->undoList->current->GetName()), "Edit Element");
    scene->undoList->End();
}

} // namespace
