// The message pumps of a render on the GUI thread. While such a render runs
// the main loop does not; the render driver's progress callback calls these
// now and then so that the render controls, the keys and the windows' upkeep
// still work, while every other click and command is thrown away so that
// nothing starts an edit in the middle of the render.
#pragma once

// The tool toolbar's clicks, and the player and preview commands that
// control a render; every other mouse-button and command message is dropped.
// Nothing happens while the tool toolbar is hidden.
void PumpRenderControls();
// Keyboard messages, through the main loop's key filter.
void PumpRenderKeys();
// Focus, paint, erase, show and the other upkeep messages. A close request,
// a shutdown query or a quit stays queued for the main loop, and the render
// is asked to end first (RenderCloseWaiting).
void PumpRenderHousekeeping();
// The three in their order; the upkeep pump not while the current editor's
// preview flag is set.
void PumpRenderProgress();
// Whether a close or quit was seen waiting during the render; the render
// driver clears it when the render ends.
bool RenderCloseWaiting();
void ClearRenderCloseWaiting();
