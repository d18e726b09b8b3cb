// Controller expressions compiled by the language itself: a controller given
// a text evaluates what the text computes.
#include "ScriptTrees.h"

#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"

#include <memory>

namespace {

class ScriptControllers : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        saved = theControllerScripts.Install(&theScriptObjectMaker);
        scene = std::make_unique<Scene>(nullptr, "s");
        element = new Target;
        element->SetName("e");
        scene->AddElement(element);
    }
    void TearDown() override
    {
        scene.reset();
        theControllerScripts.Install(saved);
        ScriptTest::TearDown();
    }
    ControllerScripts* saved = nullptr;
    std::unique_ptr<Scene> scene;
    Target* element = nullptr;
};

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

// Controller expressions may not act on the program: the statements that
// would are refused when the text compiles.
TEST_F(ScriptControllers, ProgramStatementsAreRefusedInExpressions)
{
    Controller* scale = element->NewUserController("scale", CT_FLOAT);
    for (const char* text : {"refresh; $scale = 1;", "render; $scale = 1;", "view (\"front\"); $scale = 1;",
                             "renderer (\"x\"); $scale = 1;"}) {
        int32_t line = 0;
        Console();
        EXPECT_FALSE(scale->SetExpression(text, &line)) << text;
        EXPECT_NE(Console().find("in invariant script"), std::string::npos) << text;
    }
}
