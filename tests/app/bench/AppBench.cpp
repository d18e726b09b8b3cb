// The track window over 200 element rows with 5 keyed channel rows each
// (1,200 rows, 1,000 frames) in a 1920 x 400 pane, drawn by the software GDI
// drawer into an image: one full paint, and one scrub step (the current
// frame moves; the track window draws what that changed, the time slider is
// drawn again). The graph editor showing 100 keyed point3 channels (300 rows,
// All on) of a 1,000-frame scene in a 1600 x 600 pane: one paint; and one
// paint of a single rotation row over 10,000 frames, whose Euler table every
// paint builds. One key drag step on a float curve of 500 keys over 10,000
// frames (the curve recomputed, the scene evaluated, the graph painted),
// beside the paint alone.
#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/Track.h"
#include "app/GraphEditorWindow.h"
#include "app/GraphKeyDrag.h"
#include "app/GuiColors.h"
#include "app/PaneWindows.h"
#include "app/TimelineWindows.h"
#include "draw/soft/Draw3DGDI.h"
#include "render/Scanline.h"
#include "model/Bitmap.h"
#include "model/ItemListNode.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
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
        drawer.SetEngine(&engine);
    }
    ~Panes()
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

// A scene of the frame count whose one selected element has the channels,
// and a graph editor w x h over it, drawn by the software drawer.
struct GraphPane {
    Scene scene{nullptr, "s"};
    NewTrackWindow graph{nullptr, nullptr};
    int32_t height;
    Draw3DGDI drawer{&height};
    Scanline engine;
    TBBitmap24 image;

    GraphPane(int w, int h, int32_t frames, void (*fill)(Element*, int32_t)) : height(h), image(w, h, nullptr, 24)
    {
        scene.SetFrameCount(frames);
        auto* e = new Target;
        e->SetName("e");
        scene.AddElement(e);
        e->selected = 1;
        fill(e, frames);
        graph.SetRect(0, 0, w, h);
        graph.SetScreen(&scene);
        graph.showAll = true;
        graph.UpdateValueScale();
        drawer.SetViewport(0, 0, w - 1, h - 1);
        drawer.BeginImage(&image);
        drawer.SetEngine(&engine);
    }
    ~GraphPane()
    {
        drawer.EndImage();
        drawer.SetEngine(nullptr);
    }
    void Paint()
    {
        drawer.Begin2D(0, 0, image.width - 1, height - 1);
        graph.Draw(&drawer, 0);
        drawer.End2D();
    }
};

void BM_GraphEditorPaint(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        GraphPane p(1600, 600, kFrames, [](Element* e, int32_t frames) {
            for (int c = 0; c < 100; c++) {
                Controller* channel = e->NewUserController(("channel" + std::to_string(c)).c_str(), CT_POINT3);
                for (int32_t f = c % 7; f < frames; f += 50)
                    channel->SetPointKey(f, {float(f % 13), float(c % 5), float((f + c) % 11)});
            }
        });
        for (auto _ : state) p.Paint();
        state.counters["rows"] = double(p.graph.channelCount);
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_GraphEditorPaint)->Unit(benchmark::kMillisecond);

void BM_GraphEditorRotationRow(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        GraphPane p(1600, 600, 10000, [](Element* e, int32_t frames) {
            Controller* turn = e->NewChannelController("orientation", false, nullptr, 0);
            for (int32_t f = 0; f < frames; f += 100) {
                Quaternion q;
                q.FromAnglesZXY(float(f % 90), float(f % 170), 0.0f);
                turn->SetRotationKey(f, q);
            }
            turn->selected = true;
        });
        p.graph.showAll = false;
        for (auto _ : state) p.Paint();
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_GraphEditorRotationRow)->Unit(benchmark::kMillisecond);

// A float channel of 500 keys over 10,000 frames, its row alone shown and
// the key at frame 5,000 picked for a drag of its value.
struct KeyDragPane : GraphPane {
    Controller* channel = nullptr;
    GraphKeyDragRecord drag;
    int32_t x = 0, y = 0;

    KeyDragPane()
        : GraphPane(1600, 600, 10000, [](Element* e, int32_t frames) {
              Controller* c = e->NewChannelController("scale", false, nullptr, 0);
              for (int32_t f = 0; f < frames; f += 20) c->track->SetKey(f, float(f % 7), true);
              c->selected = true;
          })
    {
        graph.showAll = false;
        graph.RebuildChannels();
        x = graph.XOfFrame(5000);
        y = graph.YOfValue(float(5000 % 7));
        GraphKeyHit hit;
        if (!graph.HitTestKeys(x, y, hit)) return;
        channel = hit.controller;
        drag.SetUp(&graph, hit, graph.timeScroll);
        drag.Press(x, y);
    }
};

void BM_GraphKeyDragStep(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        KeyDragPane p;
        if (!p.channel) state.SkipWithError("no key under the point");
        int32_t step = 0;
        for (auto _ : state) {
            // Up and down by one pixel: every step changes the key.
            const int32_t previous = p.y + (step & 1);
            step++;
            p.drag.Move(p.x, p.y + (step & 1), p.x, previous);
            p.Paint();
        }
        p.drag.Restore();
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_GraphKeyDragStep)->Unit(benchmark::kMillisecond);

void BM_GraphKeyDragPaintOnly(benchmark::State& state)
{
    CreateGuiColorSchemes(true);
    {
        KeyDragPane p;
        for (auto _ : state) p.Paint();
    }
    FreeGuiColorSchemes();
}
BENCHMARK(BM_GraphKeyDragPaintOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
