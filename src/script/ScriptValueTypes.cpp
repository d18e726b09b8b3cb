// Members of the language's own value types: the components of point2,
// point3 and quaternion, float4x4 projection, the string functions, and an
// array's size, push and pop; and the constants true, false and NULL.
#include "script/ScriptBuiltins.h"

#include "foundation/Paths.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// InstallValueTypes registers each number with its member, and the same number arrives as the
// index argument, so one function can serve both projections.
enum Float4x4Member : int32_t { MATRIX_PROJECT = 1, MATRIX_PROJECT_NORMAL = 2 };
// StringInvoke switches on these numbers, so a new string function needs an entry here, a case
// there and a registration in InstallValueTypes.
enum StringMember : int32_t {
    STRING_LENGTH = 1,
    STRING_GET_DIR,
    STRING_GET_ROOT,
    STRING_GET_EXT,
    STRING_SUBSTRING,
    STRING_INSERT,
    STRING_GET_CHAR,
    STRING_SET_CHAR,
};
// push and pop can share ARRAY_CALL because each has its own invoke function, and neither function
// looks at the index.
enum ArrayMember : int32_t { ARRAY_CALL = 0, ARRAY_SIZE = 1 };

// The point argument is required: the projection has nothing to work on
// without it.
const ParamSpec kPointParameter[] = {{"point", ST_FLOAT3, true, false}, {}};
// An empty entry ends a parameter list; here it comes first, so the function takes no arguments.
const ParamSpec kNoParameters[] = {{}};
// Shared by two functions that read the pair differently: SubString takes the first and last
// index, SetChar the character code and then the position.
const ParamSpec kTwoInts[] = {{"val1", ST_INT, true, false}, {"val2", ST_INT, true, false}, {}};
const ParamSpec kInsertParameters[] = {{"str", ST_STRING, true, false}, {"int", ST_INT, true, false}, {}};
const ParamSpec kOneInt[] = {{"val", ST_INT, true, false}, {}};
// push's value decides the call's type while it compiles, so it must be there.
const ParamSpec kPushParameter[] = {{"value", ST_RUNTIME, true, false}, {}};

// Gives the symbol behind a plain variable, and null for a null object or any other kind of
// expression, even one whose class derives from SCVariable. Callers must handle the null.
SCSymbol* SymbolOf(SCExpr* object)
{
    auto* v = dynamic_cast<SCVariable*>(object);
    return v && object->GetExprKind() == EXPR_VARIABLE ? v->symbol : nullptr;
}

// Copies length bytes and adds the terminator itself, so text may point into the middle of a
// longer string. A string already held by value is not freed here, so the caller must pass a
// result that owns none. If malloc fails the result is a string value with a null pointer.
void SetString(ScriptValue* value, const char* text, size_t length)
{
    char* s = static_cast<char*>(std::malloc(length + 1));
    if (s) {
        std::memcpy(s, text, length);
        s[length] = '\0';
    }
    value->type = ST_STRING;
    value->SetPointer(s);
}

// Multiplies the point by the matrix stored in the variable, with the images of the axes in
// m[0..2], m[4..6] and m[8..10] and the translation in m[12..14]. With unit axes and m[12] = 5,
// the point (1, 2, 3) gives (6, 2, 3) from Project and (1, 2, 3) from ProjectNormal. A normal is
// not rescaled to unit length.
void Float4x4Invoke(SCExpr* object, ScriptObject*, ScriptValue* arguments, ScriptValue* value, int32_t index,
                    int32_t argumentCount)
{
    value->type = ST_FLOAT3;
    // The zeros are the answer for the early return below, when the object is not a plain float4x4
    // variable.
    for (int i = 0; i < 3; ++i) value->SetFloat(0.0f, i);
    SCSymbol* symbol = SymbolOf(object);
    if (!symbol || argumentCount < 1 || symbol->type != ST_FLOAT4X4) return;
    float m[16];
    std::memcpy(m, symbol->value, sizeof m);
    const float x = arguments[0].Float(0), y = arguments[0].Float(1), z = arguments[0].Float(2);
    float out[3] = {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
    if (index == MATRIX_PROJECT) {
        out[0] += m[12];
        out[1] += m[13];
        out[2] += m[14];
    }
    for (int i = 0; i < 3; ++i) value->SetFloat(out[i], i);
}

// Evaluates the object into a temporary that owns its string, lets one case build the result, then
// frees the temporary. The cases leave with break, not return, so that the last two lines run for
// each of them.
void StringInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                  int32_t)
{
    value->type = ST_STRING;
    value->SetPointer(nullptr);
    if (!object) return;
    ScriptValue self;
    object->Eval(script, &self);
    const char* s = self.type == ST_STRING ? self.String() : nullptr;
    // Script ints are signed 32-bit, so the length is capped at INT32_MAX before it is narrowed.
    const int32_t length = s ? static_cast<int32_t>(std::min<size_t>(std::strlen(s), INT32_MAX)) : 0;
    switch (index) {
    case STRING_LENGTH:
        value->type = ST_INT;
        value->SetInt(length);
        break;
    case STRING_GET_DIR:
    case STRING_GET_ROOT:
    case STRING_GET_EXT:
        if (s) {
            std::string folder, root, extension;
            SplitPath(s, &folder, &root, &extension);
            const std::string& part = index == STRING_GET_DIR ? folder : index == STRING_GET_ROOT ? root : extension;
            SetString(value, part.data(), part.size());
        }
        break;
    case STRING_SUBSTRING:
        if (s) {
            const int32_t first = std::max(arguments[0].Int(), 0);
            // The last index is inclusive and is pulled back to the final character. For "hello",
            // (1, 3) gives "ell" and (3, 99) gives "lo"; (4, 2) or a start past the end copies
            // nothing and ends as "".
            const int32_t last = arguments[1].Int() >= length ? length - 1 : arguments[1].Int();
            if (first <= last) SetString(value, s + first, static_cast<size_t>(last - first + 1));
        }
        break;
    case STRING_INSERT: {
        const char* insert = arguments[0].String() ? arguments[0].String() : "";
        if (!s) {
            SetString(value, insert, std::strlen(insert));
            break;
        }
        // A position outside the text is moved to the nearer end: inserting "X" into "abc" gives
        // "aXbc" at 1, "Xabc" at -5 and "abcX" at 99.
        const int32_t at = std::clamp(arguments[1].Int(), 0, length);
        std::string joined(s, static_cast<size_t>(at));
        joined += insert;
        joined += s + at;
        // After the error the result is still null, so the script receives "" and not a shortened
        // text.
        if (joined.size() > kScriptMaxStringBytes) {
            ScriptError(script, "string too long");
            break;
        }
        SetString(value, joined.data(), joined.size());
        break;
    }
    case STRING_GET_CHAR: {
        const int32_t at = arguments[0].Int();
        value->type = ST_INT;
        // Going through unsigned char keeps bytes above 127 positive (128 to 255), so none of them
        // can be mistaken for the -1 that reports a bad position.
        value->SetInt(s && at >= 0 && at < length ? static_cast<unsigned char>(s[at]) : -1);
        break;
    }
    case STRING_SET_CHAR:
        if (s) {
            // The change is made in a copy that becomes the result; the object's own string stays
            // as it was. A position out of range returns the copy unchanged.
            SetString(value, s, static_cast<size_t>(length));
            const int32_t at = arguments[1].Int();
            if (value->String() && at >= 0 && at < length) value->String()[at] = static_cast<char>(arguments[0].Int());
        }
        break;
    default: break;
    }
    // A string result left null, because the object had no text or a case produced nothing, is
    // turned into an empty string.
    if (value->type == ST_STRING && !value->String()) SetString(value, "", 0);
    self.Release();
}

// Asks the expression and not its symbol, so it also answers for variable expressions that
// SymbolOf refuses; anything else has size 0.
void ArraySizeEval(SCExpr* object, ScriptObject*, ScriptValue* value, int32_t)
{
    auto* v = dynamic_cast<SCVariable*>(object);
    value->type = ST_INT;
    value->SetInt(v ? v->GetArraySize() : 0);
}

// Assigning to size resizes the array. It works on plain variables; for other objects the
// assignment is silently dropped.
void ArraySizeAssign(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t)
{
    SCSymbol* symbol = SymbolOf(object);
    if (!symbol) return;
    // A float is cut toward zero, so 3.9 asks for 3 elements.
    const int32_t n = value->type == ST_FLOAT ? ScriptFloatToInt(value->Float()) : value->Int();
    symbol->SetArraySize(script, n);
}

// The result is what the symbol's Push returns, or -1 when there is no plain variable or no value
// to push.
void PushInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t,
                int32_t argumentCount)
{
    SCSymbol* symbol = SymbolOf(object);
    value->type = ST_INT;
    value->SetInt(symbol && argumentCount > 0 ? symbol->Push(script, arguments[0]) : -1);
}

// Checks a push call and gives its type. The types must be equal with no conversion, so an int
// pushed to a float array is refused.
int32_t PushType(SCExpr* object, ScriptObject* script, SCExpr** arguments, int32_t*)
{
    auto* v = dynamic_cast<SCVariable*>(object);
    if (!v || !arguments || !arguments[0] || arguments[0]->type != v->GetType()) {
        ScriptError(script, "cannot convert type of parameter to <array>.push() to type of array");
        return ST_ERROR;
    }
    return ST_INT;
}

// The result takes the array's element type before Pop is called on it.
void PopInvoke(SCExpr* object, ScriptObject* script, ScriptValue*, ScriptValue* value, int32_t, int32_t)
{
    SCSymbol* symbol = SymbolOf(object);
    if (!symbol) {
        ScriptInternalError(script, "missing variable in <array>.pop() node");
        return;
    }
    value->type = symbol->type;
    symbol->Pop(script, value);
}

// pop returns an element, so the type of the call is that of the array it is applied to.
int32_t PopType(SCExpr* object, ScriptObject*, SCExpr**, int32_t*)
{
    auto* v = dynamic_cast<SCVariable*>(object);
    return v ? v->GetType() : ST_ERROR;
}

SCStruct* NewStruct(const char* name)
{
    auto* s = new SCStruct(name);
    return s;
}

} // namespace

void InstallValueTypes(SymbolTree& structs)
{
    SCStruct* point2 = NewStruct("point2");
    point2->AddMember("x", ST_FLOAT);
    point2->AddMember("y", ST_FLOAT);
    structs.Insert(point2);

    // The components are added in the order in which ScriptPoint3Value fills the payload words.
    SCStruct* point3 = NewStruct("point3");
    for (const char* c : {"x", "y", "z"}) point3->AddMember(c, ST_FLOAT);
    structs.Insert(point3);

    SCStruct* quaternion = NewStruct("quaternion");
    for (const char* c : {"x", "y", "z", "w"}) quaternion->AddMember(c, ST_FLOAT);
    structs.Insert(quaternion);

    SCStruct* matrix = NewStruct("float4x4");
    matrix->AddMemberFunction("Project", ST_FLOAT3, MATRIX_PROJECT, kPointParameter, Float4x4Invoke);
    matrix->AddMemberFunction("ProjectNormal", ST_FLOAT3, MATRIX_PROJECT_NORMAL, kPointParameter, Float4x4Invoke);
    structs.Insert(matrix);

    SCStruct* string = NewStruct("string");
    string->AddMemberFunction("length", ST_INT, STRING_LENGTH, kNoParameters, StringInvoke);
    string->AddMemberFunction("GetDir", ST_STRING, STRING_GET_DIR, kNoParameters, StringInvoke);
    string->AddMemberFunction("GetRoot", ST_STRING, STRING_GET_ROOT, kNoParameters, StringInvoke);
    string->AddMemberFunction("GetExt", ST_STRING, STRING_GET_EXT, kNoParameters, StringInvoke);
    string->AddMemberFunction("SubString", ST_STRING, STRING_SUBSTRING, kTwoInts, StringInvoke);
    string->AddMemberFunction("Insert", ST_STRING, STRING_INSERT, kInsertParameters, StringInvoke);
    string->AddMemberFunction("GetChar", ST_INT, STRING_GET_CHAR, kOneInt, StringInvoke);
    string->AddMemberFunction("SetChar", ST_STRING, STRING_SET_CHAR, kTwoInts, StringInvoke);
    structs.Insert(string);

    SCStruct* array = NewStruct("array-type");
    array->AddMember("size", ST_INT, ARRAY_SIZE, ArraySizeAssign, ArraySizeEval);
    // AddMemberFunction returns the member's index, which is used to attach the function that
    // works out the call's type.
    const int32_t push = array->AddMemberFunction("push", ST_INT, ARRAY_CALL, kPushParameter, PushInvoke);
    array->members[static_cast<size_t>(push)]->typeFun = PushType;
    // ST_ERROR only fills the slot, since the real type differs from array to array and comes from
    // PopType.
    const int32_t pop = array->AddMemberFunction("pop", ST_ERROR, ARRAY_CALL, kNoParameters, PopInvoke);
    array->members[static_cast<size_t>(pop)]->typeFun = PopType;
    structs.Insert(array);
}

// The language has no boolean type code, so false and true are the ints 0 and 1. NULL has a type
// of its own, which keeps it apart from the int 0.
void InstallConstants(SymbolTree& symbols)
{
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(0);
    symbols.Insert(new SCConstSymbol("false", v));
    v.SetInt(1);
    symbols.Insert(new SCConstSymbol("true", v));
    ScriptValue null;
    null.type = ST_NULL;
    symbols.Insert(new SCConstSymbol("NULL", null));
}
