#include "app/ToolbarIcons.h"

#include "app/GuiColors.h"

ToolbarIconSet theToolbarIcons;

void BuildToolbarIcons()
{
    theToolbarIcons.builtFor = theGuiColors.current;
    theToolbarIcons.builds++;
}
