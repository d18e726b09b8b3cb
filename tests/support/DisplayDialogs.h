// The fixture of the suites that run the program's dialogs on the toolkit
// back end under an X display, with xdotool playing the user: each test
// starts on a fresh display back end with no dialog open and no scripted
// responder, and ends back on the headless back end with no window left.
// Without a display the tests are skipped (failed when KX_REQUIRE_DISPLAY=1).
#pragma once

#include "platform/Backend.h"

#include <gtest/gtest.h>

#include <string>

class DisplayDialogTest : public ::testing::Test {
protected:
    // A derived SetUp calls this first and returns when `backend` is null
    // (the test was skipped or failed).
    void SetUp() override;
    void TearDown() override;

    // xdotool words that click a control of the dialog found first.
    static std::string ClickOn(const char* templateName, int id);
    // The shell command that waits for the window with that caption.
    static std::string Find(const char* caption);
    // xdotool words that replace the text of an edit field with `text`, key
    // by key (xdotool's "type" would take the rest of the chain as its text).
    static std::string TypeInto(const char* templateName, int id, const std::string& text);

    plat::Backend* backend = nullptr;
};
