// Script kinds and directive lines, compiled from text: what each directive
// declares, the messages of the refused ones, and what a run of each kind
// starts with.
#include "ScriptTrees.h"

#include "app/FilePaths.h"
#include "mesh/SimpleSolid.h"
#include "model/ParametericPlugInCom.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/ScriptRegistry.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Compiles short script texts through the fixture's Compile, which keeps the latest script object
// for S() and hands back the console output as the listing. The refusal tests look for a message
// in that listing, while the accepting tests read what the directives left in the object: kind,
// parameters, button, file record. Other tests go on to run the script, either directly, through
// an export, or by installing a written file under its plug-in name and building a shape that
// carries the same name. Compile has to come before S(), and the tests that install a script end
// by clearing the registries.
class ScriptDirectives : public ScriptTest {
protected:
    // Compiles the text into a new script object.
    bool Compile(const std::string& text, std::string* listing = nullptr)
    {
        // Reads the console and drops the result, so that the text read after the compilation
        // holds this script's messages and none left by an earlier one.
        Console();
        // Each call replaces the previous script object, so parameter, button or file pointers
        // taken from S() before it must not be used afterwards.
        compiled = std::make_unique<ScriptObject>();
        const bool good = compiled->CompileString(text.c_str());
        const std::string shown = Console();
        if (listing) *listing = shown;
        return good;
    }
    ScriptObject& S() { return *compiled; }

    // Null until the first Compile, and S() dereferences it without a check.
    std::unique_ptr<ScriptObject> compiled;
};

// Ends with a newline because a directive needs a line of its own, and further directives are
// appended straight after it.
const char kMeshHead[] = "#plugin (\"object\", \"mesh\", \"Grid\");\n";

} // namespace

TEST_F(ScriptDirectives, RefusedDirectivesReportTheirMessagesAndFailTheCompilation)
{
    // Held as a std::string so that the table can join it to literals with +, which two plain
    // character arrays do not allow.
    const std::string mesh = kMeshHead;
    // Messages are matched letter by letter, so their wording here has to be exactly what the
    // compiler prints. Where a text puts the mesh line second, as in the first two cases, the
    // order itself is what gets refused: the parameter comes before any kind is set, or the kind
    // is set twice.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"#parameter (\"n\", int, 1, 0, 3);\n" + mesh, "'#parameter' directive not allowed for this type of script"},
        {"#command (\"object\");\n" + mesh, "script kind already set"},
        {"#command (\"shape\");\n", "unknown command type 'shape'"},
        {"#plugin (\"object\", \"brush\", \"x\");\n", "unknown object plugin type 'brush'"},
        {mesh + "#parameter (\"n\", int, 5, 0, 3);\n", "initval, minval, maxval not in order"},
        {mesh + "#parameter (\"n\", int, 5, 0);\n", "three int constants expected"},
        {mesh + "#parameter (\"f\", float, 0.5, 0);\n", "three int constants expected"},
        {mesh + "#parameter (\"f\", float, 0.5, 0, 1, bigger);\n", "unknown identifier 'bigger'"},
        {mesh + "#parameter (\"n\", int, 1, 0, 3);\n#parameter (\"n\", float, 1, 0, 3);\n",
         "parameter 'n' already defined"},
        {mesh + "#button (4, 2, 3, 1, 2);\n", "colors must be 2"},
        {mesh + "#button (33, 2, 2, 1, 2);\n", "width and hieght must be <= 32"},
        {mesh + "#button (4, 0, 2);\n", "width and hieght must be <= 32"},
        {mesh + "shape $s;\n", "missing #return directive"},
        {mesh + "#return ($s);\nint $s;\n", "return variable '$s' must be type shape"},
        {mesh + "#return ($s);\n", "return variable not declared: '$s'"},
        {mesh + "#return (s);\n", "return directive requires user variable ($ident): 's'"},
        {"#animated\n", "animated directive allowed only in object mesh plugins"},
        {"#return ($r);\n", "'#return' directive not allowed for this type of script"},
        {"#file ($f, \"text\");\n", "\"input\" parameter required"},
        {"#file ($f, \"input\", \"text\", \"binary\");\n", "multiple file type keywords (text, binary)"},
        {"#file ($f, \"input\");\n#file ($g, \"input\");\n", "multiple file directives: '$g'"},
        {"#file ($f, \"input\", 3);\n", "string constant expected"},
        {mesh + "#file ($f, \"input\");\n", "internal error ParseFileDirective #1"},
        {"#plugin (\"object\", \"export\", \"Points\", \".pts\");\n#file ($o, \"binary\");\n", "\"text\" expected"},
        {"#plugin (\"object\", \"export\", \"Points\", \"pts\");\n", "file extension 'pts' must begin with '.'"},
        {"#references (\"Box\", position, point3, $p);\n",
         "'#references' directive not allowed for this type of script"},
        {"#frobnicate\n", "'frobnicate' is not a valid directive"},
        {"# 3\n", "unknown '#'<directive>"},
        {"#command (\"object\") int $a;\n", "';' expected"},
        {"#command (\"object\"); int $a;\n", "extra scanner->tokens on directive line"},
    };
    // The message only has to occur somewhere in the listing, so a text may draw other messages
    // too. For example, the parameter with 5, 0, 3 is refused because its initial value 5 lies
    // above its maximum 3.
    for (const auto& c : cases) {
        std::string listing;
        EXPECT_FALSE(Compile(c.text, &listing)) << c.text;
        EXPECT_NE(listing.find(c.message), std::string::npos) << c.text << "\n" << listing;
    }
}

TEST_F(ScriptDirectives, AnOptionNamingAnExtensionWithoutItsTypeTextIsRefused)
{
    // "extension:" must be followed by the extension, ':' and the type text.
    for (const char* option : {"extension:txt", "extension:abcdefgh", "extension:"}) {
        std::string listing;
        EXPECT_FALSE(Compile(std::string("#file ($f, \"input\", \"") + option + "\");\nfile $f;\n", &listing));
        // One message answers all three forms: a short extension with no second colon, a longer
        // one with none, and nothing at all after the first colon.
        EXPECT_NE(listing.find("\"input\", \"text\", \"binary\", \"extension:<ext>:<message>\" or \"title:<title>\" "
                               "expected"),
                  std::string::npos)
            << option << "\n"
            << listing;
        // The "input" word before the bad option is acceptable by itself, yet a refused directive
        // leaves no partly filled record behind.
        EXPECT_EQ(S().fileDirective, nullptr) << option;
    }
}

TEST_F(ScriptDirectives, AButtonIsMadeOnlyWithASizeThatPassedItsCheck)
{
    // After an earlier error the size check says nothing more, but no record
    // of that height is made and filled.
    for (const char* text : {"#button (1, 2000000000, 2, 1);\n", "#button (1, -5, 2);\n",
                             "#button (2000000000, 2000000000, 2);\n"}) {
        std::string listing;
        EXPECT_FALSE(Compile(text, &listing)) << text;
        // None of these texts has a #plugin line, so the script kind is the first thing refused.
        // That is the earlier error under which the size must still keep a button from being made.
        EXPECT_NE(listing.find("'#button' directive not allowed for this type of script"), std::string::npos);
        EXPECT_EQ(S().button, nullptr) << text;
    }
}

TEST_F(ScriptDirectives, AMeshPlugInDeclaresItsParametersButtonAndShape)
{
    // The #return line names $grid before the shape is declared, which is accepted because the
    // variable may be declared later in the text. The last two words of the "size" parameter are
    // options that end up in its flags.
    const std::string text = std::string(kMeshHead) +
                             "#animated\n"
                             "#parameter (\"rows\", int, 2, 1, 10);\n"
                             "#parameter (\"size\", float, 1.5, -2, 1e3, scale, scale_z);\n"
                             "#button (8, 4, 2,\n   255, -1);\n"
                             "#return ($grid);\n"
                             "shape $grid;\n";
    std::string listing;
    ASSERT_TRUE(Compile(text, &listing)) << listing;
    EXPECT_EQ(S().kind, SCRIPT_PARAMETRIC_MESH);
    EXPECT_TRUE(S().invariant);
    EXPECT_TRUE(S().animated);
    EXPECT_EQ(S().plugInName, "Grid");
    EXPECT_EQ(S().returnVariableName, "$grid");
    ASSERT_EQ(S().parameters.size(), 2u);
    // The cast gives null both for a missing parameter and for one of the other type, so the
    // single assertion below covers both. Names are matched with case, which is why "Rows" finds
    // nothing.
    auto* rows = dynamic_cast<IntParameter*>(S().FindParameter("rows"));
    auto* size = dynamic_cast<FloatParameter*>(S().FindParameter("size"));
    ASSERT_TRUE(rows && size);
    EXPECT_EQ(S().FindParameter("Rows"), nullptr);
    EXPECT_EQ(rows->initialValue, 2);
    EXPECT_EQ(rows->minimum, 1);
    EXPECT_EQ(rows->maximum, 10);
    EXPECT_FLOAT_EQ(size->minimum, -2.0f);
    EXPECT_FLOAT_EQ(size->maximum, 1000.0f);
    EXPECT_EQ(size->flags, PARAMETER_FRESH | PARAMETER_SCALE | PARAMETER_SCALE_Z);
    // Copies each initial value into the current value, so it has to run before value is read.
    S().ResetParameters();
    EXPECT_FLOAT_EQ(size->value, 1.5f);
    EXPECT_EQ(rows->value, 2);
    // The directive gives width 8, height 4 and 2 colors. Height sets the number of rows, so the
    // list has four entries although the text supplies just two.
    ASSERT_NE(S().button, nullptr);
    EXPECT_EQ(S().button->width, 8);
    EXPECT_EQ(S().button->background, 0x999999u);
    // The rows span lines; those left out are 0.
    EXPECT_EQ(S().button->rows, (std::vector<int32_t>{255, -1, 0, 0}));
}

TEST_F(ScriptDirectives, AnIntParameterKeepsItsLargestValueAndHoldsToItsMinimum)
{
    ASSERT_TRUE(Compile(std::string(kMeshHead) +
                        "#parameter (\"wide\", int, 0, -2147483647, 2147483647);\n"
                        "#parameter (\"few\", int, 3, 2, 9);\n#return ($s);\nshape $s;\n"));
    auto* wide = dynamic_cast<IntParameter*>(S().FindParameter("wide"));
    auto* few = dynamic_cast<IntParameter*>(S().FindParameter("few"));
    ASSERT_TRUE(wide && few);
    // The range runs to both ends of a 32-bit int, so maximum minus minimum, or maximum plus one,
    // would overflow. The limit has to be held by plain comparison for this value to come back
    // unchanged.
    wide->SetValue(2147483647);
    EXPECT_EQ(wide->value, 2147483647);
    few->SetValue(-40);
    EXPECT_EQ(few->value, 2);
}

TEST_F(ScriptDirectives, AnExportPlugInWritesThroughItsFileVariable)
{
    std::string listing;
    // $i * 0.5 mixes an int with a float and gives a float, so the three passes print 0, 0.5 and 1
    // in the first column.
    ASSERT_TRUE(Compile("#plugin (\"object\", \"export\", \"Points\", \".pts\");\n"
                        "#file ($out, \"text\");\n#return ($written);\n"
                        "file $out; int $written, $i;\n"
                        "for ($i = 0; $i < 3; $i++) $out.print (\"%f %f %f\\n\", $i * 0.5, 1.0, -2.0);\n"
                        "$written = 1;\n",
                        &listing))
        << listing;
    EXPECT_EQ(S().kind, SCRIPT_OBJECT_EXPORT);
    EXPECT_EQ(S().plugInExtension, ".pts");
    EXPECT_TRUE(S().exportText);
    const std::string path = MakeTempFolder() + "/out.pts";
    EXPECT_TRUE(RunExportPlugIn(path.c_str(), &S())) << Console();
    // The file is opened for reading after the export has returned, so the comparison below also
    // needs the output to have been written out by then.
    std::ifstream written(path);
    EXPECT_TRUE(written.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0.000000 1.000000 -2.000000\n0.500000 1.000000 -2.000000\n1.000000 1.000000 -2.000000\n");

    // Without an output file the run stops before its first statement.
    EXPECT_FALSE(S().Run());
    EXPECT_NE(Console().find("ScriptObject::InitExecution(): missing file descriptor"), std::string::npos);
}

TEST_F(ScriptDirectives, AnExportToAFileThatCannotBeMadeIsRefusedWithItsMessage)
{
    ASSERT_TRUE(Compile("#plugin (\"object\", \"export\", \"Txt\", \".txt\");\n#file ($o, \"text\");\n"
                        "#return ($r);\nint $r; file $o;\n"));
    // The folders in this path do not exist, so opening the file fails before the script can run.
    EXPECT_FALSE(RunExportPlugIn((MakeTempFolder() + "/no/such/x.txt").c_str(), &S()));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text.rfind("unable to open file for writing:", 0), 0u) << Boxes().back().text;
    // A refused export must not leave the script marked as running.
    EXPECT_FALSE(S().running);
}

TEST_F(ScriptDirectives, TheFileDirectiveAsksForItsFileWithItsTitleAndTypes)
{
    const std::string folder = MakeTempFolder();
    const std::string input = folder + "/notes.txt";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the script opens it.
    std::ofstream(input) << "hello\n";
    // Sets a known import folder, since the picker is expected to start there and the pick then
    // changes it.
    SetImportDirectory("/tmp");
    ASSERT_TRUE(Compile("#file ($in, \"input\", \"extension:txt:Text files\", \"title:Pick notes\");\n"
                        "file $in;\n"));
    ASSERT_NE(S().fileDirective, nullptr);
    // The option says txt without a dot; the stored extension has one added.
    EXPECT_EQ(S().fileDirective->extension, ".txt");
    // The answer has to be queued before Run, which is when the picker is shown. An empty string
    // queued the same way stands for a cancelled picker.
    plat::Headless().QueuePick(input);
    // Counted beforehand so that the check below sees exactly one new picker from this run.
    const size_t shown = plat::Headless().shownPickers.size();
    // The run starts only once the chosen file is open.
    EXPECT_TRUE(S().Run()) << Console();
    ASSERT_EQ(plat::Headless().shownPickers.size(), shown + 1);
    const plat::FilePickRecord& picker = plat::Headless().shownPickers.back();
    EXPECT_EQ(picker.title, "Pick notes");
    EXPECT_EQ(picker.initialFolder, "/tmp");
    EXPECT_EQ(picker.filter.find("Text files"), 0u) << picker.filter;
    EXPECT_NE(picker.filter.find("*.txt"), std::string::npos) << picker.filter;
    EXPECT_NE(picker.filter.find("Any"), std::string::npos) << picker.filter;
    // The chosen file's folder is the import folder now.
    EXPECT_EQ(GetImportDirectory().rfind(folder, 0), 0u) << GetImportDirectory();

    // Cancelled: the run does not start.
    plat::Headless().QueuePick("");
    EXPECT_FALSE(S().Run());
    EXPECT_FALSE(S().running);
    EXPECT_EQ(Boxes().back().text, "Failed to open script input file");
}

// A plug-in shape builds whatever document is edited (here none is): a
// figure's named object or a scene's object element may need it built in
// those editors.
TEST_F(ScriptDirectives, APlugInShapeBuildsOutsideTheObjectEditorToo)
{
    // VertexN refers to points by the order in which they were added, 0 to 3, so the four corners
    // make one face.
    const std::string path = MakeTempFolder() + "/quad.vqs";
    std::ofstream(path) << "#plugin (\"object\", \"mesh\", \"Quad\");\n#return ($s);\nshape $s;\n"
                           "$s.Open ();\n$s.AddPoint ((0, 0, 0)); $s.AddPoint ((1, 0, 0));\n"
                           "$s.AddPoint ((1, 1, 0)); $s.AddPoint ((0, 1, 0));\n"
                           "$s.OpenFace (0, 0); $s.VertexN (0); $s.VertexN (1); $s.VertexN (2); $s.VertexN (3);\n"
                           "$s.CloseFace ();\n$s.Close ();\n";
    InstallScript(path.c_str());
    // The name given here has to equal the third argument of the script's #plugin line, as that is
    // how the shape finds its script.
    ParametericPlugInCom shape("Quad");
    shape.SetName("tile");
    ASSERT_NE(shape.RebuildIfNeeded(), nullptr);
    EXPECT_EQ(shape.mesh->faceCount, 1);
    EXPECT_EQ(shape.mesh->pointCount, 4);
    // The text after << is evaluated only if the check fails, so Boxes()[0] is not reached while
    // the list is empty.
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ClearScriptRegistries();
}

// An animated plug-in is built for the frame it is asked for, which need
// not be the frame its document shows (a scene evaluated for another frame,
// a movie's frame, a ghost): frame () gives that frame.
TEST_F(ScriptDirectives, AnAnimatedPlugInBuildsForTheFrameItIsAskedFor)
{
    const std::string path = MakeTempFolder() + "/rise.vqs";
    std::ofstream(path) << "#plugin (\"object\", \"mesh\", \"Rise\");\n#animated\n#return ($s);\nshape $s;\n"
                           "$s.Open ();\n$s.AddPoint ((0, 0, 0)); $s.AddPoint ((1, 0, 0));\n"
                           "$s.AddPoint ((1, 10 + frame (), 0));\n"
                           "$s.OpenFace (0, 0); $s.VertexN (0); $s.VertexN (1); $s.VertexN (2);\n"
                           "$s.CloseFace ();\n$s.Close ();\n";
    InstallScript(path.c_str());
    ParametericPlugInCom shape("Rise");
    shape.SetName("wall");
    // Build is given no frame and the script sees frame 0, so the third point stands at 10 + 0.
    shape.Build();
    Point3 top;
    ASSERT_TRUE(shape.mesh && shape.mesh->GetPoint(2, top));
    EXPECT_FLOAT_EQ(top.y, 10.0f);
    // Goes forward, back, then asks for the same frame again; the expected heights are 22, 15 and
    // 15.
    for (int32_t frame : {12, 5, 5}) {
        SCOPED_TRACE(frame);
        shape.UpdateForFrame(&frame, nullptr);
        // Fetched again through shape.mesh on each pass, because an update may replace the mesh.
        ASSERT_TRUE(shape.mesh && shape.mesh->GetPoint(2, top));
        EXPECT_FLOAT_EQ(top.y, 10.0f + float(frame));
    }
    EXPECT_TRUE(Boxes().empty());
    ClearScriptRegistries();
}

TEST_F(ScriptDirectives, APlugInShapeBuildsByRunningItsScriptOnItsOwnValues)
{
    const std::string path = MakeTempFolder() + "/grid.vqs";
    std::ofstream(path) << kMeshHead << "#parameter (\"rows\", int, 2, 1, 10);\n#return ($s);\nshape $s;\n";
    InstallScript(path.c_str());
    ASSERT_NE(FindMeshPlugInScript("Grid"), nullptr);
    ParametericPlugInCom shape("Grid");
    IntParameter rows("rows");
    // The shape's own range is wider than the script's 1 to 10, so 40 is valid for the shape and
    // is cut to 10 only when it is handed to the script.
    rows.minimum = -100;
    rows.maximum = 100;
    rows.value = 40;
    shape.AddParameter(rows);
    shape.Build();
    ASSERT_NE(shape.mesh, nullptr);
    // The script's range holds the shape's value; the result gave the mesh up.
    EXPECT_EQ(static_cast<IntParameter*>(FindMeshPlugInScript("Grid")->FindParameter("rows"))->value, 10);
    EXPECT_EQ(FindMeshPlugInScript("Grid")->GetResult()->type, ST_ERROR);
    EXPECT_TRUE(Boxes().empty());

    // A shape whose plug-in is not installed says so once and stands as the
    // 2 x 2 x 2 marker cube.
    ParametericPlugInCom lost("Gear");
    lost.SetName("cog");
    // Built twice on purpose: the second build must not add another message box.
    lost.Build();
    lost.Build();
    ASSERT_NE(lost.mesh, nullptr);
    EXPECT_EQ(lost.mesh->pointCount, 8);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Unable to locate script for Parameteric Plug-in:\n\nGear\n\nused to build:\n\ncog");
    ClearScriptRegistries();
}

TEST_F(ScriptDirectives, ParameterGivesTheDeclaredParametersValueInItsType)
{
    // Declares every variable the statements use, so that a refusal can come only from the
    // statement under test.
    const std::string head = std::string(kMeshHead) +
                             "#parameter (\"rows\", int, 2, 1, 10);\n"
                             "#parameter (\"size\", float, 1.5, -2, 1e3);\n"
                             "#return ($s);\nshape $s;\nint $r; float $z; string $name;\n";
    // The shift takes only ints, so it shows which type parameter () has: "rows" passes and "size"
    // is refused. The name must be a constant, and assigning "rows" to $name just before does not
    // make it one.
    const struct {
        const char* statement;
        const char* message;  // null: compiles
    } cases[] = {
        {"$r = parameter (\"rows\") << 1;", nullptr},
        {"$z = parameter (\"size\") * 2;", nullptr},
        {"$r = parameter (\"size\") << 1;", "illegal type arg"},
        {"$r = parameter (\"nope\");", "unknown parameter 'nope'"},
        {"$name = \"rows\"; $r = parameter ($name);", "parameter name must be constant"},
    };
    for (const auto& c : cases) {
        std::string listing;
        // This local hides the fixture's member of the same name inside the loop; S() still reads
        // the member.
        const bool compiled = Compile(head + c.statement + "\n", &listing);
        EXPECT_EQ(compiled, c.message == nullptr) << c.statement << "\n" << listing;
        if (c.message) {
            EXPECT_NE(listing.find(c.message), std::string::npos) << c.statement << "\n" << listing;
        }
    }

    std::string listing;
    // Compiled anew because the loop left S() holding its last, refused script.
    ASSERT_TRUE(Compile(head + "$r = parameter (\"rows\") << 1;\n$z = parameter (\"size\") * 2;\n", &listing))
        << listing;
    // The reset comes first; done after SetValue it would put "rows" back to 2. With 7 the shift
    // gives 14, while "size" keeps its initial 1.5 and doubles to 3.
    S().ResetParameters();
    dynamic_cast<IntParameter*>(S().FindParameter("rows"))->SetValue(7);
    // Run with no shape to fill, the plug-in ends refusing its result; the
    // statements before it have run.
    S().Run();
    EXPECT_EQ(IntOf(S().FindVariable("$r")), 14);
    EXPECT_FLOAT_EQ(FloatOf(S().FindVariable("$z")), 3.0f);
}
