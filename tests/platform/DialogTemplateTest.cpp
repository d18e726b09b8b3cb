// Dialog templates: the ones built into the program read cleanly, a damaged
// one names its file and line, and the grid lays controls out as the template
// places them.
#include "platform/DialogTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Loading comes first and the lookups by name and then by id follow it. The error text is streamed
// into the first expectation, so a failed load prints which template was at fault.
TEST(DialogTemplate, BuiltInTemplatesReadCleanlyWithTheirControls)
{
    std::string errors;
    EXPECT_TRUE(plat::LoadDialogTemplates(&errors)) << errors;
    const plat::DialogTemplate* about = plat::FindDialogTemplate("AboutBox");
    ASSERT_NE(about, nullptr);
    // Each id is asserted non-null before its kind is read, because a missing control comes back
    // as a null pointer and the next line dereferences it.
    for (int id : {1079, 1080, 1081}) {
        ASSERT_NE(about->Find(id), nullptr) << id;
        EXPECT_EQ(about->Find(id)->kind, plat::ControlKind::Label);
    }
    ASSERT_NE(about->Find(1), nullptr);
    EXPECT_EQ(about->Find(1)->kind, plat::ControlKind::DefaultButton);

    const plat::DialogTemplate* license = plat::FindDialogTemplate("License");
    ASSERT_NE(license, nullptr);
    const plat::ControlTemplate* text = license->Find(1000);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, plat::ControlKind::MultiLineEdit);
    // The flags are a bit mask, so this holds whichever other flags the template sets on the
    // control.
    EXPECT_TRUE(text->flags & plat::CF_READ_ONLY);
    EXPECT_NE(license->Find(1081), nullptr);
    EXPECT_EQ(plat::FindDialogTemplate("NoSuchDialog"), nullptr);

    // Every file of the resources is built in, so the program finds them all
    // wherever it runs.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(KX_TEST_DATA_DIR) / "../../resources/dialogs"))
        if (e.path().extension() == ".dlg") files.push_back(e.path().stem().string());
    // Built-in names are compared with file stems, so a template must be known by its file name
    // without ".dlg".
    std::vector<std::string> builtIn = plat::BuiltInDialogTemplateNames();
    // Directory iteration has no defined order, so both lists are sorted before comparing.
    // Equality then fails for a file not built in, a built-in without a file, or a name listed
    // twice.
    std::sort(files.begin(), files.end());
    std::sort(builtIn.begin(), builtIn.end());
    EXPECT_EQ(builtIn, files);
}

TEST(DialogTemplate, DamagedTemplateNamesItsFileAndLine)
{
    const std::string head = "# comment\ndialog \"T\" columns=2\n";
    struct Case {
        std::string text;
        std::string error; // after "t.dlg:"
    } cases[] = {
        {head + "button id=1 row=0 col=0\nwidget id=2 row=0 col=1\n", "4: unknown control kind 'widget'"},
        {head + "button id=7 row=0 col=0\nlabel id=7 row=1 col=0\n", "4: id 7 is used twice"},
        {"dialog \"T\"\n", "1: the dialog line needs columns="},
        {head + "label row=0 col=0 text=\"open\n", "3: a text has no closing quote"},
        {head + "edit id=3 row=0 col=1 cols=2\n", "3: the control reaches past column 1"},
        {head + "owner-drawn id=4 row=0 col=0\n", "3: an owner-drawn area needs width= and height="},
        {head + "list-box id=5 row=0 col=0 flags=sorted,shiny\n", "3: unknown flag 'shiny'"},
        {head + "edit id=6 col=0\n", "3: a control needs row= and col="},
        {head + "edit id=x row=0 col=0\n", "3: id must be -1 or 1 to 65535"},
        {head + "edit id=6 row=0 col=0 colour=red\n", "3: unknown control setting 'colour'"},
        {"label row=0 col=0\n", "1: controls must follow the 'dialog' line"},
        {"# nothing\n", "2: no 'dialog' line"},
    };
    for (const Case& c : cases) {
        plat::DialogTemplate t;
        std::string error;
        EXPECT_FALSE(plat::ParseDialogTemplate("t", c.text, "t.dlg", &t, &error)) << c.text;
        EXPECT_EQ(error, "t.dlg:" + c.error) << c.text;
    }

    // A damaged file in a folder is named with its path; the good ones still load.
    char folder[] = "/tmp/kestrix-dialogs-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, and it holds
    // the real path from here on.
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the folder is loaded.
    std::ofstream(std::string(folder) + "/Good.dlg") << head << "default-button id=1 row=0 col=1 text=\"OK\"\n";
    std::ofstream(std::string(folder) + "/Bad.dlg") << head << "button id=1 row=0 col=0\nbutton id=1 row=1 col=0\n";
    std::string errors;
    EXPECT_FALSE(plat::LoadDialogTemplateFolder(folder, &errors));
    // The whole string is compared, so the good file must add nothing to it.
    EXPECT_EQ(errors, std::string(folder) + "/Bad.dlg:4: id 1 is used twice\n");
    // Both files declare the dialog "T", yet they are looked up by file stem.
    EXPECT_NE(plat::FindDialogTemplate("Good"), nullptr);
    EXPECT_EQ(plat::FindDialogTemplate("Bad"), nullptr);
    // rmdir removes only an empty folder, so both files go first.
    std::remove((std::string(folder) + "/Good.dlg").c_str());
    std::remove((std::string(folder) + "/Bad.dlg").c_str());
    rmdir(folder);
}

TEST(DialogTemplate, GridPlacesControlsAndMakesRoomForFixedAreas)
{
    plat::DialogTemplate t;
    std::string error;
    // The C++ literal's \\\" reaches the parser as \", which it must turn into a plain quote.
    ASSERT_TRUE(plat::ParseDialogTemplate("G",
                                          "dialog \"G\" columns=3 widths=100,50,80 height=20\n"
                                          "label row=0 col=0 text=\"a \\\"quoted\\\"\"\n"
                                          "edit id=1000 row=0 col=1 cols=2\n"
                                          "owner-drawn id=1200 row=1 col=0 width=40 height=64\n"
                                          "button id=1 row=2 col=2\n",
                                          "G.dlg", &t, &error))
        << error;
    EXPECT_EQ(t.controls[0].text, "a \"quoted\"");
    const plat::DialogLayout l = plat::LayoutDialog(t);
    ASSERT_EQ(l.controls.size(), 4u);
    // Margin 10, gap 6.
    EXPECT_EQ(l.controls[0].left, 10);
    EXPECT_EQ(l.controls[0].right, 110);
    EXPECT_EQ(l.controls[1].left, 116);
    // A spanning control also takes in the gap between its columns: 116 + 50 + 6 + 80 = 252.
    EXPECT_EQ(l.controls[1].right, 116 + 50 + 6 + 80);
    EXPECT_EQ(l.controls[1].top, 10);
    EXPECT_EQ(l.controls[1].bottom, 30);
    // The 64-pixel area heightens row 1, so row 2 starts below it.
    EXPECT_EQ(l.controls[2].top, 36);
    EXPECT_EQ(l.controls[2].Height(), 64);
    // The area keeps its own width of 40 although column 0 is 100 wide.
    EXPECT_EQ(l.controls[2].Width(), 40);
    EXPECT_EQ(l.controls[3].top, 36 + 64 + 6);
    EXPECT_EQ(l.width, 10 + 100 + 6 + 50 + 6 + 80 + 10);
    EXPECT_EQ(l.height, l.controls[3].bottom + 10);
}

} // namespace
