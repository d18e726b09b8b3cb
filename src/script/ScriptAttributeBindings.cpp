// The attribute struct of the language: the typed value of a user attribute
// of a material or an object, read and written in any script kind. An
// attribute value is a guarded handle: once its attribute has gone it reads
// as null, and every member then gives its zero value.
#include "script/ScriptBuiltins.h"

#include "foundation/Attribute.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <cstring>

namespace {

// These numbers link the rows of kMembers to the cases of AttributeInvoke. The setters from
// ATTRIBUTE_SET_BOOL to ATTRIBUTE_SET_STRING must stay contiguous, because AttributeInvoke tests
// them as a range. ATTRIBUTE_SET_KIND stands just outside it and handles a missing argument
// itself.
enum AttributeMember : int32_t {
    ATTRIBUTE_GET_NAME = 1,
    ATTRIBUTE_GET_KIND = 2,
    ATTRIBUTE_GET_BOOL = 11,
    ATTRIBUTE_GET_INT,
    ATTRIBUTE_GET_FLOAT,
    ATTRIBUTE_GET_POINT3,
    ATTRIBUTE_GET_QUATERNION,
    ATTRIBUTE_GET_STRING,
    ATTRIBUTE_SET_KIND,
    ATTRIBUTE_SET_BOOL,
    ATTRIBUTE_SET_INT,
    ATTRIBUTE_SET_FLOAT,
    ATTRIBUTE_SET_POINT3,
    ATTRIBUTE_SET_QUATERNION,
    ATTRIBUTE_SET_STRING,
};

// The language's names of the kinds: ATTRIB_BOOL is kind 1, and so on.
constexpr int32_t kAttribUnknown = 0;
constexpr int32_t kAttribBool = 3100;
constexpr int32_t kAttribString = 3105;
// Adding this base to a kind gives the script constant, and subtracting it goes back: with
// ATTR_BOOL as 1 the base is 3099, so kind 3 is 3102.
constexpr int32_t kAttribKindBase = kAttribBool - ATTR_BOOL;

// Evaluates the object expression and takes the attribute out of the resulting handle. The result
// is null when there is no expression, when the value is of another type or when the handle reads
// as null, so callers need a single test.
Attribute* AttributeOf(SCExpr* object, ScriptObject* script)
{
    if (!object) return nullptr;
    ScriptValue v;
    object->Eval(script, &v);
    // The handle is read before Release, while the temporary still holds it.
    auto* attribute = v.type == ST_ATTRIBUTE ? static_cast<Attribute*>(v.Handle()) : nullptr;
    v.Release();
    return attribute;
}

// Sets the type first, then writes n components in order; f must hold at least n floats.
void SetFloats(ScriptValue* value, int32_t type, const float* f, int32_t n)
{
    value->type = type;
    for (int32_t i = 0; i < n; ++i) value->SetFloat(f[i], i);
}

// Member results: the failure value of each member on a null attribute.
void SetFailure(ScriptValue* value, int32_t index)
{
    // Clearing the whole payload makes every component zero, so a failed quaternion is (0, 0, 0,
    // 0) and not the identity.
    std::memset(value->payload, 0, sizeof value->payload);
    switch (index) {
    case ATTRIBUTE_GET_NAME:
    case ATTRIBUTE_GET_STRING: value->type = ST_STRING; break;
    case ATTRIBUTE_GET_FLOAT: value->type = ST_FLOAT; break;
    case ATTRIBUTE_GET_POINT3: value->type = ST_FLOAT3; break;
    case ATTRIBUTE_GET_QUATERNION: value->type = ST_QUATERNION; break;
    // Covers the kind, bool and int getters and all setters. For a setter the int 0 means that
    // nothing was set, against the 1 given on success.
    default: value->type = ST_INT; break;
    }
}

// One entry point for all members, chosen by index. The result starts as the failure value, so any
// early return already leaves a valid typed zero. Getters overwrite it and return; the value
// setters break out of the switch to the shared success result at the end.
void AttributeInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                     int32_t argumentCount)
{
    SetFailure(value, index);
    Attribute* a = AttributeOf(object, script);
    if (!a) return;
    const ScriptValue* argument = argumentCount > 0 ? &arguments[0] : nullptr;
    const bool setter = index >= ATTRIBUTE_SET_BOOL && index <= ATTRIBUTE_SET_STRING;
    // The value setters read the argument without a further check, so this test must come before
    // the switch.
    if (setter && !argument) return;
    switch (index) {
    case ATTRIBUTE_GET_NAME: value->SetPointer(ScriptDupString(a->GetName())); return;
    case ATTRIBUTE_GET_KIND:
        // A kind outside the known range reads as ATTRIB_UNKNOWN, which is 0 and so equals the
        // answer for a null attribute.
        value->SetInt(a->type >= ATTR_BOOL && a->type <= ATTR_STRING ? kAttribKindBase + a->type : kAttribUnknown);
        return;
    case ATTRIBUTE_GET_BOOL: value->SetInt(a->boolValue != 0 ? 1 : 0); return;
    case ATTRIBUTE_GET_INT: value->SetInt(a->intValue); return;
    case ATTRIBUTE_GET_FLOAT: value->SetFloat(a->floatValue); return;
    case ATTRIBUTE_GET_POINT3: {
        const float p[] = {a->point3Value.x, a->point3Value.y, a->point3Value.z};
        SetFloats(value, ST_FLOAT3, p, 3);
        return;
    }
    case ATTRIBUTE_GET_QUATERNION: {
        const Quaternion q = a->GetQuaternion();
        const float f[] = {q.x, q.y, q.z, q.w};
        SetFloats(value, ST_QUATERNION, f, 4);
        return;
    }
    case ATTRIBUTE_GET_STRING: value->SetPointer(ScriptDupString(a->GetString())); return;
    case ATTRIBUTE_SET_KIND: {
        // A missing argument becomes ATTRIB_UNKNOWN, which lies below the accepted range
        // 3100..3105, so the call returns 0 and the attribute keeps its kind.
        const int32_t kind = argument ? argument->Int() : kAttribUnknown;
        if (kind < kAttribBool || kind > kAttribString) return;
        // The kind alone changes: every value field stays as it is.
        a->type = static_cast<AttributeType>(kind - kAttribKindBase);
        value->SetInt(1);
        return;
    }
    // Any nonzero int is stored as 1, matching what the getter reports.
    case ATTRIBUTE_SET_BOOL: a->SetBool(argument->Int() != 0 ? 1 : 0); break;
    case ATTRIBUTE_SET_INT: a->SetInt(argument->Int()); break;
    case ATTRIBUTE_SET_FLOAT: a->SetFloat(argument->Float()); break;
    case ATTRIBUTE_SET_POINT3: a->SetPoint3(Point3{argument->Float(0), argument->Float(1), argument->Float(2)}); break;
    case ATTRIBUTE_SET_QUATERNION: {
        // The components are taken as x, y, z, w, the same order in which the getter gives them.
        Quaternion q;
        q.x = argument->Float(0);
        q.y = argument->Float(1);
        q.z = argument->Float(2);
        q.w = argument->Float(3);
        a->SetQuaternion(q);
        break;
    }
    case ATTRIBUTE_SET_STRING:
        // A value that is not a string, or a null string, is stored as the empty string, so
        // SetString gets no null pointer from here.
        a->SetString(argument->type == ST_STRING && argument->String() ? argument->String() : "");
        break;
    // Returns past the success result, so the caller sees the failure value set at the start.
    default: ScriptInternalError(script, "unknown index %d in attribute member", index); return;
    }
    value->SetInt(1);
}

// Each parameter list ends with an empty entry, so a member without parameters has that entry
// alone. The int list serves SetKind, SetBoolValue and SetIntValue.
const ParamSpec kAttributeNoParameters[] = {{}};
const ParamSpec kAttributeInt[] = {{"val", ST_INT, true, false}, {}};
const ParamSpec kAttributeFloat[] = {{"val", ST_FLOAT, true, false}, {}};
const ParamSpec kAttributePoint3[] = {{"val", ST_FLOAT3, true, false}, {}};
const ParamSpec kAttributeQuaternion[] = {{"val", ST_QUATERNION, true, false}, {}};
const ParamSpec kAttributeString[] = {{"name", ST_STRING, true, false}, {}};

} // namespace

// Builds the struct from the member table and then adds the kind constants, so that scripts can
// compare the result of GetKind with names.
void InstallAttributeType(SymbolTree& symbols, SymbolTree& structs)
{
    // The result type in a row must agree with the type SetFailure gives for the same index, or a
    // failed call would return something other than what was declared. Setters are declared int
    // because they return 0 or 1.
    static const struct {
        const char* name;
        int32_t resultType;
        int32_t index;
        const ParamSpec* parameters;
    } kMembers[] = {
        {"GetName", ST_STRING, ATTRIBUTE_GET_NAME, kAttributeNoParameters},
        {"GetKind", ST_INT, ATTRIBUTE_GET_KIND, kAttributeNoParameters},
        {"GetBoolValue", ST_INT, ATTRIBUTE_GET_BOOL, kAttributeNoParameters},
        {"GetIntValue", ST_INT, ATTRIBUTE_GET_INT, kAttributeNoParameters},
        {"GetFloatValue", ST_FLOAT, ATTRIBUTE_GET_FLOAT, kAttributeNoParameters},
        {"GetPoint3Value", ST_FLOAT3, ATTRIBUTE_GET_POINT3, kAttributeNoParameters},
        {"GetQuaternionValue", ST_QUATERNION, ATTRIBUTE_GET_QUATERNION, kAttributeNoParameters},
        {"GetStringValue", ST_STRING, ATTRIBUTE_GET_STRING, kAttributeNoParameters},
        {"SetKind", ST_INT, ATTRIBUTE_SET_KIND, kAttributeInt},
        {"SetBoolValue", ST_INT, ATTRIBUTE_SET_BOOL, kAttributeInt},
        {"SetIntValue", ST_INT, ATTRIBUTE_SET_INT, kAttributeInt},
        {"SetFloatValue", ST_INT, ATTRIBUTE_SET_FLOAT, kAttributeFloat},
        {"SetPoint3Value", ST_INT, ATTRIBUTE_SET_POINT3, kAttributePoint3},
        {"SetQuaternionValue", ST_INT, ATTRIBUTE_SET_QUATERNION, kAttributeQuaternion},
        {"SetStringValue", ST_INT, ATTRIBUTE_SET_STRING, kAttributeString},
    };
    auto* attribute = new SCStruct("attribute");
    for (const auto& m : kMembers)
        attribute->AddMemberFunction(m.name, m.resultType, m.index, m.parameters, AttributeInvoke);
    structs.Insert(attribute);
    // The order must follow the kinds from ATTR_BOOL to ATTR_STRING, since the loop below picks a
    // name by its distance from ATTR_BOOL.
    static const char* const kKindNames[] = {"ATTRIB_BOOL",       "ATTRIB_INT",        "ATTRIB_FLOAT",
                                             "ATTRIB_POINT3",     "ATTRIB_QUATERNION", "ATTRIB_STRING"};
    ScriptValue kind;
    kind.type = ST_INT;
    kind.SetInt(kAttribUnknown);
    symbols.Insert(new SCConstSymbol("ATTRIB_UNKNOWN", kind));
    for (int32_t k = ATTR_BOOL; k <= ATTR_STRING; ++k) {
        // The same sum as in GetKind, so the two always agree.
        kind.SetInt(kAttribKindBase + k);
        symbols.Insert(new SCConstSymbol(kKindNames[k - ATTR_BOOL], kind));
    }
}
