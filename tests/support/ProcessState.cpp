#include "support/ProcessState.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern char** environ;

namespace {

std::map<std::string, std::string> Environment()
{
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; entry++) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return values;
}

} // namespace

void ProcessStateGuard::OnTestStart(const ::testing::TestInfo&)
{
    char here[4096];
    folder_ = getcwd(here, sizeof here) ? here : "";
    environment_ = Environment();
}

void ProcessStateGuard::OnTestEnd(const ::testing::TestInfo&)
{
    if (!folder_.empty()) {
        char here[4096];
        if (!getcwd(here, sizeof here) || folder_ != here) {
            if (chdir(folder_.c_str()) != 0) std::perror("chdir");
        }
    }
    // Only what changed is touched, so pointers from getenv stay valid elsewhere.
    auto now = Environment();
    for (const auto& [name, value] : now)
        if (!environment_.count(name)) unsetenv(name.c_str());
    for (const auto& [name, value] : environment_) {
        auto found = now.find(name);
        if (found == now.end() || found->second != value) setenv(name.c_str(), value.c_str(), 1);
    }
}

int RunTestMain(int argc, char** argv, void (*install)())
{
    setenv("KESTRIX_HEADLESS", "1", 1);
    // A death test forks while the kept worker threads of earlier tests may
    // be waiting: the child starts the program afresh and runs only that test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    install();
    // gtest owns and deletes the listener.
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard);
    return RUN_ALL_TESTS();
}
