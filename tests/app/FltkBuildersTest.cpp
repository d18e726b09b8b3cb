// The object editor's builders in the running program on a real X display: a
// path drawn with the Curved Path tool is lathed through the lathe dialog,
// and a text typed at the keyboard is extruded through the extrude dialog;
// xdotool plays the user in the views and in the dialogs. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "edit/object/Edit3D.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/TextCom.h"
#include "platform/DialogTemplate.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class FltkBuilders : public FltkShellTest {
protected:
    // A left drag from the world point by (dx, dy) pixels, in four steps.
    void Drag(const Point3& from, int dx, int dy)
    {
        const auto [x, y] = OnScreen(from);
        const int tx = x + dx, ty = y + dy;
        auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
        std::string script = "xdotool mousemove " + at(x + 40, y + 40) + " sleep 0.1 mousemove " + at(x, y) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++)
            script += " mousemove " + at(x + (tx - x) * step / 4, y + (ty - y) * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(6000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // Build > the item of the mnemonic key, by the keyboard, while xdotool
    // then answers the dialog it opens; runs the program until done.
    void BuildMenuThroughDialog(const char* key, const std::string& answer, const std::function<bool()>& done)
    {
        ScriptedUser user(300, "xdotool key alt+b; " + WaitForPopupMenus(1) + "; xdotool key " + key + " && " + answer);
        PumpFor(20000, [&] { return user.Ran() && done(); });
        user.Finish();
        EXPECT_TRUE(user.Ran());
        PumpFor(500);
    }
    static std::string ClickOn(const char* templateName, int id) { return ClickOnControl(templateName, id); }
    static std::string Find(const char* caption) { return FindWindowWithCaption(caption); }
    static std::vector<ComRec*> Components(Object* o)
    {
        std::vector<ComRec*> list;
        for (ComRec* c = o->FirstComponent(); c; c = c->NextComponent()) list.push_back(c);
        return list;
    }
};

} // namespace

TEST_F(FltkBuilders, LatheADrawnPathAndExtrudeATypedText)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    auto* editor = dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    // The Text tool in the front view: a click places a text facing the
    // viewer, the keyboard types into it.
    pane->SetViewType(VIEW_FRONT);
    pane->UpdateMatrices();
    PumpFor(300);
    editor->SelectTool(ToolText, 0);
    Shell("xdotool mousemove " + At({-40, -40, 0}) + " click 1");
    PumpFor(1500, [&] { return Components(object).size() == 1; });
    std::vector<ComRec*> parts = Components(object);
    ASSERT_EQ(parts.size(), 1u);
    auto* text = dynamic_cast<TextCom*>(parts[0]);
    ASSERT_NE(text, nullptr);
    {
        ScriptedUser typist(0, "xdotool type --delay 150 Kx");
        PumpFor(4000, [&] { return typist.Ran() && text->GetCharCount() == 2; });
        typist.Finish();
    }
    PumpFor(300);
    EXPECT_EQ(text->GetString(), u"Kx");

    // In world coordinates a left drag moves over the ground plane, a world
    // unit a pixel: the profile is drawn in the top view, at varying
    // distance from the X axis.
    pane->SetViewType(VIEW_TOP);
    pane->UpdateMatrices();
    object->DeselectAll();
    PumpFor(300);

    // The Curved Path tool: a drag makes a path of two knots; a drag from
    // its last knot adds a third.
    editor->SelectTool(ToolCurvedPath, 0);
    Drag({-20, 0, 10}, 20, 15);
    parts = Components(object);
    ASSERT_EQ(parts.size(), 2u);
    auto* path = dynamic_cast<PathCom*>(parts[1]);
    ASSERT_NE(path, nullptr);
    Point3 last;
    path->GetKnotValue(0, path->GetSpline(0)->knotCount - 1, last);
    EXPECT_GT(last.z, 15.0f) << "the drag moved the knot away from the axis";
    Drag(last, 25, -17);
    EXPECT_EQ(path->GetSpline(0)->knotCount, 3);
    EXPECT_TRUE(path->IsSelected());
    EXPECT_FALSE(text->IsSelected());
    Shell(ScreenshotCommand("builders-0-path"));

    // Build > Lathe: about X with 16 sections and open ends, typed into the
    // dialog. (The menus come last: the release of the Alt that opened one
    // does not reach the program, which leaves Arc Rotate on for the view
    // clicks that would follow.)
    editor->SelectTool(ToolSelect, 0);
    BuildMenuThroughDialog("l", Find("Lathe") + ClickOn("EditLathe", 1067) + ClickOn("EditLathe", 1070) +
                                  ClickOn("EditLathe", 1000) + " key ctrl+a type 16 && sleep 0.3 && " +
                                  ScreenshotCommand("builders-1-lathe-dialog") + " && xdotool key Return",
                           [&] { return Components(object).size() == 3; });
    parts = Components(object);
    ASSERT_EQ(parts.size(), 3u) << "the path stays beside the lathed mesh";
    EXPECT_EQ(parts[1], path);
    auto* lathed = dynamic_cast<MeshCom*>(parts[2]);
    ASSERT_NE(lathed, nullptr);
    EXPECT_TRUE(lathed->IsSelected());
    ASSERT_NE(lathed->mesh, nullptr);
    EXPECT_EQ(lathed->mesh->faceCount % 16, 0) << "16 sections around";
    EXPECT_GT(lathed->mesh->faceCount, 16);
    pane->SetViewType(VIEW_PERSPECTIVE);
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    Shell(ScreenshotCommand("builders-2-lathed"));

    // Build > Extrude on the text, with its defaults (length 5, capped).
    object->DeselectAll();
    text->Select();
    BuildMenuThroughDialog("e",
                           Find("Extrude") + " && sleep 0.3 && " + ScreenshotCommand("builders-3-extrude-dialog") +
                               " && xdotool key Return",
                           [&] { return Components(object).front() != text; });
    parts = Components(object);
    ASSERT_EQ(parts.size(), 3u) << "the extruded group takes the text's place";
    auto* group = dynamic_cast<GroupCom*>(parts[2]);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsSelected());
    int members = 0;
    for (ComRec* m = group->members; m; m = m->NextComponent()) members++;
    EXPECT_EQ(members, 2);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    Shell(ScreenshotCommand("builders-4-extruded"));

    // Edit > Undo brings the text back; Redo the extrusion.
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_UNDO, 0);
    PumpFor(500);
    parts = Components(object);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), text), 1);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), group), 0);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_EDIT_REDO, 0);
    PumpFor(500);
    parts = Components(object);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), text), 0);
    EXPECT_EQ(std::count(parts.begin(), parts.end(), group), 1);
}
