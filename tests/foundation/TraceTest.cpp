#include "foundation/Trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs in its own process, so the trace state starts closed.
std::string EnterTempFolder()
{
    char pattern[] = "/tmp/kestrix-trace-XXXXXX";
    std::string folder = mkdtemp(pattern);
    EXPECT_EQ(chdir(folder.c_str()), 0);
    return folder;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Trace, NothingWithoutFlags)
{
    std::string folder = EnterTempFolder();
    TraceFlags = 0;
    EXPECT_EQ(DebugPrint("hello %d\n", 1), -1);
    EXPECT_FALSE(std::ifstream(folder + "/tracefile.txt").good());
}

TEST(Trace, FileStartsWithItsHeaderAndCutsLongTexts)
{
    std::string folder = EnterTempFolder();
    TraceFlags = TRACE_FILE;
    EXPECT_EQ(DebugPrint("begin: %s\n", "InitInstance()"), 1);
    std::string longText(20000, 'x');
    DebugPrint("%s", longText.c_str());
    std::string text = ReadAll(folder + "/tracefile.txt");
    std::string header = "Trace file opened for tracefile.txt.\nbegin: InitInstance()\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.size() - header.size(), 15999u);
}

TEST(Trace, ThreadsNeverInterleaveWithinOneText)
{
    std::string folder = EnterTempFolder();
    TraceFlags = TRACE_FILE;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            std::string line(200, static_cast<char>('a' + t));
            for (int i = 0; i < 200; i++) DebugPrint("%s\n", line.c_str());
        });
    for (auto& th : threads) th.join();
    std::istringstream in(ReadAll(folder + "/tracefile.txt"));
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

TEST(Trace, ConsoleIsStandardError)
{
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    EXPECT_EQ(DebugPrint("to the console %d\n", 5), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console 5\n");
    EXPECT_TRUE(OpenTraceConsole());
}

} // namespace
