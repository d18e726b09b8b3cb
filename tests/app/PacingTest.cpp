// Playback pacing: each frame is drawn first and presented at its due tick,
// with the process asleep in between rather than spinning.
#include "ShellFixture.h"

#include "draw/Draw3D.h"

#include <vector>

namespace {

// A clock that moves only when slept on or when drawing takes time.
class FakeClock : public PacingClock {
public:
    uint32_t Tick() override
    {
        // A spinning wait would never see the time move: let it end, but count it.
        if (++reads > 10000) now++;
        return now;
    }
    void Sleep(uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
    uint32_t now = 100000;
    long reads = 0;
    std::vector<uint32_t> sleeps;
};

FakeClock* theClock = nullptr;

// The view back end: a drawing bracket that presents nothing takes drawMs
// (a frame drawn); presenting notes the time.
class TimedViews : public Draw3D {
public:
    DeviceContext BeginDraw(plat::Window* window) override
    {
        swapped = false;
        return Draw3D::BeginDraw(window);
    }
    int EndDraw(plat::Window* window) override
    {
        if (!swapped) theClock->now += drawMs;
        return Draw3D::EndDraw(window);
    }
    void SwapBuffers() override
    {
        swapped = true;
        presented.push_back(theClock->now);
    }
    uint32_t drawMs = 10;
    bool swapped = false;
    std::vector<uint32_t> presented;
};

class Pacing : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        theClock = &clock;
        previous = SetPacingClock(&clock);
        theDrawers.openGLDrawing = true;
        theDrawers.screenDrawer = &views;
    }
    void TearDown() override
    {
        SetPacingClock(previous);
        theClock = nullptr;
        ShellTest::TearDown();
    }
    FakeClock clock;
    TimedViews views;
    PacingClock* previous = nullptr;
};

} // namespace

TEST_F(Pacing, FramesArePresentedAtTheirTicksWhileTheProcessSleeps)
{
    FrameWindow* frame = Build(800, 600);
    // 25 frames a second from now: due every 40 ms; drawing takes 10 ms.
    const uint32_t start = clock.now;
    for (int i = 0; i < 5; i++) {
        const long readsBefore = clock.reads;
        frame->DrawGraphicsWindows(start + 40u * static_cast<uint32_t>(i));
        EXPECT_LT(clock.reads - readsBefore, 5) << "frame " << i << " spun on the clock";
    }
    // The first frame was due at once (drawn late by its drawing time);
    // every later one exactly at its tick, not drawing time later.
    EXPECT_EQ(views.presented,
              (std::vector<uint32_t>{start + 10, start + 40, start + 80, start + 120, start + 160}));
    // Between frames the process slept away the time drawing did not take.
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{20, 30, 30, 30}));
    EXPECT_EQ(frame->graphics()->drawBuffer, 1);
}

TEST_F(Pacing, LateAndUntimedFramesArePresentedAtOnce)
{
    FrameWindow* frame = Build(800, 600);
    for (uint32_t target : {0u, clock.now - 5, clock.now + 3}) {
        // "+ 3" lies within the drawing time: late by the time it is drawn.
        views.presented.clear();
        clock.sleeps.clear();
        frame->DrawGraphicsWindows(target);
        ASSERT_EQ(views.presented.size(), 1u);
        EXPECT_EQ(views.presented[0], clock.now);
        EXPECT_TRUE(clock.sleeps.empty());
    }
    // Ticks are compared as signed numbers, so the counter's wrap is no wait.
    clock.now = 0xFFFFFFF0u;
    views.presented.clear();
    frame->DrawGraphicsWindows(0x10u);
    EXPECT_EQ(views.presented, std::vector<uint32_t>{0x10u});
}
