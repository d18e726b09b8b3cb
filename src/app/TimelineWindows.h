// The timeline panes under the views: the track window (one row per animated
// item), the sound window (sounds and phonemes) and the graph editor (key
// curves). This is the part the frame lays out and routes events to.
#pragma once

#include "foundation/CommandIds.h"

#include "anim/tracks/TimelineView.h"
#include "app/BaseWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/SoundWindow.h"
#include "app/SplitPane.h"

#include <cstdint>
#include <memory>
#include <string>

class ItemListNode;
class Project;
class SliderBar;
class Track;
struct ItemRowInks;

// The dope sheet: the label column (the item rows of the shown document's
// track tree) left of a splitter bar, and the rows of keys along the frames
// right of it, 8 pixels a frame. It changes no document itself: presses send
// command ids with a pointer-sized parameter to the frame, and the current
// editor carries them out.
//
// The track rows read the window's frames and rectangle and the row colours
// through its TimelineView side; it is the installed view while it exists.
// labelWidth follows the split; the frames begin 6 pixels right of it.
class TrackWindow : public WindowObject, public TimelineView {
public:
    static constexpr int32_t kScrollWidth = 16;
    static constexpr int32_t kBarWidth = 6;
    static constexpr int32_t kFrameWidth = 8;
    static constexpr int32_t kRowStep = 18;  // pixels a wheel step scrolls
    // Lays the screen's own track rows out after the label rows (PlaceRow).
    using RowLayout = void (*)(TrackWindow* window);

    TrackWindow(plat::Window* window, TopLevelWindow* owner);
    ~TrackWindow() override;
    const char* GetClassName() const override { return "TrackWindow"; }
    void Draw(Draw3D* context, int flag) override;
    void Redraw() override;
    void SetRect(int x, int y, int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    void SetSize(int width, int height) override;
    void Update() override;
    void SetUserData(int32_t value) override;
    void SetFirstVisibleFrame(int32_t frame) override { SetFirstFrame(frame); }
    void PlaceScrollBar() override;
    void UpdateVisibleSpan() override { UpdateLastFrame(); }
    // The label column, whose width the sound window's follows.
    SplitPaneLayout* GetSplitLayout() override { return &split; }
    void SetSplitSize(int size) override { SetLabelWidth(size); }
    void SetScreen(EditableScreen* screen) override { document = screen; }

    bool HasTrackWindow() const override { return true; }
    uint32_t RowColour(int entry) const override;
    bool ShowFrameInSeconds() const override;
    Draw3D* RowDrawer() const override { return drawContext; }

    // Shows a track tree (null: none, one frame); the current frame stays
    // inside the frames.
    void SetTrack(Track* root);
    // The row under y: a root row, or a row of an open summary row's sub-list.
    Track* RowAtY(int32_t y) const;
    // The label column's root row (not owned; null: none).
    void SetLabelRoot(ItemListNode* root);
    void SetScreenName(const char* text) { screenName = text ? text : ""; }
    void SetLabelWidth(int32_t width);
    // The shown document's frame count (at least 1): the current and first
    // visible frames stay inside it.
    void SetFrameCount(int32_t count);
    void SetCurrentFrame(int32_t frame);
    // The current frame moves to the frame and what that changed is drawn
    // at once: the whole window when the visible frames scrolled, else only
    // the columns of the old and the new frame.
    void ShowFrame(int32_t frame);
    // ShowFrame's drawing into an open bracket of c, after SetCurrentFrame
    // moved the current frame from oldFrame with oldFirst the first visible.
    void DrawFrameChange(Draw3D* c, int32_t oldFrame, int32_t oldFirst);
    // The frames area's columns of the two frames (those visible), each row
    // drawn again inside them.
    void DrawFrameColumns(Draw3D* c, int32_t a, int32_t b);
    void SetFirstFrame(int32_t frame);
    void UpdateLastFrame();
    // Places the label rows, runs the row layout, counts the rows' height
    // and the visible frames.
    void UpdateLayout();
    // A track row over the frames area at the height of its label row.
    void PlaceRow(Track* row, const ItemListNode& label) const;
    // Redraws the changed rows of a list at once.
    void RedrawRows(Track* first);
    // Whole frames that fit right of the label column; at least 0.
    int32_t VisibleSpan() const;
    // The frames per second whole seconds are counted in: the project's,
    // else "Movie.FrameRate"; at least 1.
    int32_t FramesPerSecond() const;
    // Tells its split bar where the pointer is; true when that changed.
    bool UpdateBarHover(int x, int y);
    // The docked height's upper limit in a frame of that height.
    static int32_t GetMaxDockedHeight(int32_t frameHeight);

    // The pointer handlers of KxWinProc.
    void MouseDown(int x, int y, int button, bool pressed, bool shift);
    void DoubleClick(int x, int y);
    // Wheel steps (positive away from the user); true when the rows scrolled.
    bool Wheel(int steps);

    // A document is shown and its row is open: the grow bar may size the window.
    bool DocumentRowOpen() const { return document && !rootCollapsed; }

    // Fields in their order.
    int32_t floatingHeight = 100;
    RowLayout rowLayout = nullptr;
    Project* project = nullptr;  // null: the current project
    int32_t dockedHeight = 123;
    int32_t rowsHeight = 0;
    std::unique_ptr<SliderBar> scrollBar;
    SplitPaneLayout split{this};
    int32_t frameCount = 1;
    Track* track = nullptr;
    ItemListNode* labelRoot = nullptr;
    std::string screenName;

    // The document shown, or null.
    EditableScreen* document = nullptr;
    // A document is shown whose root row is collapsed: one row high.
    bool rootCollapsed = false;
    // The root of the item tree exists and is expanded.
    bool itemTreeExpanded = false;

private:
    // Sends a command with its parameter to the frame window.
    void Send(int32_t id, intptr_t parameter);
    // Lays out again and repaints after the rows scrolled.
    void RowsScrolled();
    void FrameDrag(Track* row, int32_t frame, int x, int y, int button);
};

// The inks of the item rows in the current colour scheme.
ItemRowInks CurrentItemRowInks();
// ItemListNode::Click in a window: a toggled expand box lays the window's
// owner out again and sends 1901 with 1 to the owner.
ItemListNode* ClickItemTree(ItemListNode* first, WindowObject* window, int x, int y, bool* onLabel,
                            bool* toggled = nullptr);
// Draws the track window's label rows at once: each top-level row marked
// changed and, under it, its children with all their subtrees.
void RedrawTrackItemTree(ItemListNode* first);

