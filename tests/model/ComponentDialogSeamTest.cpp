// Components reach their property dialogs only through theComponentDialogs,
// and a merge asks for another document name only through
// theDocumentRenaming: a recording stand-in sees which entry each edit opens
// and on what, and the cancelling bases leave everything as it was.
#include "ProjectTestSupport.h"

#include "anim/skeleton/NamedObjectCom.h"
#include "mesh/TexGen.h"
#include "model/ComponentDialogs.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "model/DocumentRenaming.h"
#include "model/GroupCom.h"
#include "model/ImageCom.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/ParametericPlugInCom.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "model/TextCom.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::pair<std::string, ComRec*>>;

// Plays the user: notes which dialog opened on which component and, when told
// to confirm, moves the component along x as the dialog's fields would.
class RecordingDialogs : public ComponentDialogs {
public:
    // The typed entries all funnel into Answer, which stores a plain ComRec pointer, so one list
    // can hold calls for every kind of component.
    bool EditSphere(SphereCom* c) override { return Answer("Sphere", c); }
    bool EditCube(CubeCom* c) override { return Answer("Cube", c); }
    bool EditCylinder(CylinderCom* c) override { return Answer("Cylinder", c); }
    bool EditMesh(MeshCom* c) override { return Answer("Mesh", c); }
    bool EditSubdivision(SubDivisionCom* c) override { return Answer("Subdivision", c); }
    bool EditGroup(GroupCom* c) override { return Answer("Group", c); }
    bool EditImage(ImageCom* c) override { return Answer("Image", c); }
    bool EditModifier(ModifierCom* c) override { return Answer("Modifier", c); }
    bool EditPlugInShape(ParametericPlugInCom* c) override { return Answer("PlugInShape", c); }
    bool EditPath(PathCom* c) override { return Answer("Path", c); }
    bool EditText(Project*, TextCom* c) override { return Answer("Text", c); }
    bool EditNamedObject(NamedObjectCom* c) override { return Answer("NamedObject", c); }
    // Unlike the other dialogs, this one edits the generator it is handed and leaves the component
    // alone; storing the result is up to the caller.
    bool EditTexGen(ViewProjection*, ComRec* c, TexGen* generator) override
    {
        calls.emplace_back("TexGen", c);
        if (confirm) {
            // The generator must be enabled, since a component drops a disabled one and the
            // confirmed edit would then leave no trace.
            generator->enabled = true;
            generator->mode = TEXGEN_SPHERICAL;
        }
        return confirm;
    }

    bool confirm = true;
    Calls calls;

private:
    bool Answer(const char* entry, ComRec* c)
    {
        // The call is noted before the answer is decided, so a declined dialog still shows up in
        // the list.
        calls.emplace_back(entry, c);
        if (confirm) c->base.origin.x += 5;
        return confirm;
    }
};

// Pairs the dialog expected to open with a maker for the component, so that each pass through the
// table works on a fresh one.
struct Row {
    const char* entry;
    std::function<std::unique_ptr<ComRec>()> make;
};

template <class T, class... Args>
Row Of(const char* entry, Args... args)
{
    // The arguments are captured by value because the maker runs long after Of has returned, and
    // more than once. A text argument is captured as a bare pointer, so it must be a literal such
    // as "twist".
    return {entry, [=] { return std::unique_ptr<ComRec>(new T(args...)); }};
}

const std::vector<Row>& Rows()
{
    // The first text in a row must match the entry name used by RecordingDialogs, because the two
    // are compared. A component with a new dialog needs a row here to be covered.
    static const std::vector<Row> rows = {
        Of<SphereCom>("Sphere"),
        Of<CubeCom>("Cube"),
        Of<CylinderCom>("Cylinder"),
        Of<MeshCom>("Mesh"),
        Of<SubDivisionCom>("Subdivision"),
        Of<GroupCom>("Group"),
        Of<ImageCom>("Image"),
        Of<ModifierCom>("Modifier"),
        Of<ParametericPlugInCom>("PlugInShape", "twist"),
        Of<PathCom>("Path"),
        Of<TextCom>("Text"),
        Of<NamedObjectCom>("NamedObject"),
    };
    return rows;
}

class ComponentDialogSeam : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        // Install hands back what was installed before, and TearDown needs it to restore the
        // global before this fixture's dialogs object is destroyed.
        previous = theComponentDialogs.Install(&dialogs);
    }
    void TearDown() override
    {
        theComponentDialogs.Install(previous);
        ComponentTest::TearDown();
    }

    RecordingDialogs dialogs;
    ComponentDialogs* previous = nullptr;
};

TEST_F(ComponentDialogSeam, EachComponentOpensItsOwnDialogAndAConfirmedEditIsOneUndoStep)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.entry);
        std::unique_ptr<ComRec> component = row.make();
        const Placement before = component->base;
        // One recorder serves all rows, so it is emptied to let the comparison below demand
        // exactly one call.
        dialogs.calls.clear();
        UndoList undo;
        undo.Begin("Properties");
        EXPECT_EQ(component->EditProperties(&undo), 1);
        // The current position moves off the head once something is recorded, so this shows that
        // the edit itself added a step.
        EXPECT_NE(undo.current, undo.head);
        undo.End();
        EXPECT_EQ(dialogs.calls, (Calls{{row.entry, component.get()}}));
        EXPECT_FLOAT_EQ(component->base.origin.x, before.origin.x + 5);
        // A single undo has to bring back the whole placement, taking the x origin from 5 back to
        // 0 for a component that starts at 0.
        undo.Undo(nullptr);
        EXPECT_EQ(component->base, before);
    }

    TestShape shape;
    shape.Select();
    dialogs.calls.clear();
    UndoList undo;
    EXPECT_EQ(shape.EditTexGen(nullptr, &undo, nullptr), 1);
    EXPECT_EQ(dialogs.calls, (Calls{{"TexGen", &shape}}));
    TexGen now;
    // Reading the generator back from the shape proves that the confirmed copy was stored, not
    // merely edited by the dialog.
    shape.GetTexGen(&now);
    EXPECT_EQ(now.mode, TEXGEN_SPHERICAL);
}

TEST_F(ComponentDialogSeam, DeclinedOrWithoutDialogsAComponentStaysAsItWasAndNothingIsRecorded)
{
    dialogs.confirm = false;
    // The user's Cancel, then the base that stands in when no dialogs are installed.
    ComponentDialogs* const declining = &dialogs;
    // Both list entries need the same pointer type for the loop to compile, hence the base class
    // pointer above and the cast of the null.
    for (ComponentDialogs* installed : {declining, static_cast<ComponentDialogs*>(nullptr)}) {
        SCOPED_TRACE(installed ? "declined" : "no dialogs");
        // Installing null replaces the recorder for the second round. TearDown puts back the
        // earlier dialogs whichever round ran last.
        theComponentDialogs.Install(installed);
        for (const Row& row : Rows()) {
            SCOPED_TRACE(row.entry);
            std::unique_ptr<ComRec> component = row.make();
            const Placement before = component->base;
            UndoList undo;
            EXPECT_EQ(component->EditProperties(&undo), 0);
            // An undo list still at its head has recorded nothing, so a cancelled edit leaves no
            // empty step for the user to undo.
            EXPECT_EQ(undo.current, undo.head);
            EXPECT_EQ(component->base, before);
        }
        TestShape shape;
        shape.Select();
        UndoList undo;
        EXPECT_EQ(shape.EditTexGen(nullptr, &undo, nullptr), 0);
        EXPECT_FALSE(shape.HasTexGen());
        EXPECT_EQ(undo.current, undo.head);
    }
}

// A figure document: merges ask about figures by their own kind.
class FigureDocument : public PlainDocument {
public:
    using PlainDocument::PlainDocument;
    // This number is passed on to AskNewName, where the recorder writes it down, so the test can
    // tell that the clash was reported as one between figures.
    int GetScreenKind() override { return SCREEN_FIGURE; }
};

class RecordingRenaming : public DocumentRenaming {
public:
    // Plays a user who accepts: it notes the kind and the clashing name, then gives the new name
    // and folder through the pointers. Returning true tells the merge to use them.
    bool AskNewName(int kind, EditableScreen* document, std::string* name,
                    std::optional<std::string>* folder) override
    {
        asked.push_back(std::to_string(kind) + " " + document->GetName());
        *name = "walker2";
        *folder = "rigs";
        return true;
    }
    std::vector<std::string> asked;
};

class DocumentRenamingSeam : public ProjectTest {
protected:
    void TearDown() override
    {
        theDocumentRenaming.Install(previous);
        ProjectTest::TearDown();
    }
    // Imports a marked "walker" figure into a project that holds one already;
    // the user answers No to replacing it.
    Project* ImportClash()
    {
        Project* target = NewProject("target");
        EXPECT_TRUE(target->AddFigure(new FigureDocument("walker")));
        Project* source = NewProject("source");
        auto* imported = new FigureDocument("walker");
        // The tag is the mark that selects this figure for the import.
        imported->tag = 1;
        EXPECT_TRUE(source->AddFigure(imported));
        // The answer has to be waiting before ImportFigures runs, because the question comes up
        // inside that call.
        Answer(plat::IDNO);
        target->ImportFigures(source);
        return target;
    }

    // Follows the next links from the first item, so the names come out in list order, and an
    // empty list gives an empty vector.
    static std::vector<std::string> Names(const NameTree& list)
    {
        std::vector<std::string> names;
        for (NamedItem* item = list.first; item; item = item->next) names.push_back(item->name);
        return names;
    }

    // Runs while the fixture is being constructed: it removes whatever renaming was installed and
    // keeps it for TearDown, so a test starts with none.
    DocumentRenaming* previous = theDocumentRenaming.Install(nullptr);
};

TEST_F(DocumentRenamingSeam, AMergeAsksTheInstalledRenamingAndWithoutOneDropsTheClash)
{
    // With no renaming installed, nobody supplies another name, so the incoming figure is left out
    // and one "walker" remains.
    Project* dropped = ImportClash();
    EXPECT_EQ(Names(dropped->figures), (std::vector<std::string>{"walker"}));

    RecordingRenaming renaming;
    theDocumentRenaming.Install(&renaming);
    Project* renamed = ImportClash();
    // Comparing the whole list shows that the clash was asked about once, under the figure kind
    // and the old name.
    EXPECT_EQ(renaming.asked, (std::vector<std::string>{std::to_string(SCREEN_FIGURE) + " walker"}));
    EXPECT_EQ(Names(renamed->figures), (std::vector<std::string>{"walker", "walker2"}));
    // The folder given in the answer must end up on the imported document together with the new
    // name.
    EXPECT_EQ(static_cast<EditableScreen*>(renamed->figures.Find("walker2"))->folder, "rigs");
}

} // namespace
