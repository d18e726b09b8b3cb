/*
 * Runs the statements of a script. A command with a body does not run it itself: Execute pushes
 * the list with PushControl and returns, and EndBlock decides what follows when the list ends.
 * Break, continue and return only raise flags on the script object. A loop clears break and
 * continue, while a pending return passes through loops until the body of a function clears it.
 * NextRound makes a loop's decision too, but hands back the next body instead of pushing it.
 */
#include "script/ScriptCommands.h"

#include "model/ComRec.h"
#include "script/ScriptObject.h"

namespace {

// Evaluates a condition into a temporary: true when its int payload is not 0.
bool TestCondition(ScriptObject* script, SCExpr* condition)
{
    // The int case needs no temporary value.
    if (condition->type == ST_INT) return condition->EvalInt(script) != 0;
    ScriptValue v;
    condition->Eval(script, &v);
    // The payload is read before Release.
    const bool truth = v.payload[0] != 0;
    v.Release();
    return truth;
}

} // namespace

void DeleteCommandList(ScriptCommand* first)
{
    // The link is read before its command is deleted.
    while (first) {
        ScriptCommand* next = first->next;
        delete first;
        first = next;
    }
}

// --- Blocks and branches ------------------------------------------------------------

bool CompoundCommand::Execute(ScriptObject* script)
{
    if (!body) return false;
    script->PushControl(body, this);
    return true;
}

bool CompoundCommand::EndBlock(ScriptObject* script)
{
    // A plain block leaves the flags alone, so a return inside it still reaches the function body
    // around it.
    if (!functionBody) return false;
    if (!script->returnPending && function && function->resultType != ST_VOID)
        ScriptError(script, "end of function '%s' without returning a value", function->name);
    // Cleared here so that the return ends this function and not its caller as well.
    script->returnPending = false;
    return false;
}

IfCommand::~IfCommand()
{
    delete condition;
    DeleteCommandList(thenList);
    DeleteCommandList(elseList);
}

void IfCommand::SetBody(ScriptCommand* first)
{
    // The flag elsePart must be set before the list of the else branch is handed over, or that
    // list would replace the pointer to the then branch.
    if (elsePart) elseList = first;
    else thenList = first;
}

bool IfCommand::Execute(ScriptObject* script)
{
    ScriptCommand* chosen = TestCondition(script, condition) ? thenList : elseList;
    if (!chosen) return false;
    script->PushControl(chosen, this);
    return true;
}

// --- Loops --------------------------------------------------------------------------

bool WhileCommand::Execute(ScriptObject* script)
{
    // With an empty body the condition is evaluated once and the loop ends, even if it was true.
    if (TestCondition(script, condition) && body) script->PushControl(body, this);
    return true;
}

bool DoWhileCommand::Execute(ScriptObject* script)
{
    // The first round goes in untested; the condition is evaluated when the round ends.
    if (body) script->PushControl(body, this);
    else EndBlock(script); // an empty body ends at once
    return true;
}

// Gives the first command of the next round, or null when the loop is over. It does not look at
// breakPending or returnPending; those cases are handled in EndBlock.
bool WhileCommand::NextRound(ScriptObject* script, ScriptCommand** first)
{
    script->continuePending = false;
    *first = TestCondition(script, condition) && body ? body : nullptr;
    return true;
}

bool WhileCommand::EndBlock(ScriptObject* script)
{
    // After break or return the condition is not evaluated again: its side
    // effects belong to a next round that never comes.
    script->continuePending = false;
    // The innermost loop consumes the break, so an enclosing loop goes on.
    if (script->breakPending) {
        script->breakPending = false;
        return true;
    }
    if (script->returnPending) return true;
    if (TestCondition(script, condition) && body) script->PushControl(body, this);
    return true;
}

// A missing condition becomes the constant 1, so the loop runs until a break or return and the
// other methods need no null test.
ForCommand::ForCommand(ScriptCommand* initial, SCExpr* condition, ScriptCommand* step)
    : initial(initial), condition(condition ? condition : SCConst::MakeInt(1)), step(step)
{
}

ForCommand::~ForCommand()
{
    DeleteCommandList(initial);
    delete condition;
    DeleteCommandList(step);
}

bool ForCommand::Execute(ScriptObject* script)
{
    // Both phase flags are set anew, because the same command runs again whenever its surrounding
    // code does and a break may have left them in any state.
    inStep = false;
    if (initial) {
        inInitial = true;
        script->PushControl(initial, this);
        return true;
    }
    inInitial = false;
    if (TestCondition(script, condition) && body) script->PushControl(body, this);
    return true;
}

// Called after the initial list, the body and the step list alike; inInitial and inStep tell which
// one ended. For i = 0; i < 2; i++ the order is initial, test, body, step, test, body, step, test.
bool ForCommand::EndBlock(ScriptObject* script)
{
    script->continuePending = false;
    if (script->breakPending) {
        script->breakPending = false;
        return true;
    }
    if (script->returnPending) return true;
    if (inInitial) {
        inInitial = false;
    } else if (!inStep && step) {
        inStep = true;
        script->PushControl(step, this);
        return true;
    } else {
        inStep = false;
    }
    // Reached after the initial list, after the step, or after a body when there is no step.
    if (TestCondition(script, condition) && body) script->PushControl(body, this);
    return true;
}

ForLoopCommand::ForLoopCommand(SCVariable* variable, SCExpr* start, SCExpr* end, SCExpr* step, int32_t loopType)
    : variable(variable), start(start), end(end), step(step), loopType(loopType)
{
}

ForLoopCommand::~ForLoopCommand()
{
    delete variable;
    delete start;
    delete end;
    delete step;
}

// The end value is included: 1 to 5 with step 2 runs for 1, 3 and 5 and stops at 7. A step of 0
// satisfies neither side, so such a loop has no rounds.
bool ForLoopCommand::Continues() const
{
    if (loopType == ST_INT) return (iStep >= 1 && iCurrent <= iEnd) || (iStep <= -1 && iCurrent >= iEnd);
    return (fStep > 0 && fCurrent <= fEnd) || (fStep < 0 && fCurrent >= fEnd);
}

// Writes the loop's own counter to the script variable. A missing symbol is reported like a failed
// assignment.
void ForLoopCommand::StoreCurrent(ScriptObject* script)
{
    ScriptValue v;
    v.type = loopType;
    if (loopType == ST_INT) v.SetInt(iCurrent);
    else v.SetFloat(fCurrent);
    if (!variable->symbol || !variable->symbol->SetValue(v))
        ScriptError(script, "error assigning to \"%s\"", variable->symbol ? variable->symbol->name : "");
}

// Start, end and step are evaluated once, in this order, so changes the body makes to them do not
// move the limits of a running loop.
bool ForLoopCommand::Execute(ScriptObject* script)
{
    ScriptValue s, e, st;
    start->Eval(script, &s);
    end->Eval(script, &e);
    if (step) step->Eval(script, &st);
    if (loopType == ST_INT) {
        iCurrent = iStart = s.Int();
        iEnd = e.Int();
        iStep = step ? st.Int() : 1;
    } else {
        fCurrent = fStart = s.Float();
        fEnd = e.Float();
        fStep = step ? st.Float() : 1.0f;
    }
    s.Release(), e.Release(), st.Release();
    // Stored before the test, so the variable has the start value even when no round runs.
    StoreCurrent(script);
    if (Continues() && body) script->PushControl(body, this);
    return true;
}

bool ForLoopCommand::Advance(ScriptObject* script)
{
    // The body may have changed the variable: the step adds to its value now.
    ScriptValue v;
    variable->Eval(script, &v);
    if (loopType == ST_INT) {
        // The body may also have changed the variable's type, so a float is converted back first.
        const int32_t now = v.type == ST_FLOAT ? ScriptFloatToInt(v.Float()) : v.Int();
        // Added as unsigned because signed overflow is undefined in C++: 2147483647 + 1 becomes
        // -2147483648, which the test below recognises.
        iCurrent = static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(iStep));
        // A current value that wrapped past the end ends the loop.
        if ((iStep > 0 && iCurrent < now) || (iStep < 0 && iCurrent > now)) {
            v.Release();
            // Leaves before StoreCurrent, so the variable keeps its last value and not the wrapped
            // one.
            return false;
        }
    } else {
        const float now = v.type == ST_INT ? static_cast<float>(v.Int()) : v.Float();
        fCurrent = now + fStep;
    }
    v.Release();
    // Stored even when the loop then ends: after 1 to 5 with step 2 the variable is 7.
    StoreCurrent(script);
    return Continues() && body;
}

bool ForLoopCommand::NextRound(ScriptObject* script, ScriptCommand** first)
{
    script->continuePending = false;
    *first = Advance(script) ? body : nullptr;
    return true;
}

bool ForLoopCommand::EndBlock(ScriptObject* script)
{
    script->continuePending = false;
    // A break leaves before Advance, so the variable keeps the value it had in the body; a
    // continue still takes the step.
    if (script->breakPending) {
        script->breakPending = false;
        return true;
    }
    if (script->returnPending) return true;
    if (Advance(script)) script->PushControl(body, this);
    return true;
}

// --- Simple statements --------------------------------------------------------------

bool AssignCommand::Execute(ScriptObject* script)
{
    // An int into an int variable: the value first, then the store, as below.
    if (target->type == ST_INT && value->type == ST_INT) {
        const int32_t i = value->EvalInt(script);
        if (target->StoreInt(i)) return true;
        // StoreInt refused, so the general Store gets the int already computed; evaluating the
        // expression again would repeat its side effects.
        ScriptValue v;
        v.type = ST_INT;
        v.SetInt(i);
        target->Store(script, &v);
        return true;
    }
    ScriptValue v;
    value->Eval(script, &v);
    target->Store(script, &v);
    return true;
}

bool ExpressionCommand::Execute(ScriptObject* script)
{
    ScriptValue v;
    expression->Eval(script, &v);
    // Only the side effects matter here, so the result is dropped.
    v.Release();
    return true;
}

bool ReturnCommand::Execute(ScriptObject* script)
{
    if (target && value) {
        ScriptValue v;
        value->Eval(script, &v);
        target->Store(script, &v);
    }
    // Raised after the value is stored. The function body's EndBlock reads the flag to tell a
    // proper return from running off the end.
    script->returnPending = true;
    return true;
}

bool BreakCommand::Execute(ScriptObject* script)
{
    script->breakPending = true;
    return true;
}

bool ContinueCommand::Execute(ScriptObject* script)
{
    script->continuePending = true;
    return true;
}

bool PluginReturnCommand::Execute(ScriptObject* script)
{
    // Without an expression no result is set.
    if (!expression) return true;
    auto v = std::make_unique<ScriptValue>();
    expression->Eval(script, v.get());
    bool keep = false;
    if (script->kind == SCRIPT_PARAMETRIC_MESH) {
        // A parametric mesh must return a shape that is not null and is a mesh.
        keep = v->type == ST_SHAPE && v->Pointer() && static_cast<ComRec*>(v->Pointer())->kind == SHAPE_MESH;
    } else if (script->kind == SCRIPT_OBJECT_EXPORT) {
        // An export script's expression is evaluated for its effects and the value is discarded
        // without an error.
        v->Release();
        return true;
    } else if (script->kind == SCRIPT_CONTROLLER_EXPRESSION) {
        // The type must match exactly: an int is refused where a float is expected. Script kinds
        // not named here keep nothing and get the error below.
        keep = v->type == script->resultType;
    }
    if (!keep) {
        ScriptError(script, "bad return type for plugin");
        v->Release();
        return true;
    }
    // Ownership of the value moves to the script object, which is why it was made on the heap.
    script->SetResult(std::move(v));
    return true;
}
