// Tests of one suite share a process: a test that moves to another working
// directory or changes the environment must not change the next test's world.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

// Notes the working directory and environment before each test and puts them
// back after it.
class ProcessStateGuard : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    std::string folder_;
    std::map<std::string, std::string> environment_;
};

// The body of every test executable's main: the headless back end, gtest set
// up, install() run (the seams a test executable's program parts put in
// place), the process state guarded around each test, every test run.
int RunTestMain(int argc, char** argv, void (*install)());
