#include "foundation/Trace.h"

#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The trace state is program-wide and the file goes to the working directory:
// each test starts closed in a folder of its own and leaves things as it found them.
class Trace : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseTraceFile();
        TraceFlags = 0;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        char pattern[] = "/tmp/kestrix-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_EQ(chdir(folder_.c_str()), 0);
    }
    void TearDown() override
    {
        CloseTraceFile();
        TraceFlags = 0;
        if (!previous_.empty()) {
            EXPECT_EQ(chdir(previous_.c_str()), 0);
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    std::string folder_;

private:
    std::string previous_;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Trace, NothingWithoutFlags)
{
    TraceFlags = 0;
    EXPECT_EQ(DebugPrint("hello %d\n", 1), -1);
    EXPECT_FALSE(std::ifstream(folder_ + "/tracefile.txt").good());
}

TEST_F(Trace, FileStartsWithItsHeaderAndCutsLongTexts)
{
    TraceFlags = TRACE_FILE;
    EXPECT_EQ(DebugPrint("begin: %s\n", "InitInstance()"), 1);
    std::string longText(20000, 'x');
    DebugPrint("%s", longText.c_str());
    std::string text = ReadAll(folder_ + "/tracefile.txt");
    std::string header = "Trace file opened for tracefile.txt.\nbegin: InitInstance()\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.size() - header.size(), 15999u);
}

TEST_F(Trace, ClosedFileIsReplacedByTheNextText)
{
    TraceFlags = TRACE_FILE;
    DebugPrint("first run\n");
    CloseTraceFile();
    DebugPrint("second run\n");
    EXPECT_EQ(ReadAll(folder_ + "/tracefile.txt"), "Trace file opened for tracefile.txt.\nsecond run\n");
}

// A link, a pipe or a folder planted under the file's name is never written
// through or waited on: the file text is dropped and the target is untouched.
TEST_F(Trace, FileIsNeverOpenedThroughALinkOrAsAnythingButAFile)
{
    const std::string target = folder_ + "/precious";
    const std::string path = folder_ + "/tracefile.txt";
    const struct {
        const char* what;
        std::function<bool()> plant;
    } cases[] = {
        {"link to a file", [&] { return symlink(target.c_str(), path.c_str()) == 0; }},
        {"dangling link", [&] { return symlink((folder_ + "/nowhere").c_str(), path.c_str()) == 0; }},
        {"pipe", [&] { return mkfifo(path.c_str(), 0600) == 0; }},
        {"folder", [&] { return mkdir(path.c_str(), 0700) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(target) << "keep";
        ASSERT_TRUE(c.plant());
        TraceFlags = TRACE_FILE;
        EXPECT_EQ(DebugPrint("secret\n"), 1);
        EXPECT_FALSE(OpenTraceFile());
        EXPECT_EQ(ReadAll(target), "keep");
        EXPECT_FALSE(std::filesystem::exists(folder_ + "/nowhere"));
        CloseTraceFile();
        std::filesystem::remove(path);
    }
    // Another user's file is left as it is (only root can plant one here).
    if (geteuid() == 0) {
        std::ofstream(path) << "theirs";
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        DebugPrint("secret\n");
        EXPECT_EQ(ReadAll(path), "theirs");
        std::filesystem::remove(path);
    }
    // A plain file of the user's is replaced as before.
    std::ofstream(path) << "an earlier run";
    DebugPrint("this run\n");
    EXPECT_EQ(ReadAll(path), "Trace file opened for tracefile.txt.\nthis run\n");
}

TEST_F(Trace, ThreadsNeverInterleaveWithinOneText)
{
    TraceFlags = TRACE_FILE;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            std::string line(200, static_cast<char>('a' + t));
            for (int i = 0; i < 200; i++) DebugPrint("%s\n", line.c_str());
        });
    for (auto& th : threads) th.join();
    std::istringstream in(ReadAll(folder_ + "/tracefile.txt"));
    std::string line;
    std::getline(in, line); // header
    int lines = 0;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.size(), 200u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
        lines++;
    }
    EXPECT_EQ(lines, 800);
}

TEST_F(Trace, ConsoleIsStandardError)
{
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DebugPrint("to the console %d\n", 5), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console 5\n");
    EXPECT_TRUE(OpenTraceConsole());
}

// The console is also a window of the program: it shows every console text
// (other threads' through the queue), closing only hides it, and the next
// text brings it back with everything said so far.
TEST_F(Trace, ConsoleWindowShowsTheTextAndSurvivesClosing)
{
    plat::SetUIThread();
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    DebugPrint("error on line %d: %s\n", 3, "unknown name");
    plat::Window* console = TraceConsoleWindow();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(plat::GetWindowText(console), "Kestrix Debug Output");
    EXPECT_TRUE(plat::IsWindowVisible(console));
    // (Texts of earlier tests, said before there was a UI thread, come first.)
    EXPECT_TRUE(plat::GetWindowBody(console).ends_with("error on line 3: unknown name\n"));

    plat::SendMessage(console, plat::WM_CLOSE, 0, 0);
    ASSERT_TRUE(plat::IsWindow(console));
    EXPECT_FALSE(plat::IsWindowVisible(console));

    std::thread([] { DebugPrint("from a render thread\n"); }).join();
    EXPECT_FALSE(plat::IsWindowVisible(console)); // not touched off the UI thread
    plat::Message msg;
    while (plat::PeekMessage(msg, console, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(msg);
    EXPECT_EQ(TraceConsoleWindow(), console);
    EXPECT_TRUE(plat::IsWindowVisible(console));
    EXPECT_TRUE(plat::GetWindowBody(console).ends_with("error on line 3: unknown name\nfrom a render thread\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error on line 3: unknown name\nfrom a render thread\n");
    plat::DestroyWindow(console);
}

} // namespace
