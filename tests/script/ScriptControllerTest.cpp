// Controller expressions compiled by the language itself: a controller given
// a text evaluates what the text computes.
#include "ControllerScriptFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class ScriptControllers : public ControllerScriptTest {};

} // namespace

TEST_F(ScriptControllers, AControllerFollowsItsExpressionText)
{
    Controller* scale = element->NewUserController("scale", CT_FLOAT);
    int32_t line = -1;
    ASSERT_TRUE(scale->SetExpression("float $k; $k = 1.5; $scale = $k * 4;", &line)) << Console();
    float v = 0;
    EXPECT_TRUE(scale->EvalFloatExpression(v, 0));
    EXPECT_FLOAT_EQ(v, 6.0f);

    Controller* joint = element->NewUserController("joint.arm-X", CT_FLOAT);
    ASSERT_TRUE(joint->SetExpression("$joint.arm_X = 30;", &line)) << Console();
    EXPECT_TRUE(joint->EvalFloatExpression(v, 0));
    EXPECT_FLOAT_EQ(v, 30.0f);

    Controller* position = element->NewUserController("position", CT_POINT3);
    ASSERT_TRUE(position->SetExpression("$position = (1.5, 0, 2);", &line)) << Console();
    Point3 p;
    EXPECT_TRUE(position->EvalPointExpression(p, 0));
    EXPECT_EQ(p, Point3(1.5f, 0, 2));

    // A text that does not compile tells the line of its first error.
    EXPECT_FALSE(scale->SetExpression("float $k;\n$k = ;\n", &line));
    EXPECT_EQ(line, 2);
}

// Controller expressions come from project files and run at every
// evaluation: whatever would act on the program, the model, a window or a
// file is refused when the text compiles. Each text is compiled (and, should
// one compile, run) inside an empty folder that must stay empty.
TEST_F(ScriptControllers, ForbiddenCallsAreRefusedAndTouchNoFile)
{
    const std::string scratch = MakeTempFolder();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    Controller* scale = element->NewUserController("scale", CT_FLOAT);
    const char* const forbidden[] = {
        "refresh; $scale = 1;",
        "render; $scale = 1;",
        "view (\"front\"); $scale = 1;",
        "renderer (\"x\"); $scale = 1;",
        "GUI.Xenabled = 0; $scale = 1;",
        "$scale = GUI.Yenabled;",
        "#file ($f, \"input\")\nfile $f; $scale = 1;",
        "#command (\"object\")\n$scale = 1;",
        "#plugin (\"object\", \"export\", \"x\", \".txt\")\n$scale = 1;",
        "int $f; $f = fopen (\"written.txt\", \"w\"); $scale = 1;",
        "fprintf (1, \"x\"); $scale = 1;",
        "system (\"touch made\"); $scale = 1;",
        "$scale = remove (\"x\");",
        "object $o; $o = GetCurrentObject (); $scale = 1;",
        "project $p; $p = GetCurrentProject (); $scale = 1;",
        "file $f; $f.open (\"opened.txt\", \"w\"); $scale = 1;",
        "file $f; string $n; $n = \"$console\"; $f.open ($n, \"w\"); $scale = 1;",
        "file $f; $f.open (\"opened.txt\", \"w\"); $f.print (\"x\"); $scale = 1;",
        "file $f; $f.open (\"$console\", \"w\"); $f.close (); $scale = 1;",
        "file $f; scanner $s; $s.initialize ($f); $scale = 1;",
        "image $i; $i.WriteBMP (\"image.bmp\"); $scale = 1;",
        "image $i; $i.WriteJPG (\"image.jpg\", 90); $scale = 1;",
        "image $i; $i.WritePNG (\"image.png\"); $scale = 1;",
    };
    for (const char* text : forbidden) {
        int32_t line = 0;
        Console();
        EXPECT_FALSE(scale->SetExpression(text, &line)) << text;
        EXPECT_GT(line, 0) << text;
        scale->EvalFloatExpression(0);
        EXPECT_TRUE(std::filesystem::is_empty(scratch)) << text;
    }
    // The console stays open to an expression, and the formatter.
    EXPECT_TRUE(scale->SetExpression("file $c; $c.open (\"$console\", \"w\");\n"
                                     "$c.print (\"%s\\n\", PrintToString (\"%d\", 4)); $scale = 1;",
                                     nullptr))
        << Console();
    EXPECT_FLOAT_EQ(scale->EvalFloatExpression(0), 1.0f);
    EXPECT_NE(Console().find("4\n"), std::string::npos);
    // What an expression may do still compiles.
    EXPECT_TRUE(scale->SetExpression("string $s; $s = \"a\" + version (); $scale = $s.length + time () + frame ();",
                                     nullptr))
        << Console();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

// The controller side of a script: the result kind is named only for a
// controller expression and only when it is one of the four.
TEST_F(ScriptControllers, ControllerNamesAndReferenceValues)
{
    std::unique_ptr<ScriptObject> c(NewControllerScript());
    ASSERT_TRUE(c->SetControllerName("scale", ControllerScript::RESULT_FLOAT));
    EXPECT_FALSE(c->SetControllerName("other", 4));
    EXPECT_FALSE(c->SetControllerName("other", -1));
    EXPECT_EQ(c->controllerName, "scale");
    EXPECT_EQ(c->resultType, ST_FLOAT);
    ScriptObject plain;
    EXPECT_FALSE(plain.SetControllerName("scale", ControllerScript::RESULT_FLOAT));
    EXPECT_NE(Console().find("ScriptObject::SetControllerName(): non-controller script"), std::string::npos);

    // A reference takes a value of its own kind; another kind clears it (the
    // identity for a rotation); outside the list or the kinds nothing changes.
    ASSERT_TRUE(c->CompileString("quaternion $q; $q = GetAttributeQuaternion (\"a\", \"turn\");\n"
                                 "$scale = GetAttributeFloat (\"a\", \"scale\") + $q.x;"))
        << Console();
    ASSERT_EQ(c->CountReferences(), 2);
    EXPECT_EQ(c->GetReferenceType(0), ControllerScript::TYPE_QUATERNION);
    ChannelValue v;
    v.number = 2.0f;
    v.rotation = Quaternion(0.5f, 0, 0, 0);
    c->SetReferenceValue(0, v, ControllerScript::RESULT_QUATERNION);
    c->SetReferenceValue(1, v, ControllerScript::RESULT_FLOAT);
    c->SetReferenceValue(2, v, ControllerScript::RESULT_FLOAT);
    c->SetReferenceValue(1, v, 4);
    ASSERT_TRUE(c->Run()) << Console();
    EXPECT_FLOAT_EQ(c->GetFloatResult(), 2.5f);
    c->SetReferenceValue(0, v, ControllerScript::RESULT_FLOAT);
    c->SetReferenceValue(1, v, ControllerScript::RESULT_INT);
    ASSERT_TRUE(c->Run());
    EXPECT_FLOAT_EQ(c->GetFloatResult(), 0.0f);
    EXPECT_EQ(c->GetIntResult(), 0);
    EXPECT_EQ(c->GetQuaternionResult(), Quaternion());
    EXPECT_STREQ(c->GetReferenceElement(5), "");
}

// The obsolete #references directive still compiles: it adds an input of
// the element's channel (an input named twice is one) and declares its
// variable with the type named.
TEST_F(ScriptControllers, ReferencesDirectivesDeclareInputsAndVariables)
{
    std::unique_ptr<ScriptObject> c(NewControllerScript());
    ASSERT_TRUE(c->SetControllerName("scale", ControllerScript::RESULT_FLOAT));
    ASSERT_TRUE(c->CompileString("#references (\"Box\", position, point3, $p);\n"
                                 "#references (\"Box\", size, float, $s);\n"
                                 "#references (\"Box\", size, float, $t);\n"
                                 "$scale = $p.y * $s + $t;"))
        << Console();
    ASSERT_EQ(c->CountReferences(), 2);
    EXPECT_STREQ(c->GetReferenceElement(0), "Box");
    EXPECT_STREQ(c->GetReferenceChannel(0), "position");
    EXPECT_EQ(c->GetReferenceType(0), ControllerScript::TYPE_FLOAT3);
    EXPECT_STREQ(c->GetReferenceChannel(1), "size");
    EXPECT_EQ(c->GetReferenceType(1), ControllerScript::TYPE_FLOAT);
    ASSERT_TRUE(c->Run()) << Console();

    // A wrong type word or a variable without '$' is refused with its reason.
    for (const char* text : {"#references (\"Box\", size, string, $s);\n$scale = 1.0;",
                             "#references (\"Box\", size, float, s);\n$scale = 1.0;"}) {
        std::unique_ptr<ScriptObject> bad(NewControllerScript());
        ASSERT_TRUE(bad->SetControllerName("scale", ControllerScript::RESULT_FLOAT));
        Console();
        EXPECT_FALSE(bad->CompileString(text)) << text;
        const std::string said = Console();
        EXPECT_TRUE(said.find("controller type expected") != std::string::npos ||
                    said.find("user variable ($ident) expected: 's'") != std::string::npos)
            << said;
    }
}

// The example expression shipped with the program, as a user pastes it into
// an element's position channel: the element circles the origin.
TEST_F(ScriptControllers, TheShippedCircleExpressionCirclesTheOrigin)
{
    std::ifstream in(std::string(KX_TEST_DATA_DIR) + "/../../resources/scripts/CircleTheOrigin.expr");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    Controller* position = element->NewUserController("position", CT_POINT3);
    int32_t line = 0;
    ASSERT_TRUE(position->SetExpression(text.c_str(), &line)) << Console();
    Point3 p;
    ASSERT_TRUE(position->EvalPointExpression(p, 0));
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    for (int32_t frame : {7, 45}) {
        ASSERT_TRUE(position->EvalPointExpression(p, frame));
        EXPECT_NEAR(std::hypot(p.x, p.z), 10.0f, 1e-3f) << frame;
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_GT(std::abs(p.z), 0.1f) << "it moved by frame " << frame;
    }
}
