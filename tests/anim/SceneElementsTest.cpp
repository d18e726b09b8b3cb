// Object and figure elements: their instances, channels, references and
// messages, IK in the world, bone marks, and the joint controllers.
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/scene/UndoSound.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewProjection.h"
#include "draw/pick/Pick3DGDI.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/MorphTargetReferences.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "model/UndoMorphTarget.h"

#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A project with the object "face" (a cube whose point 0 rises by 2 in the
// target "smile") and the figure "walker" (root -> arm -> hand, arm turning
// about X and Z, hand about X), in a scene of 100 frames.
class SceneElements : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        face = new Object("face");
        mesh = new MeshCom;
        // release() gives up the solid, so the mesh component has to own it from here on.
        mesh->SetMesh(MakeCube().release());
        mesh->SetName("skin");
        face->AddComponent(mesh);
        project.objects.Insert(face);
        walker = new Figure("walker");
        arm = AddBone(walker->root, "arm", "XZ");
        hand = AddBone(arm, "hand", "X");
        project.figures.Insert(walker);
        scene = std::make_unique<Scene>(&project, "s");
        scene->SetFrameCount(100);
        InstallAnimationDocuments();
    }
    void TearDown() override
    {
        theProjectDocuments.Install(nullptr);
        // A test that returned early from an ASSERT may have left the scene in the project's list.
        // It has to come out before it is freed, because the project outlives it and would keep a
        // dangling pointer.
        if (project.scenes.Contains(scene.get())) LeaveProject();
        scene.reset();
        ComponentTest::TearDown();
    }
    // The scene among the project's scenes (the test keeps owning it), so
    // that the project's notices reach it.
    void EnterProject()
    {
        // The project is given the scene in two places, the scenes collection and the linked
        // chain. LeaveProject has to undo both.
        project.scenes.Insert(scene.get());
        AppendToItemChain(project.scenes.first, static_cast<NamedItem*>(scene.get()));
    }
    void LeaveProject()
    {
        scene->RemoveFromList(&project.scenes.first);
        project.scenes.Remove(scene.get());
    }
    Bone* AddBone(Bone* parent, const char* name, const char* axes)
    {
        auto* b = new Bone(name);
        // The bone is made known to the figure before it is hung under its parent. Each letter of
        // axes enables one joint axis with a full range of 180 degrees either way, so limits do
        // not disturb the angles the tests set.
        walker->RegisterBone(b);
        parent->AddChild(b);
        for (const char* a = axes; *a; a++) {
            JointDOF* dof = b->EnableJointDOF(*a);
            dof->minAngle = -180.0f;
            dof->maxAngle = 180.0f;
        }
        return b;
    }
    void AddSmile()
    {
        // A morph target has two halves joined by its name: the offsets in the mesh, here point 0
        // by 2 in y, and the entry in the object. The raised counter tells elements that their
        // copy of the object is out of date.
        auto* offsets = new MorphTargetOffsets("smile");
        offsets->Append(0, {0, 2, 0});
        mesh->AddMorphTargetOffsets(offsets);
        face->AddMorphTarget(new MorphTarget("smile"));
        face->changeCounter++;
    }
    static float Point0Y(EObject* e)
    {
        // The cast relies on the mesh being the first component of the object, and the element
        // must already have its instance.
        auto* m = static_cast<MeshCom*>(e->instance->FirstComponent());
        return m->mesh->points[0].y;
    }
    EFigure* AddFigureElement()
    {
        EFigure* e = scene->AddFigureElement(walker);
        // Resolving comes first because it makes the instance, and the joint controllers are then
        // bound to that instance's bones.
        e->ResolveFigureReference(&project);
        e->BindIKControllers(&project);
        return e;
    }
    UndoList& Record()
    {
        // This leaves an undo step open: the caller adds its records and must close it with End().
        // An existing list is used again, so earlier steps stay in it.
        scene->undoEnabled = true;
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        scene->undoList->Begin("op");
        return *scene->undoList;
    }

    Project project;
    Object* face = nullptr;
    MeshCom* mesh = nullptr;
    Figure* walker = nullptr;
    Bone *arm = nullptr, *hand = nullptr;
    std::unique_ptr<Scene> scene;
};

TEST_F(SceneElements, AnObjectElementCopiesItsObjectOnlyWhileItHasMorphTargets)
{
    EObject* e = scene->AddObjectElement(face);
    EXPECT_EQ(e->name, "face");  // named after the object
    EXPECT_EQ(scene->AddObjectElement(face)->name, "eobject01");  // the name taken: after the kind
    // Without morph targets there is nothing to deform per element, so no copy is made and the
    // source is the shared object itself.
    e->RefreshInstance();
    EXPECT_EQ(e->instance, nullptr);
    EXPECT_EQ(e->Source(), face);

    AddSmile();
    scene->EvaluateAtFrame(0);
    ASSERT_NE(e->instance, nullptr);
    Object* first = e->instance.get();
    scene->EvaluateAtFrame(1);
    EXPECT_EQ(e->instance.get(), first);  // unchanged object: the same copy
    auto* more = new MeshCom;
    more->SetMesh(MakeCube().release());
    face->AddComponent(more);
    // Adding the component alone is not what the element looks at. It compares the counter it
    // stored with the object's, and the difference makes the next evaluation copy again.
    face->changeCounter++;
    scene->EvaluateAtFrame(2);
    ASSERT_NE(e->instance, nullptr);
    EXPECT_EQ(e->instance->container.components.Count(), 2);  // copied again
    EXPECT_EQ(e->instanceCounter, face->changeCounter);

    // Pointing it at nothing drops the copy.
    e->SetObjectName("gone");
    // The unknown name clears the object pointer and its copy together, and an element without an
    // object cannot be cloned.
    EXPECT_EQ(e->instance, nullptr);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_EQ(e->Clone(), nullptr);
}

TEST_F(SceneElements, TwoElementsOfOneObjectMorphApart)
{
    AddSmile();
    EObject* a = scene->AddObjectElement(face);
    EObject* b = scene->AddObjectElement(face);
    for (EObject* e : {a, b}) e->CreateMorphControllers();
    ASSERT_NE(a->FindController("morph.smile"), nullptr);
    // The weights 1.0 and 0.5 scale the offset of 2, so point 0 rises by 2 in one element and by 1
    // in the other. Were the instances shared, the later weight would win for both.
    a->FindController("morph.smile")->track->SetKey(0, 1.0f, true);
    b->FindController("morph.smile")->track->SetKey(0, 0.5f, true);
    const float base = mesh->mesh->points[0].y;
    for (int pass = 0; pass < 2; pass++) {  // the morphs start from the base every frame
        scene->EvaluateAtFrame(0);
        EXPECT_NEAR(Point0Y(a), base + 2.0f, 1e-5);
        EXPECT_NEAR(Point0Y(b), base + 1.0f, 1e-5);
    }
    EXPECT_EQ(mesh->mesh->points[0].y, base);  // the object itself is untouched
}

TEST_F(SceneElements, ChannelNamesOfTheTwoKinds)
{
    EObject object("face");
    // This figure element has not been resolved and has no bones to look up, so the joint names
    // below are judged by their form alone.
    EFigure figure("f", "walker");
    struct Case {
        Element* element;
        const char* name;
        bool found;
        int32_t type;
    } cases[] = {
        {&object, "morph.", false, 0},
        {&object, "morph.a", true, CT_FLOAT},
        {&object, "position", true, CT_POINT3},
        {&object, "joint.arm-X", false, 0},
        {&figure, "morph.a", true, CT_FLOAT},
        {&figure, "joint.arm-X", true, CT_FLOAT},
        {&figure, "joint.arm-W", false, 0},
        {&figure, "joint.-X", false, 0},       // two characters after the dot
        {&figure, "joint.a-b-Z", true, CT_FLOAT},  // a hyphen in the bone's name
        {&figure, "ikpos.c", true, CT_POINT3},
        {&figure, "ikdir.c", true, CT_ROTATION},
        {&figure, "ikact.c", true, CT_BOOL},
        {&figure, "ikdac.c", true, CT_BOOL},
        {&figure, "scale", true, CT_FLOAT},
    };
    for (const Case& c : cases) {
        int32_t type = -1;
        EXPECT_EQ(c.element->FindChannel(c.name, &type), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(type, c.type) << c.name;
        }
        // Finding a channel and getting its applier are separate lookups that must agree on which
        // names exist; otherwise a controller could be made that nothing applies.
        ChannelApply apply = nullptr;
        EXPECT_EQ(c.element->GetChannelApplier(c.name, &type, &apply), c.found) << c.name;
        EXPECT_EQ(apply != nullptr, c.found) << c.name;
    }
    std::string bone;
    char axis = 0;
    // The axis is the letter after the last hyphen, so "a-b-Z" splits into the bone "a-b" and Z.
    ASSERT_TRUE(ParseJointChannelName("joint.a-b-Z", &bone, &axis));
    EXPECT_EQ(bone, "a-b");
    EXPECT_EQ(axis, 'Z');
    EXPECT_EQ(EFigure::MakeJointChannelName("arm", 'Y'), "joint.arm-Y");
}

TEST_F(SceneElements, RenamingAMorphTargetRenamesChannelsAndPhonemes)
{
    AddSmile();
    EObject* e = scene->AddObjectElement(face);
    e->CreateMorphControllers();
    e->FindController("morph.smile")->track->SetKey(5, 1.0f, true);
    // A stale controller of the new name, keyed differently.
    e->NewMorphController("grin", ELEMENT_OBJECT)->track->SetKey(9, 0.3f, true);
    e->phonemes.InsertSorted(new PhonemeRef("smile", 10, 4));
    e->phonemes.InsertSorted(new PhonemeRef("other", 20, 4));

    // The object editor's rename tells the project, which tells the scene.
    EnterProject();
    // The object changes its own target first, then the references are told. The scene hears of it
    // only while it is among the project's scenes.
    ASSERT_TRUE(face->RenameMorphTarget("smile", "grin"));
    RenameMorphTargetReferences(&project, face, "smile", "grin");
    LeaveProject();

    EXPECT_EQ(e->FindController("morph.smile"), nullptr);
    Controller* grin = e->FindController("morph.grin");
    ASSERT_NE(grin, nullptr);
    EXPECT_EQ(grin->shortName, "grin");
    // One key at frame 5 shows that the old track of "grin" was replaced and not merged; a merge
    // would also have kept the key at 9.
    EXPECT_EQ(grin->track->pointCurve->knotCount, 1);
    EXPECT_EQ(grin->track->pointCurve->knots[0].frame, 5);  // the renamed one's keys
    EXPECT_STREQ(e->phonemes.First()->GetName(), "grin");
    EXPECT_STREQ(e->phonemes.First()->Next()->GetName(), "other");

    // The renamed channel drives the renamed target.
    e->RefreshInstance();
    // The key at frame 5 has the full weight 1, so the renamed target lifts point 0 by its whole
    // offset of 2.
    scene->EvaluateAtFrame(5);
    EXPECT_NEAR(Point0Y(e), mesh->mesh->points[0].y + 2.0f, 1e-5);
}

TEST_F(SceneElements, ReferenceQuestionsNameTheElementAndStopOnCancel)
{
    EObject* e = scene->AddObjectElement(face);
    e->SetName("cube1");
    // The flag goes both ways: it says whether to show a question, and Cancel clears it so that
    // the caller's remaining checks stay silent.
    bool ask = true;
    EXPECT_EQ(e->CountObjectReferences(face, &ask), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Reference to Object \"face\"\nin Scene \"cube1\"");
    EXPECT_EQ(Boxes()[0].caption, "If you want to...");
    // The figure is not what this element refers to, so nothing is counted.
    EXPECT_EQ(e->CountObjectReferences(walker, &ask), 0);

    e->SetObjectName("lost");
    // The answer has to be set before the call that opens the box.
    Answer(2);  // Cancel
    EXPECT_EQ(e->ReportMissingReference(&ask), 1);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Missing Object \"lost\"\nin Element \"cube1\"");
    EXPECT_FALSE(ask);
    EXPECT_EQ(e->ReportMissingReference(&ask), 1);  // counted without a question
    EXPECT_EQ(Boxes().size(), 2u);

    EFigure* f = AddFigureElement();
    f->figureName = "nobody";
    // The name was changed directly, so the reference is resolved again here; the lookup fails and
    // the old instance must go as well.
    f->ResolveFigureReference(&project);
    ask = true;
    EXPECT_EQ(f->ReportMissingReference(&ask), 1);
    // Under the element's own name, as an object element's.
    EXPECT_EQ(Boxes().back().text, "Missing Figure \"nobody\"\nin Element \"" + f->name + "\"");
    EXPECT_EQ(f->instance, nullptr);
}

TEST_F(SceneElements, RemovingTheObjectLeavesNoElementShowingIt)
{
    AddSmile();
    EnterProject();
    EObject* a = scene->AddObjectElement(face);
    scene->AddObjectElement(face);
    a->CreateMorphControllers();
    scene->EvaluateAtFrame(0);
    // Removing the object only takes it out of the project. The test deletes it afterwards, and by
    // then no element may point to it or hold a copy.
    ASSERT_TRUE(project.RemoveObject(face));
    delete face;
    face = nullptr;
    Scene::ForEachElement(
        scene->root,
        [](Element* e, void*, void*) -> int32_t {
            if (auto* o = dynamic_cast<EObject*>(e)) {
                EXPECT_EQ(o->object, nullptr);
                EXPECT_EQ(o->instance, nullptr);
            }
            return 0;
        },
        nullptr, nullptr);
    // Evaluating and drawing once more would run into the deleted object if a pointer to it were
    // left in the scene.
    scene->EvaluateAtFrame(1);
    RecordingDrawer drawer;
    scene->Draw(&drawer, 0, 0);
    LeaveProject();
}

TEST_F(SceneElements, TwoFigureElementsHoldTheirOwnPosesAndKeepThemOverAReclone)
{
    EFigure* a = AddFigureElement();
    EFigure* b = AddFigureElement();
    ASSERT_NE(a->instance, nullptr);
    // A controller per enabled axis, bound to the instance's bones.
    for (const char* n : {"joint.arm-X", "joint.arm-Z", "joint.hand-X"}) ASSERT_NE(a->FindController(n), nullptr) << n;
    EXPECT_EQ(a->FindController("joint.arm-Y"), nullptr);
    Controller* ax = a->FindController("joint.arm-X");
    EXPECT_EQ(ax->bone, a->instance->FindBone("arm"));
    EXPECT_TRUE(ax->angleChannel);
    EXPECT_EQ(a->FindJointController(a->instance->FindBone("arm"), 'Z'), a->FindController("joint.arm-Z"));

    ax->track->SetKey(0, 30.0f, true);
    b->FindController("joint.arm-X")->track->SetKey(0, -45.0f, true);
    scene->EvaluateAtFrame(0);
    // The same axis stands at 30 degrees in one instance and at -45 in the other, while the figure
    // stays at 0: the controllers write to the copies only.
    EXPECT_FLOAT_EQ(a->instance->FindBone("arm")->GetJointDOF('X')->angle, 30.0f);
    EXPECT_FLOAT_EQ(b->instance->FindBone("arm")->GetJointDOF('X')->angle, -45.0f);
    EXPECT_FLOAT_EQ(arm->GetJointDOF('X')->angle, 0.0f);  // the figure itself keeps its pose

    // The instance goes: no controller keeps its bone until the next binding.
    a->ReleaseInstance();
    // The bones die with the instance, so the controller loses both pointers and is marked
    // unbound. The next evaluation relies on that mark to bind it again.
    EXPECT_EQ(ax->bone, nullptr);
    EXPECT_EQ(ax->userField, nullptr);
    EXPECT_TRUE(ax->track->unbound);
    scene->EvaluateAtFrame(0);  // re-made, bound again
    ASSERT_NE(a->instance, nullptr);
    EXPECT_EQ(ax->bone, a->instance->FindBone("arm"));

    walker->changeCounter++;
    // Spoiling a name in the copy proves that a new copy is made: "hand" can only come back from
    // the figure. Comparing addresses would prove less, since freed memory may be handed out
    // again.
    a->instance->FindBone("hand")->name = "old copy";  // (not in the figure)
    scene->EvaluateAtFrame(0);
    EXPECT_EQ(a->instanceCounter, walker->changeCounter);
    EXPECT_EQ(b->instanceCounter, walker->changeCounter);
    EXPECT_EQ(a->instance->FindBone("hand")->name, "hand");
    // The controller and its key belong to the element, so they outlive the instance and pose the
    // new one.
    EXPECT_EQ(a->FindController("joint.arm-X"), ax);
    EXPECT_EQ(ax->track->pointCurve->knotCount, 1);
    EXPECT_FLOAT_EQ(a->instance->FindBone("arm")->GetJointDOF('X')->angle, 30.0f);
    EXPECT_FLOAT_EQ(b->instance->FindBone("arm")->GetJointDOF('X')->angle, -45.0f);
}

TEST_F(SceneElements, SelectingCountsTheInstanceApart)
{
    EFigure* e = AddFigureElement();
    e->instance->allSelected = true;
    // The result counts changed flags. The instance is already marked, so only the element's own
    // flag changes; in the next call it is the other way round.
    EXPECT_EQ(e->SetSelectedTree(true, false, false), 1);
    e->instance->allSelected = false;
    EXPECT_EQ(e->SetSelectedTree(true, false, false), 1);  // only the instance's flag
    // With children every bone is selected too.
    EXPECT_GT(e->SetSelectedTree(true, true, false), 0);
    EXPECT_TRUE(e->instance->FindBone("hand")->selected);
    e->SetSelectedTree(false, true, false);
    EXPECT_FALSE(e->instance->FindBone("hand")->selected);
}

// The scene editor's tool as the element reads it.
class ToolViews : public SceneViews {
public:
    int32_t CurrentTool() override { return tool; }
    int32_t tool = SCENE_TOOL_SELECT;
};

// A selected figure element draws its white selection box in the final pass,
// except while a bone tool poses it (its bones then show what is picked).
TEST_F(SceneElements, TheSelectionBoxStaysAwayWhileABoneToolIsActive)
{
    EFigure* e = AddFigureElement();
    e->selected = true;
    ToolViews views;
    theSceneViews.Install(&views);
    const auto whiteBoxes = [&](int32_t tool) {
        views.tool = tool;
        RecordingDrawer d;
        e->Draw(&d, 2, kFinalPass);
        int n = 0;
        // The box is recognized by its white colour call. Other parts may use white as well, so
        // the test compares counts instead of expecting a fixed number.
        for (const DrawCall& c : d.Calls("SetColourAlt")) n += c.args.at(0) == 0xFFFFFF;
        return n;
    };
    const int withBox = whiteBoxes(SCENE_TOOL_SELECT);
    EXPECT_EQ(whiteBoxes(SCENE_TOOL_MOVE), withBox);
    for (int32_t tool : {SCENE_TOOL_ROTATE_BONE, SCENE_TOOL_ROTATE_JOINTS, SCENE_TOOL_INVERSE_KINEMATICS})
        EXPECT_EQ(whiteBoxes(tool), withBox - 1) << "tool " << tool;
    e->selected = false;
    // An unselected element loses exactly one white call too, which ties the difference seen with
    // the bone tools to the selection box.
    EXPECT_EQ(whiteBoxes(SCENE_TOOL_SELECT), withBox - 1);
    // The views object lives on this test's stack, so the global hook must be cleared before it
    // goes out of scope.
    theSceneViews.Install(nullptr);
}

TEST_F(SceneElements, RebindingDropsThePositionChannelsOfAVanishedChain)
{
    auto* chain = new IKChain("reach");
    // The chain is added to the figure before the element is made, so the instance gets its own
    // copy of it.
    chain->SetBones(walker, arm, hand, false);
    walker->AddIKChain(chain);
    EFigure* e = AddFigureElement();
    for (const char* n : {"ikpos.reach", "ikdir.reach", "ikact.reach", "ikdac.reach"})
        ASSERT_NE(e->NewChannelController(n, false, nullptr, 0), nullptr) << n;
    e->BindIKControllers(&project);
    EXPECT_EQ(e->FindController("ikpos.reach")->userField, e->FindController("ikpos.reach"));
    // The channels reach the instance's chain of their name.
    IKChain* own = e->instance->FindIKChain("reach");
    // The goal is written into the instance's chain, and reading it back through the channel shows
    // that the getter finds that copy by name.
    own->goalPosition = {1, 2, 3};
    int32_t type = 0;
    ChannelGet get = nullptr;
    ASSERT_TRUE(e->GetChannelGetter("ikpos.reach", &type, &get));
    ChannelValue value;
    get(e, e->FindController("ikpos.reach"), &value);
    EXPECT_EQ(value.point, (Point3{1, 2, 3}));
    ChannelSet set = nullptr;
    ASSERT_TRUE(e->GetChannelSetter("ikdac.reach", &type, &set));
    value.flag = 1;
    set(e, e->FindController("ikdac.reach"), value);
    EXPECT_TRUE(own->lockOrientation);
    // The figure's own chain stays unlocked, so a channel of one element cannot reach other
    // elements through the shared figure.
    EXPECT_FALSE(chain->lockOrientation);

    walker->RemoveIKChain(chain);
    // Binding goes by the figure's chains, since the instance still holds its copy at this point.
    // It drops the channels for position and activity and keeps the two for direction.
    e->BindIKControllers(&project);
    EXPECT_EQ(e->FindController("ikpos.reach"), nullptr);
    EXPECT_EQ(e->FindController("ikact.reach"), nullptr);
    EXPECT_NE(e->FindController("ikdir.reach"), nullptr);
    EXPECT_NE(e->FindController("ikdac.reach"), nullptr);
    // The instance still has the old chain until it is made again; the
    // channels apply to nothing afterwards.
    walker->changeCounter++;
    scene->EvaluateAtFrame(0);
    EXPECT_EQ(e->FindSubItem("reach"), nullptr);
}

TEST_F(SceneElements, BoneMarksAreRememberedByName)
{
    EFigure* e = AddFigureElement();
    Bone* b = e->instance->FindBone("hand");
    const bool start = b->inactive;
    // The call returns the new state of the mark, so two calls lead back to the start. Both went
    // to one entry under the bone's name, which is why the list has a size of 1.
    EXPECT_EQ(e->ToggleBoneFlag(b), !start);
    EXPECT_EQ(e->ToggleBoneFlag(b), start);
    ASSERT_EQ(e->boneFlags.size(), 1u);
    EXPECT_EQ(e->boneFlags[0].first, "hand");

    e->ToggleBoneFlag(b);
    // Every bone's mark made the inverse of the value.
    EXPECT_GT(e->ForEachInstanceBone(EFigure::SetBoneFlag, e, nullptr), 0);
    // The callback gives 1 for a bone that is still active, so a result of 0 means that none was
    // left out.
    EXPECT_EQ(e->ForEachInstanceBone([](Bone* bone, void*, void*) { return bone->inactive ? 0 : 1; }, nullptr,
                                     nullptr),
              0);
    // The marks sit in the element under the bones' names, not in the bones, and are put on the
    // new copies after the figure is cloned again.
    walker->changeCounter++;
    scene->EvaluateAtFrame(0);
    EXPECT_TRUE(e->instance->FindBone("hand")->inactive);  // the new instance takes them
    EXPECT_TRUE(e->instance->FindBone("arm")->inactive);
}

TEST_F(SceneElements, AnIKGoalInTheWorldIsReachedByAMovedScaledElement)
{
    // The lengths are set on the figure before the element is made, because the instance copies
    // them.
    arm->SetLength(10.0f);
    hand->SetLength(10.0f);
    auto* chain = new IKChain("reach");
    chain->SetBones(walker, arm, hand, false);
    chain->SetSolverKind(IK_SOLVER_JACOBIAN_TRANSPOSE);
    walker->AddIKChain(chain);
    EFigure* e = AddFigureElement();
    e->SetPositionValue({10, 0, 0});
    e->scale = 2.0f;
    // Moved back by 10 and divided by the scale 2, the goal is (7.5, 10, 5) in the figure's own
    // space, about 13.5 from the origin. Two bones of length 10 can reach that; a solver that
    // skipped the conversion would miss the goal.
    const Point3 goal{25, 20, 10};
    Controller* pos = e->NewChannelController("ikpos.reach", false, nullptr, 0);
    pos->SetPointKey(0, goal);
    e->NewChannelController("ikact.reach", false, nullptr, 0)->SetBoolKey(0, 1);
    // The two IK controllers were made after the element's first binding, so they have to be bound
    // before the scene is evaluated.
    e->BindIKControllers(&project);
    scene->EvaluateAtFrame(0);
    Point3 tip;
    e->GetBoneTipWorldPosition(&tip, e->instance->FindBone("hand"));
    EXPECT_LT((tip - goal).Length(), 0.01f) << tip.x << " " << tip.y << " " << tip.z;
    // The element hands its position and scale to the instance.
    EXPECT_EQ(e->instance->scenePosition, (Point3{10, 0, 0}));
    EXPECT_EQ(e->instance->sceneScale, 2.0f);
}

TEST_F(SceneElements, KeyingAChainsJointAnglesSkipsLockedAxesAndUndoes)
{
    auto* chain = new IKChain("reach");
    chain->SetBones(walker, arm, hand, false);
    chain->lockPosition = true;
    walker->AddIKChain(chain);
    EFigure* e = AddFigureElement();
    // The keys go to the scene's current frame; 7 tells it apart from a default of 0.
    scene->currentFrame = 7;
    IKChain* c = e->instance->FindIKChain("reach");
    c->Reset();
    Bone* iArm = e->instance->FindBone("arm");
    iArm->GetJointDOF('Z')->locked = true;
    iArm->SetJointAngle('X', 20.0f);
    e->instance->FindBone("hand")->SetJointAngle('X', -10.0f);
    e->DeleteController("joint.hand-X");  // no channel: skipped
    UndoList& undo = Record();
    // Of the three axes in the chain, arm Z is locked and hand X has lost its channel, so only arm
    // X is keyed.
    EXPECT_EQ(c->KeyJointAngles(scene.get(), e, &undo), 1);
    undo.End();
    Controller* ax = e->FindController("joint.arm-X");
    ASSERT_EQ(ax->track->pointCurve->knotCount, 1);
    EXPECT_EQ(ax->track->pointCurve->knots[0].frame, 7);
    EXPECT_FLOAT_EQ(ax->track->pointCurve->knots[0].value.x, 20.0f);
    EXPECT_EQ(e->FindController("joint.arm-Z")->track->pointCurve->knotCount, 0);
    ASSERT_TRUE(undo.current->previous);
    EXPECT_STREQ(undo.current->previous->GetName(), "Edit Controller");  // before the closing checkpoint

    // The selection is cleared on purpose: undoing has to select the controller and its bone
    // again, as they were at the edit.
    ax->Deselect();
    undo.Undo(nullptr);
    EXPECT_EQ(ax->track->pointCurve->knotCount, 0);
    EXPECT_EQ(ax->bone, e->instance->FindBone("arm"));  // bound again
    EXPECT_TRUE(ax->selected);
    EXPECT_TRUE(e->instance->FindBone("arm")->selected);
    undo.Redo(nullptr);
    EXPECT_EQ(ax->track->pointCurve->knotCount, 1);
}

TEST_F(SceneElements, BoneRenamesFollowAndChainJointsSelect)
{
    EnterProject();
    EFigure* e = AddFigureElement();
    // The project is passed so that the rename reaches the scenes, which is why the scene was
    // entered first. The element then renames its joint channels.
    ASSERT_TRUE(walker->RenameBone(&project, arm, "limb"));
    EXPECT_EQ(e->FindController("joint.arm-X"), nullptr);
    EXPECT_NE(e->FindController("joint.limb-X"), nullptr);
    EXPECT_NE(e->FindController("joint.limb-Z"), nullptr);
    LeaveProject();

    // The instance still needs the bone's new name, and a raised counter makes the evaluation
    // clone it again.
    walker->changeCounter++;
    scene->EvaluateAtFrame(0);
    auto* chain = new IKChain("reach");
    chain->SetBones(e->instance.get(), e->instance->FindBone("limb"), e->instance->FindBone("hand"), false);
    e->instance->AddIKChain(chain);
    chain->Reset();
    // The chain covers three enabled axes: limb X, limb Z and hand X. The second call finds them
    // selected and reports no change.
    EXPECT_EQ(e->SelectIKChainJointControllers(chain), 3);
    EXPECT_EQ(e->SelectIKChainJointControllers(chain), 0);
    EXPECT_EQ(e->SelectJointControllers(e->instance->FindBone("limb"), false, 'X'), 2);  // flag and row
}

} // namespace

namespace {

// A figure element whose arm carries the object "face" with the targets
// "smile" and "frown".
class LipSync : public SceneElements {
protected:
    void SetUp() override
    {
        SceneElements::SetUp();
        AddSmile();
        auto* frown = new MorphTargetOffsets("frown");
        frown->Append(1, {0, -1, 0});
        mesh->AddMorphTargetOffsets(frown);
        face->AddMorphTarget(new MorphTarget("frown"));
        auto* named = new NamedObjectCom;
        named->SetName("head");
        named->objectName = "face";
        // The component refers to the object both by name and by pointer, and the figure is filled
        // in by hand too, because no project lookup takes place here.
        named->object = face;
        named->figure = walker;
        arm->AddComponent(named);
        // The element comes last, so that its instance already contains the object with both
        // targets.
        element = AddFigureElement();
    }
    PhonemeRef* Add(const char* name, int32_t frame, int32_t length)
    {
        auto* r = new PhonemeRef(name, frame, length);
        // The list takes over the reference. Binding afterwards looks up the morph target by name,
        // and a name that does not exist leaves the pointer null.
        element->phonemes.InsertSorted(r);
        r->BindElement(element);
        return r;
    }
    // "frame:value" of each key of the channel, with G for a generated key
    // and E for a generated end.
    std::string Keys(const char* channel)
    {
        Controller* c = element->FindController(channel);
        // A missing channel gives "none", while a channel without keys gives an empty string, so a
        // test can tell a deleted controller from cleared keys.
        if (!c) return "none";
        std::string s;
        const Bezier& curve = *c->track->pointCurve;
        for (int32_t i = 0; i < curve.knotCount; i++) {
            const PKnot& k = curve.knots[size_t(i)];
            char text[64];
            std::snprintf(text, sizeof text, "%s%d:%g%s%s", s.empty() ? "" : " ", k.frame, k.value.x,
                          k.generated ? "G" : "", k.generatedEnd ? "E" : "");
            s += text;
            // Each key listed must be in Limit mode, which keeps the weight from overshooting
            // between keys. A test that adds its own key has to set that mode as well.
            EXPECT_EQ(k.mode, KnotMode::Limit) << channel << " key " << k.frame;
        }
        return s;
    }
    EFigure* element = nullptr;
};

} // namespace

TEST_F(LipSync, TheFigureElementTakesTheTargetsOfItsObjects)
{
    EXPECT_EQ(element->GetMorphTargetNames(), (std::vector<std::string>{"smile", "frown"}));
    EXPECT_NE(element->FindController("morph.smile"), nullptr);  // made with the figure's binding
    EXPECT_TRUE(Add("smile", 10, 5)->morphTarget != nullptr);
    EXPECT_FALSE(Add("nosuch", 20, 5)->morphTarget != nullptr);
}

TEST_F(LipSync, KeysOfSingleReferences)
{
    // A reference at 10 with length 5 ends at 10 + 5 - 1 = 14. It is led in from 0 two frames
    // earlier, at 8, and fades out two frames later, at 16.
    PhonemeRef* r = Add("smile", 10, 5);
    r->endValue = 0.5f;
    element->BuildPhonemeKeys();
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 14:0.5GE 16:0G");
    // Building again clears the generated keys first: the same keys.
    element->BuildPhonemeKeys();
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 14:0.5GE 16:0G");

    element->ClearPhonemeRefKeys(r);
    EXPECT_EQ(Keys("morph.smile"), "");
    // With a length of 1 the start and the end fall on frame 10. The start value 1 is the one
    // keyed, the end value 0.5 does not appear, and the tail moves to 12.
    r->length = 1;
    element->BuildPhonemeKeys();
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 12:0G");
}

TEST_F(LipSync, NeighboursCutAndShareTheirKeys)
{
    // Alone, the first reference would end at 14. The second starts at 13, so the first is cut to
    // 12; the zero at 11 is the second one's lead-in, two frames before its start.
    Add("smile", 10, 5);
    Add("smile", 13, 5);
    element->BuildPhonemeKeys();
    // The first ends at 12 and leaves its tail (14) to the second.
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 11:0G 12:1GE 13:1GE 17:1GE 19:0G");

    element->phonemes.Clear();
    // Clearing the references leaves their keys on the curve, so the keys are removed separately,
    // here by the target's name without the prefix.
    element->ClearMorphKeys("smile", 0, 30);
    EXPECT_EQ(Keys("morph.smile"), "");
    Add("smile", 30, 5);
    // The two references overlap in frames 32 to 34 but drive different targets, so neither cuts
    // the other and both keep their full set of four keys.
    Add("frown", 32, 5);
    EXPECT_TRUE(element->BuildPhonemeKeys() == false);  // both channels existed
    EXPECT_EQ(Keys("morph.smile"), "28:0G 30:1GE 34:1GE 36:0G");
    EXPECT_EQ(Keys("morph.frown"), "30:0G 32:1GE 36:1GE 38:0G");
}

TEST_F(LipSync, TheSceneEndAndTheStartLimitTheKeys)
{
    Add("smile", 95, 5);   // ends at 99: its tail is keyed past the end
    Add("frown", 96, 5);   // ends at 100: no tail
    Add("frown", 1, 3);    // lead-in at -1: left out, without a message
    // The scene ends at frame 100. An end at 99 still gets its tail, at 101, while an end on 100
    // gets none; a lead-in before frame 0 is dropped.
    element->BuildPhonemeKeys();
    EXPECT_EQ(Keys("morph.smile"), "93:0G 95:1GE 99:1GE 101:0G");
    EXPECT_EQ(Keys("morph.frown"), "1:1GE 3:1GE 5:0G 94:0G 96:1GE 100:1GE");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LipSync, FindingReferencesByFrameAndSpan)
{
    PhonemeRef* a = Add("smile", 10, 5);  // span 8..16
    // Spans that touch do not overlap: lead-in 16 is a's tail frame.
    PhonemeRef touching("smile", 18, 1);
    EXPECT_FALSE(element->HasOverlappingPhonemeRef(&touching));
    // One frame earlier the lead-in is 15, inside the first one's span of 8 to 16. Under another
    // target's name the same frames are no overlap.
    touching.frame = 17;
    EXPECT_TRUE(element->HasOverlappingPhonemeRef(&touching));
    touching.SetName("frown");
    EXPECT_FALSE(element->HasOverlappingPhonemeRef(&touching));

    Add("smile", 30, 4);
    Add("smile", 20, 5);
    auto* middle = new PhonemeRef("smile", 20, 2);
    // A reference with the same frame as an existing one goes behind it, so the lengths for frame
    // 20 stay in the order 5, 2.
    element->phonemes.InsertSorted(middle);
    std::vector<int32_t> frames;
    std::vector<int32_t> lengths;
    for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) frames.push_back(r->frame), lengths.push_back(r->length);
    EXPECT_EQ(frames, (std::vector<int32_t>{10, 20, 20, 30}));
    EXPECT_EQ(lengths, (std::vector<int32_t>{5, 5, 2, 4}));

    // This lookup matches frames where the reference has a key, such as 8 and 14, and not 12 in
    // between. The name works with or without the "morph." prefix.
    EXPECT_EQ(element->FindPhonemeRefKeyAt("morph.smile", 8), a);
    EXPECT_EQ(element->FindPhonemeRefKeyAt("smile", 14), a);
    EXPECT_EQ(element->FindPhonemeRefKeyAt("morph.smile", 12), nullptr);
    EXPECT_EQ(element->FindPhonemeRefKeyAt("morph.frown", 10), nullptr);
    // The covering lookup includes the tail frame 16, whereas the lookup without a channel takes
    // only the body, which ends at 14.
    EXPECT_EQ(element->FindPhonemeRefCovering("morph.smile", 16), a);
    EXPECT_EQ(element->FindPhonemeRefAt(14), a);
    EXPECT_EQ(element->FindPhonemeRefAt(15), nullptr);
}

TEST_F(LipSync, UndoOfAnAddedReferenceTakesBackThatOne)
{
    Add("smile", 10, 10);
    UndoList& undo = Record();
    // The null reference stands for the state before, when there was nothing, and makes this
    // record an addition. The state after is captured once the reference is in the list.
    auto record = std::make_unique<UndoEditPhonemeRef>(scene.get(), element, nullptr);
    PhonemeRef* added = Add("smile", 14, 2);  // inside the first one's range
    record->CaptureAfter(added);
    EXPECT_STREQ(record->GetName(), "Add Phoneme Reference");
    undo.Add(std::move(record));
    undo.End();
    element->BuildPhonemeKeys();
    // The new reference lies within frames 10 to 19 of the first one, so undoing must identify it
    // exactly; a search by covered frames could take away the wrong one.
    undo.Undo(nullptr);
    ASSERT_NE(element->phonemes.First(), nullptr);
    EXPECT_EQ(element->phonemes.First()->frame, 10);
    EXPECT_EQ(element->phonemes.First()->Next(), nullptr);
    undo.Redo(nullptr);
    ASSERT_NE(element->phonemes.First()->Next(), nullptr);
    EXPECT_EQ(element->phonemes.First()->Next()->frame, 14);

    // Deleting the overlapping ones records each, and Undo brings them back.
    undo.Begin("delete");
    // The probe spans 10 to 14, which overlaps both the first reference, 8 to 21, and the second,
    // 12 to 17. It is only compared and never joins the list.
    PhonemeRef probe("smile", 12, 1);
    EXPECT_EQ(element->DeleteOverlappingPhonemeRefs(&probe, &undo), 2);
    undo.End();
    EXPECT_EQ(element->phonemes.First(), nullptr);
    undo.Undo(nullptr);
    int count = 0;
    for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) count++;
    EXPECT_EQ(count, 2);
}

TEST_F(LipSync, AddingAndRemovingAPhonemeTrackBuildsAndTakesItsKeys)
{
    Add("smile", 10, 5);
    scene->AddPhonemeTrack(element);
    EXPECT_FALSE(scene->RebuildLipSyncKeys());  // the channel was there
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 14:1GE 16:0G");
    // The user's own key in the span stays through everything below.
    Bezier& curve = *element->FindController("morph.smile")->track->pointCurve;
    curve.SetKey(12, Point3{0.5f, 0, 0}, true);
    // Keys() expects Limit on each key it lists, so the key set by hand gets that mode too.
    for (PKnot& k : curve.knots)
        if (k.frame == 12) k.mode = KnotMode::Limit;

    UndoList& undo = Record();
    // The track was added before recording began, so this record describes a change that is
    // already in place.
    undo.Add(std::make_unique<UndoAddPhonemeTrack>(scene.get(), element, element->phonemes.First(), true));
    undo.End();
    undo.Undo(nullptr);  // the track goes, and its generated keys with it
    EXPECT_EQ(element->phonemes.First(), nullptr);
    // Only generated keys are taken away with the track. The key at 12 lacks that mark and
    // survives, and redoing builds the others around it.
    EXPECT_EQ(Keys("morph.smile"), "12:0.5");
    undo.Redo(nullptr);
    ASSERT_NE(element->phonemes.First(), nullptr);
    EXPECT_EQ(Keys("morph.smile"), "8:0G 10:1GE 12:0.5 14:1GE 16:0G");
}

TEST_F(SceneElements, ABonePickNamesTheFigureElement)
{
    RecordingDrawer screen;
    Pick3DGDI picker;
    // The drawers are globals and are about to point to objects on this test's stack, so they are
    // put back at the end.
    const DrawerGlobals saved = theDrawers;
    theDrawers.screenDrawer = &screen;
    theDrawers.pickingDrawer = &picker;
    SetDrawerRole(ROLE_SCREEN);
    // A pane of 10 pixels per unit, the origin at pixel (100, 100); the arm
    // stands along +y.
    ViewProjection pane;
    pane.screenMatrix.m[0] = pane.screenMatrix.m[5] = pane.screenMatrix.m[10] = 10.0f;
    pane.screenMatrix.m[12] = pane.screenMatrix.m[13] = 100.0f;
    pane.shading = 0;
    scene->groundGrid = false;
    // Hiding the hand on the figure before the instance is made leaves the arm as the bone that
    // can be hit.
    hand->hidden = 1;
    EFigure* e = AddFigureElement();
    scene->EvaluateAtFrame(0);
    Element* owner = nullptr;
    Bone* bone = nullptr;
    int32_t id = 0;
    // At 10 pixels per unit from (100, 100), the pixel (100, 150) is the point (0, 5) on the arm,
    // and (160, 150) is (6, 5), well beside it.
    ASSERT_TRUE(scene->PickBone(&pane, 100, 150, &owner, &bone, &id));
    EXPECT_EQ(bone, e->instance->FindBone("arm"));
    EXPECT_EQ(owner, e);
    EXPECT_FALSE(scene->PickBone(&pane, 160, 150, &owner, &bone, &id));
    // A pick that misses also clears the owner from the pick before, so a caller does not act on
    // an old element.
    EXPECT_EQ(owner, nullptr);
    theDrawers = saved;
}

TEST_F(SceneElements, UndoingARenameInTheObjectTakesTheChannelBack)
{
    AddSmile();
    EnterProject();
    EObject* e = scene->AddObjectElement(face);
    e->CreateMorphControllers();
    face->undoList = std::make_unique<UndoList>();
    face->undoEnabled = true;
    face->undoList->Begin("rename");
    // The record is made while the target still has its old name, since it is looked up by that
    // name.
    face->undoList->Add(std::make_unique<UndoMorphTarget>(face, face->FindMorphTarget("smile"), "grin", MORPH_RENAME));
    RenameMorphTargetReferences(&project, face, "smile", "grin");
    ASSERT_TRUE(face->RenameMorphTarget("smile", "grin"));
    face->undoList->End();
    EXPECT_NE(e->FindController("morph.grin"), nullptr);
    // The project is handed to Undo so that the references in its scenes can be renamed back along
    // with the target.
    face->undoList->Undo(&project);
    EXPECT_NE(e->FindController("morph.smile"), nullptr);
    EXPECT_EQ(e->FindController("morph.grin"), nullptr);
    face->SelectMorphTargetQuietly(nullptr);
}

TEST_F(SceneElements, BoneFoldersBecomeChannelGroups)
{
    // The folder is set before the element is made, so the instance's arm carries it and the group
    // can be built from the instance's bones.
    arm->SetFolder("limbs");
    EFigure* e = AddFigureElement();
    e->RebuildBoneGroups();
    ASSERT_EQ(e->channelGroups.size(), 1u);
    EXPECT_EQ(e->channelGroups[0]->name, "limbs");
    // rowGroup is an index into the element's channel groups, and -1 marks a bone that has no
    // folder.
    EXPECT_EQ(e->instance->FindBone("arm")->rowGroup, 0);
    EXPECT_EQ(e->instance->FindBone("hand")->rowGroup, -1);
    // Selecting a group reaches its bones and their joint controllers together. The hand is a
    // child of the arm but not in the folder, so its controller stays unselected.
    EXPECT_GT(e->SelectBoneGroup(e->channelGroups[0].get(), 1), 0);
    EXPECT_TRUE(e->instance->FindBone("arm")->selected);
    EXPECT_TRUE(e->FindController("joint.arm-X")->selected);
    EXPECT_FALSE(e->FindController("joint.hand-X")->selected);
    e->SelectBoneGroup(e->channelGroups[0].get(), 0);
    EXPECT_FALSE(e->FindController("joint.arm-Z")->selected);
    EXPECT_FALSE(e->instance->FindBone("arm")->selected);
}
