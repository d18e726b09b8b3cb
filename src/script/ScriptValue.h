// Script values: the type codes of the language, the value record every
// expression writes (a type and a payload of sixteen 32-bit words) and the
// primitive moves between evaluation temporaries and storage.
//
// A pointer payload (a string, a handle) takes the first pointer-sized part of
// the payload; an int, a float, a file, scanner or image number takes word 0.
// A string value owns its string (a malloc'd NUL-terminated text or null);
// handle values never own what they point to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ScriptObject;

enum ScriptType : int32_t {
    ST_NONE = 0,
    ST_ERROR = 1,
    ST_VOID = 2,
    ST_RUNTIME = 3,
    ST_FILE = 4,
    ST_SCANNER = 5,
    ST_INTERNAL_FUNCTION = 6,
    ST_USER_FUNCTION = 7,
    ST_STRING = 8,
    ST_INT = 9,
    ST_FLOAT = 10,
    ST_FLOAT2 = 11,
    ST_FLOAT3 = 12,
    ST_QUATERNION = 13,
    ST_FLOAT4X4 = 14,
    ST_PROJECT = 15,
    ST_OBJECT = 16,
    ST_FIGURE = 17,
    ST_SEQUENCE = 18,
    ST_SCENE = 19,
    ST_MATERIAL = 20,
    ST_TEXTURE = 21,
    ST_MESHDATA = 22,
    ST_TRIDATA = 23,
    ST_SHAPE = 24,
    ST_RESERVED_HANDLE = 25,
    ST_ATTRIBUTE = 26,
    ST_SPLINE = 27,
    ST_GUI = 28,
    ST_STRUCT = 29,
    ST_REFERENCE = 30,
    ST_USER_STRUCT = 31,
    ST_IMAGE = 32,
    ST_NULL = 33,
};

// Longest string a script may build (concatenation), in bytes.
constexpr size_t kScriptMaxStringBytes = size_t(16) << 20;

// The printed name of a type ("<<unknown>>" for the codes without one).
const char* ScriptTypeName(int32_t type);
// The declared storage size of a type in bytes, as the language states it
// (4 for a string or a handle).
int32_t ScriptTypeSize(int32_t type);
// The bytes one stored element of the type really takes here: at least the
// payload word such a value carries, a whole pointer for strings, and a
// pointer with its serial for handles. Array blocks and struct data members
// use it.
int32_t ScriptStorageSize(int32_t type);
// Handle types whose references a destroyed item clears (project to attribute).
inline bool IsClearableHandleType(int32_t type) { return type >= ST_PROJECT && type <= ST_ATTRIBUTE; }

struct ScriptValue {
    int32_t type = ST_ERROR;
    uint32_t payload[16] = {};

    int32_t Int() const { return static_cast<int32_t>(payload[0]); }
    void SetInt(int32_t v) { payload[0] = static_cast<uint32_t>(v); }
    float Float(int i = 0) const
    {
        float f;
        std::memcpy(&f, &payload[i], sizeof f);
        return f;
    }
    void SetFloat(float f, int i = 0) { std::memcpy(&payload[i], &f, sizeof f); }
    void* Pointer() const
    {
        void* p;
        std::memcpy(&p, payload, sizeof p);
        return p;
    }
    void SetPointer(const void* p) { std::memcpy(payload, &p, sizeof p); }
    char* String() const { return static_cast<char*>(Pointer()); }

    // Handles (project to attribute, shape, spline) keep the item's serial
    // beside the pointer; Handle gives null once the item has ended, in any
    // variable, element or temporary that still holds it. Bindings make
    // handles with SetHandle and read them with Handle, passing the item as
    // the class whose destructor forgets it (HandleItems.h).
    static constexpr int kHandleSerialWord = 2;
    void SetHandle(int32_t handleType, const void* item);
    void* Handle() const;

    // Frees the string of a string value; the fields stay as they are.
    void Release();
    // Sets the type from the address and copies the stored payload (a string
    // is duplicated).
    void LoadFrom(const struct SCAddress& address);
    // Frees a string payload, then sets type error and clears the payload.
    void Clear()
    {
        Release();
        type = ST_ERROR;
        std::memset(payload, 0, sizeof payload);
    }
};

// A fresh result of the type: the payload zeroed, nothing freed.
inline void ScriptZeroValue(ScriptValue* value, int32_t type)
{
    value->type = type;
    std::memset(value->payload, 0, sizeof value->payload);
}
// A fresh string result holding a copy of the text ("" for none).
void ScriptStringValue(ScriptValue* value, const char* text);
// A point3 result's three floats (the type is the caller's).
inline void ScriptPoint3Value(ScriptValue* value, float x, float y, float z)
{
    value->SetFloat(x, 0);
    value->SetFloat(y, 1);
    value->SetFloat(z, 2);
}

// Where a value is stored: the first byte of its storage and its type.
struct SCAddress {
    void* pointer = nullptr;
    int32_t type = ST_ERROR;

    // Stores the value at the address, by the address's type; a string moves
    // into the storage (the value's payload becomes null). A type without
    // storage is an internal error and nothing is stored.
    void Assign(ScriptObject* script, ScriptValue* value) const;
};

// Copies one stored payload of the type from source storage to destination
// storage (a string is duplicated).
void CopyElementPayload(void* destination, int32_t type, const void* source);

// Heap strings of the language: malloc'd, NUL-terminated; null stays null.
char* ScriptDupString(const char* text);
void ScriptFreeString(char* text);

// The payload word of a pointer type read from or written to storage.
inline void* LoadStoredPointer(const void* storage)
{
    void* p;
    std::memcpy(&p, storage, sizeof p);
    return p;
}
inline void StorePointer(void* storage, const void* p) { std::memcpy(storage, &p, sizeof p); }

// Float to int as the language converts: toward zero; out of range or NaN
// gives -2147483648.
int32_t ScriptFloatToInt(float f);
