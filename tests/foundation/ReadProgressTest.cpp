/*
 * Binds a ReadProgress to a 1000-byte temporary file, moves the stream with fseek, and compares
 * the returned percentage with what reached the frame's status window. The fixture installs the
 * frame first, because Status() reads through it. Later cases cover scaled passes, an unknown size
 * and a missing global frame.
 */
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/ReadProgress.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <fstream>

namespace {

class Progress : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
        path = MakeTempFolder() + "/model.obj";
        // The unnamed stream is destroyed at the end of this statement, which flushes the 1000
        // bytes before fopen opens the file.
        std::ofstream(path) << std::string(1000, 'v');
        file = std::fopen(path.c_str(), "rb");
    }
    void TearDown() override
    {
        if (file) std::fclose(file);
        HeadlessTest::TearDown();
    }
    StatusWindow& Status() { return *frame->GetStatusWindow(); }
    std::unique_ptr<FrameWindow> frame;
    std::string path;
    FILE* file = nullptr;
};

TEST_F(Progress, PercentOfTheStream)
{
    ReadProgress progress;
    progress.BindStream(file, "model.obj");
    EXPECT_EQ(Status().leftText, "Reading: model.obj");
    EXPECT_TRUE(Status().progressShown);
    EXPECT_EQ(progress.size, 1000);
    std::fseek(file, 250, SEEK_SET);
    EXPECT_EQ(progress.Update(), 25);
    EXPECT_EQ(Status().progress, 25);
    std::fseek(file, 1000, SEEK_SET);
    EXPECT_EQ(progress.Update(), 100);
    // An offset past the end, 2000 of 1000, gives 0 rather than 200.
    EXPECT_EQ(progress.UpdateFromOffset(2000), 0);
    progress.Finish();
    EXPECT_FALSE(Status().progressShown);
    EXPECT_EQ(Status().leftText, "");
    EXPECT_EQ(progress.active, 0);
}

TEST_F(Progress, ScaledPassesContinueTheBar)
{
    ReadProgress progress;
    progress.BindFile(file, path.c_str());
    progress.scale = 0.5f;
    // At offset 0 a scale of 0.5 already gives 33, while the end of the file still gives 100.
    EXPECT_EQ(progress.UpdateScaled(), 33);
    std::fseek(file, 1000, SEEK_SET);
    EXPECT_EQ(progress.UpdateScaled(), 100);
}

TEST_F(Progress, UnknownSizeShowsZeroAndReadingGoesOn)
{
    ReadProgress progress;
    progress.BindFile(file, (path + ".missing").c_str());
    EXPECT_EQ(progress.size, 0);
    std::fseek(file, 10, SEEK_SET);
    // With a size of 0 the update must return 0 instead of dividing by it.
    EXPECT_EQ(progress.Update(), 0);
    progress.SetFilePath("C:\\models\\robot.obj");
    EXPECT_EQ(progress.folder, "C:\\models\\");
    progress.SetFilePath("robot.obj");
    EXPECT_EQ(progress.folder, ".");
}

TEST_F(Progress, WithoutAStatusBarMessagesAreStillPumped)
{
    // Only the global pointer is cleared; the fixture still owns the frame, so Status() stays
    // readable below.
    theFrame = nullptr;
    plat::RegisterClass("Kestrix-Count", [](plat::Window*, uint32_t, plat::WPARAM, plat::LPARAM) -> plat::LRESULT { return 0; });
    plat::Window* w = plat::CreateWindow("Kestrix-Count", "", nullptr, plat::Rect{}, false);
    plat::PostMessage(w, plat::WM_COMMAND, 1, 0);
    ReadProgress progress;
    progress.BindStream(file, "model.obj");
    progress.Update();
    EXPECT_EQ(plat::QueuedMessageCount(), 0);
    EXPECT_EQ(Status().progress, 0);
}

} // namespace
