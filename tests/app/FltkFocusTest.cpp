// The keyboard going to another program on a real X display: the held Ctrl,
// Shift and Alt are let go of, so an editor waiting for their release does
// not keep its state. Skipped without a display unless KX_REQUIRE_DISPLAY=1
// says one was promised.
#include "FltkShellFixture.h"

#include "foundation/KeyState.h"
#include "platform/Input.h"

#include <FL/Fl.H>
#include <FL/x.H>

namespace {

using FltkFocus = FltkShellTest;

} // namespace

TEST_F(FltkFocus, LosingTheKeyboardToAnotherProgramReleasesTheHeldKeys)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_EQ(Shell("xdotool search --onlyvisible --name '^Kestrix$' windowfocus --sync >/dev/null 2>&1"), 0);
    PumpFor(300);
    Shell("xdotool keydown ctrl keydown shift keydown alt");
    PumpFor(3000, [] { return theKeyState.alt && theKeyState.ctrlAndShift; });
    ASSERT_TRUE(theKeyState.alt && theKeyState.ctrlAndShift) << "the held keys never reached the program";

    // Another program takes the keyboard (here: nobody has it).
    XSetInputFocus(fl_display, None, RevertToNone, CurrentTime);
    XFlush(fl_display);
    PumpFor(3000, [] { return !theKeyState.alt && !theKeyState.ctrlAndShift; });
    Shell("xdotool keyup alt keyup shift keyup ctrl");
    // The X server's own default again, for the tests after this one.
    XSetInputFocus(fl_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(fl_display);
    EXPECT_FALSE(theKeyState.alt);
    EXPECT_FALSE(theKeyState.ctrl);
    EXPECT_FALSE(theKeyState.shift);
    EXPECT_FALSE(theKeyState.ctrlAndShift);
    EXPECT_FALSE(plat::GetAsyncKeyState(plat::VK_MENU) & 0x8000);
    EXPECT_FALSE(plat::GetAsyncKeyState(plat::VK_CONTROL) & 0x8000);
}
