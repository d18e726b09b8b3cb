// Operator and constructor nodes: each constructor settles at compile time
// the operand types it accepts, the conversions it inserts and its result
// type (ST_ERROR when it rejects the operands); Eval computes on the values.
#pragma once

#include "script/ScriptExpr.h"

class SCUnary : public SCExpr {
public:
    SCUnary(int32_t type, SCExpr* operand) : SCExpr(type), operand(operand) {}
    ~SCUnary() override { delete operand; }
    SCExpr* operand;
};

class SCBinary : public SCExpr {
public:
    SCBinary(SCExpr* left, SCExpr* right) : SCExpr(ST_ERROR), left(left), right(right) {}
    ~SCBinary() override
    {
        delete left;
        delete right;
    }
    SCExpr* left;
    SCExpr* right;

protected:
    // Where an int operand's value already is, read in place of evaluating
    // it: an int constant's payload or a plain int variable's storage
    // (null for every other operand). Set once the operands are final.
    void FindIntWords();
    int32_t LeftInt(ScriptObject* script) { return intWord[0] ? static_cast<int32_t>(*intWord[0]) : left->EvalInt(script); }
    int32_t RightInt(ScriptObject* script)
    {
        return intWord[1] ? static_cast<int32_t>(*intWord[1]) : right->EvalInt(script);
    }
    const uint32_t* intWord[2] = {};
};

class SCTrinary : public SCExpr {
public:
    SCTrinary(int32_t type, SCExpr* a, SCExpr* b, SCExpr* c) : SCExpr(type), operands{a, b, c} {}
    ~SCTrinary() override
    {
        for (SCExpr* e : operands) delete e;
    }
    SCExpr* operands[3];
};

class SCQuadnary : public SCExpr {
public:
    SCQuadnary(int32_t type, SCExpr* a, SCExpr* b, SCExpr* c, SCExpr* d) : SCExpr(type), operands{a, b, c, d} {}
    ~SCQuadnary() override
    {
        for (SCExpr* e : operands) delete e;
    }
    SCExpr* operands[4];
};

// Unary operators and conversions.
class SCNeg : public SCUnary {
public:
    explicit SCNeg(SCExpr* e);
    void Eval(ScriptObject* script, ScriptValue* value) override;
};
class SCNot : public SCUnary {
public:
    explicit SCNot(SCExpr* e);
    void Eval(ScriptObject* script, ScriptValue* value) override;
};
class SCBITNot : public SCUnary {
public:
    explicit SCBITNot(SCExpr* e);
    void Eval(ScriptObject* script, ScriptValue* value) override;
};
class SCInt2Float : public SCUnary {
public:
    explicit SCInt2Float(SCExpr* e) : SCUnary(ST_FLOAT, e) {}
    void Eval(ScriptObject* script, ScriptValue* value) override;
};
class SCFloat2Int : public SCUnary {
public:
    explicit SCFloat2Int(SCExpr* e) : SCUnary(ST_INT, e) {}
    void Eval(ScriptObject* script, ScriptValue* value) override;
};

// Arithmetic. Numeric unification: equal int, float, point2 or point3
// operands keep their type; an int meeting a float is converted to float.
#define KX_SCRIPT_BINARY(Name)                                                                                   \
    class Name : public SCBinary {                                                                               \
    public:                                                                                                      \
        Name(SCExpr* left, SCExpr* right);                                                                       \
        void Eval(ScriptObject* script, ScriptValue* value) override;                                           \
    };
// Sums, differences and products of ints answer EvalInt directly.
#define KX_SCRIPT_INT_BINARY(Name)                                                                               \
    class Name : public SCBinary {                                                                               \
    public:                                                                                                      \
        Name(SCExpr* left, SCExpr* right);                                                                       \
        void Eval(ScriptObject* script, ScriptValue* value) override;                                           \
        int32_t EvalInt(ScriptObject* script) override;                                                          \
    };
KX_SCRIPT_INT_BINARY(SCAdd)
KX_SCRIPT_INT_BINARY(SCSub)
KX_SCRIPT_INT_BINARY(SCMul)
#undef KX_SCRIPT_INT_BINARY
// int division truncates toward zero; -2147483648 / -1 gives -2147483648.
KX_SCRIPT_BINARY(SCDiv)
// The remainder takes the dividend's sign; -2147483648 % -1 gives 0.
KX_SCRIPT_BINARY(SCMod)
KX_SCRIPT_BINARY(SCLSHIFT)
KX_SCRIPT_BINARY(SCRSHIFT)
KX_SCRIPT_BINARY(SCAND)
KX_SCRIPT_BINARY(SCXOR)
KX_SCRIPT_BINARY(SCOR)
KX_SCRIPT_BINARY(SCANDAND)
KX_SCRIPT_BINARY(SCOROR)
KX_SCRIPT_BINARY(SCPoint2)
#undef KX_SCRIPT_BINARY

enum CompareMode : int32_t {
    COMPARE_REJECTED = 0,
    COMPARE_INT = 1,
    COMPARE_FLOAT = 2,
    COMPARE_STRING = 3,
    COMPARE_HANDLE_FIRST = 4, // project .. attribute: 4 to 13
    COMPARE_HANDLE_LAST = 13,
};

class SCComparison : public SCBinary {
public:
    SCComparison(SCExpr* left, SCExpr* right, bool handlesAllowed);
    void Eval(ScriptObject* script, ScriptValue* value) override;
    int32_t compareMode = COMPARE_REJECTED;

protected:
    // The sign of left - right, or the equality of two handles (0 equal).
    virtual bool Decide(int sign) const = 0;
    virtual const char* BadTypeText() const = 0;
    // The sign of two int operands, evaluated left first.
    int IntSign(ScriptObject* script)
    {
        const int32_t a = LeftInt(script);
        const int32_t b = RightInt(script);
        return a < b ? -1 : a > b ? 1 : 0;
    }
};

#define KX_SCRIPT_COMPARISON(Name, handles, test)                                                              \
    class Name : public SCComparison {                                                                         \
    public:                                                                                                    \
        Name(SCExpr* left, SCExpr* right) : SCComparison(left, right, handles) {}                              \
        int32_t EvalInt(ScriptObject* script) override                                                         \
        {                                                                                                      \
            if (compareMode != COMPARE_INT) return SCExpr::EvalInt(script);                                    \
            const int sign = IntSign(script);                                                                  \
            return (test) ? 1 : 0;                                                                             \
        }                                                                                                      \
                                                                                                               \
    protected:                                                                                                 \
        bool Decide(int sign) const override { return test; }                                                 \
        const char* BadTypeText() const override { return "bad type to " #Name "::Eval()"; }                 \
    };
KX_SCRIPT_COMPARISON(SCLT, false, sign < 0)
KX_SCRIPT_COMPARISON(SCLE, false, sign <= 0)
KX_SCRIPT_COMPARISON(SCGT, false, sign > 0)
KX_SCRIPT_COMPARISON(SCGE, false, sign >= 0)
KX_SCRIPT_COMPARISON(SCEQ, true, sign == 0)
KX_SCRIPT_COMPARISON(SCNE, true, sign != 0)
#undef KX_SCRIPT_COMPARISON

class SCPoint3 : public SCTrinary {
public:
    SCPoint3(SCExpr* x, SCExpr* y, SCExpr* z) : SCTrinary(ST_FLOAT3, x, y, z) {}
    void Eval(ScriptObject* script, ScriptValue* value) override;
};

class SCQuaternion : public SCQuadnary {
public:
    SCQuaternion(SCExpr* x, SCExpr* y, SCExpr* z, SCExpr* w) : SCQuadnary(ST_QUATERNION, x, y, z, w) {}
    void Eval(ScriptObject* script, ScriptValue* value) override;
};

// Increments and decrements of an int or float l-value. The storage is
// reached once: the operand's address is taken, the value read from it, and
// the new value stored through it, with nothing evaluated in between.
class SCIncrement : public SCExpr {
public:
    enum Kind { PRE_PLUS, PRE_MINUS, POST_PLUS, POST_MINUS };
    SCIncrement(Kind kind, SCVariable* operand);
    ~SCIncrement() override { delete operand; }
    void Eval(ScriptObject* script, ScriptValue* value) override;

    Kind kind;
    SCVariable* operand;
};
class SCPrePlusPlus : public SCIncrement {
public:
    explicit SCPrePlusPlus(SCVariable* e) : SCIncrement(PRE_PLUS, e) {}
};
class SCPreMinusMinus : public SCIncrement {
public:
    explicit SCPreMinusMinus(SCVariable* e) : SCIncrement(PRE_MINUS, e) {}
};
class SCPostPlusPlus : public SCIncrement {
public:
    explicit SCPostPlusPlus(SCVariable* e) : SCIncrement(POST_PLUS, e) {}
};
class SCPostMinusMinus : public SCIncrement {
public:
    explicit SCPostMinusMinus(SCVariable* e) : SCIncrement(POST_MINUS, e) {}
};
