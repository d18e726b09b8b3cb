// The property dialogs of scene elements run headless by a script of the
// user's actions: what OK stores (plain values or keys in animate mode),
// what it refuses, and the key buttons' undo.
#include "DialogScriptFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/LightDialogs.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/DialogTemplate.h"

#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class SceneElementDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
        a = Add(new Target, "a");
        b = Add(new Target, "b");
    }
    void TearDown() override
    {
        scene.reset();
        DialogScriptTest::TearDown();
    }
    template <typename T> T* Add(T* element, const char* name)
    {
        element->SetName(name);
        scene->AddElement(element);
        return element;
    }
    ElementDialogContext Context(bool animate = false)
    {
        ElementDialogContext context;
        context.project = &project;
        context.scene = scene.get();
        context.animate = animate;
        return context;
    }
    UndoList& Recording()
    {
        scene->undoEnabled = true;
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        scene->undoList->Begin("edit element");
        return *scene->undoList;
    }
    std::string LastMessage() { return Boxes().empty() ? "" : Boxes().back().text; }

    Project project;
    std::unique_ptr<Scene> scene;
    Target *a = nullptr, *b = nullptr;
};

} // namespace

TEST_F(SceneElementDialogs, TemplatesHoldTheControlsTheirProceduresUse)
{
    const std::vector<int> location = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1031, 1033, 1034,
                                       1055, 1062, 1063, 1064, 1065, 1088, 1089, 1090, 1117, 2, 3};
    const std::vector<std::pair<const char*, std::vector<int>>> extra = {
        {"EditCamera", {1035, 1010, 1011, 1092}},
        {"EditTarget", {1032, 1091}},
        {"EditEObject", {1054, 1032, 1091, 1035, 1036}},
        {"EditEFigure", {1054, 1032, 1091, 1035, 1036}},
        {"EditLight", {1010, 1011, 1012, 1093, 1066, 1067, 1068, 1094, 1103}},
    };
    for (const auto& [name, ids] : extra) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(name);
        ASSERT_NE(found, nullptr) << name;
        for (int id : location) EXPECT_NE(found->Find(id), nullptr) << name << " " << id;
        for (int id : ids) EXPECT_NE(found->Find(id), nullptr) << name << " " << id;
    }
    const plat::DialogTemplate* advanced = plat::FindDialogTemplate("EditLightAdvanced");
    ASSERT_NE(advanced, nullptr);
    for (int id = 1000; id <= 1007; id++) EXPECT_NE(advanced->Find(id), nullptr) << id;
    for (int id = 1062; id <= 1068; id++) EXPECT_NE(advanced->Find(id), nullptr) << id;
}

// OK on untouched fields changes nothing and keys nothing, in either mode.
TEST_F(SceneElementDialogs, UntouchedOkChangesNothing)
{
    a->position = Point3{1.25f, -2, 3};
    a->orientation.FromAnglesZXY(10, 20, 30);
    const Quaternion before = a->orientation;
    for (bool animate : {false, true}) {
        Script({DialogAction::PressButton(1)});
        EXPECT_EQ(RunTargetDialog(a, Context(animate)), DIALOG_OK);
        ExpectScriptDone();
        EXPECT_EQ(a->position, (Point3{1.25f, -2, 3}));
        EXPECT_EQ(a->orientation, before);
        EXPECT_EQ(a->controllers, nullptr);
        EXPECT_EQ(a->parent, scene->root);
    }
    EXPECT_TRUE(Boxes().empty());
}

// The refusals of OK, each leaving the element as it was.
TEST_F(SceneElementDialogs, RefusalsKeepTheDialogOpen)
{
    Target* child = Add(new Target, "child");
    child->SetParent(a);
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {1000, "b", "Name already taken"},
        {1000, "  ", "Malformed name"},
        {1002, "*", "malformed number in location"},
        {1004, "nobody", "No such element name"},
        {1004, "a", "Dependancy on parent element would cause circular definition"},
        {1004, "child", "Dependancy on parent element would cause circular definition"},
    };
    for (const Case& c : cases) {
        Script({DialogAction::TypeText(c.field, c.text), DialogAction::PressButton(1),
                DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.FocusedId(), c.field) << c.text; }),
                DialogAction::PressButton(2)});
        EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_CANCEL) << c.text;
        EXPECT_EQ(LastMessage(), c.message) << c.text;
    }
    // A target that depends on this element through its own target.
    b->target = a;
    Animatable::AddDependency(a, "position", b, "orientation");
    Script({DialogAction::SetCheck(1064), DialogAction::TypeText(1008, "b"), DialogAction::PressButton(1),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Dependancy on target element would cause circular definition");
    EXPECT_STREQ(a->GetName(), "a");
    EXPECT_EQ(a->parent, scene->root);
}

// A rename, an empty coordinate, a clamped layer, a new parent keeping the
// world place, and "Facing Other" resetting the orientation.
TEST_F(SceneElementDialogs, OkStoresTheTypedValues)
{
    b->position = Point3{10, 0, 0};
    a->position = Point3{1, 2, 3};
    a->orientation.FromAnglesZXY(0, 45, 0);
    scene->AddPhonemeTrack(a);
    Script({DialogAction::TypeText(1000, " moved "), DialogAction::TypeText(1001, ""),
            DialogAction::TypeText(1117, "9"), DialogAction::SetCheck(1034),
            DialogAction::SetCheck(1065), DialogAction::TypeText(1008, "b"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Closed(1117), "7");
    EXPECT_STREQ(a->GetName(), "moved");
    EXPECT_EQ(scene->FindElement("moved"), a);
    EXPECT_EQ(scene->FindLipSyncEntry(a)->elementName, "moved");
    EXPECT_EQ(a->GetLayer(), 7);
    EXPECT_TRUE(a->IsHidden());
    EXPECT_EQ(a->position, (Point3{0, 2, 3}));
    EXPECT_EQ(a->target, b);
    EXPECT_TRUE(a->facesTarget);
    EXPECT_EQ(a->orientation, (Quaternion{0, 0, 0, 1}));

    // Under b, a keeps its place in the world.
    Script({DialogAction::TypeText(1004, "b"), DialogAction::SetCheck(1062), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_OK);
    EXPECT_EQ(a->parent, b);
    EXPECT_NEAR(a->position.x, -10.0f, 1e-4f);
    EXPECT_NEAR(a->position.y, 2.0f, 1e-4f);
}

// In animate mode a changed value becomes a key at the current frame; with
// it off the keyed channel's fields are disabled.
TEST_F(SceneElementDialogs, AnimateModeKeysAndKeyedFieldsLock)
{
    scene->SetCurrentFrame(10);
    Script({DialogAction::TypeText(1001, "5"), DialogAction::SetCheck(1032, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTargetDialog(a, Context(true)), DIALOG_OK);
    Controller* position = a->FindController("position");
    ASSERT_NE(position, nullptr);
    Point3 at10;
    ASSERT_TRUE(position->GetPointValue(10, at10));
    EXPECT_FLOAT_EQ(at10.x, 5.0f);
    ASSERT_NE(a->FindController("visibility"), nullptr);

    Script({DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_FALSE(d.IsEnabled(1001));
                EXPECT_FALSE(d.IsEnabled(1032));
                EXPECT_TRUE(d.IsEnabled(1005));
            }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunTargetDialog(a, Context(false)), DIALOG_CANCEL);
    ExpectScriptDone();
}

// "..." on a channel without keys makes its controller keyed at frame 0 and
// at the current frame; the key dialog cancelled takes it away again.
TEST_F(SceneElementDialogs, KeyButtonMakesTheChannelAndCancelTakesItBack)
{
    class KeyDialogs : public ControllerKeyDialogs {
    public:
        int32_t Run(const char* templateName, Element*, Scene*, Controller* controller, int32_t frame) override
        {
            asked = templateName;
            Point3 value;
            keyedAtFrame = controller->GetPointValue(frame, value) && value.x == 4.0f;
            return answer;
        }
        std::string asked;
        bool keyedAtFrame = false;
        int32_t answer = 2;
    } keys;
    theControllerKeyDialogs.Install(&keys);
    a->position = Point3{4, 0, 0};
    scene->SetCurrentFrame(20);
    Recording();
    Script({DialogAction::PressButton(1088),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_TRUE(d.IsEnabled(1001)); }),
            DialogAction::PressButton(2)});
    RunTargetDialog(a, Context());
    EXPECT_EQ(keys.asked, "EditKeyPoint3");
    EXPECT_TRUE(keys.keyedAtFrame);
    EXPECT_EQ(a->FindController("position"), nullptr);

    keys.answer = 1;
    Script({DialogAction::PressButton(1088),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_FALSE(d.IsEnabled(1001)); }),
            DialogAction::PressButton(2)});
    RunTargetDialog(a, Context());
    EXPECT_NE(a->FindController("position"), nullptr);
    theControllerKeyDialogs.Install(nullptr);
}

// The root target "world" is never changed by its dialog.
TEST_F(SceneElementDialogs, WorldClosesWithoutChange)
{
    Script({DialogAction::TypeText(1001, "7"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTargetDialog(scene->root, Context()), DIALOG_OK);
    EXPECT_EQ(Opened(1004), "*** no parent ***");
    EXPECT_EQ(scene->root->position.x, 0.0f);
}

TEST_F(SceneElementDialogs, CameraActiveNumberAndFieldOfView)
{
    Camera* one = Add(new Camera, "c1");
    Camera* two = Add(new Camera, "c2");
    Camera* three = Add(new Camera, "c3");
    one->active = true;
    Script({DialogAction::Run([&](plat::Dialog& d) { EXPECT_FALSE(d.IsEnabled(1035)); }),
            DialogAction::TypeText(1010, "0"), DialogAction::PressButton(1),
            DialogAction::TypeText(1010, "170"), DialogAction::TypeText(1011, "x"), DialogAction::PressButton(1),
            DialogAction::TypeText(1011, "3"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCameraDialog(one, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Field of view out of range: out of range: 1 to 170",
                                                    "malformed camera number"}));
    EXPECT_FLOAT_EQ(one->fieldOfView, 170.0f);
    EXPECT_EQ((std::vector<int32_t>{one->cameraNumber, two->cameraNumber, three->cameraNumber}),
              (std::vector<int32_t>{3, 1, 2}));

    Script({DialogAction::Run([&](plat::Dialog& d) { EXPECT_TRUE(d.IsEnabled(1035)); }),
            DialogAction::TypeText(1011, "0"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCameraDialog(three, Context()), DIALOG_OK);
    EXPECT_EQ(Closed(1011), "1");
    EXPECT_EQ((std::vector<int32_t>{one->cameraNumber, two->cameraNumber, three->cameraNumber}),
              (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SceneElementDialogs, ObjectElementNeedsAnObject)
{
    Object* face = new Object("face");
    EObject* e = scene->AddObjectElement(face);  // the project has no object yet
    Script({DialogAction::Select(1054, -1), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunEObjectDialog(e, Context()), DIALOG_CANCEL);
    EXPECT_EQ(LastMessage(), "Selection required");
    project.objects.Insert(face);
    AppendToItemChain(project.objects.first, static_cast<NamedItem*>(face));
    Script({DialogAction::SetCheck(1036), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEObjectDialog(e, Context()), DIALOG_OK);
    EXPECT_TRUE(e->receivesShadows);
}

// Colour fields are clamped as they lose the focus; a plain change stores
// the colour; the advanced dialog's OK reaches the light only with the
// light dialog's.
TEST_F(SceneElementDialogs, LightColourAndAdvancedCopy)
{
    Light* light = Add(new Light, "lamp");
    light->SetColor(0xFF102030);
    Script({DialogAction::FocusOn(1010), DialogAction::TypeText(1010, "300"), DialogAction::FocusOn(1011),
            DialogAction::TypeText(1011, "x"), DialogAction::FocusOn(1012),
            DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1010), "255");
                EXPECT_EQ(d.GetText(1011), "0");
            }),
            DialogAction::PressButton(1094),
            // The advanced dialog of an infinite light: defaults shown, disabled.
            DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1000), "50");
                EXPECT_EQ(d.GetText(1003), "40");
                EXPECT_FALSE(d.IsEnabled(1000));
            }),
            DialogAction::SetCheck(1063), DialogAction::TypeText(1000, "20"), DialogAction::TypeText(1001, "10"),
            DialogAction::PressButton(1), DialogAction::TypeText(1001, "20"), DialogAction::SetCheck(1031),
            DialogAction::TypeText(1004, "150"),
            DialogAction::PressButton(1),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetCheck(1067), 1); }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunLightDialog(light, Context()), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"outer radius must be greater than inner radius"});
    EXPECT_EQ(light->parameters.kind, LIGHT_INFINITE);
    EXPECT_EQ(light->Red(), 0x30);

    Script({DialogAction::PressButton(1094), DialogAction::SetCheck(1063), DialogAction::SetCheck(1031),
            DialogAction::TypeText(1004, "150"),
            DialogAction::PressButton(1), DialogAction::TypeText(1010, "255"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunLightDialog(light, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(light->parameters.kind, LIGHT_LOCAL);
    EXPECT_EQ(light->parameters.percentShadow, 100);
    EXPECT_EQ(light->Red(), 255);
    EXPECT_EQ(light->Green(), 0x20);
}
