// The rows of the track window: measuring, hit tests, selection and drawing.
#include "anim/tracks/TimelineView.h"
#include "anim/tracks/Track.h"

#include "foundation/Strings.h"

#include <algorithm>

namespace {

// Entry numbers handed to TimelineView::RowColour; the base view answers 0 for an entry outside
// 21..28.
enum : int {
    ROW_BACKGROUND = 21,
    ROW_CURRENT = 22,
    ROW_RANGE = 23,
    ROW_CURRENT_SELECTED = 24,
    ROW_RANGE_SELECTED = 25,
    ROW_TICKS = 26,
    ROW_TICKS_UNBOUND = 27,
    ROW_GENERATED_KEY = 28,
};

constexpr uint32_t kBlack = 0x000000;
constexpr int kLabelFont = 2;

// The height of the tick of a frame that is not a whole second.
int TickHeight(int32_t frame, int32_t rate)
{
    if (rate == 24) {
        // Eighths, quarters and halves of the second in three heights.
        if (frame % 3 != 0) return 3;
        // Frame 3 gives k = 1 and height 5, frame 6 gives k = 2 and height 7, frame 12 gives k = 4
        // and height 9. What falls through is a whole second, which DrawRow draws at full height
        // itself.
        const int32_t k = frame / 3;
        if (k % 2 == 1) return 5;
        if (k % 4 == 2) return 7;
        if (k % 8 == 4) return 9;
        return 3;
    }
    int32_t period = rate;
    if (rate == 25) {
        period = 5;
    } else if (rate == 30) {
        period = 6;
    } else if (rate % 2 == 0) {
        // Rate 60 marks every 15th frame, 18 every 6th and 50 every 25th.
        period = rate % 4 == 0 ? rate / 4 : rate % 3 == 0 ? rate / 3 : rate / 2;
    } else {
        // Rate 15 marks every 5th frame; 29 has no third, so its ticks between whole seconds are
        // all short.
        period = rate % 3 == 0 ? rate / 3 : rate;
    }
    return period > 0 && frame % period == 0 ? 7 : 3;
}

// The glyph of a frame's sequence-range bits, after the frame's left edge x.
void DrawRangeGlyph(Draw3D* d, int range, int x, int bottom)
{
    // The start glyph points left and the end glyph points right, both between x + 2 and x + 6. A
    // single-frame range draws both, moved outward to x + 1 and x + 8 so that they fit in one
    // column.
    const int xk = x + 6, yc = bottom + 6, low = bottom + 2, high = bottom + 10;
    switch (range) {
    case FRAME_RANGE_START:
        d->Line2D(xk - 4, yc, xk, low);
        d->Line2D(xk - 4, yc, xk, high);
        break;
    case FRAME_RANGE_END:
        d->Line2D(xk, yc, xk - 4, low);
        d->Line2D(xk, yc, xk - 4, high);
        break;
    case FRAME_RANGE_INSIDE:
        d->Line2D(xk - 4, yc, xk + 1, yc);
        break;
    case FRAME_RANGE_SINGLE:
        d->Line2D(xk - 5, yc, xk - 1, low);
        d->Line2D(xk - 5, yc, xk - 1, high);
        d->Line2D(xk + 2, yc, xk - 2, low);
        d->Line2D(xk + 2, yc, xk - 2, high);
        break;
    default:
        break;
    }
}

} // namespace

int32_t Track::GetRowsHeight(const Track* first)
{
    int32_t height = 0;
    for (const Track* row = first; row; row = row->next) {
        if (row->hidden) continue;
        const int32_t k = row->GetControllerKind();
        // An open or closed element row with two plain channels under it measures 18 + 36 = 54.
        // Under the expression flag the kind reads as CK_EXPRESSION, and the sub-list is not
        // counted.
        if (k == CK_ELEMENT)
            height += kRowHeight + GetRowsHeight(row->firstChild);
        else if (k >= CK_SUMMARY && k <= CK_JOINT_ANGLE)
            height += kRowHeight;
        else
            height += 16;
    }
    return height;
}

Track* Track::FindRowAtY(Track* first, int32_t y)
{
    for (Track* row = first; row; row = row->next) {
        if (row->hidden) continue;
        // The bottom edge belongs to the row and the top edge does not, so where two rows share an
        // edge only the upper one is hit.
        if (row->rowRect.bottom <= y && y < row->rowRect.top) return row;
        if (row->kind == CK_ELEMENT && !row->expression && row->expanded)
            if (Track* hit = FindRowAtY(row->firstChild, y)) return hit;
    }
    return nullptr;
}

int32_t Track::FrameAtX(int32_t x) const
{
    const TimelineView* view = theTimelineView.Get();
    const int32_t d = x - kMargin - view->labelWidth;
    // Tested before the division, which rounds toward zero: d = -3 would otherwise name the first
    // visible frame. With a label width of 175 and first visible frame 10, x = 200 gives d = 19
    // and frame 12.
    if (d < 0) return -1;
    const int32_t f = d / kFrameWidth + view->firstVisibleFrame;
    if (f >= length || f > view->lastVisibleFrame) return -1;
    return f;
}

bool Track::SetSelected(bool on, bool following)
{
    bool any = false;
    // Marks only rows whose state really flips, so RedrawChangedRows does not repaint the others.
    auto apply = [&](Track* row) {
        if (row->selected == on) return;
        row->selected = on;
        row->changed = true;
        any = true;
    };
    apply(this);
    if (!following) return any;
    if (kind == CK_SUMMARY) {
        for (Track* row = next; row; row = row->next) apply(row);
    } else if (kind == CK_ELEMENT) {
        for (Track* row = next; row; row = row->next) {
            const bool channel = !row->expression &&
                                 (row->kind == CK_CONSTANT || row->kind == CK_CURVE || row->kind == CK_JOINT_ANGLE);
            if (!channel) break;
            apply(row);
        }
    }
    return any;
}

int32_t Track::SetSelectionRange(int32_t first, int32_t last)
{
    int32_t count = 0;
    for (Track* row = this; row; row = row->next) {
        // Rows that already hold this range stay unmarked and uncounted. A negative first removes
        // the band, since DrawRow paints it only from 0 up.
        if (row->selectionStart == first && row->selectionEnd == last) continue;
        row->selectionStart = first;
        row->selectionEnd = last;
        row->changed = true;
        count++;
    }
    return count;
}

void Track::DrawRow(Draw3D* d, int32_t current, int32_t s)
{
    const int32_t L = rowRect.left, B = rowRect.bottom, R = rowRect.right, T = rowRect.top;
    const DrawRect saved = d->GetState().overlay;
    // Leaving here, or at the empty-width test below, keeps changed set, so the row is still due
    // for drawing once it comes into the clip.
    if (hidden || T < saved.bottom || B > saved.top) return;

    const TimelineView* view = theTimelineView.Get();
    // At least 1, because the frame loops divide by it.
    const int32_t rate = std::max(TimelineFrameRate(), 1);
    const int32_t b = std::max(B, saved.bottom), t = std::min(T, saved.top);
    // Inside the caller's clip too: a redraw of a few frames' columns
    // touches nothing beside them.
    const int32_t l = std::max(L + kMargin, saved.left), r = std::min(R, saved.right);
    if (l > r) return;
    d->SetClipRect({l, b, r, t});
    const uint32_t rowColour = view->RowColour(unbound || emphasised ? ROW_TICKS_UNBOUND : ROW_TICKS);
    // One past the last frame to draw. A row 400 pixels wide shown from frame 10 stops at 60 or at
    // its length; the margin is not subtracted, so the last column can pass the right edge, where
    // the clip cuts it.
    const int32_t e = std::min(s + (R - L) / kFrameWidth, length);
    auto x = [&](int32_t f) { return L + kMargin + (f - s) * kFrameWidth; };

    if (clearBackground) {
        d->SetColourRGB(view->RowColour(ROW_BACKGROUND));
        d->FillRect2D(L + kMargin, b, R, t);
        // One request paints the background once; later draws go over what is there until the flag
        // is set again.
        clearBackground = false;
    }
    if (selectionStart >= 0) {
        d->SetColourRGB(view->RowColour(selected ? ROW_RANGE_SELECTED : ROW_RANGE));
        // The end frame is included: with L = 0 and s = 0, frames 2..4 fill from x = 22 to 47, one
        // pixel into frame 5's column.
        d->FillRect2D(x(selectionStart), B, x(selectionEnd) + 9, t);
    }
    d->SetColourRGB(view->RowColour(selected ? ROW_CURRENT_SELECTED : ROW_CURRENT));
    // Painted after the range so that the current frame shows on top of it, and before the ticks
    // and keys so that it does not cover them.
    d->FillRect2D(x(current), B, x(current) + 9, t);
    d->SetColourRGB(kBlack);
    d->Line2D(L, B, R, B);

    const int32_t k = GetControllerKind();
    int32_t endX = L + kMargin;
    if (k == CK_SUMMARY || k == CK_CURVE || k == CK_EXPRESSION || k == CK_JOINT_ANGLE) {
        // Ticks, labels and range glyphs.
        const bool labelled = k == CK_SUMMARY;
        int savedFont = -1;
        if (labelled) {
            savedFont = d->GetCurrentFont();
            d->SelectFont(kLabelFont);
            d->SetColourRGB(kBlack);
        } else {
            d->SetColourRGB(rowColour);
        }
        for (int32_t f = s; f < e; f++) {
            const int32_t fx = x(f);
            if (f % rate == 0) {
                d->Line2D(fx, B, fx, T);
                if (labelled) {
                    const std::string label = view->ShowFrameInSeconds() ? FormatSeconds(f / rate, 1)
                                                                         : FormatThousands(f, true);
                    d->SetRasterPos2D(fx + 2, B + 1);
                    d->DrawText(label.c_str());
                }
            } else {
                // Short ticks hang from the row's top edge.
                d->Line2D(fx, T - TickHeight(f, rate), fx, T);
            }
            const int range = GetFrameFlags(f) & FRAME_RANGE_MASK;
            if (range) DrawRangeGlyph(d, range, fx, B);
        }
        // Keys, joined where a generated run carries the end bit.
        uint32_t colour = labelled ? kBlack : rowColour;
        int32_t previousX = 0;
        uint8_t previousFlags = 0;
        for (int32_t f = s; f < e; f++) {
            const uint8_t flags = GetFrameFlags(f);
            if (!(flags & FRAME_KEY)) continue;
            const int32_t xk = L + 10 + (f - s) * kFrameWidth, y = T - 5;
            const uint32_t wanted = flags & FRAME_GENERATED ? view->RowColour(ROW_GENERATED_KEY) : rowColour;
            // colour follows what the drawer was last given, so a run of like keys sets it once.
            if (wanted != colour) {
                d->SetColourRGB(wanted);
                colour = wanted;
            }
            d->DrawPointMark(xk, y);
            // The end bit on either of two neighbouring keys joins them. The first key drawn has
            // no predecessor, so its line starts at x = 0 and the clip trims it to the frame area.
            if ((flags | previousFlags) & FRAME_GENERATED_END) d->Line2D(previousX, y, xk, y);
            previousX = xk;
            previousFlags = flags;
        }
        d->SetColourRGB(rowColour);
        if (labelled) d->SelectFont(savedFont);
        if (s < e) endX = x(e);
    } else if (k == CK_ELEMENT) {
        d->SetColourRGB(rowColour);
        int32_t f = s;
        // Frames before startFrame stay blank behind a start bar that mirrors the end bar. If
        // startFrame is at or past e, the loop draws nothing.
        if (startFrame > s) {
            const int32_t sx = x(startFrame);
            for (int32_t lx : {sx - 3, sx - 2, sx}) d->Line2D(lx, B, lx, T);
            f = startFrame;
        }
        const int32_t middle = (B + T) / 2;
        for (; f < e; f++) {
            const int32_t fx = x(f);
            if (f % rate == 0) d->Line2D(fx, B, fx, T);
            // Any set bit counts here, range bits as well as keys; a frame with a zero byte gets a
            // short dash.
            if (GetFrameFlags(f) != 0)
                d->DrawPointMark(fx + 4, middle);
            else
                d->Line2D(fx + 2, middle, fx + 6, middle);
        }
        if (s < e) endX = x(e);
    } else if (k == CK_CONSTANT) {
        endX = L + kMargin + length * kFrameWidth;
    }

    // The end bar.
    d->SetColourRGB(kBlack);
    // With no frame in view, endX is still the left margin for the ticked and element rows, and
    // the bar stands there.
    for (int32_t lx : {endX, endX + 2, endX + 3}) d->Line2D(lx, B, lx, T);
    changed = false;
    // Gives the caller's clip back, which the next row reads as its own limits.
    d->SetClipRect(saved);
}

void Track::RedrawChangedRows(Track* first)
{
    TimelineView* view = theTimelineView.Get();
    Draw3D* d = view->RowDrawer();
    if (!view->HasTrackWindow() || !d) return;
    const DrawRect& r = view->rect;
    d->Begin2D(r.left, r.bottom, r.right, r.top);
    const DrawRect saved = d->GetState().overlay;
    // DrawRow takes its bounds from the clip in force, so the window's rectangle has to be set
    // before any row is drawn.
    d->SetClipRect(r);
    for (Track* row = first; row; row = row->next)
        if (row->changed) row->DrawRow(d, view->currentFrame, view->firstVisibleFrame);
    d->SetClipRect(saved);
    d->End2D();
}
