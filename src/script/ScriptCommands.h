// Statement nodes. A statement never runs the statements inside it: a block,
// an if, a loop or a function body hands its inner list to the executor
// (ScriptObject::PushControl) and hears through EndBlock when that list has
// ended; break, continue and return only set flags in the script object.
#pragma once

#include "script/ScriptExpr.h"

#include <cstdint>

class ScriptObject;
class SCUserFunctionSymbol;

class ScriptCommand {
public:
    ScriptCommand() = default;
    virtual ~ScriptCommand() = default;
    ScriptCommand(const ScriptCommand&) = delete;
    ScriptCommand& operator=(const ScriptCommand&) = delete;

    virtual const char* GetName() const { return "???"; }
    // May the statement run now; asked before every step that reaches it.
    virtual bool IsValid(ScriptObject* script) { (void)script; return true; }
    virtual bool Execute(ScriptObject* script) = 0;
    // A list this statement pushed has ended.
    virtual bool EndBlock(ScriptObject* script) { (void)script; return true; }
    // A list this loop pushed has ended without break or return. True when
    // the loop decides here: *first is the first statement of its next
    // round, which runs in the same control-stack entry, or null when the
    // loop is done (its entry is then popped without EndBlock). False for
    // statements that are no such loop: EndBlock decides.
    virtual bool NextRound(ScriptObject* script, ScriptCommand** first)
    {
        (void)script;
        (void)first;
        return false;
    }

    ScriptCommand* next = nullptr;
    int32_t line = 0;
};

// Destroys a list statement by statement (without recursion along the list).
void DeleteCommandList(ScriptCommand* first);

class CompoundCommand : public ScriptCommand {
public:
    ~CompoundCommand() override { DeleteCommandList(body); }
    const char* GetName() const override { return "'{ ... }'"; }
    bool Execute(ScriptObject* script) override;
    bool EndBlock(ScriptObject* script) override;
    virtual void SetBody(ScriptCommand* first) { body = first; }
    virtual void BeginElse() {}

    ScriptCommand* body = nullptr;
    bool functionBody = false;
    SCUserFunctionSymbol* function = nullptr;
};

class IfCommand : public CompoundCommand {
public:
    explicit IfCommand(SCExpr* condition) : condition(condition) {}
    ~IfCommand() override;
    const char* GetName() const override { return "'if'"; }
    bool Execute(ScriptObject* script) override;
    void SetBody(ScriptCommand* first) override;
    void BeginElse() override { elsePart = true; }

    SCExpr* condition;
    ScriptCommand* thenList = nullptr;
    ScriptCommand* elseList = nullptr;
    bool elsePart = false;
};

class WhileCommand : public CompoundCommand {
public:
    explicit WhileCommand(SCExpr* condition) : condition(condition) {}
    ~WhileCommand() override { delete condition; }
    const char* GetName() const override { return "'while'"; }
    bool Execute(ScriptObject* script) override;
    bool EndBlock(ScriptObject* script) override;
    bool NextRound(ScriptObject* script, ScriptCommand** first) override;

    SCExpr* condition;
};

class DoWhileCommand : public WhileCommand {
public:
    explicit DoWhileCommand(SCExpr* condition) : WhileCommand(condition) {}
    const char* GetName() const override { return "'do'"; }
    bool Execute(ScriptObject* script) override;
};

class ForCommand : public CompoundCommand {
public:
    // A missing condition is the constant int 1.
    ForCommand(ScriptCommand* initial, SCExpr* condition, ScriptCommand* step);
    ~ForCommand() override;
    const char* GetName() const override { return "'for'"; }
    bool Execute(ScriptObject* script) override;
    bool EndBlock(ScriptObject* script) override;

    ScriptCommand* initial;
    SCExpr* condition;
    ScriptCommand* step;
    bool inStep = false;
    bool inInitial = false;
};

// The for-to loop: end and step are evaluated once per entry; each round
// adds the step to the variable's current value.
class ForLoopCommand : public CompoundCommand {
public:
    ForLoopCommand(SCVariable* variable, SCExpr* start, SCExpr* end, SCExpr* step, int32_t loopType);
    ~ForLoopCommand() override;
    const char* GetName() const override { return "'forloop'"; }
    bool Execute(ScriptObject* script) override;
    bool EndBlock(ScriptObject* script) override;
    bool NextRound(ScriptObject* script, ScriptCommand** first) override;

    SCVariable* variable;
    SCExpr* start;
    SCExpr* end;
    SCExpr* step;
    int32_t loopType;
    float fCurrent = 0, fStart = 0, fEnd = 0, fStep = 0;
    int32_t iCurrent = 0, iStart = 0, iEnd = 0, iStep = 0;

private:
    bool Continues() const;
    void StoreCurrent(ScriptObject* script);
    // Steps the variable on from its value now; false when the loop ends.
    bool Advance(ScriptObject* script);
};

class AssignCommand : public ScriptCommand {
public:
    AssignCommand(SCVariable* target, SCExpr* value) : target(target), value(value) {}
    ~AssignCommand() override
    {
        delete target;
        delete value;
    }
    const char* GetName() const override { return "<assign>"; }
    // The value is evaluated first, then the target's storage is reached.
    bool Execute(ScriptObject* script) override;

    SCVariable* target;
    SCExpr* value;
};

class ExpressionCommand : public ScriptCommand {
public:
    explicit ExpressionCommand(SCExpr* expression) : expression(expression) {}
    ~ExpressionCommand() override { delete expression; }
    const char* GetName() const override { return "<expr>"; }
    bool Execute(ScriptObject* script) override;

    SCExpr* expression;
};

class ReturnCommand : public ScriptCommand {
public:
    ReturnCommand(SCVariable* target, SCExpr* value) : target(target), value(value) {}
    ~ReturnCommand() override
    {
        delete target;
        delete value;
    }
    const char* GetName() const override { return "'return'"; }
    bool Execute(ScriptObject* script) override;

    SCVariable* target;
    SCExpr* value;
};

class BreakCommand : public ScriptCommand {
public:
    const char* GetName() const override { return "'break'"; }
    bool Execute(ScriptObject* script) override;
};

class ContinueCommand : public ScriptCommand {
public:
    const char* GetName() const override { return "'continue'"; }
    bool Execute(ScriptObject* script) override;
};

class PluginReturnCommand : public ScriptCommand {
public:
    explicit PluginReturnCommand(SCExpr* expression) : expression(expression) {}
    ~PluginReturnCommand() override { delete expression; }
    const char* GetName() const override { return "'plug-in-result'"; }
    bool Execute(ScriptObject* script) override;

    SCExpr* expression;
};
