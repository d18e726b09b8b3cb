/*
 * Implements the operator nodes of the script language's expression tree. Constructors settle a
 * node's result type from its operands, wrapping an int in a conversion where it meets a float,
 * and leave ST_ERROR on combinations they do not support. Eval later runs the operands, computes
 * in that settled type and writes a typed value through v. Int arithmetic wraps to 32 bits, and
 * add, subtract and multiply also have EvalInt, which returns a plain int without building a
 * ScriptValue for the result. Errors go to the script object, and evaluation carries on with a
 * zero or null result.
 */
#include "script/ScriptOperators.h"

#include "foundation/Math3D.h"
#include "script/ScriptObject.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

bool IsScriptNumeric(int32_t t) { return t == ST_INT || t == ST_FLOAT; }
// Quaternions count as vectors here although UnifyNumericOperands rejects them, so add, subtract
// and multiply test for a quaternion pair before they fall back on unification.
bool IsScriptVector(int32_t t) { return t == ST_FLOAT2 || t == ST_FLOAT3 || t == ST_QUATERNION; }
int32_t VectorComponents(int32_t t)
{
    switch (t) {
    case ST_FLOAT2: return 2;
    case ST_FLOAT3: return 3;
    case ST_QUATERNION: return 4;
    // A plain float counts as one component, which lets SCNeg and ComponentwiseSum run the same
    // loop over scalars and vectors.
    default: return 1;
    }
}

// The node type after numeric unification; ST_ERROR when the operands do not
// unify. An int meeting a float is wrapped in a conversion.
// Wraps one operand of a node being built in an int-to-float conversion. When
// that allocation fails, the node gives both operands back before the failure
// passes on: its builder still owns them and frees them, so the node's own
// destructor must not.
SCExpr* WrappedInFloat(SCExpr** left, SCExpr** right, SCExpr* operand)
{
    try {
        return new SCInt2Float(operand);
    } catch (...) {
        *left = nullptr;
        *right = nullptr;
        throw;
    }
}

// Takes the addresses of the node's operand pointers because it may replace one of them. For 2 +
// 0.5 the left pointer ends up at a conversion node around the 2 and the result is ST_FLOAT.
// Vectors unify only with their own type: a float2 with a float3, or a float with a float2, gives
// ST_ERROR and leaves both operands untouched.
int32_t UnifyNumericOperands(SCExpr** left, SCExpr** right)
{
    const int32_t l = (*left)->type, r = (*right)->type;
    if (l == r) return (l == ST_INT || l == ST_FLOAT || l == ST_FLOAT2 || l == ST_FLOAT3) ? l : ST_ERROR;
    if (l == ST_INT && r == ST_FLOAT) {
        *left = WrappedInFloat(left, right, *left);
        return ST_FLOAT;
    }
    if (l == ST_FLOAT && r == ST_INT) {
        *right = WrappedInFloat(left, right, *right);
        return ST_FLOAT;
    }
    return ST_ERROR;
}

// Picks the compare mode for a handle type, or COMPARE_REJECTED for a type that cannot be compared
// as a handle.
int32_t HandleCompareMode(int32_t t)
{
    // Relies on the types from ST_PROJECT to ST_TEXTURE being consecutive: ST_PROJECT gives
    // COMPARE_HANDLE_FIRST, the next type one more, and so on. Reordering or inserting types in
    // that range shifts the modes. The modes returned below must also stay between
    // COMPARE_HANDLE_FIRST and COMPARE_HANDLE_LAST, the range SCComparison::Eval treats as
    // handles.
    if (t >= ST_PROJECT && t <= ST_TEXTURE) return COMPARE_HANDLE_FIRST + (t - ST_PROJECT);
    if (t == ST_SHAPE) return 11;
    if (t == ST_RESERVED_HANDLE) return 12;
    if (t == ST_ATTRIBUTE) return COMPARE_HANDLE_LAST;
    return COMPARE_REJECTED;
}

// Keeps the low 32 bits of a result computed in 64 bits, which avoids the undefined behaviour of
// signed overflow. For example 2147483647 + 1 is 2147483648 in 64 bits and comes back as
// -2147483648.
int32_t WrapInt32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Finds the 32-bit word holding an int operand's value when the operand is a constant or a
// variable; other expressions have to be evaluated and give null. The pointer must not be used
// once the operand node is gone.
const uint32_t* IntWordOf(SCExpr* e)
{
    if (e->type != ST_INT) return nullptr;
    if (e->GetExprKind() == EXPR_CONST) return static_cast<SCConst*>(e)->value.payload;
    if (e->GetExprKind() == EXPR_VARIABLE) return static_cast<SCVariable*>(e)->IntStorage();
    return nullptr;
}

// Evaluates both operands, left first.
struct EvaluatedOperands {
    ScriptValue l, r;
    EvaluatedOperands(ScriptObject* script, SCExpr* left, SCExpr* right)
    {
        left->Eval(script, &l);
        right->Eval(script, &r);
    }
    ~EvaluatedOperands()
    {
        l.Release();
        r.Release();
    }
};

// Besides reporting, turns v into the int 0, so the caller still receives a well-formed value to
// work with and release.
void ReportBadType(ScriptObject* script, ScriptValue* v, const char* text)
{
    ScriptInternalError(script, "%s", text);
    v->type = ST_INT;
    v->SetInt(0);
}

// ComponentwiseSum sum or difference of two values of one float-vector type.
void ComponentwiseSum(ScriptValue* v, const ScriptValue& l, const ScriptValue& r, int32_t type, float sign)
{
    v->type = type;
    // Subtraction is addition with sign -1: (1, 2) - (3, 5) gives 1 + -1 * 3 = -2 and 2 + -1 * 5 =
    // -3.
    for (int32_t i = 0; i < VectorComponents(type); ++i) v->SetFloat(l.Float(i) + sign * r.Float(i), i);
}

} // namespace

// --- Conversions --------------------------------------------------------------------

SCExpr* ConvertToInt(ScriptObject* script, SCExpr* e)
{
    if (e->type == ST_INT) return e;
    if (e->type == ST_FLOAT) return new SCFloat2Int(e);
    ScriptError(script, "can't convert expression to int");
    return e;
}

// The counterpart of ConvertToInt, with the same contract: on an unsuitable type the error is
// reported and e is returned as it was, still not a float.
SCExpr* ConvertToFloat(ScriptObject* script, SCExpr* e)
{
    if (e->type == ST_FLOAT) return e;
    if (e->type == ST_INT) return new SCInt2Float(e);
    ScriptError(script, "can't convert expression to float");
    return e;
}

void SCInt2Float::Eval(ScriptObject* script, ScriptValue* v)
{
    ScriptValue o;
    operand->Eval(script, &o);
    v->type = ST_FLOAT;
    v->SetFloat(static_cast<float>(o.Int()));
    o.Release();
}

void SCFloat2Int::Eval(ScriptObject* script, ScriptValue* v)
{
    ScriptValue o;
    operand->Eval(script, &o);
    v->type = ST_INT;
    v->SetInt(ScriptFloatToInt(o.Float()));
    o.Release();
}

// Must run after the constructor has set type and finished replacing operands. In 2 + 0.5 the left
// operand is by then a conversion of type ST_FLOAT, so its entry is null; run earlier, the entry
// would point at the raw int 2 beneath the conversion. A node of type ST_ERROR gets two null
// entries.
void SCBinary::FindIntWords()
{
    intWord[0] = type == ST_ERROR ? nullptr : IntWordOf(left);
    intWord[1] = type == ST_ERROR ? nullptr : IntWordOf(right);
}

// --- Unary --------------------------------------------------------------------------

SCNeg::SCNeg(SCExpr* e) : SCUnary(ST_ERROR, e)
{
    if (IsScriptNumeric(e->type) || IsScriptVector(e->type)) type = e->type;
}

void SCNeg::Eval(ScriptObject* script, ScriptValue* v)
{
    ScriptValue o;
    operand->Eval(script, &o);
    if (type == ST_INT) {
        v->type = ST_INT;
        // Widening first makes the negation of -2147483648 well defined: it becomes 2147483648 and
        // wraps back to -2147483648.
        v->SetInt(WrapInt32(-int64_t(o.Int())));
    } else if (type == ST_FLOAT || IsScriptVector(type)) {
        v->type = type;
        for (int32_t i = 0; i < VectorComponents(type); ++i) v->SetFloat(-o.Float(i), i);
    } else {
        ReportBadType(script, v, "bad type to SCNeg::Eval()");
    }
    o.Release();
}

// The result keeps the operand's type, so negating a float yields 1.0 or 0.0 rather than an int:
// !0.5 is 0.0.
SCNot::SCNot(SCExpr* e) : SCUnary(IsScriptNumeric(e->type) ? e->type : ST_ERROR, e) {}

void SCNot::Eval(ScriptObject* script, ScriptValue* v)
{
    ScriptValue o;
    operand->Eval(script, &o);
    if (type == ST_INT) {
        v->type = ST_INT;
        v->SetInt(o.Int() == 0 ? 1 : 0);
    } else if (type == ST_FLOAT) {
        v->type = ST_FLOAT;
        v->SetFloat(o.Float() == 0.0f ? 1.0f : 0.0f);
    } else {
        ReportBadType(script, v, "bad type to SCNot::Eval()");
    }
    o.Release();
}

// Only ints have a bitwise complement here; a float operand is not converted but makes the node
// ST_ERROR.
SCBITNot::SCBITNot(SCExpr* e) : SCUnary(e->type == ST_INT ? ST_INT : ST_ERROR, e) {}

void SCBITNot::Eval(ScriptObject* script, ScriptValue* v)
{
    ScriptValue o;
    operand->Eval(script, &o);
    if (type == ST_INT) {
        v->type = ST_INT;
        v->SetInt(~o.Int());
    } else {
        ReportBadType(script, v, "bad type to SCBITNot::Eval()");
    }
    o.Release();
}

// --- Arithmetic ---------------------------------------------------------------------

SCAdd::SCAdd(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    if (l->type == ST_STRING && r->type == ST_STRING) type = ST_STRING;
    else if (l->type == ST_QUATERNION && r->type == ST_QUATERNION) type = ST_QUATERNION;
    else type = UnifyNumericOperands(&left, &right);
    FindIntWords();
}

void SCAdd::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    switch (type) {
    case ST_INT:
        v->type = ST_INT;
        v->SetInt(WrapInt32(int64_t(o.l.Int()) + o.r.Int()));
        break;
    case ST_FLOAT:
    case ST_FLOAT2:
    case ST_FLOAT3:
    case ST_QUATERNION: ComponentwiseSum(v, o.l, o.r, type, 1.0f); break;
    case ST_STRING: {
        // A null string pointer stands for an empty string, so joining it with "ab" gives "ab".
        const char* a = o.l.String() ? o.l.String() : "";
        const char* b = o.r.String() ? o.r.String() : "";
        const size_t na = std::strlen(a), nb = std::strlen(b);
        v->type = ST_STRING;
        // The limit leaves out the terminator, so a joined text of exactly kScriptMaxStringBytes
        // is still accepted. Past it the result is a null string, which later additions read as
        // empty.
        if (na + nb > kScriptMaxStringBytes) {
            ScriptError(script, "string longer than %u bytes", static_cast<unsigned>(kScriptMaxStringBytes));
            v->SetPointer(nullptr);
            break;
        }
        // The bytes are charged to the script before the buffer is allocated, and only once the
        // length has passed the limit.
        script->ChargeBytes(na + nb);
        char* joined = static_cast<char*>(std::malloc(na + nb + 1));
        if (!joined) {
            ScriptError(script, "out of memory for a string");
            v->SetPointer(nullptr);
            break;
        }
        std::memcpy(joined, a, na);
        // Copies nb + 1 bytes so that b's terminator also ends the joined text. The buffer comes
        // from malloc and is handed over to v, so it is not freed here.
        std::memcpy(joined + na, b, nb + 1);
        v->SetPointer(joined);
        break;
    }
    default: ReportBadType(script, v, "bad type to SCAdd::Eval()");
    }
}

// Gives the same number as the ST_INT case of Eval without filling a ScriptValue for the result;
// other types take the base class route.
int32_t SCAdd::EvalInt(ScriptObject* script)
{
    if (type != ST_INT) return SCExpr::EvalInt(script);
    // The left operand is read in a statement of its own because C++ does not fix the order in
    // which the two sides of + are evaluated, and a side effect on the left must happen before the
    // right is read.
    const int32_t a = LeftInt(script);
    return WrapInt32(int64_t(a) + RightInt(script));
}

SCSub::SCSub(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    if (l->type == ST_QUATERNION && r->type == ST_QUATERNION) type = ST_QUATERNION;
    else type = UnifyNumericOperands(&left, &right);
    FindIntWords();
}

void SCSub::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    switch (type) {
    case ST_INT:
        v->type = ST_INT;
        v->SetInt(WrapInt32(int64_t(o.l.Int()) - o.r.Int()));
        break;
    case ST_FLOAT:
    case ST_FLOAT2:
    case ST_FLOAT3:
    case ST_QUATERNION: ComponentwiseSum(v, o.l, o.r, type, -1.0f); break;
    default: ReportBadType(script, v, "bad type to SCSub::Eval()");
    }
}

// A scalar may stand on either side of a vector, and the node takes the vector's type. An int
// scalar is wrapped first because Eval reads the factor as a float. Two different vector types
// fall through to unification and end as ST_ERROR.
SCMul::SCMul(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    const int32_t lt = l->type, rt = r->type;
    if (lt == ST_QUATERNION && rt == ST_QUATERNION) {
        type = ST_QUATERNION;
    } else if (IsScriptNumeric(lt) && IsScriptVector(rt)) {
        if (lt == ST_INT) left = WrappedInFloat(&left, &right, left);
        type = rt;
    } else if (IsScriptVector(lt) && IsScriptNumeric(rt)) {
        if (rt == ST_INT) right = WrappedInFloat(&left, &right, right);
        type = lt;
    } else {
        type = UnifyNumericOperands(&left, &right);
    }
    FindIntWords();
}

int32_t SCSub::EvalInt(ScriptObject* script)
{
    if (type != ST_INT) return SCExpr::EvalInt(script);
    const int32_t a = LeftInt(script);
    return WrapInt32(int64_t(a) - RightInt(script));
}

int32_t SCMul::EvalInt(ScriptObject* script)
{
    if (type != ST_INT) return SCExpr::EvalInt(script);
    const int32_t a = LeftInt(script);
    // A 64-bit product holds any two 32-bit factors exactly before wrapping: 65536 * 65536 is
    // 4294967296, whose low 32 bits are 0.
    return WrapInt32(int64_t(a) * RightInt(script));
}

void SCMul::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    switch (type) {
    case ST_INT:
        v->type = ST_INT;
        v->SetInt(WrapInt32(int64_t(o.l.Int()) * o.r.Int()));
        break;
    case ST_FLOAT:
        v->type = ST_FLOAT;
        v->SetFloat(o.l.Float() * o.r.Float());
        break;
    case ST_FLOAT2:
    case ST_FLOAT3:
    case ST_QUATERNION: {
        v->type = type;
        // The node is also ST_QUATERNION when a quaternion is scaled by a number, so the types of
        // the evaluated values decide between a true quaternion product and scaling.
        if (type == ST_QUATERNION && o.l.type == ST_QUATERNION && o.r.type == ST_QUATERNION) {
            Quaternion a{o.l.Float(0), o.l.Float(1), o.l.Float(2), o.l.Float(3)};
            Quaternion b{o.r.Float(0), o.r.Float(1), o.r.Float(2), o.r.Float(3)};
            Quaternion q;
            // The product is written to q and then copied to v. Quaternion multiplication is not
            // commutative, so a and b must keep their places.
            a.Multiply(q, b);
            v->SetFloat(q.x, 0), v->SetFloat(q.y, 1), v->SetFloat(q.z, 2), v->SetFloat(q.w, 3);
        } else if (o.l.type == ST_FLOAT) {
            // The left value is the scalar and multiplies every component: 2.0 * (1, 3) gives (2,
            // 6).
            for (int32_t i = 0; i < VectorComponents(type); ++i) v->SetFloat(o.l.Float() * o.r.Float(i), i);
        } else {
            // A vector times a float; two vectors multiply by the right one's
            // first component.
            for (int32_t i = 0; i < VectorComponents(type); ++i) v->SetFloat(o.l.Float(i) * o.r.Float(0), i);
        }
        break;
    }
    default: ReportBadType(script, v, "bad type to SCMul::Eval()");
    }
}

SCDiv::SCDiv(SCExpr* l, SCExpr* r) : SCBinary(l, r) { type = UnifyNumericOperands(&left, &right); }

void SCDiv::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    if (type == ST_INT) {
        v->type = ST_INT;
        const int32_t a = o.l.Int(), b = o.r.Int();
        // Tested before dividing, since integer division by zero is undefined in C++. The script
        // gets an error and the result 0.
        if (b == 0) {
            ScriptError(script, "integer divide by zero");
            v->SetInt(0);
        } else {
            v->SetInt(b == -1 ? WrapInt32(-int64_t(a)) : a / b); // INT_MIN / -1 wraps to INT_MIN
        }
    } else if (type == ST_FLOAT) {
        v->type = ST_FLOAT;
        v->SetFloat(o.l.Float() / o.r.Float());
    } else {
        ReportBadType(script, v, "bad type to SCDiv::Eval()");
    }
}

// No unification takes place: both operands must already be ints, and an int with a float makes
// the node ST_ERROR.
SCMod::SCMod(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    type = (l->type == ST_INT && r->type == ST_INT) ? ST_INT : ST_ERROR;
}

void SCMod::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    if (type != ST_INT) return ReportBadType(script, v, "bad type to SCMod::Eval()");
    v->type = ST_INT;
    const int32_t a = o.l.Int(), b = o.r.Int();
    if (b == 0) {
        ScriptError(script, "integer mod by zero");
        v->SetInt(0);
    } else {
        // Every remainder by -1 is 0, and answering it directly avoids INT_MIN % -1, which
        // overflows. Otherwise the sign follows the left operand: -7 % 3 is -1.
        v->SetInt(b == -1 ? 0 : a % b);
    }
}

// Defines the constructor and Eval of one int-only operator. The expr argument is written in terms
// of a and b, the evaluated left and right ints, so those local names are part of the macro's
// contract.
#define KX_INT_BINARY(Name, expr)                                                                               \
    Name::Name(SCExpr* l, SCExpr* r) : SCBinary(l, r)                                                           \
    {                                                                                                           \
        type = (l->type == ST_INT && r->type == ST_INT) ? ST_INT : ST_ERROR;                                   \
    }                                                                                                           \
    void Name::Eval(ScriptObject* script, ScriptValue* v)                                                       \
    {                                                                                                           \
        EvaluatedOperands o(script, left, right);                                                                        \
        const int32_t a = o.l.Int(), b = o.r.Int();                                                             \
        v->type = ST_INT;                                                                                       \
        v->SetInt(expr);                                                                                        \
    }
// Masking the count to 0..31 keeps the shift defined: a count of 33 shifts by 1 and -1 shifts by
// 31. The left shift works on the unsigned value so that bits moving into or past the sign bit do
// not overflow a signed int.
KX_INT_BINARY(SCLSHIFT, static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)))
KX_INT_BINARY(SCRSHIFT, a >> (b & 31))
KX_INT_BINARY(SCAND, a & b)
KX_INT_BINARY(SCXOR, a ^ b)
KX_INT_BINARY(SCOR, a | b)
#undef KX_INT_BINARY

// --- Logical ------------------------------------------------------------------------

namespace {

// A float operand as a comparison with zero; a failed allocation leaves the
// operand as it was and nothing else behind.
SCExpr* AsTruthValue(SCExpr* e)
{
    if (e->type != ST_FLOAT) return e;
    // The unique_ptr owns the constant until the comparison node exists. It is released only
    // afterwards, because from then on the node owns it.
    std::unique_ptr<SCExpr> zero(SCConst::MakeFloat(0.0f));
    SCExpr* node = new SCNE(e, zero.get());
    zero.release();
    return node;
}

// Makes both operands of a logical node truth values. Should an allocation
// fail, the node gives its operands back as they came (their builder still
// owns them) before the failure passes on.
void TruthOperands(SCBinary* node)
{
    SCExpr* const l = node->left;
    try {
        node->left = AsTruthValue(l);
        node->right = AsTruthValue(node->right);
    } catch (...) {
        // Here the left operand was already wrapped when wrapping the right one failed. The
        // original is detached from the wrapper first, so deleting the wrapper frees the
        // comparison and its zero constant but not l.
        if (node->left != l) {
            static_cast<SCBinary*>(node->left)->left = nullptr;
            delete node->left;
        }
        node->left = nullptr;
        node->right = nullptr;
        throw;
    }
}

} // namespace

SCANDAND::SCANDAND(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    TruthOperands(this);
    type = (left->type == ST_INT && right->type == ST_INT) ? ST_INT : ST_ERROR;
}

// Short-circuits: the right operand is evaluated only if the left one is nonzero, so its side
// effects do not happen otherwise. The result is exactly 0 or 1: 5 && 7 gives 1.
void SCANDAND::Eval(ScriptObject* script, ScriptValue* v)
{
    v->type = ST_INT;
    v->SetInt(0);
    ScriptValue a;
    left->Eval(script, &a);
    if (a.payload[0] != 0) {
        ScriptValue b;
        right->Eval(script, &b);
        if (b.payload[0] != 0) v->SetInt(1);
        b.Release();
    }
    a.Release();
}

SCOROR::SCOROR(SCExpr* l, SCExpr* r) : SCBinary(l, r)
{
    TruthOperands(this);
    type = (left->type == ST_INT && right->type == ST_INT) ? ST_INT : ST_ERROR;
}

// The mirror image of SCANDAND::Eval: it presumes 1 and evaluates the right operand only when the
// left one is zero, and only two zeros bring the result down to 0.
void SCOROR::Eval(ScriptObject* script, ScriptValue* v)
{
    v->type = ST_INT;
    v->SetInt(1);
    ScriptValue a;
    left->Eval(script, &a);
    if (a.payload[0] == 0) {
        ScriptValue b;
        right->Eval(script, &b);
        if (b.payload[0] == 0) v->SetInt(0);
        b.Release();
    }
    a.Release();
}

// --- Comparisons --------------------------------------------------------------------

SCComparison::SCComparison(SCExpr* l, SCExpr* r, bool handlesAllowed) : SCBinary(l, r)
{
    type = ST_ERROR;
    if (l->type == ST_STRING && r->type == ST_STRING) {
        type = ST_INT;
        compareMode = COMPARE_STRING;
        return;
    }
    if (IsScriptNumeric(l->type) && IsScriptNumeric(r->type)) {
        const int32_t unified = UnifyNumericOperands(&left, &right);
        if (unified == ST_INT || unified == ST_FLOAT) {
            type = ST_INT;
            compareMode = unified == ST_INT ? COMPARE_INT : COMPARE_FLOAT;
        }
        // The node's own type is ST_INT for float comparisons too, so the mode, not the type,
        // tells whether the operands are ints.
        if (compareMode == COMPARE_INT) FindIntWords();
        return;
    }
    if (handlesAllowed && (l->type == r->type || l->type == ST_NULL || r->type == ST_NULL)) {
        // With NULL on one side the other operand's type selects the mode, so it does not matter
        // on which side NULL stands.
        const int32_t other = l->type == ST_NULL ? r->type : l->type;
        compareMode = HandleCompareMode(other);
        if (compareMode != COMPARE_REJECTED) type = ST_INT;
    }
}

// Reduces the operands to one number, negative, zero or positive for less, equal or greater, and
// leaves it to Decide to turn that into the operator's answer. The result is set to 0 beforehand
// so that early returns leave a valid int.
void SCComparison::Eval(ScriptObject* script, ScriptValue* v)
{
    EvaluatedOperands o(script, left, right);
    v->type = ST_INT;
    v->SetInt(0);
    int sign = 0;
    switch (compareMode) {
    case COMPARE_INT: sign = o.l.Int() < o.r.Int() ? -1 : o.l.Int() > o.r.Int() ? 1 : 0; break;
    case COMPARE_FLOAT: {
        const float a = o.l.Float(), b = o.r.Float();
        // Without this test a NaN would be neither less nor greater, end with sign 0 and pass as
        // equal.
        if (std::isnan(a) || std::isnan(b)) {
            // Every comparison with a NaN is false, so != holds.
            v->SetInt(Decide(1) && Decide(-1) ? 1 : 0);
            return;
        }
        sign = a < b ? -1 : a > b ? 1 : 0;
        break;
    }
    case COMPARE_STRING:
        if (!o.l.String() || !o.r.String()) return; // 0 for all six
        // strcmp may return any magnitude, so Decide may rely only on whether the number is below,
        // at or above zero.
        sign = std::strcmp(o.l.String(), o.r.String());
        break;
    default:
        if (compareMode >= COMPARE_HANDLE_FIRST && compareMode <= COMPARE_HANDLE_LAST) {
            // A handle whose item has ended equals NULL.
            sign = o.l.Handle() == o.r.Handle() ? 0 : 1;
            break;
        }
        ScriptInternalError(script, "%s", BadTypeText());
        return;
    }
    v->SetInt(Decide(sign) ? 1 : 0);
}

// --- Constructors -------------------------------------------------------------------

void SCPoint2::Eval(ScriptObject* script, ScriptValue* v)
{
    v->type = ST_FLOAT2;
    SCExpr* parts[2] = {left, right};
    for (int i = 0; i < 2; ++i) {
        ScriptValue c;
        parts[i]->Eval(script, &c);
        v->payload[i] = c.payload[0];
        c.Release();
    }
}

SCPoint2::SCPoint2(SCExpr* x, SCExpr* y) : SCBinary(x, y) { type = ST_FLOAT2; }

// Fills the three components from operands in index order, under the same condition as SCPoint2
// that each operand yields a float.
void SCPoint3::Eval(ScriptObject* script, ScriptValue* v)
{
    v->type = ST_FLOAT3;
    for (int i = 0; i < 3; ++i) {
        ScriptValue c;
        operands[i]->Eval(script, &c);
        v->payload[i] = c.payload[0];
        c.Release();
    }
}

// Operands 0 to 3 become components 0 to 3, which SCMul::Eval reads as x, y, z and w.
void SCQuaternion::Eval(ScriptObject* script, ScriptValue* v)
{
    v->type = ST_QUATERNION;
    for (int i = 0; i < 4; ++i) {
        ScriptValue c;
        operands[i]->Eval(script, &c);
        v->payload[i] = c.payload[0];
        c.Release();
    }
}

// --- Increments ---------------------------------------------------------------------

SCIncrement::SCIncrement(Kind kind, SCVariable* operand) : SCExpr(operand->type), kind(kind), operand(operand) {}

void SCIncrement::Eval(ScriptObject* script, ScriptValue* v)
{
    // Indexed by kind, so the order of the texts must match the values of the Kind enumeration.
    static const char* const kBadType[] = {"bad type to SCPrePlusPlus::Eval()", "bad type to SCPreMinusMinus::Eval()",
                                           "bad type to SCPostPlusPlus::Eval()", "bad type to SCPostMinusMinus::Eval()"};
    if (type != ST_INT && type != ST_FLOAT) return ReportBadType(script, v, kBadType[kind]);
    SCAddress address;
    // The address is worked out once and serves both the load and the store, so evaluating the
    // operand's location has its side effects only once. If there is none, nothing is stored.
    if (!operand->GetAddress(script, &address)) return;
    ScriptValue old;
    old.LoadFrom(address);
    const bool plus = kind == PRE_PLUS || kind == POST_PLUS;
    // Starting from a copy of old keeps its type, and only the number changes below. With i at 5,
    // both forms store 6, but ++i yields now, 6, and i++ yields old, 5. An int at 2147483647 wraps
    // to -2147483648.
    ScriptValue now = old;
    if (type == ST_INT) now.SetInt(WrapInt32(int64_t(old.Int()) + (plus ? 1 : -1)));
    else now.SetFloat(old.Float() + (plus ? 1.0f : -1.0f));
    address.Assign(script, &now);
    *v = (kind == PRE_PLUS || kind == PRE_MINUS) ? now : old;
}
