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
