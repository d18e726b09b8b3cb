// The material pane: its rows and scrolling, the "New" row, deleting and
// editing through the material dialog, the undo command 11300 and the sample
// spheres.
#include "app/ShellFixture.h"

#include "app/GuiColors.h"
#include "app/MaterialPane.h"
#include "model/UndoMaterial.h"
#include "model/Bitmap.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/TextureObject.h"
#include "draw/soft/Draw3DGDI.h"
#include "render/Renderer.h"
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::DialogAction;

std::vector<std::string> Names(const Material* head)
{
    std::vector<std::string> out;
    for (const Material* m = head; m; m = m->next) out.push_back(m->name);
    return out;
}

// The pane on its own (no frame), 75 x 300, over a project of its own.
class MaterialPane : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        keptProject = CurrentProject;
        CurrentProject = &project;
        project.currentObject = project.editedScreen = &object;
        project.editorMode = EDITOR_OBJECT;
        pane.project = &project;
        pane.SetRect(0, 0, 75, 300);
    }
    void TearDown() override
    {
        CurrentProject = keptProject;
        project.currentObject = project.editedScreen = nullptr;
        ShellTest::TearDown();
    }
    void AddGlobal(const char* name) { AddMaterialToList(project.globalMaterials, new Material(name)); }
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }

    Project project;
    Project* keptProject = nullptr;
    Object object{"parts"};
    MaterialWindow pane{nullptr, nullptr};
};

TEST_F(MaterialPane, ScrollRangeFollowsTheCount)
{
    pane.objectList = false;
    EXPECT_EQ(pane.SetScroll(500), 0);  // empty: only the "New" row
    EXPECT_EQ(pane.GetSelectedMaterial(), nullptr);
    for (const char* name : {"a", "b", "c"}) AddGlobal(name);
    EXPECT_EQ(pane.SetScroll(500), 276);
    EXPECT_EQ(pane.SetScroll(-4), 0);
    // One wheel step away from the user scrolls towards the first row.
    pane.SetScroll(100);
    pane.MouseWheel(1);
    EXPECT_EQ(pane.scroll, 80);
    pane.SetScroll(0);
    pane.MouseWheel(1);
    EXPECT_EQ(pane.scroll, 0);
    pane.MouseWheel(-1);
    EXPECT_EQ(pane.scroll, 20);
}

TEST_F(MaterialPane, RowAtPoint)
{
    pane.objectList = false;
    for (const char* name : {"a", "b", "c"}) AddGlobal(name);
    struct Case {
        int scroll, y, row;
    } cases[] = {
        {0, 299, -1},        // the tabs
        {0, 270, -1},        // the Apply band
        {0, 259, 0},         // just under the header
        {0, 259 - 91, 0},    // the last pixel of row 0
        {0, 259 - 92, 1},
        {0, 259 - 3 * 92, 3},  // the "New" row
        {0, 259 - 4 * 92, -1},
        {92, 259, 1},        // scrolled by one row
        {276, 259, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scroll << " " << c.y);
        pane.scroll = c.scroll;
        EXPECT_EQ(pane.RowAtPoint(c.y), c.row);
    }
}

TEST_F(MaterialPane, NewRowCreatesTheFirstFreeName)
{
    pane.objectList = false;
    AddGlobal("material01");
    Script({DialogAction::PressButton(1)});
    pane.EditMaterialAt(project.globalMaterials, 1);
    EXPECT_EQ(Names(project.globalMaterials), (std::vector<std::string>{"material01", "material02"}));
    EXPECT_EQ(pane.fileSelection, 1);
    EXPECT_EQ(pane.GetSelectedMaterial()->name, "material02");
    ASSERT_TRUE(object.undoList->Undo(&project));
    EXPECT_EQ(Names(project.globalMaterials), std::vector<std::string>{"material01"});

    // Cancel adds nothing.
    Script({DialogAction::PressButton(2)});
    pane.EditMaterialAt(project.globalMaterials, 1);
    EXPECT_EQ(Names(project.globalMaterials), std::vector<std::string>{"material01"});
}

TEST_F(MaterialPane, DeletingIsOneStepAndWorksWithoutAHistory)
{
    object.AddMaterial(std::make_unique<Material>("wood"));
    object.AddMaterial(std::make_unique<Material>("iron"));
    pane.objectList = true;
    Script({DialogAction::PressButton(1092)});
    pane.EditMaterialAt(object.GetMaterials(), 0);
    EXPECT_EQ(Names(object.GetMaterials()), std::vector<std::string>{"iron"});
    ASSERT_TRUE(object.undoList->Undo(&project));
    EXPECT_EQ(Names(object.GetMaterials()), (std::vector<std::string>{"iron", "wood"}));
    EXPECT_FALSE(object.undoList->Undo(&project));

    // No undo list: the material still goes, nothing is recorded anywhere.
    EXPECT_EQ(pane.DeleteMaterial(object.FindMaterial("iron"), nullptr), -1);
    EXPECT_EQ(Names(object.GetMaterials()), std::vector<std::string>{"wood"});
}

TEST_F(MaterialPane, UndoCommandSelectsTheRowAndList)
{
    for (const char* name : {"a", "b", "c", "d", "e"}) AddGlobal(name);
    auto send = [&](intptr_t parameter) {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = CMD_MATERIAL_PANE_SELECT;
        event.extra = parameter;
        EXPECT_EQ(pane.KxWinProc(&event), 1);
    };
    send(0x10000 | 4);
    EXPECT_FALSE(pane.objectList);
    EXPECT_EQ(pane.fileSelection, 4);
    // Row 4 ends 5 * 92 below the list's top; the list is 259 high.
    EXPECT_EQ(pane.scroll, 5 * 92 - 259);
    send(0xFFFF);
    EXPECT_TRUE(pane.objectList);
    EXPECT_EQ(pane.objectSelection, 0);
}

// The sample spheres come from the first listed renderer, whichever the user
// chose: the material's colour in the middle, the scheme's button colour in
// the corner; the chosen renderer is current again afterwards. Without a
// renderer there is no sample and the material stays out of date.
TEST_F(MaterialPane, SampleSpheresAreRenderedByTheFirstRenderer)
{
    Material red("red");
    red.front->SetDiffuseColor(1.0f, 0.0f, 0.0f);
    red.front->SetAmbientColor(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(RenderMaterialSample(&red), nullptr);
    EXPECT_TRUE(red.sampleOutOfDate);

    int32_t surface = 65;
    Draw3DGDI gdi(&surface);
    gdi.CreateRenderers();
    ASSERT_FALSE(RendererList.empty());
    Renderer* chosen = new Renderer("Chosen", nullptr);
    RegisterRenderer(chosen);
    ASSERT_TRUE(SelectRenderer("Chosen"));

    auto image = RenderMaterialSample(&red);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, kMaterialSampleSize);
    EXPECT_EQ(image->height, kMaterialSampleSize);
    EXPECT_FALSE(red.sampleOutOfDate);
    EXPECT_EQ(CurrentRenderer, chosen);
    EXPECT_FALSE(RendererList.front()->initialised);
    const uint32_t middle = image->GetPixel(32, 32);
    EXPECT_GT((middle >> 16) & 0xFF, 100u);
    EXPECT_LT((middle >> 8) & 0xFF, 40u);
    EXPECT_LT(middle & 0xFF, 40u);
    EXPECT_EQ(image->GetPixel(0, 0) & 0xFFFFFF, GuiColor(GC_BUTTON_FACE) & 0xFFFFFF);
    // The sphere is 10 wide in a view 11.5 wide: it reaches near the edges.
    EXPECT_NE(image->GetPixel(6, 32) & 0xFFFFFF, GuiColor(GC_BUTTON_FACE) & 0xFFFFFF);
    EXPECT_EQ(image->GetPixel(2, 32) & 0xFFFFFF, GuiColor(GC_BUTTON_FACE) & 0xFFFFFF);

    // A texture's sample shows the texture: a green picture on a white default.
    auto picture = std::make_unique<TBBitmap24>(8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) picture->Row(y)[x * 3 + 1] = 0xC0;  // bytes blue, green, red
    TextureObject green("green", std::move(picture));
    auto textured = RenderTextureSample(&green);
    ASSERT_NE(textured, nullptr);
    const uint32_t centre = textured->GetPixel(32, 32);
    EXPECT_GT((centre >> 8) & 0xFF, 2 * ((centre >> 16) & 0xFF) + 20) << std::hex << centre;
    EXPECT_GT((centre >> 8) & 0xFF, 2 * (centre & 0xFF) + 20) << std::hex << centre;

    DeleteAllRenderers();
}

} // namespace
