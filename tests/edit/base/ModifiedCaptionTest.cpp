// The star after the document's name in the status line and the frame's
// title: every way of changing the object shows it, the Text tool's too.
#include "edit/base/EditorPaneFixture.h"

#include "app/StatusWindow.h"
#include "model/TextCom.h"

#include <string>

namespace {

class ModifiedCaption : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        editor->SetMode(MODE_EDIT, 0);
        frame->statusShown = true;
    }
    // The status line's title after the object was saved (no star).
    std::string Saved()
    {
        object.modified = false;
        editor->UpdateCaption();
        return Title();
    }
    std::string Title()
    {
        StatusWindow* status = frame->GetStatusWindow();
        return status ? status->title : std::string();
    }
};

} // namespace

TEST_F(ModifiedCaption, PlacingAndTypingATextShowTheStar)
{
    ASSERT_NE(frame->GetStatusWindow(), nullptr);
    ASSERT_EQ(Saved().back(), object.GetName()[std::string(object.GetName()).size() - 1]);

    const auto [x, y] = Pixel({2, 1, 0});
    ASSERT_EQ(editor->PlaceText(pane, x, y, 1, true), 1);
    EXPECT_EQ(Title().back(), '*') << "placing a text: " << Title();

    Saved();
    ASSERT_TRUE(editor->CharToText(pane, 'a', 0));
    EXPECT_EQ(Title().back(), '*') << "typing into a text: " << Title();
}
