// The graphics window's number of the current editor; command 307 takes it as
// its parameter.
#pragma once

#include <cstdint>

enum EditMode : int32_t {
    EDIT_TITLE = 0,
    EDIT_OBJECT = 1,
    EDIT_2D = 2,
    EDIT_BROWSER = 3,
    EDIT_FIGURE = 4,
    EDIT_SEQUENCE = 5,
    EDIT_SCENE = 6,
    EDIT_PREVIEW = 7,
};
