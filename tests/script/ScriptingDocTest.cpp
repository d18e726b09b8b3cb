// Every code example of the users' language reference (docs/scripting.md)
// compiles: "script" blocks as script files, "expression" blocks as the
// position channel's controller expression of an element.
#include "ControllerScriptFixture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DocExample {
    std::string kind;
    std::string text;
    int line = 0; // of the opening fence
};

// Each line that begins with three backticks flips between inside and outside a block; an indented
// fence counts as plain text. A file that cannot be opened yields no lines and so an empty list,
// which the count check in the test reports.
std::vector<DocExample> DocExamples()
{
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/../../docs/scripting.md");
    std::vector<DocExample> found;
    std::string line;
    // Points into found, whose elements move when it grows. That is harmless here, since a block
    // is appended only while open is null.
    DocExample* open = nullptr;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.rfind("```", 0) == 0) {
            // Inside a block every fence closes it, whatever follows the backticks.
            if (open) open = nullptr;
            else open = &found.emplace_back(DocExample{line.substr(3), "", number});
        } else if (open) {
            open->text += line + "\n";
        }
    }
    return found;
}

class ScriptingDoc : public ControllerScriptTest {};

} // namespace

TEST_F(ScriptingDoc, EveryExampleCompiles)
{
    const std::vector<DocExample> examples = DocExamples();
    ASSERT_GE(examples.size(), 8u) << "the reference was not found or lost its examples";
    for (const DocExample& e : examples) {
        SCOPED_TRACE("docs/scripting.md line " + std::to_string(e.line));
        Console();
        if (e.kind == "script") {
            ScriptObject fresh;
            EXPECT_TRUE(fresh.CompileString(e.text.c_str())) << e.text << Console();
        } else if (e.kind == "expression") {
            Controller* position = element->NewUserController("position", CT_POINT3);
            int32_t line = 0;
            EXPECT_TRUE(position->SetExpression(e.text.c_str(), &line)) << e.text << Console();
            // Expressions must also evaluate, here at frame 0; the resulting point itself is not
            // compared.
            Point3 p;
            EXPECT_TRUE(position->EvalPointExpression(p, 0));
        } else {
            ADD_FAILURE() << "a code block of unknown kind \"" << e.kind << "\"";
        }
    }
}
