// The scanner type of the language: the tokens of a file a script opened,
// the two switches, and the scanners' lives (with their file, with the run).
#include "ScriptTrees.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

class Scanners : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        folder = MakeTempFolder();
        before = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(before);
        ScriptTest::TearDown();
    }
    void Write(const char* name, const char* text) { std::ofstream(name, std::ios::binary) << text; }
    // Runs the statements on a fresh script with $in open on the file and a
    // scanner $s; $c is the console. The console's text comes back.
    std::string Run(const std::string& statements, bool* ok = nullptr)
    {
        current = std::make_unique<ScriptObject>();
        const std::string text = "file $in, $c; scanner $s; int $k, $r;\n$c.open (\"$console\", \"w\");\n"
                                 "$in.open (\"input.txt\", \"r\");\n" +
                                 statements;
        Console();
        const bool compiled = current->CompileString(text.c_str());
        EXPECT_TRUE(compiled) << text << Console();
        const bool ran = compiled && current->Run();
        if (ok) *ok = ran;
        return Console();
    }
    int32_t Var(const char* name) const { return IntOf(current->FindVariable(name)); }

    std::string folder;
    std::filesystem::path before;
    std::unique_ptr<ScriptObject> current;
};

// Reads the first word, sets the switches, then prints every token as
// <kind:what it holds> until the end of the input.
std::string TokenLoop(const char* switches)
{
    return std::string("$k = $s.initialize ($in);\n") + switches +
           "\n$k = $s.scan ();\n"
           "while ($k != EOF_TOKEN) {\n"
           "  if ($k == IDENT_TOKEN) $c.print (\"<%d:%s>\", $k, $s.ident);\n"
           "  else if ($k == ICONST_TOKEN) $c.print (\"<%d:%d>\", $k, $s.intval);\n"
           "  else if ($k == RCONST_TOKEN) $c.print (\"<%d:%g>\", $k, $s.floatval);\n"
           "  else if ($k == SCONST_TOKEN) $c.print (\"<%d:%s>\", $k, $s.strval);\n"
           "  else $c.print (\"<%d>\", $k);\n"
           "  $k = $s.scan ();\n"
           "}\n"
           "$c.print (\"<%d>\", $s.token);\n";
}

std::string Between(const std::string& console)
{
    const size_t first = console.find('<');
    const size_t last = console.rfind('>');
    return first == std::string::npos ? "" : console.substr(first, last - first + 1);
}

} // namespace

TEST_F(Scanners, TokensOfAFile)
{
    const struct {
        const char* input; // after a first word that initialize reads
        const char* switches;
        const char* tokens;
    } rows[] = {
        // ident, int, real, string, end; the language's own words are plain
        // identifiers.
        {"alpha 12 3.5 \"x\"", "", "<3:alpha><4:12><5:3.5><6:x><1>"},
        {"while if", "", "<3:while><3:if><1>"},
        // Line ends are blanks until EOFisToken (1), and again after (0).
        {"a\nb", "", "<3:a><3:b><1>"},
        {"a\nb\n", "$s.EOFisToken (1);", "<2><3:a><2><3:b><2><1>"},
        {"a\nb", "$s.EOFisToken (1); $s.EOFisToken (0);", "<3:a><3:b><1>"},
        // A dollar sign is a token of its own until DollarIsIdent (0).
        {"$abc", "", "<44><3:abc><1>"},
        {"$abc", "$s.DollarIsIdent (0);", "<3:$abc><1>"},
        {"$abc", "$s.DollarIsIdent (0); $s.DollarIsIdent (1);", "<44><3:abc><1>"},
    };
    for (const auto& row : rows) {
        Write("input.txt", (std::string("first\n") + row.input).c_str());
        EXPECT_EQ(Between(Run(TokenLoop(row.switches))), row.tokens) << row.input << " " << row.switches;
    }
    // The rest of a line as one string; the next token starts the next line.
    Write("input.txt", "first rest of \"it\"\nnext");
    EXPECT_EQ(Between(Run("$s.initialize ($in); $s.scanToEOL ();\n"
                          "$c.print (\"<%d:%s>\", $s.token, $s.strval);\n"
                          "$s.scan (); $c.print (\"<%s>\", $s.ident);")),
              "<6:rest of \"it\"><next>");
}

// Without a scanner every member gives its zero; finalize gives 1 once.
TEST_F(Scanners, FinalizeAndTheUninitialised)
{
    Write("input.txt", "word");
    EXPECT_EQ(Between(Run("$c.print (\"<%d|%s|%s|%d>\", $s.token, $s.strval, $s.ident, $s.scan ());\n"
                          "$s.initialize ($in);\n"
                          "$k = $s.finalize (); $r = $s.finalize ();\n"
                          "$c.print (\"<%d %d %d>\", $k, $r, $s.token);")),
              "<0|||0><1 0 0>");
}

// A scanner needs an open file with a stream: anything else is a script
// error and gives 0, and no scanner is made.
TEST_F(Scanners, InitializeWithoutAnOpenFileIsAnError)
{
    Write("input.txt", "word");
    const char* const cases[] = {
        "file $never; $k = $s.initialize ($never);",
        "$in.close (); $k = $s.initialize ($in);",
        "$k = $s.initialize ($c);",
    };
    for (const char* statements : cases) {
        bool ok = true;
        const std::string console = Run(statements, &ok);
        EXPECT_FALSE(ok) << statements;
        EXPECT_NE(console.find("initialize() called with no open file"), std::string::npos) << statements;
        EXPECT_EQ(Var("$k"), 0) << statements;
        EXPECT_EQ(Var("$s"), 0) << statements;
    }
}

// An array element keeps its scanner's id like a variable.
TEST_F(Scanners, ArrayElementsHoldScanners)
{
    Write("input.txt", "one two");
    EXPECT_EQ(Between(Run("scanner $a[3];\n"
                          "$a[2].initialize ($in); $a[2].scan ();\n"
                          "$c.print (\"<%s|%d|%s>\", $a[2].ident, $a[1].token, $a[1].ident);\n"
                          "$k = $a[2].finalize (); $r = $a[2].finalize ();\n"
                          "$c.print (\"<%d %d>\", $k, $r);")),
              "<two|0|><1 0>");
}

// Closing a file deletes the scanners reading it: their ids find nothing
// afterwards and nothing reads the closed stream. A run's scanners end with
// the run, however often one script object runs.
TEST_F(Scanners, ScannersEndWithTheirFileAndTheirRun)
{
    Write("input.txt", "one two three");
    EXPECT_EQ(Between(Run("scanner $t;\n"
                          "$s.initialize ($in); $t = $s;\n"
                          "$in.close ();\n"
                          "$c.print (\"<%d %d %d %d>\", $s.token, $s.scan (), $t.scan (), $s.finalize ());")),
              "<0 0 0 0>");
    EXPECT_TRUE(current->scanners.empty());

    auto repeated = std::make_unique<ScriptObject>();
    ASSERT_TRUE(repeated->CompileString("file $in; scanner $s, $u[4]; int $i;\n"
                                        "$in.open (\"input.txt\", \"r\");\n"
                                        "for ($i = 0; $i < 4; $i++) $u[$i].initialize ($in);\n"
                                        "$s.initialize ($in);\n"
                                        "$in.close ();\n"
                                        "$in.open (\"input.txt\", \"r\");\n"
                                        "$s.initialize ($in);\n"))
        << Console();
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(repeated->Run()) << Console();
        EXPECT_TRUE(repeated->scanners.empty());
    }
}
