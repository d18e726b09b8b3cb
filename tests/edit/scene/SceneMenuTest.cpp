// The Scene menu of the scene editor and its answers to the timeline
// windows' notifications, driven through the command dispatcher.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/scene/PhonemeRef.h"
#include "anim/tracks/ChannelValue.h"
#include "anim/tracks/Controller.h"
#include "app/FilePaths.h"
#include "dialogs/DocumentDialogs.h"
#include "edit/scene/SceneEditorServices.h"
#include "platform/Constants.h"
#include "platform/headless/HeadlessBackend.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Returns a folder path that ends in a slash, so callers append a bare file name. When mkdtemp
// fails and returns null, the result is the shared /tmp/ instead of a folder of the test's own.
std::string TempFolder()
{
    // mkdtemp writes the chosen letters over the X's, so this has to be a writable array and not a
    // pointer to the literal.
    char pattern[] = "/tmp/kx-scenemenu-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
}

}  // namespace

// Drives the Scene menu commands with no user present: message boxes and file pickers take answers
// queued beforehand on the headless back end, dialogs go to a responder function, and the tests
// then read the scene, the project and the boxes shown. An answer must be in place before the
// command that asks for it, because the command runs to its end inside the call.
class SceneMenuTest : public SceneEditorTest {
protected:
    // This is the live list, which grows through the whole test unless it is cleared. A test
    // therefore clears it, or takes its size before a command and compares afterwards.
    const std::vector<plat::MessageBoxRecord>& Boxes() { return plat::Headless().shownBoxes; }
    // Answers the scene dialog with the held values changed by edit; counts its runs.
    void AnswerSceneDialog(int result, std::function<void(SceneDialog*)> edit = {})
    {
        // The responder runs after this method has returned, so result and edit are captured by
        // value. Edit changes the dialog's values before the result is handed back. A dialog of
        // any other name is cancelled and not counted.
        SetDialogResponder([this, result, edit](const char* name, void* subject) {
            if (std::string(name) != "EditScene") return int(DIALOG_CANCEL);
            sceneDialogs++;
            if (edit) edit(static_cast<SceneDialog*>(subject));
            return result;
        });
    }
    // Adds up over a whole test and is not reset by another call of AnswerSceneDialog.
    int sceneDialogs = 0;
};

TEST_F(SceneMenuTest, NewSceneOpensItsPropertiesAndCancelKeepsIt)
{
    // Gives the first scene a history, so that "(none)" below shows the new scene starting with
    // one of its own.
    AddTargetStep("add target", "t1");
    AnswerSceneDialog(DIALOG_CANCEL);
    Command(CMD_SCENE_NEW);
    EXPECT_EQ(sceneDialogs, 1);
    ASSERT_NE(editor->scene, scene);
    EXPECT_EQ(std::string(editor->scene->GetName()), "scene02");
    EXPECT_EQ(project.currentScene, editor->scene);
    EXPECT_EQ(NewestStep(editor->scene), "(none)");
    EXPECT_NE(project.scenes.Find("scene02"), nullptr);
}

TEST_F(SceneMenuTest, DeletingTheOnlySceneMakesAnEmptyOneAndAsksWithTheName)
{
    const std::string longName(300, 'n');
    // The question is compared with all 300 characters of the name, so a text cut to some fixed
    // length would fail.
    ASSERT_TRUE(project.RenameScene(scene, longName.c_str()));
    AddTargetStep("add target", "t1");
    EFigure* walker = AddWalker();
    plat::Headless().QueueAnswer(plat::IDCANCEL);
    Command(CMD_SCENE_DELETE);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Are you sure you want to delete:\n\n\"" + longName + "\"");
    EXPECT_EQ(editor->scene, scene);

    // The hover item names a bone of the scene that goes: it is forgotten.
    PickIdentity pick;
    // The hover identity holds a bare Bone pointer into the walker's instance. If it outlived the
    // scene it would point at a bone that is gone, so the delete has to clear both the highlight
    // and the pointer.
    pick.MakeBone(PICK_BONE, walker->instance->FindBone("lower"), 0);
    editor->SetHover(pick);
    ASSERT_TRUE(editor->hover->highlighted);
    plat::Headless().QueueAnswer(plat::IDOK);
    Command(CMD_SCENE_DELETE);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.bone, nullptr);
    ASSERT_NE(editor->scene, nullptr);
    // The deleted scene had been renamed to the long name, so "scene01" here can only be the
    // replacement. With no next scene after it, it is also the only one in the project.
    EXPECT_EQ(std::string(editor->scene->GetName()), "scene01");
    EXPECT_EQ(project.scenes.first, editor->scene);
    EXPECT_EQ(project.scenes.first->next, nullptr);
    EXPECT_TRUE(editor->scene->untouched);
    EXPECT_EQ(NewestStep(editor->scene), "(none)");
    // The fixture's pointer still names the deleted scene; it is moved to the replacement so that
    // nothing run later through the fixture reaches the old one.
    scene = editor->scene;
}

TEST_F(SceneMenuTest, PropertiesAreOneStepThatUndoes)
{
    // Name, folder and length are changed under a single OK. The one Undo below must then bring
    // back the name and the folder together, which it could not do if each were a step of its own.
    AnswerSceneDialog(DIALOG_OK, [](SceneDialog* d) {
        d->newName = "opening";
        d->folderChosen = true;
        d->chosenFolder = "shots";
        d->length = 240;
    });
    Command(CMD_SCENE_PROPERTIES);
    EXPECT_EQ(std::string(scene->GetName()), "opening");
    EXPECT_EQ(std::string(scene->GetFolder()), "shots");
    EXPECT_EQ(scene->GetFrameCount(), 240);
    EXPECT_EQ(project.scenes.Find("opening"), scene);
    EXPECT_EQ(NewestStep(scene), "edit scene settings");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(std::string(scene->GetName()), "scene01");
    EXPECT_EQ(std::string(scene->GetFolder()), "");

    // Cancel records nothing; the scene's own row double-clicked opens it too.
    AnswerSceneDialog(DIALOG_CANCEL);
    // A row value of 0 stands for the scene's own row. The count of 2 below is one run for the
    // Properties command and one for this double click.
    Command(CMD_TIMELINE_ROW_DOUBLE_CLICK, 0);
    EXPECT_EQ(sceneDialogs, 2);
    EXPECT_NE(NewestStep(scene), "edit scene settings");
}

TEST_F(SceneMenuTest, SwitchingScenesKeepsEachHistoryAndWraps)
{
    AddTargetStep("in first", "t1");
    AnswerSceneDialog(DIALOG_CANCEL);
    Command(CMD_SCENE_NEW);
    Scene* second = editor->scene;
    AddTargetStep("in second", "t2");
    Command(CMD_ITEM_NEXT);  // last scene: wraps to the first
    EXPECT_EQ(editor->scene, scene);
    EXPECT_EQ(NewestStep(scene), "in first");
    Command(CMD_ITEM_PREVIOUS);  // first scene: wraps to the last
    EXPECT_EQ(editor->scene, second);
    EXPECT_EQ(NewestStep(second), "in second");
    // Each scene can also be reached by a command id of its own, kept in menuId; here it leads
    // from the second scene back to the first.
    Command(scene->menuId);
    EXPECT_EQ(editor->scene, scene);
    EXPECT_EQ(project.currentScene, scene);
    Command(kSceneMenuIdLast);  // no scene has it
    EXPECT_EQ(editor->scene, scene);
}

TEST_F(SceneMenuTest, ExportRefusesUnknownExtensionsAndRemembersTheFolder)
{
    const std::string folder = TempFolder();
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"plain", "Unknown file extension: \"\""},
        {"shot.txt", "Unknown file extension: \"txt\""},
    };
    for (const auto& c : cases) {
        // Moves the remembered folder away from the test's, so that finding it there afterwards
        // shows that this export stored it.
        SetImportDirectory("/");
        plat::Headless().shownBoxes.clear();
        plat::Headless().QueuePick(folder + c.file);
        Command(CMD_SCENE_EXPORT);
        ASSERT_EQ(Boxes().size(), 1u) << c.file;
        EXPECT_EQ(Boxes()[0].text, c.message);
        // rfind with position 0 tests whether the message begins with the word. Both cases do, so
        // the folder must be remembered although the export was refused.
        const bool unknown = std::string(c.message).rfind("Unknown", 0) == 0;
        EXPECT_EQ(GetImportDirectory() == folder, unknown) << c.file;
    }
    // A 3D Studio file is written without a word, and its folder remembered.
    plat::Headless().shownBoxes.clear();
    plat::Headless().QueuePick(folder + "shot.3ds");
    Command(CMD_SCENE_EXPORT);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(GetImportDirectory(), folder);
    EXPECT_TRUE(std::ifstream(folder + "shot.3ds").good());
    // So is a vertex text file, whatever the case of its extension.
    SetImportDirectory("/");
    plat::Headless().QueuePick(folder + "shot.VTX");
    Command(CMD_SCENE_EXPORT);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(GetImportDirectory(), folder);
    std::ifstream vtx(folder + "shot.VTX");
    std::string first;
    EXPECT_TRUE(std::getline(vtx, first));
    // The file's first line repeats the path as picked, with the extension still in capitals.
    EXPECT_EQ(first, "// File \"" + folder + "shot.VTX\"");
}

TEST_F(SceneMenuTest, ExportedSceneComesBackByImport)
{
    const std::string folder = TempFolder();
    ASSERT_TRUE(project.RenameScene(scene, "travel"));
    EFigure* walker = AddWalker();
    ASSERT_NE(walker, nullptr);
    AddTargetStep("add target", "goal");
    plat::Headless().QueuePick(folder + "a.vqm");
    plat::Headless().QueueAnswer(plat::IDYES);
    Command(CMD_SCENE_EXPORT);
    ASSERT_EQ(Boxes().size(), 1u);  // the question about the referenced elements alone
    EXPECT_EQ(Boxes()[0].text, "Do you also want to export any Elements\nreferenced by this Scene?");
    EXPECT_EQ(GetImportDirectory(), folder);

    // Into a project whose only scene is the empty one made in its place.
    plat::Headless().QueueAnswer(plat::IDOK);
    Command(CMD_SCENE_DELETE);
    // The import below relies on this flag's scene: "travel" takes the place of the untouched one
    // instead of being listed after it, which is why it ends up as the only scene.
    ASSERT_TRUE(editor->scene && editor->scene->untouched);
    auto* figure = static_cast<EditableScreen*>(project.figures.Find("walker"));
    // The figure is taken out so that finding "walker" after the import proves it came from the
    // file. Its scene, with the element that uses it, was deleted first. RemoveFigure only unlists
    // the figure; deleting it is left to the caller.
    ASSERT_TRUE(figure && project.RemoveFigure(figure));
    delete figure;
    plat::Headless().QueuePick(folder + "a.vqm");
    plat::Headless().QueueAnswer(plat::IDYES);  // the referenced figure comes too
    Command(CMD_SCENE_IMPORT);
    ASSERT_NE(editor->scene, nullptr);
    scene = editor->scene;
    EXPECT_EQ(std::string(scene->GetName()), "travel");
    EXPECT_EQ(project.scenes.first, scene);
    EXPECT_EQ(project.scenes.first->next, nullptr);
    EXPECT_NE(scene->FindElement("goal"), nullptr);
    EXPECT_NE(scene->FindElement("efigure01"), nullptr);
    EXPECT_NE(project.figures.Find("walker"), nullptr);

    // Written again, the figure and the elements are all there.
    plat::Headless().QueuePick(folder + "b.vqm");
    plat::Headless().QueueAnswer(plat::IDYES);
    Command(CMD_SCENE_EXPORT);
    const std::string again = FileBytes(folder + "b.vqm");
    for (const char* part : {"figure { \"walker\"", "figureelement { \"efigure01\" \"walker\"", "null { \"goal\""})
        EXPECT_NE(again.find(part), std::string::npos) << part;

    // No a.obj was ever written to the folder, yet the box must speak of the extension, not of a
    // file that can't be read.
    plat::Headless().QueuePick(folder + "a.obj");
    Command(CMD_SCENE_IMPORT);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Unknown file extension");

    // A damaged file: the reader's box alone says why.
    std::ofstream(folder + "damaged.vqm") << "scene { \"cut\"\n  frobnicate { 1\n";
    // The stream above is a temporary, closed at the end of its statement, so the whole text is on
    // disk before the import reads it.
    const size_t boxes = Boxes().size();
    plat::Headless().QueuePick(folder + "damaged.vqm");
    Command(CMD_SCENE_IMPORT);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    // Only the start of the message is compared; the reader's reason that follows is left open.
    EXPECT_EQ(Boxes().back().text.rfind("Can't read file:\n\n" + folder + "damaged.vqm", 0), 0u);
}

// ---- Timeline notifications ----

TEST_F(SceneMenuTest, ElementRowClicksSelectAsTheButtonSays)
{
    EFigure* walker = AddWalker();
    Element* other = AddTargetStep("add", "other");
    // Row notices carry the element's address as their value. Left selects that element alone,
    // right adds it to the selection and middle takes it out.
    Command(CMD_TIMELINE_ITEM_ROW_RIGHT, reinterpret_cast<intptr_t>(other));
    Command(CMD_TIMELINE_ITEM_ROW_LEFT, reinterpret_cast<intptr_t>(walker));
    EXPECT_TRUE(walker->selected);
    EXPECT_FALSE(other->selected);
    // Selecting the figure selects its upper and lower bones but leaves the root bone out.
    EXPECT_FALSE(walker->instance->root->selected);
    EXPECT_TRUE(walker->instance->FindBone("upper")->selected);
    EXPECT_TRUE(walker->instance->FindBone("lower")->selected);
    EXPECT_EQ(frame->GetStatusWindow()->leftText, "element: efigure01");

    Command(CMD_TIMELINE_ITEM_ROW_RIGHT, reinterpret_cast<intptr_t>(other));
    Command(CMD_TIMELINE_ITEM_ROW_MIDDLE, reinterpret_cast<intptr_t>(walker));
    EXPECT_FALSE(walker->selected);
    EXPECT_TRUE(other->selected);

    // A stale row's pointer changes nothing.
    Target stray;
    // The stray target was never added to the scene, so its address matches no row and the
    // selection must stay as it was.
    Command(CMD_TIMELINE_ITEM_ROW_LEFT, reinterpret_cast<intptr_t>(&stray));
    EXPECT_TRUE(other->selected);
    // Without an element the buttons act on the scene's row: middle clears the selected element,
    // left selects the row itself.
    Command(CMD_TIMELINE_ITEM_ROW_MIDDLE, 0);
    EXPECT_FALSE(other->selected);
    Command(CMD_TIMELINE_ITEM_ROW_LEFT, 0);
    EXPECT_TRUE(scene->sceneRowSelected);
}

TEST_F(SceneMenuTest, ControllerAndJointRowClicks)
{
    EFigure* walker = AddWalker();
    Bone* upper = walker->instance->FindBone("upper");
    Bone* lower = walker->instance->FindBone("lower");
    Controller* upperX = walker->FindJointController(upper, 'X');
    Controller* lowerY = walker->FindJointController(lower, 'Y');
    ASSERT_TRUE(upperX && lowerY);

    Command(CMD_TIMELINE_CHANNEL_ROW_LEFT, reinterpret_cast<intptr_t>(upperX));
    Command(CMD_TIMELINE_CHANNEL_ROW_RIGHT, reinterpret_cast<intptr_t>(lowerY));
    EXPECT_TRUE(upperX->selected);
    EXPECT_TRUE(lowerY->selected);
    Command(CMD_TIMELINE_CHANNEL_ROW_MIDDLE, reinterpret_cast<intptr_t>(upperX));
    EXPECT_FALSE(upperX->selected);
    EXPECT_TRUE(lowerY->selected);

    // A joint row is named by one of its controllers, and the bone is found from it. The click
    // leaves that bone active and makes the other one inactive; the graph's right click below does
    // the same for upper.
    Command(CMD_TIMELINE_JOINT_ROW_LEFT, reinterpret_cast<intptr_t>(lowerY));
    EXPECT_FALSE(lower->inactive);
    EXPECT_TRUE(upper->inactive);
    EXPECT_TRUE(lower->selected);
    EXPECT_EQ(frame->GetStatusWindow()->leftText, "bone: efigure01.lower");
    Command(CMD_GRAPH_JOINT_ROW_RIGHT, reinterpret_cast<intptr_t>(upperX));
    EXPECT_FALSE(upper->inactive);
    EXPECT_TRUE(lower->inactive);
}

TEST_F(SceneMenuTest, FrameAndRangeNotices)
{
    scene->SetFrameCount(30);
    scene->SetCurrentFrame(9);
    const struct {
        intptr_t to;
        int32_t first, last;
    } ranges[] = {{3, 3, 9}, {15, 9, 15}};
    for (const auto& r : ranges) {
        // The range runs between the current frame, 9, and the frame given, in rising order: 3
        // gives 3 to 9, and 15 gives 9 to 15. The second is not 3 to 15, so each notice starts
        // afresh from the current frame.
        Command(CMD_TIMELINE_SELECT_FRAMES, r.to);
        EXPECT_EQ(scene->selectedFirst, r.first);
        EXPECT_EQ(scene->selectedLast, r.last);
    }
    // Frame 9 is already current, but setting it must still drop the selected range; -1 means
    // none.
    Command(CMD_TIMELINE_SET_FRAME, 9);
    EXPECT_EQ(scene->selectedFirst, -1);
    EXPECT_EQ(scene->currentFrame, 9);
    Command(CMD_TIMELINE_SET_FRAME, 12);
    EXPECT_EQ(scene->currentFrame, 12);
}

TEST_F(SceneMenuTest, FolderRowsSelectTheirBonesOrChildren)
{
    EFigure* walker = AddWalker();
    Bone* upper = walker->instance->FindBone("upper");
    Bone* lower = walker->instance->FindBone("lower");
    upper->folder = "arm";
    // Groups are built from the bones' folder names, so they must be rebuilt after the change
    // above. Lower has no folder and gets no group, hence the single one.
    walker->RebuildBoneGroups();
    ASSERT_EQ(walker->channelGroups.size(), 1u);
    ChannelGroup* arm = walker->channelGroups[0].get();
    Command(CMD_TIMELINE_FOLDER_ROW_LEFT, reinterpret_cast<intptr_t>(arm));
    EXPECT_TRUE(walker->selected);
    EXPECT_TRUE(upper->selected);
    EXPECT_FALSE(lower->selected);
    for (char axis : {'X', 'Y', 'Z'}) EXPECT_TRUE(walker->FindJointController(upper, axis)->selected) << axis;
    EXPECT_FALSE(walker->FindJointController(lower, 'X')->selected);
    Command(CMD_TIMELINE_FOLDER_ROW_MIDDLE, reinterpret_cast<intptr_t>(arm));
    EXPECT_FALSE(upper->selected);
    EXPECT_FALSE(walker->FindJointController(upper, 'X')->selected);

    // Children filed under a folder of the scene's root.
    Element* a = AddTargetStep("add", "a");
    Element* b = AddTargetStep("add", "b");
    a->SetFolder("props");
    scene->root->RebuildFolderGroups();
    ASSERT_EQ(scene->root->folderGroups.size(), 1u);
    // The same command takes a group of the root's child elements as well as a group of bones.
    // Here b has no folder, so it stays unselected.
    Command(CMD_TIMELINE_FOLDER_ROW_LEFT, reinterpret_cast<intptr_t>(scene->root->folderGroups[0].get()));
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
}

TEST_F(SceneMenuTest, ChannelRowDoubleClickOpensThePhonemeOrTheKeyDialog)
{
    Element* face = AddTargetStep("add", "face");
    Controller* smile = face->NewUserController("morph.smile", CT_FLOAT);
    ASSERT_NE(smile, nullptr);
    auto* reference = new PhonemeRef("smile", 10, 4);
    face->phonemes.InsertSorted(reference);
    reference->BindElement(face);
    scene->SetFrameCount(40);
    InstallSceneEditorServices();  // the key dialogs as the program runs them
    std::vector<std::string> opened;
    SetDialogResponder([&](const char* name, void*) {
        opened.push_back(name);
        return int(DIALOG_CANCEL);
    });
    // The reference covers its lead-in to its tail: frames 8 to 15.
    for (int32_t frame : {15, 16}) {
        // Frame 15 is the last one the reference covers and opens the phoneme's dialog; 16 is the
        // first beyond it and opens the channel's key dialog.
        scene->SetCurrentFrame(frame);
        Command(CMD_TIMELINE_CHANNEL_DOUBLE_CLICK, reinterpret_cast<intptr_t>(smile));
    }
    ASSERT_EQ(opened.size(), 2u) << (opened.empty() ? "" : opened[0]);
    EXPECT_EQ(opened[0], "EDITPHONEMETRACK");
    EXPECT_EQ(opened[1], "EditKeyFloat");
    EXPECT_TRUE(smile->selected);
    // Both dialogs were cancelled, so the newest step is still the one that added the face.
    EXPECT_EQ(NewestStep(scene), "add");
}
