// A scene's sound references and lip-sync tracks, their undo records, and the
// merged soundtrack as sox reads it.
#include "sound/SoundTestSupport.h"

#include "anim/scene/Scene.h"
#include "anim/scene/SoundTrackView.h"
#include "anim/scene/UndoSound.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/sound/SoundObject.h"
#include "foundation/OSLayer.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"

#include <cstring>
#include <sys/stat.h>

using namespace soundtest;

namespace {

// Stands in for the sound window. It answers the scene's questions from plain fields and keeps
// what the scene sends it, so a test sets scene and shown beforehand and reads the lists and
// button states afterwards.
class RecordingSoundView : public SoundTrackView {
public:
    const Scene* ShownScene() override { return scene; }
    void SetSoundList(SoundList* list) override { sounds = list; }
    void SetLipSyncList(SimpleList* list) override { lipSync = list; }
    int32_t ShownTrack() override { return shown; }
    // Two buttons share this call. A command other than the previous-track one is stored in next,
    // so an unexpected command would show up there.
    void SetButtonState(int32_t command, int32_t state) override
    {
        (command == CMD_PREVIOUS_LIPSYNC_TRACK ? previous : next) = state;
    }
    const Scene* scene = nullptr;
    SoundList* sounds = nullptr;
    SimpleList* lipSync = nullptr;
    // The buttons start at -1, which is neither of the states 0 and 2 the tests expect, so a
    // button that was never set cannot pass for one that was.
    int32_t shown = 0, previous = -1, next = -1;
};

} // namespace

// Gives each test a project, a scene named "s" made with that project, and a recording view
// installed as the sound window. The helpers below add references and sounds to them. The view is
// installed before the scene exists and uninstalled after it is gone.
class SceneSound : public SoundFiles {
protected:
    void SetUp() override
    {
        SoundFiles::SetUp();
        InstallAnimationDocuments();
        theSoundTrackView.Install(&view);
        project = std::make_unique<Project>();
        scene = std::make_unique<Scene>(project.get(), "s");
        view.scene = scene.get();
    }
    void TearDown() override
    {
        // The scene was made with a plain pointer to the project, so it has to go first.
        scene.reset();
        project.reset();
        theSoundTrackView.Install(nullptr);
        SoundFiles::TearDown();
    }
    // A reference of start..end that no sound backs.
    SoundEl* Reference(const char* name, int32_t start, int32_t end)
    {
        auto* r = new SoundEl(name, start, 24);
        // The end frame is inclusive: 10 to 19 is ten frames. It is set by hand because there is
        // no sound to take a length from.
        r->endFrame = end;
        scene->AddSoundRef(r);
        return r;
    }
    // A sound of the project playing the file made by sox.
    SoundObject* ProjectSound(const char* name, const std::string& path)
    {
        // The file name is set before the sound joins the project, because joining may bind it at
        // once to references that wait for its name. The checks are EXPECT, as ASSERT cannot be
        // used in a function that returns a value.
        auto* sound = new SoundObject(name);
        EXPECT_TRUE(sound->SetFileName(path.c_str()));
        sound->Close();
        EXPECT_TRUE(project->AddSound(sound));
        return sound;
    }
    void UseFormat(int32_t rate, int32_t channels, int32_t bits, int32_t frameRate)
    {
        // The frame rate belongs with the sound format here, since the two together decide how
        // many samples a frame gets.
        project->sampleRate = rate, project->channels = channels, project->bitsPerSample = bits;
        project->frameRate = frameRate;
    }
    std::vector<std::string> Order()
    {
        std::vector<std::string> names;
        for (SoundEl* r = scene->soundList.First(); r; r = SoundList::Next(r)) names.push_back(r->GetName());
        return names;
    }

    // Members are destroyed in reverse order, so the scene would still go before the project, and
    // both before the view, if a test left them to the destructor.
    RecordingSoundView view;
    std::unique_ptr<Project> project;
    std::unique_ptr<Scene> scene;
};

// Checks the place a new reference gets in the list, then the range of start frames it may move in
// without touching its neighbours.
TEST_F(SceneSound, ReferencesStayInOrderAndApart)
{
    scene->SetFrameCount(100);
    SoundEl* a = Reference("a", 10, 19);
    Reference("c", 60, 69);
    // Cleared after the first adds, so that the check below proves the later ones raise it again.
    scene->soundtrackDirty = false;
    SoundEl* b = Reference("b", 30, 39);
    // An equal start goes after the one already there.
    Reference("a2", 10, 12);
    EXPECT_TRUE(scene->soundtrackDirty);
    EXPECT_EQ(Order(), (std::vector<std::string>{"a", "a2", "b", "c"}));

    int32_t first = -1, last = -1;
    // With a2 gone, a (10 to 19) is the reference just before b.
    scene->RemoveSoundRef(scene->soundList.Find("a2"));
    scene->GetSoundRefRange(b, &first, &last);
    EXPECT_EQ(first, 20);       // after a's last frame
    EXPECT_EQ(last, 60 - 10);   // c's start minus b's length
    scene->GetSoundRefRange(a, &first, &last);
    // Nothing stands before a, so its range starts at 0. The upper limit is b's start minus a's
    // length: 30 - 10 = 20.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(scene->FindOverlappingSoundRef(b), nullptr);
    // d covers 35 to 40 and b covers 30 to 39, so they share frames 35 to 39.
    SoundEl* d = Reference("d", 35, 40);
    EXPECT_EQ(scene->FindOverlappingSoundRef(d), b);
    // An overlapping neighbour does not hold b back.
    scene->GetSoundRefRange(b, &first, &last);
    // d starts inside b, so it is passed over as a limit and c still gives the upper one: 60 - 10
    // = 50.
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 50);
}

// Tracks are counted from 1 here. A button gets state 2 when there is no track in its direction
// and 0 when there is one.
TEST_F(SceneSound, PhonemeTracksListEachElementOnceAndSetTheButtons)
{
    auto* e1 = new Target;
    e1->SetName("face");
    auto* e2 = new Target;
    e2->SetName("jaw");
    scene->AddElement(e1);
    scene->AddElement(e2);
    EXPECT_TRUE(scene->AddPhonemeTrack(e1));
    EXPECT_EQ(view.lipSync, &scene->lipSyncList);
    EXPECT_EQ(view.previous, 2);
    // A second track for the same element is refused and the list keeps its single entry.
    EXPECT_FALSE(scene->AddPhonemeTrack(e1));
    EXPECT_EQ(scene->CountLipSyncEntries(), 1);
    view.shown = 1;
    EXPECT_TRUE(scene->AddPhonemeTrack(e2));
    // Track 1 of 2 is shown: nothing before it, one after it.
    EXPECT_EQ(view.previous, 2);
    EXPECT_EQ(view.next, 0);
    view.shown = 2;
    // Changing the shown track tells the scene nothing, so the buttons are worked out again only
    // by this call.
    scene->UpdateSoundWindow();
    EXPECT_EQ(view.previous, 0);
    EXPECT_EQ(view.next, 2);
    scene->RemovePhonemeTrack("face");
    EXPECT_EQ(scene->CountLipSyncEntries(), 1);
    EXPECT_EQ(scene->FindLipSyncEntry(e2)->elementName, "jaw");
}

// An element leaving the scene leaves no entry pointing at it: deleted for
// good the entry goes, deleted with undo it waits and binds again by name.
TEST_F(SceneSound, DeletedElementsLeaveNoLipSyncEntryBehind)
{
    // Both ways of deleting run on a scene of their own, so entries and history from the first
    // pass cannot reach the second.
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "with undo" : "without undo");
        scene = std::make_unique<Scene>(project.get(), "s");
        auto* face = new Target;
        face->SetName("face");
        scene->AddElement(face);
        ASSERT_TRUE(scene->AddPhonemeTrack(face));
        if (recording) {
            // The deletion is recorded only with undo enabled and a list that has an open step.
            // The step opened here is closed by End after the deletion.
            scene->undoEnabled = true;
            scene->undoList = std::make_unique<UndoList>();
            scene->undoList->Begin("delete");
        }
        ASSERT_TRUE(scene->DeleteElement(face));
        if (!recording) {
            EXPECT_EQ(scene->CountLipSyncEntries(), 0);
            continue;
        }
        scene->undoList->End();
        ASSERT_EQ(scene->CountLipSyncEntries(), 1);
        // The entry outlives the deletion, but its pointer is cleared at once. Code that walks the
        // list must therefore expect entries with a null element.
        EXPECT_EQ(static_cast<LipSyncEl*>(scene->lipSyncList.first)->element, nullptr);
        scene->BindPhonemeRefs();  // nothing to reach
        ASSERT_TRUE(scene->undoList->Undo(project.get()));
        // The lookup uses the original pointer: undo puts the same element back into the scene,
        // and the entry points to it again.
        EXPECT_EQ(scene->FindLipSyncEntry(face)->elementName, "face");
        // The element has to be out of the scene again, held by the history alone, before clearing
        // the history can destroy it.
        ASSERT_TRUE(scene->undoList->Redo(project.get()));
        // The history forgets the deletion: the element is destroyed.
        scene->undoList->Clear();
        EXPECT_EQ(scene->CountLipSyncEntries(), 0);
    }
}

// The record takes the state before the edit when it is constructed and the state after it in
// CaptureAfter, so the changes must come between the two.
TEST_F(SceneSound, UndoingALengthEditRestoresTheEnd)
{
    project->frameRate = 25;
    SoundEl* r = Reference("r", 10, 10);
    r->frameRate = 25;
    r->length = 1000;
    // At 25 frames a second, 1000 ms is 25 frames: 10 + 25 - 1 = 34. The edit to 2000 ms gives 10
    // + 50 - 1 = 59, and moving the start by two frames makes it 12 to 61.
    r->endFrame = 34;
    UndoEditSoundRef record(scene.get(), r);
    r->length = 2000;
    r->endFrame = 59;
    r->startFrame = 12, r->endFrame = 61;
    record.CaptureAfter(r);
    EXPECT_STREQ(record.GetName(), "Edit Sound Reference");
    // Cleared so that the check after Undo shows that undoing marks the soundtrack for rebuilding.
    scene->soundtrackDirty = false;
    record.Undo(project.get());
    EXPECT_EQ(r->startFrame, 10);
    EXPECT_EQ(r->length, 1000);
    EXPECT_EQ(r->endFrame, 34);
    EXPECT_TRUE(scene->soundtrackDirty);
    record.Redo(project.get());
    EXPECT_EQ(r->startFrame, 12);
    EXPECT_EQ(r->endFrame, 61);

    // A deletion undone makes the reference again, with its sound's name.
    r->SetSoundName("voice");
    UndoEditSoundRef deletion(scene.get(), r);
    scene->RemoveSoundRef(r);
    // Null as the state after the edit turns the record into a deletion, as its name then shows.
    deletion.CaptureAfter(nullptr);
    EXPECT_STREQ(deletion.GetName(), "Delete Sound Reference");
    deletion.Undo(project.get());
    // The reference is found by name, because r must not be used once it has been removed.
    SoundEl* back = scene->soundList.Find("r");
    ASSERT_NE(back, nullptr);
    // The deletion was recorded after the redo above, so the start that comes back is 12, not 10.
    EXPECT_EQ(back->startFrame, 12);
    EXPECT_EQ(back->soundName, "voice");
    deletion.Redo(project.get());
    EXPECT_EQ(scene->soundList.Find("r"), nullptr);
}

// The record is made for a deletion (the false argument), and its Redo is what carries the
// deletion out. Undo then has to rebuild the flag, the lip-sync entry and the phonemes.
TEST_F(SceneSound, UndoingATrackDeletionBringsEveryPhonemeValueBack)
{
    auto* face = new Target;
    face->SetName("face");
    scene->AddElement(face);
    scene->AddPhonemeTrack(face);
    face->hasPhonemeTrack = true;
    auto* ai = new PhonemeRef("AI", 5, 4);
    // The values all differ, so two fields swapped or dropped by the record would be noticed.
    ai->lead = 3, ai->tail = 6, ai->value = 0.25f, ai->endValue = 0.75f;
    face->phonemes.InsertSorted(ai);
    face->phonemes.InsertSorted(new PhonemeRef("E", 1, 2));

    UndoAddPhonemeTrack record(scene.get(), face, face->phonemes.First(), false);
    EXPECT_STREQ(record.GetName(), "Delete Phoneme Track");
    record.Redo(project.get());
    EXPECT_EQ(face->phonemes.First(), nullptr);
    EXPECT_FALSE(face->hasPhonemeTrack);
    EXPECT_EQ(scene->CountLipSyncEntries(), 0);

    record.Undo(project.get());
    EXPECT_TRUE(face->hasPhonemeTrack);
    EXPECT_EQ(scene->FindLipSyncEntry(face)->elementName, "face");
    // E starts at frame 1 and AI at frame 5, so E comes first although it was inserted second. The
    // restored list has to keep that order.
    PhonemeRef* e = face->phonemes.First();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetName(), "E");
    PhonemeRef* back = e->Next();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame, 5);
    EXPECT_EQ(back->length, 4);
    EXPECT_EQ(back->lead, 3);
    EXPECT_EQ(back->tail, 6);
    EXPECT_FLOAT_EQ(back->value, 0.25f);
    EXPECT_FLOAT_EQ(back->endValue, 0.75f);
    EXPECT_EQ(back->element, face);
}

TEST_F(SceneSound, LoadedSoundsGetANameTheProjectDoesNotHold)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.2 sine 440"));
    // Another scene's sound of that name, opened: the new one needs a name of its own.
    ProjectSound("tone", tone);
    // Takes the first numbered name too: "tone" and "tone01" are both in use, so the loaded sound
    // becomes "tone02".
    auto* taken = new SoundObject("tone01");
    ASSERT_TRUE(project->AddSound(taken));

    plat::Headless().QueuePick(tone);
    std::string path;
    SoundObject* loaded = scene->LoadSoundFile(&path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "tone02");
    EXPECT_EQ(project->sounds.Find("tone02"), loaded);
    EXPECT_EQ(path, tone);
    // The folder is remembered in a static member, shared by all scenes, with its closing slash.
    EXPECT_EQ(Scene::lastSoundFolder, folder + "/");

    // A project sound of the name that is not loaded is reused.
    auto* idle = new SoundObject("idle");
    ASSERT_TRUE(project->AddSound(idle));
    const std::string idlePath = Path("idle.wav");
    ASSERT_TRUE(MakeTone(idlePath, "-r 8000 -b 8 -c 1", "0.1 sine 440"));
    plat::Headless().QueuePick(idlePath);
    // The very same object comes back, so no second sound was made for the file.
    EXPECT_EQ(scene->LoadSoundFile(&path), idle);

    // A file that does not open gives none and leaves the project as it was.
    const int32_t count = project->soundCount;
    plat::Headless().QueuePick(Path("missing.wav"));
    EXPECT_EQ(scene->LoadSoundFile(&path), nullptr);
    EXPECT_EQ(project->soundCount, count);
    plat::Headless().QueuePick("");
    EXPECT_EQ(scene->LoadSoundFile(&path), nullptr);
}

TEST_F(SceneSound, BindingKeepsTheNameOfASoundNotThereYet)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "1 sine 440"));
    // The headless sound layer is told the length in milliseconds, so the file counts as one
    // second long.
    plat::Headless().sound.SetLength(tone, 1000);
    SoundEl* r = Reference("r", 0, 0);
    r->SetSoundName("voice");
    scene->BindSoundsAndLipSync(project.get());
    EXPECT_EQ(r->sound, nullptr);
    EXPECT_EQ(r->soundName, "voice");
    // The project's new sound reaches the scene through its rebind.
    ASSERT_TRUE(project->AddScene(scene.get()));
    // The project owns the scene from here on. Releasing the fixture's pointer keeps TearDown from
    // deleting it a second time.
    Scene* owned = scene.release();
    SoundObject* voice = ProjectSound("voice", tone);
    EXPECT_EQ(r->sound, voice);
    // The one-second sound covers 30 frames from frame 0, so binding moved the end from 0 to 29.
    EXPECT_EQ(r->endFrame, 29);
    EXPECT_TRUE(owned->soundtrackDirty);
}

// Builds the merged soundtrack, then reads the file back through sox, so that a separate program
// judges the header and the samples.
class MergedSoundtrack : public SceneSound {
protected:
    // The soundtrack's samples as sox reads them (16-bit mono here).
    std::vector<int16_t> Samples()
    {
        const std::string raw = SoxRaw(scene->GetSoundTrackFile());
        std::vector<int16_t> out(raw.size() / 2);
        std::memcpy(out.data(), raw.data(), out.size() * 2);
        return out;
    }
    // The number of samples up to and including frame f, for 44100 Hz and 24 frames a second only.
    // Multiplying before dividing keeps the rounding from adding up: a frame is 1837.5 samples, so
    // End(0) is 1837, End(1) is 3675 and End(4) is 9187.
    static int64_t End(int64_t f) { return (f + 1) * 44100 / 24; }
};

TEST_F(MergedSoundtrack, LaysTheReferencesEndToEndWithSilenceBetween)
{
    const std::string loud = Path("loud.wav"), slow = Path("slow.wav");
    // A square wave: every sample far from silence.
    ASSERT_TRUE(MakeTone(loud, "-r 44100 -b 16 -c 1", "1 square 100 vol 0.5"));
    // Differs from the project in both rate and channels, so it can be heard only if it is
    // converted.
    ASSERT_TRUE(MakeTone(slow, "-r 22050 -b 16 -c 2", "1 square 100 vol 0.5"));
    UseFormat(44100, 1, 16, 24);
    ProjectSound("loud", loud);
    ProjectSound("slow", slow);
    scene->SetFrameCount(100);
    SoundEl* first = Reference("first", 0, 0);
    first->SetSoundName("loud");
    SoundEl* second = Reference("second", 10, 10);
    second->SetSoundName("slow");
    scene->BindSoundsAndLipSync(project.get());
    // Cut to five frames each.
    first->endFrame = 4;
    // The cuts come after the binding, because binding sets each end from the length of the sound.
    second->endFrame = 14;

    // Nothing while the flag is clear, nor without a sample rate.
    scene->soundtrackDirty = false;
    scene->BuildSoundTrack();
    EXPECT_EQ(scene->GetSoundTrack(), nullptr);
    scene->soundtrackDirty = true;
    // A rate of 0 gives no soundtrack but leaves the flag set: the build after the rate is
    // restored runs without the flag being raised again.
    project->sampleRate = 0;
    scene->BuildSoundTrack();
    EXPECT_EQ(scene->GetSoundTrack(), nullptr);
    project->sampleRate = 44100;

    scene->BuildSoundTrack();
    ASSERT_NE(scene->GetSoundTrack(), nullptr);
    EXPECT_FALSE(scene->soundtrackDirty);
    EXPECT_TRUE(Boxes().empty());
    const std::string file = scene->GetSoundTrackFile();
    EXPECT_EQ(Shell("soxi -s " + Quoted(file)), std::to_string(End(14)) + "\n");
    EXPECT_EQ(Shell("soxi -r " + Quoted(file)), "44100\n");
    std::vector<int16_t> s = Samples();
    ASSERT_EQ(int64_t(s.size()), End(14));
    // Half volume puts the square wave near 16384, well above 8000. Up to 2 percent of quiet
    // samples is allowed for the wave's edges and for resampling.
    const auto Loud = [&s](int64_t from, int64_t to) {
        int64_t quiet = 0;
        for (int64_t i = from; i < to; i++) quiet += std::abs(s[size_t(i)]) < 8000;
        return quiet < (to - from) / 50;
    };
    // Gaps must be exactly zero, with no tolerance.
    const auto Silent = [&s](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; i++)
            if (s[size_t(i)] != 0) return false;
        return true;
    };
    EXPECT_TRUE(Loud(0, End(4)));
    EXPECT_TRUE(Silent(End(4), End(9)));
    // The 22050 Hz stereo sound resampled into it.
    EXPECT_TRUE(Loud(End(9), End(14)));
    // At 1837.5 samples a frame the lengths must alternate between 1837 and 1838. Any other length
    // would mean that sound and picture drift apart.
    for (int64_t f = 0; f <= 14; f++) {
        const int64_t n = End(f) - (f ? End(f - 1) : 0);
        EXPECT_TRUE(n == 1837 || n == 1838) << f;
    }

    // Rebuilt in the same file: an overlapping reference and one whose
    // sound is missing add silence or sound, never more than a frame a step.
    Reference("over", 3, 12)->SetSoundName("loud");
    Reference("gone", 20, 22)->SetSoundName("nothing");
    // Binding again resets the ends of references that have a sound, so the cuts are made once
    // more below.
    scene->BindSoundsAndLipSync(project.get());
    scene->soundList.Find("first")->endFrame = 4;
    scene->soundList.Find("second")->endFrame = 14;
    scene->soundList.Find("gone")->endFrame = 22;
    scene->soundList.Find("over")->endFrame = 12;
    scene->soundtrackDirty = true;
    scene->BuildSoundTrack();
    EXPECT_EQ(scene->GetSoundTrackFile(), file);
    s = Samples();
    ASSERT_EQ(int64_t(s.size()), End(22));
    // "over" runs from 3 to 12 and fills the former gap at frames 5 to 9, so the sound now has no
    // break up to frame 14.
    EXPECT_TRUE(Loud(0, End(14)));
    // Frames 15 to 19 have no reference, and 20 to 22 have one without a sound. Both come out as
    // silence, and the missing sound still lengthens the file to frame 22.
    EXPECT_TRUE(Silent(End(14), End(22)));
}

TEST_F(MergedSoundtrack, FileIsPrivateSafelyNamedAndOnlyItsOwnIsDeleted)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.5 sine 440"));
    UseFormat(8000, 1, 8, 24);
    ProjectSound("tone", tone);
    // The name holds dots, slashes and a space, which would lead out of the temporary folder if
    // they were used in a path as they are.
    scene = std::make_unique<Scene>(project.get(), "../../x y");
    Reference("r", 0, 0)->SetSoundName("tone");
    scene->BindSoundsAndLipSync(project.get());
    scene->soundtrackDirty = true;
    scene->BuildSoundTrack();
    const std::string file = scene->GetSoundTrackFile();
    std::string temp = OS()->utils->GetTempDirectory();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.rfind(temp, 0), 0u) << file;
    const std::string leaf = file.substr(file.find_last_of('/') + 1);
    EXPECT_EQ(leaf.find(".."), std::string::npos) << leaf;
    // Each of the six dots and slashes and the space became an underscore. More text follows the
    // name, which lets scenes of one name have different files.
    EXPECT_EQ(leaf.rfind("Scene_______x_y_", 0), 0u) << leaf;
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Shell("soxi -c " + Quoted(file)), "1\n");

    // Two scenes of one name never share a file; each deletes its own.
    auto twin = std::make_unique<Scene>(project.get(), "../../x y");
    auto* r = new SoundEl("r", 0, 24);
    r->SetSoundName("tone");
    twin->AddSoundRef(r);
    twin->BindSoundsAndLipSync(project.get());
    // The flag is not set by hand here: adding the reference has already raised it.
    twin->BuildSoundTrack();
    const std::string other = twin->GetSoundTrackFile();
    EXPECT_NE(other, file);
    EXPECT_TRUE(std::filesystem::exists(other));
    twin.reset();
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(file));

    // A file put in its place is not the scene's: it stays.
    std::filesystem::remove(file);
    // The path is the same but the file is a new one, and the scene must notice that before it
    // deletes anything.
    WriteBytes(file, {1, 2, 3});
    scene.reset();
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

// The 96 kHz float WAV sox writes is heard in the merged soundtrack (and so
// in movies), converted to the project's format; so is an eight-channel one
// whose tags come before its format.
TEST_F(MergedSoundtrack, FloatAndManyChannelSoundsAreHeard)
{
    const std::string floats = Path("float.wav"), eight = Path("eight.wav");
    ASSERT_TRUE(MakeTone(floats, "-r 96000 -e floating-point -b 32 -c 2", "1 square 100 vol 0.5"));
    ASSERT_TRUE(MakeTone(eight, "-r 44100 -b 16 -c 8", "1 square 100 vol 0.5"));
    std::vector<uint8_t> bytes = Bytes(eight);
    // A LIST chunk with a four-byte body, its size stored low byte first. It goes in at byte 12,
    // right after the RIFF header, so a reader has to step over it to find the format.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    bytes.insert(bytes.begin() + 12, std::begin(list), std::end(list));
    WriteBytes(eight, bytes);
    UseFormat(44100, 1, 16, 24);
    ProjectSound("float", floats);
    ProjectSound("eight", eight);
    EXPECT_TRUE(Boxes().empty());
    scene->SetFrameCount(100);
    Reference("a", 0, 0)->SetSoundName("float");
    Reference("b", 10, 10)->SetSoundName("eight");
    scene->BindSoundsAndLipSync(project.get());
    scene->soundList.Find("a")->endFrame = 4;
    scene->soundList.Find("b")->endFrame = 14;
    scene->BuildSoundTrack();
    const std::vector<int16_t> s = Samples();
    ASSERT_EQ(int64_t(s.size()), End(14));
    const auto Loud = [&s](int64_t from, int64_t to) {
        int64_t quiet = 0;
        for (int64_t i = from; i < to; i++) quiet += std::abs(s[size_t(i)]) < 8000;
        return quiet < (to - from) / 50;
    };
    EXPECT_TRUE(Loud(0, End(4)));
    EXPECT_TRUE(Loud(End(9), End(14)));
}

// The merged soundtrack is sized and written from the project's sound
// format: a format no reader takes writes nothing, whether the scene's
// sounds are there or missing (silence goes through the same buffer).
TEST_F(MergedSoundtrack, FormatsNoReaderTakesMakeNoSoundtrack)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(MakeTone(tone, "-r 8000 -b 8 -c 1", "0.5 sine 440"));
    ProjectSound("tone", tone);
    scene->SetFrameCount(100);
    Reference("heard", 0, 0)->SetSoundName("tone");
    Reference("missing", 20, 20)->SetSoundName("nothing");
    scene->BindSoundsAndLipSync(project.get());
    scene->soundList.Find("heard")->endFrame = 9;
    scene->soundList.Find("missing")->endFrame = 29;
    struct Format {
        int32_t rate, channels, bits;
    };
    // Each entry breaks one limit. 999 and 768001 are one step outside the allowed rates.
    const Format formats[] = {
        {-44100, 2, 16}, {44100, 2, 24}, {44100, 2, 32}, {44100, 3, 16},
        {44100, 0, 16},  {999, 1, 8},    {INT32_MAX, 1, 8}, {768001, 2, 16},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channels, " +
                     std::to_string(f.bits) + " bits");
        UseFormat(f.rate, f.channels, f.bits, 24);
        scene->soundtrackDirty = true;
        scene->BuildSoundTrack();
        EXPECT_EQ(scene->GetSoundTrack(), nullptr);
        EXPECT_TRUE(scene->GetSoundTrackFile().empty());
        // Unlike a rate of 0, a refused format clears the flag, so the build is not tried again
        // until something raises it.
        EXPECT_FALSE(scene->soundtrackDirty);
    }
    EXPECT_TRUE(Boxes().empty());

    // The bounds themselves are written, as sox reads them.
    for (const Format& f : {Format{1000, 1, 8}, Format{768000, 2, 16}}) {
        UseFormat(f.rate, f.channels, f.bits, 24);
        scene->soundtrackDirty = true;
        scene->BuildSoundTrack();
        const std::string file = scene->GetSoundTrackFile();
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(Shell("soxi -r " + Quoted(file)), std::to_string(f.rate) + "\n");
        // The last reference ends at frame 29, which makes 30 frames: 1250 samples at 1000 Hz and
        // 960000 at 768000 Hz. soxi counts samples per channel, so stereo does not double the
        // number.
        EXPECT_EQ(Shell("soxi -s " + Quoted(file)), std::to_string(30 * int64_t(f.rate) / 24) + "\n");
    }
    EXPECT_TRUE(Boxes().empty());
}

// A soundtrack past 2 GB (its size fields would wrap for some readers) is
// not written: the user is told, and the one built before goes.
TEST_F(MergedSoundtrack, PastTwoGigabytesIsToldAndNotWritten)
{
    // At one frame a second, a frame is 768000 samples of 2 channels and 2 bytes, or 3,072,000
    // bytes. Large sizes are thus reached with few frames.
    UseFormat(768000, 2, 16, 1);
    scene->SetFrameCount(1000);
    Reference("late", 10, 10)->SetSoundName("nothing");
    scene->BindSoundsAndLipSync(project.get());
    scene->soundList.Find("late")->endFrame = 10;
    scene->BuildSoundTrack();
    const std::string small = scene->GetSoundTrackFile();
    ASSERT_FALSE(small.empty());
    EXPECT_TRUE(std::filesystem::exists(small));

    // 700 seconds of 3 MB.
    scene->soundList.Find("late")->endFrame = 700;
    scene->soundtrackDirty = true;
    scene->BuildSoundTrack();
    // Frames 0 to 700 would need 701 * 3,072,000 = 2,153,472,000 bytes, just over the
    // 2,147,483,648 of 2 GB.
    EXPECT_EQ(scene->GetSoundTrack(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(small));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "The merged soundtrack would pass 2 GB and is not made for scene:\n\ns");
}

// A project file's sound format out of those bounds is refused on read,
// naming its line and why.
TEST_F(SceneSound, SoundFormatOfAProjectFileIsBoundedOnRead)
{
    struct Case {
        const char* channels;
        const char* bits;
        const char* rate;
        int badLine;  // 0: the file reads
    };
    const Case cases[] = {
        {"2", "16", "-44100", 5},     {"2", "24", "44100", 4},       {"1", "32", "44100", 4},
        {"0", "16", "44100", 3},      {"3", "8", "44100", 3},        {"1", "8", "2147483647", 5},
        {"1", "8", "999", 5},         {"2", "16", "768001", 5},      {"1", "8", "4294971396", 5},
        {"1", "8", "1000", 0},        {"2", "16", "768000", 0},
    };
    const std::string path = Path("format.vqm");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " " + c.bits + " " + c.rate);
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the file is read.
        std::ofstream(path, std::ios::trunc) << "environment {\n  soundspec {\n    channels { " << c.channels
                                              << " }\n    bitspersample { " << c.bits << " }\n    samplerate { "
                                              << c.rate << " }\n  }\n}\n";
        // Messages pile up over the cases, so each case counts only the ones it adds.
        const size_t boxes = Boxes().size();
        Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        if (c.badLine == 0) {
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(std::to_string(read->sampleRate), c.rate);
            CloseProject(read);
            continue;
        }
        EXPECT_EQ(read, nullptr);
        ASSERT_EQ(Boxes().size(), boxes + 1);
        const std::string& text = Boxes().back().text;
        EXPECT_NE(text.find("*** Error reading .vqm file on line " + std::to_string(c.badLine) + " ***\n"
                            "A sound format needs its channels (1 or 2), bits per sample (8 or 16) and sample rate "
                            "(1000 to 768000)\n"),
                  std::string::npos)
            << text;
    }
}
