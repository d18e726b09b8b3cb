// Small statement and expression trees built by hand, as the parser will
// build them, and a fixture with a project bound and the trace console
// captured.
#pragma once

#include "foundation/Trace.h"
#include "model/Project.h"
#include "script/ScriptCommands.h"
#include "script/ScriptObject.h"
#include "script/ScriptOperators.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// An expression that counts its evaluations and gives the int 1.
class CountingExpr : public SCExpr {
public:
    explicit CountingExpr(int* count) : SCExpr(ST_INT), count(count) {}
    void Eval(ScriptObject*, ScriptValue* v) override
    {
        ++*count;
        v->type = ST_INT;
        v->SetInt(1);
    }
    int* count;
};

inline SCConst* IntC(int32_t i) { return SCConst::MakeInt(i); }
inline SCConst* FloatC(float f) { return SCConst::MakeFloat(f); }
inline SCConst* StrC(const char* s) { return SCConst::MakeString(s); }
inline SCVariable* V(SCSymbol* s) { return new SCVariable(s); }
inline SCArrayIndex* At(SCSymbol* array, SCExpr* index) { return new SCArrayIndex(V(array), index); }
inline AssignCommand* Set(SCVariable* target, SCExpr* value) { return new AssignCommand(target, value); }
inline ExpressionCommand* Do(SCExpr* e) { return new ExpressionCommand(e); }

// Links the statements into a list and answers its first.
inline ScriptCommand* List(std::initializer_list<ScriptCommand*> statements)
{
    ScriptCommand* first = nullptr;
    ScriptCommand* last = nullptr;
    for (ScriptCommand* c : statements) {
        if (last) last->next = c;
        else first = c;
        last = c;
    }
    return first;
}

template <typename Loop> Loop* WithBody(Loop* loop, ScriptCommand* body)
{
    loop->SetBody(body);
    return loop;
}

class ScriptTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        savedProject = CurrentProject;
        savedFlags = TraceFlags;
        CurrentProject = &project;
        TraceFlags = TRACE_CONSOLE;
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        CurrentProject = savedProject;
        HeadlessTest::TearDown();
    }
    // What the trace console showed since the last call.
    std::string Console()
    {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }

    SCSymbol* Global(const char* name, int32_t type, int32_t arraySize = -1)
    {
        auto* s = new SCSymbol(name, type);
        EXPECT_TRUE(script.globalScope.Insert(s));
        if (arraySize >= 0) s->DeclareArray(&script, arraySize);
        return s;
    }
    // A user function with parameters (name, type) and a body list; the
    // body is wrapped in the function's block as the parser does.
    SCUserFunctionSymbol* Function(const char* name, int32_t resultType,
                                   std::vector<std::pair<const char*, int32_t>> parameters = {})
    {
        auto* f = new SCUserFunctionSymbol(name, resultType);
        std::vector<ParamSpec> list;
        for (auto& [pname, ptype] : parameters) {
            list.push_back(ParamSpec{pname, ptype, true, false});
            f->localScope.Insert(new SCSymbol(pname, ptype));
        }
        list.push_back(ParamSpec{});
        f->SetParameters(list.data());
        EXPECT_TRUE(script.globalScope.Insert(f));
        return f;
    }
    static void SetFunctionBody(SCUserFunctionSymbol* f, ScriptCommand* body)
    {
        auto* block = new CompoundCommand;
        block->functionBody = true;
        block->function = f;
        block->SetBody(body);
        f->body = block;
    }
    SCSymbol* Local(SCUserFunctionSymbol* f, const char* name, int32_t type)
    {
        auto* s = new SCSymbol(name, type);
        EXPECT_TRUE(f->localScope.Insert(s));
        return s;
    }
    // A call node with its arguments; target receives the result.
    static SCCallUserFunction* Call(SCUserFunctionSymbol* f, std::vector<SCExpr*> arguments,
                                    SCVariable* target = nullptr)
    {
        arguments.push_back(nullptr);
        return new SCCallUserFunction(V(f), arguments.data(), target);
    }
    static ReturnCommand* Return(SCUserFunctionSymbol* f, SCExpr* value)
    {
        return new ReturnCommand(f->resultVariable ? V(f->resultVariable) : nullptr, value);
    }
    bool Run(ScriptCommand* program)
    {
        script.SetProgram(program);
        return script.Run();
    }
    static int32_t IntOf(SCSymbol* s) { return static_cast<int32_t>(s->value[0]); }
    static float FloatOf(SCSymbol* s)
    {
        float f;
        std::memcpy(&f, s->value, sizeof f);
        return f;
    }

    Project project;
    ScriptObject script;
    Project* savedProject = nullptr;
    int32_t savedFlags = 0;
};
