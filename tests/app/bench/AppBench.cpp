// The track window over 200 element rows with 5 keyed channel rows each
// (1,200 rows, 1,000 frames) in a 1920 x 400 pane, drawn by the software GDI
// drawer into an image: one full paint, and one scrub step (the current
// frame moves; the track window draws what that changed, the time slider is
// drawn again).
#include "anim/tracks/Track.h"
#include "app/GuiColors.h"
#include "app/PaneWindows.h"
#include "app/TimelineWindows.h"
#include "draw/soft/Draw3DGDI.h"
#include "render/Scanline.h"
#include "model/Bitmap.h"
#include "model/ItemListNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 400, kElements = 200, kChannels = 5, kFrames = 1000;

// The rows of a scene as the track window shows them: the label tree and
// the track rows side by side, every element open.
struct SceneRows {
    std::vector<std::unique_ptr<Track>> tracks;
    std::vector<std::unique_ptr<ItemListNode>> labels;
    std::vector<std::pair<Track*, ItemListNode*>> pairs;

    SceneRows()
    {
        auto add = [&](int kind, ItemListNode* parent, Track* before) {
            tracks.push_back(std::make_unique<Track>(kind));
            labels.push_back(std::make_unique<ItemListNode>("row"));
            Track* t = tracks.back().get();
            t->SetLength(kFrames);
            if (before) before->next = t;
            if (parent) parent->AppendChild(labels.back().get());
            pairs.push_back({t, labels.back().get()});
            return t;
        };
        Track* last = add(CK_SUMMARY, nullptr, nullptr);
        ItemListNode* root = labels.back().get();
        root->expanded = true;
        for (int e = 0; e < kElements; ++e) {
            last = add(CK_CURVE, root, last);
            ItemListNode* element = labels.back().get();
            element->expanded = true;
            for (int c = 0; c < kChannels; ++c) {
                last = add(CK_CURVE, element, last);
                last->AllocFrameFlags(kFrames);
                for (int f = (e + c) % 10; f < kFrames; f += 10) last->frameFlags[size_t(f)] = FRAME_KEY;
            }
        }
        ItemListNode::SetTreeLines(root, true, 0, 0);
    }
};

SceneRows* theRows = nullptr;

struct Panes {
    SceneRows rows;
    TrackWindow track{nullptr, nullptr};
    TimeSliderWindow slider{nullptr, nullptr};
    int32_t height = kHeight;
    Draw3DGDI drawer{&height};
    Scanline engine;
    TBBitmap24 image{kWidth, kHeight + 40, nullptr, 24};

    Panes()
    {
        theRows = &rows;
        track.rowLayout = [](TrackWindow* w) {
            for (auto& [t, label] : theRows->pairs) w->PlaceRow(t, *label);
        };
        track.SetRect(0, 0, kWidth, kHeight);
        track.SetLabelRoot(rows.labels.front().get());
        track.SetTrack(rows.tracks.front().get());
        slider.SetRect(0, 0, kWidth, 40);
        slider.SetLastFrame(kFrames - 1);
        drawer.SetViewport(0, 0, kWidth - 1, kHeight + 39);
        drawer.BeginImage(&image);
        drawer.SetRasteriser(&engine);
    }
    ~Panes()
    {
        drawer.EndImage();
        drawer.SetRasteriser(nullptr);
    }
    void Paint()
    {
        drawer.Begin2D(0, 0, kWidth - 1, kHeight - 1);
        track.Draw(&drawer, 0);
        drawer.End2D();
    }
};

void BM_TrackWindowPaint(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        Panes p;
        for (auto _ : state) p.Paint();
        state.counters["rows"] = double(p.rows.tracks.size());
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_TrackWindowPaint)->Unit(benchmark::kMillisecond);

void BM_ScrubStep(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        Panes p;
        int32_t frame = 0;
        for (auto _ : state) {
            frame = (frame + 1) % kFrames;
            const int32_t oldFrame = p.track.currentFrame, oldFirst = p.track.firstVisibleFrame;
            p.track.SetCurrentFrame(frame);
            p.slider.SetFrame(frame);
            // What the track window draws again for the move (ShowFrame's drawing).
            p.drawer.Begin2D(0, 0, kWidth - 1, kHeight - 1);
            p.track.DrawFrameChange(&p.drawer, oldFrame, oldFirst);
            p.drawer.End2D();
            p.drawer.Begin2D(0, 0, kWidth - 1, 39);
            p.slider.Draw(&p.drawer, 0);
            p.drawer.End2D();
        }
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_ScrubStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
