// The three drawers that live for the whole run and the current one through
// which every draw routine draws. The role chooses it: 0 the screen drawer
// (the GL drawer), 1 the picking drawer, 2 the GDI drawer.
//
// A picking pass, as every picking operation runs it:
//   SetDrawerRole(1); set the drawer up for the view as for drawing;
//   BeginPick(mode, x, y, 64, {x - m, y - m, x + m, y + m}) with a margin m;
//   draw; optionally mark hits skipped or prioritised; ChooseBestPickHit,
//   and when it finds nothing repeat with a wider margin;
//   theDrawers.pickMode = 0; SetDrawerRole(0).
#pragma once

#include "draw/Draw3D.h"

enum DrawerRole : int {
    ROLE_SCREEN = 0,
    ROLE_PICKING = 1,
    ROLE_GDI = 2,
};

// What a picking pass looks for (`DrawerGlobals::pickMode`).
constexpr int kPickComponents = 2;
constexpr int kPickKnots = 3;
constexpr int kPickSegments = 4;
constexpr int kPickHandles = 5;
constexpr int kPickElements = 8;
constexpr int kPickPoints = 9;
constexpr int kPickEdges = 10;
constexpr int kPickFaces = 11;

// Objects are drawn in numbered passes; markers and selection boxes go on in
// the last one.
constexpr int kFinalPass = 31;

// Program-wide drawer state, created at start-up.
struct DrawerGlobals {
    Draw3D* screenDrawer = nullptr;
    Draw3D* pickingDrawer = nullptr;
    Draw3D* gdiDrawer = nullptr;
    Draw3D* current = nullptr;
    int32_t role = ROLE_SCREEN;
    // 0 while drawing; during a picking pass the number it was started with,
    // which tells draw routines what the pass looks for.
    int32_t pickMode = 0;
    bool openGLDrawing = false;
    // The flags GetGlobalDrawFlags answers: bit 11 of "OpenGL.Settings"
    // (bit 0) and the show-textures display flag (bit 1).
    bool globalDrawFlag = false;
    bool showTextures = false;
    // Set by each view pane set-up: 7 and 2 with large points, else 5 and 1.
    float markSize = 5.0f;
    float lineWidth = 1.0f;
};
extern DrawerGlobals theDrawers;

// Stores the role and makes its drawer current; a role other than 0, 1 or 2
// is stored without changing the current drawer. Answers the previous role.
int SetDrawerRole(int role);
// Makes the drawer the screen drawer and the current one, and records that
// GL drawing is on (start-up does it once with the GL drawer).
void SetScreenDrawer(Draw3D* drawer);

// Starts a picking pass on the current drawer. An empty or reversed rectangle
// becomes one pixel wide or high at its right or top edge.
void BeginPick(int mode, int x, int y, int capacity, DrawRect rect);
// The best hit of the current drawer (mode 0 fewest hit pixels, 1 largest
// depth, 2 smallest distance plus weighted depth difference), or null. The
// pointer stays valid until the next picking pass.
PickHit* ChooseBestPickHit(int mode, float weight);
// Keeps the current drawer's hits whose index word is 3..7; answers how many.
int FilterPickHits();
