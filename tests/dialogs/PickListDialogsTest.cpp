// The pick-from-list dialogs' own procedures, driven headless by scripts of
// user actions (no responder).
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/NameDialogs.h"
#include "DialogScriptFixture.h"
#include "dialogs/PickListDialogs.h"
#include "model/Modifier.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class PickListDialogs : public DialogScriptTest {
protected:
    // The rows of the list 1021 as the dialog showed them.
    static DialogAction ReadRows(std::vector<std::string>& rows)
    {
        return DialogAction::Run([&rows](plat::Dialog& d) {
            for (int r = 0; r < d.RowCount(1021); r++) {
                std::string text;
                d.GetRow(1021, r, &text);
                rows.push_back(text);
            }
        });
    }
};

// The registry's kinds in a sorted list; OK gives the picked row's kind,
// found again by its name; OK without a row asks for one and stays open;
// Cancel and Reset leave the caller's value.
TEST_F(PickListDialogs, ModifierPickerReturnsThePickedKind)
{
    std::vector<std::string> rows;
    int32_t kind = 1;
    Script({ReadRows(rows), DialogAction::PressButton(1), DialogAction::PressButton(3), DialogAction::Select(1021, 4),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunGetModifierDialog(kind), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Modifier Selector");
    EXPECT_EQ(rows, (std::vector<std::string>{"bend", "skew", "swell", "taper", "twist"}));
    EXPECT_EQ(kind, FindModifierKind("twist"));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Selection required");

    Script({DialogAction::Select(1021, 1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunGetModifierDialog(kind), DIALOG_CANCEL);
    EXPECT_EQ(kind, FindModifierKind("twist"));
}

// Each document picker lists its project's documents of one kind in a
// sorted list under its caption; the picked row gives that document, found
// again by name; OK without a row asks and stays open; Cancel gives null.
TEST_F(PickListDialogs, DocumentPickersReturnThePickedDocument)
{
    Project project;
    std::vector<Object*> objects;
    std::vector<Figure*> figures;
    std::vector<Sequence*> sequences;
    for (const char* name : {"wheel", "axle", "body"}) {
        objects.push_back(new Object(name));
        ASSERT_TRUE(project.AddObject(objects.back()));
        figures.push_back(new Figure(name));
        ASSERT_TRUE(project.AddFigure(figures.back()));
        sequences.push_back(new Sequence(name));
        ASSERT_TRUE(project.AddSequence(sequences.back()));
    }
    // Sorted rows: axle, body, wheel. Row 2 is "wheel", the first in the
    // project's own order.
    struct Case {
        const char* caption;
        std::function<int(void**)> run;
        void* wheel;
    } cases[] = {
        {"Object Selector", [&](void** out) { return RunGetObjectDialog(&project, reinterpret_cast<Object**>(out)); },
         objects[0]},
        {"Figure Selector", [&](void** out) { return RunGetFigureDialog(&project, reinterpret_cast<Figure**>(out)); },
         figures[0]},
        {"Sequence Selector",
         [&](void** out) { return RunGetSequenceDialog(&project, reinterpret_cast<Sequence**>(out)); }, sequences[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::vector<std::string> rows;
        const size_t boxes = Boxes().size();
        Script({ReadRows(rows), DialogAction::PressButton(1), DialogAction::PressButton(3),
                DialogAction::Select(1021, 2), DialogAction::PressButton(1)});
        void* picked = nullptr;
        EXPECT_EQ(c.run(&picked), DIALOG_OK);
        ExpectScriptDone();
        EXPECT_EQ(Shown().caption, c.caption);
        EXPECT_EQ(rows, (std::vector<std::string>{"axle", "body", "wheel"}));
        EXPECT_EQ(picked, c.wheel);
        EXPECT_EQ(Messages().size(), boxes + 1);
        EXPECT_EQ(Messages().back(), "Selection required");

        Script({DialogAction::Select(1021, 0), DialogAction::PressButton(2)});
        picked = c.wheel;
        EXPECT_EQ(c.run(&picked), DIALOG_CANCEL);
        ExpectScriptDone();
        EXPECT_EQ(picked, nullptr);
    }
}

// A list of one opens with its row selected, so OK alone picks it.
TEST_F(PickListDialogs, ASingleEntryIsPreselected)
{
    Project project;
    auto* object = new Object("wheel");
    auto* figure = new Figure("walker");
    auto* sequence = new Sequence("walk");
    ASSERT_TRUE(project.AddObject(object));
    ASSERT_TRUE(project.AddFigure(figure));
    ASSERT_TRUE(project.AddSequence(sequence));
    struct Case {
        const char* caption;
        std::function<int(void**)> run;
        void* only;
    } cases[] = {
        {"Object Selector", [&](void** out) { return RunGetObjectDialog(&project, reinterpret_cast<Object**>(out)); },
         object},
        {"Figure Selector", [&](void** out) { return RunGetFigureDialog(&project, reinterpret_cast<Figure**>(out)); },
         figure},
        {"Sequence Selector",
         [&](void** out) { return RunGetSequenceDialog(&project, reinterpret_cast<Sequence**>(out)); }, sequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Script({DialogAction::PressButton(1)});
        void* picked = nullptr;
        EXPECT_EQ(c.run(&picked), DIALOG_OK);
        ExpectScriptDone();
        EXPECT_EQ(Shown().caption, c.caption);
        EXPECT_EQ(picked, c.only);
    }
    std::vector<std::string> one{"Front 2"};
    int chosen = -1;
    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunSelectStringDialog("Which user view do you want to delete?", one, chosen), DIALOG_OK);
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(Messages().empty());

    // Two rows still wait for the user's choice.
    ASSERT_TRUE(project.AddObject(new Object("axle")));
    Script({DialogAction::PressButton(1), DialogAction::PressButton(2)});
    Object* none = object;
    EXPECT_EQ(RunGetObjectDialog(&project, &none), DIALOG_CANCEL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Selection required"});
}

// An empty project lists nothing: OK asks every time and only Cancel
// closes the dialog.
TEST_F(PickListDialogs, EmptyProjectClosesOnlyByCancel)
{
    Project project;
    std::vector<std::string> rows{"(not read)"};
    Script({DialogAction::Run([&rows](plat::Dialog& d) { rows.assign(size_t(d.RowCount(1021)), ""); }),
            DialogAction::PressButton(1), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    Object* object = nullptr;
    EXPECT_EQ(RunGetObjectDialog(&project, &object), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Selection required", "Selection required"}));
    EXPECT_EQ(object, nullptr);
}

} // namespace
