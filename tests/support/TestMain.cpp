// Entry point of every test executable: the tests run on the headless back end,
// with the shell's services installed as start-up installs them.
#include "app/ShellServices.h"
#include "support/ProcessState.h"

#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("KESTRIX_HEADLESS", "1", 1);
    // A death test forks while the kept worker threads of earlier tests may
    // be waiting: the child starts the program afresh and runs only that test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    InstallShellServices();
    // gtest owns and deletes the listener.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard);
    return RUN_ALL_TESTS();
}
