/*
 * Evaluates the expression nodes of a script and stores into those that can be assigned. Eval
 * fills a ScriptValue that the receiver has to release, which is why a string is copied when it is
 * read. Store writes in place through GetAddress where the target has storage, and otherwise goes
 * through AssignUsingFunInterface. Members and array elements build their address on that of the
 * object or array below them. A user-function call gives no value back from Eval: it opens a
 * frame, pushes the body for the executor and delivers the result to its target in EndCall.
 */
#include "script/ScriptExpr.h"

#include "foundation/Trace.h"
#include "script/ScriptObject.h"

namespace {

// The storage of a struct value's plain data member, inside a payload.
bool MemberInPayload(ScriptValue* holder, const SCMemberData* member, SCAddress* address)
{
    // The index is a byte offset into the payload. The whole member must fit: offset 4 with size 4
    // covers bytes 4 to 7. A type without a storage size is refused as well.
    const int32_t size = ScriptStorageSize(member->type);
    if (member->index < 0 || size <= 0 || member->index + size > static_cast<int32_t>(sizeof holder->payload))
        return false;
    address->pointer = reinterpret_cast<uint8_t*>(holder->payload) + member->index;
    address->type = member->type;
    return true;
}

// Moves the arguments out of a null-terminated list into an array of the node's own. The caller's
// entries are set to null, so each argument keeps a single owner. A null or empty list gives null
// and a count of 0.
SCExpr** TakeArguments(SCExpr** list, int32_t* count)
{
    int32_t n = 0;
    while (list && list[n]) ++n;
    *count = n;
    if (n == 0) return nullptr;
    auto** taken = new SCExpr*[static_cast<size_t>(n)];
    for (int32_t i = 0; i < n; ++i) {
        taken[i] = list[i];
        list[i] = nullptr;
    }
    return taken;
}

} // namespace

// --- Constants and variables --------------------------------------------------------

SCConst* SCConst::MakeInt(int32_t i)
{
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(i);
    return new SCConst(v);
}

SCConst* SCConst::MakeFloat(float f)
{
    ScriptValue v;
    v.type = ST_FLOAT;
    v.SetFloat(f);
    return new SCConst(v);
}

SCConst* SCConst::MakeString(const char* text)
{
    ScriptValue v;
    v.type = ST_STRING;
    v.SetPointer(ScriptDupString(text));
    try {
        return new SCConst(v);
    } catch (...) {
        v.Release(); // the node was not made: the copy of the text is still ours
        throw;
    }
}

// The number is taken out before the value is released, so this also serves expressions whose
// value holds a string.
int32_t SCExpr::EvalInt(ScriptObject* script)
{
    ScriptValue v;
    Eval(script, &v);
    const int32_t i = v.Int();
    v.Release();
    return i;
}

void SCConst::Eval(ScriptObject* script, ScriptValue* out)
{
    out->type = value.type;
    std::memcpy(out->payload, value.payload, sizeof out->payload);
    if (value.type == ST_STRING) {
        // The copied payload still holds the node's own pointer. It is replaced by a fresh copy,
        // because the receiver releases what it gets and the constant must survive for the next
        // evaluation.
        out->SetPointer(ScriptDupString(value.String()));
        script->ChargeString(*out);
    }
}

void SCVariable::Eval(ScriptObject* script, ScriptValue* v)
{
    // Without a symbol the result is left as it came in.
    if (!symbol) return;
    v->type = symbol->type;
    std::memcpy(v->payload, symbol->value, sizeof v->payload);
    if (symbol->type == ST_STRING) {
        v->SetPointer(ScriptDupString(static_cast<const char*>(LoadStoredPointer(symbol->value))));
        script->ChargeString(*v);
    }
}

bool SCVariable::GetAddress(ScriptObject* script, SCAddress* address)
{
    if (!symbol) {
        ScriptInternalError(script, "variable without storage");
        return false;
    }
    // An array's elements lie in separate storage, so its address is that of the first element; a
    // single variable lives in the symbol itself.
    address->pointer = symbol->elements ? static_cast<void*>(symbol->elements) : static_cast<void*>(symbol->value);
    address->type = symbol->type;
    return true;
}

void SCVariable::AssignUsingFunInterface(ScriptObject* script, ScriptValue*)
{
    ScriptInternalError(script, "asssignment to non-functional variable using function interface");
}

void SCVariable::SetValue(ScriptObject* script, const ScriptValue& v)
{
    if (!symbol || !symbol->SetValue(v)) ScriptError(script, "error assigning to \"%s\"", symbol ? symbol->name : "");
}

// Assigns the value and uses it up: it is released here on every path, even when no address could
// be had, so a caller must not rely on it afterwards.
void SCVariable::Store(ScriptObject* script, ScriptValue* v)
{
    if (UsesFunInterface()) {
        AssignUsingFunInterface(script, v);
    } else {
        SCAddress address;
        if (GetAddress(script, &address)) address.Assign(script, v);
    }
    v->Release();
}

// --- Members ------------------------------------------------------------------------

SCMember::SCMember(SCExpr* object, SCMemberData* member) : SCVariable(nullptr), member(member), objectExpr(object)
{
    type = member->type;
    plain = false;
}

// Asks the object the same question in turn, so for a chain such as a.b.c one link served by
// callbacks is enough to rule out a direct address. The cast relies on IsLValue holding only for
// SCVariable nodes.
bool SCMember::ObjectUsesCallbacks() const
{
    if (!objectExpr->IsLValue()) return true; // a computed value: no storage
    return static_cast<SCVariable*>(objectExpr)->UsesFunInterface();
}

bool SCMember::UsesFunInterface() const { return member->usesFunInterface || ObjectUsesCallbacks(); }

bool SCMember::GetAddress(ScriptObject* script, SCAddress* address)
{
    if (member->usesFunInterface || ObjectUsesCallbacks()) {
        ScriptInternalError(script, "member '%s' has no storage of its own", member->name);
        return false;
    }
    SCAddress object;
    if (!static_cast<SCVariable*>(objectExpr)->GetAddress(script, &object)) return false;
    // Offsets add up along a chain: with b at 8 in a and c at 4 in b, a.b.c lies 12 bytes after
    // the start of a.
    address->pointer = static_cast<uint8_t*>(object.pointer) + member->index;
    address->type = member->type;
    return true;
}

void SCMember::Eval(ScriptObject* script, ScriptValue* v)
{
    if (!member->usesFunInterface) {
        if (!ObjectUsesCallbacks()) {
            SCAddress address;
            if (GetAddress(script, &address)) v->LoadFrom(address);
            script->ChargeString(*v);
            return;
        }
        // The object has no address, so its whole value is computed and the member is read out of
        // that temporary, which is released only after the member has been loaded.
        ScriptValue object;
        objectExpr->Eval(script, &object);
        SCAddress address;
        if (MemberInPayload(&object, member, &address)) v->LoadFrom(address);
        script->ChargeString(*v);
        object.Release();
        return;
    }
    if (member->evalFun) member->evalFun(objectExpr, script, v, member->index);
    else ScriptInternalError(script, "member->evalFun not found in SCMember::Eval()");
}

void SCMember::AssignUsingFunInterface(ScriptObject* script, ScriptValue* v)
{
    if (member->usesFunInterface) {
        if (member->assignFun) member->assignFun(objectExpr, script, v, member->index);
        else ScriptInternalError(script, "member->assignFunnot found in SCMember::AssignUsingFunInterface()");
        return;
    }
    // A field of a value that callbacks serve: read the value, change the
    // field, assign the value back.
    if (!objectExpr->IsLValue()) {
        ScriptInternalError(script, "asssignment to non-functional variable using function interface");
        return;
    }
    auto* object = static_cast<SCVariable*>(objectExpr);
    ScriptValue holder;
    // The holder is a private copy, so changing one field leaves the others as they were read.
    // Without the read, assigning one field would lose the rest.
    object->Eval(script, &holder);
    SCAddress field;
    if (holder.type != object->GetType() || !MemberInPayload(&holder, member, &field)) {
        ScriptInternalError(script, "member '%s' has no storage of its own", member->name);
        holder.Release();
        return;
    }
    field.Assign(script, v);
    // Store releases the holder, so no release follows here. If the object is itself a member of a
    // callback-served value, the same read, change and write-back repeats one level up.
    object->Store(script, &holder);
}

// --- Array elements -----------------------------------------------------------------

SCArrayIndex::SCArrayIndex(SCVariable* array, SCExpr* subscript)
    : SCVariable(nullptr), array(array), subscript(subscript), elementSize(ScriptStorageSize(array->GetType()))
{
    type = array->GetType();
    plain = false;
}

bool SCArrayIndex::GetAddress(ScriptObject* script, SCAddress* address)
{
    ScriptValue index;
    // The subscript is evaluated anew for every address asked for, and before the array is
    // checked.
    subscript->Eval(script, &index);
    const int32_t i = index.Int();
    index.Release();
    SCSymbol* s = array->symbol;
    if (!s || !s->isArray) {
        ScriptInternalError(script, "SCArrayIndex on non-array");
        return false;
    }
    // Valid subscripts run from 0 to count - 1: with a count of 3, index 2 is the last and 3 is an
    // error.
    if (i < 0 || i >= s->count) {
        // The error stops the run at the end of the step; nothing is reached.
        ScriptError(script, "index value out of bounds '%s[%d]'", s->name, i);
        return false;
    }
    address->pointer = s->ElementAt(i);
    address->type = s->type;
    return true;
}

void SCArrayIndex::Eval(ScriptObject* script, ScriptValue* v)
{
    if (array->UsesFunInterface()) {
        ScriptInternalError(script, "SCArrayIndex::Eval() called with var->UsesFunInterface()");
        return;
    }
    SCAddress address;
    // After a bad subscript nothing is loaded and v stays as it came in.
    if (GetAddress(script, &address)) v->LoadFrom(address);
    script->ChargeString(*v);
}

void SCArrayIndex::AssignUsingFunInterface(ScriptObject* script, ScriptValue*)
{
    ScriptInternalError(script, "SCArrayIndex::AssignUsingFunInterface() not implemented yet");
}

void SCReference::Eval(ScriptObject*, ScriptValue* v)
{
    // Hands over the target's pointer itself; the target is not evaluated.
    v->type = ST_REFERENCE;
    v->SetPointer(target);
}

// --- User-function calls ------------------------------------------------------------

SCCallUserFunction::SCCallUserFunction(SCVariable* callee, SCExpr** list, SCVariable* target)
    : SCFunction(ST_VOID, callee), function(dynamic_cast<SCUserFunctionSymbol*>(callee->symbol)), target(target)
{
    // When the symbol is no user function the type stays ST_VOID, and Eval reports the call.
    if (function) type = function->resultType;
    int32_t n = 0;
    while (list && list[n]) ++n;
    // Everything is allocated before the arguments are taken: a failed
    // allocation leaves them in the caller's list.
    try {
        if (n > 0) {
            // The trailing () sets the entries to null, so the cleanup below can delete the
            // array's entries even when the loop stopped halfway.
            parameterVariables = new SCVariable*[static_cast<size_t>(n)]();
            argumentValues = new ScriptValue[static_cast<size_t>(n)];
        }
        const ParamSpec* params = function ? function->GetParameters() : nullptr;
        int32_t known = 0;
        while (params && params[known].name) ++known;
        for (int32_t i = 0; i < n; ++i) {
            // An argument beyond the declared parameters gets a variable without a symbol. With
            // two parameters and three arguments, the third is evaluated and its value dropped.
            SCSymbol* p = i < known ? function->localScope.Find(params[i].name) : nullptr;
            parameterVariables[i] = new SCVariable(p);
        }
        if (function && function->resultVariable && type != ST_VOID)
            resultVariable = new SCVariable(function->resultVariable);
        arguments = TakeArguments(list, &argumentCount);
    } catch (...) {
        for (int32_t i = 0; parameterVariables && i < n; ++i) delete parameterVariables[i];
        delete[] parameterVariables;
        delete[] argumentValues;
        delete resultVariable;
        // The base part is already built, so its destructor runs when the exception leaves; with
        // the pointer cleared it does not touch the callee.
        this->callee = nullptr; // the caller still owns it
        throw;
    }
}

SCCallUserFunction::~SCCallUserFunction()
{
    for (int32_t i = 0; i < argumentCount; ++i) {
        delete arguments[i];
        delete parameterVariables[i];
    }
    delete[] arguments;
    delete[] parameterVariables;
    delete[] argumentValues;
    delete resultVariable;
    delete target;
}

// Starts the call and returns; the body is run later by the executor. The value parameter is
// therefore unused, and the result reaches the target through EndCall.
void SCCallUserFunction::Eval(ScriptObject* script, ScriptValue*)
{
    if (!function) {
        ScriptInternalError(script, "call of a symbol that is not a user function");
        return;
    }
    // The arguments are evaluated in the caller's frame (a recursive call
    // reads the running call's values), then the call gets its own frame.
    for (int32_t i = 0; i < argumentCount; ++i) arguments[i]->Eval(script, &argumentValues[i]);
    function->BeginFrame(script);
    for (int32_t i = 0; i < argumentCount; ++i) {
        SCAddress address;
        if (parameterVariables[i]->symbol && parameterVariables[i]->GetAddress(script, &address))
            address.Assign(script, &argumentValues[i]); // a string moves into the parameter
        // The slots belong to the node and serve its next call too, so they are emptied once the
        // parameters have their values.
        argumentValues[i].Clear();
    }
    if (script->traceLevel > 0) DebugPrint("calling user function: \"%s\"\n", function->name);
    // With no body, or when the push is refused, nothing would end the call later, so it is ended
    // at once and the frame just begun is closed.
    if (!function->body || !script->PushCall(function->body, this)) EndCall(script);
}

void SCCallUserFunction::EndCall(ScriptObject* script)
{
    ScriptValue result;
    // The order matters in a recursive function: the result is read while the callee's frame still
    // stands, and stored after that frame has ended, so a target local to the function is the
    // caller's own.
    if (resultVariable && target) resultVariable->Eval(script, &result);
    function->EndFrame(script);
    if (resultVariable && target) target->Store(script, &result);
    if (script->traceLevel > 0) DebugPrint("returning from user function: \"%s\"\n", function->name);
    result.Release();
}

// --- Member-function calls ----------------------------------------------------------

SCCallMemberFunction::SCCallMemberFunction(ScriptObject* script, SCExpr* object, SCExpr* callee, int32_t resultType,
                                           SCExpr** list, int32_t index, MemberInvokeFun invokeFun,
                                           MemberTypeFun typeFun)
    : SCFunction(resultType, callee), objectExpr(object), index(index), invokeFun(invokeFun)
{
    // A failed allocation leaves the arguments in the caller's list and gives
    // the callee back: the caller still owns both.
    try {
        // Runs while the list still holds the arguments, since it may look at them to settle the
        // result type. It is given the address of the member index, not the parameter, and so can
        // change what Eval passes on.
        if (typeFun) type = typeFun(object, script, list, &this->index);
        int32_t n = 0;
        while (list && list[n]) ++n;
        if (n > 0) argumentValues = new ScriptValue[static_cast<size_t>(n)];
        arguments = TakeArguments(list, &argumentCount);
    } catch (...) {
        delete[] argumentValues;
        // As in the user-function call, the base destructor runs on the way out and must not find
        // the callee.
        this->callee = nullptr;
        throw;
    }
}

SCCallMemberFunction::~SCCallMemberFunction()
{
    for (int32_t i = 0; i < argumentCount; ++i) delete arguments[i];
    delete[] arguments;
    delete[] argumentValues;
}

void SCCallMemberFunction::Eval(ScriptObject* script, ScriptValue* v)
{
    for (int32_t i = 0; i < argumentCount; ++i) arguments[i]->Eval(script, &argumentValues[i]);
    // The object goes in as an expression, not as a value, so the invoked function can evaluate it
    // or assign to it. The arguments arrive already evaluated.
    invokeFun(objectExpr, script, argumentValues, v, index, argumentCount);
    for (int32_t i = 0; i < argumentCount; ++i) argumentValues[i].Clear();
}
