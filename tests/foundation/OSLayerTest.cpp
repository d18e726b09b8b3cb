/*
 * Checks the OS utilities and the OS version facts against a headless desktop, with real threads,
 * files and environment variables where those matter. Tests in the OSLayer fixture start with a
 * main window whose procedure logs what it is given. A test posts, sends or injects something,
 * pumps the queue through the utilities, and then compares the shared log, the returned values and
 * the key state. Order matters, because posted messages reach the log only once they are pumped.
 * The version tests at the end need no window and work on LinuxInfo objects directly.
 */
#include "app/BaseWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/LinuxOS.h"
#include "support/Headless.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Messages in the order CommandProc got them, as message number and wParam; lParam is not kept.
std::vector<std::pair<uint32_t, plat::WPARAM>> received;

// Answers a command with 100 plus its wParam, so a sender can tell that the result came from here:
// command 7 gives 107.
plat::LRESULT CommandProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    received.emplace_back(message, wParam);
    if (message == plat::WM_COMMAND) return 100 + static_cast<plat::LRESULT>(wParam);
    return plat::DefWindowProc(w, message, wParam, lParam);
}

class OSLayer : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        received.clear();
        plat::RegisterClass("Kestrix", CommandProc);
        // The rectangle holds edges, not sizes: 500 - 100 makes the window 400 wide and 350 - 50
        // makes it 300 high.
        main = plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{100, 50, 500, 350}, true);
        mainObject = std::make_unique<BaseWindow>(main);
        // Commands sent to a null target go to this window, so it must be set before a test runs.
        // The pointer does not own the object; mainObject does.
        theMainWindow = mainObject.get();
        // Cleared again, so that messages caused by creating the window do not count in the tests.
        received.clear();
    }
    OSutils& Utils() { return *OS()->utils; }
    plat::Window* main = nullptr;
    std::unique_ptr<BaseWindow> mainObject;
};

TEST_F(OSLayer, ClampKeepsPartOfTheWindowOnTheDesktop)
{
    // On the 1920 by 1080 desktop, x stays between 50 - width and 1870, so 50 columns remain in
    // reach at either side: a width of 400 gives -350 at the left. y stays between 0 and 980.
    struct Case {
        int x, y, width, wantX, wantY;
    } cases[] = {
        {-1000, 2000, 400, -350, 980},
        {100, -5, 400, 100, 0},
        {5000, 500, 400, 1870, 500},
        // Ends of the int range: nothing wraps.
        {INT32_MAX, INT32_MAX, 400, 1870, 980},
        {INT32_MIN, INT32_MIN, INT32_MAX, 50 - INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        int32_t x = c.x, y = c.y;
        Utils().ClampWindowPosition(&x, &y, c.width, 0);
        EXPECT_EQ(x, c.wantX) << c.x;
        EXPECT_EQ(y, c.wantY) << c.y;
    }
}

TEST_F(OSLayer, CursorPositionCountsFromTheBottom)
{
    plat::MoveCursorTo(main, 20, 0);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Utils().GetCursorPos(mainObject.get(), &x, &y));
    EXPECT_EQ(x, 20);
    // The cursor is in the top row of a window 300 high, so counted from the bottom it is in row
    // 300 - 1 - 0 = 299.
    EXPECT_EQ(y, 299);
    BaseWindow none;
    // An object without a window makes the call fail, and both outputs become -1 instead of
    // keeping 20 and 299.
    EXPECT_FALSE(Utils().GetCursorPos(&none, &x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST_F(OSLayer, CommandsOfKindOneOnly)
{
    // Any result or log entry from CommandProc would be at least 100 or visible in the list, so 0
    // and an empty log show that it never ran.
    EXPECT_EQ(Utils().PostCommand(main, 2, CMD_TOOL_SELECT, 0), 0);
    EXPECT_EQ(plat::QueuedMessageCount(), 0);
    EXPECT_EQ(Utils().SendCommand(main, 3, CMD_TOOL_SELECT, 0), 0);
    EXPECT_TRUE(received.empty());
    // Null means the main window.
    Utils().PostCommandTo(nullptr, CMD_TOOL_SELECT, 0);
    // A send runs the procedure at once and overtakes the command posted before it. The log
    // therefore holds 7 first and the posted command second, after the pump.
    EXPECT_EQ(Utils().SendCommandTo(nullptr, 7, 0), 107);
    EXPECT_EQ(Utils().PumpMessages(), 1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], std::make_pair(plat::WM_COMMAND, plat::WPARAM{CMD_TOOL_SELECT}));
}

TEST_F(OSLayer, WorkerThreadSendReachesTheProcedureOnTheUIThread)
{
    std::atomic<intptr_t> result{0};
    std::atomic<bool> done{false};
    std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    plat::RegisterClass("Kestrix-Worker", [](plat::Window*, uint32_t m, plat::WPARAM w, plat::LPARAM l) -> plat::LRESULT {
        // Only a command carries the address of a thread id in lParam. Other messages must leave
        // before the cast, or the write would go to an arbitrary address.
        if (m != plat::WM_COMMAND) return 0;
        *reinterpret_cast<std::thread::id*>(l) = std::this_thread::get_id();
        return static_cast<plat::LRESULT>(w) + 1;
    });
    plat::Window* target = plat::CreateWindow("Kestrix-Worker", "", nullptr, plat::Rect{}, false);
    BaseWindow object(target);
    // The send waits for the UI thread to run the procedure, so this thread has to pump before it
    // joins; joining first would leave both waiting.
    std::thread worker([&] {
        result = OS()->utils->SendCommandTo(&object, 41, reinterpret_cast<intptr_t>(&ranOn));
        done = true;
    });
    uint32_t start = plat::GetTickCount();
    while (!done && plat::GetTickCount() - start < 5000) Utils().PumpMessages();
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(OSLayer, PumpingKeepsTheHeldKeys)
{
    plat::SetFocus(main);
    plat::InjectKey(plat::VK_CONTROL, true);
    plat::InjectKey(plat::VK_SHIFT, true);
    plat::InjectKey(plat::VK_SPACE, true);
    Utils().PumpMessages();
    EXPECT_TRUE(theKeyState.ctrl);
    EXPECT_TRUE(theKeyState.space);
    EXPECT_TRUE(theKeyState.ctrlAndShift);
    plat::InjectKey(plat::VK_SHIFT, false);
    // True means that a key message was handled; with none left in the queue the same call gives
    // false, as at the end of this test.
    EXPECT_TRUE(Utils().PumpKeyboardMessages());
    EXPECT_FALSE(theKeyState.ctrlAndShift);
    // No key-up arrives for Control or Space here: losing the focus alone must release them.
    plat::PostMessage(main, plat::WM_KILLFOCUS, 0, 0);
    Utils().PumpMessages();
    EXPECT_FALSE(theKeyState.ctrl);
    EXPECT_FALSE(theKeyState.space);
    // A keypad digit going down stays untranslated.
    plat::InjectKey(plat::VK_NUMPAD0 + 3, true);
    received.clear();
    Utils().PumpMessages();
    // Translation would add a character message to the key-down and make this two.
    EXPECT_EQ(received.size(), 1u);
    EXPECT_FALSE(Utils().PumpKeyboardMessages());
}

TEST_F(OSLayer, UpkeepPumpTakesOnlyMessagesSevenToTwentySix)
{
    plat::PostMessage(main, plat::WM_COMMAND, 1, 0);
    plat::PostMessage(main, plat::WM_PAINT, 0, 0);
    plat::PostMessage(main, plat::WM_SETFOCUS, 0, 0);
    // In Win32 numbering WM_SETFOCUS is 7 and WM_PAINT is 15, while WM_COMMAND is 273. The command
    // was posted first, yet it stays queued and does not block the two behind it.
    EXPECT_TRUE(Utils().PumpMessageRange());
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(plat::QueuedMessageCount(), 1);
    EXPECT_FALSE(Utils().PumpMessageRange());
}

TEST_F(OSLayer, FileKindsAndEnvironment)
{
    std::string folder = MakeTempFolder();
    std::string file = folder + "/a.txt";
    // The temporary stream closes at the end of the statement, so the file is on disk before its
    // kind is asked for.
    std::ofstream(file) << "x";
    EXPECT_EQ(Utils().GetFileKind((folder + "/missing").c_str()), 0);
    EXPECT_EQ(Utils().GetFileKind(folder.c_str()), 3);
    EXPECT_EQ(Utils().GetFileKind(file.c_str()), 2);
    EXPECT_EQ(Utils().GetFileKind("/dev/null"), 4);
    EXPECT_EQ(Utils().GetEnvironmentVariable("KESTRIX_SURELY_UNSET_VARIABLE"), "");
    setenv("KESTRIX_TEST_VALUE", "abc", 1);
    EXPECT_EQ(Utils().GetEnvironmentVariable("KESTRIX_TEST_VALUE"), "abc");
    EXPECT_EQ(Utils().GetCurrentProcessId(), getpid());
}

TEST_F(OSLayer, TempDirectoryIsMadeOnceUnderTheCache)
{
    std::string home = MakeTempFolder();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    // Made beforehand, so the two folders counted below are kestrix and temp alone.
    plat::MakeFolder((home + "/.cache").c_str());
    // A separate object, created after the environment is changed, so that its folder comes from
    // these values.
    LinuxUtils utils;
    int before = plat::FoldersCreated();
    std::string first = utils.GetTempDirectory();
    EXPECT_EQ(first, home + "/.cache/kestrix/temp/");
    EXPECT_EQ(plat::FoldersCreated() - before, 2);
    EXPECT_EQ(std::string(utils.GetTempDirectory()), first);
    EXPECT_EQ(plat::FoldersCreated() - before, 2);
    struct stat st{};
    ASSERT_EQ(stat((home + "/.cache/kestrix").c_str(), &st), 0);
    // The mask drops the file type bits; what remains gives access to the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OSLayer, TempDirectoryFallsBack)
{
    std::string cache = MakeTempFolder();
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // A file where the program folder would go: the cache folder itself is used.
    std::ofstream(cache + "/kestrix") << "x";
    EXPECT_EQ(std::string(LinuxUtils().GetTempDirectory()), cache + "/");
    setenv("HOME", "/nonexistent-kestrix-home", 1);
    unsetenv("XDG_CACHE_HOME");
    // With neither a cache folder nor a usable home, the current directory is the last resort.
    EXPECT_EQ(std::string(LinuxUtils().GetTempDirectory()), "./");
}

TEST_F(OSLayer, ThreadsAndLocks)
{
    static std::atomic<int> counter{0};
    // These variables are static so that the routine can reach them without captures and still
    // convert to a plain function pointer.
    static OScriticalSection* section = nullptr;
    std::unique_ptr<OScriticalSection> lock(Utils().CreateCriticalSection());
    section = lock.get();
    static int shared = 0;
    // Statics keep their values when the test is repeated in one process, so both counts start
    // over.
    shared = 0;
    counter = 0;
    auto routine = [](void*) -> unsigned {
        for (int i = 0; i < 1000; i++) {
            section->Enter();
            section->Enter(); // the same thread may enter again
            // A plain int on purpose: only the lock keeps the increments apart, and a lost one
            // would leave the sum below 4 * 1000.
            shared++;
            section->Leave();
            section->Leave();
        }
        // Counted after the last Leave. The threads are not joined, so a count of 4 is the sign
        // that they are done with the lock and the sum.
        counter++;
        return 0;
    };
    for (int i = 0; i < 4; i++) EXPECT_NE(Utils().StartThread(routine, 0, nullptr), 0u);
    uint32_t start = plat::GetTickCount();
    while (counter < 4 && plat::GetTickCount() - start < 5000) Utils().Sleep(5);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(shared, 4000);
}

TEST(OSinfoVersions, TheVersionTable)
{
    // The platform is decided first: version 4.0 is Windows 95 on platform 1 but Windows NT on
    // platform 2. An unlisted minor version can keep its family's kind and show only in the name,
    // as 5.7 does with kind 5.
    struct Case {
        int platform, major, minor;
        const char* servicePack;
        int kind;
        const char* name;
    } cases[] = {
        {0, 3, 1, "", 1, "Win32s"},
        {1, 4, 0, "", 2, "Windows 95"},
        {1, 4, 10, " A", 3, "Windows 98 SE"},
        {1, 4, 10, "", 3, "Windows 98"},
        {1, 4, 90, "", 3, "Windows ME"},
        {1, 4, 20, "", 3, "Windows 98 <Unknown>"},
        {1, 5, 0, "", 3, "Windows 98"},
        {2, 4, 0, "", 4, "Windows NT"},
        {2, 5, 1, "Service Pack 3", 6, "Windows XP"},
        {2, 5, 2, "", 5, "Windows Server 2003"},
        {2, 5, 7, "", 5, "Windows 2000 <Unknown>"},
        {2, 6, 1, "", 8, "Windows 7"},
        {2, 6, 3, "", 10, "Windows 8.1"},
        {2, 10, 0, "", 11, "Windows 10"},
        {2, 7, 0, "", 1, "Windows NT <Unknown>"},
    };
    // There is no fixture here, so message boxes left by earlier tests are dropped before they are
    // counted.
    plat::Headless().Reset();
    for (const Case& c : cases) {
        LinuxInfo info;
        info.ApplyWindowsVersion(WindowsVersionRecord{c.major, c.minor, 2600, c.platform, c.servicePack});
        EXPECT_EQ(info.osKind, c.kind) << c.name;
        EXPECT_EQ(info.osName, c.name);
        EXPECT_EQ(info.isNT, c.platform == 2);
    }
    // The unknown names in the table raise no message box; version 6.4 below raises exactly one.
    EXPECT_TRUE(plat::Headless().shownBoxes.empty());
    LinuxInfo info;
    info.ApplyWindowsVersion(WindowsVersionRecord{6, 4, 9000, 2, "Service Pack 1"});
    EXPECT_EQ(info.osKind, 1);
    EXPECT_EQ(info.osName, "Windows <Unknown>");
    EXPECT_EQ(info.versionText, "Windows <Unknown> Service Pack 1 (6.4) build 9000");
    ASSERT_EQ(plat::Headless().shownBoxes.size(), 1u);
    EXPECT_EQ(plat::Headless().shownBoxes[0].text, "Unknown OS: dwMajorVersion=6, dwMinorVersion=4.");
}

TEST(OSinfoVersions, LinuxFactsComeFromTheSystem)
{
    LinuxInfo info;
    // Kind 0 marks a system that no Windows version record has been applied to; the table's kinds
    // start at 1.
    EXPECT_EQ(info.osKind, 0);
    EXPECT_EQ(info.osName, plat::GetOSName());
    EXPECT_NE(info.versionText.find(plat::GetOSRelease()), std::string::npos);
    EXPECT_EQ(info.desktopWidth, 1920);
    EXPECT_EQ(info.desktopHeight, 1080);
    EXPECT_EQ(info.monitorCount, 1);
    EXPECT_GE(info.processorCount, 1);
    EXPECT_FALSE(info.cpuText.empty());
    EXPECT_FALSE(info.profileDirectory.empty());
}

} // namespace
