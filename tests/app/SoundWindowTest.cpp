// The sound window: frame geometry and scrolling, the reference bars and
// their waveforms painted into a recording drawer, the drag of a reference
// through the headless drag loop with its undo step, the phoneme row and the
// lip-sync track buttons. The frame window here keeps every command sent.
#include "sound/SoundTestSupport.h"

#include "anim/scene/Scene.h"
#include "anim/sound/SoundObject.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/SoundWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "draw/DrawerRoles.h"
#include "model/Project.h"
#include "platform/Input.h"
#include "support/RecordingDrawer.h"
#include "PaneProcs.h"

#include <algorithm>

using namespace plat;

namespace {

// The x of frame f's column middle and the sound row's middle.
constexpr int kBarRight = 175 + 6;
int FrameX(int f, int first = 0) { return kBarRight + 1 + 8 * (f - first) + 3; }

} // namespace

class SoundPane : public SoundFiles {
protected:
    void SetUp() override
    {
        SoundFiles::SetUp();
        frame = MakePaneTestFrame();
        frame->SetRect(0, 0, 1000, 600);
        keptGdi = theDrawers.gdiDrawer;
        theDrawers.gdiDrawer = &gdi;
        project = std::make_unique<Project>();
        project->frameRate = 25;
        scene = std::make_unique<Scene>(project.get(), "s");
        scene->SetFrameCount(1000);
    }
    void TearDown() override
    {
        DrainQueue();
        window.reset();
        scene.reset();
        project.reset();
        theDrawers.gdiDrawer = keptGdi;
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        SoundFiles::TearDown();
    }
    // The window w x h showing the scene.
    SoundWindow* Make(int w, int h = 49)
    {
        Window* hwnd = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, w, h}, true);
        window = std::make_unique<SoundWindow>(hwnd, frame.get());
        SetWindowValue(hwnd, 0, reinterpret_cast<intptr_t>(window.get()));
        window->SetRect(0, 0, w, h);
        window->SetScene(scene.get());
        return window.get();
    }
    SoundEl* Reference(const char* name, int32_t start, int32_t end)
    {
        auto* r = new SoundEl(name, start, 25);
        r->endFrame = end;
        scene->AddSoundRef(r);
        scene->UpdateSoundWindow();
        return r;
    }
    void Script(std::vector<std::pair<int, int>> moves)
    {
        for (auto [x, y] : moves)
            PostMessage(window->GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(x, window->height - 1 - y));
        PostMessage(window->GetHwnd(), WM_LBUTTONUP, 0,
                    MakeLParam(moves.back().first, window->height - 1 - moves.back().second));
    }
    // The vertical lines drawn at x, as (bottom, top).
    std::vector<std::pair<int, int>> LinesAt(int x)
    {
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i + 1 < gdi.calls.size(); i++) {
            const DrawCall& a = gdi.calls[i];
            const DrawCall& b = gdi.calls[i + 1];
            if (a.name == "MoveTo2D" && b.name == "LineTo2D" && a.args[0] == x && b.args[0] == x)
                out.push_back({int(a.args[1]), int(b.args[1])});
        }
        return out;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const DrawCall& c : gdi.calls)
            if (c.name == "DrawText") out.push_back(c.text);
        return out;
    }

    std::unique_ptr<FrameWindow> frame;
    RecordingDrawer gdi;
    Draw3D* keptGdi = nullptr;
    std::unique_ptr<Project> project;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SoundWindow> window;
};

TEST_F(SoundPane, ScrollsByStepsAndByWholePagesOfSeconds)
{
    // 300 whole frames right of the bar at 25 frames a second: pages of 12 s.
    SoundWindow* w = Make(kBarRight + 300 * 8);
    EXPECT_EQ(w->lastVisibleFrame, 299);
    w->SetCurrentFrame(700);
    EXPECT_EQ(w->firstVisibleFrame, 600);
    w->SetCurrentFrame(899);
    EXPECT_EQ(w->firstVisibleFrame, 600);
    w->SetCurrentFrame(900);  // one step past the right edge
    EXPECT_EQ(w->firstVisibleFrame, 900);
    w->SetCurrentFrame(899);  // one step back past the left edge
    EXPECT_EQ(w->firstVisibleFrame, 600);
    w->SetCurrentFrame(5000);
    EXPECT_EQ(w->currentFrame, 999);
    EXPECT_EQ(w->FrameAtPoint(kBarRight + 1, 10), w->firstVisibleFrame);
    EXPECT_EQ(w->FrameAtPoint(kBarRight, 10), -1);

    // Narrower than its label column: frame 0 first, whatever the frame.
    SoundWindow* narrow = Make(150);
    narrow->SetCurrentFrame(50);
    EXPECT_EQ(narrow->firstVisibleFrame, 0);
    narrow->SetCurrentFrame(51);
    EXPECT_EQ(narrow->firstVisibleFrame, 0);
}

TEST_F(SoundPane, BarsDrawTheirEnvelopeFromTheVisibleEntry)
{
    SoundWindow* w = Make(kBarRight + 100 * 8);
    SoundEl* r = Reference("r", 10, 200);
    // Entry i of the envelope spans 0..(i % 31): each pixel tells its entry.
    r->slotCount = 191 * 8;
    r->scaledMinimum.assign(size_t(r->slotCount) + 1, 0);
    r->scaledMaximum.resize(size_t(r->slotCount) + 1);
    for (size_t i = 0; i < r->scaledMaximum.size(); i++) r->scaledMaximum[i] = uint8_t(i % 31);
    r->minimum = r->scaledMinimum;
    r->maximum = r->scaledMaximum;
    r->scaled = true;
    w->SetFirstFrame(20);
    gdi.ClearCalls();
    w->Paint(&gdi);
    const int x0 = w->FramesLeft();
    const int top = w->top;
    // The first visible pixel is entry (20 - 10) x 8 = 80.
    const auto lines = LinesAt(x0 + 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::make_pair(top - 31, top - 31 + 81 % 31 + 1)), lines.end());
    // Its start is hidden, and its end lies past the last visible frame:
    // no edge at the window's right side.
    EXPECT_TRUE(LinesAt(w->right).empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::make_pair(top - 32, top)), 0);
}

TEST_F(SoundPane, ASoxToneShowsABarAsLongAsItsFramesWithAFullEnvelope)
{
    const std::string tone = Path("tone.wav");
    ASSERT_TRUE(soundtest::MakeTone(tone, "-r 22050 -b 16 -c 1", "2 sine 440"));
    plat::Headless().sound.SetLength(tone, 2000);
    auto* sound = new SoundObject("tone");
    ASSERT_TRUE(sound->SetFileName(tone.c_str()));
    sound->Close();
    ASSERT_TRUE(project->AddSound(sound));
    SoundWindow* w = Make(kBarRight + 100 * 8);
    SoundEl* r = Reference("voice", 2, 2);
    r->SetSoundName("tone");
    scene->BindSoundsAndLipSync(project.get());
    ASSERT_EQ(r->endFrame, 51);  // 2 s at 25 frames a second
    gdi.ClearCalls();
    w->Paint(&gdi);
    const int a = w->FramesLeft() + 2 * 8, b = w->FramesLeft() + 52 * 8;
    const int top = w->top;
    // The edges at both ends, and a waveform line at every pixel between.
    const auto edge = std::make_pair(top - 32, top);
    const auto atA = LinesAt(a), atB = LinesAt(b);
    EXPECT_NE(std::find(atA.begin(), atA.end(), edge), atA.end());
    EXPECT_NE(std::find(atB.begin(), atB.end(), edge), atB.end());
    int full = 0;
    for (int x = a + 8; x < b - 8; x++)
        for (auto [lo, hi] : LinesAt(x))
            if (lo > top - 32 && hi <= top + 1 && hi - lo >= 20) full++;
    EXPECT_GE(full, (b - a - 16) * 9 / 10);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    w->SetCurrentFrame(3);
    gdi.ClearCalls();
    w->Paint(&gdi);
    EXPECT_EQ(Texts(), std::vector<std::string>{"voice"});
}

TEST_F(SoundPane, DraggingAReferenceStopsAtItsNeighbourAndIsOneUndoStep)
{
    SoundWindow* w = Make(kBarRight + 100 * 8);
    Reference("left", 0, 9);
    SoundEl* r = Reference("moved", 20, 29);
    Reference("right", 40, 49);
    scene->undoList = std::make_unique<UndoList>();
    const int y = 40;

    // Released outside the host: back where it was, nothing recorded.
    Script({{FrameX(25) + 40, y}, {1500, y}});
    w->MouseDown(FrameX(25), y, 1);
    EXPECT_EQ(r->startFrame, 20);
    EXPECT_EQ(r->endFrame, 29);
    EXPECT_EQ(scene->undoList->current, scene->undoList->head);
    EXPECT_TRUE(Sent().empty());

    // Against the right neighbour: the largest start where it fits.
    scene->soundtrackDirty = false;
    Script({{FrameX(25) + 80, y}, {FrameX(25) + 200, y}});
    w->MouseDown(FrameX(25), y, 1);
    EXPECT_EQ(r->startFrame, 30);
    EXPECT_EQ(r->endFrame, 39);
    EXPECT_TRUE(r->selected);
    EXPECT_TRUE(scene->soundtrackDirty);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].first, CMD_DOCUMENT_CHANGED);
    ASSERT_TRUE(scene->undoList->Undo(project.get()));
    EXPECT_EQ(r->startFrame, 20);
    EXPECT_EQ(r->endFrame, 29);
    EXPECT_FALSE(scene->undoList->Undo(project.get()));
}

TEST_F(SoundPane, PhonemeCellsSelectAndTheTrackButtonsStepThroughTracks)
{
    auto* face = new Target;
    face->SetName("face");
    auto* jaw = new Target;
    jaw->SetName("jaw");
    scene->AddElement(face);
    scene->AddElement(jaw);
    face->phonemes.InsertSorted(new PhonemeRef("AI", 2, 3));
    face->phonemes.InsertSorted(new PhonemeRef("E", 6, 2));
    SoundWindow* w = Make(kBarRight + 100 * 8);
    Reference("r", 0, 9);
    scene->AddPhonemeTrack(face);
    EXPECT_EQ(w->GetHeight(), 49);
    EXPECT_EQ(w->ButtonAtPoint(w->previousButton->left + 2, 5), 0);  // one track: no buttons

    gdi.ClearCalls();
    w->Paint(&gdi);
    std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "A*"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "E"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "face"), texts.end());

    PhonemeRef* ai = face->phonemes.First();
    PhonemeRef* e = ai->Next();
    w->MouseDown(FrameX(3), 5, 1);
    EXPECT_TRUE(ai->selected);
    w->MouseDown(FrameX(6), 5, 3);
    EXPECT_TRUE(ai->selected && e->selected);
    w->MouseDown(FrameX(7), 5, 1);
    EXPECT_TRUE(!ai->selected && e->selected);
    w->MouseDown(FrameX(2), 5, 2);
    EXPECT_TRUE(!ai->selected && !e->selected);
    ASSERT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Sent()[0], std::make_pair(int32_t(CMD_PHONEME_FRAME), intptr_t(3)));
    EXPECT_EQ(Sent()[3], std::make_pair(int32_t(CMD_PHONEME_FRAME), intptr_t(2)));

    // Two tracks: the buttons answer, each disabled at its end.
    scene->AddPhonemeTrack(jaw);
    EXPECT_EQ(w->trackCount, 2);
    EXPECT_EQ(w->previousButton->state, 2);
    EXPECT_EQ(w->nextButton->state, 0);
    const int by = w->bottom + 5;
    EXPECT_EQ(w->ButtonAtPoint(w->nextButton->left + 2, by), 2);
    w->MouseDown(w->nextButton->left + 2, by, 1);
    EXPECT_EQ(w->ShownTrack(), 2);
    EXPECT_EQ(w->currentTrack->element, jaw);
    EXPECT_EQ(w->previousButton->state, 0);
    EXPECT_EQ(w->nextButton->state, 2);
    w->MouseDown(w->nextButton->left + 2, by, 1);  // disabled: stays
    EXPECT_EQ(w->ShownTrack(), 2);
    WinEvent command;
    command.kind = WE_COMMAND;
    command.code = CMD_PREVIOUS_LIPSYNC_TRACK;
    w->KxWinProc(&command);
    EXPECT_EQ(w->ShownTrack(), 1);

    // The element leaves the scene: the window reads no freed element.
    scene->DeleteElement(face);
    scene->UpdateSoundWindow();
    gdi.ClearCalls();
    w->Paint(&gdi);
    EXPECT_EQ(w->trackCount, 1);
}

// The bar of the sound window moves the track window's label column with it.
TEST_F(SoundPane, ItsLabelBarDragMovesTheTrackWindowsToo)
{
    SoundWindow* w = Make(900);
    TrackWindow* track = frame->track();
    track->SetRect(0, 0, 900, 120);
    const int barX = w->split.barLeft + 2;
    Script({{barX + 100, 20}, {barX + 125, 20}});
    w->MouseDown(barX, 20, 1);
    EXPECT_EQ(w->GetLabelWidth(), 300);
    EXPECT_EQ(track->split.size, 300);
    EXPECT_EQ(w->FramesLeft(), 306);
    EXPECT_EQ(w->lastVisibleFrame, (900 - 306) / 8 - 1);
}

namespace {

class RemovingDialogs : public SoundWindowDialogs {
public:
    int32_t EditSoundRef(Scene*, SoundEl* reference, bool* remove) override
    {
        seen = reference->GetName();
        *remove = true;
        return answer;
    }
    std::string seen;
    int32_t answer = 1;
};

} // namespace

TEST_F(SoundPane, HoverMarksAReferenceAndADoubleClickCanDeleteIt)
{
    SoundWindow* w = Make(kBarRight + 100 * 8);
    SoundEl* r = Reference("voice", 5, 9);
    w->MouseMove(FrameX(6), 40);
    EXPECT_EQ(w->hoverSound, r);
    EXPECT_TRUE(r->highlighted);
    gdi.ClearCalls();
    w->Paint(&gdi);
    EXPECT_EQ(Texts(), std::vector<std::string>{"voice"});
    WinEvent leave;
    leave.kind = WE_MOUSE_LEAVE;
    w->KxWinProc(&leave);
    EXPECT_EQ(w->hoverSound, nullptr);
    EXPECT_FALSE(r->highlighted);

    RemovingDialogs dialogs;
    theSoundWindowDialogs.Install(&dialogs);
    scene->undoList = std::make_unique<UndoList>();
    dialogs.answer = 0;  // cancelled: nothing happens
    w->DoubleClick(FrameX(7), 40);
    EXPECT_EQ(scene->soundList.First(), r);
    dialogs.answer = 1;
    w->DoubleClick(FrameX(7), 40);
    theSoundWindowDialogs.Install(nullptr);
    EXPECT_EQ(dialogs.seen, "voice");
    EXPECT_EQ(scene->soundList.First(), nullptr);
    EXPECT_FALSE(w->HasSounds());
    ASSERT_GE(Sent().size(), 2u);
    EXPECT_EQ(Sent().back().first, CMD_DOCUMENT_CHANGED);
    // One undo step brings it back where it was.
    ASSERT_TRUE(scene->undoList->Undo(project.get()));
    ASSERT_NE(scene->soundList.Find("voice"), nullptr);
    EXPECT_EQ(scene->soundList.Find("voice")->startFrame, 5);
    EXPECT_TRUE(w->HasSounds());
}

namespace {

// A phoneme dialog that adds "O" at the frame when none is there, and
// otherwise deletes the reference there.
struct PhonemeDialogs : SoundWindowDialogs {
    int32_t EditPhonemeTrack(Scene*, Element* element, int32_t frame) override
    {
        if (PhonemeRef* there = element->FindPhonemeRefAt(frame)) {
            element->phonemes.Unlink(there);
            delete there;
        } else {
            element->phonemes.InsertSorted(new PhonemeRef("O", frame, 2));
        }
        return 1;
    }
};

} // namespace

TEST_F(SoundPane, ADoubleClickOnThePhonemeRowEditsThePhonemeAsOneUndoStep)
{
    auto* face = new Target;
    face->SetName("face");
    scene->AddElement(face);
    SoundWindow* w = Make(kBarRight + 100 * 8);
    Reference("r", 0, 9);
    scene->AddPhonemeTrack(face);
    scene->undoList = std::make_unique<UndoList>();
    PhonemeDialogs dialogs;
    theSoundWindowDialogs.Install(&dialogs);
    w->DoubleClick(FrameX(4), 5);  // adds "O" at 4
    ASSERT_NE(face->phonemes.First(), nullptr);
    EXPECT_STREQ(face->phonemes.First()->GetName(), "O");
    w->MouseMove(FrameX(4), 5);
    EXPECT_EQ(w->hoverPhoneme, face->phonemes.First());
    w->DoubleClick(FrameX(5), 5);  // deletes it again, hovered as it was
    theSoundWindowDialogs.Install(nullptr);
    EXPECT_EQ(face->phonemes.First(), nullptr);
    EXPECT_EQ(w->hoverPhoneme, nullptr);
    EXPECT_EQ(Sent().back().first, CMD_DOCUMENT_CHANGED);

    ASSERT_TRUE(scene->undoList->Undo(project.get()));  // the deletion
    ASSERT_NE(face->phonemes.First(), nullptr);
    EXPECT_EQ(face->phonemes.First()->frame, 4);
    ASSERT_TRUE(scene->undoList->Undo(project.get()));  // the addition
    EXPECT_EQ(face->phonemes.First(), nullptr);
    ASSERT_TRUE(scene->undoList->Redo(project.get()));
    ASSERT_NE(face->phonemes.First(), nullptr);
    EXPECT_STREQ(face->phonemes.First()->GetName(), "O");
}

namespace {

// A phoneme dialog that moves the reference there to frame 20.
struct MovingPhonemeDialog : SoundWindowDialogs {
    int32_t EditPhonemeTrack(Scene*, Element* element, int32_t frame) override
    {
        PhonemeRef* there = element->FindPhonemeRefAt(frame);
        if (!there) return 0;
        element->phonemes.Unlink(there);
        there->frame = 20;
        element->phonemes.InsertSorted(there);
        return 1;
    }
};

} // namespace

// A phoneme moved away from the clicked frame is an edit, not a deletion:
// undo puts the one reference back where it was.
TEST_F(SoundPane, APhonemeMovedByItsDialogUndoesAsAnEdit)
{
    auto* face = new Target;
    face->SetName("face");
    scene->AddElement(face);
    SoundWindow* w = Make(kBarRight + 100 * 8);
    Reference("r", 0, 9);
    scene->AddPhonemeTrack(face);
    face->phonemes.InsertSorted(new PhonemeRef("O", 4, 2));
    scene->undoList = std::make_unique<UndoList>();
    MovingPhonemeDialog dialog;
    theSoundWindowDialogs.Install(&dialog);
    w->DoubleClick(FrameX(4), 5);
    theSoundWindowDialogs.Install(nullptr);
    ASSERT_TRUE(scene->undoList->Undo(project.get()));
    ASSERT_NE(face->phonemes.First(), nullptr);
    EXPECT_EQ(face->phonemes.First()->frame, 4);
    EXPECT_EQ(face->phonemes.First()->Next(), nullptr);
}
