// Controller expressions: default texts, evaluation and its failure values,
// binding the channels a script reads, the dependency check, the cached value
// range and joint renames in the text. The language is the fake of
// FakeControllerScript.h.
#include "FakeControllerScript.h"

#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Ref = FakeProgram::Reference;

class Expressions : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = std::make_unique<Scene>(nullptr, "s");
    }
    void TearDown() override
    {
        scene.reset();
        HeadlessTest::TearDown();
    }
    Target* Add(const char* name)
    {
        auto* t = new Target;
        t->SetName(name);
        scene->AddElement(t);
        return t;
    }
    // A program giving a float result computed from its references.
    void Program(const char* text, std::vector<Ref> refs, std::function<void(FakeControllerScript&)> body,
                 int32_t resultType = ControllerScript::TYPE_FLOAT)
    {
        maker.programs[text] = FakeProgram{std::move(refs), resultType, std::move(body)};
    }
    FakeScriptMaker maker;
    std::unique_ptr<Scene> scene;
};

TEST_F(Expressions, DefaultExpressionTexts)
{
    maker.acceptAll = true;
    Target* e = Add("e");
    struct Case {
        const char* channel;
        int32_t type;
        Point3 point;
        float number;
        const char* expected;
    } cases[] = {
        {"position", CT_POINT3, {1.5f, 0, 2}, 0, "$position = (1.5, 0, 2);"},
        {"position", CT_POINT3, {0, 0, 0}, 0, "$position = (0.0, 0.0, 0.0);"},
        {"joint.arm-X", CT_FLOAT, {}, 30, "$joint.arm_X = 30;"},
        {"scale", CT_FLOAT, {}, 0, "$scale = 0.0;"},
        {"orientation", CT_ROTATION, {}, 0, "$orientation = (0.0, 0.0, 0.0, 1.0);"},
    };
    for (const Case& k : cases) {
        Controller* c = e->NewUserController(k.channel, k.type);
        ChannelValue v;
        v.type = k.type;
        v.point = k.point;
        v.number = k.number;
        v.rotation = Quaternion(0.3f, 0.1f, 0.0f, 0.95f);
        const char* text = c->MakeDefaultExpression(v);
        ASSERT_NE(text, nullptr) << k.expected;
        EXPECT_STREQ(text, k.expected);
    }
    ChannelValue on;
    on.type = CT_BOOL;
    on.flag = 5;
    EXPECT_STREQ(e->NewUserController("roll", CT_BOOL)->MakeDefaultExpression(on), "$roll = 1;");
}

TEST_F(Expressions, WithoutALanguageTheTextIsKeptUnused)
{
    theControllerScripts.Install(nullptr);
    Target* e = Add("e");
    Controller* c = e->NewChannelController("scale", false, nullptr, 0);
    c->track->SetKey(0, 3.0f, true);
    int32_t line = 0;
    EXPECT_FALSE(c->SetExpression("$scale = 2.0;", &line));
    EXPECT_EQ(line, 1);
    EXPECT_TRUE(c->hasExpression);
    EXPECT_FALSE(c->expressionCompiled);
    EXPECT_EQ(c->expressionText, "$scale = 2.0;");
    EXPECT_EQ(c->track->GetControllerKind(), CK_CURVE);
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(0), 3.0f);
    float v = -1;
    EXPECT_FALSE(c->EvalFloatExpression(v, 0));
    EXPECT_EQ(v, 0.0f);
    // Keying reads the channel as the track does: the curve, not a zero.
    ASSERT_TRUE(c->GetFloatValue(0, v));
    EXPECT_FLOAT_EQ(v, 3.0f);
    EXPECT_EQ(c->MakeDefaultExpression(ChannelValue()), nullptr);
    theControllerScripts.Install(&maker);
}

TEST_F(Expressions, EvaluationScalesWrapsAnglesAndFallsBackToTheCurve)
{
    Target* e = Add("e");
    Controller* c = e->NewUserController("turn", CT_FLOAT);
    c->angleChannel = true;
    float result = 0;
    Program("turn", {}, [&](FakeControllerScript& s) { s.floatResult = result; });
    ASSERT_TRUE(c->SetExpression("turn", nullptr));
    EXPECT_EQ(c->track->GetControllerKind(), CK_EXPRESSION);
    const std::pair<float, float> angles[] = {{725, 5}, {-725, -5}, {400, -320}, {-400, 320}, {360, 360},
                                              {-360, -360}, {90, 90}};
    for (auto [given, read] : angles) {
        result = given;
        float v = 0;
        EXPECT_TRUE(c->EvalFloatExpression(v, 0));
        EXPECT_FLOAT_EQ(v, read) << given;
    }
    // The scale multiplies; a result of another type reads 0.0.
    c->angleChannel = false;
    c->scale = 2.0f;
    result = 1.5f;
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(4), 3.0f);
    maker.programs["turn"].resultType = ControllerScript::TYPE_INT;
    ASSERT_TRUE(c->SetExpression("turn", nullptr));
    EXPECT_EQ(c->EvalFloatExpression(0), 0.0f);
    // Null goes back to the curve.
    c->track->SetKey(0, 7.0f, true);
    EXPECT_TRUE(c->SetExpression(nullptr, nullptr));
    EXPECT_FALSE(c->hasExpression);
    EXPECT_EQ(c->track->GetControllerKind(), CK_CURVE);
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(0), 7.0f);
}

TEST_F(Expressions, BindingReadsControllersGettersAndZerosForMissingElements)
{
    Target* a = Add("a");
    Target* b = Add("b");
    b->position = {4, 5, 6};
    a->SetPositionKeyed(10, {10, 0, 0});  // a's position: a controller with keys
    std::vector<ChannelValue> seen;
    Program("read",
            {{"a", "position", ControllerScript::TYPE_FLOAT3},
             {"b", "position", ControllerScript::TYPE_FLOAT3},
             {"b", "position", ControllerScript::TYPE_FLOAT},  // a type mismatch
             {"ghost", "orientation", ControllerScript::TYPE_QUATERNION},
             {"ghost", "scale", ControllerScript::TYPE_FLOAT}},
            [&](FakeControllerScript& s) {
                seen = s.values;
                s.floatResult = 1.0f;
            });
    Controller* c = Add("reader")->NewUserController("u", CT_FLOAT);
    ASSERT_TRUE(c->SetExpression("read", nullptr));
    auto& script = static_cast<FakeControllerScript&>(*c->expressionScript);
    script.values[2].number = 9.0f;
    script.values[4].number = 9.0f;
    script.values[3].rotation = Quaternion(1, 0, 0, 0);
    EXPECT_FLOAT_EQ(c->EvalFloatExpression(5), 1.0f);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_NEAR(seen[0].point.x, 5.0f, 1e-4);  // halfway between the keys
    EXPECT_EQ(seen[1].point, Point3(4, 5, 6));
    EXPECT_EQ(seen[2].number, 9.0f);          // kept
    EXPECT_EQ(seen[3].rotation, Quaternion()); // the identity
    EXPECT_EQ(seen[4].number, 0.0f);
}

TEST_F(Expressions, SelfReferenceIsRefusedAndTheTrackKeepsItsCurve)
{
    Target* e = Add("e");
    Controller* c = e->NewChannelController("scale", false, nullptr, 0);
    c->track->SetKey(0, 2.0f, true);
    Program("self", {{"e", "position", ControllerScript::TYPE_FLOAT3}}, nullptr);
    int32_t line = 0;
    EXPECT_FALSE(c->SetExpression("self", &line));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Script dependency causes a circular reference in:"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("e to e"), std::string::npos);
    EXPECT_EQ(c->expressionText, "self");
    EXPECT_TRUE(c->hasExpression);
    EXPECT_FALSE(c->expressionCompiled);
    EXPECT_EQ(c->track->GetControllerKind(), CK_CURVE);
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(0), 2.0f);
}

TEST_F(Expressions, ExpressionsReadingEachOtherAreRefusedAndNeverRecurse)
{
    Target* a = Add("a");
    Target* b = Add("b");
    Program("readB", {{"b", "scale", ControllerScript::TYPE_FLOAT}},
            [](FakeControllerScript& s) { s.floatResult = s.values[0].number + 1; });
    Program("readA", {{"a", "scale", ControllerScript::TYPE_FLOAT}},
            [](FakeControllerScript& s) { s.floatResult = s.values[0].number + 1; });
    Controller* ca = a->NewChannelController("scale", false, nullptr, 0);
    Controller* cb = b->NewChannelController("scale", false, nullptr, 0);
    ASSERT_TRUE(ca->SetExpression("readB", nullptr));
    // a now depends on b: b reading a closes the loop.
    EXPECT_FALSE(cb->SetExpression("readA", nullptr));
    EXPECT_EQ(Boxes().size(), 1u);

    // A file can hold such a pair; forced usable, an evaluation still ends:
    // the read that comes back gets 0.
    cb->expressionCompiled = true;
    cb->track->expression = true;
    cb->track->expressionController = cb;
    EXPECT_FLOAT_EQ(ca->EvalFloatExpression(0), 2.0f);  // b reads a as 0, a = b + 1
    EXPECT_FALSE(ca->evaluating);
    scene->EvaluateAtFrame(0);

    // The scene's check disables one of them, keeping its text.
    AddExpressionDependencies(cb, scene.get(), b);
    const int32_t circular = a->CheckScriptDependencies(nullptr) + b->CheckScriptDependencies(nullptr);
    EXPECT_EQ(circular, 1);
    EXPECT_FALSE(ca->expressionCompiled && cb->expressionCompiled);
    EXPECT_EQ(ca->expressionText, "readB");
    EXPECT_EQ(cb->expressionText, "readA");
}

TEST_F(Expressions, ValueRangeIsCachedUntilAChange)
{
    Target* e = Add("e");
    Controller* c = e->NewUserController("u", CT_FLOAT);
    c->frameCount = 10;
    Program("two", {}, [](FakeControllerScript& s) { s.floatResult = 2.0f; });
    ASSERT_TRUE(c->SetExpression("two", nullptr));
    Point3 lo, hi;
    maker.runs = 0;
    c->GetValueRange(lo, hi);
    EXPECT_EQ(lo, Point3(2, 0, 0));
    EXPECT_EQ(hi, Point3(2, 0, 0));
    EXPECT_EQ(maker.runs, 10);
    ASSERT_EQ(c->valueCache.size(), 10u);
    c->GetValueRange(lo, hi);
    EXPECT_EQ(maker.runs, 10);
    // No frames: both ends (0, 0, 0).
    c->frameCount = 0;
    c->valuesChanged = true;
    lo = hi = Point3(5, 5, 5);
    c->GetValueRange(lo, hi);
    EXPECT_EQ(lo, Point3());
    EXPECT_EQ(hi, Point3());
    // Without an expression: the curve's bounds.
    c->SetExpression(nullptr, nullptr);
    c->track->SetKey(0, -1.0f, true);
    c->track->SetKey(5, 3.0f, true);
    c->GetValueRange(lo, hi);
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(hi.x, 3.0f);
}

TEST_F(Expressions, RenameJointReferencesLeavesLongerNamesAndOtherWords)
{
    maker.acceptAll = true;
    Target* e = Add("e");
    Controller* c = e->NewUserController("u", CT_FLOAT);
    c->SetExpression("$u = $joint.arm_X + $joint.armrest_X + $arm_X + $joint.arm_X;", nullptr);
    c->RenameJointReferences("arm_X", "hand_X");
    EXPECT_EQ(c->expressionText, "$u = $joint.hand_X + $joint.armrest_X + $arm_X + $joint.hand_X;");
    EXPECT_TRUE(c->expressionCompiled);
    EXPECT_EQ(ExpressionIdentifier("joint.left arm-Z"), "joint.left_arm_Z");

    // Renaming the bone of a joint channel renames its references.
    Bone bone("arm");
    Controller* joint = e->CreateController("joint.arm-X", CT_FLOAT, nullptr, nullptr, nullptr, true, &bone, 'X');
    joint->SetExpression("$joint.arm_X * 2 + $joint.arm_Y;", nullptr);
    joint->RenameBone("arm", "hand");
    EXPECT_EQ(joint->fullName, "joint.hand-X");
    EXPECT_EQ(joint->expressionText, "$joint.hand_X * 2 + $joint.arm_Y;");
    e->DeleteController("joint.hand-X");
}

TEST_F(Expressions, ValueOnlyExpressionsFillTheUserValue)
{
    Target* e = Add("e");
    Controller* c = e->NewUserController("u", CT_POINT3);
    EXPECT_FALSE(c->RunValueOnlyExpression(0));
    Program("p", {}, [](FakeControllerScript& s) { s.pointResult = {1, 2, 3}; },
            ControllerScript::TYPE_FLOAT3);
    ASSERT_TRUE(c->SetExpression("p", nullptr));
    EXPECT_TRUE(c->RunValueOnlyExpression(3));
    EXPECT_EQ(c->userValue.type, CT_POINT3);
    EXPECT_EQ(c->userValue.point, Point3(1, 2, 3));
}

} // namespace
