// Symbols of the language: variables and arrays with their storage, constants,
// built-in and user functions, struct members and struct types, and the
// unbalanced name trees (scopes) that hold them.
#pragma once

#include "script/ScriptValue.h"

#include <cstdint>
#include <vector>

class ScriptObject;
class SCExpr;
class ScriptCommand;
class SymbolTree;

// Largest block one array may take, and all the arrays of one script
// together; larger sizes are refused as script errors.
constexpr uint64_t kScriptMaxArrayBytes = 256ull << 20;
constexpr uint64_t kScriptMaxTotalArrayBytes = 1ull << 30;

// One parameter of a callable; a list ends with a record whose name is null.
struct ParamSpec {
    const char* name = nullptr;
    int32_t type = ST_NONE; // ST_RUNTIME accepts any argument
    bool required = false;
    bool byReference = false;
};

enum SymbolKind : int32_t {
    SYMBOL_PLAIN = 0,
    SYMBOL_CONST = 1,
    SYMBOL_INTERNAL = 2,
    SYMBOL_MEMBER = 3,
    SYMBOL_STRUCT = 4,
};

class SCSymbol {
public:
    SCSymbol(const char* name, int32_t type);
    virtual ~SCSymbol();
    SCSymbol(const SCSymbol&) = delete;
    SCSymbol& operator=(const SCSymbol&) = delete;

    virtual int32_t GetSymbolKind() const { return SYMBOL_PLAIN; }
    virtual const ParamSpec* GetParameters() const { return nullptr; }
    // The node of a call of this symbol; the argument list is null-terminated
    // and its entries are taken.
    virtual SCExpr* NewCallExpr(ScriptObject* script, SCExpr* object, SCExpr* callee, SCExpr** arguments);
    virtual bool IsConstant() const { return false; }

    // Array storage. DeclareArray makes the symbol an array that holds no
    // element until its first reset.
    void DeclareArray(ScriptObject* script, int32_t size);
    // False (with a script error) when n is negative, too large or cannot be
    // had; nothing changes then.
    bool SetArraySize(ScriptObject* script, int32_t n);
    int32_t Push(ScriptObject* script, const ScriptValue& value);
    int32_t Pop(ScriptObject* script, ScriptValue* value);
    void Reset(ScriptObject* script);
    void Release(ScriptObject* script);
    int32_t ClearReferences(ScriptObject* script, const void* item);
    // Stores into the scalar storage, converting between int and float;
    // false, nothing stored, for any other pair of types.
    bool SetValue(const ScriptValue& value);
    // The address of element i (no bounds check).
    void* ElementAt(int32_t i) const { return elements + static_cast<size_t>(i) * static_cast<size_t>(elementSize); }

    SCSymbol* right = nullptr;
    SCSymbol* left = nullptr;
    char* name = nullptr;
    int32_t type = ST_NONE;
    uint32_t value[16] = {};
    bool isArray = false;
    int32_t count = 0;
    int32_t declaredSize = 0;
    int32_t capacity = 0;
    uint8_t* elements = nullptr;
    int32_t elementSize = 0;

private:
    void FreeStringsToCapacity();
    void FreeBlock(ScriptObject* script);
};

class SCConstSymbol : public SCSymbol {
public:
    SCConstSymbol(const char* name, const ScriptValue& constant);
    int32_t GetSymbolKind() const override { return SYMBOL_CONST; }
    SCExpr* NewCallExpr(ScriptObject* script, SCExpr* object, SCExpr* callee, SCExpr** arguments) override;
    bool IsConstant() const override { return true; }
};

struct InternalFunctionOps {
    SCExpr* (*creator)(SCExpr* callee, int zero, SCExpr** arguments, int32_t index) = nullptr;
    bool (*checker)(ScriptObject* script, SCExpr** arguments, int32_t* index) = nullptr;
};

class SCInternalSymbol : public SCSymbol {
public:
    SCInternalSymbol(const char* name, int32_t resultType, const ParamSpec* parameters,
                     const InternalFunctionOps* ops, int32_t index);
    int32_t GetSymbolKind() const override { return SYMBOL_INTERNAL; }
    const ParamSpec* GetParameters() const override { return parameters; }
    SCExpr* NewCallExpr(ScriptObject* script, SCExpr* object, SCExpr* callee, SCExpr** arguments) override;

    int32_t resultType;
    const ParamSpec* parameters;
    const InternalFunctionOps* ops;
    int32_t index;
};

using MemberEvalFun = void (*)(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index);
using MemberAssignFun = void (*)(SCExpr* object, ScriptObject* script, ScriptValue* value, int32_t index);
using MemberInvokeFun = void (*)(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value,
                                 int32_t index, int32_t argumentCount);
using MemberTypeFun = int32_t (*)(SCExpr* object, ScriptObject* script, SCExpr** arguments, int32_t* index);

class SCMemberData : public SCSymbol {
public:
    SCMemberData(const char* name, int32_t type) : SCSymbol(name, type) {}
    int32_t GetSymbolKind() const override { return SYMBOL_MEMBER; }
    const ParamSpec* GetParameters() const override { return parameters; }
    SCExpr* NewCallExpr(ScriptObject* script, SCExpr* object, SCExpr* callee, SCExpr** arguments) override;

    int32_t index = 0;       // byte offset of a plain data member, else the callbacks' number
    int32_t storageSize = 0; // bytes a plain data member takes in the struct value
    int32_t resultType = ST_NONE;
    const ParamSpec* parameters = nullptr;
    bool usesFunInterface = false;
    MemberAssignFun assignFun = nullptr;
    MemberEvalFun evalFun = nullptr;
    MemberInvokeFun invokeFun = nullptr;
    MemberTypeFun typeFun = nullptr;
};

class SCStruct : public SCSymbol {
public:
    explicit SCStruct(const char* name) : SCSymbol(name, ST_STRUCT) {}
    ~SCStruct() override;
    int32_t GetSymbolKind() const override { return SYMBOL_STRUCT; }

    SCMemberData* FindMember(const char* name) const;
    // A plain data member at the current data size.
    SCMemberData* AddMember(const char* name, int32_t type);
    // A member served by callbacks.
    SCMemberData* AddMember(const char* name, int32_t type, int32_t index, MemberAssignFun assignFun,
                            MemberEvalFun evalFun);
    int32_t AddMemberFunction(const char* name, int32_t resultType, int32_t index, const ParamSpec* parameters,
                              MemberInvokeFun invokeFun);

    std::vector<SCMemberData*> members;
    int32_t dataSize = 0;
};

// A name tree; a scope is one with a link to the enclosing scope.
class SymbolTree {
public:
    SymbolTree() = default;
    ~SymbolTree();
    SymbolTree(const SymbolTree&) = delete;
    SymbolTree& operator=(const SymbolTree&) = delete;

    SCSymbol* Find(const char* name) const;
    // False, nothing inserted, when the name is in the tree already (the
    // tree does not take the symbol then).
    bool Insert(SCSymbol* symbol);
    void ResetAll(ScriptObject* script);
    void ReleaseAll(ScriptObject* script);
    int32_t ClearReferences(ScriptObject* script, const void* item);
    // Every symbol once, each node before its subtrees. The tree is not
    // balanced (names declared in order make one long branch), so the walk
    // keeps its own stack instead of recursing; the stack is kept for the
    // next walk, so a walk per call or run allocates nothing once warm.
    template <typename F> void ForEach(F&& f) const
    {
        std::vector<SCSymbol*> own;
        std::vector<SCSymbol*>& stack = walking ? own : walkStack;
        const bool outer = !walking;
        walking = true;
        stack.clear();
        if (root) stack.push_back(root);
        while (!stack.empty()) {
            SCSymbol* s = stack.back();
            stack.pop_back();
            if (s->left) stack.push_back(s->left);
            if (s->right) stack.push_back(s->right);
            f(s);
        }
        if (outer) walking = false;
    }

    SCSymbol* root = nullptr;
    SymbolTree* enclosing = nullptr;

private:
    mutable std::vector<SCSymbol*> walkStack;
    mutable bool walking = false;
};

void DeleteSymbolTree(SCSymbol* root);

// A user function. Its parameters, locals and result variable live in its
// local scope; each call gets its own frame of them (a running call's values
// are set aside while the function is called again and come back when that
// call returns).
class SCUserFunctionSymbol : public SCSymbol {
public:
    SCUserFunctionSymbol(const char* name, int32_t resultType);
    ~SCUserFunctionSymbol() override;
    const ParamSpec* GetParameters() const override { return parameters; }

    // Sets the parameters (names copied); the list ends with a null name.
    void SetParameters(const ParamSpec* list);

    // Sets the running call's storage aside (when a call runs) and starts a
    // fresh frame; EndFrame releases the frame and brings the set-aside one
    // back. AbandonFrames releases every frame of calls a stopped run left.
    void BeginFrame(ScriptObject* script);
    void EndFrame(ScriptObject* script);
    void AbandonFrames(ScriptObject* script);

    ParamSpec* parameters = nullptr;
    SymbolTree localScope;
    ScriptCommand* body = nullptr;
    int32_t resultType = ST_VOID;
    SCSymbol* resultVariable = nullptr;
    int32_t activeCalls = 0;

private:
    struct SavedStorage {
        uint32_t value[16];
        int32_t count, capacity;
        uint8_t* elements;
    };
    std::vector<SCSymbol*> locals;            // the local scope in a fixed order
    std::vector<SavedStorage> savedFrames;    // locals.size() records per set-aside call
};
