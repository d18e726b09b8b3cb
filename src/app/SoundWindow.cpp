/*
 * Shows a scene's sounds and the phonemes of one lip-sync track as rows of frame columns beside a
 * label column, and lets the mouse move, select and edit them. The scene's lists come in through
 * SetSoundList and SetLipSyncList, which refresh the flags, row height and hover pointers and ask
 * the owner for a new layout when a row appears or goes. Events pass through the hit tests to the
 * drag and dialog methods, which record an undo step and send commands. Update merely asks the
 * frame for a repaint, and Paint draws from the current fields. Sounds, tracks and phonemes belong
 * to the scene's lists, so a hover pointer must be dropped before its target goes.
 */
#include "app/SoundWindow.h"

#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/scene/UndoSound.h"
#include "anim/sound/SoundList.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/SceneUndoStep.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "app/WidgetDrawing.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "foundation/OSLayer.h"
#include "model/Project.h"

#include <algorithm>
#include <cstring>
#include <vector>

Installed<SoundWindowDialogs> theSoundWindowDialogs;

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kSelectedOutline = 0xD2D2D2;  // light grey (210, 210, 210)
// The hovered phoneme: red 255, green 132, blue 0.
constexpr int kHoverRed = 255, kHoverGreen = 132, kHoverBlue = 0;

// Counts from 1, as trackIndex does: n = 3 follows two links. Answers null for a missing list, for
// n below 1 and for n past the end.
LipSyncEl* NthEntry(SimpleList* list, int32_t n)
{
    if (!list || n < 1) return nullptr;
    SimpleListEl* e = list->first;
    for (int32_t i = 1; e && i < n; i++) e = e->next;
    return static_cast<LipSyncEl*>(e);
}

// Moves both ends by the same amount, so the length is kept: a reference at 10..25 shifted to 40
// covers 40..55. Shifting to the present start changes nothing.
void ShiftReference(SoundEl* r, int32_t start)
{
    const int32_t shift = start - r->startFrame;
    r->startFrame += shift;
    r->endFrame += shift;
}

} // namespace

// ---- Construction and geometry ----

SoundWindow::SoundWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "SoundWindow";
    split.minimum = 0;
    split.SetSize(175);
    theSoundTrackView.Install(this);
}

SoundWindow::~SoundWindow()
{
    // Another window may have installed itself since, so the view is cleared just when it is still
    // this one.
    if (theSoundTrackView.Get() == this) theSoundTrackView.Install(nullptr);
}

int32_t SoundWindow::FrameRate() const
{
    // At least 1, because SetCurrentFrame divides by the rate.
    const int32_t rate = scene && scene->project ? scene->project->frameRate : TimelineFrameRate();
    return std::max(rate, 1);
}

void SoundWindow::Send(int32_t command, intptr_t parameter)
{
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr) utils->SendCommandTo(theFrame, command, parameter);
}

void SoundWindow::SetRect(int x, int y, int w, int h)
{
    WindowObject::SetRect(x, y, w, h);
    // The order matters: the split lays itself out in the new rectangle, and Layout then works out
    // the visible frames from the bar's position.
    split.Layout();
    Layout();
}

void SoundWindow::SetSize(int w, int h)
{
    WindowObject::SetSize(w, h);
    split.Layout();
    Layout();
}

void SoundWindow::SetLabelWidth(int32_t width)
{
    split.SetSize(std::max(width, 0));
    Layout();
}

// Counts whole columns right of the bar. At 8 pixels a frame, 400 pixels starting at frame 20 end
// at 50 + 20 - 1 = 69, or at the scene's last frame if that comes first. With no room for one
// column the result lies before firstVisibleFrame, which makes the range empty.
void SoundWindow::UpdateLastVisibleFrame()
{
    const int32_t width = right - left - split.barRight;
    lastVisibleFrame = std::min(width / kFrameWidth + firstVisibleFrame - 1, frameCount - 1);
}

void SoundWindow::SetFirstFrame(int32_t frame)
{
    firstVisibleFrame = std::clamp(frame, 0, std::max(frameCount - 1, 0));
    UpdateLastVisibleFrame();
}

// The count is held at 1 or more so that frameCount - 1 is a valid upper bound for the clamps. The
// first visible frame is left alone here; Layout sends it back to 0 when it falls past the end.
void SoundWindow::SetFrameCount(int32_t count)
{
    frameCount = std::max(count, 1);
    if (currentFrame >= frameCount) currentFrame = frameCount - 1;
    UpdateLastVisibleFrame();
}

// Moves the current frame and turns the page when the frame leaves the view. It changes fields and
// asks for no repaint, so the caller has to.
void SoundWindow::SetCurrentFrame(int32_t frame)
{
    frame = std::clamp(frame, 0, frameCount - 1);
    if (frame == currentFrame) return;
    const int32_t old = currentFrame;
    currentFrame = frame;
    const int32_t width = right - left - split.barRight;
    if (width < 1) {
        firstVisibleFrame = 0;
        UpdateLastVisibleFrame();
        return;
    }
    const int32_t visible = width / kFrameWidth;
    const int32_t rate = FrameRate();
    const int32_t page = std::max(visible / rate, 1);
    // Aligns the view to whole pages of whole seconds, relying on integer division. With 50
    // visible frames at rate 24 a page is 2 seconds; frame 130 gives 130 / 24 = 5, then 5 / 2 = 2,
    // then 2 * 24 * 2 = 96, so the view starts at 96.
    const int32_t aligned = frame / rate / page * rate * page;
    // A single step back off the left edge puts the frame in the last visible column, and a single
    // step forward off the right edge puts it in the first. Larger jumps use the aligned page.
    if (frame < firstVisibleFrame) firstVisibleFrame = frame == old - 1 ? std::max(frame - visible + 1, 0) : aligned;
    else if (frame >= firstVisibleFrame + visible) firstVisibleFrame = frame == old + 1 ? frame : aligned;
    UpdateLastVisibleFrame();
}

// Places the phoneme row and its buttons along the bottom edge. It reads the split's size and bar,
// so run it after they change.
void SoundWindow::Layout()
{
    if (firstVisibleFrame >= frameCount) firstVisibleFrame = 0;
    UpdateLastVisibleFrame();
    if (!hasLipSync) {
        std::fill(std::begin(phonemeLabelRect), std::end(phonemeLabelRect), 0);
        std::fill(std::begin(phonemeTrackRect), std::end(phonemeTrackRect), 0);
        return;
    }
    const int32_t b = bottom;
    const int32_t labelWidth = split.size;
    // The two buttons take 35 pixels from the label's right end. A label column of 175 leaves w =
    // 140, with the buttons starting at 140 and 158.
    const int32_t w = previousButton ? labelWidth - 35 : labelWidth;
    if (previousButton && nextButton) {
        previousButton->left = w, previousButton->right = w + kButtonSize;
        nextButton->left = w + 18, nextButton->right = w + 35;
        previousButton->bottom = nextButton->bottom = b;
        previousButton->top = nextButton->top = b + kButtonSize;
    }
    const int32_t label[4] = {left, b, left + w, b + kPhonemeRowHeight};
    const int32_t track[4] = {left + labelWidth, b, right, b + kPhonemeRowHeight};
    std::copy(std::begin(label), std::end(label), phonemeLabelRect);
    std::copy(std::begin(track), std::end(track), phonemeTrackRect);
}

// ---- The scene's lists ----

void SoundWindow::HostChanged()
{
    // The frame shows the window only while there are sounds, at the height
    // of its rows.
    if (owner) owner->Relayout();
    Update();
}

// Without a scene both lists are cleared, which also drops the hover pointers into the old one,
// and the count of 1 brings the current frame back to 0.
void SoundWindow::SetScene(Scene* shown)
{
    scene = shown;
    if (!scene) {
        SetSoundList(nullptr);
        SetLipSyncList(nullptr);
        SetFrameCount(1);
        return;
    }
    SetFrameCount(scene->GetFrameCount());
    scene->UpdateSoundWindow();
}

void SoundWindow::SetSoundList(SoundList* list)
{
    const bool before = hasSounds;
    soundList = list;
    hasSounds = list && list->first;
    bool held = false;
    // The old hover pointer is compared with the new list's entries and not followed, since its
    // sound may be gone. It is kept when the list still holds it.
    for (SoundEl* r = list ? list->First() : nullptr; r; r = SoundList::Next(r)) held |= r == hoverSound;
    if (!held) hoverSound = nullptr;
    // Only a change between some sounds and none affects the layout. Other changes to the list ask
    // for no repaint here.
    if (before != hasSounds) HostChanged();
}

void SoundWindow::SetLipSyncList(SimpleList* list)
{
    const int32_t heightBefore = extraRowHeight;
    lipSyncList = list;
    hasLipSync = list && list->first;
    if (hasLipSync) {
        // The shown track stays when the list still holds it.
        int32_t count = 0, index = 0;
        for (SimpleListEl* e = list->first; e; e = e->next) {
            count++;
            if (e == currentTrack) index = count;
        }
        trackCount = count;
        // A track that is no longer in the list gives index 0, and the first one is shown instead.
        trackIndex = index ? index : 1;
        currentTrack = NthEntry(list, trackIndex);
        // Made with the first non-empty list and kept from then on, even when the list empties.
        // Layout and ApplyButtonStates below need them to exist already.
        if (!previousButton) {
            previousButton = std::make_unique<ToolButton>(TB_PUSH, kButtonSize, kButtonSize, 109, "Previous track");
            nextButton = std::make_unique<ToolButton>(TB_PUSH, kButtonSize, kButtonSize, 110, "Next track");
            previousButton->upCommand = CMD_PREVIOUS_LIPSYNC_TRACK;
            nextButton->upCommand = CMD_NEXT_LIPSYNC_TRACK;
        }
    } else {
        currentTrack = nullptr;
        trackCount = trackIndex = 0;
    }
    if (hoverTrack && hoverTrack != currentTrack) hoverTrack = nullptr;
    // Dropped even when the track stays, as its phonemes may have been replaced.
    hoverPhoneme = nullptr;
    moreThanOneTrack = trackCount > 1;
    ApplyButtonStates();
    extraRowHeight = hasLipSync ? kPhonemeRowHeight : 0;
    Layout();
    // The owner is told last, when the new row height and rectangles are in place for its layout.
    if (extraRowHeight != heightBefore) HostChanged();
}

// State 2 disables a button: MouseDown ignores presses on it. On track 1 of 3 previous gets 2 and
// next gets 0; with no tracks both get 2.
void SoundWindow::ApplyButtonStates()
{
    if (previousButton) previousButton->state = trackIndex < 2 ? 2 : 0;
    if (nextButton) nextButton->state = trackIndex >= trackCount ? 2 : 0;
}

void SoundWindow::SetButtonState(int32_t command, int32_t state)
{
    ToolButton* button = command == CMD_PREVIOUS_LIPSYNC_TRACK ? previousButton.get()
                         : command == CMD_NEXT_LIPSYNC_TRACK   ? nextButton.get()
                                                       : nullptr;
    if (button) button->state = state;
}

// An index outside the list answers false and leaves the shown track as it was. The hovered
// phoneme is dropped because it belonged to the track being left.
bool SoundWindow::SelectLipSyncTrack(int32_t index)
{
    LipSyncEl* entry = NthEntry(lipSyncList, index);
    if (!entry) return false;
    trackIndex = index;
    currentTrack = entry;
    hoverPhoneme = nullptr;
    ApplyButtonStates();
    return true;
}

// Steps one track, stopping at both ends without wrapping round. The repaint is requested even
// when nothing moved.
void SoundWindow::TrackCommand(int32_t command)
{
    if (command == CMD_NEXT_LIPSYNC_TRACK && hasLipSync && trackIndex < trackCount) SelectLipSyncTrack(trackIndex + 1);
    if (command == CMD_PREVIOUS_LIPSYNC_TRACK && trackIndex >= 2) SelectLipSyncTrack(trackIndex - 1);
    Update();
}

// ---- Hit tests ----

int32_t SoundWindow::FrameAtPoint(int x, int y) const
{
    if (!ContainsPoint(x, y) || x < split.barRight + 1) return -1;
    return (x - (split.barRight + 1)) / kFrameWidth + firstVisibleFrame;
}

// Both end frames belong to the reference. Where references overlap, the first in the list is
// found.
SoundEl* SoundWindow::SoundRefAtFrame(int32_t frame) const
{
    for (SoundEl* r = soundList ? soundList->First() : nullptr; r; r = SoundList::Next(r))
        if (r->startFrame <= frame && frame <= r->endFrame) return r;
    return nullptr;
}

LipSyncEl* SoundWindow::LipSyncAtPoint(int x, int y) const
{
    return currentTrack && InRect(phonemeTrackRect, x, y) ? currentTrack : nullptr;
}

// Answers 1 for previous, 2 for next and 0 for neither. With fewer than two tracks the buttons may
// exist but are not drawn, so they can't be hit.
int32_t SoundWindow::ButtonAtPoint(int x, int y) const
{
    if (!previousButton || !nextButton || trackCount < 2) return 0;
    if (previousButton->Contains(x, y)) return 1;
    if (nextButton->Contains(x, y)) return 2;
    return 0;
}

// Moves the highlight and answers whether the picture changed. The old reference is written to, so
// hoverSound must still point to a live sound or be null.
bool SoundWindow::SetHoverSoundRef(SoundEl* reference)
{
    bool changed = false;
    if (hoverSound != reference) {
        if (hoverSound) hoverSound->highlighted = false, changed = true;
        hoverSound = reference;
    }
    // Tested apart from the pointer, so a flag that was cleared elsewhere is set again while the
    // same reference stays hovered.
    if (reference && !reference->highlighted) reference->highlighted = true, changed = true;
    if (reference) repaintWanted = true;
    return changed;
}

// ---- Painting ----

void SoundWindow::Update()
{
    if (theFrame) theFrame->InvalidateSoundWindow();
}

void SoundWindow::Redraw() { DrawAndPresent("SoundWindow::Redraw"); }

void SoundWindow::Paint(Draw3D* c)
{
    if (!c) return;
    const DrawRect saved = c->GetClipRect();
    c->SetClipRect({left, bottom, right, top});
    const int32_t labelWidth = split.size;
    const int32_t X0 = FramesLeft();
    // Computed in 64 bits, so that endFrame + 1 can't overflow before the scaling to pixels.
    const auto FrameX = [&](int64_t f) { return static_cast<int32_t>(X0 + (f - firstVisibleFrame) * kFrameWidth); };

    // 1. Label column, frame area and the bar.
    c->SetColourRGB(GuiColor(GC_PANE));
    c->FillRect2D(left, bottom, left + labelWidth, top);
    c->SetColourRGB(GuiColor(GC_TIMELINE_1));
    c->FillRect2D(left + labelWidth, bottom, right, top);
    split.DrawBar(c);

    // 2. The sound row's label: the hovered reference, else the one playing
    // at the current frame.
    const char* label = nullptr;
    uint32_t labelColour = GuiColor(GC_HIGHLIGHT_TEXT);
    if (hoverSound) {
        label = hoverSound->GetName();
    } else if (SoundEl* playing = SoundRefAtFrame(currentFrame)) {
        label = playing->GetName();
        labelColour = GuiColor(GC_TEXT);
    }
    if (label) {
        c->SetColourRGB(labelColour);
        c->SetRasterPos2D(left + 6, top - 29);
        c->DrawText(label);
    }

    // 3. The current frame's column.
    const int32_t xc = FrameX(currentFrame);
    c->SetColourRGB(GuiColor(GC_TIMELINE_2));
    // Drawn beneath the sounds and letters. The references cover it in their row, so step 6 fills
    // it again over the one being played.
    c->FillRect2D(xc, bottom, xc + kFrameWidth + 1, top);
    if (currentTrack && currentTrack->flag) {
        c->SetColourRGB(GuiColor(GC_TIMELINE_4));
        c->FillRect2D(xc, bottom, xc + kFrameWidth + 1, bottom + kPhonemeRowHeight);
    }

    // 4. The line under the sound row; 5. the end of the scene.
    c->SetColourRGB(kBlack);
    c->Line2D(X0, top - kSoundRowHeight, right, top - kSoundRowHeight);
    const int32_t xEnd = FrameX(frameCount);

    // 6. The references.
    for (SoundEl* r = soundList ? soundList->First() : nullptr; r; r = SoundList::Next(r)) {
        // Clipped on the left to the frame area and on the right to the window and the scene's
        // end; a reference with nothing left to show is skipped.
        const int32_t a = std::max(FrameX(r->startFrame), X0);
        const int32_t b = std::min({FrameX(int64_t(r->endFrame) + 1), right, xEnd});
        if (b <= a) continue;
        c->SetColourRGB(GuiColor(GC_TIMELINE_3));
        c->FillRect2D(a, top - kSoundRowHeight, b, top);
        if (r->startFrame <= currentFrame && currentFrame <= r->endFrame) {
            c->SetColourRGB(GuiColor(GC_TIMELINE_2));
            c->FillRect2D(xc, top - kSoundRowHeight, xc + kFrameWidth + 1, top);
        }
        c->SetColourRGB(kBlack);
        c->Line2D(a, top - kSoundRowHeight, b, top - kSoundRowHeight);
        // The hover highlight wins over the selection, and the selection over the plain black
        // edge.
        const uint32_t outline = r->highlighted ? GuiColor(GC_HIGHLIGHT_TEXT) : r->selected ? kSelectedOutline : kBlack;
        c->SetColourRGB(outline);
        // An end is drawn just when it is in view, so a reference cut off by the window shows no
        // false edge there.
        if (r->startFrame >= firstVisibleFrame) c->Line2D(a, top - kSoundRowHeight, a, top);
        if (r->endFrame <= lastVisibleFrame) c->Line2D(b, top - kSoundRowHeight, b, top);
        // The envelope is built the first time the reference is drawn, and again whenever its
        // scaled flag has been cleared.
        if (!r->scaled) r->ScaleWaveform();
        const size_t entries = std::min(r->scaledMinimum.size(), r->scaledMaximum.size());
        if (entries == 0) continue;
        // The envelope has 8 entries a frame from the reference's start.
        const int64_t skipped =
            r->startFrame < firstVisibleFrame ? int64_t(firstVisibleFrame - r->startFrame) * kFrameWidth : 0;
        for (int32_t x = a; x < b; x++) {
            const int64_t i = skipped + (x - a);
            // A waveform shorter than its reference leaves the remaining columns blank.
            if (i < 0 || size_t(i) >= entries) break;
            c->Line2D(x, top - 31 + r->scaledMinimum[size_t(i)], x, top - 31 + r->scaledMaximum[size_t(i)] + 1);
        }
    }

    // 7. The end of the scene.
    c->SetColourRGB(kBlack);
    for (int32_t dx : {0, 2, 3}) c->Line2D(xEnd + dx, bottom, xEnd + dx, top);

    // 8. The phoneme row.
    if (currentTrack) {
        Element* element = currentTrack->element;
        c->SetColourRGB(GuiColor(currentTrack->flag ? GC_HIGHLIGHT_TEXT : GC_TEXT));
        c->SetRasterPos2D(left + 6, bottom + 3);
        // A track whose element isn't resolved still shows its stored name, but has no phonemes to
        // draw.
        c->DrawText(element ? element->GetName() : currentTrack->elementName.c_str());
        c->SetColourRGB(kBlack);
        c->Line2D(left, bottom + kPhonemeRowHeight, left + labelWidth, bottom + kPhonemeRowHeight);
        if (moreThanOneTrack && previousButton && nextButton) {
            for (int32_t dx : {36, 18}) c->Line2D(split.barLeft - dx, bottom, split.barLeft - dx, bottom + kPhonemeRowHeight);
            previousButton->Draw(c);
            nextButton->Draw(c);
        }
        const int previousFont = c->GetCurrentFont();
        c->SelectFont(2);
        int32_t hoverX = 0;
        for (PhonemeRef* p = element ? element->phonemes.First() : nullptr; p; p = p->Next()) {
            // A phoneme at frame 10 with length 4 ends at 13. Those wholly outside the view are
            // passed over.
            const int32_t last = p->frame + p->length - 1;
            if (last < firstVisibleFrame || p->frame > lastVisibleFrame) continue;
            const int32_t xa = FrameX(std::max(p->frame, firstVisibleFrame));
            const int32_t xb = FrameX(std::min(last + 1, lastVisibleFrame));
            // The hovered phoneme gets just its line in this loop. Its full name is drawn after
            // the loop, so that its neighbours' letters don't cover it.
            if (p == hoverPhoneme) {
                c->SetColourBytes(kHoverRed, kHoverGreen, kHoverBlue);
                hoverX = xa;
            } else {
                c->SetColourRGB(p->selected ? GuiColor(GC_TIMELINE_4) : kBlack);
            }
            if (p->frame >= firstVisibleFrame && p != hoverPhoneme) {
                // The first letter, and a star when there is more of the name.
                const char* text = p->GetName();
                char shown[3] = {text[0], 0, 0};
                if (text[0] && text[1]) shown[1] = '*';
                c->SetRasterPos2D(xa, bottom + 3);
                c->DrawText(shown);
            }
            // A phoneme longer than one frame gets a line for the rest of its length, starting 8
            // pixels in to leave room for the letter.
            if (last > p->frame) c->Line2D(xa + 8, bottom + 8, xb, bottom + 8);
        }
        if (hoverPhoneme) {
            c->SetColourBytes(kHoverRed, kHoverGreen, kHoverBlue);
            c->SetRasterPos2D(hoverX, bottom + 3);
            c->DrawText(hoverPhoneme->GetName());
        }
        c->SelectFont(previousFont);
    }
    c->SetClipRect(saved);
}

// ---- Events ----

int32_t SoundWindow::KxWinProc(WinEvent* event)
{
    // For mouse events code and extra carry the position; for WE_COMMAND the same code field is
    // the command number.
    const int32_t x = event->code, y = static_cast<int32_t>(event->extra);
    switch (event->kind) {
    case WE_COMMAND:
        if (event->code == CMD_NEXT_LIPSYNC_TRACK || event->code == CMD_PREVIOUS_LIPSYNC_TRACK) {
            TrackCommand(event->code);
            return 0;
        }
        break;
    case WE_PAINT: DrawAndPresent("SoundWindow::KxWinProc"); return 0;
    case WE_BUTTON_DOWN: MouseDown(x, y, event->buttons); return 1;
    case WE_DOUBLE_CLICK: DoubleClick(x, y); return 1;
    case WE_BUTTON_UP: return 1;
    case WE_MOUSE_MOVE: MouseMove(x, y); return 1;
    case WE_WHEEL: return 1;
    case WE_MOUSE_LEAVE: {
        repaintWanted = false;
        // Read before the fields are cleared, so that leaving a window with nothing hovered causes
        // no repaint.
        const bool had = hoverSound || hoverPhoneme || split.hover;
        SetHoverSoundRef(nullptr);
        hoverPhoneme = nullptr;
        hoverTrack = nullptr;
        split.hover = false;
        if (had) Update();
        return 1;
    }
    default: break;
    }
    return WindowObject::KxWinProc(event);
}

// The first area hit takes the press, so the order of the tests matters: the bar and buttons leave
// the selection alone, and a press that falls through to the sounds clears theirs.
void SoundWindow::MouseDown(int x, int y, int button)
{
    if (!ContainsPoint(x, y)) return;
    // 1. The bar; 2. the track buttons.
    if (split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop) {
        DragLabelBar(x, y, button);
        return;
    }
    if (const int32_t which = ButtonAtPoint(x, y)) {
        ToolButton* b = which == 1 ? previousButton.get() : nextButton.get();
        if (b->state != 2) TrackCommand(b->upCommand);
        return;
    }
    // 3. The phoneme row.
    if (currentTrack && InRect(phonemeLabelRect, x, y)) {
        // The middle button clears the track's flag and the others set it. Paint shows the flag in
        // the label's colour and the current column.
        currentTrack->flag = button != 2;
        Update();
        return;
    }
    if (currentTrack && InRect(phonemeTrackRect, x, y)) {
        const int32_t frame = FrameAtPoint(x, y);
        Element* element = currentTrack->element;
        if (PhonemeRef* p = element ? element->FindPhonemeRefAt(frame) : nullptr) {
            // Left: this one alone; middle: none; right: this one added.
            if (button != 3) element->DeselectPhonemeRefs();
            if (button != 2) p->selected = true;
        }
        // The frame is sent whether or not a phoneme lies there.
        if (frame >= 0) Send(CMD_PHONEME_FRAME, frame);
        Update();
        return;
    }
    // 4. The references: every one deselected, the one under the point dragged.
    bool changed = false;
    for (SoundEl* r = soundList ? soundList->First() : nullptr; r; r = SoundList::Next(r))
        if (r->selected) r->selected = false, changed = true;
    const int32_t frame = FrameAtPoint(x, y);
    SoundEl* reference = frame >= 0 ? SoundRefAtFrame(frame) : nullptr;
    if (reference && scene) {
        DragReference(reference, x, y, button);
        return;
    }
    if (changed) Update();
}

// Tracks the drag and turns it into one undo step. The reference moves on screen during the drag,
// but SoundWindowCB::Finish puts it back, so the move is made for good further down.
void SoundWindow::DragReference(SoundEl* reference, int x, int y, int button)
{
    // Made before the drag, while the reference still has its old frames; CaptureAfter adds the
    // new ones.
    auto record = std::make_unique<UndoEditSoundRef>(scene, reference);
    SetHoverSoundRef(reference);
    SoundWindowCB cb(this, reference, scene);
    theMouseDrag.activeHook = nullptr;
    theMouseDrag.activeCallback = &cb;
    BaseWindow* host = owner ? static_cast<BaseWindow*>(owner) : this;
    // The host's rectangle in this window's coordinates.
    const TrackRect rect{host->left - originX, host->bottom - originY, host->right - originX, host->top - originY};
    const bool inside = TrackMouseDown(this, &x, &y, button, host == this ? TrackRect{left, bottom, right, top} : rect);
    // A drag that ends with a false answer is dropped along with its undo record.
    if (!inside) {
        Update();
        return;
    }
    reference->selected = true;
    // Dragging away and back to the same start leaves moved false, so the sound is selected but no
    // undo step is made.
    if (cb.moved) {
        scene->soundtrackDirty = true;
        ShiftReference(reference, cb.currentStart);
        SceneUndoStep step(scene, "edit sound");
        record->CaptureAfter(reference);
        step.Add(std::move(record));
        Send(CMD_DOCUMENT_CHANGED, 0);
    }
    Update();
}

// The phoneme row is tested first, because SoundRefAtFrame looks at the frame alone and would find
// a sound there too.
void SoundWindow::DoubleClick(int x, int y)
{
    const int32_t frame = FrameAtPoint(x, y);
    if (frame < 0 || !scene) return;
    if (currentTrack && InRect(phonemeTrackRect, x, y)) {
        EditPhonemeAt(frame);
        return;
    }
    SoundEl* reference = SoundRefAtFrame(frame);
    if (!reference) return;
    auto record = std::make_unique<UndoEditSoundRef>(scene, reference);
    bool remove = false;
    // Any answer but 1 leaves here, and the unused undo record is freed with its pointer.
    if (theSoundWindowDialogs->EditSoundRef(scene, reference, &remove) != 1) return;
    if (remove) {
        // Cleared before the removal, because SetHoverSoundRef would write to the reference it
        // leaves. The local pointer is set to null for the same reason, and CaptureAfter then gets
        // null for a removed sound.
        if (hoverSound == reference) hoverSound = nullptr;
        scene->RemoveSoundRef(reference);
        reference = nullptr;
        SetSoundList(&scene->soundList);
    }
    {
        // The block ends the undo step before the commands go out.
        SceneUndoStep step(scene, "edit sound");
        record->CaptureAfter(reference);
        step.Add(std::move(record));
    }
    Send(CMD_UPDATE_BUTTONS, 0);
    // With the last sound gone the owner must lay out again, since the window is shown only while
    // there are sounds.
    if (scene->HasSounds()) Update();
    else if (owner) owner->Relayout();
    Send(CMD_DOCUMENT_CHANGED, 0);
}

// Runs the dialog and records what it did to the element's phonemes, for callers with or without a
// window. Answers true when the dialog was accepted, even if nothing was recorded; beforeOut is
// filled even when it was cancelled.
bool EditPhonemeTrackStep(Scene* scene, Element* element, int32_t frame, const PhonemeRef** beforeOut)
{
    if (!scene || !element) return false;
    PhonemeRef* before = element->FindPhonemeRefAt(frame);
    if (beforeOut) *beforeOut = before;
    auto record = std::make_unique<UndoEditPhonemeRef>(scene, element, before);
    // The phonemes present before the dialog. If frame 12 was empty and the list goes from a, b to
    // a, c, b, then c is the one not listed here and so the one added.
    std::vector<const PhonemeRef*> listed;
    for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) listed.push_back(r);
    if (theSoundWindowDialogs->EditPhonemeTrack(scene, element, frame) != 1) return false;
    // What the dialog left: the edited reference, found as itself (its frame
    // may have moved), or the one added; none when it deleted the one there
    // (the pointer taken before is then only compared, never followed).
    PhonemeRef* after = nullptr;
    for (PhonemeRef* r = element->phonemes.First(); r && !after; r = r->Next())
        if (before ? r == before : std::find(listed.begin(), listed.end(), r) == listed.end()) after = r;
    SceneUndoStep step(scene, "edit phoneme reference");
    // A phoneme found afterwards was edited or added; one that was there before and is gone was
    // deleted; with neither there is nothing to record.
    if (after) record->CaptureAfter(after);
    else if (before) record->isDelete = true;
    if (after || before) step.Add(std::move(record));
    return true;
}

void SoundWindow::EditPhonemeAt(int32_t frame)
{
    Element* element = currentTrack ? currentTrack->element : nullptr;
    const PhonemeRef* before = nullptr;
    if (!EditPhonemeTrackStep(scene, element, frame, &before)) return;
    // The dialog may have deleted this phoneme, so the pointer is dropped before Paint can follow
    // it; the next mouse move finds the hover again.
    if (hoverPhoneme == before) hoverPhoneme = nullptr;
    Send(CMD_REFRESH, 0);
    Send(CMD_DOCUMENT_CHANGED, 0);
    Update();
}

void SoundWindow::MouseMove(int x, int y)
{
    bool changed = false;
    const bool onBar = split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop;
    if (onBar != split.hover) split.hover = onBar, changed = true;
    const int32_t frame = FrameAtPoint(x, y);
    LipSyncEl* track = nullptr;
    PhonemeRef* phoneme = nullptr;
    SoundEl* reference = nullptr;
    // Beyond the scene's end or off the frame area all three stay null, which clears the hover
    // below.
    if (frame >= 0 && frame < frameCount) {
        // A point in the phoneme row hovers its track and never the sound at that frame.
        if ((track = LipSyncAtPoint(x, y))) phoneme = track->element ? track->element->FindPhonemeRefAt(frame) : nullptr;
        else reference = SoundRefAtFrame(frame);
    }
    if (track != hoverTrack) hoverTrack = track, changed = true;
    if (phoneme != hoverPhoneme) hoverPhoneme = phoneme, changed = true;
    changed |= SetHoverSoundRef(reference);
    TellFrameOfPointer(x, y);
    if (changed) Update();
}

void SoundWindow::DragLabelBar(int x, int y, int button)
{
    if (theFrame) theFrame->BeginInteractiveDrag();
    DragTiedSplit(this, theFrame ? theFrame->track() : nullptr, x, y, button);
    if (theFrame) theFrame->EndInteractiveDrag();
    // Moving the bar changes the room for frames, so the last visible one is worked out again.
    UpdateLastVisibleFrame();
}

// ---- Dragging a reference ----

SoundWindowCB::SoundWindowCB(SoundWindow* w, SoundEl* r, Scene* s) : window(w), reference(r), scene(s) {}

// Takes the start positions and the permitted range at the press. Drag measures from these, so
// they must stay fixed until the release.
void SoundWindowCB::Begin(int pressed)
{
    TrackMouseDownCB::Begin(pressed);
    startBefore = currentStart = reference->startFrame;
    endBefore = reference->endFrame;
    moved = false;
    scene->GetSoundRefRange(reference, &smallestStart, &largestStart);
}

void SoundWindowCB::MoveTo(int32_t start)
{
    ShiftReference(reference, start);
    currentStart = start;
}

// Turns pixels into whole frames: 30 pixels right of x0 at 8 a frame gives 3, so a reference from
// frame 20 goes to 23. Division rounds toward zero, so less than one frame's width either way
// moves nothing.
void SoundWindowCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    int32_t start = (x - x0) / SoundWindow::kFrameWidth + startBefore;
    start = std::max(std::min(start, largestStart), smallestStart);
    // The reference is moved and repainted only when the pointer reaches another frame.
    if (start != currentStart) {
        MoveTo(start);
        window->Update();
    }
    moved = currentStart != startBefore;
}

// Restores the old position; the outcome stays in currentStart and moved, from which DragReference
// makes the lasting change.
void SoundWindowCB::Finish()
{
    TrackMouseDownCB::Finish();
    ShiftReference(reference, startBefore);
}
