// Escape and the close box end every dialog of the value-entry, pick-list,
// text, attribute, document and morph-target families with 2, and their
// launchers then hand nothing back, whatever the user typed first.
#include "DialogScriptFixture.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/AppState.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/NameDialogs.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ScriptViewerDialog.h"
#include "dialogs/UserAttributeDialog.h"
#include "foundation/Attribute.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Runs a table of launchers against one shared project and closes each dialog by Escape and then
// by its close box. A row pairs the call with a predicate over the same captured variables, so the
// check reads what the launcher left behind. Where a dialog has a field to type into, a 3 goes in
// first, and that differs from the starting values. The project and its documents are built once,
// before the table, and the later rows reuse them.
class DialogEndings : public DialogScriptTest {};

TEST_F(DialogEndings, EscapeAndTheCloseBoxGiveTwoAndChangeNothing)
{
    InstallAnimationDocuments();
    Project project;
    Project* const saved = CurrentProject;
    // The global points at a project on this function's stack, so it has to be put back before the
    // function returns.
    CurrentProject = &project;
    project.description = "about";
    auto* object = new Object("o");
    ASSERT_TRUE(project.AddObject(object));
    auto* figure = new Figure("f");
    ASSERT_TRUE(project.AddFigure(figure));
    auto* sequence = new Sequence("s");
    ASSERT_TRUE(project.AddSequence(sequence));
    // The name and the pointer given to SetFigure must agree: both mean the figure f.
    sequence->figureName = "f";
    sequence->SetFigure(figure);
    sequence->SetFrameCount(10);
    auto* scene = new Scene(&project, "sc");
    ASSERT_TRUE(project.AddScene(scene));
    scene->SetFrameCount(20);
    AttributeTree attributes;
    auto* weight = new Attribute("weight");
    weight->SetFloat(1.0f);
    ASSERT_TRUE(attributes.Add(weight));
    // The test keeps ownership of the target. The request below borrows only its raw pointer, so
    // the target has to live until the last run.
    std::unique_ptr<MorphTarget> target = object->NewMorphTarget();
    target->SetName("t1");

    struct Case {
        const char* launcher;
        // 0 skips the typing step, as the two pick-list rows need.
        int field; // typed into before the dialog is closed
        std::function<int()> run;
        std::function<bool()> unchanged;
    };
    std::string name = "kept";
    int32_t integer = 5;
    // These values have exact float representations, so the predicates can compare them with ==
    // and need no tolerance.
    float number = 1.5f, factor = 2.0f;
    VectorDialogRequest vector;
    vector.values[0] = 4.0f;
    // 7, like the true in modified and the object in pickedObject, is a start value that the
    // predicate does not accept. The launcher must overwrite it on cancel with -1, false or null.
    int chosen = 7;
    std::string edited = "kept";
    bool modified = true;
    // An emptied optional fails the comparison with "kept" just as another folder would, so
    // cancelling has to leave the caller's value alone.
    std::optional<std::string> folder = "kept";
    Object* pickedObject = object;
    MorphTargetDialogRequest morph;
    morph.object = object;
    morph.target = target.get();
    morph.name = "kept";
    SceneDialogAnswer answer;
    answer.name = "kept";
    // The lambdas capture by reference, and name and folder are shared by several rows. A launcher
    // that wrote to them would therefore make later rows fail too.
    const Case cases[] = {
        {"RunNameDialog", 1000, [&] { return RunNameDialog("Folder Name?", name); }, [&] { return name == "kept"; }},
        {"RunIntegerDialog", 1000, [&] { return RunIntegerDialog(integer); }, [&] { return integer == 5; }},
        {"RunFloatDialog", 1000, [&] { return RunFloatDialog(number); }, [&] { return number == 1.5f; }},
        {"RunEditXYZDialog", 1000, [&] { return RunEditXYZDialog(vector); }, [&] { return vector.values[0] == 4.0f; }},
        {"RunScaleDialog", 1000, [&] { return RunScaleDialog(factor); }, [&] { return factor == 2.0f; }},
        {"RunSelectStringDialog", 0, [&] { return RunSelectStringDialog("Pick", {"a", "b"}, chosen); },
         [&] { return chosen == -1; }},
        {"RunGetObjectDialog", 0, [&] { return RunGetObjectDialog(&project, &pickedObject); },
         [&] { return pickedObject == nullptr; }},
        {"RunProjectDescriptionDialog", 1000, [&] { return RunProjectDescriptionDialog(&project); },
         [&] { return project.description == "about"; }},
        {"RunScriptViewerDialog", 1000, [&] { return RunScriptViewerDialog("text", &edited, &modified); },
         [&] { return !modified; }},
        {"RunEditUserAttributeDialog", 1000,
         [&] { return RunEditUserAttributeDialog(&attributes, "Object", "o"); },
         [&] { return weight->floatValue == 1.0f; }},
        {"RunObjectDialog", 1133, [&] { return RunObjectDialog(object, &name, &folder); },
         [&] { return name == "kept" && folder == "kept" && std::string(object->GetName()) == "o"; }},
        {"RunFigureDialog", 1133, [&] { return RunFigureDialog(figure, &name, &folder); },
         [&] { return name == "kept" && folder == "kept"; }},
        {"RunSequenceDialog", 1002, [&] { return RunSequenceDialog(&project, sequence, &name, &folder); },
         [&] { return name == "kept" && folder == "kept" && sequence->frameCount == 10; }},
        {"RunSceneDialog", 1001, [&] { return RunSceneDialog(&project, scene, &answer); },
         [&] { return answer.name == "kept" && scene->GetFrameCount() == 20; }},
        {"RunEditMorphTargetDialog", 1000, [&] { return RunEditMorphTargetDialog(morph); },
         [&] { return morph.name == "kept"; }},
    };
    for (const Case& c : cases) {
        // Escape comes first. The second pass starts from whatever the first one left, as nothing
        // is reset in between.
        for (bool closeBox : {false, true}) {
            std::vector<DialogAction> script;
            if (c.field) script.push_back(DialogAction::TypeText(c.field, "3"));
            // The closing action goes last because it ends the dialog. For RunIntegerDialog the
            // script is a typed 3 followed by Escape, and integer must still be 5.
            script.push_back(closeBox ? DialogAction::CloseBox() : DialogAction::PressEscape());
            // The script has to be queued before run, which returns only once the dialog has
            // ended.
            Script(script);
            EXPECT_EQ(c.run(), DIALOG_CANCEL) << c.launcher << (closeBox ? " (close box)" : " (Escape)");
            // An action still queued would mean that the dialog ended before the closing action
            // reached it.
            ExpectScriptDone();
            EXPECT_TRUE(c.unchanged()) << c.launcher << (closeBox ? " (close box)" : " (Escape)");
        }
    }
    CurrentProject = saved;
}

} // namespace
