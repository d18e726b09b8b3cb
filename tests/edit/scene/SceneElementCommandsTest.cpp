// The scene editor's element commands driven through its command table:
// dialogs answered by a responder, questions by queued answers.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Sequence.h"
#include "dialogs/PickListDialogs.h"
#include "model/Object.h"
#include "platform/Dialog.h"

#include <cstring>
#include <set>

namespace {

// Drives the scene editor's add, copy, paste, delete, hide and Face Target commands, then checks
// the element tree, the selection and the newest undo step. The helpers build the starting scene
// directly, while the behaviour under test is reached through Command. AnswerDialogs fixes in
// advance what a dialog returns and Answer queues the reply to a message box, so both must come
// before the Command that needs them. Comparing counts and the undo list before and after shows
// that a cancelled command leaves nothing and that one Undo takes back a whole command.
class SceneElementCommands : public SceneEditorTest {
protected:
    // The count is the sum of what the callback returns, 1 for each element visited. The paste
    // test's callback returns 0 instead, because it collects into sets and ignores the total.
    int32_t ElementCount()
    {
        return Scene::ForEachElement(
            scene->root, [](Element*, void*, void*) { return 1; }, nullptr, nullptr);
    }
    // Every dialog answers OK; GetSequence picks the sequence given.
    void AnswerDialogs(int result, Sequence* sequence = nullptr)
    {
        // Both values are captured by copy because the responder runs later, inside Command, when
        // this call has already returned. The sequence itself must still be alive then.
        SetDialogResponder([result, sequence](const char* name, void* subject) {
            // The name is tested before the cast because subject is untyped: it is read as a
            // GetSequenceSubject only for the dialog that passes one.
            if (sequence && std::strcmp(name, "GetSequence") == 0)
                static_cast<GetSequenceSubject*>(subject)->sequence = sequence;
            // The tests pass 1 to confirm and 2 to cancel.
            return result;
        });
    }
    Target* AddTarget(const char* name, Element* parent = nullptr)
    {
        auto* t = new Target();
        t->SetName(name);
        scene->AddElement(t);
        if (parent) t->SetParent(parent);
        return t;
    }
    // Keys the X angle at frame 0 for the direct children of the figure's root bone only; deeper
    // bones stay without keys, and a bone with no X joint angle is passed over.
    Sequence* AddSequence(const char* name, int32_t frames, Figure* figure)
    {
        auto* s = new Sequence(name);
        s->SetFigure(figure);
        project.AddSequence(s);
        s->SetFrameCount(frames);
        for (Bone* b = figure->root->firstChild; b; b = static_cast<Bone*>(b->next))
            if (JointAngle* j = s->FindJointAngle(b->GetName(), 'X')) j->track->SetKey(0, 10.0f, true);
        return s;
    }
};

TEST_F(SceneElementCommands, AddCameraCancelLeavesNoTraceAndOKIsOneStep)
{
    // Gives the undo list a known newest entry, so the later Undo of the camera has a named step
    // to land on.
    AddTargetStep("add a", "a");
    const int32_t before = ElementCount();
    const int32_t cameras = scene->cameraCount;
    UndoObj* newest = scene->undoList->current;

    AnswerDialogs(2);
    Command(CMD_BUILD_ADD_CAMERA);
    EXPECT_EQ(ElementCount(), before);
    EXPECT_EQ(scene->undoList->current, newest);
    // A step recorded and then undone could leave current where it was but stay behind it as a
    // Redo, so next is checked as well.
    EXPECT_EQ(scene->undoList->current->next, nullptr);
    EXPECT_EQ(scene->cameraCount, cameras);

    AnswerDialogs(1);
    Command(CMD_BUILD_ADD_CAMERA);
    ASSERT_EQ(ElementCount(), before + 1);
    EXPECT_EQ(NewestStep(scene), "add camera");
    // The count was read before the command, so the new camera has to carry the next number: with
    // a count of 1 it is found as 2.
    Camera* added = Scene::FindCamera(scene->root, cameras + 1);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->selected);
    EXPECT_FLOAT_EQ(added->fieldOfView, 60.0f);
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(ElementCount(), before);
    EXPECT_EQ(NewestStep(scene), "add a");

    // A light stands 200 above the origin.
    Command(CMD_BUILD_ADD_LIGHT);
    Light* light = Scene::FindLight(scene->root, 0);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->position.y, 200.0f);
    EXPECT_EQ(NewestStep(scene), "add light");
}

TEST_F(SceneElementCommands, AddSequenceAsksToExtendOnlyPastTheEnd)
{
    EFigure* walker = AddWalker();
    ASSERT_NE(walker, nullptr);
    Sequence* walk = AddSequence("walk", 20, walker->figure);
    // The sequence is 20 frames long and the scene is reset to 60. At 45 it would end at 65, so OK
    // extends the scene to 65; at 40 it ends exactly at 60 and fits without a question; at 41 it
    // needs 61, and Cancel keeps the 60.
    struct Case {
        int32_t frame;
        bool asks;
        int answer;
        int32_t frames;
    } cases[] = {{45, true, plat::IDOK, 65}, {40, false, 0, 60}, {41, true, plat::IDCANCEL, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        scene->SetFrameCount(60);
        // The placement made by the previous round has to go, or it would add to the count checked
        // below and could overlap the new one.
        while (!walker->sequenceReferences.empty())
            walker->RemoveSequenceReference(walker->sequenceReferences.front().get(), true);
        scene->ClearSelection(false);
        walker->SetSelectedTree(true, false, false);
        scene->SetCurrentFrame(c.frame);
        AnswerDialogs(1, walk);
        const size_t boxes = Boxes().size();
        // A reply is queued only when a question is expected, so none is left over to answer a
        // later box.
        if (c.asks) Answer(c.answer);
        Command(CMD_BUILD_ADD_SEQUENCE);
        EXPECT_EQ(Boxes().size(), boxes + (c.asks ? 1 : 0));
        EXPECT_EQ(scene->GetFrameCount(), c.frames);
        // Refusing the longer scene refuses the placement too; the sequence is not put in cut
        // short.
        EXPECT_EQ(walker->sequenceReferences.size(), c.answer == plat::IDCANCEL ? 0u : 1u);
    }
    // The longer scene and the placement are one step.
    EXPECT_EQ(NewestStep(scene), "add sequence");
}

TEST_F(SceneElementCommands, AddSequenceConversionAndPlacementUndoTogether)
{
    EFigure* walker = AddWalker();
    Sequence* walk = AddSequence("walk", 20, walker->figure);
    scene->SetFrameCount(100);
    // This placement covers frames 0 to 19. The one added at frame 10 covers 10 to 29, so they
    // collide on 10 to 19 and the command has to ask.
    walker->AddSequenceReference(walk, 0);
    scene->ResolveSequenceReferences(&project);
    walker->SetSelectedTree(true, false, false);
    scene->SetCurrentFrame(10);
    AnswerDialogs(1, walk);
    Answer(plat::IDOK);  // convert the placement at 0
    Command(CMD_BUILD_ADD_SEQUENCE);
    // Still one reference, but a different one: the old placement was converted and only the new
    // one, starting at 10, remains.
    ASSERT_EQ(walker->sequenceReferences.size(), 1u);
    EXPECT_EQ(walker->sequenceReferences[0]->start, 10);
    EXPECT_EQ(NewestStep(scene), "add sequence");
    Command(CMD_EDIT_UNDO);
    ASSERT_EQ(walker->sequenceReferences.size(), 1u);
    EXPECT_EQ(walker->sequenceReferences[0]->start, 0);
}

// Without a responder the pickers themselves run: the row the user picks
// names the object, figure or sequence that Add Object, Add Figure and Add
// Sequence add, each one step.
TEST_F(SceneElementCommands, AddCommandsTakeWhatTheListPicks)
{
    EFigure* walker = AddWalker();
    Sequence* walk = AddSequence("walk", 20, walker->figure);
    auto* crate = new Object("crate");
    ASSERT_TRUE(project.AddObject(crate));
    scene->SetFrameCount(60);
    // Queues two actions for the next picker: select the row whose text is exactly the name, then
    // press button 1. They must be queued first, since the dialog opens and closes inside Command.
    auto pick = [](const char* name) {
        plat::Headless().QueueDialogActions(
            {plat::DialogAction::Run([name](plat::Dialog& d) { d.SetSelection(1021, d.FindRowExact(1021, -1, name)); }),
             plat::DialogAction::PressButton(1)});
    };
    SetDialogResponder(nullptr);

    pick("crate");
    Command(CMD_BUILD_ADD_OBJECT);
    // The -1 turns an empty selection into a failed assertion rather than a null access, and the
    // kind check makes the cast below valid.
    ASSERT_EQ(scene->GetFirstSelectedElement() ? scene->GetFirstSelectedElement()->kind : -1, ELEMENT_OBJECT);
    EXPECT_EQ(static_cast<EObject*>(scene->GetFirstSelectedElement())->object, crate);
    EXPECT_EQ(NewestStep(scene), "add object");

    pick("walker");
    Command(CMD_BUILD_ADD_FIGURE);
    ASSERT_EQ(scene->GetFirstSelectedElement() ? scene->GetFirstSelectedElement()->kind : -1, ELEMENT_FIGURE);
    auto* added = static_cast<EFigure*>(scene->GetFirstSelectedElement());
    // The new element is separate from walker, yet both refer to the same Figure.
    EXPECT_NE(added, walker);
    EXPECT_EQ(added->figure, walker->figure);
    EXPECT_EQ(NewestStep(scene), "add figure");

    // Add Figure left its new element as the selection, so the sequence lands on added and not on
    // walker.
    pick("walk");
    Command(CMD_BUILD_ADD_SEQUENCE);
    // On failure the last message box is printed, which tells why the command refused.
    ASSERT_EQ(added->sequenceReferences.size(), 1u) << (Boxes().empty() ? "" : Boxes().back().text);
    EXPECT_EQ(added->sequenceReferences[0]->sequence, walk);
    EXPECT_EQ(NewestStep(scene), "add sequence");
    // A picker that never opened would leave its selection and button press in the queue.
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
}

TEST_F(SceneElementCommands, AddSequenceRefusesUnlessOneFigureIsSelected)
{
    EFigure* walker = AddWalker();
    Sequence* walk = AddSequence("walk", 20, walker->figure);
    walker->SetSelectedTree(true, false, false);
    FirstCamera()->SetSelectedTree(true, false, false);
    // The dialogs would confirm with a valid sequence, so the missing reference can only come from
    // the refusal.
    AnswerDialogs(1, walk);
    Command(CMD_BUILD_ADD_SEQUENCE);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Must select one figure");
    EXPECT_TRUE(walker->sequenceReferences.empty());
}

TEST_F(SceneElementCommands, PasteTwiceAddsUniqueNamesAndNewCameraNumbers)
{
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    Target* spot = AddTarget("spot");
    spot->position = Point3{5.0f, 6.0f, 7.0f};
    scene->EvaluateAtFrame(0);
    camera->Select();
    spot->Select();
    Command(CMD_EDIT_COPY_SPECIAL);
    const int32_t before = ElementCount();
    Command(CMD_EDIT_PASTE_SPECIAL);
    Command(CMD_EDIT_PASTE_SPECIAL);
    // Two elements were copied and pasted twice: 2 x 2 = 4 more.
    EXPECT_EQ(ElementCount(), before + 4);
    EXPECT_EQ(NewestStep(scene), "paste elements");
    std::set<int32_t> numbers;
    std::set<std::string> names;
    int32_t targets = 0;
    // One walk fills both sets through the two untyped arguments, so the casts must match the
    // order in which &numbers and &names are passed.
    Scene::ForEachElement(scene->root, [](Element* e, void* n, void* s) {
        static_cast<std::set<std::string>*>(s)->insert(e->GetName());
        if (e->kind == ELEMENT_CAMERA) static_cast<std::set<int32_t>*>(n)->insert(static_cast<Camera*>(e)->cameraNumber);
        return 0;
    }, &numbers, &names);
    // A set drops duplicates, so its size equals the element count only if no two elements share a
    // name.
    EXPECT_EQ(int32_t(names.size()), ElementCount());
    EXPECT_EQ(numbers, (std::set<int32_t>{1, 2, 3}));
    for (Element* e : scene->CollectSelectedElements()) {
        if (e->kind != ELEMENT_TARGET) continue;
        targets++;
        EXPECT_FLOAT_EQ(e->position.x, 5.0f);
    }
    EXPECT_EQ(targets, 1);  // only the last paste is selected
    Command(CMD_EDIT_UNDO);
    // Each paste is its own step: one Undo removes two of the four.
    EXPECT_EQ(ElementCount(), before + 2);
}

TEST_F(SceneElementCommands, DeleteTakesChildrenFirstAndLetsBoundPanesGo)
{
    Target* parent = AddTarget("parent");
    auto* camera = new Camera();
    camera->SetName("eye");
    scene->AddElement(camera);
    camera->SetParent(parent);
    editor->BindElementView(0, camera);
    ASSERT_EQ(editor->FindViewElement(0), camera);
    const int32_t before = ElementCount();
    // Parent and child are both selected, so the child is reached twice, on its own and through
    // its parent, but must be removed once.
    parent->Select();
    camera->Select();
    Command(CMD_EDIT_DELETE_ELEMENTS);
    EXPECT_EQ(ElementCount(), before - 2);
    EXPECT_EQ(scene->FindElement("parent"), nullptr);
    EXPECT_EQ(editor->FindViewElement(0), nullptr);
    EXPECT_EQ(NewestStep(scene), "delete");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(ElementCount(), before);
    Element* back = scene->FindElement("eye");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->parent, scene->FindElement("parent"));

    // The child alone (with a child of its own) comes back under its
    // parent, after a Redo too; its own child stays under it.
    Target* lens = AddTarget("lens", back);
    scene->ClearSelection(false);
    back->Select();
    Command(CMD_EDIT_DELETE_ELEMENTS);
    EXPECT_EQ(scene->FindElement("eye"), nullptr);
    EXPECT_EQ(scene->FindElement("lens"), nullptr);
    // Round 0 undoes the delete; round 1 redoes it and undoes it again, which would show a parent
    // link that survives only the first restore.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        if (round == 1) {
            Command(CMD_EDIT_REDO);
            ASSERT_EQ(scene->FindElement("eye"), nullptr);
            Command(CMD_EDIT_UNDO);
        } else {
            Command(CMD_EDIT_UNDO);
        }
        // The pointers are compared, not just the names: Undo puts the same object back, so back
        // and lens stay usable.
        ASSERT_EQ(scene->FindElement("eye"), back);
        EXPECT_EQ(back->parent, scene->FindElement("parent"));
        EXPECT_EQ(lens->parent, back);
    }

    // Nothing selected: nothing happens.
    scene->ClearSelection(false);
    UndoObj* newest = scene->undoList->current;
    Command(CMD_EDIT_DELETE_ELEMENTS);
    EXPECT_EQ(scene->undoList->current, newest);
}

TEST_F(SceneElementCommands, AddSoundNamesTheReferenceAndFlagsTheSoundtrack)
{
    scene->SetCurrentFrame(12);
    AnswerDialogs(2);
    Command(CMD_BUILD_ADD_SOUND);
    EXPECT_EQ(scene->soundList.First(), nullptr);
    AnswerDialogs(1);
    Command(CMD_BUILD_ADD_SOUND);
    SoundEl* reference = scene->soundList.First();
    ASSERT_NE(reference, nullptr);
    // The cancelled attempt used up no number, so the first confirmed sound is 01.
    EXPECT_STREQ(reference->GetName(), "sound01");
    EXPECT_EQ(reference->startFrame, 12);
    EXPECT_TRUE(scene->soundtrackDirty);
    EXPECT_EQ(NewestStep(scene), "add sound reference");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(scene->soundList.First(), nullptr);
}

TEST_F(SceneElementCommands, HideAndShowAll)
{
    Target* a = AddTarget("a");
    Target* b = AddTarget("b");
    scene->sceneRowSelected = true;
    Command(CMD_EDIT_HIDE);  // nothing selected: nothing changes, the selection stays
    EXPECT_FALSE(a->hidden || b->hidden);
    EXPECT_TRUE(scene->sceneRowSelected);
    a->Select();
    Command(CMD_EDIT_HIDE);
    EXPECT_TRUE(a->hidden);
    EXPECT_FALSE(b->hidden);
    EXPECT_FALSE(a->selected);
    // Hiding a also deselected it, so Show All must find hidden elements without help from the
    // selection.
    Command(CMD_EDIT_SHOW_ALL);
    EXPECT_FALSE(a->hidden);
}

TEST_F(SceneElementCommands, FaceTargetWantsASelection)
{
    Command(CMD_BUILD_FACE_TARGET);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Select elements to orient first");
    // The refused command must not arm the pick, or the next press in a view would be taken as
    // choosing a target.
    EXPECT_EQ(editor->faceTargetPick, 0);
    AddTarget("a")->Select();
    Command(CMD_BUILD_FACE_TARGET);
    EXPECT_NE(editor->faceTargetPick, 0);
}

}  // namespace
