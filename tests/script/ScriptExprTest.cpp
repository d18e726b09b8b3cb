// Expression nodes over hand-built trees: operators, constructors, element
// access, calls.
#include "ScriptTrees.h"

#include <functional>

namespace {

// Builds expression nodes and commands by hand, runs them on the fixture's script and checks the
// value, its type, the error count and the console text. Small helpers make the operands, and
// callbacks stand in for members that grow an array or keep their data outside the variable. The
// array tests call ResetAll on the global scope before they touch elements and ReleaseAll when
// they are done. The last test runs a whole program one Step at a time, because it has to look at
// a parameter between the call and the return.
SCExpr* P3(float x, float y, float z) { return new SCPoint3(FloatC(x), FloatC(y), FloatC(z)); }
SCExpr* P2(float x, float y) { return new SCPoint2(FloatC(x), FloatC(y)); }
// Only the type is set, so the string has no text behind it. The rows using it expect 0 from both
// == and !=, so one is not the negation of the other here.
SCExpr* NullString()
{
    ScriptValue v;
    v.type = ST_STRING;
    return new SCConst(v);
}
SCExpr* NullOf(int32_t type)
{
    ScriptValue v;
    v.type = type;
    return new SCConst(v);
}

} // namespace

// Some rows pin down integer rules: 9 / -2 truncates towards zero to -4, -9 % 4 takes the
// dividend's sign and gives -1, and 1 << 35 uses the count modulo 32, so 35 becomes 3 and the
// result is 8. !0.0 stays a float while !2 is an int.
TEST_F(ScriptTest, OperatorsGiveTheirValuesAndReportTheirErrors)
{
    // Shared by reference with the && and || rows. It is checked once after the loop, so a single
    // evaluated right side in either row fails the test.
    int calls = 0;
    struct Case {
        const char* what;
        // A factory and not a node, so each tree is built inside the loop, after the error count
        // is cleared, and is deleted in the same pass.
        std::function<SCExpr*()> make;
        int32_t type;
        // An int row must use a number a float holds exactly. INT32_MIN is a power of two and
        // survives the round trip; INT32_MAX would round up to 2147483648 and no longer fit an
        // int32_t.
        std::vector<float> expected; // int results as floats
        // Matched as a part of the console text, so a row may give the whole message or a piece of
        // it.
        const char* error;           // text on the console, or null
    } cases[] = {
        {"5 / 0", [] { return new SCDiv(IntC(5), IntC(0)); }, ST_INT, {0}, "error on line 0: integer divide by zero"},
        {"9 % 0", [] { return new SCMod(IntC(9), IntC(0)); }, ST_INT, {0}, "integer mod by zero"},
        {"9 / -2", [] { return new SCDiv(IntC(9), IntC(-2)); }, ST_INT, {-4}, nullptr},
        {"-9 % 4", [] { return new SCMod(IntC(-9), IntC(4)); }, ST_INT, {-1}, nullptr},
        {"7 % -2", [] { return new SCMod(IntC(7), IntC(-2)); }, ST_INT, {1}, nullptr},
        {"INT_MIN / -1", [] { return new SCDiv(IntC(INT32_MIN), IntC(-1)); }, ST_INT, {float(INT32_MIN)}, nullptr},
        {"INT_MIN % -1", [] { return new SCMod(IntC(INT32_MIN), IntC(-1)); }, ST_INT, {0}, nullptr},
        {"-INT_MIN", [] { return new SCNeg(IntC(INT32_MIN)); }, ST_INT, {float(INT32_MIN)}, nullptr},
        {"1 << 35", [] { return new SCLSHIFT(IntC(1), IntC(35)); }, ST_INT, {8}, nullptr},
        {"-8 >> 1", [] { return new SCRSHIFT(IntC(-8), IntC(1)); }, ST_INT, {-4}, nullptr},
        {"2147483647 + 1", [] { return new SCAdd(IntC(INT32_MAX), IntC(1)); }, ST_INT, {float(INT32_MIN)}, nullptr},
        {"3 * point3", [] { return new SCMul(IntC(3), P3(1, 2, 3)); }, ST_FLOAT3, {3, 6, 9}, nullptr},
        {"point3 * 2.0", [] { return new SCMul(P3(1, 2, 3), FloatC(2)); }, ST_FLOAT3, {2, 4, 6}, nullptr},
        {"1 + 0.5", [] { return new SCAdd(IntC(1), FloatC(0.5f)); }, ST_FLOAT, {1.5f}, nullptr},
        {"\"a\" == null", [] { return new SCEQ(StrC("a"), NullString()); }, ST_INT, {0}, nullptr},
        {"\"a\" != null", [] { return new SCNE(StrC("a"), NullString()); }, ST_INT, {0}, nullptr},
        {"\"ab\" < \"b\"", [] { return new SCLT(StrC("ab"), StrC("b")); }, ST_INT, {1}, nullptr},
        {"NULL == object", [] { return new SCEQ(NullOf(ST_NULL), NullOf(ST_OBJECT)); }, ST_INT, {1}, nullptr},
        {"0.0 && call", [&] { return new SCANDAND(FloatC(0), new CountingExpr(&calls)); }, ST_INT, {0}, nullptr},
        {"0.5 || call", [&] { return new SCOROR(FloatC(0.5f), new CountingExpr(&calls)); }, ST_INT, {1}, nullptr},
        {"!0.0", [] { return new SCNot(FloatC(0)); }, ST_FLOAT, {1}, nullptr},
        {"!2", [] { return new SCNot(IntC(2)); }, ST_INT, {0}, nullptr},
        {"point2 / point2", [] { return new SCDiv(P2(1, 2), P2(1, 2)); }, ST_INT, {0},
         "internal error on line 0: bad type to SCDiv::Eval()"},
        {"quaternion ctor", [] { return new SCQuaternion(FloatC(1), FloatC(2), FloatC(3), FloatC(4)); },
         ST_QUATERNION, {1, 2, 3, 4}, nullptr},
    };
    for (const Case& c : cases) {
        script.errorCount = 0;
        SCExpr* e = c.make();
        ScriptValue v;
        e->Eval(&script, &v);
        const std::string console = Console();
        EXPECT_EQ(v.type, c.type) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (v.type == ST_INT) {
                // Ints are compared as raw 32-bit words: an expected -4 becomes 0xFFFFFFFC.
                EXPECT_EQ(v.payload[i], static_cast<uint32_t>(int32_t(c.expected[i]))) << c.what;
            } else {
                EXPECT_EQ(v.Float(int(i)), c.expected[i]) << c.what;
            }
        }
        // A failing operator has to report exactly once, and a row without error text must not
        // report at all.
        EXPECT_EQ(script.errorCount, c.error ? 1 : 0) << c.what;
        if (c.error) {
            EXPECT_NE(console.find(c.error), std::string::npos) << c.what << ": " << console;
        }
        v.Release();
        delete e;
    }
    EXPECT_EQ(calls, 0); // the short-circuited calls never ran
}

// The type is read straight after construction and Eval is never called: these operands are turned
// down while the tree is built, unlike the point2 / point2 row above, which reports only when
// evaluated.
TEST_F(ScriptTest, OperandsTheOperatorsRejectGiveTheErrorType)
{
    std::vector<SCExpr*> rejected = {
        new SCMod(FloatC(1), IntC(1)),       new SCAdd(StrC("a"), IntC(1)),   new SCLT(P3(1, 1, 1), P3(1, 1, 1)),
        new SCEQ(NullOf(ST_MESHDATA), NullOf(ST_NULL)), new SCANDAND(StrC("a"), IntC(1)), new SCLSHIFT(FloatC(1), IntC(1)),
        new SCNot(P2(1, 1)),
    };
    for (SCExpr* e : rejected) {
        EXPECT_EQ(e->type, ST_ERROR);
        delete e;
    }
}

TEST_F(ScriptTest, AnIndexOutOfRangeIsReportedAndReachesNothing)
{
    SCSymbol* a = Global("$a", ST_INT, 3);
    SCSymbol* x = Global("$x", ST_INT);
    script.globalScope.ResetAll(&script);
    *static_cast<int32_t*>(a->ElementAt(0)) = 11;
    // 3 is one past the last element of a three-element array, and -1 is just before the first.
    for (int32_t index : {3, -1}) {
        script.errorCount = 0;
        // A marker: if the failed read skipped its store, $x would still be 99 and not 0.
        x->value[0] = 99;
        AssignCommand read(V(x), At(a, IntC(index)));
        read.Execute(&script);
        EXPECT_EQ(IntOf(x), 0) << "nothing read: the value stays the empty temporary";
        AssignCommand write(At(a, IntC(index)), IntC(5));
        write.Execute(&script);
        EXPECT_EQ(*static_cast<int32_t*>(a->ElementAt(0)), 11) << "element 0 untouched";
        // One report from the read and one from the write.
        EXPECT_EQ(script.errorCount, 2);
        EXPECT_NE(Console().find("index value out of bounds '$a[" + std::to_string(index) + "]'"), std::string::npos);
    }
    // An empty array: no scalar storage is reached either.
    SCSymbol* e = Global("$e", ST_INT, 0);
    // $e was made after ResetAll ran, so it needs a Reset of its own.
    e->Reset(&script);
    // The marker sits in the symbol's own value words, where a store that treated the empty array
    // as a scalar would land.
    e->value[0] = 7;
    AssignCommand write(At(e, IntC(0)), IntC(5));
    write.Execute(&script);
    EXPECT_EQ(e->value[0], 7u);
    script.globalScope.ReleaseAll(&script);
}

namespace {

// $a.push(v): a member call served by a callback that grows the array.
void PushInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t, int32_t)
{
    // The cast holds only because the test calls push on a plain variable; any other object
    // expression would break it.
    SCSymbol* array = static_cast<SCVariable*>(object)->symbol;
    value->type = ST_INT;
    // Push's result is the new element's index: with one element present, push(7) gives 1.
    value->SetInt(array->Push(script, arguments[0]));
}

} // namespace

TEST_F(ScriptTest, TheValueAndTheSubscriptAreEvaluatedBeforeTheAddressIsTaken)
{
    SCStruct arrayType("array");
    static const ParamSpec kOne[] = {{"value", ST_INT, true, false}, {}};
    const int32_t position = arrayType.AddMemberFunction("push", ST_INT, 0, kOne, PushInvoke);
    SCMemberData* push = arrayType.members[static_cast<size_t>(position)];
    SCSymbol* a = Global("$a", ST_INT, 1);
    SCSymbol* x = Global("$x", ST_INT);
    // Builds a fresh call node each time. The argument list ends with a null, and the callee's own
    // object expression is passed on, so PushInvoke receives the $a variable.
    auto pushCall = [&](int32_t v) {
        SCExpr* args[] = {IntC(v), nullptr};
        auto* callee = new SCMember(V(a), push);
        return push->NewCallExpr(&script, callee->objectExpr, callee, args);
    };
    script.globalScope.ResetAll(&script);
    // The block must be full here, or the push would not have to move it and the test would prove
    // nothing.
    ASSERT_EQ(a->capacity, 1);
    // $a[0] = $a.push(7): the push moves the block; the store goes to the new one.
    AssignCommand store(At(a, IntC(0)), pushCall(7));
    store.Execute(&script);
    // Element 0 gets the push's result, the index 1, while the pushed 7 sits in element 1.
    EXPECT_EQ(*static_cast<int32_t*>(a->ElementAt(0)), 1);
    EXPECT_EQ(*static_cast<int32_t*>(a->ElementAt(1)), 7);
    // $x = $a[$a.push(8)] reads the element the push made, from the new block.
    while (a->count < a->capacity) a->Push(&script, ScriptValue{ST_INT, {}});
    // The loop above fills the array to its capacity, so this push has to move the block again.
    AssignCommand read(V(x), At(a, pushCall(8)));
    read.Execute(&script);
    EXPECT_EQ(IntOf(x), 8);
    // $a[$a.push(9)]++ reaches the storage once, after the subscript.
    while (a->count < a->capacity) a->Push(&script, ScriptValue{ST_INT, {}});
    SCPostPlusPlus bump(At(a, pushCall(9)));
    ScriptValue old;
    bump.Eval(&script, &old);
    // The postfix operator gives the value from before the increment, 9, and the new last element
    // then holds 10.
    EXPECT_EQ(old.Int(), 9);
    EXPECT_EQ(*static_cast<int32_t*>(a->ElementAt(a->count - 1)), 10);
    EXPECT_EQ(script.errorCount, 0) << Console();
    script.globalScope.ReleaseAll(&script);
}

namespace {

// A point3 member served by callbacks, as a shape's location will be.
struct Located {
    float loc[3] = {1, 2, 3};
};
// Both callbacks ignore the object they are given and use this one instance, so a store made
// through any variable stays here for the rest of the run.
Located located;
void LocEval(SCExpr*, ScriptObject*, ScriptValue* v, int32_t)
{
    v->type = ST_FLOAT3;
    for (int i = 0; i < 3; ++i) v->SetFloat(located.loc[i], i);
}
// Writes all three components, so storing one field means reading the vector, changing that
// component and assigning the whole: (1, 2, 3) becomes (1, 7.5, 3).
void LocAssign(SCExpr*, ScriptObject*, ScriptValue* v, int32_t)
{
    for (int i = 0; i < 3; ++i) located.loc[i] = v->Float(i);
}

} // namespace

TEST_F(ScriptTest, AStoreIntoAFieldOfACallbackMemberGoesThroughTheCallbacks)
{
    SCStruct shape("shape");
    SCMemberData* loc = shape.AddMember("loc", ST_FLOAT3, 0, LocAssign, LocEval);
    SCStruct point3("point3");
    point3.AddMember("x", ST_FLOAT);
    SCMemberData* y = point3.AddMember("y", ST_FLOAT);
    SCSymbol* s = Global("$s", ST_SHAPE);
    SCSymbol* f = Global("$f", ST_FLOAT);
    // $s.loc.y = 7.5 and $f = $s.loc.y
    AssignCommand store(new SCMember(new SCMember(V(s), loc), y), FloatC(7.5f));
    store.Execute(&script);
    EXPECT_EQ(located.loc[0], 1.0f);
    EXPECT_EQ(located.loc[1], 7.5f);
    EXPECT_EQ(located.loc[2], 3.0f);
    AssignCommand read(V(f), new SCMember(new SCMember(V(s), loc), y));
    read.Execute(&script);
    EXPECT_EQ(FloatOf(f), 7.5f);
    // Or-ing the words gives zero only if all three are zero.
    EXPECT_EQ(s->value[0] | s->value[1] | s->value[2], 0u) << "the variable's own storage untouched";
    EXPECT_EQ(script.errorCount, 0) << Console();
}

TEST_F(ScriptTest, UserFunctionCallsTraceTheirEntryAndReturnAndTakeTheirStringArguments)
{
    SCUserFunctionSymbol* f = Function("$f", ST_VOID, {{"$text", ST_STRING}});
    SCSymbol* copy = Global("$copy", ST_STRING);
    // The body copies the parameter to a global, so its text can still be checked after the return
    // has released the parameter.
    SetFunctionBody(f, List({Set(V(copy), V(f->localScope.Find("$text")))}));
    SCSymbol* s = Global("$s", ST_STRING);
    ScriptCommand* program = List({Set(V(s), StrC("passed")), Do(Call(f, {V(s)}))});
    script.SetProgram(program);
    ASSERT_TRUE(script.InitExecution(true));
    script.project = &project;
    script.BindProject();
    script.traceLevel = 1;
    script.Step(); // the assignment
    // Drops what the assignment printed, so the next search sees only the call's trace.
    Console();
    script.Step(); // the call: the body is pushed
    EXPECT_NE(Console().find("calling user function: \"$f\"\n"), std::string::npos);
    // The argument is already in the parameter before any statement of the body has run.
    EXPECT_STREQ(static_cast<char*>(LoadStoredPointer(f->localScope.Find("$text")->value)), "passed");
    script.Step(); // the function block pushes its list
    script.Step(); // the body's assignment; the list ends, the call is popped
    const std::string console = Console();
    EXPECT_NE(console.find("returning from user function: \"$f\"\n"), std::string::npos);
    EXPECT_EQ(LoadStoredPointer(f->localScope.Find("$text")->value), nullptr) << "released on return";
    // The copy outlives the released parameter, so it cannot be sharing the parameter's string.
    EXPECT_STREQ(static_cast<char*>(LoadStoredPointer(copy->value)), "passed");
    EXPECT_EQ(script.currentStatement, nullptr);
    script.ExitExecution();
    EXPECT_EQ(script.errorCount, 0);
}
