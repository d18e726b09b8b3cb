// The file, attribute and image types of the language and the formatter of
// print and PrintToString, from script text and, for the formatter's bounds,
// directly.
#include "ScriptTrees.h"

#include "foundation/Attribute.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "script/ScriptExpr.h"
#include "script/ScriptFileBindings.h"
#include "script/ScriptImageBindings.h"
#include "script/ScriptParser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Test doubles: TestAttribute () gives a handle to the attribute a test
// names here; TestImage (slot) the image value of one of the script's slots.
Attribute* theTestAttribute = nullptr;

class TestAttributeFun : public SCFunction {
public:
    explicit TestAttributeFun(SCExpr* callee) : SCFunction(ST_ATTRIBUTE, callee) {}
    void Eval(ScriptObject*, ScriptValue* value) override
    {
        std::memset(value->payload, 0, sizeof value->payload);
        value->SetHandle(ST_ATTRIBUTE, theTestAttribute);
    }
};

class TestImageFun : public SCFunction {
public:
    TestImageFun(SCExpr* callee, SCExpr** list) : SCFunction(ST_IMAGE, callee), slot(list[0])
    {
        list[0] = nullptr;
    }
    ~TestImageFun() override { delete slot; }
    void Eval(ScriptObject* script, ScriptValue* value) override
    {
        MakeImageValue(script, slot->EvalInt(script), value);
    }
    SCExpr* slot;
};

SCExpr* NewTestAttribute(SCExpr* callee, int, SCExpr**, int32_t) { return new TestAttributeFun(callee); }
SCExpr* NewTestImage(SCExpr* callee, int, SCExpr** list, int32_t) { return new TestImageFun(callee, list); }
const InternalFunctionOps kTestAttributeOps{NewTestAttribute, nullptr};
const InternalFunctionOps kTestImageOps{NewTestImage, nullptr};
const ParamSpec kNoParameters[] = {{}};
const ParamSpec kSlotParameter[] = {{"slot", ST_INT, true, false}, {}};

void InstallTestDoubles()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    BuiltinSymbols().Insert(new SCInternalSymbol("TestAttribute", ST_ATTRIBUTE, kNoParameters, &kTestAttributeOps, 0));
    BuiltinSymbols().Insert(new SCInternalSymbol("TestImage", ST_IMAGE, kSlotParameter, &kTestImageOps, 0));
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Command(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

class FileBindings : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InstallTestDoubles();
        folder = MakeTempFolder();
        before = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(before);
        theTestAttribute = nullptr;
        ScriptTest::TearDown();
    }
    // Compiles and runs the text on the fixture's script; the console's text
    // comes back in console.
    // Each text gets a script object of its own (prepared first when the
    // test says how).
    bool CompileAndRun(const std::string& text)
    {
        Console();
        current = std::make_unique<ScriptObject>();
        if (prepare) prepare(*current);
        const bool ok = current->CompileString(text.c_str()) && current->Run();
        console = Console();
        return ok;
    }
    // Runs the statements with a console file $c open; what they print
    // between brackets is their answer.
    std::string Printed(const std::string& statements)
    {
        const std::string text = "file $c; string $s; int $i; object $o;\n$c.open (\"$console\", \"w\");\n" +
                                 statements + "\n$c.close ();";
        EXPECT_TRUE(CompileAndRun(text)) << text << "\n" << console;
        const size_t open = console.find('[');
        const size_t close = console.rfind(']');
        return open == std::string::npos || close == std::string::npos ? "?" : console.substr(open + 1, close - open - 1);
    }
    std::string Path(const char* name) const { return folder + "/" + name; }

    std::string folder;
    std::filesystem::path before;
    int32_t Var(const char* name) const { return IntOf(current->FindVariable(name)); }

    std::string console;
    std::unique_ptr<ScriptObject> current;
    std::function<void(ScriptObject&)> prepare;
};

ScriptValue FmtInt(int32_t i)
{
    ScriptValue v;
    v.type = ST_INT;
    v.SetInt(i);
    return v;
}
ScriptValue FmtFloat(float f)
{
    ScriptValue v;
    v.type = ST_FLOAT;
    v.SetFloat(f);
    return v;
}
ScriptValue FmtVector(int32_t type, std::vector<float> components)
{
    ScriptValue v;
    v.type = type;
    for (size_t i = 0; i < components.size(); ++i) v.SetFloat(components[i], int(i));
    return v;
}
ScriptValue FmtString(const char* text)
{
    ScriptValue v;
    v.type = ST_STRING;
    v.SetPointer(text); // borrowed: never released here
    return v;
}

std::string FormatOf(const char* format, const std::vector<ScriptValue>& values)
{
    char* text = lFormatString(format, values.data(), int32_t(values.size()));
    std::string s = text ? text : "<null>";
    ScriptFreeString(text);
    return s;
}

} // namespace

// The formatter: every conversion takes a value (vectors a component at a
// time), mismatches print their marker, unknown letters stand for
// themselves, and the text ends where the values do.
TEST(ScriptFormat, ConversionsTakeValuesInOrder)
{
    const std::string longText(1000, 'q');
    const struct {
        const char* format;
        std::vector<ScriptValue> values;
        std::string expected;
    } rows[] = {
        {"%5.2f", {FmtFloat(3.14159f)}, " 3.14"},
        {"%d", {FmtFloat(2.5f)}, "<<int>>"},
        {"%f", {FmtInt(2)}, "<<float>>"},
        {"%s", {FmtInt(7)}, "<<string>>"},
        {"%c%c", {FmtInt(0x141), FmtInt('k')}, "Ak"},
        {"%f %f %f", {FmtVector(ST_FLOAT3, {1, 2, 3})}, "1.000000 2.000000 3.000000"},
        {"%f;", {FmtVector(ST_FLOAT3, {1, 2, 3})}, "1.000000;"},
        {"%f %d", {FmtVector(ST_FLOAT2, {1, 2}), FmtInt(7)}, "1.000000 <<int>>"},
        {"%g %g %g %g|%d", {FmtVector(ST_QUATERNION, {1, 2, 3, 4}), FmtInt(5)}, "1 2 3 4|5"},
        {"a %d b %d c", {FmtInt(1)}, "a 1 b "},
        {"100%% %d", {FmtInt(3)}, "100% 3"},
        {"%x", {FmtInt(255)}, "%x"},
        {"%-5d", {FmtInt(3)}, "%-5d"},
        {"%05d|%.3s|%e", {FmtInt(42), FmtString("abcdef"), FmtFloat(1.5f)}, "00042|abc|1.500000e+00"},
        {"no conversions here", {}, "no conversions here"},
        {"%s", {FmtString(nullptr)}, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(FormatOf(row.format, row.values), row.expected) << row.format;
    EXPECT_EQ(FormatOf(nullptr, {FmtInt(1)}), "");
    // Long results come back whole, however they are made.
    const std::string many(600, 'x');
    EXPECT_EQ(FormatOf(many.c_str(), {}), many);
    EXPECT_EQ(FormatOf("<%s>", {FmtString(longText.c_str())}), "<" + longText + ">");
}

// The cases the formatter must bound itself: a format ending inside a
// conversion, conversion texts of any length, fields wider than any work
// buffer. None may read past the format or write past a buffer (the
// sanitizers watch), and each gives a defined text.
TEST(ScriptFormat, BoundedForAnyFormat)
{
    EXPECT_EQ(FormatOf("ab%", {FmtInt(1)}), "ab%");
    EXPECT_EQ(FormatOf("ab%12.", {FmtInt(1)}), "ab%12.");
    EXPECT_EQ(FormatOf("ab%12", {}), "ab");
    // A conversion text of 40 characters keeps its letter and its meaning.
    const std::string zeros = "%" + std::string(38, '0') + "5d";
    EXPECT_EQ(FormatOf(zeros.c_str(), {FmtInt(3)}), "00003");
    const std::string longPrecision = "%." + std::string(35, '0') + "2f";
    EXPECT_EQ(FormatOf(longPrecision.c_str(), {FmtFloat(1.0f)}), "1.00");
    // Output far past 255 characters from one conversion.
    const std::string wide = FormatOf("%300d", {FmtInt(7)});
    EXPECT_EQ(wide, std::string(299, ' ') + "7");
    // A width past any sense is bounded, not an overflow or a huge text.
    const std::string huge = FormatOf("%99999999999999999999d|", {FmtInt(1)});
    EXPECT_EQ(huge.size(), size_t(kScriptFormatMaxField) + 1);
    EXPECT_EQ(huge.back(), '|');
    EXPECT_EQ(FormatOf("%.99999999999999f", {FmtFloat(0.5f)}).size(), size_t(kScriptFormatMaxField) + 2);
}

// PrintToString and print from script text, and the file errors.
TEST_F(FileBindings, PrintToStringAndPrint)
{
    const struct {
        const char* statements;
        const char* expected;
    } rows[] = {
        {"$s = PrintToString (\"%f\", 2);", "<<float>>"},
        {"$s = PrintToString (\"%s\", 7);", "<<string>>"},
        {"$s = PrintToString (\"%f;\", (1, 2, 3));", "1.000000;"},
        {"$s = PrintToString (\"%%\");", "%"},
        {"$s = PrintToString (\"%-5d\", 3);", "%-5d"},
        {"$s = PrintToString (\"%d\", $o);", "<<int>>"},
        {"$s = PrintToString (\"plain text\");", "plain text"},
        {"$s = PrintToString (\"%s and %d\", \"words\", 12);", "words and 12"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Printed(std::string(row.statements) + "\n$c.print (\"[%s]\", $s);"), row.expected) << row.statements;
    // A result far over 128 bytes comes back whole.
    EXPECT_EQ(Printed("$s = PrintToString (\"%s%s%s\", \"" + std::string(100, 'a') + "\", \"" + std::string(100, 'b') +
                      "\", \"" + std::string(100, 'c') + "\");\n$c.print (\"[%s]\", $s);"),
              std::string(100, 'a') + std::string(100, 'b') + std::string(100, 'c'));
    // print takes values of the printable types only; PrintToString any.
    ScriptObject printing, formatting;
    EXPECT_FALSE(printing.CompileString("file $f; object $o; $f.print (\"%d\", $o);"));
    EXPECT_NE(Console().find("unsupporterd type to print()"), std::string::npos);
    EXPECT_TRUE(formatting.CompileString("object $o; string $s; $s = PrintToString (\"%d\", $o);")) << Console();
}

TEST_F(FileBindings, OpenCloseAndTheirErrors)
{
    // print to a variable never opened.
    EXPECT_FALSE(CompileAndRun("file $f; $f.print (\"x\");"));
    EXPECT_NE(console.find("lFilePrint() called with no active file"), std::string::npos);

    // Opening twice: the second gives 0 and the first stays open; closing
    // twice: the second reports and gives 0.
    EXPECT_FALSE(CompileAndRun("file $f; int $a, $b, $open;\n"
                               "$a = $f.open (\"one.txt\", \"w\");\n"
                               "$b = $f.open (\"two.txt\", \"w\");"));
    EXPECT_NE(console.find("open() called on open file"), std::string::npos);
    EXPECT_GT(Var("$a"), 0);
    EXPECT_EQ(Var("$b"), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("one.txt")));
    EXPECT_FALSE(std::filesystem::exists(Path("two.txt")));

    EXPECT_FALSE(CompileAndRun("file $f; int $a, $b, $open;\n"
                               "$f.open (\"one.txt\", \"w\");\n"
                               "$f.print (\"%d-%s\\n\", 5, \"five\");\n"
                               "$a = $f.close ();\n"
                               "$open = $f.IsOpen ();\n"
                               "$b = $f.close ();"));
    EXPECT_NE(console.find("close() called on closed file"), std::string::npos);
    EXPECT_EQ(Var("$a"), 1);
    EXPECT_EQ(Var("$open"), 0);
    EXPECT_EQ(Var("$b"), 0);
    EXPECT_EQ(ReadWhole(Path("one.txt")), "5-five\n");

    // The console only for writing; a mode outside the five gives 0.
    ASSERT_TRUE(CompileAndRun("file $f, $g; int $a, $b;\n"
                              "$a = $f.open (\"$console\", \"r\");\n"
                              "$b = $g.open (\"x.txt\", \"rw\");"))
        << console;
    EXPECT_EQ(Var("$a"), 0);
    EXPECT_EQ(Var("$b"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("x.txt")));

    // A file kept in an array element is opened and closed through it.
    ASSERT_TRUE(CompileAndRun("file $f[2]; int $a;\n"
                              "$f[1].open (\"element.txt\", \"w\");\n"
                              "$f[1].print (\"%s\", \"in an element\");\n"
                              "$a = $f[1].close ();"))
        << console;
    EXPECT_EQ(ReadWhole(Path("element.txt")), "in an element");
}

TEST_F(FileBindings, NamePartsOfAnOpenFile)
{
    const struct {
        const char* name;
        const char* dir;
        const char* root;
        const char* ext;
    } rows[] = {
        {"D:\\models\\scene.obj", "D:\\models\\", "scene", "obj"},
        {"plain", "", "plain", ""},
        {"sub/part.tar.gz", "sub/", "part.tar", "gz"},
    };
    std::filesystem::create_directory(Path("sub"));
    for (const auto& row : rows) {
        std::string quoted;
        for (const char* c = row.name; *c; ++c) quoted += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        const std::string answer = Printed("file $f; $f.open (\"" + quoted +
                                           "\", \"w\");\n$c.print (\"[%s|%s|%s|%s]\", $f.GetName (), "
                                           "$f.GetDir (), $f.GetRoot (), $f.GetExt ());\n$f.close ();");
        EXPECT_EQ(answer, std::string(row.name) + "|" + row.dir + "|" + row.root + "|" + row.ext) << row.name;
    }
    // A file not open has no name parts.
    EXPECT_EQ(Printed("file $f; $c.print (\"[%s%s]\", $f.GetName (), $f.GetExt ());"), "");
}

TEST_F(FileBindings, AttributeValues)
{
    Attribute attribute("weight");
    theTestAttribute = &attribute;
    attribute.SetFloat(2.5f);
    EXPECT_EQ(Printed("attribute $a; $a = TestAttribute ();\n"
                      "$i = $a.SetKind (ATTRIB_INT);\n"
                      "$c.print (\"[%d %d %d %g \", $i, $a.GetKind () == ATTRIB_INT, $a.GetIntValue (), "
                      "$a.GetFloatValue ());\n"
                      "$i = $a.SetKind (7);\n"
                      "$c.print (\"%d %d %s]\", $i, $a.GetKind () == ATTRIB_INT, $a.GetName ());"),
              "1 1 0 2.5 0 1 weight");
    EXPECT_EQ(attribute.type, ATTR_INT);
    EXPECT_FLOAT_EQ(attribute.floatValue, 2.5f);

    // A setter clears the other kinds' fields.
    attribute.SetString("text");
    EXPECT_EQ(Printed("attribute $a; $a = TestAttribute ();\n"
                      "$i = $a.SetIntValue (4);\n"
                      "$c.print (\"[%d %d <%s> %g %g %g %g]\", $i, $a.GetIntValue (), $a.GetStringValue (), "
                      "$a.GetQuaternionValue ());"),
              "1 4 <> 0 0 0 1");
    EXPECT_EQ(Printed("attribute $a; $a = TestAttribute ();\n"
                      "$a.SetQuaternionValue ((0, 0, 2, 2));\n"
                      "$a.SetStringValue (\"s\");\n"
                      "$a.SetPoint3Value ((1, 2, 3));\n"
                      "$c.print (\"[%d %g %g %g]\", $a.GetKind () == ATTRIB_POINT3, $a.GetPoint3Value ());"),
              "1 1 2 3");
    EXPECT_EQ(attribute.type, ATTR_POINT3);
    EXPECT_EQ(attribute.stringValue, "");

    // A null attribute, and one that has ended, give the failure values.
    theTestAttribute = nullptr;
    const char* nullReads = "attribute $a; $a = TestAttribute ();\n"
                            "$c.print (\"[%d %d %g %g %g %g <%s>]\", $a.SetIntValue (3), $a.GetKind (), "
                            "$a.GetQuaternionValue (), $a.GetName ());";
    EXPECT_EQ(Printed(nullReads), "0 0 0 0 0 0 <>");
}

// The images a render left: JPEG of quality 95 unless given, PNG with or
// without alpha, and nothing from an empty slot.
TEST_F(FileBindings, ImagesWriteTheirFiles)
{
    // Blue, green, red, alpha: alpha 128 everywhere.
    std::vector<uint8_t> row;
    for (int32_t x = 0; x < 8; ++x) row.insert(row.end(), {0x60, 0x40, 0x20, 0x80});
    auto image = std::make_unique<TBBitmap24>(8, 6, nullptr, 32);
    for (int32_t y = 0; y < 6; ++y) image->SetPixelRow(row.data(), 0, 7, y);
    std::shared_ptr<TBBitmap24> kept(std::move(image));
    prepare = [kept](ScriptObject& s) { s.renderedImages[SCRIPT_IMAGE_COLOR - 1] = kept->Clone(); };
    ASSERT_TRUE(CompileAndRun("image $i, $d; int $jpg, $jpg50, $png, $alpha, $bmp, $depth, $none;\n"
                              "$i = TestImage (1);\n"
                              "$d = TestImage (3);\n"
                              "$jpg = $i.WriteJPG (\"out.jpg\");\n"
                              "$jpg50 = $i.WriteJPG (\"out50.jpg\", 50);\n"
                              "$png = $i.WritePNG (\"out.png\");\n"
                              "$alpha = $i.WritePNG (\"alpha.png\", 1);\n"
                              "$bmp = $i.WriteBMP (\"out.bmp\");\n"
                              "$depth = $d.WritePNG (\"depth.png\");\n"
                              "$none = $i.WriteJPG (\"no-such-folder/x.jpg\");"))
        << console;
    for (const char* name : {"$jpg", "$jpg50", "$png", "$alpha", "$bmp"}) EXPECT_EQ(Var(name), 1) << name;
    EXPECT_EQ(Var("$depth"), 0);
    EXPECT_EQ(Var("$none"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("depth.png")));
    TBBitmap24 back(1, 1);
    EXPECT_TRUE(ReadFileJPEG(back, Path("out.jpg")));
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(Command("identify -format '%Q' " + Path("out.jpg")), "95");
    EXPECT_EQ(Command("identify -format '%Q' " + Path("out50.jpg")), "50");
    EXPECT_EQ(Command("identify -format '%[channels]' " + Path("out.png")), "srgb");
    EXPECT_EQ(Command("identify -format '%[channels]' " + Path("alpha.png")), "srgba");
    EXPECT_EQ(Command("identify -format '%[fx:int(255*p{0,0}.a)]' " + Path("alpha.png")), "128");
}
