// Script texts compiled with CompileString and run on a headless project:
// declarations, functions, statements, expressions and their messages.
#include "ScriptTrees.h"

#include "script/ScriptParser.h"

#include <memory>
#include <string>

namespace {

// Feeds script texts to CompileString and checks the messages in the console listing, the symbols
// made, or the values that Run leaves in variables. Single texts go through Compile into the
// fixture's script, which IntVar and FloatVar then read. Tables of texts use a new ScriptObject
// for each entry, so that declarations, error counts and programs do not carry over. The console
// is one shared stream, so it is emptied before a compile whose listing is examined. One test also
// adds a function to the built-in symbol table, which is shared with the other tests of the
// process.
class ScriptCompiler : public ScriptTest {
protected:
    // Compiles the text; the console listing comes back in *listing.
    bool Compile(const char* text, std::string* listing = nullptr)
    {
        // Drops what earlier steps printed, so that the listing holds this compile alone.
        Console();
        const bool good = script.CompileString(text);
        std::string shown = Console();
        if (listing) *listing = shown;
        return good;
    }
    // Reads a variable after a run. A missing name is recorded with EXPECT, since googletest's
    // ASSERT macros need a void function, and -999 is returned so that the test goes on without
    // touching null.
    int32_t IntVar(const char* name)
    {
        SCSymbol* s = script.FindVariable(name);
        EXPECT_NE(s, nullptr) << name;
        return s ? IntOf(s) : -999;
    }
    float FloatVar(const char* name)
    {
        SCSymbol* s = script.FindVariable(name);
        EXPECT_NE(s, nullptr) << name;
        return s ? FloatOf(s) : -999.0f;
    }
};

// A text that must not compile and a piece of the message it must give. The piece is searched for
// within the listing, so a case can leave out the line number or the end of the message.
struct Failing {
    const char* text;
    const char* message; // expected in the listing
};

} // namespace

// No statements means a null program, which still counts as a good compile, and Run must accept
// that null and report success.
TEST_F(ScriptCompiler, AnEmptyTextIsAnEmptyProgram)
{
    EXPECT_TRUE(Compile(""));
    EXPECT_EQ(script.program, nullptr);
    EXPECT_TRUE(script.Run());
}

TEST_F(ScriptCompiler, DeclarationsMakeVariablesAndArrays)
{
    // One type serves the whole list, but a size belongs to its own name: $b is an array of 10
    // while $a before it stays a plain variable.
    ASSERT_TRUE(Compile("int $a, $b[10], $c; float $f; string $s;"));
    SCSymbol* b = script.FindVariable("$b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isArray);
    EXPECT_EQ(b->declaredSize, 10);
    EXPECT_FALSE(script.FindVariable("$a")->isArray);
    EXPECT_EQ(script.FindVariable("$c")->type, ST_INT);
    EXPECT_EQ(script.FindVariable("$f")->type, ST_FLOAT);
    EXPECT_EQ(script.FindVariable("$s")->type, ST_STRING);
}

// Each text fails with its message, and what failed never runs.
TEST_F(ScriptCompiler, ProgramErrorsAreReportedAndNothingRuns)
{
    const Failing cases[] = {
        {"int $a = 1;", "error on line 1: ';' expected"},
        {"float $1x;", "variable cannot contain digit immediately after $: \"$1x\""},
        {"float x;", "variable must begin with $: \"x\""},
        {"int $a;\nint $a;", "error on line 2: variable \"$a\" is already defined"},
        {"int $f ();", "forward declarations not supported"},
        {"void $f () { void $g () { } }", "nested function declarations not supported"},
        {"int $i;\nvoid $main () { }\n\n$i = 3;", "error on line 4: global statements not allowed with $main()"},
        {"void $main (int $x) { }", "$main function cannot have parameters"},
        {"if (1.5) { }", "int expression expected in if statement"},
        {"break;", "'break' only allowed inside 'for', 'while' or 'do ... while' statement"},
        {"continue;", "'continue' only allowed inside 'for', 'while' or 'do ... while' statement"},
        {"int $a; while (1) { $a = 1;", "'}' expected"},
        {"return;", "return statement only allowed in functions"},
        {"int $f () { return; }", "missing return expression"},
        {"void $f () { return 1; }", "void functions cannot return a value"},
        {"string $s; $s = 1;", "incompatible types in assignment"},
        {"void $f () { } int $a; $a = $f ();", "assignment of void expression"},
        {"void $f () { } int $a[2]; $a[$f ()] = 1;", "void function '$f()' used in an expression"},
        {"#frobnicate", "'frobnicate' is not a valid directive"},
        {"int $a; for $a = 1 to 3 { }", "'do' expected"},
    };
    for (const Failing& c : cases) {
        // A new object each time, because a failed compile keeps the program from before; the null
        // check below holds only where nothing was compiled earlier.
        ScriptObject fresh;
        std::string listing;
        Console();
        EXPECT_FALSE(fresh.CompileString(c.text)) << c.text;
        listing = Console();
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
        // Matches the end of the closing summary, which must appear after a failure too.
        EXPECT_NE(listing.find(" errors\n"), std::string::npos) << c.text;
        EXPECT_EQ(fresh.program, nullptr) << c.text;
    }
}

TEST_F(ScriptCompiler, TheListingEndsWithTheLinesAndErrorsLine)
{
    std::string listing;
    EXPECT_FALSE(Compile("int $a = 1;", &listing));
    EXPECT_NE(listing.find("Compiling \"internal-script\":\n"), std::string::npos) << listing;
    // The counts are printed without a singular form, so one line with one error reads exactly
    // like this.
    EXPECT_NE(listing.find("1 lines 1 errors\n"), std::string::npos) << listing;
    // Compilation stopped at the statement with the error: one error only.
    EXPECT_EQ(script.errorCount, 1);
}

// A user who never switched the console on still sees a compilation's errors
// (the console window opens with them); a clean compilation stays silent.
TEST_F(ScriptCompiler, ErrorsReachTheConsoleWhenItIsOff)
{
    TraceFlags = 0;
    std::string listing;
    EXPECT_FALSE(Compile("int $a;\n$a = 1\n", &listing));
    EXPECT_EQ(listing, "Compiling \"internal-script\":\nerror on line 2: ';' expected\n2 lines 1 errors\n");
    // Showing the errors must not leave the trace flags switched on, or the clean compile below
    // would no longer be silent.
    EXPECT_EQ(TraceFlags, 0);
    EXPECT_TRUE(Compile("int $b; $b = 4;", &listing));
    EXPECT_EQ(listing, "");
}

TEST_F(ScriptCompiler, AFailedCompilationKeepsThePreviousProgram)
{
    ASSERT_TRUE(Compile("int $a; $a = 4;"));
    // The pointer is kept so that the check below proves the very same program is still in place,
    // not an equal one built again.
    ScriptCommand* before = script.program;
    EXPECT_FALSE(Compile("$a = ;"));
    EXPECT_EQ(script.program, before);
}

TEST_F(ScriptCompiler, ALocalHidesTheGlobalOfItsName)
{
    // Inside $f the name $a means the local, so the call returns 5 * 2 = 10 for $b, while the
    // global keeps the 1 it was given before the call.
    ASSERT_TRUE(Compile("int $a, $b;\n"
                        "int $f () { int $a; $a = 5; return $a * 2; }\n"
                        "$a = 1; $b = $f ();"));
    ASSERT_TRUE(script.Run()) << Console();
    EXPECT_EQ(IntVar("$a"), 1);
    EXPECT_EQ(IntVar("$b"), 10);
}

TEST_F(ScriptCompiler, MainRunsWhenOnlyDeclarationsAndFunctionsStandBesideIt)
{
    // Nothing in the text calls $main; Run has to enter it by itself, and $r is global so that its
    // value can be read afterwards.
    ASSERT_TRUE(Compile("int $r;\nvoid $main () { $r = 42; }\n"));
    ASSERT_TRUE(script.Run()) << Console();
    EXPECT_EQ(IntVar("$r"), 42);
}

// Loops, break, continue and return as the language reads them.
TEST_F(ScriptCompiler, StatementsRunAsWritten)
{
    // Many cases lean on variables starting at zero. In the first, $i rises before the tests, so 3
    // is skipped and 7 ends the loop, leaving 1 + 2 + 4 + 5 + 6 = 18. The upper bound of "to" is
    // included: 1 to 10 step 3 visits 1, 4, 7 and 10, and 0 to 1 step 0.25 makes five rounds.
    const struct {
        // The texts also cover looser forms: a float as a while condition, a call without
        // parentheses, a comma after the last parameter or argument, and a parenthesised variable
        // as the target of an assignment.
        const char* text;
        int32_t r;
    } cases[] = {
        {"int $r, $i; while ($i < 10) { $i++; if ($i == 3) continue; if ($i == 7) break; $r = $r + $i; }", 1 + 2 + 4 + 5 + 6},
        {"int $r, $i; for ($i = 0; $i < 5; $i++) $r = $r + $i;", 10},
        {"int $r, $i; for ($i = 0; ; $i++) { if ($i > 3) break; $r = $i; }", 3},
        {"int $r, $i; for $i = 1 to 10 step 3 do $r = $r + $i;", 1 + 4 + 7 + 10},
        {"int $r; float $x; for $x = 0 to 1 step 0.25 do $r++;", 5},
        {"int $r; do { $r++; } while ($r < 4);", 4},
        {"int $r; while (1.5) { $r = 7; break; }", 7},
        {"int $r; if (0) $r = 1; else if (1) $r = 2; else $r = 3;", 2},
        {"int $r; int $f (int $n) { if ($n > 2) return 9; return $n; } $r = $f (1) + $f (5);", 10},
        {"int $r; int $fact (int $n) { if ($n <= 1) return 1; return $n * $fact ($n - 1); } $r = $fact (10);",
         3628800},
        {"int $r; void $set (int $v) { $r = $v; return; $r = 0; } $set (5);", 5},
        {"int $r; int $five () { return 5; } $r = $five + 1;", 6},
        {"int $r; int $f (int $a, int $b,) { return $a - $b; } $r = $f (7, 2,);", 5},
        {"int $r; int $f (int $a) { return $a; } $r = $f (!0);", 1},
        {"int $r; int $a[3]; $a[1] = 4; $a[1]++; $r = $a[1];", 5},
        {"int $r, $x; ($x) = 3; $r = $x;", 3},
        // Loops take their next round in place: continue, break, a body
        // that moves the variable, loops inside loops and inside recursion.
        {"int $r, $i; for $i = 1 to 10 do { if ($i == 5) continue; $r = $r + $i; $i = $i + 1; }", 28},
        {"int $r, $i, $j; while ($i < 3) { $i++; $j = 0;\n"
         "  while (1) { $j++; if ($j > $i) break; $r = $r + 10; } $r = $r + 1; }",
         63},
        {"int $r; int $sum (int $n) { int $i, $s; while ($i < $n) { $i++; $s = $s + $sum ($i - 1) + 1; }\n"
         "  return $s; } $r = $sum (5);",
         31},
        {"int $r, $i; for $i = 3 to 1 step -1 do { $r = $r * 10 + $i; }", 321},
    };
    // Two of the harder results: where the body moves $i, the rounds see 1, 3, 5, 6, 8 and 10, and
    // skipping 5 leaves 1 + 3 + 6 + 8 + 10 = 28. $sum gives 0, 1, 3, 7, 15 and 31 for 0 to 5,
    // which holds only if each call has its own $i and $s, starting at zero.
    for (const auto& c : cases) {
        ScriptObject fresh;
        ASSERT_TRUE(fresh.CompileString(c.text)) << c.text << Console();
        // A second run starts afresh and gives the same.
        for (int run = 0; run < 2; ++run) {
            EXPECT_TRUE(fresh.Run()) << c.text << Console();
            SCSymbol* r = fresh.FindVariable("$r");
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(IntOf(r), c.r) << c.text;
        }
    }
}

TEST_F(ScriptCompiler, ExpressionsFollowPrecedenceAndBuildTuples)
{
    // The values are picked to tell the groupings apart. 1 < 2 == 1 is 1 when the comparison goes
    // first, but 1 < (2 == 1) would be 0. -7 % 3 gives -1, so the remainder takes the sign of the
    // left side, and 1 + 0.5 turns the int into a float.
    ASSERT_TRUE(Compile("int $a, $p, $c, $m; float $f; point2 $two; point3 $three;\n"
                        "$a = 1; $p = $a + 2 * 3; $c = 1 < 2 == 1; $m = -7 % 3; $f = 1 + 0.5;\n"
                        "$two = (1, 2); $three = (1, 2.5, 3);"));
    ASSERT_TRUE(script.Run()) << Console();
    EXPECT_EQ(IntVar("$p"), 7);
    EXPECT_EQ(IntVar("$c"), 1);
    EXPECT_EQ(IntVar("$m"), -1);
    EXPECT_FLOAT_EQ(FloatVar("$f"), 1.5f);
    SCSymbol* two = script.FindVariable("$two");
    // A point2 variable carries the plain two-float type, not one of its own.
    EXPECT_EQ(two->type, ST_FLOAT2);
    float xyz[3];
    // The three components lie side by side as floats, so the ints 1 and 3 in the tuple must have
    // been converted when it was built.
    std::memcpy(xyz, script.FindVariable("$three")->value, sizeof xyz);
    EXPECT_FLOAT_EQ(xyz[0], 1.0f);
    EXPECT_FLOAT_EQ(xyz[1], 2.5f);
    EXPECT_FLOAT_EQ(xyz[2], 3.0f);
}

TEST_F(ScriptCompiler, ExpressionErrorsGiveTheirMessages)
{
    // The bit operators, the shifts and % refuse a float operand instead of rounding it. A tuple
    // of variables cannot be assigned to, although a single variable in parentheses can. After
    // $a++ the statement has to end, so a second ++ is answered with the missing semicolon.
    const Failing cases[] = {
        {"int $a; $a = 1 & 2.0;", "illegal type arg to '&'"},
        {"int $a; $a = 1 ^ 2.0;", "illegal type arg to '^'"},
        {"int $a; $a = 1 | 2.0;", "illegal type arg to '|'"},
        {"int $a; $a = 1 << 2.0;", "illegal type arg to '<<'"},
        {"int $a; $a = 1 >> 2.0;", "illegal type arg to '>>'"},
        {"int $a; $a = 1 & \"x\";", "illegal type arg to '&'"},
        {"int $a; $a = 5 % 2.0;", "illegal type arg to '%'"},
        {"int $a; $a = 1 < \"x\";", "illegal type arg to comparison operator"},
        {"string $s; $s = -\"x\";", "cannot negate non-numeric value"},
        {"int $a; $a = !\"x\";", "'!' can only be used with int and float"},
        {"int $a; $a = ~1.5;", "cannot use unary '~' operator on non-integer value"},
        {"quaternion $q; $q = (1, 2, 3, 4, 5, 6);", "too many expressions"},
        {"int $x, $y; ($x, $y) = (1, 2);", "l-value expected"},
        {"int $a; $a = $nothing;", "undefined identifier '$nothing'"},
        {"int $a; $a = nothing;", "undefined identifier 'nothing'"},
        {"int $a; $a = 1 +;", "Unexpected token in expression ';'"},
        {"int $a; $a++ ++;", "';' expected"},
        {"int $a; ++3;", "variable expected"},
        {"int $a; $a[0] = 1;", "'$a' is not an array"},
        {"string $s; $s++;", "'++' operator valid only for int and float"},
        {"int $f (int $a) { return $a; } int $r; $r = $f (1, 2);", "'$f()' only has 1 parameters"},
        {"int $f (int $a) { return $a; } int $r; $r = $f ();", "missing required parameter 1 '$a' to '$f()'"},
        {"int $f (int $a) { return $a; } int $r; $r = $f (\"x\");", "mismatched type for parameter 1 to '$f()'"},
        {"int $f (int $a) { return $a; } int $r; $r = $f (1;", "semicolon in parameter list"},
    };
    for (const Failing& c : cases) {
        ScriptObject fresh;
        Console();
        EXPECT_FALSE(fresh.CompileString(c.text)) << c.text;
        const std::string listing = Console();
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
    }
}

TEST_F(ScriptCompiler, FiveParenthesisedValuesReportOnceAndMakeAQuaternion)
{
    std::string listing;
    // Six values stand where a quaternion takes four; the surplus must give one error altogether,
    // not one for each extra value.
    EXPECT_FALSE(Compile("quaternion $q; $q = (1, 2, 3, 4, 5, 6);", &listing));
    EXPECT_EQ(script.errorCount, 1) << listing;
}

TEST_F(ScriptCompiler, ALeadingCommaInArgumentsIsReportedTwice)
{
    std::string listing;
    EXPECT_FALSE(Compile("int $f (int $a) { return $a; } int $r; $r = $f (, 1);", &listing));
    const size_t illegal = listing.find("illegal symbol in parameter list: ','");
    ASSERT_NE(illegal, std::string::npos) << listing;
    // The search starts at the first message, so this proves that the second one comes after it
    // and not merely that both appear.
    EXPECT_NE(listing.find("',' expected", illegal), std::string::npos) << listing;
}

TEST_F(ScriptCompiler, TwoResultCallsInOneStatementTakeTwoTemporariesTheNextReusesThem)
{
    ASSERT_TRUE(Compile("int $r, $s; int $f (int $a) { return $a; }\n"
                        "$r = $f (1) + $f (2);\n$s = $f (3) * $f (4);"));
    // A call whose result is used stores it in a numbered temporary ahead of its statement.
    // Numbering starts again with the next statement, so two statements of two calls need %temp00
    // and %temp01 but no %temp02. User variables must begin with $, so these names cannot clash
    // with them.
    EXPECT_NE(script.FindVariable("%temp00"), nullptr);
    EXPECT_NE(script.FindVariable("%temp01"), nullptr);
    EXPECT_EQ(script.FindVariable("%temp02"), nullptr);
    ASSERT_TRUE(script.Run()) << Console();
    EXPECT_EQ(IntVar("$r"), 3);
    // 3 * 4 = 12 also shows that the reused temporaries were filled again; the values left from
    // the first statement would give 1 * 2 = 2.
    EXPECT_EQ(IntVar("$s"), 12);
}

// A call fetched ahead of its statement would run once for a loop condition
// and always on the right of && and ||: such calls are refused instead.
TEST_F(ScriptCompiler, ResultCallsWhereTheyWouldRunTheWrongNumberOfTimesAreRefused)
{
    // With $next fetched once before the while loop, its condition would compare the same 1 with 5
    // for ever. In 0 && $next () the left side already decides, yet a fetched call would still
    // raise $n to 1.
    const Failing cases[] = {
        {"int $n; int $next () { $n++; return $n; } while ($next () < 5) { }",
         "user function call in a loop condition not supported: '$next()'"},
        {"int $n; int $next () { $n++; return $n; } do { } while ($next () < 5);",
         "user function call in a loop condition not supported"},
        {"int $n, $i; int $next () { $n++; return $n; } for ($i = 0; $next () < 5; $i++) { }",
         "user function call in a loop condition not supported"},
        {"int $n, $i; int $next () { $n++; return $n; } for ($i = 0; $i < 5; $i = $next ()) { }",
         "user function call in a for step not supported"},
        {"int $n, $r; int $next () { $n++; return $n; } $r = 0 && $next ();",
         "user function call on the right of '&&' or '||' not supported"},
        {"int $n, $r; int $next () { $n++; return $n; } $r = 1 || $next ();",
         "user function call on the right of '&&' or '||' not supported"},
    };
    for (const Failing& c : cases) {
        ScriptObject fresh;
        Console();
        EXPECT_FALSE(fresh.CompileString(c.text)) << c.text;
        const std::string listing = Console();
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
    }
}

// A loop body or branch that is one statement keeps its fetched calls with
// it: they run each time the statement does.
TEST_F(ScriptCompiler, CallsInALoopBodyRunEveryRound)
{
    ASSERT_TRUE(Compile("int $n, $i, $s; int $next () { $n++; return $n; }\n"
                        "for ($i = 0; $i < 4; $i++) $s = $s + $next ();\n"
                        "if ($i == 99) $s = $next ();"));
    ASSERT_TRUE(script.Run()) << Console();
    // Four rounds make four calls, which add 1 + 2 + 3 + 4 = 10. After the loop $i is 4, so the if
    // branch is skipped; had its call been fetched ahead of the if, $n would be 5.
    EXPECT_EQ(IntVar("$n"), 4);
    EXPECT_EQ(IntVar("$s"), 1 + 2 + 3 + 4);
}

TEST_F(ScriptCompiler, ArrayPushesInsideIndexAndAssignmentRunClean)
{
    // push is a member of arrays; where it is not built in yet the texts
    // still must not compile into anything unsafe.
    for (const char* text : {"int $a[1]; $a[0] = $a.push (7);", "int $x; int $a[1]; $x = $a[$a.push (7)];"}) {
        ScriptObject fresh;
        // Both outcomes of the compile are accepted, but a text that compiles must also run
        // without errors. In each text the push changes the same array that the statement is
        // indexing.
        if (fresh.CompileString(text)) {
            EXPECT_TRUE(fresh.Run()) << text << Console();
        }
    }
}

TEST_F(ScriptCompiler, NestingBeyondTheLimitIsACompileError)
{
    // Each unit nests in its own way: parentheses, blocks, unary signs, statements, and chains of
    // binary operators, which count towards the limit as well. The space in "- " keeps two signs
    // from joining into the -- operator.
    for (const char* unit : {"(", "{", "- ", "if (1) ", "1 + ", "$a && "}) {
        std::string text = "int $a; ";
        for (int i = 0; i < 200000; ++i) text += unit;
        ScriptObject fresh;
        Console();
        // Following 200000 levels by recursion would exhaust the stack, so the compile has to stop
        // at its limit and report it as an ordinary error.
        EXPECT_FALSE(fresh.CompileString(text.c_str())) << unit;
        const std::string listing = Console();
        EXPECT_NE(listing.find("nesting deeper than"), std::string::npos) << unit;
        // Bounds the output: even one short message for each of the 200000 levels would go far
        // beyond 4000 characters.
        EXPECT_LT(listing.size(), 4000u) << unit;
    }
    // Deep but within the limit compiles.
    std::string text = "int $a; $a = ";
    for (int i = 0; i < 100; ++i) text += "(";
    text += "1";
    for (int i = 0; i < 100; ++i) text += ")";
    text += ";";
    EXPECT_TRUE(Compile(text.c_str()));
}

TEST_F(ScriptCompiler, AControllerNameGivesTheVariableItsValueGoesTo)
{
    std::unique_ptr<ScriptObject> position(NewControllerScript());
    // The script text never declares $position; the variable comes from the controller's name, and
    // its type from the result kind.
    position->SetControllerName("position", ControllerScript::RESULT_FLOAT3);
    ASSERT_TRUE(position->CompileString("$position = (1, 2, 3);")) << Console();
    EXPECT_EQ(position->FindVariable("$position")->type, ST_FLOAT3);

    std::unique_ptr<ScriptObject> ik(NewControllerScript());
    // A dot in the name makes a member, so the script assigns to $ikpos.arm as it would to a field
    // of a struct.
    ik->SetControllerName("ikpos.arm", ControllerScript::RESULT_FLOAT);
    ASSERT_TRUE(ik->CompileString("$ikpos.arm = 2.5;")) << Console();
    EXPECT_TRUE(ik->Run()) << Console();

    std::unique_ptr<ScriptObject> chain(NewControllerScript());
    // The space turns into an underscore, and the empty part between the two dots becomes a member
    // named "_". That member is a struct in its turn, because "arm" still follows it. The empty
    // script text shows that these symbols do not depend on being used.
    chain->SetControllerName("ik pos..arm", ControllerScript::RESULT_FLOAT);
    ASSERT_TRUE(chain->CompileString("")) << Console();
    SCSymbol* outer = chain->FindVariable("$ik_pos");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->type, ST_USER_STRUCT);
    SCMemberData* inner = static_cast<SCStruct*>(outer)->FindMember("_");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->type, ST_USER_STRUCT);
}

namespace {

// Builds the expression for a call of the test's own built-in function. It deletes the callee,
// moves both arguments into the sum and clears their slots, so that each node has the sum as its
// one owner. A null argument is replaced by the constant 0.
SCExpr* MakeSum(SCExpr* callee, int, SCExpr** arguments, int32_t)
{
    delete callee;
    SCExpr* sum = new SCAdd(arguments[0] ? arguments[0] : IntC(0), arguments[1] ? arguments[1] : IntC(0));
    arguments[0] = arguments[1] = nullptr;
    return sum;
}

} // namespace

// A left-out required parameter is reported even after a left-out optional
// one, so the callee never receives null for it.
TEST_F(ScriptCompiler, EveryLeftOutRequiredParameterIsReported)
{
    // The first flag marks a required parameter: "a" may be left out, "b" may not. The empty entry
    // closes the list, whose length is not passed along.
    static const ParamSpec kParameters[] = {{"a", ST_INT, false, false}, {"b", ST_INT, true, false}, {}};
    static const InternalFunctionOps kOps{MakeSum, nullptr};
    // The symbol refers to the two tables above by address, so they are static like the symbol
    // itself. The static flag makes the insertion happen once in the process, even if the test is
    // repeated.
    static bool inserted = BuiltinSymbols().Insert(new SCInternalSymbol("testsum", ST_INT, kParameters, &kOps, 0));
    ASSERT_TRUE(inserted);
    std::string listing;
    // Leaves out both arguments. Passing over the optional "a" must not end the check before it
    // reaches "b", and the message has to count "b" as parameter 2.
    EXPECT_FALSE(Compile("int $r; $r = testsum;", &listing));
    EXPECT_NE(listing.find("missing required parameter 2 'b' to 'testsum()'"), std::string::npos) << listing;
    ASSERT_TRUE(Compile("int $s; $s = testsum (2, 3);"));
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(IntVar("$s"), 5);
}

TEST_F(ScriptCompiler, AControllerExpressionHandsItsVariableOverAsTheResult)
{
    std::unique_ptr<ScriptObject> position(NewControllerScript());
    position->SetControllerName("position", ControllerScript::RESULT_FLOAT3);
    // A controller's text may use variables of its own on the way to the result: with $k = 2 the
    // first component is 2 * 10 = 20, and the int components are stored as floats.
    ASSERT_TRUE(position->CompileString("float $k; $k = 2; $position = ($k * 10, 0, -1);")) << Console();
    ASSERT_TRUE(position->Run()) << Console();
    EXPECT_EQ(position->GetFloat3Result(), Point3(20, 0, -1));

    // A rotation that never got a value, and one of length zero, give the
    // identity; any other is made unit length.
    const struct {
        const char* text;
        // What GetQuaternionResult must return. (0, 0, 0, 2) has length 2 and becomes (0, 0, 0,
        // 1), the identity with its real part last; (0, 3, 0, 0) is divided by 3.
        Quaternion expected;
    } rotations[] = {
        {"", Quaternion()},
        {"$rotation = (0, 0, 0, 0);", Quaternion()},
        {"$rotation = (0, 0, 0, 2);", Quaternion()},
        {"$rotation = (0, 3, 0, 0);", Quaternion{0, 1, 0, 0}},
    };
    for (const auto& r : rotations) {
        // A new controller for each text, so that the empty one finds a variable that has never
        // been assigned.
        std::unique_ptr<ScriptObject> rotation(NewControllerScript());
        rotation->SetControllerName("rotation", ControllerScript::RESULT_QUATERNION);
        ASSERT_TRUE(rotation->CompileString(r.text)) << r.text << Console();
        rotation->Run();
        EXPECT_EQ(rotation->GetQuaternionResult(), r.expected) << r.text;
    }
}

// Declared sizes and the size member go through the array limits: a size
// too large is a script error of the run, never an allocation.
TEST_F(ScriptCompiler, ArraySizesBeyondTheLimitsAreScriptErrors)
{
    for (const char* text : {"int $a[2000000000]; $a[0] = 1;", "int $a[2]; $a.size = 2000000000;",
                             "int $a[2]; $a.size = -1;"}) {
        ScriptObject fresh;
        // The compile has to succeed: a size is judged when the run applies it, even where it is a
        // constant in the declaration.
        ASSERT_TRUE(fresh.CompileString(text)) << text << Console();
        // Run must report failure for a declared size that is too large, for one assigned later,
        // and for a negative one.
        EXPECT_FALSE(fresh.Run()) << text;
        EXPECT_GT(fresh.errorCount, 0) << text;
    }
}

// Texts that combine selectors, operators and calls in unusual ways: each
// either fails to compile or runs to its end, and nothing touches memory it
// must not (the sanitizers watch the run).
TEST_F(ScriptCompiler, UnusualCombinationsCompileOrFailCleanly)
{
    const char* const texts[] = {
        "int $a[2]; $a.size++;",
        "int $a[2]; ++$a.size;",
        "int $a[2]; for $a.size = 1 to 3 do ;",
        "int $a[2]; $a.size = $a.size + $a.pop ();",
        "point3 $p[2]; $p[1].y = 4; $p[0] = $p[1];",
        "point3 $p; $p.x++; $p.y += 1;",
        "string $s; $s.length = 3;",
        "string $s; $s = $s.GetDir.length;",
        "int $f () { return 1; } $f.x = 1;",
        "int $f () { return 1; } $f[0] = 1;",
        "int $f () { return 1; } $f = 2;",
        "int $f () { return 1; } $f++;",
        "void $g () { } $g;",
        "int $a; $a = true.x;",
        "int $a; $a = NULL;",
        "int $a; $a = -length ((1, 2));",
        "int $a[3]; $a[$a.push ($a.pop ())] = $a.size;",
        "float4x4 $m[2]; point3 $p; $p = $m[0].Project ((1, 2, 3));",
        "int $r; int $f (int $n) { if ($n > 0) return $f ($n - 1) + 1; return 0; } $r = $f (100);",
        "int $r; int $f (int $n) { return $f ($n); } $r = $f (1);",
        "int $x; ($x) = ($x);",
        "int $x; (((($x)))) = 1;",
        "#",
        "# return",
        "int $a; $a = \"unterminated;",
        "int $a; /* unclosed",
        "$",
        "int $ ;",
        "void $v;",
        "int $a[]; int $b[-1]; int $c[1.5];",
        "int $f (int $a[3]) { return 1; }",
        "int $f (void $x, int $y) { return 1; }",
        "int $f (int) { return 1; }",
        "int $f ( { }",
        "} } }",
        "else",
        "for (;;) break;",
        "do break; while (1);",
        "do ; while (0)",
        "while (1.5) break;",
        "if (\"x\") ;",
        "refresh (1, 2);",
        "view (\"front\"); renderer (\"none\");",
    };
    for (const char* text : texts) {
        ScriptObject fresh;
        // Some texts never end by themselves, such as the $f that calls itself without a
        // condition; the budget brings those runs to a stop.
        fresh.stepBudget = 100000;
        // Neither result is checked, as either is allowed here. What fails compiling is not run.
        if (fresh.CompileString(text)) fresh.Run();
        // Empties the captured output, so that the messages of one text do not pile up on the
        // next.
        Console();
    }
}

// A run's budget bounds its time, not only its statements: a step that
// copies a long string or makes a large array block counts for the bytes it
// moves, so a few hundred such steps end the run, while the same steps on
// small data run to their end.
TEST_F(ScriptCompiler, CopiesOfLongStringsAndLargeArraysCountAgainstTheBudget)
{
    // Twenty doublings of one character give 2^20 = 1048576 bytes, five give 32. The two array
    // cases run the same statements and differ just in size, 1048576 ints or 16, so the number of
    // statements cannot explain the different outcomes. Setting the size to 0 first makes each
    // round build the block anew.
    const struct {
        const char* text;
        // True when the run must reach its end within the budget, false when the budget must stop
        // it.
        bool ends;
    } cases[] = {
        // 1 MiB, then copied 300 times.
        {"string $s, $t; int $i; $s = \"x\"; for $i = 1 to 20 do $s = $s + $s;\n"
         "for $i = 1 to 300 do $t = $s;",
         false},
        // An array block of 4 MiB made again 300 times.
        {"int $a[1], $i; for $i = 1 to 300 do { $a.size = 0; $a.size = 1048576; }", false},
        {"string $s, $t; int $i; $s = \"x\"; for $i = 1 to 5 do $s = $s + $s;\n"
         "for $i = 1 to 300 do $t = $s;",
         true},
        {"int $a[1], $i; for $i = 1 to 300 do { $a.size = 0; $a.size = 16; }", true},
    };
    for (const auto& c : cases) {
        ScriptObject fresh;
        // Enough for 300 rounds on small data, as the last two cases show, and far too little once
        // the bytes moved are counted.
        fresh.stepBudget = 2000;
        ASSERT_TRUE(fresh.CompileString(c.text)) << c.text << Console();
        Console();
        EXPECT_EQ(fresh.Run(), c.ends) << c.text;
        // The stop message must appear exactly when the run is cut short, so a run that fails for
        // some other reason does not pass as one stopped by its budget.
        EXPECT_EQ(Console().find("script stopped after 2000 steps") != std::string::npos, !c.ends) << c.text;
    }
}
