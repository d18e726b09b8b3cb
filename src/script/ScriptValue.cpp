/*
 * Gives script values their storage rules: how many bytes a type takes, who owns a string, and how
 * values move between a ScriptValue and a variable's memory. LoadFrom copies out of an address and
 * duplicates strings, while Assign moves a string in and empties the source, so each text has one
 * owner. Handles hold a pointer with a serial and do not own the item.
 */
#include "script/ScriptValue.h"

#include "foundation/HandleItems.h"
#include "script/ScriptObject.h"

#include <cmath>
#include <cstdlib>

namespace {

// Indexed by the type number, so the order must match the ST_ values and reach ST_NULL.
const char* const kTypeNames[] = {
    "none", "error", "<<unknown>>", "runtime", "file", "<<unknown>>", "internal_function", "user_function",
    "string", "int", "float", "float2", "float3", "quaternion", "<<unknown>>", "project", "object", "figure",
    "sequence", "scene", "material", "<<unknown>>", "<<unknown>>", "<<unknown>>", "shape", "<<unknown>>",
    "attribute", "<<unknown>>", "gui", "struct", "<<unknown>>", "<<unknown>>", "image", "<<unknown>>",
};

bool IsPointerType(int32_t type)
{
    return type == ST_STRING || (type >= ST_PROJECT && type <= ST_SHAPE) || type == ST_ATTRIBUTE ||
           type == ST_SPLINE;
}

} // namespace

const char* ScriptTypeName(int32_t type)
{
    if (type < 0 || type > ST_NULL) return "<<unknown>>";
    return kTypeNames[type];
}

// Pointer types count as 4 here whatever the platform's pointer width; memory for them must be
// sized by ScriptStorageSize.
int32_t ScriptTypeSize(int32_t type)
{
    switch (type) {
    case ST_STRING:
    case ST_INT:
    case ST_FLOAT:
    case ST_PROJECT:
    case ST_OBJECT:
    case ST_FIGURE:
    case ST_SEQUENCE:
    case ST_SCENE:
    case ST_MATERIAL:
    case ST_TEXTURE:
    case ST_SHAPE:
    case ST_ATTRIBUTE: return 4;
    case ST_FLOAT2: return 8;
    case ST_FLOAT3: return 12;
    case ST_QUATERNION: return 16;
    case ST_FLOAT4X4: return 64;
    default: return 0;
    }
}

int32_t ScriptStorageSize(int32_t type)
{
    // A handle keeps its item's serial in the word after the pointer.
    if (type == ST_STRING) return static_cast<int32_t>(sizeof(void*));
    // Strings were handled above, as IsPointerType accepts them too. With 8-byte pointers a string
    // takes 8 bytes and a handle 16.
    if (IsPointerType(type)) return static_cast<int32_t>(sizeof(void*)) + 8;
    switch (type) {
    case ST_FILE:
    case ST_SCANNER:
    case ST_INT:
    case ST_FLOAT:
    case ST_GUI:
    case ST_IMAGE: return 4;
    default: return ScriptTypeSize(type);
    }
}

char* ScriptDupString(const char* text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

void ScriptFreeString(char* text) { std::free(text); }

int32_t ScriptFloatToInt(float f)
{
    // The lower bound is the next float below -2147483648, so that value itself still converts.
    // Outside the range the cast would be undefined; 3e9 gives INT32_MIN, and -2.9 truncates to
    // -2.
    if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN; // NaN fails both
    return static_cast<int32_t>(f);
}

void ScriptValue::Release()
{
    if (type == ST_STRING) {
        ScriptFreeString(String());
        // The fields stay as they are, but a second release must not free
        // the text again.
        SetPointer(nullptr);
    }
}

// Overwrites the destination without freeing a string there, so the caller must have released it.
void CopyElementPayload(void* destination, int32_t type, const void* source)
{
    if (type == ST_STRING) {
        StorePointer(destination, ScriptDupString(static_cast<const char*>(LoadStoredPointer(source))));
        return;
    }
    // Every handle and id type copies its payload; types without storage
    // copy nothing.
    const int32_t size = ScriptStorageSize(type);
    if (size > 0) std::memcpy(destination, source, static_cast<size_t>(size));
}

void ScriptValue::LoadFrom(const SCAddress& address)
{
    type = address.type;
    if (!address.pointer) return;
    CopyElementPayload(payload, address.type, address.pointer);
}

void SCAddress::Assign(ScriptObject* script, ScriptValue* value) const
{
    const int32_t size = ScriptStorageSize(type);
    if (size == 0 || !pointer) {
        ScriptInternalError(script, "unsupported assignment of type in SCAddress::Assign()");
        return;
    }
    if (type == ST_STRING) {
        // Frees the old text, then takes over the value's. Nulling the source keeps its Release
        // from freeing the stored text.
        ScriptFreeString(static_cast<char*>(LoadStoredPointer(pointer)));
        StorePointer(pointer, value->String());
        value->SetPointer(nullptr);
        return;
    }
    // The value's own type is not checked, so it must already match the address.
    std::memcpy(pointer, value->payload, static_cast<size_t>(size));
}

void ScriptValue::SetHandle(int32_t handleType, const void* item)
{
    type = handleType;
    SetPointer(item);
    payload[kHandleSerialWord] = NoteHandleItem(item);
}

void* ScriptValue::Handle() const
{
    void* item = Pointer();
    // A serial that no longer matches means the pointer is stale, and the handle reads as null.
    if (!item || HandleItemSerial(item) != payload[kHandleSerialWord]) return nullptr;
    return item;
}

void ScriptStringValue(ScriptValue* value, const char* text)
{
    ScriptZeroValue(value, ST_STRING);
    value->SetPointer(ScriptDupString(text ? text : ""));
}
