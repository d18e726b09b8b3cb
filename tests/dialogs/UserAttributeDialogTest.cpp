// The user attribute dialog run headless by a script of the user's actions:
// what it shows, what it stores as the user moves between attributes, and
// what it refuses.
#include "DialogScriptFixture.h"

#include "dialogs/UserAttributeDialog.h"
#include "foundation/Attribute.h"
#include "platform/DialogTemplate.h"

#include <cmath>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class UserAttributeDialog : public DialogScriptTest {
protected:
    Attribute* Add(const char* name, AttributeType type)
    {
        auto* a = new Attribute(name);
        if (type == ATTR_INT) a->SetInt(7);
        else if (type == ATTR_BOOL) a->SetBool(0);
        else if (type == ATTR_QUATERNION) a->SetQuaternion(Quaternion{0, 0, 0, 1});
        else a->SetFloat(2.5f);
        tree.Add(a);
        return a;
    }
    std::vector<std::string> Rows(plat::Dialog& d)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < d.RowCount(1054); r++) {
            std::string text;
            d.GetRow(1054, r, &text);
            rows.push_back(text);
        }
        return rows;
    }

    AttributeTree tree;
};

} // namespace

TEST_F(UserAttributeDialog, EmptyTreeShowsNothingAndOkEnds)
{
    ASSERT_NE(plat::FindDialogTemplate("EDITUSERATTRIBUTE"), nullptr);
    Script({DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(d.GetText(1079), "Material brick Attributes");
                for (int id : {1000, 1003, 1062, 1067}) EXPECT_FALSE(d.IsEnabled(id)) << id;
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditUserAttributeDialog(&tree, "Material", "brick"), DIALOG_OK);
    ExpectScriptDone();
}

// The alphabetically first shows, whatever the order of adding; leaving an
// attribute stores its value, and a malformed one keeps it shown.
TEST_F(UserAttributeDialog, MovingBetweenAttributesStoresAndRefuses)
{
    Attribute* zeta = Add("zeta", ATTR_INT);
    Attribute* alpha = Add("alpha", ATTR_BOOL);
    Script({DialogAction::Run([&](plat::Dialog& d) {
                EXPECT_EQ(Rows(d), (std::vector<std::string>{"alpha", "zeta"}));
                EXPECT_EQ(d.GetSelection(1054), 0);
                EXPECT_EQ(d.GetCheck(1067), 1);
            }),
            DialogAction::TypeText(1000, "5"), DialogAction::Select(1054, 1),  // alpha stored as true
            DialogAction::TypeText(1000, ""), DialogAction::Select(1054, 0),   // empty Int refused
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetSelection(1054), 1); }),
            DialogAction::TypeText(1000, "12"), DialogAction::Select(1054, 0),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), "1"); }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunEditUserAttributeDialog(&tree, "Object", "box"), DIALOG_CANCEL);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in integer"});
    EXPECT_EQ(alpha->type, ATTR_BOOL);
    EXPECT_EQ(alpha->boolValue, 1);
    EXPECT_EQ(zeta->intValue, 12);  // stored on leaving, Cancel keeps it
}

// Angles become a quaternion whose w is never below 0; 0, 0, 0 the identity.
TEST_F(UserAttributeDialog, OrientationIsStoredWithWNotBelowZero)
{
    Attribute* turn = Add("turn", ATTR_QUATERNION);
    for (const char* angle : {"0", "270"}) {
        Script({DialogAction::TypeText(1000, "0"), DialogAction::TypeText(1001, angle),
                DialogAction::TypeText(1002, "0"), DialogAction::PressButton(1)});
        EXPECT_EQ(RunEditUserAttributeDialog(&tree, "Scene", "s"), DIALOG_OK);
        const Quaternion q = turn->GetQuaternion();
        EXPECT_GE(q.w, 0.0f) << angle;
        if (std::string(angle) == "0") {
            EXPECT_EQ(q, (Quaternion{0, 0, 0, 1}));
        }
    }
}

// New adds a float 0.0 in its sorted place; a taken name is refused; Delete
// asks and removes.
TEST_F(UserAttributeDialog, NewAndDelete)
{
    Add("beta", ATTR_FLOAT);
    Answer(1);
    std::vector<std::string> rows;
    Script({DialogAction::PressButton(1088), DialogAction::TypeText(1000, "beta"), DialogAction::PressButton(1),
            DialogAction::PressButton(1088), DialogAction::TypeText(1000, "alpha"), DialogAction::PressButton(1),
            DialogAction::Run([&](plat::Dialog& d) {
                rows = Rows(d);
                EXPECT_EQ(d.GetCheck(1062), 1);
                EXPECT_EQ(d.GetText(1000), "0.000");
            }),
            DialogAction::PressButton(1089), DialogAction::PressButton(1)});
    EXPECT_EQ(RunEditUserAttributeDialog(&tree, "Figure", "walker"), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(rows, (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(Messages()[0], "A Attribute with this name is already defined\n\nbeta");
    EXPECT_EQ(Messages()[1], "Are you sure that you want to delete:\n\n\"alpha\"");
    EXPECT_EQ(tree.FindAttribute("alpha"), nullptr);
    EXPECT_NE(tree.FindAttribute("beta"), nullptr);
}

// Long names reach the heading and the delete question whole.
TEST_F(UserAttributeDialog, LongNamesAreShownWhole)
{
    const std::string owner(400, 'o'), name = std::string(400, 'a');
    Add(name.c_str(), ATTR_FLOAT);
    Answer(2);
    std::string heading;
    Script({DialogAction::Run([&](plat::Dialog& d) { heading = d.GetText(1079); }), DialogAction::PressButton(1089),
            DialogAction::PressButton(2)});
    RunEditUserAttributeDialog(&tree, "Object", owner.c_str());
    ExpectScriptDone();
    EXPECT_EQ(heading, "Object " + owner + " Attributes");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Are you sure that you want to delete:\n\n\"" + name + "\"");
}
