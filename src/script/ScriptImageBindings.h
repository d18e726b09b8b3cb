// Image values of the language: a number naming one of the running script
// object's rendered-image slots (filled by the render statement), 0 for none.
// The project binding hands them out; the image members write them to files.
#pragma once

#include "script/ScriptValue.h"

#include <cstdint>

class ScriptObject;
class TBBitmap24;

// The slots, as the image constants of the language number them.
enum ScriptImageSlot : int32_t {
    SCRIPT_IMAGE_NONE = 0,
    SCRIPT_IMAGE_COLOR = 1,
    SCRIPT_IMAGE_ALPHA = 2,
    SCRIPT_IMAGE_DEPTH = 3,
};

// Makes value an image value: the slot when it is one of the three and holds
// an image, else 0 (an image value that writes nothing).
void MakeImageValue(ScriptObject* script, int32_t slot, ScriptValue* value);
// The image an image value names, or null (no slot, an empty slot, another
// type).
const TBBitmap24* ScriptImageOf(const ScriptObject* script, const ScriptValue& value);
