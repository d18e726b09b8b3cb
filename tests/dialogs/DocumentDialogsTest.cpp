// The object and figure dialogs headless: the names they refuse and the
// menu folder they hand back, "unchanged" told apart from "no folder".
#include "DialogScriptFixture.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/AppState.h"
#include "dialogs/DocumentDialogs.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Constants.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Drives the document dialogs by script on a project holding three objects: a in props, b in shelf
// and c in no folder. Control 1133 takes the name and combo 1054 the folder. The launchers hand
// the choices back and the caller applies them: an empty optional means the folder was not
// changed, an empty string means no folder. The import test follows that result through to the
// document the project ends up with. The project is current only between SetUp and TearDown.
class DocumentDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        InstallAnimationDocuments();
        saved = CurrentProject;
        CurrentProject = &project;
        // These folders fix the row numbers used below: 0 is the empty row, 1 the new entry, 2
        // props and 3 shelf. Another folder here could shift them.
        for (auto [name, folder] : {std::pair{"a", "props"}, std::pair{"b", "shelf"}, std::pair{"c", ""}}) {
            auto* object = new Object(name);
            object->SetFolder(folder);
            ASSERT_TRUE(project.AddObject(object));
        }
    }
    void TearDown() override
    {
        // The global must stop pointing at the member project before the fixture is destroyed.
        CurrentProject = saved;
        DialogScriptTest::TearDown();
    }
    EditableScreen* ObjectNamed(const char* name)
    {
        // The cast is unchecked, so ask only for names that SetUp added.
        return static_cast<EditableScreen*>(project.objects.Find(name));
    }
    // The folder row of the last document dialog (a name prompt may have
    // opened after it).
    std::string SelectedRow(bool closed)
    {
        const auto& shown = plat::Headless().shownDialogs;
        // Searches from the newest record back. After a new folder was asked for, the records are
        // the object dialog and then EditName, and the prompt is skipped to reach the dialog
        // beneath it.
        auto record = shown.rbegin();
        while (record != shown.rend() && record->templateName == "EditName") ++record;
        if (record == shown.rend()) return "(no dialog)";
        const plat::ControlSnapshot* combo = closed ? record->Closed(1054) : record->Opened(1054);
        // A missing combo or a negative selection gives "(none)", which stays distinct from "",
        // the text of a real row. at() throws on an index beyond the rows and so never reads past
        // them.
        return combo && combo->selection >= 0 ? combo->rows.at(combo->selection) : "(none)";
    }
    Project project;
    Project* saved = nullptr;
};

// The rows are sorted: "", " --- new ---", then the folder names.
TEST_F(DocumentDialogs, FolderComboTellsUnchangedFromNoFolderAndAsksForNewOnes)
{
    struct Case {
        const char* what;
        std::vector<DialogAction> actions; // on the object dialog of "a" (folder "props")
        // nullopt expects "unchanged", while std::string() expects the document to leave its
        // folder.
        std::optional<std::string> folder;
        const char* shown;                  // the row selected when the dialog closed
    };
    // Choosing row 1 opens the name prompt, so the typing and the button after it go to the prompt
    // and not to the object dialog. "  shelf " finds the existing shelf despite its blanks,
    // whereas "bin " matches nothing and keeps its trailing blank. The last row still expects
    // props after earlier runs handed back other folders, so the launcher itself must not move the
    // object.
    const Case cases[] = {
        {"untouched", {}, std::nullopt, "props"},
        {"the empty row", {DialogAction::Select(1054, 0)}, std::string(), ""},
        {"another folder", {DialogAction::Select(1054, 3)}, std::string("shelf"), "shelf"},
        {"new: an existing name with blanks",
         {DialogAction::Select(1054, 1), DialogAction::TypeText(1000, "  shelf "), DialogAction::PressButton(1)},
         std::string("shelf"),
         "shelf"},
        {"new: a name added as typed",
         {DialogAction::Select(1054, 1), DialogAction::TypeText(1000, "bin "), DialogAction::PressButton(1)},
         std::string("bin "),
         "bin "},
        {"new: a blank name", {DialogAction::Select(1054, 1), DialogAction::PressButton(1)}, std::string(), ""},
        {"new: the prompt cancelled",
         {DialogAction::Select(1054, 1), DialogAction::PressButton(2)},
         std::nullopt,
         "props"},
    };
    for (const Case& c : cases) {
        std::vector<DialogAction> script = c.actions;
        // This OK is for the object dialog, after any prompt has been closed by its own button.
        script.push_back(DialogAction::PressButton(1));
        Script(script);
        // Both outputs start as "x", so an empty name or an empty optional can only have come from
        // the launcher.
        std::string name = "x";
        std::optional<std::string> folder = "x";
        EXPECT_EQ(RunObjectDialog(ObjectNamed("a"), &name, &folder), DIALOG_OK) << c.what;
        ExpectScriptDone();
        EXPECT_EQ(folder, c.folder) << c.what;
        EXPECT_EQ(SelectedRow(true), c.shown) << c.what;
        // No case touches the name field, and an empty string reports that there is no new name.
        EXPECT_EQ(name, "") << c.what;
    }
    // A document without a folder opens on the empty row.
    Script({DialogAction::PressButton(1)});
    std::optional<std::string> folder;
    // A null name pointer is passed here: the caller may ask for the folder alone.
    EXPECT_EQ(RunObjectDialog(ObjectNamed("c"), nullptr, &folder), DIALOG_OK);
    EXPECT_EQ(SelectedRow(false), "");
    EXPECT_FALSE(folder.has_value());
}

// The empty row takes each kind of document out of its folder.
TEST_F(DocumentDialogs, TheEmptyRowTakesEachDocumentOutOfItsFolder)
{
    auto* figure = new Figure("f");
    figure->SetFolder("people");
    ASSERT_TRUE(project.AddFigure(figure));
    auto* sequence = new Sequence("s");
    sequence->SetFolder("moves");
    ASSERT_TRUE(project.AddSequence(sequence));
    sequence->figureName = "f";
    sequence->SetFigure(figure);
    sequence->SetFrameCount(10);
    // The lambdas give the three launchers one signature, so a single loop can check them. The
    // name output is null in each.
    const std::vector<std::pair<const char*, std::function<int(std::optional<std::string>*)>>> runs = {
        {"object", [&](std::optional<std::string>* f) { return RunObjectDialog(ObjectNamed("a"), nullptr, f); }},
        {"figure", [&](std::optional<std::string>* f) { return RunFigureDialog(figure, nullptr, f); }},
        {"sequence", [&](std::optional<std::string>* f) { return RunSequenceDialog(&project, sequence, nullptr, f); }},
    };
    for (const auto& [what, run] : runs) {
        Script({DialogAction::Select(1054, 0), DialogAction::PressButton(1)});
        std::optional<std::string> folder;
        EXPECT_EQ(run(&folder), DIALOG_OK) << what;
        ExpectScriptDone();
        // An empty optional would mean "leave it where it is". The variable starts out empty, so
        // the launcher has to have written "".
        EXPECT_EQ(folder, std::optional<std::string>("")) << what;
    }
}

// An import whose name the project holds, renamed in the dialog: the folder
// row chosen there is the one the imported document gets, the empty row
// included; left alone, the document keeps its own.
TEST_F(DocumentDialogs, AnImportRenamedInTheDialogTakesTheFolderChosenThere)
{
    // SetUp already provides an object a. With this figure f, the imports of both kinds meet a
    // name that is taken.
    ASSERT_TRUE(project.AddFigure(new Figure("f")));
    struct Case {
        const char* what;
        int kind;
        std::vector<DialogAction> folderActions;
        const char* folder; // the imported document's folder afterwards
    };
    const Case cases[] = {
        {"object, folder left alone", SCREEN_OBJECT, {}, "crates"},
        {"object, the empty row", SCREEN_OBJECT, {DialogAction::Select(1054, 0)}, ""},
        {"figure, the empty row", SCREEN_FIGURE, {DialogAction::Select(1054, 0)}, ""},
    };
    for (const Case& c : cases) {
        Project source;
        EditableScreen* imported = nullptr;
        if (c.kind == SCREEN_OBJECT) imported = new Object("a");
        else imported = new Figure("f");
        // crates differs from the props of the project's own a, so the final check can tell the
        // import's folder from the existing one's.
        imported->SetFolder("crates");
        imported->tag = 1;
        ASSERT_TRUE(c.kind == SCREEN_OBJECT ? source.AddObject(imported) : source.AddFigure(imported));
        Answer(plat::IDNO); // not replacing the project's own
        // The name is typed before the folder is chosen and OK comes last. The first case thus
        // runs two actions, the others three.
        std::vector<DialogAction> script = {DialogAction::TypeText(1133, "renamed")};
        script.insert(script.end(), c.folderActions.begin(), c.folderActions.end());
        script.push_back(DialogAction::PressButton(1));
        Script(script);
        // The source holds one document, so the import has to return 1 even though the document
        // goes in under another name.
        EXPECT_EQ(c.kind == SCREEN_OBJECT ? project.ImportObjects(&source) : project.ImportFigures(&source), 1)
            << c.what;
        ExpectScriptDone();
        NameTree& list = c.kind == SCREEN_OBJECT ? project.objects : project.figures;
        auto* renamed = static_cast<EditableScreen*>(list.Find("renamed"));
        ASSERT_NE(renamed, nullptr) << c.what;
        EXPECT_EQ(renamed->folder, c.folder) << c.what;
        // Taking the document out frees the name "renamed", which the next case types again. It
        // has to leave the project's list before it is deleted below, or the list would keep a
        // dangling pointer.
        EXPECT_TRUE(c.kind == SCREEN_OBJECT ? project.RemoveObject(renamed) : project.RemoveFigure(renamed));
        delete renamed;
    }
}

// A blank name is refused; a taken one too, and once the own name is put
// back no new name is handed out.
TEST_F(DocumentDialogs, BlankAndTakenNamesAreRefused)
{
    ASSERT_TRUE(project.AddFigure(new Figure("f")));
    ASSERT_TRUE(project.AddFigure(new Figure("g")));
    struct Case {
        std::function<int(std::string*)> run;
        const char* taken;
        const char* own;
        const char* message;
    };
    const Case cases[] = {
        {[&](std::string* n) { return RunObjectDialog(ObjectNamed("a"), n, nullptr); }, "b", "a",
         "Object name already taken"},
        {[&](std::string* n) { return RunFigureDialog(static_cast<EditableScreen*>(project.figures.Find("f")), n,
                                                      nullptr); },
         "g", "f", "Figure name already taken"},
    };
    for (const Case& c : cases) {
        // Drops the boxes of the previous case, so that Messages returns only this one's.
        plat::Headless().shownBoxes.clear();
        // One dialog receives three OKs. The first two must leave it open and the third ends it.
        // If a refusal closed it, the remaining actions would stay queued and ExpectScriptDone
        // would fail.
        Script({DialogAction::TypeText(1133, "  "), DialogAction::PressButton(1), DialogAction::TypeText(1133, c.taken),
                DialogAction::PressButton(1), DialogAction::TypeText(1133, c.own), DialogAction::PressButton(1)});
        std::string name = "x";
        EXPECT_EQ(c.run(&name), DIALOG_OK);
        ExpectScriptDone();
        // Exactly two messages in this order: the blank name, then the taken one. The third OK
        // must add none.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"Malformed name", c.message}));
        // For object a the last name typed is a again, which counts as no change, so "x" is
        // replaced by an empty string.
        EXPECT_EQ(name, "");
    }
}

} // namespace
