// The timeline windows as scenes and sequences drive them through the shell's
// answer to their windows: each window follows the document it shows, at
// that document's own frames, and leaves every other document alone.
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoSequence.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/PaneWindows.h"
#include "app/ShellServices.h"
#include "app/SoundWindow.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "support/Headless.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TimelineDocuments : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        InstallShellServices();
        frame = MakePaneTestFrame();
        frame->track()->SetRect(0, 0, 900, 120);
        scene = std::make_unique<Scene>(nullptr, "scene01");
        Show(scene.get(), &scene->itemRow, &scene->sceneTrack);
        frame->sound()->SetScene(scene.get());
    }
    void TearDown() override
    {
        frame->sound()->SetScene(nullptr);
        Show(nullptr, nullptr, nullptr);
        scene.reset();
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        HeadlessTest::TearDown();
    }
    // The editors' part: the track window and the time slider show the document.
    void Show(EditableScreen* document, ItemListNode* labels, Track* root)
    {
        TrackWindow* track = frame->track();
        track->SetScreen(document);
        track->SetLabelRoot(labels);
        track->SetTrack(root);
        frame->timeSlider()->ShowDocument(document);
    }

    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<Scene> scene;
};

TEST_F(TimelineDocuments, TheWindowsFollowTheShownDocumentAtItsOwnFrames)
{
    TrackWindow* track = frame->track();
    TimeSliderWindow* slider = frame->timeSlider();
    StatusWindow* status = frame->status();
    // Made after the scene is shown, as Mode > Sequence makes "sequence01".
    Sequence sequence("sequence01");
    EXPECT_EQ(track->frameCount, 72);

    struct Move {
        EditableScreen* document;
        int32_t to;
        int32_t band;  // the track window's current frame after it
    } moves[] = {
        {scene.get(), 71, 71},       // past the sequence's 40 frames
        {&sequence, 20, 71},         // a document not shown moves nothing
        {scene.get(), 500, 71},      // limited to the scene's frames
        {scene.get(), 39, 39},
        {&sequence, 39, 39},
        {scene.get(), 0, 0},
    };
    for (const Move& m : moves) {
        m.document->SetCurrentFrame(m.to);
        EXPECT_EQ(track->currentFrame, m.band) << m.to;
        EXPECT_EQ(frame->sound()->currentFrame, m.band) << m.to;
        EXPECT_EQ(slider->currentFrame, m.band) << m.to;
        EXPECT_EQ(status->frame, m.band) << m.to;
        EXPECT_TRUE(status->frameShown);
    }
    EXPECT_EQ(sequence.currentFrame, 39);

    // Frame counts: the shown scene's reach the windows, the sequence's do not.
    scene->SetFrameCount(100);
    sequence.SetFrameCount(30);
    EXPECT_EQ(track->frameCount, 100);
    EXPECT_EQ(frame->sound()->frameCount, 100);
    EXPECT_EQ(slider->lastFrame, 99);
    EXPECT_EQ(slider->rangeEnd, 99);
    scene->SetCurrentFrame(99);
    EXPECT_EQ(track->currentFrame, 99);
    scene->SetFrameCount(50);
    EXPECT_EQ(track->currentFrame, 49);

    // The status window's range: a span of the shown document only.
    scene->SetSelectedFrameRange(10, 20);
    EXPECT_TRUE(status->rangeShown);
    EXPECT_EQ(status->rangeStart, 10);
    EXPECT_EQ(status->rangeEnd, 20);
    sequence.SetSelectedFrameRange(1, 2);
    EXPECT_EQ(status->rangeStart, 10);
    scene->SetSelectedFrameRange(5, 5);
    EXPECT_FALSE(status->rangeShown);
    scene->SetSelectedFrameRange(1, 0);
    EXPECT_FALSE(status->rangeShown);

    // A sequence's rows replace the scene's only once the sequence is shown.
    sequence.ShowInTrackWindow();
    EXPECT_EQ(track->track, &scene->sceneTrack);
    Show(&sequence, nullptr, nullptr);
    sequence.ShowInTrackWindow();
    EXPECT_EQ(track->track, &sequence.sequenceTrack);
    EXPECT_EQ(track->labelRoot, &sequence.itemRow);
    EXPECT_EQ(track->frameCount, 30);
    sequence.SetCurrentFrame(25);
    EXPECT_EQ(track->currentFrame, 25);
    scene->SetCurrentFrame(40);
    EXPECT_EQ(track->currentFrame, 25);
    EXPECT_EQ(scene->currentFrame, 40);
    Show(nullptr, nullptr, nullptr);
}

TEST_F(TimelineDocuments, UndoingASequenceRenameWritesTheEditorsCaptionAgain)
{
    // The graphics area as the shell sees it, counting what it is asked.
    struct CaptionArea : GraphicsArea {
        using GraphicsArea::GraphicsArea;
        void UpdateEditorCaption() override { captions++; }
        int captions = 0;
    };
    auto owned = std::make_unique<CaptionArea>(nullptr, frame.get());
    CaptionArea* area = owned.get();
    frame->AttachGraphics(std::move(owned));
    Sequence sequence("walk");
    UndoEditSequence step(&sequence);
    sequence.SetName("run");
    step.CaptureAfter(&sequence, true);
    step.Undo(nullptr);
    EXPECT_EQ(sequence.name, "walk");
    EXPECT_EQ(area->captions, 1);
}

} // namespace
