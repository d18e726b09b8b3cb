// Statement nodes run by the executor, and the executor itself: steps, the
// control stack, the error channels, files and the random generator.
#include "ScriptTrees.h"

#include "app/Settings.h"

#include "foundation/Messages.h"

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// $i < n
SCExpr* Below(SCSymbol* i, int32_t n) { return new SCLT(V(i), IntC(n)); }
// $i = $i + k
AssignCommand* AddTo(SCSymbol* i, int32_t k) { return Set(V(i), new SCAdd(V(i), IntC(k))); }
// $log = $log * 100 + $i: the values a body saw, in order
AssignCommand* Note(SCSymbol* log, SCSymbol* i) { return Set(V(log), new SCAdd(new SCMul(V(log), IntC(100)), V(i))); }

} // namespace

// Each program runs twice: once through Run for its success, and once stepped by hand so that the
// variables can be read before the exit.
TEST_F(ScriptTest, LoopsRunTheirBodiesAsTheirConditionsSay)
{
    SCSymbol* i = Global("$i", ST_INT);
    SCSymbol* n = Global("$n", ST_INT);
    SCSymbol* log = Global("$log", ST_INT);
    SCSymbol* f = Global("$f", ST_FLOAT);
    // program is a function and not a tree, so each run gets newly built nodes. runs is compared
    // with $n. finalLog holds the values noted by the body as pairs of decimal digits: 1, 5 and 9
    // give 1, then 105, then 10509.
    struct Case {
        const char* what;
        std::function<ScriptCommand*()> program;
        int32_t runs, finalI, finalLog;
    } cases[] = {
        {"while false", [&] { return WithBody(new WhileCommand(IntC(0)), List({AddTo(n, 1)})); }, 0, 0, 0},
        {"do-while false", [&] { return WithBody(new DoWhileCommand(IntC(0)), List({AddTo(n, 1)})); }, 1, 0, 0},
        {"while with break in the condition's side effects",
         [&] {
             // while ($i++ < 10) { $n++; break; }: the condition runs once.
             return WithBody(new WhileCommand(new SCLT(new SCPostPlusPlus(V(i)), IntC(10))),
                             List({AddTo(n, 1), new BreakCommand}));
         },
         1, 1, 0},
        {"for without condition until break",
         [&] {
             // The break stands inside an if, so it has to pass through the if and end the for
             // around it. With no condition to stop the loop, the body runs until $i reaches 4.
             return WithBody(new ForCommand(nullptr, nullptr, nullptr),
                             List({AddTo(n, 1), AddTo(i, 1),
                                   WithBody(new IfCommand(new SCGE(V(i), IntC(4))), List({new BreakCommand}))}));
         },
         4, 4, 0},
        {"continue still runs the step",
         [&] {
             // for ($i = 0; $i < 4; $i++) { $n++; continue; $log = 1; }
             return WithBody(new ForCommand(Set(V(i), IntC(0)), Below(i, 4), AddTo(i, 1)),
                             List({AddTo(n, 1), new ContinueCommand, Set(V(log), IntC(1))}));
         },
         4, 4, 0},
        {"for-to 1 to 10 step 4",
         [&] { return WithBody(new ForLoopCommand(V(i), IntC(1), IntC(10), IntC(4), ST_INT), List({AddTo(n, 1), Note(log, i)})); },
         3, 13, 10509},
        {"for-to 10 to 1 step -3",
         [&] { return WithBody(new ForLoopCommand(V(i), IntC(10), IntC(1), IntC(-3), ST_INT), List({AddTo(n, 1), Note(log, i)})); },
         4, -2, 10070401},
        {"for-to step 0", [&] { return WithBody(new ForLoopCommand(V(i), IntC(1), IntC(3), IntC(0), ST_INT), List({AddTo(n, 1)})); },
         0, 1, 0},
        {"for-to whose body moves the variable",
         [&] {
             // A null step counts as 1, and the loop goes on from whatever the body left in the
             // variable. The body sees 1, moves it to 4 and the step makes it 5; then 5 becomes 9
             // and 9 becomes 13, which is past 10. That makes three runs, the log 10509 and a
             // final 13.
             return WithBody(new ForLoopCommand(V(i), IntC(1), IntC(10), nullptr, ST_INT),
                             List({AddTo(n, 1), Note(log, i), AddTo(i, 3)}));
         },
         3, 13, 10509},
        {"float for-to 0 to 1 step 0.25",
         [&] { return WithBody(new ForLoopCommand(V(f), FloatC(0), FloatC(1), FloatC(0.25f), ST_FLOAT), List({AddTo(n, 1)})); },
         5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Run(c.program())) << c.what << Console();
        // The run's end released the variables; read them from a last step.
        EXPECT_EQ(script.errorCount, 0) << c.what;
        // An assignment that changes nothing follows the loop, so the loop is not the program's
        // last statement when it ends or is broken off.
        script.SetProgram(List({c.program(), Set(V(log), V(log))}));
        SCSymbol* seen[] = {n, i, log};
        int32_t values[3];
        // Stepping by hand keeps this order here and in the tests below that run statements this
        // way: InitExecution, then the project, then BindProject, steps while CanStep allows, and
        // ExitExecution last.
        ASSERT_TRUE(script.InitExecution(true));
        script.project = &project;
        script.BindProject();
        while (script.CanStep()) script.Step();
        for (int k = 0; k < 3; ++k) values[k] = IntOf(seen[k]);
        script.ExitExecution();
        // Run has already counted through the same program, so these totals match only because
        // every run starts with its variables at zero again.
        EXPECT_EQ(values[0], c.runs) << c.what;
        // rfind from position 0 matches only at the very start, so this leaves out the row that
        // loops over $f, where $i takes no part.
        if (std::string(c.what).rfind("float", 0) != 0) {
            EXPECT_EQ(values[1], c.finalI) << c.what;
        }
        EXPECT_EQ(values[2], c.finalLog) << c.what;
    }
}

// Return has to leave every enclosing loop at once, recursive calls must not share variables, and
// reaching the end of a body is an error only for a function that promises a value.
TEST_F(ScriptTest, ReturnEndsTheLoopsAndTheBodyAndRecursiveCallsKeepTheirOwnFrames)
{
    // $first(): for-to $k 1 to 100 { while (1) { if ($k == 3) return $k * 10; break; } }
    SCUserFunctionSymbol* first = Function("$first", ST_INT);
    SCSymbol* k = Local(first, "$k", ST_INT);
    // For $k at 1 and 2 the break ends only the inner while, and the for-to goes on. At 3 the
    // return leaves the if, the while and the for-to together with 30.
    SetFunctionBody(first, List({WithBody(
                               new ForLoopCommand(V(k), IntC(1), IntC(100), nullptr, ST_INT),
                               List({WithBody(new WhileCommand(IntC(1)),
                                              List({WithBody(new IfCommand(new SCEQ(V(k), IntC(3))),
                                                             List({Return(first, new SCMul(V(k), IntC(10)))})),
                                                    new BreakCommand}))}))}));
    // $fact($n): if ($n <= 1) return 1; $t = $fact($n - 1); return $n * $t;
    SCUserFunctionSymbol* fact = Function("$fact", ST_INT, {{"$n", ST_INT}});
    // The parameter's symbol already exists in the function's local scope, so it is looked up
    // there and not declared a second time.
    SCSymbol* n = fact->localScope.Find("$n");
    SCSymbol* t = Local(fact, "$t", ST_INT);
    // $n is read again after the inner call has returned. If all calls shared one $n, the
    // innermost call would leave it at 1 and the products would come to 1 instead of 720.
    SetFunctionBody(fact, List({WithBody(new IfCommand(new SCLE(V(n), IntC(1))), List({Return(fact, IntC(1))})),
                                Do(Call(fact, {new SCSub(V(n), IntC(1))}, V(t))),
                                Return(fact, new SCMul(V(n), V(t)))}));
    // $noReturn(): nothing; $silent(): void, nothing.
    SCUserFunctionSymbol* noReturn = Function("$noReturn", ST_INT);
    SetFunctionBody(noReturn, List({Do(IntC(0))}));
    SCUserFunctionSymbol* silent = Function("$silent", ST_VOID);
    SetFunctionBody(silent, List({Do(IntC(0))}));
    SCSymbol* r = Global("$r", ST_INT);
    SCSymbol* g = Global("$g", ST_INT);
    SCSymbol* out1 = Global("$out1", ST_INT);
    SCSymbol* out2 = Global("$out2", ST_INT);

    // Copying $r and $g into $out1 and $out2 shows that ordinary statements carry on after the
    // calls. $silent comes last, and its plain end must leave the error count at zero.
    script.SetProgram(List({Do(Call(first, {}, V(r))), Do(Call(fact, {IntC(6)}, V(g))), Set(V(out1), V(r)),
                            Set(V(out2), V(g)), Do(Call(silent, {}))}));
    ASSERT_TRUE(script.InitExecution(true));
    script.project = &project;
    script.BindProject();
    while (script.CanStep()) script.Step();
    EXPECT_EQ(IntOf(out1), 30);
    EXPECT_EQ(IntOf(out2), 720);
    EXPECT_EQ(script.errorCount, 0) << Console();
    script.ExitExecution();

    // This call needs a run of its own, because its error ends the run and nothing after it would
    // be executed.
    EXPECT_FALSE(Run(List({Do(Call(noReturn, {}, V(r)))})));
    const std::string console = Console();
    const size_t error = console.find("end of function '$noReturn' without returning a value");
    ASSERT_NE(error, std::string::npos);
    // The search starts at the first message, so the closing line has to come after the specific
    // error and not before it.
    EXPECT_NE(console.find("error in script - execution terminated.\n", error), std::string::npos);
}

// A value of type shape is not enough for a mesh plug-in: with no component inside, the return is
// refused and the run fails.
TEST_F(ScriptTest, APluginResultThatIsNotAMeshIsRefused)
{
    script.kind = SCRIPT_PARAMETRIC_MESH;
    // A mesh plug-in's run starts by giving its return variable the shape.
    script.globalScope.Insert(new SCSymbol("$shape", ST_SHAPE));
    // The name has to match a symbol in the global scope, which is why $shape is inserted first.
    script.returnVariableName = "$shape";
    ScriptValue shape;
    shape.type = ST_SHAPE; // holds no component
    EXPECT_FALSE(Run(List({new PluginReturnCommand(new SCConst(shape))})));
    EXPECT_NE(Console().find("bad return type for plugin"), std::string::npos);
    EXPECT_EQ(script.GetResult(), nullptr);
    // A controller expression keeps a result of its type.
    script.kind = SCRIPT_CONTROLLER_EXPRESSION;
    script.SetControllerName("c", ControllerScript::RESULT_FLOAT);
    EXPECT_TRUE(Run(List({new PluginReturnCommand(FloatC(2.5f))})));
    // 2.5 is exact in binary, so the result can be compared without a tolerance.
    EXPECT_EQ(script.GetFloatResult(), 2.5f);
}

TEST_F(ScriptTest, TheExecutorStartsEndsAndStopsAtErrors)
{
    // An empty program starts and ends at once.
    script.name = "empty";
    ASSERT_TRUE(script.InitExecution(false));
    script.project = &project;
    script.BindProject();
    // With no statements there is nothing to step, yet InitExecution and ExitExecution still work
    // as a pair. The comparison below takes the whole console text, so nothing may be printed
    // besides the two lines.
    EXPECT_FALSE(script.CanStep());
    EXPECT_TRUE(script.ExitExecution());
    EXPECT_EQ(Console(), "begin script \"empty\"\nexit script \"empty\"\n");
    // Without a project no statement runs and the run succeeds.
    SCSymbol* x = Global("$x", ST_INT);
    SCSymbol* seen = Global("$seen", ST_INT);
    CurrentProject = nullptr;
    // The division by zero is there to give the run away: the same statement fails in the next
    // run, so success with no errors means that it was never evaluated.
    EXPECT_TRUE(Run(List({new ExpressionCommand(new SCDiv(IntC(1), IntC(0)))})));
    EXPECT_EQ(script.errorCount, 0);
    // Put back at once, since without a project the runs below would pass without doing anything.
    CurrentProject = &project;
    // An error in the first statement stops the run; the exit still runs.
    int later = 0;
    EXPECT_FALSE(Run(List({new ExpressionCommand(new SCDiv(IntC(1), IntC(0))), Do(new CountingExpr(&later))})));
    // CountingExpr would have raised this counter if the statement after the failing one had been
    // evaluated.
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(script.running);
    EXPECT_NE(Console().find("error in script - execution terminated.\n"), std::string::npos);
    // A controller expression's header comes once, before its first error.
    script.kind = SCRIPT_CONTROLLER_EXPRESSION;
    script.SetControllerName("wobble", ControllerScript::RESULT_FLOAT);
    // Both errors come out of one evaluation, so a header tied to each message would be printed
    // twice.
    struct TwoErrors : SCExpr {
        TwoErrors() : SCExpr(ST_INT) {}
        void Eval(ScriptObject* s, ScriptValue*) override
        {
            ScriptError(s, "first");
            ScriptError(s, "second");
        }
    };
    EXPECT_FALSE(Run(List({Do(new TwoErrors)})));
    const std::string console = Console();
    const size_t header = console.find("Executing controller expression \"wobble\":\n");
    // The position has to be valid before it is used, as the next two checks compare it and search
    // on from it.
    ASSERT_NE(header, std::string::npos);
    EXPECT_LT(header, console.find("error on line 0: first"));
    EXPECT_EQ(console.find("Executing controller expression", header + 1), std::string::npos);
    // The same script object serves the rest of the test, which needs an ordinary script again.
    script.kind = SCRIPT_PLAIN;
    // A run already under way is left alone.
    script.SetProgram(List({Set(V(x), IntC(1)), Set(V(seen), IntC(2))}));
    ASSERT_TRUE(script.InitExecution(true));
    script.project = &project;
    script.BindProject();
    // One step carries out the first assignment only, so the run is halfway when the two calls
    // below try to start another.
    script.Step();
    EXPECT_FALSE(script.InitExecution(true));
    EXPECT_FALSE(script.Run());
    EXPECT_NE(Console().find("internal error on line 0: ScriptObject::InitExecution() called on running script"),
              std::string::npos);
    // The refused calls have neither ended the run nor touched its variables: $x keeps 1, and the
    // second statement is still waiting.
    EXPECT_TRUE(script.running);
    EXPECT_EQ(IntOf(x), 1);
    // The refused calls reported errors, and an error stops a run, so the count is cleared before
    // the remaining statement is stepped.
    script.errorCount = 0;
    script.Step();
    EXPECT_EQ(IntOf(seen), 2);
    script.ExitExecution();
}

TEST_F(ScriptTest, TheControlStackHolds128Entries)
{
    // Blocks nested 129 deep: { { { ... $x = 1 ... } } }
    SCSymbol* x = Global("$x", ST_INT);
    ScriptCommand* inner = Set(V(x), IntC(1));
    // The nest is built from the inside out: each pass wraps the result of the one before, so
    // inner ends as the outermost block. 129 open blocks need more than the 128 entries available.
    for (int i = 0; i < 129; ++i) {
        auto* block = new CompoundCommand;
        block->SetBody(inner);
        inner = block;
    }
    int after = 0;
    EXPECT_FALSE(Run(List({inner, Do(new CountingExpr(&after))})));
    EXPECT_EQ(after, 0);
    // The exit leaves the control stack empty even though the run broke off deep inside the nest.
    EXPECT_EQ(script.depth, 0);
    const std::string console = Console();
    EXPECT_NE(console.find("control stack depth limit exceeded"), std::string::npos);
}

TEST_F(ScriptTest, FilesGetIdsInOrderAndOnlyTheListedModes)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kx-script-files";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "out.txt").string();
    // Cleared so that the switch made by opening $console can be seen, and so that its reset at
    // the exit can be checked against 0.
    TraceFlags = 0;
    ASSERT_TRUE(script.InitExecution(true));
    // $console is not a file on disk: opening it takes an id like any file and turns console
    // tracing on. Ids start at 1, which leaves 0 free to mean failure, as in the refused "a"
    // below.
    const int32_t console = script.OpenFile("$console", "w");
    EXPECT_EQ(console, 1);
    EXPECT_TRUE(TraceFlags & TRACE_CONSOLE);
    EXPECT_EQ(script.OpenFile("$console", "a"), 0);
    // Modes are compared exactly, so capitals, added letters and an empty mode all fail. Failed
    // opens use up no id, since the next file still gets 2.
    for (const char* mode : {"W", "rt", "w+", ""}) EXPECT_EQ(script.OpenFile(path.c_str(), mode), 0) << mode;
    const int32_t a = script.OpenFile(path.c_str(), "w");
    const int32_t b = script.OpenFile(path.c_str(), "a");
    const int32_t c = script.OpenFile(path.c_str(), "r");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
    std::fputs("kept", script.FindFile(a)->stream);
    // Removing from the middle moves the last record into its place.
    std::unique_ptr<ScriptFile> removed = script.RemoveFile(b);
    // RemoveFile hands the record over with its stream still open, so closing it falls to the
    // caller.
    std::fclose(removed->stream);
    // The records held ids 1, 2, 3 and 4. Taking out 3 at index 2 puts 4 there, so the order of
    // openFiles is not the order of opening and files have to be found by id.
    EXPECT_EQ(script.openFiles[2]->id, c);
    EXPECT_TRUE(script.CloseFile(c));
    // Closing an id that is gone only returns false; the check below shows that it does not count
    // as an error.
    EXPECT_FALSE(script.CloseFile(c));
    EXPECT_EQ(script.errorCount, 0);
    // The files left open are closed at the exit, after their notice.
    const size_t boxes = Boxes().size();
    script.ExitExecution();
    ASSERT_EQ(Boxes().size(), boxes + 2);
    EXPECT_NE(Boxes().back().text.find("Script created file left open:"), std::string::npos);
    EXPECT_EQ(TraceFlags, 0) << "the console switch lasts for the run";
    TraceFlags = TRACE_CONSOLE;
    std::FILE* in = std::fopen(path.c_str(), "r");
    // The zeroed buffer is longer than the four bytes read, so the text stays terminated for the
    // string comparison.
    char text[8] = {};
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(std::fread(text, 1, 4, in), 4u);
    std::fclose(in);
    EXPECT_STREQ(text, "kept");
    // "Scripts.Console" switches the console on for a run as well.
    const bool savedConsole = theSettings.scriptConsole;
    theSettings.scriptConsole = true;
    TraceFlags = 0;
    ASSERT_TRUE(script.InitExecution(true));
    EXPECT_TRUE(TraceFlags & TRACE_CONSOLE);
    script.ExitExecution();
    EXPECT_EQ(TraceFlags, 0);
    theSettings.scriptConsole = savedConsole;
    TraceFlags = TRACE_CONSOLE;
    // The ids go on across runs.
    ASSERT_TRUE(script.InitExecution(true));
    // The first run gave out ids up to 4 and the run in between opened nothing, so the next id is
    // 5 even though those files are long closed.
    EXPECT_EQ(script.OpenFile("$console", "w"), 5);
    script.ExitExecution();
    std::filesystem::remove_all(dir);
}

TEST_F(ScriptTest, TheRandomSequenceRepeatsAndStaysInRange)
{
    ASSERT_TRUE(script.InitExecution(true));
    std::vector<float> first;
    // The starting values are the opposite ends of the range, so the first draw in range replaces
    // or equals both.
    float low = 1, high = -1;
    for (int i = 0; i < 1000000; ++i) {
        const float r = script.NextRandom();
        if (i < 10) first.push_back(r);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    script.ExitExecution();
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    // Staying in range is not enough, as a constant would do that; a million draws also have to
    // come close to both ends.
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);
    ASSERT_TRUE(script.InitExecution(true));
    // InitExecution starts the sequence over, so the first ten draws return exactly, although a
    // million were taken in between.
    for (float r : first) EXPECT_EQ(script.NextRandom(), r);
    script.ExitExecution();
}

TEST_F(ScriptTest, TheRunsScannersGoAtItsEndAndARunToCompletionHasAStepBudget)
{
    struct Counted : ScriptOwnedRecord {
        explicit Counted(int* gone) : gone(gone) {}
        // The record counts its own destruction, which makes its release visible from outside.
        ~Counted() override { ++*gone; }
        int* gone;
    };
    int gone = 0;
    ASSERT_TRUE(script.InitExecution(true));
    EXPECT_EQ(script.AddScanner(std::make_unique<Counted>(&gone)), 1);
    EXPECT_EQ(script.AddScanner(std::make_unique<Counted>(&gone)), 2);
    script.triangleData.push_back(std::make_unique<Counted>(&gone));
    script.ExitExecution();
    // Two scanners and one triangle record: the exit releases both kinds of owned records.
    EXPECT_EQ(gone, 3);
    ASSERT_TRUE(script.InitExecution(true));
    // Ids go on across runs for scanners too, so an id from an ended run is not given to a new
    // scanner.
    EXPECT_EQ(script.AddScanner(std::make_unique<Counted>(&gone)), 3);
    // This exit is needed although nothing is checked after it: the scanner points at the local
    // gone and must be destroyed while that still exists.
    script.ExitExecution();

    // while (1) $n = $n + 1; stops with an error after the budget.
    SCSymbol* n = Global("$n", ST_INT);
    auto* loop = new WhileCommand(IntC(1));
    loop->SetBody(List({Set(V(n), new SCAdd(V(n), IntC(1)))}));
    // A small budget keeps the test quick; the loop has no end of its own.
    script.stepBudget = 1000;
    EXPECT_FALSE(Run(loop));
    EXPECT_NE(Console().find("script stopped after 1000 steps"), std::string::npos);
    // The limit itself is not counted down, so the next run has the full budget again.
    EXPECT_EQ(script.stepBudget, 1000);
    EXPECT_EQ(ScriptObject().stepBudget, kScriptRunStepBudget);
}

TEST_F(ScriptTest, AnExceptionEscapingAStepEndsTheRunInOrder)
{
    // This throws a C++ exception instead of reporting through ScriptError, so it leaves the step
    // by a different way than the errors tested above.
    struct Refused : SCExpr {
        Refused() : SCExpr(ST_INT) {}
        void Eval(ScriptObject*, ScriptValue*) override { throw std::bad_alloc(); }
    };
    SCSymbol* s = Global("$s", ST_STRING);
    const size_t boxes = Boxes().size();
    int later = 0;
    // The string is assigned first so that the variable owns something when the run breaks off,
    // which gives the exit something to release.
    EXPECT_FALSE(Run(List({Set(V(s), StrC("held")), Do(new Refused), Do(new CountingExpr(&later))})));
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(script.running);
    EXPECT_EQ(LoadStoredPointer(s->value), nullptr) << "the exit released the variables";
    EXPECT_NE(Console().find("*** Out of bounds memory reference in script ***"), std::string::npos);
    // The same text goes to the console and into exactly one message box.
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().text, "*** Out of bounds memory reference in script ***");
}
