// The property dialogs of scene elements run headless by a script of the
// user's actions: what OK stores (plain values or keys in animate mode),
// what it refuses, and the key buttons' undo.
#include "DialogScriptFixture.h"

#include "anim/curves/BezierB.h"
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
#include "platform/Drawing2D.h"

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

// Every refusal of the location base and of the camera, object-element,
// light and advanced light dialogs, with its message and the control that
// then has the focus.
TEST_F(SceneElementDialogs, EachCheckGivesItsMessageAndFocus)
{
    using A = DialogAction;
    Target* child = Add(new Target, "child");
    child->SetParent(a);
    ExpectRefusals(
        {
            {{A::TypeText(1000, "b")}, "Name already taken", 1000},
            {{A::TypeText(1000, " ")}, "Malformed name", 1000},
            {{A::TypeText(1001, "*"), A::TypeText(1003, "z")}, "malformed number in location", 1001},
            {{A::TypeText(1002, "y"), A::TypeText(1003, "*")}, "malformed number in location", 1002},
            {{A::TypeText(1004, "nobody")}, "No such element name", 1004},
            {{A::TypeText(1004, "a")}, "Dependancy on parent element would cause circular definition", 1004},
            {{A::TypeText(1004, "child")}, "Dependancy on parent element would cause circular definition", 1004},
            // Only "world" stands outside the element tree.
            {{A::TypeText(1004, "*** no parent ***")}, "No such element name", 1004},
            {{A::SetCheck(1064), A::TypeText(1008, "nobody")}, "No such other element", 1008},
            {{A::SetCheck(1065), A::TypeText(1008, "child")},
             "Dependancy on target element would cause circular definition", 1008},
        },
        [&] { RunTargetDialog(a, Context()); });
    // Malformed angles and layers refuse without a word.
    ExpectRefusals({{{A::TypeText(1006, "x")}, "(no message)", 1006},
                    {{A::TypeText(1005, ""), A::TypeText(1006, ""), A::TypeText(1007, "")}, "(no message)", 1005},
                    {{A::TypeText(1117, "x")}, "(no message)", 1117}},
                   [&] { RunTargetDialog(a, Context()); });
    EXPECT_EQ(a->parent, scene->root);
    EXPECT_EQ(child->parent, a);

    Camera* one = Add(new Camera, "c1");
    Add(new Camera, "c2");
    ExpectRefusals({{{A::TypeText(1010, "0")}, "Field of view out of range: out of range: 1 to 170", 1010},
                    {{A::TypeText(1010, "200")}, "Field of view out of range: out of range: 1 to 170", 1010},
                    {{A::TypeText(1010, "wide")}, "Field of view out of range: malformed number", 1010},
                    {{A::TypeText(1011, "x")}, "malformed camera number", 1011}},
                   [&] { RunCameraDialog(one, Context()); });

    auto* face = new Object("face");  // not in the project yet
    EObject* shown = scene->AddObjectElement(face);
    ExpectRefusals({{{}, "Selection required"}}, [&] { RunEObjectDialog(shown, Context()); });
    project.objects.Insert(face);
    AppendToItemChain(project.objects.first, static_cast<NamedItem*>(face));

    // The light dialog's colour fields give "0" for bad text as they lose
    // the focus (LightColourAndAdvancedCopy), so its OK never meets one.
    LightParameters copy;
    copy.kind = LIGHT_SPOT;
    copy.castShadow = copy.rayTracedShadow = copy.soft = true;
    ExpectRefusals(
        {
            {{A::TypeText(1000, "x")}, "inner radius out of range: malformed number", 1000},
            {{A::TypeText(1001, "-1")}, "outer radius out of range: out of range: 0 to 1e+06", 1001},
            {{A::TypeText(1000, "20"), A::TypeText(1001, "10")}, "outer radius must be greater than inner radius"},
            {{A::TypeText(1002, "95")}, "inner angle out of range: out of range: 0 to 90", 1002},
            {{A::TypeText(1003, "x")}, "outer angle out of range: malformed number", 1003},
            {{A::TypeText(1002, "35"), A::TypeText(1003, "30")}, "outer angle must be greater than inner angle"},
            {{A::TypeText(1004, "abc")}, "malformed number in percent shadow", 1004},
            {{A::TypeText(1005, "-2")}, "soft size cannot be negative: out of range: 0 to 1e+06", 1005},
            {{A::TypeText(1006, "many")}, "min samples: malformed number"},
            {{A::TypeText(1007, "")}, "max samples: malformed number"},
            {{A::TypeText(1006, "8"), A::TypeText(1007, "5")}, "max samples cannot be less than min samples", 1007},
        },
        [&] { RunLightAdvancedDialog(scene.get(), &copy); });
    EXPECT_EQ(copy.kind, LIGHT_SPOT);
}

// A folder chosen before a refused OK waits for the OK that passes; Cancel
// leaves the element's folder as it was.
TEST_F(SceneElementDialogs, TheFolderIsStoredOnlyByAnAcceptedOk)
{
    b->SetFolder("props");
    a->SetFolder("rigs");
    // The sorted rows: "", " --- new ---", "props", "rigs".
    Script({DialogAction::Select(1055, 2), DialogAction::TypeText(1001, "*"), DialogAction::PressButton(1),
            DialogAction::Run([&](plat::Dialog&) { EXPECT_EQ(a->folder, "rigs"); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(a->folder, "rigs");

    Script({DialogAction::Select(1055, 2), DialogAction::TypeText(1001, "*"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "1"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunTargetDialog(a, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(a->folder, "props");
}

// One camera is active: switching another on with animate off takes the
// flag from the one that had it; in animate mode both get keys at the
// current frame.
TEST_F(SceneElementDialogs, SwitchingACameraOnSwitchesTheActiveOneOff)
{
    Camera* one = Add(new Camera, "c1");
    Camera* two = Add(new Camera, "c2");
    one->active = true;
    Script({DialogAction::Run([](plat::Dialog& d) { EXPECT_FALSE(d.IsEnabled(1035)); }), DialogAction::PressButton(2)});
    RunCameraDialog(one, Context());
    Script({DialogAction::SetCheck(1035), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCameraDialog(two, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_FALSE(one->active);
    EXPECT_TRUE(two->active);
    EXPECT_EQ(scene->GetActiveCamera(), two);

    two->active = false;
    one->active = true;
    scene->SetCurrentFrame(10);
    Script({DialogAction::SetCheck(1035), DialogAction::PressButton(1)});
    EXPECT_EQ(RunCameraDialog(two, Context(true)), DIALOG_OK);
    for (auto [camera, keyed] : {std::pair{one, 0}, std::pair{two, 1}}) {
        Controller* active = camera->FindController("active");
        ASSERT_NE(active, nullptr) << camera->GetName();
        ASSERT_NE(active->track->boolCurve, nullptr);
        EXPECT_GE(active->track->boolCurve->FindKnotAtFrame(10), 0) << camera->GetName();
        int32_t value = -1;
        ASSERT_TRUE(active->GetBoolValue(10, value));
        EXPECT_EQ(value, keyed) << camera->GetName();
    }
}

// Cameras keep the numbers 1..count, each once: from 1, 2, 3, 4 a camera
// moved up or down shifts the ones between.
TEST_F(SceneElementDialogs, CameraNumbersShiftAroundAMovedOne)
{
    std::vector<Camera*> cameras;
    for (const char* name : {"c1", "c2", "c3", "c4"}) cameras.push_back(Add(new Camera, name));
    struct Case {
        int moved;
        const char* number;
        std::vector<int32_t> after;
    };
    for (const Case& c : {Case{1, "4", {1, 4, 2, 3}}, Case{3, "2", {1, 3, 4, 2}}}) {
        for (int i = 0; i < 4; i++) cameras[size_t(i)]->cameraNumber = i + 1;
        Script({DialogAction::TypeText(1011, c.number), DialogAction::PressButton(1)});
        EXPECT_EQ(RunCameraDialog(cameras[size_t(c.moved)], Context()), DIALOG_OK);
        std::vector<int32_t> numbers;
        for (Camera* camera : cameras) numbers.push_back(camera->cameraNumber);
        EXPECT_EQ(numbers, c.after) << "camera " << c.moved + 1 << " to " << c.number;
    }
}

// "..." beside "Color" opens the colour picker on the colour; its OK sets
// the fields and the swatch, and the light's OK stores it. In animate mode
// a colour change is a "color" key of components 0..255.
TEST_F(SceneElementDialogs, TheColourButtonPicksTheLightsColour)
{
    Light* light = Add(new Light, "lamp");
    light->SetColor(0xFF000000);
    uint32_t swatch = 0;
    Script({DialogAction::PressButton(1092), DialogAction::Run([](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1008), "0");
            }),
            DialogAction::TypeText(1008, "255"), DialogAction::FocusOn(1010), DialogAction::TypeText(1010, "128"),
            DialogAction::FocusOn(1008), DialogAction::PressButton(1), DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1010), "255");
                EXPECT_EQ(d.GetText(1012), "128");
                plat::DrawingContext* dc = plat::GetWindowContext(d.ControlWindow(1103));
                swatch = dc ? dc->GetPixel(dc->Width() / 2, dc->Height() / 2) : 0;
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunLightDialog(light, Context()), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(swatch, 0x8000FFu) << std::hex << swatch;
    EXPECT_EQ(light->Red(), 255);
    EXPECT_EQ(light->Blue(), 128);
    EXPECT_FLOAT_EQ(light->parameters.color.r, 1.0f);
    EXPECT_NEAR(light->parameters.color.b, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(light->FindController("color"), nullptr);

    scene->SetCurrentFrame(5);
    Script({DialogAction::TypeText(1011, "64"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunLightDialog(light, Context(true)), DIALOG_OK);
    Controller* color = light->FindController("color");
    ASSERT_NE(color, nullptr);
    Point3 key;
    ASSERT_TRUE(color->GetPointValue(5, key));
    EXPECT_EQ(key, (Point3{255, 64, 128}));
}
