// Controller expressions: default texts, evaluation and its failure values,
// binding the channels a script reads, the dependency check, the cached value
// range and joint renames in the text. The texts compile in the scripting
// language itself; the fake of FakeControllerScript.h stands in only where a
// test needs what no text gives (a result of the wrong type, a count of runs,
// texts naming channels no expression declares).
#include "FakeControllerScript.h"

#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "foundation/Trace.h"
#include "script/ScriptObject.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Ref = FakeProgram::Reference;

class Expressions : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The language of the program; a test that wants the fake installs it.
        savedLanguage = theControllerScripts.Install(&theScriptObjectMaker);
        scene = std::make_unique<Scene>(nullptr, "s");
        savedFlags = TraceFlags;
        TraceFlags = TRACE_CONSOLE;
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        scene.reset();
        fake.reset();
        theControllerScripts.Install(savedLanguage);
        HeadlessTest::TearDown();
    }
    std::string Console()
    {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }
    static size_t Count(const std::string& text, const std::string& word)
    {
        size_t n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
        return n;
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
        Fake().programs[text] = FakeProgram{std::move(refs), resultType, std::move(body)};
    }
    // Installed by the tests that use it.
    std::unique_ptr<FakeScriptMaker> fake;
    FakeScriptMaker& Fake()
    {
        if (!fake) fake = std::make_unique<FakeScriptMaker>();
        return *fake;
    }
    std::unique_ptr<Scene> scene;
    int32_t savedFlags = 0;
    ControllerScripts* savedLanguage = nullptr;
};

TEST_F(Expressions, DefaultExpressionTexts)
{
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
        ASSERT_NE(text, nullptr) << k.expected << Console();
        EXPECT_STREQ(text, k.expected);
        // The text compiles and gives the value back.
        ChannelValue back;
        back.type = k.type;
        switch (k.type) {
        case CT_POINT3: c->GetPointValue(3, back.point); EXPECT_EQ(back.point, k.point); break;
        case CT_FLOAT: c->GetFloatValue(3, back.number); EXPECT_EQ(back.number, k.number); break;
        default: c->GetRotationValue(3, back.rotation); EXPECT_EQ(back.rotation, Quaternion()); break;
        }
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
}

TEST_F(Expressions, EvaluationScalesWrapsAnglesAndFallsBackToTheCurve)
{
    Target* e = Add("e");
    Controller* c = e->NewUserController("turn", CT_FLOAT);
    c->angleChannel = true;
    const std::pair<float, float> angles[] = {{725, 5}, {-725, -5}, {400, -320}, {-400, 320}, {360, 360},
                                              {-360, -360}, {90, 90}};
    for (auto [given, read] : angles) {
        const std::string text = "$turn = " + std::to_string(given) + ";";
        ASSERT_TRUE(c->SetExpression(text.c_str(), nullptr)) << text << Console();
        EXPECT_EQ(c->track->GetControllerKind(), CK_EXPRESSION);
        float v = 0;
        EXPECT_TRUE(c->EvalFloatExpression(v, 0));
        EXPECT_FLOAT_EQ(v, read) << given;
    }
    // The scale multiplies.
    c->angleChannel = false;
    c->scale = 2.0f;
    ASSERT_TRUE(c->SetExpression("$turn = 1.5;", nullptr));
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(4), 3.0f);
    // A result of another type (no text gives one) reads 0.0.
    Program("turn", {}, [](FakeControllerScript& s) { s.floatResult = 1.5f; }, ControllerScript::TYPE_INT);
    ASSERT_TRUE(c->SetExpression("turn", nullptr));
    EXPECT_EQ(c->EvalFloatExpression(0), 0.0f);
    theControllerScripts.Install(&theScriptObjectMaker);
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
    Target* reader = Add("reader");
    const struct {
        const char* text;
        int32_t type;
        Point3 point;  // x for a float
        bool identity; // a rotation that reads the identity
    } rows[] = {
        {"$u = GetAttributePoint3 (\"a\", \"position\");", CT_POINT3, {5, 0, 0}, false},  // halfway
        {"$u = GetAttributePoint3 (\"b\", \"position\");", CT_POINT3, {4, 5, 6}, false},
        {"$u = GetAttributeFloat (\"b\", \"position\");", CT_FLOAT, {9, 0, 0}, false},    // mismatch: kept
        {"$u = GetAttributeQuaternion (\"ghost\", \"orientation\");", CT_ROTATION, {}, true},
        {"$u = GetAttributeFloat (\"ghost\", \"scale\");", CT_FLOAT, {0, 0, 0}, false},
    };
    for (const auto& row : rows) {
        Controller* c = reader->NewUserController("u", row.type);
        ASSERT_TRUE(c->SetExpression(row.text, nullptr)) << row.text << Console();
        ASSERT_EQ(c->expressionScript->CountReferences(), 1);
        // A value stored before: what a skipped reference keeps.
        ChannelValue before;
        before.number = 9.0f;
        before.rotation = Quaternion(1, 0, 0, 0);
        c->expressionScript->SetReferenceValue(0, before, row.type == CT_ROTATION ? 3 : 1);
        switch (row.type) {
        case CT_POINT3: {
            Point3 p;
            c->GetPointValue(5, p);
            EXPECT_NEAR(p.x, row.point.x, 1e-4) << row.text;
            EXPECT_EQ(p.y, row.point.y) << row.text;
            EXPECT_EQ(p.z, row.point.z) << row.text;
            break;
        }
        case CT_FLOAT: EXPECT_FLOAT_EQ(c->EvalFloatExpression(5), row.point.x) << row.text; break;
        default: EXPECT_EQ(c->EvalRotationExpression(5), Quaternion()) << row.text; break;
        }
        reader->DeleteController("u");
    }
}

TEST_F(Expressions, SelfReferenceIsRefusedAndTheTrackKeepsItsCurve)
{
    Target* e = Add("e");
    Controller* c = e->NewChannelController("scale", false, nullptr, 0);
    c->track->SetKey(0, 2.0f, true);
    const char* self = "point3 $p; $p = GetAttributePoint3 (\"e\", \"position\"); $scale = $p.x;";
    int32_t line = 0;
    EXPECT_FALSE(c->SetExpression(self, &line));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Script dependency causes a circular reference in:"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("e to e"), std::string::npos);
    EXPECT_EQ(c->expressionText, self);
    EXPECT_TRUE(c->hasExpression);
    EXPECT_FALSE(c->expressionCompiled);
    EXPECT_EQ(c->track->GetControllerKind(), CK_CURVE);
    EXPECT_FLOAT_EQ(c->track->GetFloatValue(0), 2.0f);
}

TEST_F(Expressions, ExpressionsReadingEachOtherAreRefusedAndNeverRecurse)
{
    Target* a = Add("a");
    Target* b = Add("b");
    const char* readB = "$scale = GetAttributeFloat (\"b\", \"scale\") + 1;";
    const char* readA = "$scale = GetAttributeFloat (\"a\", \"scale\") + 1;";
    Controller* ca = a->NewChannelController("scale", false, nullptr, 0);
    Controller* cb = b->NewChannelController("scale", false, nullptr, 0);
    ASSERT_TRUE(ca->SetExpression(readB, nullptr)) << Console();
    // a now depends on b: b reading a closes the loop.
    EXPECT_FALSE(cb->SetExpression(readA, nullptr));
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
    EXPECT_EQ(ca->expressionText, readB);
    EXPECT_EQ(cb->expressionText, readA);
}

TEST_F(Expressions, ValueRangeIsCachedUntilAChange)
{
    Target* e = Add("e");
    Controller* c = e->NewUserController("u", CT_FLOAT);
    c->frameCount = 10;
    // Runs are counted by the fake.
    Program("two", {}, [](FakeControllerScript& s) { s.floatResult = 2.0f; });
    ASSERT_TRUE(c->SetExpression("two", nullptr));
    Point3 lo, hi;
    Fake().runs = 0;
    c->GetValueRange(lo, hi);
    EXPECT_EQ(lo, Point3(2, 0, 0));
    EXPECT_EQ(hi, Point3(2, 0, 0));
    EXPECT_EQ(Fake().runs, 10);
    ASSERT_EQ(c->valueCache.size(), 10u);
    c->GetValueRange(lo, hi);
    EXPECT_EQ(Fake().runs, 10);
    // No frames: both ends (0, 0, 0).
    c->frameCount = 0;
    c->valuesChanged = true;
    lo = hi = Point3(5, 5, 5);
    c->GetValueRange(lo, hi);
    EXPECT_EQ(lo, Point3());
    EXPECT_EQ(hi, Point3());
    // The values come from the text: frame () over the frames.
    theControllerScripts.Install(&theScriptObjectMaker);
    c->frameCount = 10;
    ASSERT_TRUE(c->SetExpression("$u = frame () * 0.5 - 1;", nullptr)) << Console();
    c->GetValueRange(lo, hi);
    EXPECT_EQ(lo, Point3(-1, 0, 0));
    EXPECT_EQ(hi, Point3(3.5f, 0, 0));
    EXPECT_FLOAT_EQ(c->valueCache[4].x, 1.0f);
    // Without an expression: the curve's bounds.
    c->SetExpression(nullptr, nullptr);
    c->track->SetKey(0, -1.0f, true);
    c->track->SetKey(5, 3.0f, true);
    c->GetValueRange(lo, hi);
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(hi.x, 3.0f);
}

// The texts name joints that no expression of these channels declares: the
// fake accepts them.
TEST_F(Expressions, RenameJointReferencesLeavesLongerNamesAndOtherWords)
{
    Fake().acceptAll = true;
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
    ASSERT_TRUE(c->SetExpression("$u = (1, 2, frame ());", nullptr)) << Console();
    EXPECT_TRUE(c->RunValueOnlyExpression(3));
    EXPECT_EQ(c->userValue.type, CT_POINT3);
    EXPECT_EQ(c->userValue.point, Point3(1, 2, 3));
}

TEST_F(Expressions, APositionFollowsTheFrameAndAChannelFollowsAnotherElement)
{
    Target* e = Add("e");
    Controller* position = e->NewChannelController("position", false, nullptr, 0);
    ASSERT_TRUE(position->SetExpression("$position = (frame () * 2.0, 0, 0);", nullptr)) << Console();
    Point3 p(9, 9, 9);
    ASSERT_TRUE(position->GetPointValue(10, p));
    EXPECT_EQ(p, Point3(20, 0, 0));
    ASSERT_TRUE(position->GetPointValue(0, p));
    EXPECT_EQ(p, Point3(0, 0, 0));

    // b's scale is twice a's, as a's keys change.
    Target* a = Add("a");
    Target* b = Add("b");
    Controller* source = a->NewChannelController("scale", false, nullptr, 0);
    source->track->SetKey(0, 1.0f, true);
    source->track->SetKey(10, 3.0f, true);
    Controller* follower = b->NewChannelController("scale", false, nullptr, 0);
    ASSERT_TRUE(follower->SetExpression("$scale = GetAttributeFloat (\"a\", \"scale\") * 2;", nullptr))
        << Console();
    EXPECT_FLOAT_EQ(follower->EvalFloatExpression(0), 2.0f);
    EXPECT_FLOAT_EQ(follower->EvalFloatExpression(10), 6.0f);
    source->track->SetKey(10, 5.0f, true);
    EXPECT_FLOAT_EQ(follower->EvalFloatExpression(10), 10.0f);
    float read = 0;
    ASSERT_TRUE(follower->GetFloatValue(10, read));
    EXPECT_FLOAT_EQ(read, 10.0f);
}

// A rotation without a direction (a zero quaternion, or no value at all)
// reads the identity; a usable one comes back normalised.
TEST_F(Expressions, RotationsWithoutADirectionReadTheIdentity)
{
    Target* e = Add("e");
    Controller* c = e->NewChannelController("orientation", false, nullptr, 0);
    const struct {
        const char* text;
        Quaternion expected;
    } rows[] = {
        {"$orientation = (0.0, 0.0, 0.0, 0.0);", Quaternion()},
        {"", Quaternion()},                                        // never assigned
        {"int $a[1]; $a[5] = 1; $orientation = (1, 0, 0, 0);", Quaternion()}, // the run fails first
        {"$orientation = (0.0, 0.0, 0.0, 2.0);", Quaternion()},
        {"$orientation = (0.0, 3.0, 0.0, 0.0);", Quaternion(0, 1, 0, 0)},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(c->SetExpression(row.text, nullptr)) << row.text << Console();
        Quaternion q(5, 5, 5, 5);
        ASSERT_TRUE(c->GetRotationValue(2, q));
        EXPECT_EQ(q, row.expected) << row.text;
    }
}

// An expression that never ends, or calls itself without end, stops: one
// message, the value it gave before (or the failure value), and no further
// runs of a text that ran out of steps.
TEST_F(Expressions, RunawayExpressionsStopWithOneMessageAndKeepTheirValue)
{
    Target* e = Add("e");
    Controller* c = e->NewChannelController("scale", false, nullptr, 0);
    // The result is handed over at the end: a run that stops gives nothing.
    ASSERT_TRUE(c->SetExpression("if (frame () > 5) { while (1) { } } $scale = frame ();", nullptr)) << Console();
    Console();
    EXPECT_FLOAT_EQ(c->EvalFloatExpression(3), 3.0f);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t frame = 6; frame < 30; frame++) EXPECT_FLOAT_EQ(c->EvalFloatExpression(frame), 3.0f) << frame;
    EXPECT_FLOAT_EQ(c->EvalFloatExpression(2), 3.0f);  // stopped for good
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    std::string console = Console();
    EXPECT_EQ(Count(console, "script stopped after"), 1u) << console;

    // From the start: the failure value. Endless recursion ends at the
    // depth limit, told once, and later frames still run (cheaply).
    ASSERT_TRUE(c->SetExpression("while (1) { }", nullptr)) << Console();
    EXPECT_FLOAT_EQ(c->EvalFloatExpression(1), 0.0f);
    ASSERT_TRUE(c->SetExpression("float $f (float $x) { return $f ($x); } $scale = $f (1);", nullptr)) << Console();
    Console();
    for (int32_t frame = 0; frame < 20; frame++) EXPECT_FLOAT_EQ(c->EvalFloatExpression(frame), 0.0f);
    console = Console();
    EXPECT_EQ(Count(console, "depth limit"), 1u) << console;
}

} // namespace
