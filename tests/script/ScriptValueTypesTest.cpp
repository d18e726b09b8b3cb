// Members of the value types and the built-in constants, from script text.
#include "ScriptTrees.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The result travels through the variable $r, so a test's text declares one as a string or an int.
// The expected values can then all be compared as text.
class ScriptValueTypes : public ScriptTest {
protected:
    // Compiles and runs the text in a fresh script; the string or int $r.
    std::string RunForString(const char* text)
    {
        ScriptObject s;
        EXPECT_TRUE(s.CompileString(text)) << text << Console();
        // The steps of a run are done by hand: the execution is set up first, then the project is
        // bound, and only then are statements stepped.
        s.InitExecution(true);
        s.project = &project;
        s.BindProject();
        while (s.CanStep()) s.Step();
        EXPECT_EQ(s.errorCount, 0) << text << Console();
        SCSymbol* r = s.FindVariable("$r");
        std::string out;
        if (r && r->type == ST_STRING) {
            const char* t = static_cast<const char*>(LoadStoredPointer(r->value));
            // A string variable without storage gives (null), so it cannot pass for an empty
            // string.
            out = t ? t : "(null)";
        } else if (r) {
            out = std::to_string(IntOf(r));
        }
        // The text was copied into out before this, since the script's own strings need not
        // outlive the execution.
        s.ExitExecution();
        return out;
    }
};

} // namespace

TEST_F(ScriptValueTypes, StringMembersAndArraySizeGiveTheirValues)
{
    // The second argument of SubString is the last index, not a length: (2, 100) stops at the end,
    // (4, 2) is empty and (-3, 1) gives characters 0 to 1. Pushing 7 onto an array of one answers
    // index 1, so 1 * 10 + 7 makes 17.
    const struct {
        const char* text;
        const char* r;
    } cases[] = {
        {"string $s, $r; $s = \"abcdef\"; $r = $s.SubString (2, 100);", "cdef"},
        {"string $s, $r; $s = \"abcdef\"; $r = $s.SubString (4, 2);", ""},
        {"string $s, $r; $s = \"abcdef\"; $r = $s.SubString (-3, 1);", "ab"},
        {"string $s, $r; $s = \"ab\"; $r = $s.Insert (\"XY\", 99);", "abXY"},
        {"string $s, $r; $s = \"ab\"; $r = $s.Insert (\"XY\", -5);", "XYab"},
        {"string $s, $r; $r = $s.Insert (\"XY\", 1);", "XY"},
        {"string $s; int $r; $s = \"abc\"; $r = $s.GetChar (3);", "-1"},
        {"string $s; int $r; $s = \"a\xe9\"; $r = $s.GetChar (1);", "233"},
        {"string $s, $r; $s = \"xyz\"; $r = $s.SetChar (65, 0);", "Ayz"},
        {"string $s, $r; $s = \"xyz\"; $r = $s.SetChar (65, 3);", "xyz"},
        {"string $s, $r; $s = \"name.txt\"; $r = $s.GetDir;", ""},
        {"string $s, $r; $s = \"dir/name\"; $r = $s.GetExt ();", ""},
        {"string $s, $r; $s = \"dir/name.txt\"; $r = $s.GetRoot ();", "name"},
        {"string $s; int $r; $r = $s.length;", "0"},
        {"string $s, $r; $r = $s.GetRoot;", ""},
        {"int $r; int $a[2]; $a.size = 5; $r = $a.size * 100 + $a[2] + $a[3] + $a[4];", "500"},
        {"int $r; int $a[0]; $a.push (4); $a.push (6); $r = $a.pop () * 10 + $a.size;", "61"},
        {"int $r; int $a[1]; $a[0] = $a.push (7); $r = $a[0] * 10 + $a[1];", "17"},
        {"int $r, $x; int $a[1]; $x = $a[$a.push (7)]; $r = $x;", "7"},
        {"int $r; point3 $p; $p = (1, 2, 3); $p.y = 5; $r = $p.x + $p.y * 10 + $p.z * 100;", "351"},
        {"int $r; $r = true * 10 + false;", "10"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunForString(c.text), c.r) << c.text;
}

TEST_F(ScriptValueTypes, ProjectTransformsByTheMatrixOfAVariable)
{
    ScriptObject s;
    ASSERT_TRUE(s.CompileString("float4x4 $m; point3 $p, $n; $p = $m.Project ((1, 2, 3));"
                                "$n = $m.ProjectNormal ((1, 2, 3));"))
        << Console();
    s.InitExecution(true);
    s.project = &project;
    s.BindProject();
    // The translation sits in the last row, in elements 12 to 14.
    const float identityMoved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    // Stored after the execution is set up and before the first step, so the script finds this
    // matrix in $m.
    std::memcpy(s.FindVariable("$m")->value, identityMoved, sizeof identityMoved);
    while (s.CanStep()) s.Step();
    float p[3], n[3];
    std::memcpy(p, s.FindVariable("$p")->value, sizeof p);
    std::memcpy(n, s.FindVariable("$n")->value, sizeof n);
    s.ExitExecution();
    // Project adds the translation, 1 + 10, 2 + 20 and 3 + 30, while ProjectNormal leaves it out
    // and returns the direction unchanged.
    EXPECT_EQ(Point3(p[0], p[1], p[2]), Point3(11, 22, 33));
    EXPECT_EQ(Point3(n[0], n[1], n[2]), Point3(1, 2, 3));
}

TEST_F(ScriptValueTypes, MisusedMembersDoNotCompile)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"int $a[2]; $a.push (1.5);", "cannot convert type of parameter to <array>.push() to type of array"},
        {"int $a[2]; $a.push ();", "missing required parameter 1 'value' to 'push()'"},
        {"float4x4 $m; point3 $p; $p = $m.Project ();", "missing required parameter 1 'point' to 'Project()'"},
        {"string $s; $s.nothing = 1;", "undefined member reference 'nothing'"},
        {"int $i; $i.x = 1;", "member selector '.' requires struct"},
        {"int $r; $r = true; true = 2;", "l-value expected"},
    };
    for (const auto& c : cases) {
        ScriptObject s;
        // Clears the output of the row before, so that its message cannot satisfy this row's
        // search.
        Console();
        EXPECT_FALSE(s.CompileString(c.text)) << c.text;
        const std::string listing = Console();
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
    }
}
