// Expression nodes that reach storage or call functions: constants,
// variables, struct members, array elements, by-reference arguments and the
// calls of user functions and member functions. Every node owns its
// sub-expressions; Eval writes one value, which the caller releases.
#pragma once

#include "script/ScriptSymbol.h"
#include "script/ScriptValue.h"

class ScriptObject;

enum ExprKind : int32_t {
    EXPR_OTHER = 0,
    EXPR_CONST = 1,
    EXPR_VARIABLE = 2,
    EXPR_MEMBER = 3,
    EXPR_ARRAY_INDEX = 4,
    EXPR_REFERENCE = 5,
};

class SCExpr {
public:
    explicit SCExpr(int32_t type) : type(type) {}
    virtual ~SCExpr() = default;
    SCExpr(const SCExpr&) = delete;
    SCExpr& operator=(const SCExpr&) = delete;

    virtual int32_t GetExprKind() const { return EXPR_OTHER; }
    virtual bool IsLValue() const { return false; }
    virtual void Eval(ScriptObject* script, ScriptValue* value) = 0;
    // The int an expression of static type ST_INT gives, as Eval would give
    // it; the nodes that loops and counters spend their time in answer
    // without a value record.
    virtual int32_t EvalInt(ScriptObject* script);

    int32_t type; // the static type; ST_ERROR marks a failed type check
};

class SCConst : public SCExpr {
public:
    // Takes the value (a string constant owns its string).
    explicit SCConst(const ScriptValue& constant) : SCExpr(constant.type), value(constant) {}
    ~SCConst() override { value.Release(); }
    static SCConst* MakeInt(int32_t i);
    static SCConst* MakeFloat(float f);
    static SCConst* MakeString(const char* text);
    int32_t GetExprKind() const override { return EXPR_CONST; }
    void Eval(ScriptObject* script, ScriptValue* out) override;
    int32_t EvalInt(ScriptObject*) override { return value.Int(); }

    ScriptValue value;
};

class SCVariable : public SCExpr {
public:
    explicit SCVariable(SCSymbol* symbol) : SCExpr(symbol ? symbol->type : ST_STRUCT), symbol(symbol) {}
    int32_t GetExprKind() const override { return EXPR_VARIABLE; }
    bool IsLValue() const override { return true; }
    void Eval(ScriptObject* script, ScriptValue* value) override;
    int32_t EvalInt(ScriptObject* script) override
    {
        return plain && symbol ? static_cast<int32_t>(symbol->value[0]) : SCExpr::EvalInt(script);
    }

    // The storage; false (the error reported) when there is none to reach,
    // and then nothing may be read or written.
    virtual bool GetAddress(ScriptObject* script, SCAddress* address);
    virtual int32_t GetType() const { return symbol ? symbol->type : ST_STRUCT; }
    virtual bool UsesFunInterface() const { return false; }
    virtual bool IsArray() const { return symbol && symbol->isArray; }
    virtual bool IsFunctionMember() const { return false; }
    virtual bool IsMember() const { return false; }
    virtual int32_t GetArraySize() const { return symbol ? symbol->count : 0; }
    virtual void AssignUsingFunInterface(ScriptObject* script, ScriptValue* value);
    virtual SCMemberData* GetMemberData() const { return nullptr; }
    virtual SCExpr* GetObjectExpr() const { return nullptr; }

    // SCSymbol::SetValue, with "error assigning to \"%s\"" when it refuses.
    void SetValue(ScriptObject* script, const ScriptValue& value);
    // Stores a value into the target: through the member callbacks where the
    // target is served by them, else through its address (taken now, after
    // the value was evaluated). The value is released either way.
    void Store(ScriptObject* script, ScriptValue* value);
    // The word a plain int variable keeps its value in (frames of recursive
    // calls change what it holds, never where it is); null for members,
    // elements and other types.
    const uint32_t* IntStorage() const { return plain && symbol && symbol->type == ST_INT ? symbol->value : nullptr; }
    // Stores an int into a plain int variable that holds no array block;
    // false, nothing done, for any other target.
    bool StoreInt(int32_t i)
    {
        if (!plain || !symbol || symbol->type != ST_INT || symbol->elements) return false;
        symbol->value[0] = static_cast<uint32_t>(i);
        return true;
    }

    SCSymbol* symbol;

protected:
    // A variable itself, not a member or an element: its value is the
    // symbol's own storage.
    bool plain = true;
};

class SCMember : public SCVariable {
public:
    SCMember(SCExpr* object, SCMemberData* member);
    ~SCMember() override { delete objectExpr; }
    int32_t GetExprKind() const override { return EXPR_MEMBER; }
    void Eval(ScriptObject* script, ScriptValue* value) override;
    bool GetAddress(ScriptObject* script, SCAddress* address) override;
    int32_t GetType() const override { return member->type; }
    // Also true for a plain data member of an object served by callbacks:
    // such a member has no storage of its own, so a store reads the object,
    // changes the field and assigns the object back.
    bool UsesFunInterface() const override;
    bool IsArray() const override { return false; }
    bool IsFunctionMember() const override { return member->invokeFun != nullptr; }
    bool IsMember() const override { return true; }
    int32_t GetArraySize() const override { return 0; }
    void AssignUsingFunInterface(ScriptObject* script, ScriptValue* value) override;
    SCMemberData* GetMemberData() const override { return member; }
    SCExpr* GetObjectExpr() const override { return objectExpr; }

    SCMemberData* member;
    SCExpr* objectExpr;

private:
    bool ObjectUsesCallbacks() const;
};

class SCArrayIndex : public SCVariable {
public:
    SCArrayIndex(SCVariable* array, SCExpr* subscript);
    ~SCArrayIndex() override
    {
        delete array;
        delete subscript;
    }
    int32_t GetExprKind() const override { return EXPR_ARRAY_INDEX; }
    void Eval(ScriptObject* script, ScriptValue* value) override;
    // Evaluates the subscript first, then reaches the block, so that a
    // subscript that grows the array never leaves a stale address; an index
    // out of range is reported and reaches nothing.
    bool GetAddress(ScriptObject* script, SCAddress* address) override;
    int32_t GetType() const override { return array->GetType(); }
    bool IsArray() const override { return false; }
    int32_t GetArraySize() const override { return 0; }
    void AssignUsingFunInterface(ScriptObject* script, ScriptValue* value) override;

    SCVariable* array;
    SCExpr* subscript;
    int32_t elementSize;
};

class SCReference : public SCExpr {
public:
    explicit SCReference(SCVariable* target) : SCExpr(target->type), target(target) {}
    ~SCReference() override { delete target; }
    int32_t GetExprKind() const override { return EXPR_REFERENCE; }
    void Eval(ScriptObject* script, ScriptValue* value) override;

    SCVariable* target;
};

class SCFunction : public SCExpr {
public:
    SCFunction(int32_t type, SCExpr* callee) : SCExpr(type), callee(callee) {}
    ~SCFunction() override { delete callee; }
    // Called when the control-stack entry of this call is popped.
    virtual void EndCall(ScriptObject* script) { (void)script; }

    SCExpr* callee;
};

class SCCallUserFunction : public SCFunction {
public:
    // Takes the arguments out of the null-terminated list.
    SCCallUserFunction(SCVariable* callee, SCExpr** arguments, SCVariable* target);
    ~SCCallUserFunction() override;
    void Eval(ScriptObject* script, ScriptValue* value) override;
    void EndCall(ScriptObject* script) override;

    SCUserFunctionSymbol* function;
    int32_t argumentCount = 0;
    SCExpr** arguments = nullptr;
    SCVariable** parameterVariables = nullptr;
    ScriptValue* argumentValues = nullptr; // the arguments between evaluation and assignment
    SCVariable* resultVariable = nullptr;
    SCVariable* target;
};

class SCCallMemberFunction : public SCFunction {
public:
    SCCallMemberFunction(ScriptObject* script, SCExpr* object, SCExpr* callee, int32_t resultType,
                         SCExpr** arguments, int32_t index, MemberInvokeFun invokeFun, MemberTypeFun typeFun);
    ~SCCallMemberFunction() override;
    void Eval(ScriptObject* script, ScriptValue* value) override;

    SCExpr* objectExpr;
    int32_t argumentCount = 0;
    int32_t index;
    SCExpr** arguments = nullptr;
    ScriptValue* argumentValues = nullptr;
    MemberInvokeFun invokeFun;
};

// Compile-time conversions: an expression of the other numeric type is
// wrapped; any other type is reported and returned unchanged.
SCExpr* ConvertToInt(ScriptObject* script, SCExpr* expression);
SCExpr* ConvertToFloat(ScriptObject* script, SCExpr* expression);
