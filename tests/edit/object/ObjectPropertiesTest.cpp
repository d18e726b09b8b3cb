// Object > Properties (3003) and Attributes (3004) in the object editor: the
// object's dialogs, their answers applied to the project.
#include "app/ShellFixture.h"

#include "app/AppState.h"
#include "app/WinEvent.h"
#include "dialogs/DialogLauncher.h"
#include "edit/object/Edit3D.h"
#include "foundation/Attribute.h"
#include "foundation/CommandIds.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class ObjectProperties : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetDialogResponder(nullptr);
        Build(1000, 800);
        theFrame->SetEditMode(EDIT_OBJECT, true);
        editor = static_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ASSERT_NE(editor, nullptr);
        keptProject = CurrentProject;
        CurrentProject = &project;
        editor->project = &project;
        other = project.NewObject();
        edited = project.NewObject();
        ASSERT_TRUE(other && edited);
        editor->SetObject(edited);
        project.modified = false;
    }
    void TearDown() override
    {
        editor->SetObject(nullptr);
        editor->project = nullptr;
        CurrentProject = keptProject;
        ShellTest::TearDown();
    }
    int32_t Send(int32_t id)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        return editor->HandleCommand(&event, editor->GetViewPane(0));
    }
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }

    Project project;
    Project* keptProject = nullptr;
    Edit3D* editor = nullptr;
    Object* other = nullptr;
    Object* edited = nullptr;
};

// The dialog shows the edited object's name; a name another object holds is
// refused and the dialog stays; a free one renames the object in the project
// and flags the project modified. Cancel changes nothing.
TEST_F(ObjectProperties, PropertiesRenamesTheEditedObject)
{
    const std::string before = edited->GetName();
    std::string shown;
    Script({DialogAction::Run([&](plat::Dialog& d) { shown = d.GetText(1133); }),
            DialogAction::TypeText(1133, other->GetName()), DialogAction::PressButton(1),
            DialogAction::TypeText(1133, "wheel"), DialogAction::PressButton(1)});
    EXPECT_EQ(Send(CMD_OBJECT_PROPERTIES), 1);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    ASSERT_FALSE(plat::Headless().shownDialogs.empty());
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Object Editor");
    EXPECT_EQ(shown, before);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Object name already taken");
    EXPECT_STREQ(edited->GetName(), "wheel");
    EXPECT_EQ(project.objects.Find("wheel"), edited);
    EXPECT_EQ(project.objects.Find(before.c_str()), nullptr);
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(editor->object, edited);

    project.modified = false;
    Script({DialogAction::TypeText(1133, "tyre"), DialogAction::PressButton(2)});
    EXPECT_EQ(Send(CMD_OBJECT_PROPERTIES), 1);
    EXPECT_STREQ(edited->GetName(), "wheel");
    EXPECT_FALSE(project.modified);
}

// Attributes ... edits the edited object's user attributes ("Object" and its
// name above the list); OK marks the project changed, Cancel leaves both.
TEST_F(ObjectProperties, AttributesEditsTheObjectsUserAttributes)
{
    std::string caption;
    Script({DialogAction::Run([&](plat::Dialog& d) { caption = d.GetText(1079); }), DialogAction::PressButton(1088),
            DialogAction::TypeText(1000, "speed"), DialogAction::PressButton(1), DialogAction::TypeText(1000, "2.5"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(Send(CMD_OBJECT_ATTRIBUTES), 1);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_NE(caption.find(edited->GetName()), std::string::npos) << caption;
    const Attribute* speed = edited->attributes.FindAttribute("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->type, ATTR_FLOAT);
    EXPECT_FLOAT_EQ(speed->floatValue, 2.5f);
    EXPECT_TRUE(project.modified);

    project.modified = false;
    Script({DialogAction::TypeText(1000, "9"), DialogAction::PressButton(2)});
    EXPECT_EQ(Send(CMD_OBJECT_ATTRIBUTES), 1);
    EXPECT_FLOAT_EQ(edited->attributes.FindAttribute("speed")->floatValue, 2.5f);
    EXPECT_FALSE(project.modified);
}

} // namespace
