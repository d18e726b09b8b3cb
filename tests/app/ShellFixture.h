// A frame built the way start-up builds it (its pane windows, the frame and
// the bindings), on the headless back end, without a GL context or devices.
#pragma once

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SplashImageSet.h"
#include "program/Startup.h"
#include "app/ToolbarWindow.h"
#include "draw/DrawerRoles.h"
#include "app/TimelineWindows.h"
#include "support/Headless.h"

class ShellTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        savedSettings = theSettings;
        savedOptions = thePaneOptions;
        theShell = ShellState{};
        theShell.pixelFormat = 1;
        ASSERT_TRUE(RegisterWindowClasses());
    }
    void TearDown() override
    {
        delete theFrame;
        theFrame = nullptr;
        theShell = ShellState{};
        theDrawers = DrawerGlobals{};
        plat::SetKeyboardFilter(nullptr);
        theSettings = savedSettings;
        thePaneOptions = savedOptions;
        HeadlessTest::TearDown();
    }

    // The main window with a client area of w x h and the frame on it.
    FrameWindow* Build(int w, int h)
    {
        main = plat::CreateWindowStyled("Kestrix", "Kestrix", plat::WS_OVERLAPPEDWINDOW, nullptr,
                                        plat::Rect{0, 0, w, h});
        floating = plat::CreateWindowStyled("Kestrix-ContainerWindow", "", plat::WS_OVERLAPPEDWINDOW, nullptr,
                                            plat::Rect{10, 620, 810, 1220});
        EXPECT_TRUE(main && floating);
        theShell.mainWindow = main;
        theShell.floatingWindow = floating;
        EXPECT_TRUE(BuildFrame(main, floating, nullptr, false));
        return theFrame;
    }

    plat::Window* main = nullptr;
    plat::Window* floating = nullptr;
    AppSettings savedSettings;
    PaneOptions savedOptions;
};
