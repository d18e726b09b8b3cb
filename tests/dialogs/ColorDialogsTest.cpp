// The colour picker's model and the material editor's swatches and picker,
// driven headless by scripts of user actions (no responder).
#include "app/Settings.h"
#include "dialogs/ColorDialogs.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// The colour model against hand-worked values: the six pure hues at their
// sextants, white, black and a grey (which keeps the hue it had), and the
// trip back to red, green and blue.
TEST(ColorModel, HueSaturationLightnessBothWays)
{
    struct Case {
        int r, g, b, h, s, l;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 240, 120},   {255, 255, 0, 40, 240, 120}, {0, 255, 0, 80, 240, 120},
        {0, 255, 255, 120, 240, 120}, {0, 0, 255, 160, 240, 120}, {255, 0, 255, 200, 240, 120},
        {255, 255, 255, 77, 0, 240}, {128, 128, 128, 77, 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        int32_t h = 77, s = 77, l = 77;
        RgbToHsl(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(l, c.l);
        int32_t r = -1, g = -1, b = -1;
        HslToRgb(h, s, l, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1);
        EXPECT_NEAR(g, c.g, 1);
        EXPECT_NEAR(b, c.b, 1);
    }
    // Black writes the lightness only.
    int32_t h = 33, s = 44, l = 55;
    RgbToHsl(0, 0, 0, &h, &s, &l);
    EXPECT_EQ(h, 33);
    EXPECT_EQ(s, 44);
    EXPECT_EQ(l, 0);
    // Hue 240 leaves the colour alone.
    int32_t r = 1, g = 2, b = 3;
    HslToRgb(240, 240, 120, &r, &g, &b);
    EXPECT_EQ(r * 100 + g * 10 + b, 123);
}

TEST(ColorModel, HexagonTriangles)
{
    struct Case {
        int x, y, t;
    };
    // Just inside each triangle near the middle of its outer edge, the
    // corners' outsides, and the box's far edges.
    const Case cases[] = {{78, 100, 1}, {98, 60, 2}, {78, 20, 3}, {26, 20, 4}, {6, 60, 5}, {26, 100, 6},
                          {2, 2, 0},    {102, 2, 0}, {2, 118, 0}, {102, 118, 0}, {105, 60, 0}, {52, 121, 0}};
    for (const Case& c : cases) EXPECT_EQ(HexagonTriangleAt(c.x, c.y), c.t) << c.x << "," << c.y;
    float wc = 0, wa = 0, wb = 0;
    HexagonPick(1, 52, 60, &wc, &wa, &wb);
    EXPECT_FLOAT_EQ(wc, 1.0f);
    HexagonPick(2, 104, 90, &wc, &wa, &wb);
    EXPECT_FLOAT_EQ(wa, 1.0f) << "yellow is triangle 2's first corner";
}

class MaterialEditor : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        SetDialogResponder(nullptr);
        theSettings.hexColors = false;
        material.front->diffuseColor = ColorRGBA{200, 0, 0, 255};
        material.front->ambientColor = ColorRGBA{10, 20, 30, 255};
        material.front->lockAmbientToDiffuse = false;
    }
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }
    int Run()
    {
        bool renamed = false;
        std::string old;
        return RunMaterialDialog(&material, &renamed, &old, nullptr, nullptr);
    }
    // The colour at the middle of an owner-drawn control as the dialog drew it.
    static uint32_t Middle(plat::Dialog& d, int id)
    {
        plat::DrawingContext* dc = plat::GetWindowContext(d.ControlWindow(id));
        return dc ? dc->GetPixel(dc->Width() / 2, dc->Height() / 2) : 0xFFFFFFFF;
    }
    std::vector<std::string> Fields(plat::Dialog& d)
    {
        std::vector<std::string> out;
        for (int id = 1008; id <= 1013; id++) out.push_back(d.GetText(id));
        return out;
    }
    Material material{"paint"};
};

// The swatches show the four colours and the picker the edited one (diffuse
// first); a click on a swatch edits that colour; a red typed past 255 is
// clamped when the field loses the focus; OK stores the colours.
TEST_F(MaterialEditor, SwatchesShowTheColoursAndThePickerEditsTheClickedOne)
{
    std::vector<std::string> opened, ambientFields;
    uint32_t diffuseSwatch = 0, ambientSwatch = 0, pickerSwatch = 0, clampedSwatch = 0;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                opened = Fields(d);
                diffuseSwatch = Middle(d, 1104);
                ambientSwatch = Middle(d, 1103);
                // The picker's own swatch lies at its right.
                plat::DrawingContext* dc = plat::GetWindowContext(d.ControlWindow(1099));
                pickerSwatch = dc->GetPixel(180, dc->Height() / 2);
            }),
            DialogAction::PressButton(1103),
            DialogAction::Run([&](plat::Dialog& d) { ambientFields = Fields(d); }),
            DialogAction::TypeText(1008, "300"), DialogAction::FocusOn(1009),
            DialogAction::Run([&](plat::Dialog& d) { clampedSwatch = Middle(d, 1103); }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_EQ(opened, (std::vector<std::string>{"200", "0", "0", "0", "240", "94"}));
    EXPECT_EQ(diffuseSwatch, 0x0000C8u);
    EXPECT_EQ(ambientSwatch, 0x1E140Au);
    EXPECT_EQ(pickerSwatch, 0x0000C8u);
    EXPECT_EQ(ambientFields[0], "10");
    EXPECT_EQ(clampedSwatch, 0x1E14FFu);
    EXPECT_EQ(material.front->ambientColor, (ColorRGBA{255, 20, 30, 255}));
    EXPECT_EQ(material.front->diffuseColor, (ColorRGBA{200, 0, 0, 255}));
}

// A press on the hexagon's centre makes the colour grey (saturation 0) and
// keeps the hue; a drag below the strip clamps the lightness to 0. Locking
// ambient to diffuse copies the diffuse colour at once; Cancel stores nothing.
TEST_F(MaterialEditor, HexagonStripAndLock)
{
    std::vector<std::string> centre, dark;
    uint32_t lockedAmbient = 0;
    // The picker area's hexagon has its centre 52 right of and 60 above its
    // bottom-left corner (5, 5 from the area's bottom-left).
    int areaHeight = 0;
    Script({DialogAction::Run([&](plat::Dialog& d) { areaHeight = d.GetRect(1099).Height(); }),
            DialogAction::PressButton(2)});
    Run();
    ASSERT_GT(areaHeight, 0);
    const int centreY = areaHeight - 1 - (5 + 60);
    Script({DialogAction::PressAtPoint(1099, 5 + 52, centreY), DialogAction::ReleaseAtPoint(1099, 5 + 52, centreY),
            DialogAction::Run([&](plat::Dialog& d) { centre = Fields(d); }),
            DialogAction::PressAtPoint(1099, 140, areaHeight - 3), DialogAction::DragToPoint(1099, 140, areaHeight + 30),
            DialogAction::ReleaseAtPoint(1099, 140, areaHeight - 1),
            DialogAction::Run([&](plat::Dialog& d) { dark = Fields(d); }),
            DialogAction::SetCheck(1032, true),
            DialogAction::Run([&](plat::Dialog& d) { lockedAmbient = Middle(d, 1103); }),
            DialogAction::PressButton(2)});
    EXPECT_EQ(Run(), DIALOG_CANCEL);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    ASSERT_EQ(centre.size(), 6u);
    EXPECT_EQ(centre[3], "0") << "the hue is kept";
    EXPECT_EQ(centre[4], "0") << "the centre is grey";
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_EQ(dark[5], "0") << "below the strip the lightness clamps to 0";
    EXPECT_EQ(dark[0], "0");
    EXPECT_EQ(lockedAmbient, 0u) << "the ambient swatch takes the (now black) diffuse colour";
    EXPECT_EQ(material.front->ambientColor, (ColorRGBA{10, 20, 30, 255})) << "Cancel stores nothing";
}

// Hexadecimal mode comes from the setting, shows the fields as two hex
// digits, reads FF as 255, and goes back to the setting on OK.
TEST_F(MaterialEditor, HexadecimalFields)
{
    theSettings.hexColors = true;
    std::vector<std::string> shown;
    Script({DialogAction::Run([&](plat::Dialog& d) { shown = Fields(d); }), DialogAction::TypeText(1009, "FF"),
            DialogAction::FocusOn(1010), DialogAction::SetCheck(1033, false), DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    EXPECT_EQ(shown[0], "C8");
    EXPECT_EQ(material.front->diffuseColor, (ColorRGBA{200, 255, 0, 255}));
    EXPECT_FALSE(theSettings.hexColors);
}

// The colour editor alone: it opens on the caller's colour, a red typed past
// 255 shows 255 once the field loses the focus, a drag above the strip
// clamps the lightness to 240, Reset brings back the opening colour, and only
// OK hands a colour back.
TEST_F(MaterialEditor, ColourEditorEditsOneColourForItsCaller)
{
    int areaHeight = 0;
    Script({DialogAction::Run([&](plat::Dialog& d) { areaHeight = d.GetRect(1099).Height(); }),
            DialogAction::PressButton(2)});
    uint8_t r = 10, g = 200, b = 30;
    EXPECT_EQ(RunColorDialog(&r, &g, &b), DIALOG_CANCEL);
    ASSERT_GT(areaHeight, 0);
    EXPECT_EQ(plat::Headless().shownDialogs.back().templateName, "EditColor");

    std::vector<std::string> opened, clamped, light, reset;
    Script({DialogAction::Run([&](plat::Dialog& d) { opened = Fields(d); }), DialogAction::TypeText(1008, "300"),
            DialogAction::FocusOn(1009), DialogAction::Run([&](plat::Dialog& d) { clamped = Fields(d); }),
            DialogAction::PressAtPoint(1099, 140, areaHeight - 3), DialogAction::DragToPoint(1099, 140, -30),
            DialogAction::ReleaseAtPoint(1099, 140, -30),
            DialogAction::Run([&](plat::Dialog& d) { light = Fields(d); }), DialogAction::PressButton(3),
            DialogAction::Run([&](plat::Dialog& d) { reset = Fields(d); }), DialogAction::PressButton(2)});
    EXPECT_EQ(RunColorDialog(&r, &g, &b), DIALOG_CANCEL);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_EQ(opened[0], "10");
    EXPECT_EQ(opened[1], "200");
    EXPECT_EQ(clamped[0], "255");
    EXPECT_EQ(light[5], "240") << "above the strip the lightness clamps to 240";
    EXPECT_EQ(light[0], "255");
    EXPECT_EQ(reset, opened);
    EXPECT_EQ(r * 1000000 + g * 1000 + b, 10200030) << "Cancel hands nothing back";

    Script({DialogAction::TypeText(1009, "100"), DialogAction::FocusOn(1008), DialogAction::PressButton(1)});
    EXPECT_EQ(RunColorDialog(&r, &g, &b), DIALOG_OK);
    EXPECT_EQ(r * 1000000 + g * 1000 + b, 10100030);
    // The packed form keeps the byte above the colour.
    uint32_t packed = 0x7F000000u | 0x00030201u;
    Script({DialogAction::TypeText(1010, "9"), DialogAction::FocusOn(1008), DialogAction::PressButton(1)});
    EXPECT_EQ(RunColorDialog(&packed), DIALOG_OK);
    EXPECT_EQ(packed, 0x7F090201u);
}

// The back surface has a working copy of its own: switching sides keeps the
// edits of both; Two Sided unticked drops the back's edits (ticked again it
// starts from the defaults); OK hands both surfaces to the material.
TEST_F(MaterialEditor, FrontAndBackSurfacesKeepTheirEdits)
{
    std::vector<std::string> front, back;
    bool disabledAtOpen = false, frontPressed = false;
    std::string frontFactor, backFactor;
    Script({DialogAction::Run([&](plat::Dialog& d) { disabledAtOpen = !d.IsEnabled(1090) && !d.IsEnabled(1091); }),
            DialogAction::TypeText(1002, "0.25"), DialogAction::SetCheck(1031, true),
            DialogAction::Run([&](plat::Dialog& d) { frontPressed = d.GetCheck(1090) == 1 && d.GetCheck(1091) == 0; }),
            DialogAction::PressButton(1091), DialogAction::TypeText(1002, "0.75"),
            DialogAction::TypeText(1008, "7"), DialogAction::FocusOn(1009), DialogAction::PressButton(1090),
            DialogAction::Run([&](plat::Dialog& d) {
                front = Fields(d);
                frontFactor = d.GetText(1002);
            }),
            DialogAction::PressButton(1091), DialogAction::Run([&](plat::Dialog& d) {
                back = Fields(d);
                backFactor = d.GetText(1002);
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_TRUE(disabledAtOpen);
    EXPECT_TRUE(frontPressed);
    EXPECT_EQ(frontFactor, "0.250");
    EXPECT_EQ(front[0], "200");
    EXPECT_EQ(backFactor, "0.750");
    EXPECT_EQ(back[0], "7");
    ASSERT_NE(material.back, nullptr);
    EXPECT_FLOAT_EQ(material.front->diffuseFactor, 0.25f);
    EXPECT_EQ(material.front->diffuseColor.r, 200);
    EXPECT_FLOAT_EQ(material.back->diffuseFactor, 0.75f);
    EXPECT_EQ(material.back->diffuseColor.r, 7);

    // Unticked, the back's edits are gone; ticked again it is a new one.
    const MaterialProperties defaults;
    Script({DialogAction::PressButton(1091), DialogAction::TypeText(1002, "0.9"), DialogAction::SetCheck(1031, false),
            DialogAction::SetCheck(1031, true), DialogAction::PressButton(1091), DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    ASSERT_NE(material.back, nullptr);
    EXPECT_FLOAT_EQ(material.back->diffuseFactor, defaults.diffuseFactor);
    EXPECT_EQ(material.back->diffuseColor, defaults.diffuseColor);
    Script({DialogAction::SetCheck(1031, false), DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    EXPECT_EQ(material.back, nullptr);
    EXPECT_FLOAT_EQ(material.front->diffuseFactor, 0.25f);
}

// While locked, a change to either of ambient and diffuse changes both; an
// empty Trans field lets the alpha be inherited and keeps the stored one.
TEST_F(MaterialEditor, LockedColoursFollowEachOtherAndAnEmptyTransInherits)
{
    material.front->diffuseColor.a = 128;
    material.front->inherit[INHERIT_ALPHA] = false;
    uint32_t ambientAfterDiffuse = 0, diffuseAfterAmbient = 0;
    Script({DialogAction::SetCheck(1032, true), DialogAction::TypeText(1008, "50"), DialogAction::FocusOn(1009),
            DialogAction::Run([&](plat::Dialog& d) { ambientAfterDiffuse = Middle(d, 1103); }),
            DialogAction::PressButton(1103), DialogAction::TypeText(1009, "60"), DialogAction::FocusOn(1010),
            DialogAction::Run([&](plat::Dialog& d) { diffuseAfterAmbient = Middle(d, 1104); }),
            DialogAction::TypeText(1007, ""), DialogAction::PressButton(1)});
    EXPECT_EQ(Run(), DIALOG_OK);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_EQ(ambientAfterDiffuse, 0x000032u);
    EXPECT_EQ(diffuseAfterAmbient, 0x003C32u);
    EXPECT_EQ(material.front->diffuseColor, (ColorRGBA{50, 60, 0, 128}));
    EXPECT_EQ(material.front->ambientColor, material.front->diffuseColor);
    EXPECT_TRUE(material.front->lockAmbientToDiffuse);
    EXPECT_TRUE(material.front->inherit[INHERIT_ALPHA]);
}

// Delete asks first, with the count of references when there are any; Cancel
// there keeps the dialog open, OK ends it with the delete request.
TEST_F(MaterialEditor, DeleteAsksWithTheReferenceCount)
{
    Project project;
    Project* const saved = CurrentProject;
    CurrentProject = &project;
    auto* object = new Object("o");
    ASSERT_TRUE(project.AddObject(object));
    for (int i = 0; i < 2; i++) {
        auto* c = new MeshCom;
        object->AddComponent(c);
        c->material = &material;
    }
    ASSERT_EQ(project.CountMaterialReferences(&material, nullptr), 2);
    struct Case {
        int references;
        const char* question;
    };
    const Case cases[] = {
        {2, "There are 2 references to this Material.\n\nAre you sure you want to delete:\n\n\"paint\""},
        {0, "Are you sure you want to delete:\n\n\"paint\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.references);
        if (c.references == 0)
            for (ComRec* com = object->FirstComponent(); com; com = com->NextComponent()) com->material = nullptr;
        plat::Headless().QueueAnswer(2);
        plat::Headless().QueueAnswer(1);
        const size_t boxes = plat::Headless().shownBoxes.size();
        bool stillOpen = false;
        Script({DialogAction::PressButton(1092), DialogAction::Run([&](plat::Dialog&) { stillOpen = true; }),
                DialogAction::PressButton(1092)});
        bool renamed = false, deleteRequested = false;
        std::string old;
        EXPECT_EQ(RunMaterialDialog(&material, &renamed, &old, &deleteRequested, nullptr), DIALOG_OK);
        EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
        EXPECT_TRUE(stillOpen);
        EXPECT_TRUE(deleteRequested);
        ASSERT_EQ(plat::Headless().shownBoxes.size(), boxes + 2);
        EXPECT_EQ(plat::Headless().shownBoxes.back().text, c.question);
    }
    CurrentProject = saved;
}

// Attributes opens the attribute editor on the material's attributes.
TEST_F(MaterialEditor, AttributesButtonOpensTheAttributeEditor)
{
    Script({DialogAction::PressButton(1098), DialogAction::PressButton(2), DialogAction::PressButton(2)});
    EXPECT_EQ(Run(), DIALOG_CANCEL);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    const auto& shown = plat::Headless().shownDialogs;
    ASSERT_GE(shown.size(), 2u);
    std::vector<std::string> names{shown[shown.size() - 2].templateName, shown.back().templateName};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"EDITUSERATTRIBUTE", "EditMaterialAdvanced"}));
}

} // namespace
