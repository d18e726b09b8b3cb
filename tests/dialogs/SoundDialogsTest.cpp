// The sound reference and lip-sync dialogs run headless by a script of the
// user's actions, on sounds that sox made: what OK stores, what it refuses,
// and that Cancel binds the reference back to its sound.
#include "DialogScriptFixture.h"
#include "sound/SoundTestSupport.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/SoundWindow.h"
#include "dialogs/SoundDialogs.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/DialogTemplate.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Every test starts from the same scene, laid out so that the fit of a sound can be worked out by
// hand. Frames 0..29 are free before the reference "other" at 30..40, so a one-second sound fits
// there and a two-second one does not. SetUp makes the tone files, turns them into project sounds
// and only then places "other". A test passes the project and scene to a dialog, which runs
// through the queued script before its call returns, and then checks what was stored. The expected
// frame numbers in the tests rest on this layout.
class SoundDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        ASSERT_TRUE(soundtest::HaveSox()) << "sox is missing (scripts/packages.txt)";
        folder = MakeTempFolder();
        // At 24 frames a second "one" covers 24 frames and "two" covers 48. Changing the rate
        // shifts the end frames, clamped starts and overlaps the tests expect.
        project.frameRate = 24;
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
        one = Sound("one", "1");
        two = Sound("two", "2");
        other = new SoundEl("other", 30, 24);
        // There is no sound here to give a length, so the end is set directly. With the start at
        // 30, the last free frame before it is 29.
        other->endFrame = 40;
        scene->AddSoundRef(other);
    }
    void TearDown() override
    {
        // The scene was built on the project, so it goes first, while the project and the sound
        // files still exist.
        scene.reset();
        std::filesystem::remove_all(folder);
        DialogScriptTest::TearDown();
    }
    // Makes a sine tone of the given length in the temporary folder and returns its path. The
    // seconds must be a whole number: sox gets the text as it stands, but stoi would cut "1.5" to
    // 1 and the player would be told 1000 ms for a longer file.
    std::string ToneFile(const char* name, const char* seconds)
    {
        const std::string path = folder + "/" + name + ".wav";
        // EXPECT and not ASSERT, because a fatal gtest check cannot be used in a function that
        // returns a value. The same holds in Sound below.
        EXPECT_TRUE(soundtest::MakeTone(path, "-r 8000 -b 16 -c 1", std::string(seconds) + " sine 440"));
        // The headless player knows a file's length only when told.
        plat::Headless().sound.SetLength(path, std::stoi(seconds) * 1000);
        return path;
    }
    // A project sound of that many seconds.
    SoundObject* Sound(const char* name, const char* seconds)
    {
        auto* sound = new SoundObject(name);
        EXPECT_TRUE(sound->SetFileName(ToneFile(name, seconds).c_str()));
        sound->Close();
        EXPECT_TRUE(project.AddSound(sound));
        return sound;
    }

    std::string folder;
    Project project;
    std::unique_ptr<Scene> scene;
    SoundObject *one = nullptr, *two = nullptr;
    SoundEl* other = nullptr;  // frames 30..40, no sound
};

} // namespace

TEST_F(SoundDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    const std::vector<std::pair<const char*, std::vector<int>>> templates = {
        {"EDITSOUNDREF", {1079, 1000, 1054, 1088, 1002, 1080, 1081, 1082, 1083, 1089, 2, 3}},
        {"EDITPHONEMETRACK", {1079, 1000, 1055, 1001, 1002, 1003, 1004, 1005, 1006, 1088, 2, 3}},
    };
    for (const auto& [name, ids] : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(name);
        // Fatal, since the next line dereferences the template. The ids are checked with EXPECT
        // instead, so one run reports every id missing from a template.
        ASSERT_NE(found, nullptr) << name;
        for (int id : ids) EXPECT_NE(found->Find(id), nullptr) << name << " " << id;
    }
}

// A new reference without a sound: OK refuses until a sound that fits is
// chosen; a start frame past the free range is clamped to the last that fits.
TEST_F(SoundDialogs, SoundReferenceRefusesUntilASoundFits)
{
    SoundEl reference("new", 0, 24);
    // The first three presses of OK are refused and leave the dialog open, which lets one script
    // go through all the refusals. The third shows that " fresh " passes the name check, as the
    // complaint is then about the sound.
    Script({DialogAction::TypeText(1000, "  "), DialogAction::PressButton(1),
            DialogAction::TypeText(1000, "other"), DialogAction::PressButton(1),
            DialogAction::TypeText(1000, " fresh "), DialogAction::PressButton(1),
            DialogAction::Select(1054, 1),  // "two" runs into "other"
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetSelection(1054), -1); }),
            DialogAction::Select(1054, 0),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1081), "24"); }),
            DialogAction::TypeText(1002, "50"), DialogAction::PressButton(1)});
    // Starts as true so that the check below proves the dialog itself writes false on an ordinary
    // OK.
    bool remove = true;
    EXPECT_EQ(RunEditSoundRefDialog(&project, &reference, scene.get(), &remove), DIALOG_OK);
    ExpectScriptDone();
    // "two" would run from frame 0 to 47 and so meets "other" at 30. That message comes from
    // choosing the row, not from OK, and the list is left with no selection.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Bad name", "Name exists", "Please select a sound",
                                                    "New selection \"two\" overlaps sound \"other\" in frame 30"}));
    // The last start that fits is 30 - 24 = 6. Frames 50..73 would be clear of "other" too, but
    // the start is held to the gap before it and does not jump across.
    EXPECT_EQ(Closed(1002), "6");  // 6..29 still ends before "other"
    EXPECT_FALSE(remove);
    EXPECT_STREQ(reference.GetName(), "fresh");
    EXPECT_EQ(reference.sound, one);
    EXPECT_EQ(reference.startFrame, 6);
    EXPECT_EQ(reference.endFrame, 29);
    EXPECT_TRUE(scene->soundtrackDirty);
}

TEST_F(SoundDialogs, SoundReferenceCancelAndDelete)
{
    SoundEl* reference = new SoundEl("r", 0, 24);
    reference->SetSound(one);
    scene->AddSoundRef(reference);
    Script({DialogAction::Select(1054, 1), DialogAction::TypeText(1000, "renamed"), DialogAction::PressButton(2)});
    bool remove = false;
    EXPECT_EQ(RunEditSoundRefDialog(&project, reference, scene.get(), &remove), DIALOG_CANCEL);
    // The text follows from the format ToneFile asks of sox, 16 bits and one channel.
    EXPECT_EQ(Opened(1083), "16 bit mono");
    EXPECT_EQ(reference->sound, one);
    // 0 + 24 - 1: the end frame is the last one covered, not the one after it.
    EXPECT_EQ(reference->endFrame, 23);
    EXPECT_STREQ(reference->GetName(), "r");

    Answer(1);
    // Deleting ends the dialog with OK and is only reported through remove. The reference is still
    // there with its sound afterwards, so taking it out of the scene is left to the caller.
    Script({DialogAction::PressButton(1089)});
    EXPECT_EQ(RunEditSoundRefDialog(&project, reference, scene.get(), &remove), DIALOG_OK);
    EXPECT_TRUE(remove);
    EXPECT_EQ(reference->sound, one);
}

// A loaded sound that would overlap stays in the project; the reference
// keeps its sound.
TEST_F(SoundDialogs, LoadedSoundThatOverlapsStaysInTheProject)
{
    SoundEl* reference = new SoundEl("r", 0, 24);
    reference->SetSound(one);
    scene->AddSoundRef(reference);
    // The file is queued before the run because button 1088 asks for one while the dialog is open.
    // Three seconds make 72 frames, 0..71 from the reference's start, which run over "other" at
    // 30.
    plat::Headless().QueuePick(ToneFile("long", "3"));
    Script({DialogAction::PressButton(1088),
            DialogAction::Run([&](plat::Dialog& d) {
                // The loaded sound joins "one" and "two" in the list although the reference cannot
                // take it, and the selection must be back on "one".
                EXPECT_EQ(d.RowCount(1054), 3);
                std::string text;
                d.GetRow(1054, d.GetSelection(1054), &text);
                EXPECT_EQ(text, "one");
            }),
            DialogAction::PressButton(1)});
    bool remove = false;
    EXPECT_EQ(RunEditSoundRefDialog(&project, reference, scene.get(), &remove), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"New sound \"long\" overlaps sound starting in frame 30"});
    EXPECT_NE(project.sounds.Find("long"), nullptr);
    EXPECT_EQ(reference->sound, one);
}

// Each refusal of the sound reference's OK, in the order they are read,
// with its message and the control that then has the focus.
TEST_F(SoundDialogs, SoundReferenceChecksFocusTheirControl)
{
    using A = DialogAction;
    // The cases build on each other: a later one types a valid name to get past the earlier
    // checks. "frame unreadable" has no sound chosen either, so its message also shows that the
    // frame is read before the sound.
    const struct {
        const char* what;
        std::vector<DialogAction> actions;
        const char* message;
        int focused;
    } cases[] = {
        {"blank name", {A::TypeText(1000, "   ")}, "Bad name", 1000},
        {"taken name", {A::TypeText(1000, "other")}, "Name exists", 1000},
        {"frame unreadable", {A::TypeText(1000, "fresh"), A::TypeText(1002, "x")}, "Bad number", 1002},
        {"no sound chosen", {A::TypeText(1000, "fresh")}, "Please select a sound", 1054},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoundEl reference("voice", 0, 24);
        int focused = 0;
        std::string frameShown;
        // Focus and frame text are read while the dialog is still open after the refusal. The last
        // press of Cancel then closes it, as a refused OK does not.
        Script(c.actions + std::vector<DialogAction>{A::PressButton(1), While([&] {
                                                         focused = FocusedId();
                                                         frameShown = plat::RunningDialogs().back()->GetText(1002);
                                                     }),
                                                     A::PressButton(2)});
        bool remove = false;
        // The boxes add up over the loop, so each case compares with the count before its own run.
        const size_t boxes = Boxes().size();
        EXPECT_EQ(RunEditSoundRefDialog(&project, &reference, scene.get(), &remove), DIALOG_CANCEL);
        ExpectScriptDone();
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, c.message);
        EXPECT_EQ(focused, c.focused);
        // This matters most for the typed "x", which must have been replaced by the start frame
        // the reference still holds.
        EXPECT_EQ(frameShown, "0") << "the held start frame is shown again";
        EXPECT_STREQ(reference.GetName(), "voice");
    }
}

namespace {

// An object element with the morph targets "a" and "smile" and a lip-sync track.
class PhonemeDialogs : public SoundDialogs {
protected:
    void SetUp() override
    {
        // The base comes first because it creates the scene that the element is added to.
        SoundDialogs::SetUp();
        face = new Object("face");
        // In the dialog's list 1055 the blank row is 0, "a" is 1 and "smile" is 2; the scripts
        // select by these numbers.
        face->AddMorphTarget(new MorphTarget("a"));
        face->AddMorphTarget(new MorphTarget("smile"));
        project.objects.Insert(face);
        element = scene->AddObjectElement(face);
        element->hasPhonemeTrack = true;
        scene->AddPhonemeTrack(element);
    }
    // Walks the track from its first phoneme and does not sort, so a phoneme linked in the wrong
    // place shows up in the result.
    std::vector<int32_t> Frames()
    {
        std::vector<int32_t> frames;
        for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) frames.push_back(r->frame);
        return frames;
    }

    Object* face = nullptr;
    EObject* element = nullptr;
};

} // namespace

// A one-letter name is listed with a blank before it and stored without;
// a length, lead or tail below 1 is stored as 1.
TEST_F(PhonemeDialogs, NewPhonemeTakesTheMorphRowAndLimitsItsFrames)
{
    std::vector<std::string> rows;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                for (int r = 0; r < d.RowCount(1055); r++) {
                    std::string text;
                    d.GetRow(1055, r, &text);
                    rows.push_back(text);
                }
                EXPECT_FALSE(d.IsEnabled(1002));  // the blank row: no phoneme
            }),
            DialogAction::Select(1055, 1),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1002), "1"); }),
            DialogAction::TypeText(1003, "abc"), DialogAction::PressButton(1),
            DialogAction::TypeText(1003, "0.5"), DialogAction::TypeText(1002, "0"),
            DialogAction::TypeText(1004, "-3"), DialogAction::PressButton(1)});
    // Null asks for a new phoneme, at the frame given as the last argument. On OK the dialog hands
    // it back here, already in the element's track.
    PhonemeRef* made = nullptr;
    EXPECT_EQ(RunEditPhonemeTrackDialog(&project, scene.get(), element, &made, 10), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{" ", " a", "smile"}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"value: bad number"});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(element->phonemes.First(), made);
    EXPECT_STREQ(made->GetName(), "a");
    EXPECT_EQ(made->frame, 10);
    EXPECT_EQ(made->length, 1);
    EXPECT_EQ(made->lead, 1);
    // No tail was typed, so this is the value the dialog offered; the typed length 0 and lead -3
    // both became 1.
    EXPECT_EQ(made->tail, 2);
    EXPECT_FLOAT_EQ(made->value, 0.5f);
}

// Each refusal of the phoneme's OK, in the order the fields are read, with
// its message and the field that then has the focus; nothing is stored.
TEST_F(PhonemeDialogs, PhonemeChecksFocusTheirField)
{
    using A = DialogAction;
    const struct {
        int field;
        const char* message;
    } cases[] = {
        {1001, "frame: bad number"}, {1002, "length: bad number"},  {1003, "value: bad number"},
        {1006, "end value: bad number"}, {1004, "lead: bad number"}, {1005, "tail: bad number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        int focused = 0;
        // A morph row is chosen first, since on the blank row the length field is disabled. The
        // other fields keep what the dialog filled in, so only the typed one can be refused.
        Script({A::Select(1055, 2), A::TypeText(c.field, "x"), A::PressButton(1), While([&] { focused = FocusedId(); }),
                A::PressButton(2)});
        PhonemeRef* made = nullptr;
        const size_t boxes = Boxes().size();
        EXPECT_EQ(RunEditPhonemeTrackDialog(&project, scene.get(), element, &made, 10), DIALOG_CANCEL);
        ExpectScriptDone();
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, c.message);
        EXPECT_EQ(focused, c.field);
        EXPECT_EQ(made, nullptr);
        // An empty track also means the next case again starts without a phoneme.
        EXPECT_EQ(element->phonemes.First(), nullptr);
    }
    // The track dialog's one check: OK without an element chosen.
    int focused = 0;
    Script({A::PressButton(1), While([&] { focused = FocusedId(); }), A::PressButton(2)});
    EXPECT_EQ(RunEditAddPhonemeTrackDialog(&project, scene.get(), nullptr), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Boxes().back().text, "Please select a sound");
    EXPECT_EQ(focused, 1054);
}

// Moving a phoneme keeps the track in frame order; the blank row deletes it;
// Cancel changes nothing.
TEST_F(PhonemeDialogs, EditedPhonemeMovesInOrderAndTheBlankRowDeletesIt)
{
    for (int32_t frame : {10, 20}) {
        auto* r = new PhonemeRef("smile", frame, 4);
        element->phonemes.InsertSorted(r);
        r->BindElement(element);
    }
    PhonemeRef* first = element->phonemes.First();
    // No row is selected, so the dialog has to open on the phoneme's own morph: OK on the blank
    // row would delete it.
    Script({DialogAction::TypeText(1001, "30"), DialogAction::PressButton(1)});
    PhonemeRef* edited = first;
    EXPECT_EQ(RunEditPhonemeTrackDialog(&project, scene.get(), element, &edited, 10), DIALOG_OK);
    // The same phoneme is moved, not replaced by a new one. Going from 10 to 30 takes it past the
    // one at 20, so it is now last.
    EXPECT_EQ(edited, first);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{20, 30}));

    Script({DialogAction::TypeText(1001, "50"), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditPhonemeTrackDialog(&project, scene.get(), element, &edited, 30), DIALOG_CANCEL);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{20, 30}));

    Script({DialogAction::Select(1055, 0), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditPhonemeTrackDialog(&project, scene.get(), element, &edited, 30), DIALOG_OK);
    // The caller's pointer is cleared with the deletion. The local first pointed to the same
    // phoneme and must not be used from here on.
    EXPECT_EQ(edited, nullptr);
    EXPECT_EQ(Frames(), (std::vector<int32_t>{20}));
}

// The sound window opens these dialogs once they are installed.
TEST_F(PhonemeDialogs, SoundWindowSeamOpensThePhonemeDialog)
{
    InstallSoundDialogs();
    Script({DialogAction::Select(1055, 2), DialogAction::PressButton(1)});
    EXPECT_EQ(theSoundWindowDialogs->EditPhonemeTrack(scene.get(), element, 12), DIALOG_OK);
    // The installed dialogs are global and would outlast this test. They are taken out before the
    // ASSERT below, which could otherwise leave the test with them still in place.
    theSoundWindowDialogs.Install(nullptr);
    ASSERT_NE(element->FindPhonemeRefAt(12), nullptr);
    EXPECT_STREQ(element->FindPhonemeRefAt(12)->GetName(), "smile");
}
