// The seams the shell installs for this layer: what a reader reports through
// the status line, and what the layer does with nothing installed.
#include "foundation/FrameLink.h"
#include "foundation/Messages.h"
#include "foundation/ReadProgress.h"
#include "foundation/StatusLine.h"
#include "support/Headless.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Stores each call as one string in arrival order, so a test can compare the whole sequence,
// including calls that should not be there.
class RecordingStatusLine : public StatusLine {
public:
    void ShowText(const char* text) override { calls.push_back(std::string("text ") + text); }
    void ShowReading(const char* name) override { calls.push_back(std::string("reading ") + name); }
    void ShowProgress(int percent) override { calls.push_back("progress " + std::to_string(percent)); }
    void ClearProgress() override { calls.push_back("clear"); }
    std::vector<std::string> calls;
};

// A frame that exists but has no window yet.
class WindowlessFrame : public FrameLink {
public:
    bool Exists() override { return true; }
};

// The kept pointers are read while the fixture is constructed, before a test installs anything.
// TearDown must put them back because the tests install local objects that do not outlive the test
// body.
class ShellSeams : public HeadlessTest {
protected:
    void TearDown() override
    {
        theStatusLine.Install(keptStatusLine);
        theFrameLink.Install(keptFrameLink);
        HeadlessTest::TearDown();
    }
    StatusLine* keptStatusLine = theStatusLine.Get();
    FrameLink* keptFrameLink = theFrameLink.Get();
};

TEST_F(ShellSeams, AReadReportsItsProgressThroughTheStatusLine)
{
    RecordingStatusLine line;
    theStatusLine.Install(&line);
    const std::string path = MakeTempFolder() + "/model.obj";
    std::ofstream(path) << std::string(200, 'v');
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);

    ReadProgress progress;
    progress.BindFile(file, path.c_str());
    std::fseek(file, 50, SEEK_SET);
    progress.Update();
    progress.Finish();
    std::fclose(file);
    // Offset 50 of 200 bytes is 25 percent. The exact match also proves that binding reports the
    // name once and that Finish clears the bar last.
    EXPECT_EQ(line.calls, (std::vector<std::string>{"reading " + path, "progress 25", "clear"}));
}

TEST_F(ShellSeams, InstallingNullGoesBackToTheSafeBase)
{
    WindowlessFrame frame;
    // Install returns the link it replaces, which lets a caller restore it later.
    FrameLink* before = theFrameLink.Install(&frame);
    EXPECT_EQ(before, keptFrameLink);
    // The caption follows Exists(), not Window(): this frame has no window and still selects the
    // text used when a frame is present.
    EXPECT_STREQ(NoticeCaption(), "Just so you'd know...");
    ShowMessage("owned by a frame without a window");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Just so you'd know...");

    EXPECT_EQ(theFrameLink.Install(nullptr), &frame);
    // After a null install the seam still points at a usable object, so callers can go through it
    // without a null check.
    EXPECT_FALSE(theFrameLink->Exists());
    EXPECT_EQ(theFrameLink->Window(), nullptr);
    EXPECT_STREQ(NoticeCaption(), "Initializion message...");
}

} // namespace
