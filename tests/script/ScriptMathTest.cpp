// The math functions from script text: each row's $r against its value.
#include "ScriptTrees.h"

#include <cmath>
#include <string>

namespace {

// Each test compiles script text and judges it by what the script leaves behind: the type and
// payload of `$r`, or the error listing. RunForValue carries the first two tests, compiling and
// running the text in a new ScriptObject and handing back a copy of `$r`. The third test calls
// CompileString itself, because its rows have to fail before anything can run.
class ScriptMath : public ScriptTest {
protected:
    // Runs the text in a fresh script; $r's type and its payload words.
    ScriptValue RunForValue(const char* text)
    {
        ScriptObject s;
        ScriptValue out;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and can't be
        // used in a function that returns one. After a failure the code therefore goes on to the
        // next step.
        EXPECT_TRUE(s.CompileString(text)) << text << Console();
        EXPECT_TRUE(s.Run()) << text << Console();
        if (SCSymbol* r = s.FindVariable("$r")) {
            out.type = r->type;
            // All payload words are copied whatever the type, while s is still alive; the caller
            // picks Int or Float by the type.
            std::memcpy(out.payload, r->value, sizeof out.payload);
        }
        return out;
    }
};

} // namespace

TEST_F(ScriptMath, FunctionsGiveTheirValuesAndTypes)
{
    // Unlisted elements of expected are zero. -2147483648 is a power of two, so it survives the
    // trip through float exactly. In the randseed row, 1007 is 1 * 1000 + 7: the second call hands
    // back the seed set by the first.
    const struct {
        const char* text;
        int32_t type;
        float expected[4];
    } cases[] = {
        {"int $r; $r = abs (-5);", ST_INT, {5}},
        {"float $r; $r = abs (-2.5);", ST_FLOAT, {2.5f}},
        {"int $r; $r = abs (-2147483647 - 1);", ST_INT, {-2147483648.0f}},
        {"float $r; $r = max (2, 3.5);", ST_FLOAT, {3.5f}},
        {"int $r; $r = min (2, 3);", ST_INT, {2}},
        {"int $r; $r = clamp (15, 0, 10);", ST_INT, {10}},
        {"int $r; $r = clamp (-3, 0, 10);", ST_INT, {0}},
        {"float $r; $r = clamp (2.5, 0, 1);", ST_FLOAT, {1.0f}},
        {"float $r; $r = lrp (0.25, 10.0, 20.0);", ST_FLOAT, {12.5f}},
        {"float $r; $r = lrp (-1.0, 10.0, 20.0);", ST_FLOAT, {10.0f}},
        {"float $r; $r = lrp (2.0, 10.0, 20.0);", ST_FLOAT, {20.0f}},
        {"float $r; $r = fract (-1.25);", ST_FLOAT, {-0.25f}},
        {"float $r; $r = floor (-1.5) + ceil (1.25) * 10;", ST_FLOAT, {18.0f}},
        {"float $r; $r = pow (2, 10);", ST_FLOAT, {1024.0f}},
        {"float $r; $r = sqrt (16) + cos (0);", ST_FLOAT, {5.0f}},
        {"float $r; $r = dot ((1, 2, 3), (4, 5, 6));", ST_FLOAT, {32.0f}},
        {"point3 $r; $r = cross ((1, 0, 0), (0, 1, 0));", ST_FLOAT3, {0, 0, 1}},
        {"point2 $r; $r = normalize ((0, 0));", ST_FLOAT2, {0, 0}},
        {"point2 $r; $r = normalize ((3, 4));", ST_FLOAT2, {0.6f, 0.8f}},
        {"float $r; $r = length ((3, 4, 0));", ST_FLOAT, {5.0f}},
        {"int $r; $r = irand ();", ST_INT, {16838}},
        {"int $r; $r = randseed (7) * 1000 + randseed (3);", ST_INT, {1007}},
        {"int $r, $a; $a = randseed (7); $a = irand (); $r = randseed (7); $r = irand () - $a;", ST_INT, {0}},
        {"quaternion $r; $r = slerp ((0, 0.6, 0, 0.8), (0, 0.6, 0, 0.8), 0.3);", ST_QUATERNION, {0, 0.6f, 0, 0.8f}},
        {"quaternion $r; $r = slerp ((0, 0, 0, 1), (0, 1, 0, 0), 0);", ST_QUATERNION, {0, 0, 0, 1}},
        {"float $r; $r = PI;", ST_FLOAT, {3.1415925f}},
    };
    for (const auto& c : cases) {
        const ScriptValue v = RunForValue(c.text);
        // Stops the table on a wrong type, because the payload would then be read as the wrong
        // kind of number.
        ASSERT_EQ(v.type, c.type) << c.text;
        if (c.type == ST_INT) {
            EXPECT_EQ(v.Int(), static_cast<int32_t>(c.expected[0])) << c.text;
            continue;
        }
        // Any type not named here counts as four components, so a row with a new type may need a
        // case of its own.
        const int n = c.type == ST_FLOAT ? 1 : c.type == ST_FLOAT2 ? 2 : c.type == ST_FLOAT3 ? 3 : 4;
        // The tolerance matters for small values such as 0.6. Near 1024 neighbouring floats are
        // about 1e-4 apart, so that row has to match exactly.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(v.Float(i), c.expected[i], 1e-6f) << c.text << " [" << i << "]";
    }
}

TEST_F(ScriptMath, FrandStaysWithinMinusOneToOne)
{
    // Counts the values out of range, with both ends allowed. `$r` is never assigned before
    // `$r++`, so the expected 0 also relies on script variables starting at zero.
    const ScriptValue v = RunForValue("int $i, $r; float $f; for ($i = 0; $i < 20000; $i++) {"
                                      " $f = frand (); if ($f < -1.0 || $f > 1.0) $r++; }");
    EXPECT_EQ(v.Int(), 0);
}

TEST_F(ScriptMath, ArgumentsOfTheWrongKindDoNotCompile)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"int $r; $r = abs (\"x\");", "abs() requires scalar numeric parameter"},
        {"int $r; $r = max (1, \"x\");", "min() and max() require scalar numeric parameters"},
        {"int $r; $r = clamp ((1, 2), 0, 1);", "clamp() requires scalar numeric parameter"},
        {"float $r; $r = length (3);", "length() requires point2, point3 or quaternion parameter"},
        {"float $r; $r = sqrt ();", "missing required parameter 1 'x' to 'sqrt()'"},
        {"float $r; $r = sqrt (\"x\");", "mismatched type for parameter 1 to 'sqrt()'"},
        {"float $r; $r = sqrt (1, 2);", "'sqrt()' only has 1 parameters"},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // Console() hands over the collected text and empties it, so this call drops whatever came
        // before the compile.
        Console();
        EXPECT_FALSE(s.CompileString(c.text)) << c.text;
        // Kept in a string because a second Console() call would no longer return this listing.
        const std::string listing = Console();
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
    }
}
