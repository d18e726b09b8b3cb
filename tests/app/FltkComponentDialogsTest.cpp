// The component property dialogs in the running program: a double click on a
// component opens its dialog filled from it; a value typed there and tabbed
// out of changes the component at once, OK keeps it as one undo step and
// Undo takes it back. xdotool plays the user on a real X display; screenshots
// go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "model/TextCom.h"
#include "model/UndoList.h"
#include "platform/DialogTemplate.h"

#include <fstream>
#include <string>

namespace {

constexpr const char* kComponents = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "four"
  sphere { name { "ball" } base { origin { (-60 40 0) } orientation { (0 0 0 1) } } diameter { 40 } longlat { 16 8 } }
  textcom { name { "sign" } base { origin { (20 -50 0) } orientation { (0 0 0 1) } } string { L"Ok" } typeface { "Sans" } size { 40 } }
}
)";

class FltkComponentDialogs : public FltkShellTest {
protected:
    // xdotool words that click the middle of a control of the dialog found
    // first (%1), laid out as both back ends lay its template out.
    static std::string ClickOn(const char* templateName, int id)
    {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(templateName);
        if (!t) return " ";
        const plat::DialogLayout layout = plat::LayoutDialog(*t);
        for (size_t i = 0; i < t->controls.size(); i++) {
            if (t->controls[i].id != id) continue;
            const plat::Rect& r = layout.controls[i];
            return " mousemove --window %1 --sync " + std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2) + " click 1";
        }
        return " ";
    }
    static std::string Find(const char* caption)
    {
        return "timeout 30 xdotool search --sync --onlyvisible --name '^" + std::string(caption) + "$'";
    }
    // Double-clicks the world point, then, once the dialog is up, types the
    // text into the field, tabs out, photographs it and presses OK.
    void EditThroughDialog(const Point3& at, const char* caption, const char* templateName, int field,
                           const char* text, const char* shot)
    {
        Shell("xdotool mousemove " + At(at) + " sleep 0.3");
        ScriptedUser user(300, "xdotool click --repeat 2 --delay 80 1 && " + Find(caption) +
                                   ClickOn(templateName, field) + " key ctrl+a type '" + text +
                                   "' && xdotool key Tab && sleep 0.8 && " + ScreenshotCommand(shot) + " && " + Find(caption) +
                                   ClickOn(templateName, 1));
        PumpFor(60000, [&] { return user.Ran(); });
        user.Finish();
        EXPECT_TRUE(user.Ran());
        PumpFor(500);
    }
};

} // namespace

TEST_F(FltkComponentDialogs, DoubleClickEditsSphereAndTextAsOneUndoStepEach)
{
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = OpenInObjectEditor(kComponents, "four.vqm");
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* sphere = dynamic_cast<SphereCom*>(object->container.components.Find("ball"));
    auto* text = dynamic_cast<TextCom*>(object->container.components.Find("sign"));
    ASSERT_TRUE(sphere && text);
    UndoList* undo = editor->GetUndoList();
    ASSERT_NE(undo, nullptr);

    EditThroughDialog({-60, 40, 0}, "Sphere Editor", "EditSphere", 1004, "60", "component-dialog-sphere");
    EXPECT_FLOAT_EQ(sphere->diameter, 60.0f);
    UndoObj* afterSphere = undo->current;
    EXPECT_NE(afterSphere, undo->head);

    // On the left edge of the text's "O".
    EditThroughDialog({22.2f, -34.6f, 0}, "Text Editor", "EditTextCom", 1002, "80", "component-dialog-text");
    EXPECT_EQ(text->size, 80);
    EXPECT_NE(undo->current, afterSphere);

    // One Undo takes back the text's edit alone, the next the sphere's.
    undo->Undo(nullptr);
    EXPECT_EQ(text->size, 40);
    EXPECT_FLOAT_EQ(sphere->diameter, 60.0f);
    undo->Undo(nullptr);
    EXPECT_FLOAT_EQ(sphere->diameter, 40.0f);
}
