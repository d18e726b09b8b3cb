// Compiles that run out of memory part way: each allocation of a compile of
// a text touching every construct fails in turn. The process lives, nothing
// the parse held leaks (LeakSanitizer checks at exit) or is freed twice, the
// compile reports failure or succeeds, and a failed compile keeps the program
// compiled before.
//
// The executable's operator new fails on request (support/FailingAllocation).
#include "ScriptTrees.h"

#include "script/ScriptParser.h"
#include "support/FailingAllocation.h"

#include <memory>
#include <new>
#include <string>

namespace {

// Every statement form, each operator level with int/float mixing, tuples,
// selectors and subscripts, pre and post increments, internal, member and
// user calls (hoisted into temporaries, void and by value), conversions on
// assignment, return and for bounds, and the program statements.
const char* const kEveryConstruct = R"(
int $i, $j, $a[4];
float $f, $g;
string $s;
point3 $p;
quaternion $q;
float $twice (float $x) { return $x * 2; }
void $note (int $n) { $i = $i + $n; }
int $pick (int $n, float $w) { if ($n > 1 && $w < 2.5) return $n; else return 0; }
$i = 3; $f = 1.5; $g = $i;
$s = "text";
$p = ($f, $i, 2.5);
$q = (0, 0, 0, 1);
$p.x = $p.y + -$f * ($i % 2) / 3 - +$g;
$i = ($i << 2 | 1) ^ ($i >> 1 & 7) + ~$i + !$i;
$j = !$f;
$j = $f && $i || $g;
$j = $i == 3 || $f != 1.0 && $i <= 4 || $i >= 1 && $f < $g || $f > $g;
$a[$i - 3] = $a[1.5] + $a.size;
$a.push (7); $j = $a.pop ();
$i++; --$j; ++$a[0]; $f--;
$f = sin ($f) + pow ($g, 2) + clamp ($f, 0, 1) + abs ($i) + dot ($p, $p);
$q = slerp ($q, (0, 1, 0, 0), 0.5);
$f = $twice ($i) + $twice ($twice (1));
$note ($pick (2, 1));
while ($i > 0) { $i = $i - 1; if ($i == 2) break; else continue; }
do { $j = $j + 1; } while ($j < 3);
for ($i = 0; $i < 3; $i++) { $f = $f + $i; }
for $g = 1 to 3 step 0.5 do $f = $f + $g;
for $i = 0 to 2.5 do { $j = $j + 1; }
{ { $s = "nested"; } }
)";

// The program statements, refused in a controller's expression.
const char* const kProgramStatements = R"(
int $n;
refresh;
render;
view ("front");
renderer ("preview");
$n = 1;
)";

class ScriptCompilerOutOfMemory : public ScriptTest {
protected:
    // Compiles the text into a fresh script (a controller's expression or a
    // plain script) that already holds a compiled program; n = 0 only counts
    // the allocations the compile makes.
    long CompileFailingAt(const char* text, bool controller, long n, bool* threw, bool* compiled)
    {
        std::unique_ptr<ScriptObject> fresh(controller ? NewControllerScript() : new ScriptObject);
        if (controller) fresh->SetControllerName("scale", ControllerScript::RESULT_FLOAT);
        EXPECT_TRUE(fresh->CompileString(controller ? "$scale = 4;" : "int $k; $k = 4;")) << Console();
        ScriptCommand* before = fresh->program;
        *threw = false;
        *compiled = false;
        ArmFailingAllocation(n);
        try {
            *compiled = fresh->CompileString(text);
        } catch (const std::bad_alloc&) {
            *threw = true;
        }
        const long total = DisarmFailingAllocation();
        if (!*compiled) {
            EXPECT_EQ(fresh->program, before) << "failing allocation " << n;
            EXPECT_EQ(fresh->currentScope, &fresh->globalScope) << "failing allocation " << n;
        }
        const std::string listing = Console();
        if (n == 0) {
            EXPECT_TRUE(*compiled) << listing;
        }
        return total;
    }
};

} // namespace

TEST_F(ScriptCompilerOutOfMemory, EachFailedAllocationOfACompileFreesWhatTheParseHeld)
{
    const std::string controllerText = std::string(kEveryConstruct) + "$scale = $twice (1);";
    const struct {
        const char* text;
        bool controller;
    } cases[] = {{controllerText.c_str(), true}, {kProgramStatements, false}};
    for (const auto& c : cases) {
        bool threw = false;
        bool compiled = false;
        const long total = CompileFailingAt(c.text, c.controller, 0, &threw, &compiled);
        ASSERT_TRUE(compiled);
        ASSERT_FALSE(threw);
        ASSERT_GT(total, 10);
        long failures = 0;
        for (long n = 1; n <= total; ++n) {
            CompileFailingAt(c.text, c.controller, n, &threw, &compiled);
            // A refused allocation fails the compile; the compile never
            // passes with part of its text lost.
            if (threw) {
                EXPECT_FALSE(compiled);
                ++failures;
            }
        }
        EXPECT_GT(failures, 0);
    }
}
