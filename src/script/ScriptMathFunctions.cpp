// The math library of the language: trigonometry and the float functions,
// dot and cross, the numeric helpers whose variant the argument types choose
// while compiling (abs, min, max, clamp, normalize, length), lrp, the
// rotation conversions and interpolations, and the random generator.
#include "script/ScriptBuiltins.h"

#include "foundation/Math3D.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

enum MathFamily : int32_t { FAMILY_TRIG, FAMILY_FLOAT, FAMILY_FLOAT_FLOAT, FAMILY_POINT3, FAMILY_MISC };

// The order is load-bearing in three places. NewMiscMathFun uses the value as a row number in
// kShapes and takes MISC_SQUAD as the last valid one. CheckMiscMathArgs reaches the float variant
// of max and min by adding 1, and the 3 and 4 component variants of normalize and length by adding
// 1 or 2. A new entry therefore needs its own row in kShapes and must not split these groups.
enum MiscIndex : int32_t {
    MISC_ABS_INT = 0,
    MISC_ABS_FLOAT,
    MISC_MAX_INT,
    MISC_MAX_FLOAT,
    MISC_MIN_INT,
    MISC_MIN_FLOAT,
    MISC_CLAMP_INT,
    MISC_CLAMP_FLOAT,
    MISC_LRP,
    MISC_RPY_TO_QUATERNION,
    MISC_NORMALIZE2,
    MISC_NORMALIZE3,
    MISC_NORMALIZE4,
    MISC_LENGTH2,
    MISC_LENGTH3,
    MISC_LENGTH4,
    MISC_IRAND,
    MISC_FRAND,
    MISC_RANDSEED,
    MISC_TO_FLOAT4X4,
    MISC_QUATERNION_TO_RPY,
    MISC_SLERP,
    MISC_SQUAD,
};

// A call of a math function: its arguments are evaluated in order, then the
// family's computation writes the result.
class MathCall : public SCFunction {
public:
    MathCall(int32_t type, SCExpr* callee, SCExpr** list, int32_t count, int32_t index)
        : SCFunction(type, callee), index(index)
    {
        // Reserved first: the arguments move only once nothing can fail. A
        // failure gives the callee back to the caller, who still owns it.
        try {
            arguments.reserve(static_cast<size_t>(count));
        } catch (...) {
            this->callee = nullptr;
            throw;
        }
        // The reserve above leaves room for every element, so push_back cannot throw here. Each
        // slot of the caller's list is nulled as its pointer is taken, which leaves the node with
        // exactly one owner.
        for (int32_t i = 0; i < count; ++i) {
            arguments.push_back(list[i]);
            list[i] = nullptr;
        }
    }
    ~MathCall() override
    {
        for (SCExpr* e : arguments) delete e;
    }
    // The result type was fixed when the node was built, and the payload is cleared before Compute
    // runs. A Compute that writes only some components, or reports an error and writes none, thus
    // leaves zeros rather than old data.
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        // Five slots cover the largest argument count in kShapes, that of squad. A function with
        // more arguments would need a larger array here and a higher bound in the loop below.
        ScriptValue v[5];
        for (size_t i = 0; i < arguments.size() && i < 5; ++i) arguments[i]->Eval(script, &v[i]);
        value->type = type;
        std::memset(value->payload, 0, sizeof value->payload);
        Compute(script, v, value);
        // The releases come last because Compute still reads the argument values.
        for (ScriptValue& a : v) a.Release();
    }
    virtual void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) = 0;

    std::vector<SCExpr*> arguments;
    int32_t index;
};

// The index is the position of the name in kTrig of InstallMathFunctions, so the cases and that
// list must keep the same order: "sqrt" is entry 6 there and case 6 here. The work is done in
// double and rounded to float once at the end. Arguments outside a function's domain are not
// checked; the library's result, such as NaN for the square root of -1, passes through to the
// script.
class TrigFun : public MathCall {
public:
    using MathCall::MathCall;
    void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) override
    {
        const double x = a[0].Float();
        double r = 0.0;
        switch (index) {
        case 0: r = std::cos(x); break;
        case 1: r = std::sin(x); break;
        case 2: r = std::log(x); break;
        case 3: r = std::exp(x); break;
        case 4: r = std::asin(x); break;
        case 5: r = std::acos(x); break;
        case 6: r = std::sqrt(x); break;
        case 7: r = std::tan(x); break;
        case 8: r = std::atan(x); break;
        case 9: r = std::log10(x); break;
        case 10: r = std::cosh(x); break;
        case 11: r = std::sinh(x); break;
        case 12: r = std::tanh(x); break;
        default: ScriptInternalError(script, "unknown index %d in TrigFun::Eval()", index); break;
        }
        value->SetFloat(static_cast<float>(r));
    }
};

// The indices start at 1 and are the ones InstallMathFunctions passes for floor, ceil and fract.
class FloatFun : public MathCall {
public:
    using MathCall::MathCall;
    void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) override
    {
        const double x = a[0].Float();
        double r = 0.0;
        switch (index) {
        case 1: r = std::floor(x); break;
        case 2: r = std::ceil(x); break;
        // The remainder keeps the sign of x: 1.25 gives 0.25 and -1.25 gives -0.25, although floor
        // of -1.25 is -2.
        case 3: r = std::fmod(x, 1.0); break;
        default: ScriptInternalError(script, "unknown index %d in FloatFun::Eval()", index); break;
        }
        value->SetFloat(static_cast<float>(r));
    }
};

class FloatFloatFun : public MathCall {
public:
    using MathCall::MathCall;
    void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) override
    {
        const double x = a[0].Float(), y = a[1].Float();
        double r = 0.0;
        // For atan2 the first script argument is the numerator: the pair 1, 0 gives half of pi,
        // and 0, 1 gives 0.
        if (index == 1) r = std::pow(x, y);
        else if (index == 2) r = std::atan2(x, y);
        else ScriptInternalError(script, "unknown index %d in FloatFloatFun::Eval()", index);
        value->SetFloat(static_cast<float>(r));
    }
};

Point3 AsPoint3(const ScriptValue& v) { return Point3{v.Float(0), v.Float(1), v.Float(2)}; }

Quaternion AsQuaternion(const ScriptValue& v) { return Quaternion{v.Float(0), v.Float(1), v.Float(2), v.Float(3)}; }

// Stores w last, as component 3. The results of RPYtoQuaternion, slerp and squad all go through
// here, so they share one component order.
void SetQuaternion(ScriptValue* value, const Quaternion& q)
{
    value->SetFloat(q.x, 0);
    value->SetFloat(q.y, 1);
    value->SetFloat(q.z, 2);
    value->SetFloat(q.w, 3);
}

// Index 2 is the dot product with one float as result, index 3 the cross product with three.
// NewPoint3Fun picks the result type from the same index, so the two must change together.
class Point3Fun : public MathCall {
public:
    using MathCall::MathCall;
    void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) override
    {
        const Point3 p = AsPoint3(a[0]), q = AsPoint3(a[1]);
        if (index == 2) {
            value->SetFloat(p.x * q.x + p.y * q.y + p.z * q.z);
        } else if (index == 3) {
            // The operand order fixes the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping
            // the two gives (0,0,-1).
            value->SetFloat(p.y * q.z - p.z * q.y, 0);
            value->SetFloat(p.z * q.x - p.x * q.z, 1);
            value->SetFloat(p.x * q.y - p.y * q.x, 2);
        } else {
            ScriptInternalError(script, "unknown index %d in Point3Fun::Eval()", index);
        }
    }
};

// By the time such a node exists its index names the final variant, so Compute reads the arguments
// as int or float without looking at their types.
class MiscMathFun : public MathCall {
public:
    using MathCall::MathCall;
    void Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value) override;
};

// Scales the first components of a to unit length: (3, 4) has the sum 25, so the scale is 0.2 and
// the result (0.6, 0.8). Used for 2 and 4 components; three go through Point3.
void Normalize(ScriptValue* value, const ScriptValue& a, int components)
{
    float sum = 0.0f;
    for (int i = 0; i < components; ++i) sum += a.Float(i) * a.Float(i);
    for (int i = 0; i < components; ++i) value->SetFloat(a.Float(i), i);
    // A vector shorter than about 1e-10 keeps the unscaled copy made above, which avoids a
    // division by zero. The comparison is negated so that a NaN sum also returns here.
    if (!(sum > 1e-20f)) return;
    const double scale = 1.0 / std::sqrt(static_cast<double>(sum));
    for (int i = 0; i < components; ++i) value->SetFloat(static_cast<float>(a.Float(i) * scale), i);
}

void MiscMathFun::Compute(ScriptObject* script, ScriptValue* a, ScriptValue* value)
{
    switch (index) {
    case MISC_ABS_INT: {
        // Works on unsigned values so that the lowest int causes no signed overflow. For -5 the
        // mask s is all ones, x ^ s is 4, and subtracting s adds 1 to give 5. The lowest int,
        // 0x80000000, comes back as itself.
        const uint32_t x = static_cast<uint32_t>(a[0].Int());
        const uint32_t s = a[0].Int() < 0 ? 0xFFFFFFFFu : 0u;
        value->SetInt(static_cast<int32_t>((x ^ s) - s));
        break;
    }
    case MISC_ABS_FLOAT: value->SetFloat(std::fabs(a[0].Float())); break;
    case MISC_MAX_INT: value->SetInt(a[0].Int() > a[1].Int() ? a[0].Int() : a[1].Int()); break;
    // A comparison with NaN is false, so the second argument wins: max of NaN and 1 is 1, while
    // max of 1 and NaN is NaN. The float min below behaves the same way.
    case MISC_MAX_FLOAT: value->SetFloat(a[0].Float() > a[1].Float() ? a[0].Float() : a[1].Float()); break;
    case MISC_MIN_INT: value->SetInt(a[0].Int() < a[1].Int() ? a[0].Int() : a[1].Int()); break;
    case MISC_MIN_FLOAT: value->SetFloat(a[0].Float() < a[1].Float() ? a[0].Float() : a[1].Float()); break;
    case MISC_CLAMP_INT: {
        const int32_t v = a[0].Int(), lo = a[1].Int(), hi = a[2].Int();
        // The lower bound is tested first, which matters when the bounds are reversed: with lo 10
        // and hi 0, the value 5 gives 10 and the value 20 gives 0.
        value->SetInt(v < lo ? lo : v > hi ? hi : v);
        break;
    }
    case MISC_CLAMP_FLOAT: {
        const float v = a[0].Float(), lo = a[1].Float(), hi = a[2].Float();
        // A NaN value fails both comparisons and is returned as it is.
        value->SetFloat(v < lo ? lo : v > hi ? hi : v);
        break;
    }
    case MISC_LRP: {
        const float f = a[0].Float(), from = a[1].Float(), to = a[2].Float();
        // The ends return from and to themselves, free of rounding, and factors outside 0 to 1 do
        // not extrapolate. A NaN factor gives from because of the negated test. Between them, from
        // 10 to 20 with factor 0.25 gives 12.5.
        value->SetFloat(!(f > 0.0f) ? from : f >= 1.0f ? to : from + (to - from) * f);
        break;
    }
    case MISC_RPY_TO_QUATERNION: {
        Quaternion q;
        q.FromAnglesZXY(a[0].Float(), a[1].Float(), a[2].Float());
        SetQuaternion(value, q);
        break;
    }
    case MISC_NORMALIZE2: Normalize(value, a[0], 2); break;
    case MISC_NORMALIZE3: {
        // Very short vectors are treated here as Point3::Normalize decides, not by the threshold
        // in Normalize above.
        Point3 p = AsPoint3(a[0]);
        p.Normalize();
        value->SetFloat(p.x, 0);
        value->SetFloat(p.y, 1);
        value->SetFloat(p.z, 2);
        break;
    }
    case MISC_NORMALIZE4: Normalize(value, a[0], 4); break;
    case MISC_LENGTH2:
    case MISC_LENGTH3:
    case MISC_LENGTH4: {
        const int n = index == MISC_LENGTH2 ? 2 : index == MISC_LENGTH3 ? 3 : 4;
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) sum += a[0].Float(i) * a[0].Float(i);
        value->SetFloat(std::sqrt(sum));
        break;
    }
    case MISC_IRAND:
        // A linear congruential step that relies on unsigned wrap-around modulo 2^32. The result
        // is the upper half of the new seed, 0 to 65535, because the low bits of such a generator
        // repeat with short periods. From seed 1 the new seed is 1103527590 and the result 16838.
        script->randomSeed = script->randomSeed * 1103515245u + 12345u;
        value->SetInt(static_cast<int32_t>(script->randomSeed >> 16));
        break;
    case MISC_FRAND: value->SetFloat(script->NextRandom()); break;
    case MISC_RANDSEED:
        // The old seed is returned before it is replaced, so a script can save it and later hand
        // it back to continue the same sequence. The casts between signed and unsigned keep all 32
        // bits.
        value->SetInt(static_cast<int32_t>(script->randomSeed));
        script->randomSeed = static_cast<uint32_t>(a[0].Int());
        break;
    case MISC_TO_FLOAT4X4: {
        Float4x4 m;
        AsQuaternion(a[0]).ToMatrix(m);
        // Copies the whole matrix in the element order ToMatrix produced; the payload must be at
        // least as large as m.m.
        std::memcpy(value->payload, m.m, sizeof m.m);
        break;
    }
    case MISC_QUATERNION_TO_RPY: {
        float x = 0, y = 0, z = 0;
        AsQuaternion(a[0]).ToAnglesZXY(x, y, z);
        value->SetFloat(x, 0);
        value->SetFloat(y, 1);
        value->SetFloat(z, 2);
        break;
    }
    case MISC_SLERP: {
        Quaternion q;
        Quaternion::Slerp(q, AsQuaternion(a[0]), AsQuaternion(a[1]), a[2].Float());
        SetQuaternion(value, q);
        break;
    }
    case MISC_SQUAD: {
        Quaternion q;
        Quaternion::Squad(q, AsQuaternion(a[0]), AsQuaternion(a[1]), AsQuaternion(a[2]), AsQuaternion(a[3]),
                          a[4].Float());
        SetQuaternion(value, q);
        break;
    }
    default:
        ScriptInternalError(script, "unknown index %d in MiscMathFun::Eval()", index);
        // Eval has already cleared the payload, so after the error the value reads as float 0.
        value->type = ST_FLOAT;
        break;
    }
}

// These factories build nodes with a fixed argument count and ignore the int they are passed. The
// list must hold at least that many nodes, and the new node takes them over together with the
// callee.
SCExpr* NewTrigFun(SCExpr* callee, int, SCExpr** a, int32_t index) { return new TrigFun(ST_FLOAT, callee, a, 1, index); }
SCExpr* NewFloatFun(SCExpr* callee, int, SCExpr** a, int32_t index) { return new FloatFun(ST_FLOAT, callee, a, 1, index); }
SCExpr* NewFloatFloatFun(SCExpr* callee, int, SCExpr** a, int32_t index)
{
    return new FloatFloatFun(ST_FLOAT, callee, a, 2, index);
}
SCExpr* NewPoint3Fun(SCExpr* callee, int, SCExpr** a, int32_t index)
{
    return new Point3Fun(index == 3 ? ST_FLOAT3 : ST_FLOAT, callee, a, 2, index);
}

SCExpr* NewMiscMathFun(SCExpr* callee, int, SCExpr** a, int32_t index)
{
    // One row per MiscIndex value, in the same order, with the result type and the number of
    // arguments the node takes over. Row 12, for example, is MISC_NORMALIZE4: a quaternion from
    // one argument.
    static const struct {
        int32_t type;
        int32_t count;
    } kShapes[] = {
        {ST_INT, 1},        {ST_FLOAT, 1},      {ST_INT, 2},    {ST_FLOAT, 2},      {ST_INT, 2},
        {ST_FLOAT, 2},      {ST_INT, 3},        {ST_FLOAT, 3},  {ST_FLOAT, 3},      {ST_QUATERNION, 3},
        {ST_FLOAT2, 1},     {ST_FLOAT3, 1},     {ST_QUATERNION, 1}, {ST_FLOAT, 1}, {ST_FLOAT, 1},
        {ST_FLOAT, 1},      {ST_INT, 0},        {ST_FLOAT, 0},  {ST_INT, 1},        {ST_FLOAT4X4, 1},
        {ST_FLOAT3, 1},     {ST_QUATERNION, 3}, {ST_QUATERNION, 5},
    };
    if (index < 0 || index > MISC_SQUAD) {
        // The constant is created before anything is deleted, so if that allocation throws, the
        // callee and the arguments still belong to the caller. The loop depends on a null entry
        // ending the list, and it nulls each slot so that no deleted node stays reachable.
        SCExpr* zero = SCConst::MakeInt(0);
        delete callee;
        for (SCExpr** e = a; *e; ++e) {
            delete *e;
            *e = nullptr;
        }
        return zero;
    }
    return new MiscMathFun(kShapes[index].type, callee, a, kShapes[index].count, index);
}

bool IsScalar(int32_t type) { return type == ST_INT || type == ST_FLOAT; }

// Moves *index from the variant registered under the name to the one that fits the argument types,
// and may replace arguments by converted ones. A false return means that the error has already
// been reported.
bool CheckMiscMathArgs(ScriptObject* script, SCExpr** a, int32_t* index)
{
    switch (*index) {
    case MISC_ABS_INT:
        if (a[0]->type == ST_INT) return true;
        if (a[0]->type == ST_FLOAT) {
            *index = MISC_ABS_FLOAT;
            return true;
        }
        ScriptError(script, "abs() requires scalar numeric parameter");
        return false;
    case MISC_MAX_INT:
    case MISC_MIN_INT:
        if (!IsScalar(a[0]->type) || !IsScalar(a[1]->type)) {
            ScriptError(script, "min() and max() require scalar numeric parameters");
            return false;
        }
        // One float argument is enough to make the whole call float: max(1, 2.5) converts both and
        // moves the index from 2 to 3, MISC_MAX_FLOAT. Two ints stay in the int variant. The
        // converted nodes are stored back because the call is built from this list.
        if (a[0]->type == ST_FLOAT || a[1]->type == ST_FLOAT) {
            a[0] = ConvertToFloat(script, a[0]);
            a[1] = ConvertToFloat(script, a[1]);
            *index += 1;
        }
        return true;
    case MISC_CLAMP_INT:
        // Unlike min and max, the first argument alone decides: with an int value, float bounds
        // are converted to int and the result stays int.
        if (a[0]->type == ST_INT) {
            a[1] = ConvertToInt(script, a[1]);
            a[2] = ConvertToInt(script, a[2]);
            return true;
        }
        if (a[0]->type == ST_FLOAT) {
            a[1] = ConvertToFloat(script, a[1]);
            a[2] = ConvertToFloat(script, a[2]);
            *index = MISC_CLAMP_FLOAT;
            return true;
        }
        ScriptError(script, "clamp() requires scalar numeric parameter");
        return false;
    // normalize and length take point2, point3 or quaternion only: any other
    // value has no components to read.
    case MISC_NORMALIZE2:
    case MISC_LENGTH2: {
        // The offset added to the index below follows the type. A point3 moves normalize from 10
        // to 11, MISC_NORMALIZE3, and a quaternion moves length from 13 to 15, MISC_LENGTH4.
        const int32_t t = a[0]->type;
        if (t != ST_FLOAT2 && t != ST_FLOAT3 && t != ST_QUATERNION) {
            ScriptError(script, "%s() requires point2, point3 or quaternion parameter",
                        *index == MISC_NORMALIZE2 ? "normalize" : "length");
            return false;
        }
        *index += t == ST_FLOAT2 ? 0 : t == ST_FLOAT3 ? 1 : 2;
        return true;
    }
    // The remaining functions declare fixed parameter types in their lists, so there is no variant
    // to choose.
    default: return true;
    }
}

// The second member is the argument check. It is null where the parameter types are fixed; only
// kMiscOps has functions that accept several types.
const InternalFunctionOps kTrigOps{NewTrigFun, nullptr};
const InternalFunctionOps kFloatOps{NewFloatFun, nullptr};
const InternalFunctionOps kFloatFloatOps{NewFloatFloatFun, nullptr};
const InternalFunctionOps kPoint3Ops{NewPoint3Fun, nullptr};
const InternalFunctionOps kMiscOps{NewMiscMathFun, CheckMiscMathArgs};

// An empty entry ends each parameter list, so kNone, which holds nothing else, describes a
// function without parameters.
const ParamSpec kX[] = {{"x", ST_FLOAT, true, false}, {}};
const ParamSpec kXY[] = {{"x", ST_FLOAT, true, false}, {"y", ST_FLOAT, true, false}, {}};
const ParamSpec kPoints[] = {{"x", ST_FLOAT3, true, false}, {"y", ST_FLOAT3, true, false}, {}};
// ST_RUNTIME leaves the type open in the declaration; CheckMiscMathArgs then accepts or rejects
// the actual argument.
const ParamSpec kAnyX[] = {{"x", ST_RUNTIME, true, false}, {}};
const ParamSpec kAnyXY[] = {{"x", ST_RUNTIME, true, false}, {"y", ST_RUNTIME, true, false}, {}};
const ParamSpec kClamp[] = {
    {"val", ST_RUNTIME, true, false}, {"minval", ST_RUNTIME, true, false}, {"maxval", ST_RUNTIME, true, false}, {}};
const ParamSpec kThreeFloats[] = {
    {"a", ST_FLOAT, true, false}, {"b", ST_FLOAT, true, false}, {"factor", ST_FLOAT, true, false}, {}};
const ParamSpec kNone[] = {{}};
const ParamSpec kIntX[] = {{"x", ST_INT, true, false}, {}};
const ParamSpec kQuaternionX[] = {{"x", ST_QUATERNION, true, false}, {}};
const ParamSpec kSlerp[] = {
    {"q0", ST_QUATERNION, true, false}, {"q1", ST_QUATERNION, true, false}, {"t", ST_FLOAT, true, false}, {}};
const ParamSpec kSquad[] = {{"q0", ST_QUATERNION, true, false}, {"q1", ST_QUATERNION, true, false},
                            {"q2", ST_QUATERNION, true, false}, {"q3", ST_QUATERNION, true, false},
                            {"t", ST_FLOAT, true, false},       {}};

} // namespace

void InstallMathFunctions(SymbolTree& symbols)
{
    static const char* const kTrig[] = {"cos",  "sin",  "log",   "exp",  "asin", "acos", "sqrt",
                                        "tan",  "atan", "log10", "cosh", "sinh", "tanh"};
    // The bound must equal the number of names in kTrig, and each i must have its case in
    // TrigFun::Compute.
    for (int32_t i = 0; i < 13; ++i) symbols.Insert(new SCInternalSymbol(kTrig[i], ST_FLOAT, kX, &kTrigOps, i));
    symbols.Insert(new SCInternalSymbol("floor", ST_FLOAT, kX, &kFloatOps, 1));
    symbols.Insert(new SCInternalSymbol("ceil", ST_FLOAT, kX, &kFloatOps, 2));
    symbols.Insert(new SCInternalSymbol("fract", ST_FLOAT, kX, &kFloatOps, 3));
    symbols.Insert(new SCInternalSymbol("pow", ST_FLOAT, kXY, &kFloatFloatOps, 1));
    symbols.Insert(new SCInternalSymbol("atan2", ST_FLOAT, kXY, &kFloatFloatOps, 2));
    symbols.Insert(new SCInternalSymbol("dot", ST_FLOAT, kPoints, &kPoint3Ops, 2));
    symbols.Insert(new SCInternalSymbol("cross", ST_FLOAT3, kPoints, &kPoint3Ops, 3));
    // Functions with variants are registered with the first of their group, from which
    // CheckMiscMathArgs moves on. Their result is ST_RUNTIME where it depends on the variant, and
    // the node's real type then comes from kShapes. The length function is declared float at once
    // because its three variants all return one.
    const struct {
        const char* name;
        int32_t result;
        const ParamSpec* parameters;
        int32_t index;
    } misc[] = {
        {"abs", ST_RUNTIME, kAnyX, MISC_ABS_INT},
        {"max", ST_RUNTIME, kAnyXY, MISC_MAX_INT},
        {"min", ST_RUNTIME, kAnyXY, MISC_MIN_INT},
        {"clamp", ST_RUNTIME, kClamp, MISC_CLAMP_INT},
        {"lrp", ST_FLOAT, kThreeFloats, MISC_LRP},
        {"RPYtoQuaternion", ST_QUATERNION, kThreeFloats, MISC_RPY_TO_QUATERNION},
        {"normalize", ST_RUNTIME, kAnyX, MISC_NORMALIZE2},
        {"length", ST_FLOAT, kAnyX, MISC_LENGTH2},
        {"irand", ST_INT, kNone, MISC_IRAND},
        {"frand", ST_FLOAT, kNone, MISC_FRAND},
        {"randseed", ST_INT, kIntX, MISC_RANDSEED},
        {"toFloat4x4", ST_FLOAT4X4, kQuaternionX, MISC_TO_FLOAT4X4},
        {"QuaternionToRPY", ST_FLOAT3, kQuaternionX, MISC_QUATERNION_TO_RPY},
        {"slerp", ST_QUATERNION, kSlerp, MISC_SLERP},
        {"squad", ST_QUATERNION, kSquad, MISC_SQUAD},
    };
    for (const auto& m : misc) symbols.Insert(new SCInternalSymbol(m.name, m.result, m.parameters, &kMiscOps, m.index));
    // One unit in the last place below the float nearest to pi.
    ScriptValue pi;
    pi.type = ST_FLOAT;
    // The payload holds raw bits, so the float is given as its bit pattern. It reads as about
    // 3.1415925, just below pi, whereas the nearest float, about 3.1415927, lies above it.
    pi.payload[0] = 0x40490FDAu;
    symbols.Insert(new SCConstSymbol("PI", pi));
}
