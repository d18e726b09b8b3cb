// The toolbar icons, recoloured from the current interface colour scheme.
#pragma once

class GuiColorScheme;

struct ToolbarIconSet {
    // The scheme the icons were last built in, and how often they were built.
    const GuiColorScheme* builtFor = nullptr;
    int builds = 0;
};
extern ToolbarIconSet theToolbarIcons;

// Builds the icons again in the current scheme's colours.
void BuildToolbarIcons();
