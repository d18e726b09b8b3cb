// A step of the current frame redraws only the columns of the old and the new
// frame: the picture must come out as a full paint at the new frame would
// draw it, pixel for pixel, with the software drawer into an image.
#include "anim/tracks/Track.h"
#include "app/GuiColors.h"
#include "app/TimelineWindows.h"
#include "draw/soft/Draw3DGDI.h"
#include "model/Bitmap.h"
#include "model/ItemListNode.h"
#include "render/Scanline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 120, kFrames = 300;

// A labelled summary row and keyed channel rows, one with a selected range.
struct Rows {
    std::vector<std::unique_ptr<Track>> tracks;
    std::vector<std::unique_ptr<ItemListNode>> labels;
    std::vector<std::pair<Track*, ItemListNode*>> pairs;

    Rows()
    {
        Track* last = nullptr;
        for (int i = 0; i < 5; ++i) {
            tracks.push_back(std::make_unique<Track>(i == 0 ? CK_SUMMARY : CK_CURVE));
            labels.push_back(std::make_unique<ItemListNode>("row"));
            Track* t = tracks.back().get();
            t->SetLength(kFrames);
            t->AllocFrameFlags(kFrames);
            for (int f = i; f < kFrames; f += 3 + i) t->frameFlags[size_t(f)] = FRAME_KEY;
            if (last) last->next = t;
            if (i > 0) labels.front()->AppendChild(labels.back().get());
            pairs.push_back({t, labels.back().get()});
            last = t;
        }
        tracks[2]->selectionStart = 4;
        tracks[2]->selectionEnd = 9;
        labels.front()->expanded = true;
        ItemListNode::SetTreeLines(labels.front().get(), true, 0, 0);
    }
};
Rows* theRows = nullptr;

struct Pane {
    TrackWindow track{nullptr, nullptr};
    int32_t height = kHeight;
    Draw3DGDI drawer{&height};
    Scanline engine;
    TBBitmap24 image{kWidth, kHeight, nullptr, 24};

    explicit Pane(Rows& rows)
    {
        track.rowLayout = [](TrackWindow* w) {
            for (auto& [t, label] : theRows->pairs) w->PlaceRow(t, *label);
        };
        track.SetRect(0, 0, kWidth, kHeight);
        track.SetLabelRoot(rows.labels.front().get());
        track.SetTrack(rows.tracks.front().get());
        drawer.SetViewport(0, 0, kWidth - 1, kHeight - 1);
        drawer.BeginImage(&image);
        drawer.SetEngine(&engine);
    }
    ~Pane()
    {
        drawer.EndImage();
        drawer.SetEngine(nullptr);
    }
    void Paint()
    {
        drawer.Begin2D(0, 0, kWidth - 1, kHeight - 1);
        track.Draw(&drawer, 0);
        drawer.End2D();
    }
    void Step(int32_t frame)
    {
        const int32_t oldFrame = track.currentFrame, oldFirst = track.firstVisibleFrame;
        track.SetCurrentFrame(frame);
        drawer.Begin2D(0, 0, kWidth - 1, kHeight - 1);
        track.DrawFrameChange(&drawer, oldFrame, oldFirst);
        drawer.End2D();
    }
};

} // namespace

TEST(TrackWindowFrameStep, ColumnsRedrawnMatchAFullPaint)
{
    CreateGuiColorSchemes(true);
    {
        Rows rows;
        theRows = &rows;
        Pane stepped(rows), painted(rows);
        stepped.Paint();
        const int32_t span = stepped.track.VisibleSpan();
        ASSERT_GT(span, 10);
        // Forward over keys, the range and a scroll past the right edge, a
        // jump back and steps back over the left edge.
        std::vector<int32_t> frames;
        for (int32_t f = 1; f <= span + 2; ++f) frames.push_back(f);
        for (int32_t f : {5, 4, 3, 40, 7}) frames.push_back(f);
        for (int32_t f : frames) {
            stepped.Step(f);
            painted.track.SetCurrentFrame(f);
            painted.Paint();
            ASSERT_EQ(stepped.track.firstVisibleFrame, painted.track.firstVisibleFrame) << f;
            ASSERT_TRUE(stepped.image.pixels == painted.image.pixels) << "frame " << f;
        }
    }
    FreeGuiColorSchemes();
}
