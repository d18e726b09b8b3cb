// The sound window: the timeline pane under the track window that shows the
// current scene's sound references as bars with their waveforms and, when the
// scene has lip-sync tracks, one phoneme track row with two buttons that step
// through the tracks. Time runs left to right at 8 pixels a frame from the
// right edge of a label column as wide as the track window's, so the frames of
// both panes line up. The user drags a reference along the time line,
// double-clicks it to edit it, and clicks a phoneme cell to jump to its frame.
//
// The scene feeds it through its SoundTrackView side; it is the installed
// view while it exists. Coordinates are the window's own, y up.
#pragma once

#include "anim/scene/SoundTrackView.h"
#include "app/BaseWindow.h"
#include "app/MouseDrag.h"
#include "app/SplitPane.h"
#include "foundation/CommandIds.h"
#include "foundation/Installed.h"

#include <cstdint>
#include <memory>

class Element;
class LipSyncEl;
class PhonemeRef;
class Scene;
class SimpleList;
class SoundEl;
class SoundList;
class ToolButton;

// The dialogs the sound window opens: a sound reference's settings, and a
// phoneme of a lip-sync track. The base cancels both (answers 0).
class SoundWindowDialogs {
public:
    virtual ~SoundWindowDialogs() = default;
    // 1 when accepted; *remove set when the user asked to delete the reference.
    virtual int32_t EditSoundRef(Scene* scene, SoundEl* reference, bool* remove)
    {
        return (void)scene, (void)reference, (void)remove, 0;
    }
    // The phoneme dialog on the element's phoneme track at the frame: it
    // edits, adds or deletes the reference there; 1 when accepted.
    virtual int32_t EditPhonemeTrack(Scene* scene, Element* element, int32_t frame)
    {
        return (void)scene, (void)element, (void)frame, 0;
    }
};
extern Installed<SoundWindowDialogs> theSoundWindowDialogs;

// The phoneme dialog of the element at the frame, its result one "edit
// phoneme reference" undo step on the scene; whether the user pressed OK.
// *before, when given, receives the reference that stood at the frame (only
// to compare: the dialog may have deleted it).
bool EditPhonemeTrackStep(Scene* scene, Element* element, int32_t frame, const PhonemeRef** before);

class SoundWindow : public WindowObject, public SoundTrackView {
public:
    static constexpr int32_t kFrameWidth = 8;
    static constexpr int32_t kSoundRowHeight = 32;
    static constexpr int32_t kPhonemeRowHeight = 17;
    static constexpr int32_t kButtonSize = 17;
    SoundWindow(plat::Window* window, TopLevelWindow* owner);
    ~SoundWindow() override;
    const char* GetClassName() const override { return "SoundWindow"; }
    void Redraw() override;
    void Draw(Draw3D* context, int flag) override { (void)flag, Paint(context); }
    void SetRect(int x, int y, int width, int height) override;
    void SetSize(int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    void Update() override;
    int32_t GetHeight() const override { return kSoundRowHeight + extraRowHeight; }
    // The label column, kept as wide as the track window's.
    SplitPaneLayout* GetSplitLayout() override { return &split; }
    void SetSplitSize(int size) override { SetLabelWidth(size); }
    void UpdateVisibleSpan() override { UpdateLastVisibleFrame(); }
    void SetFirstVisibleFrame(int32_t frame) override { SetFirstFrame(frame); }

    // ---- SoundTrackView ----
    const Scene* ShownScene() override { return scene; }
    void ForgetScene(const Scene* gone) override
    {
        if (gone && gone == scene) SetScene(nullptr);
    }
    void SetSoundList(SoundList* list) override;
    void SetLipSyncList(SimpleList* list) override;
    int32_t ShownTrack() override { return trackIndex; }
    void SetButtonState(int32_t command, int32_t state) override;

    // The scene shown (not owned; null: none, one frame).
    void SetScene(Scene* shown);
    int32_t GetLabelWidth() const { return split.size; }
    // Negative widths become 0.
    void SetLabelWidth(int32_t width);
    void UpdateLastVisibleFrame();
    // Clamped to the frames.
    void SetFirstFrame(int32_t frame);
    void SetFrameCount(int32_t count);
    // Clamps, then scrolls: a step past an edge shows the frame at that
    // edge; a jump shows the whole page of whole seconds that holds it.
    void SetCurrentFrame(int32_t frame);
    // True when the list has that track (1-based).
    bool SelectLipSyncTrack(int32_t index);

    bool HasSounds() const { return hasSounds; }
    // The frame under the point, -1 outside the frames.
    int32_t FrameAtPoint(int x, int y) const;
    // The first reference whose frames hold the frame, or null.
    SoundEl* SoundRefAtFrame(int32_t frame) const;
    // The current track when the point is in the phoneme track row.
    LipSyncEl* LipSyncAtPoint(int x, int y) const;
    // 0 none (also with fewer than two tracks), 1 previous, 2 next.
    int32_t ButtonAtPoint(int x, int y) const;
    // Moves the hover mark; true when a mark changed.
    bool SetHoverSoundRef(SoundEl* reference);
    // The first frame column's left edge.
    int32_t FramesLeft() const { return left + split.barRight; }

    void Layout();
    void Paint(Draw3D* context);
    void MouseDown(int x, int y, int button);
    void DoubleClick(int x, int y);
    // The phoneme dialog on the current track at the frame, with its undo step.
    void EditPhonemeAt(int32_t frame);
    void MouseMove(int x, int y);
    // Drags the label column's bar with the track window's tied to it.
    void DragLabelBar(int x, int y, int button);

    // Fields in their order.
    Scene* scene = nullptr;
    int32_t frameCount = 1;
    int32_t currentFrame = 0;
    int32_t firstVisibleFrame = 0;
    int32_t lastVisibleFrame = 0;
    SplitPaneLayout split{this};
    bool hasSounds = false;
    SoundList* soundList = nullptr;
    SoundEl* hoverSound = nullptr;
    SimpleList* lipSyncList = nullptr;
    bool hasLipSync = false;
    int32_t trackCount = 0;
    int32_t trackIndex = 0;  // 1-based; 0 none
    LipSyncEl* currentTrack = nullptr;
    LipSyncEl* hoverTrack = nullptr;
    bool moreThanOneTrack = false;
    // The phoneme row's height: 17 with a lip-sync track, else 0.
    int32_t extraRowHeight = 0;
    std::unique_ptr<ToolButton> previousButton, nextButton;
    // Window coordinates: left, bottom, right, top.
    int32_t phonemeLabelRect[4] = {0, 0, 0, 0};
    int32_t phonemeTrackRect[4] = {0, 0, 0, 0};
    PhonemeRef* hoverPhoneme = nullptr;
    bool repaintWanted = false;

private:
    int32_t FrameRate() const;
    void Send(int32_t command, intptr_t parameter);
    void ApplyButtonStates();
    // The track buttons' commands.
    void TrackCommand(int32_t command);
    void HostChanged();
    void DragReference(SoundEl* reference, int x, int y, int button);
};

// The drag of one sound reference along the frames: it moves live between
// the largest and smallest start where it fits; Finish puts it back, and the
// caller applies the new start when the drag is kept.
class SoundWindowCB : public TrackMouseDownCB {
public:
    SoundWindowCB(SoundWindow* window, SoundEl* reference, Scene* scene);
    void Begin(int button) override;
    void Drag(int x, int y) override;
    void Finish() override;

    SoundWindow* window;
    SoundEl* reference;
    Scene* scene;
    int32_t startBefore = 0, endBefore = 0;
    int32_t currentStart = 0;
    int32_t smallestStart = 0, largestStart = 0;
    bool moved = false;

private:
    void MoveTo(int32_t start);
};
