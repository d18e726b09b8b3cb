// The layout the animation editors' tool columns share: fixed rows for the
// mode, coordinate and axis groups, captions of 18 pixels, then rows of
// buttons that flow and wrap at the column's width.
#pragma once

#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/ToolbarWindow.h"
#include "foundation/CommandIds.h"

#include <cstdint>
#include <span>

struct ButtonEntry {
    const char* hint;
    int32_t command;
    int32_t icon;
};

constexpr int32_t kToolCaptionHeight = 18;

class ToolColumnBuilder {
public:
    // The column's width for the button size: two big buttons and a gap.
    static int32_t ColumnWidth(bool large) { return (large ? 90 : 60) + Gap(); }
    static int32_t Gap() { return GuiColor(GC_FLAG_FLAT) == 0 ? 1 : 0; }

    ToolColumnBuilder(bool large, int32_t width) : width(width)
    {
        big = large ? 45 : 30;
        small = large ? 30 : 20;
        gap = Gap();
    }
    void Caption(const char* text, int32_t atY)
    {
        auto* b = new ToolButton(TB_CAPTION, width, kToolCaptionHeight, text, -1);
        b->MoveTo(0, atY);
        list.AddButton(b);
    }
    ToolButton* Place(int32_t kind, int32_t w, int32_t h, int32_t px, int32_t py, int32_t command, int32_t second,
                      int32_t icon, const char* hint)
    {
        auto* b = new ToolButton(kind, w, h, icon, hint);
        b->downCommand = command;
        b->upCommand = second;
        b->MoveTo(px, py);
        list.AddButton(b);
        return b;
    }
    ToolButton* Place(int32_t kind, int32_t side, int32_t px, int32_t py, int32_t command, int32_t second,
                      int32_t icon, const char* hint)
    {
        return Place(kind, side, side, px, py, command, second, icon, hint);
    }
    // The "Mode" radio pair, the "Coord" and "Axis" rows and the "Tools"
    // caption; the flow starts under the caption.
    void ModeCoordinateAxisGroups(std::span<const ButtonEntry, 2> modes)
    {
        static const ButtonEntry kCoordinates[] = {{"World Coordinates  <w>", CMD_COORDINATES_WORLD, 14},
                                                   {"Object Coordinates  <o>", CMD_COORDINATES_OBJECT, 15},
                                                   {"Screen Coordinates  <j>", CMD_COORDINATES_SCREEN, 16}};
        static const struct {
            const char* hint;
            int32_t command, secondCommand, icon;
        } kAxes[] = {{"Enable X axis  <x>", CMD_AXIS_X, CMD_AXIS_FLIP_X, 11},
                     {"Enable Y axis  <y>", CMD_AXIS_Y, CMD_AXIS_FLIP_Y, 12},
                     {"Enable Z axis  <z>", CMD_AXIS_Z, CMD_AXIS_FLIP_Z, 13}};
        const int32_t B = big, S = small, g = gap;
        Caption("Mode", 0);
        int32_t row = g + kToolCaptionHeight;
        Place(TB_RADIO, B, 0, row, modes[0].command, 0, modes[0].icon, modes[0].hint);
        Place(TB_RADIO, B, g + B, row, modes[1].command, 0, modes[1].icon, modes[1].hint);

        int32_t captionY = row + B + g;
        Caption("Coord", captionY);
        row = captionY + g + kToolCaptionHeight;
        for (int i = 0; i < 3; i++)
            Place(TB_TOGGLE, S, i * (g + S), row, kCoordinates[i].command, kCoordinates[i].command,
                  kCoordinates[i].icon, kCoordinates[i].hint);

        captionY = row + S + g;
        Caption("Axis", captionY);
        row = captionY + g + kToolCaptionHeight;
        for (int i = 0; i < 3; i++)
            Place(TB_TOGGLE, S, i * (g + S), row, kAxes[i].command, kAxes[i].secondCommand, kAxes[i].icon,
                  kAxes[i].hint);

        captionY = row + S + g;
        Caption("Tools", captionY);
        x = 0;
        y = captionY + g + kToolCaptionHeight;
        rowHasButton = false;
    }
    // A flowing button at (x, y); the flow moves right and wraps.
    void Flow(int32_t kind, const ButtonEntry& e)
    {
        Place(kind, big, x, y, e.command, kind == TB_TOGGLE ? e.command : 0, e.icon, e.hint);
        rowHasButton = true;
        x += big + gap;
        if (x >= width) {
            x = 0;
            y += big + gap;
            rowHasButton = false;
        }
    }
    // The y of the row below the flow's last row.
    int32_t BelowFlow() const { return rowHasButton ? y + big + gap : y; }
    // A caption below the flowing rows (and extra pixels lower); the flow
    // restarts under it.
    void FlowCaption(const char* text, int32_t extra = 0)
    {
        const int32_t at = BelowFlow() + extra;
        Caption(text, at);
        x = 0;
        y = at + gap + kToolCaptionHeight;
        rowHasButton = false;
    }

    ToolbarWindow list{nullptr, nullptr, 0};
    int32_t width, big = 30, small = 20, gap = 1;
    int32_t x = 0, y = 0;
    bool rowHasButton = false;
};

// An editor's two cached lists, Edit and Viewpoint, the colour scheme and
// button size they were built for, and the column width they were laid out
// at (the editor's program-wide record).
struct ToolListCache {
    ToolButton* edit = nullptr;
    ToolButton* viewpoint = nullptr;
    int32_t builtScheme = -1;
    int32_t builtLarge = -1;
    int32_t width = 61;

    static ToolbarWindow* Column() { return theFrame ? theFrame->toolToolbar() : nullptr; }
    // Both lists freed, taken out of the tool column first when shown there.
    void Free()
    {
        ToolbarWindow* tools = Column();
        for (ToolButton** list : {&edit, &viewpoint}) {
            if (tools && tools->buttons == *list) tools->buttons = nullptr;
            FreeToolButtonList(*list);
            *list = nullptr;
        }
    }
    // Lists of another scheme or size go; the missing ones are built (build
    // takes the mode, 0 or 2).
    template <class Build>
    void Ensure(int32_t scheme, int32_t large, Build build)
    {
        if (scheme != builtScheme || large != builtLarge) {
            Free();
            builtScheme = scheme;
            builtLarge = large;
        }
        if (!edit) edit = build(0);
        if (!viewpoint) viewpoint = build(2);
    }
    // The mode's list in the tool column, laid out at the width; false when
    // there is no column or list.
    bool Install(int32_t mode) const
    {
        ToolbarWindow* tools = Column();
        ToolButton* list = mode == 2 ? viewpoint : edit;
        if (!tools || !list) return false;
        tools->buttons = list;
        tools->wrapWidth = width;
        tools->rightClicksAllowed = false;
        tools->scroll = 0;
        tools->Layout();
        return true;
    }
    // Whether the tool column shows one of the two lists.
    bool Shown() const
    {
        ToolbarWindow* tools = Column();
        return tools && tools->buttons && (tools->buttons == edit || tools->buttons == viewpoint);
    }
};
