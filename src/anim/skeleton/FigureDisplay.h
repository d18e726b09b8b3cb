// The display switches bone drawing reads: program-wide, set by the figure,
// sequence and scene editors' toggles and tools. The editors own their
// meaning; this record is only where the current values live.
#pragma once

#include <cstdint>

// What a picking pass through a figure looks for (`DrawerGlobals::pickMode`).
constexpr int kPickBoneComponents = 6;  // the objects the bones carry
constexpr int kPickBones = 7;           // bones, their spheres and IK handles
constexpr int kPickBoneHandles = 12;    // the influence capsules' handles
constexpr int kPickBoneHover = 13;      // the hover pick of track balls and IK handles

struct FigureDisplayState {
    bool showAxis = false;        // "Show Axis  <X>": local axes and joint limits of selected bones
    bool showBones = true;        // "Show Bones  <B>"
    bool showObjects = true;      // "Show Objects  <O>"
    bool showIKControls = false;  // "Show IK Controls  <I>"
    // Set by the figure's sphere picking (which turns Show Bones off for its
    // duration): only joint spheres are drawn, as selected.
    bool jointSpherePick = false;
    // "GUI.GlobalLayers": layers also hide bones outside the figure editor.
    // The settings set it; it is on after every start.
    bool globalLayers = true;
    bool influenceDisplay = false;  // the figure editor shows bone influences
    bool weightDisplay = false;     // the figure editor shows painted weights
    bool trackBallTool = false;     // a bone-editing or bone-rotating tool is active
};
extern FigureDisplayState FigureDisplay;
