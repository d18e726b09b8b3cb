// The field helpers every dialog reads and writes its controls with, on a
// template that has the number, colour and combo fields they name.
#include "DialogScriptFixture.h"
#include "MaterialDialogDoubles.h"
#include "app/AppState.h"
#include "app/BaseDialog.h"
#include "app/DialogRunner.h"
#include "app/MaterialPane.h"
#include "app/Settings.h"
#include "dialogs/MaterialDialog.h"
#include "draw/Material.h"
#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"
#include "foundation/Strings.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "model/UndoMaterial.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// A dialog whose material document a test gives.
class Probe : public BaseDialog {
public:
    // The template is fixed here, so each control id in the tests below (1000 to 1002, 1010 to
    // 1012, 1054) must exist in it.
    Probe() : BaseDialog("EditBone") {}
    // Not owned and null by default. The tests that fill the material combo point it at a local
    // Object, which has to outlive the run of the dialog.
    EditableScreen* document = nullptr;
    EditableScreen* MaterialDocument() const override { return document; }
};

// Names the undo records that follow the head entry, in list order. The head itself is left out,
// so an empty list and a list with only a head both give an empty vector.
std::vector<std::string> Records(const UndoList& list)
{
    std::vector<std::string> names;
    for (UndoObj* r = list.head ? list.head->next : nullptr; r; r = r->next) names.push_back(r->GetName());
    return names;
}

// Every test that uses Open puts its expectations inside the body, because the helpers read and
// write controls that exist only while the dialog runs.
class FieldHelpers : public DialogScriptTest {
protected:
    // Runs the body while the dialog is open and current, then cancels it.
    void Open(Probe& dialog, const std::function<void(plat::Dialog&)>& body)
    {
        // Button 2 is Cancel, so the dialog closes whatever text the body left in its fields.
        // RunDialog returns only after that, which is why bodies can capture the test's locals by
        // reference.
        Script({DialogAction::Run(body), DialogAction::PressButton(2)});
        RunDialog(&dialog, nullptr);
        ExpectScriptDone();
    }
};

TEST_F(FieldHelpers, IntegerAndHexReadersGiveTheirResults)
{
    // The readers answer with a code rather than a bool: 0 for a number read, 1 for an empty or
    // blank field, 2 for "***" and -1 for malformed or overflowing text.
    struct Case {
        bool hex;
        const char* text;
        int result;
        int32_t value; // after the read (the output starts at 7)
    };
    // Blanks around a number are dropped but one inside it is refused, as is a leading plus. A
    // lone "-" counts as 0. 2147483648 is one above the int32_t maximum and fails, while
    // -2147483648 just fits. Hex takes "0x" or a bare "x" in front and a minus sign, so "-10" is
    // -16; "100000000" is 2 to the 32nd and overflows.
    const Case cases[] = {
        {false, " 42 ", 0, 42},       {false, "+5", -1, 7},        {false, "4 2", -1, 7},
        {false, "***", 2, 7},         {false, "", 1, 7},           {false, "   ", 1, 7},
        {false, "-", 0, 0},           {false, "2147483648", -1, 7}, {false, "-2147483648", 0, INT32_MIN},
        {false, "12abc", -1, 7},      {true, "0XfF", 0, 255},      {true, "-10", 0, -16},
        {true, "x1F", 0, 31},         {true, "g1", -1, 7},         {true, "100000000", -1, 7},
        {true, "", 1, 7},
    };
    Probe dialog;
    Open(dialog, [&](plat::Dialog&) {
        for (const Case& c : cases) {
            dialog.SetControlText(1000, c.text);
            // Set again for each case, so a 7 afterwards proves that codes 1 and 2 leave the
            // output alone.
            int32_t value = 7;
            const int result = c.hex ? dialog.ReadHex(1000, &value) : dialog.ReadInteger(1000, &value);
            EXPECT_EQ(result, c.result) << c.text;
            // -1 leaves a partial value that no caller reads.
            if (result != -1) {
                EXPECT_EQ(value, c.value) << c.text;
            }
        }
        // The range readers clamp silently and write the clamped number back.
        int32_t held = 3;
        // Hex 1FF is 511, which clamps to 255 and is written back in upper case without a prefix.
        dialog.SetControlText(1000, "1FF");
        EXPECT_EQ(dialog.ReadHexInRange(1000, &held, 0, 255), 0);
        EXPECT_EQ(held, 255);
        EXPECT_EQ(dialog.GetControlText(1000), "FF");
        // Malformed text does not touch held, which is still 255 from the read above, and that
        // number replaces the bad text in the field.
        dialog.SetControlText(1000, "zz");
        EXPECT_EQ(dialog.ReadHexInRange(1000, &held, 0, 255), -1);
        EXPECT_EQ(dialog.GetControlText(1000), "FF") << "the held value goes back";
        // held enters this read as 255, outside the new range. The typed 500 is what gets clamped,
        // to 100, and the decimal reader writes it back in decimal.
        dialog.SetControlText(1000, "500");
        EXPECT_EQ(dialog.ReadIntegerInRange(1000, &held, 0, 100), 0);
        EXPECT_EQ(dialog.GetControlText(1000), "100");
    });
}

TEST_F(FieldHelpers, FloatReadersAndWritersKeepTheirFormats)
{
    Probe dialog;
    Open(dialog, [&](plat::Dialog& d) {
        double value = 0.0;
        // Unlike the integer reader, which refuses "12abc", this one accepts trailing text after a
        // valid number: 2.5e1 gives 25 and the x is ignored.
        dialog.SetControlText(1000, " 2.5e1x");
        EXPECT_EQ(dialog.ReadDouble(1000, &value), 0);
        EXPECT_EQ(value, 25.0);

        struct Check {
            const char* text;
            float minimum, maximum;
            int result;
            const char* message; // null: none
        };
        // An empty field reads as 0 and then goes through the range check, so it passes for 0 to
        // 10 and fails for 1 to 10. The limits are floats: 0.7f widened to double is about
        // 0.69999999, slightly below a typed 0.7, so a plain double comparison would refuse the
        // maximum itself. "***" shares the malformed message but keeps its own code 2.
        const Check checks[] = {
            {"", 0.0f, 10.0f, 0, nullptr},
            {"", 1.0f, 10.0f, -1, "scale: out of range: 1 to 10"},
            {"0.7", 0.3f, 0.7f, 0, nullptr},  // typed as its maximum
            {"0.29999", 0.3f, 0.7f, -1, "scale: out of range: 0.3 to 0.7"},
            {"abc", 0.0f, 1.0f, -1, "scale: malformed number"},
            {"***", 0.0f, 1.0f, 2, "scale: malformed number"},
        };
        for (const Check& c : checks) {
            // The boxes pile up across cases, so they are cleared to let the size check below
            // count only this one's.
            plat::Headless().shownBoxes.clear();
            // Focus is parked on another field first; otherwise finding it on 1000 after a failure
            // would prove nothing.
            dialog.FocusControl(1001);
            dialog.SetControlText(1000, c.text);
            // -1 lies outside every range in the table, so it cannot be mistaken for a value that
            // was read.
            value = -1.0;
            EXPECT_EQ(dialog.ReadFloatChecked(1000, &value, true, "scale", c.minimum, c.maximum), c.result)
                << c.text;
            if (c.message) {
                ASSERT_EQ(Messages().size(), 1u) << c.text;
                EXPECT_EQ(Messages()[0], c.message);
                EXPECT_EQ(d.FocusedId(), 1000) << c.text;
                EXPECT_EQ(value, -1.0) << "nothing stored";
            } else {
                EXPECT_TRUE(Messages().empty()) << c.text;
            }
        }

        struct Written {
            int decimals, mode;
            float value;
            const char* text;
        };
        // Mode 0 writes the number, 1 an empty field and 2 "***"; the last two ignore the value.
        // The decimals are an upper bound, not a fixed width: with 3 asked for, 1234.5678 is cut
        // to "1234.6" and a whole 1 appears as "1", yet 0.25 is padded to "0.250".
        const Written written[] = {{3, 0, 0.25f, "0.250"}, {3, 0, 1234.5678f, "1234.6"}, {2, 0, -0.5f, "-0.50"},
                                   {3, 0, 1.0f, "1"},      {3, 1, 5.0f, ""},            {3, 2, 5.0f, "***"}};
        for (const Written& w : written) {
            dialog.SetFloatText(1000, w.decimals, w.mode, w.value);
            EXPECT_EQ(dialog.GetControlText(1000), w.text);
        }
        // This relies on the last row of the table, whose mode 2 left "***" in the field.
        EXPECT_EQ(dialog.ReadDouble(1000, &value), 2) << "*** is left alone";
        float single = 4.0f;
        EXPECT_EQ(dialog.ReadFloat(1000, &single), 2);
        EXPECT_EQ(single, 4.0f);

        // Points: an empty field is 0; a failure focuses its field.
        Point3 point{9, 9, 9};
        // A point takes three consecutive controls starting at the given id, here 1000, 1001 and
        // 1002 for x, y and z.
        dialog.SetPoint3Text(1000, 3, 1.5f, 0.25f, -2.0f);
        EXPECT_EQ(dialog.GetControlText(1001), "0.250");
        dialog.SetControlText(1001, "");
        EXPECT_EQ(dialog.ReadPoint3(1000, point), 0);
        EXPECT_EQ(point.x, 1.5f);
        EXPECT_EQ(point.y, 0.0f);
        EXPECT_EQ(point.z, -2.0f);
        dialog.SetControlText(1002, "q");
        // Focus goes to the first field so that the check sees the reader move it to the field
        // that failed, not merely to the start of the group.
        dialog.FocusControl(1000);
        EXPECT_EQ(dialog.ReadPoint3(1000, point), -1);
        EXPECT_EQ(d.FocusedId(), 1002);
        // With "***" in all three fields the point reader gives the same code 2 as the
        // single-number readers.
        for (int id : {1000, 1001, 1002}) dialog.SetControlText(id, "***");
        EXPECT_EQ(dialog.ReadPoint3(1000, point), 2);
    });
}

TEST_F(FieldHelpers, CountsBytesAndColoursAreWrittenAndRead)
{
    Probe dialog;
    Open(dialog, [&](plat::Dialog&) {
        const std::pair<int32_t, const char*> counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"},
                                                          {12345678, "12,345,678"}};
        for (const auto& [count, text] : counts) {
            dialog.SetCountText(1000, count);
            EXPECT_EQ(dialog.GetControlText(1000), text);
        }
        // Units step by 1000, not 1024, and scaled numbers keep three significant digits: 1500 is
        // 1.50K, 12000 is 12.0K and 123456 is 123K. A minus sign does not stop the scaling.
        const std::pair<int32_t, const char*> bytes[] = {{999, "999 bytes"},     {1000, "1.00K bytes"},
                                                         {1500, "1.50K bytes"},  {-12000, "-12.0K bytes"},
                                                         {123456, "123K bytes"}, {2000000, "2.00M bytes"}};
        for (const auto& [count, text] : bytes) {
            dialog.SetByteCountText(1000, count);
            EXPECT_EQ(dialog.GetControlText(1000), text);
        }
        dialog.SetColorFields(255, 0, 17);
        EXPECT_EQ(dialog.GetControlText(1011), "0");
        dialog.SetControlText(1010, "300");
        // The starting values differ from the expected ones, so a match shows that the reader
        // stored them. Alpha has no field in this check and comes back as 255.
        uint8_t r = 1, g = 1, b = 1, a = 0;
        EXPECT_EQ(dialog.ReadColorFields(&r, &g, &b, &a), 0);
        EXPECT_EQ(r, 255) << "clamped";
        EXPECT_EQ(b, 17);
        EXPECT_EQ(a, 255);
        // One blank field beside two numbers makes the whole colour unreadable, although red and
        // green still hold valid text.
        dialog.SetControlText(1012, "");
        EXPECT_EQ(dialog.ReadColorFields(&r, &g, &b, &a), -1) << "fields that disagree";
    });
}

// The frame is drawn on the dialog round the control, with a pixel of face
// between; the control's own picture is left alone. Off erases it.
TEST_F(FieldHelpers, ControlFrameLiesTwoPixelsOutsideTheControl)
{
    Probe dialog;
    Open(dialog, [&](plat::Dialog& d) {
        plat::Window* control = d.ControlWindow(1010);
        ASSERT_NE(control, nullptr);
        const plat::Rect r = control->rect;
        // Fetches the dialog's picture anew on each call, so it sees the latest drawing. The rows
        // are stored bottom-up, hence the flipped y, and the bytes run blue, green, red; they are
        // repacked with red lowest to compare with kDialogFaceColour.
        auto pixel = [&](int x, int y) {
            const plat::PixelRows rows = plat::GetWindowPicture(d.GetWindow());
            EXPECT_TRUE(rows.Valid());
            // ASSERT cannot be used in a lambda that returns a value, so a missing picture returns
            // a number that no packed pixel equals, as their top byte is 0.
            if (!rows.Valid()) return 0xFFFFFFFFu;
            const uint8_t* p = rows.At(x, rows.height - 1 - y);
            return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        };
        const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
        struct Spot {
            int x, y;
            bool onFrame;
        };
        // The right and bottom of a rect are exclusive, which is why the offsets are uneven. A
        // control from left 10 to right 50 covers columns 10 to 49; the gap is columns 9 and 50,
        // and the frame is columns 8 and 51. The last spot, one pixel beyond the frame, checks
        // that the line is one pixel thick.
        const Spot spots[] = {
            {r.left - 2, r.top - 2, true},      {r.right + 1, r.bottom + 1, true}, {r.left - 2, midY, true},
            {r.right + 1, midY, true},          {midX, r.top - 2, true},           {midX, r.bottom + 1, true},
            {r.left - 1, midY, false},          {r.right, midY, false},            {midX, r.top - 1, false},
            {midX, r.bottom, false},            {r.left, r.top, false},            {r.left - 3, midY, false},
        };
        dialog.DrawControlFrame(1010, true);
        for (const Spot& s : spots)
            EXPECT_EQ(pixel(s.x, s.y), s.onFrame ? 0u : kDialogFaceColour) << s.x << "," << s.y;
        EXPECT_FALSE(plat::GetWindowPicture(control).Valid()) << "the control's own picture is not drawn";
        // Erasing must give the face colour at the frame spots too, so the same table is checked
        // without its flag.
        dialog.DrawControlFrame(1010, false);
        for (const Spot& s : spots) EXPECT_EQ(pixel(s.x, s.y), kDialogFaceColour) << s.x << "," << s.y;
    });
}

TEST_F(FieldHelpers, FramesAreShownAndReadAsTimesAtTheProjectsRate)
{
    // The frame helpers work from these globals. They are put back at the end because project is a
    // local, and CurrentProject would otherwise point at a dead object in later tests.
    Project* const saved = CurrentProject;
    const bool seconds = theSettings.showFrameInSeconds;
    Project project;
    CurrentProject = &project;
    theSettings.showFrameInSeconds = true;
    Probe dialog;
    Open(dialog, [&](plat::Dialog& d) {
        project.frameRate = 24;
        // Frames show as minutes:seconds.frames: at 24 a second, 50 is 2 seconds and 2 frames.
        dialog.SetFrameText(1000, 50);
        EXPECT_EQ(dialog.GetControlText(1000), "0:02.02");
        int32_t frame = -1;
        EXPECT_TRUE(dialog.ReadFrame(1000, &frame));
        EXPECT_EQ(frame, 50);
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the hour part appears only when it is
        // needed.
        dialog.SetFrameText(1000, 24 * 3723 + 5);
        EXPECT_EQ(dialog.GetControlText(1000), "1:02:03.05");
        // Seconds must stay below 60; a refused time also takes the focus back to its field.
        dialog.SetControlText(1000, "0:75");
        dialog.FocusControl(1001);
        EXPECT_FALSE(dialog.ReadFrame(1000, &frame));
        EXPECT_EQ(d.FocusedId(), 1000);
        // At 25 frames a second the last part runs from 0 to 24, so ".25" is refused while
        // "0:01.24" is 25 + 24 = 49.
        project.frameRate = 25;
        dialog.SetControlText(1000, "0:01.25");
        EXPECT_FALSE(dialog.ReadFrame(1000, &frame));
        dialog.SetControlText(1000, "0:01.24");
        // The maximum comes before the minimum here, the reverse of ReadIntegerInRange and
        // ReadHexInRange.
        EXPECT_TRUE(dialog.ReadFrameInRange(1000, &frame, 40, 0));
        EXPECT_EQ(frame, 40) << "49 clamped to the maximum";

        theSettings.showFrameInSeconds = false;
        dialog.SetFrameText(1000, 50);
        EXPECT_EQ(dialog.GetControlText(1000), "50");
        dialog.SetControlText(1000, "-4");
        EXPECT_TRUE(dialog.ReadFrameInRange(1000, &frame, 40, 2));
        EXPECT_EQ(frame, 2) << "negative reads as 0, then the minimum";
    });
    theSettings.showFrameInSeconds = seconds;
    CurrentProject = saved;
}

TEST_F(FieldHelpers, IdentifiersAndUniqueNames)
{
    NameTree tree;
    tree.Insert(new NamedItem("cube"));
    tree.Insert(new NamedItem("ball"));
    Probe dialog;
    Open(dialog, [&](plat::Dialog&) {
        // A null second entry marks text that must be refused. Outer blanks are trimmed before the
        // check; a leading digit, a dash, an inner blank and empty text all fail.
        const std::pair<const char*, const char*> identifiers[] = {
            {"_x9", "_x9"}, {" name ", "name"}, {"9x", nullptr}, {"a-b", nullptr}, {"a b", nullptr}, {"", nullptr}};
        for (const auto& [typed, read] : identifiers) {
            dialog.SetControlText(1000, typed);
            // A refused identifier must leave the caller's string as it was, which this starting
            // text makes visible.
            std::string text = "left";
            EXPECT_EQ(dialog.ReadIdentifier(&text), read != nullptr) << typed;
            EXPECT_EQ(text, read ? read : "left") << typed;
        }
        struct Name {
            const char* typed;
            bool accepted;
            const char* message;
        };
        // "cube" is in the tree but is also the item's current name passed to ReadUniqueName, so
        // keeping it is allowed once the blanks are trimmed. "ball" belongs to another item and is
        // refused.
        const Name names[] = {{" cube ", true, nullptr},
                              {"ball", false, "Name already taken"},
                              {"  ", false, "Malformed name"},
                              {"cone", true, nullptr}};
        for (const Name& n : names) {
            plat::Headless().shownBoxes.clear();
            dialog.SetControlText(1000, n.typed);
            std::string text;
            EXPECT_EQ(dialog.ReadUniqueName("cube", &text, &tree), n.accepted) << n.typed;
            if (n.message) {
                ASSERT_EQ(Messages().size(), 1u);
                EXPECT_EQ(Messages()[0], n.message);
            } else {
                EXPECT_EQ(text, TrimString(n.typed));
            }
        }
    });
}

TEST_F(FieldHelpers, MaterialComboOffersEachNameOnceAndMultipleEditsNothing)
{
    Project* const saved = CurrentProject;
    Project project;
    CurrentProject = &project;
    // "red" is added both to the project and to the object, so the row list below shows that a
    // shared name is offered once.
    project.AddGlobalMaterial(new Material("clay"));
    project.AddGlobalMaterial(new Material("red"));
    Object object("o");
    object.AddMaterial(std::make_unique<Material>("red"));
    object.AddMaterial(std::make_unique<Material>("blue"));
    Probe dialog;
    dialog.document = &object;
    std::vector<std::string> rows;
    std::string selected;
    int edited = -1;
    Open(dialog, [&](plat::Dialog& d) {
        dialog.FillMaterialCombo("red", 2);
        for (int r = 0; r < d.RowCount(1054); r++) {
            std::string text;
            d.GetRow(1054, r, &text);
            rows.push_back(text);
        }
        d.GetRow(1054, d.GetSelection(1054), &selected);
        // The outputs start with other values to show that they are reset even when the call edits
        // nothing and returns 0.
        bool renamed = true;
        std::string oldName = "x", name = "y";
        edited = dialog.EditComboMaterial(&renamed, &oldName, &name);
        EXPECT_FALSE(renamed);
        EXPECT_EQ(oldName, "");
        EXPECT_EQ(name, "");

        dialog.FillMaterialCombo("blue", 1);
        EXPECT_EQ(dialog.materialRowCount, 1);
        d.GetRow(1054, d.GetSelection(1054), &selected);
        EXPECT_EQ(selected, "blue");
        // An empty name selects row 0, so the earlier choice of "blue" does not carry over to the
        // new fill.
        dialog.FillMaterialCombo("", 1);
        EXPECT_EQ(d.GetSelection(1054), 0);
    });
    // These rows were copied after the first fill, the one with a count of 2. The leading blank in
    // the special rows sorts them ahead of the material names, which follow alphabetically.
    EXPECT_EQ(rows, (std::vector<std::string>{" -- default --", " -- multiple --", " -- new --", "blue", "clay", "red"}));
    EXPECT_EQ(edited, 0);
    CurrentProject = saved;
}

// "..." runs the material dialog with the list the material's name must be
// unique in, makes a document material for " -- new --", and records the step
// when one is open.
TEST_F(FieldHelpers, MaterialButtonEditsWithTheNameListAndRecordsTheStep)
{
    Project* const saved = CurrentProject;
    Project project;
    CurrentProject = &project;
    project.AddGlobalMaterial(new Material("clay"));
    Object object("o");
    object.AddMaterial(std::make_unique<Material>("red"));
    MaterialDialogDouble materialDialog;
    // Install hands back the runner that was active before, which must be reinstalled before the
    // local double goes out of scope.
    MaterialDialogRunner* const previousDialog = theMaterialDialog.Install(&materialDialog);
    OpenListDouble open;
    // The list has to be begun before the dialog runs, since the edits are recorded only into an
    // open step.
    open.list.Begin("edit component");
    OpenUndoListSource* const previousList = theOpenUndoList.Install(&open);
    Probe dialog;
    dialog.document = &object;
    struct Step {
        const char* row;
        int answer;
        const char* rename;
        int result;
        const char* name; // the material name handed back
    };
    // The steps share one object, so order matters. The cancelled first step must free its name,
    // which lets the second use "material01" again, and "red" is gone after the third. An answer
    // of 2 stands for Cancel and 1 for OK.
    const Step steps[] = {
        {" -- new --", 2, "", 0, ""},  // cancelled: nothing made
        {" -- new --", 1, "", 1, "material01"},
        {"red", 1, "crimson", 1, "crimson"},
        {"clay", 1, "", 1, "clay"},
    };
    std::vector<std::string> selected;
    Open(dialog, [&](plat::Dialog& d) {
        for (const Step& step : steps) {
            // Refilled on each round so that the rows reflect the materials added or renamed by
            // the steps before.
            dialog.FillMaterialCombo("", 1);
            d.SetSelection(1054, FindComboString(1054, step.row));
            materialDialog.answer = step.answer;
            materialDialog.newName = step.rename;
            bool renamed = false;
            std::string oldName, name;
            EXPECT_EQ(dialog.EditComboMaterial(&renamed, &oldName, &name), step.result) << step.row;
            EXPECT_EQ(name, step.name) << step.row;
            EXPECT_EQ(renamed, *step.rename != 0);
            // The old name is handed back only for a rename: "red" for the third step, empty for
            // the others.
            EXPECT_EQ(oldName, *step.rename ? step.row : "");
            std::string row;
            d.GetRow(1054, d.GetSelection(1054), &row);
            selected.push_back(row);
        }
    });
    EXPECT_EQ(materialDialog.shownNames, (std::vector<std::string>{"material01", "material01", "red", "clay"}));
    // Document materials are checked against the object's list and "clay" against the project's.
    // The list heads are read after the run and compared as pointers, so this also needs a new
    // material to leave the first entry in place.
    EXPECT_EQ(materialDialog.lists,
              (std::vector<Material*>{object.GetMaterials(), object.GetMaterials(), object.GetMaterials(),
                                      project.globalMaterials}));
    EXPECT_EQ(selected[1], "material01") << "the new material is chosen";
    ASSERT_NE(object.FindMaterial("material01"), nullptr);
    ASSERT_NE(object.FindMaterial("crimson"), nullptr);
    EXPECT_EQ(object.FindMaterial("material02"), nullptr) << "the cancelled one was dropped";
    // The cancelled step records nothing. Accepting "clay" without a new name still counts as an
    // edit, which gives the second EditMaterial.
    EXPECT_EQ(Records(open.list), (std::vector<std::string>{"AddMaterial", "EditMaterial", "EditMaterial"}));
    theOpenUndoList.Install(previousList);
    theMaterialDialog.Install(previousDialog);
    CurrentProject = saved;
}

// With the material editor itself behind the button, a new material cannot
// take a name the document's materials already hold.
TEST_F(FieldHelpers, NewMaterialFromTheButtonRefusesATakenName)
{
    // Forwards to the real editor instead of returning a canned answer, so its own name check runs
    // against the list that the button supplies.
    class RealMaterialDialog : public MaterialDialogRunner {
    public:
        int Run(Material* material, bool* renamed, std::string* oldName, bool* deleteRequested,
                Material* nameList) override
        {
            return RunMaterialDialog(material, renamed, oldName, deleteRequested, nameList);
        }
    } real;
    Project* const saved = CurrentProject;
    Project project;
    CurrentProject = &project;
    Object object("o");
    object.AddMaterial(std::make_unique<Material>("red"));
    MaterialDialogRunner* const previousDialog = theMaterialDialog.Install(&real);
    Probe dialog;
    dialog.document = &object;
    int result = 0;
    std::string name;
    // Open is not used because it would press Cancel straight after the body. Here
    // EditComboMaterial opens the editor from inside the Run action, and the next four actions
    // drive that inner dialog: "red" is refused and the editor stays open, then "blue" is
    // accepted. The final Cancel closes the outer dialog.
    Script({DialogAction::Run([&](plat::Dialog& d) {
                dialog.FillMaterialCombo("", 1);
                d.SetSelection(1054, FindComboString(1054, " -- new --"));
                // The two rename outputs may be null when the caller wants only the name.
                result = dialog.EditComboMaterial(nullptr, nullptr, &name);
            }),
            DialogAction::TypeText(1000, "red"), DialogAction::PressButton(1), DialogAction::TypeText(1000, "blue"),
            DialogAction::PressButton(1), DialogAction::PressButton(2)});
    RunDialog(&dialog, nullptr);
    ExpectScriptDone();
    // Comparing the whole vector also shows that "blue" raised no message.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Another material already has this name:\n\nred"});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(name, "blue");
    EXPECT_NE(object.FindMaterial("blue"), nullptr);
    theMaterialDialog.Install(previousDialog);
    CurrentProject = saved;
}

} // namespace
