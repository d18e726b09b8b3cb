// The object browser on the frame: its view tools, the object it shows (from
// the Object menu, from a double click in the pane), the thumbnails it renders
// and the import of model files.
#include "ShellFixture.h"

#include "formats/ThreeDSFixtures.h"

#include "app/BrowserPane.h"
#include "app/GuiColors.h"
#include "app/MenuBars.h"
#include "app/WinEvent.h"
#include "draw/soft/Draw3DGDI.h"
#include "edit/base/ViewPane.h"
#include "edit/preview/EditBrowser.h"
#include "foundation/CommandIds.h"
#include "model/Bitmap.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A renderer that only records that it was asked to render.
class CountingRenderer : public Renderer {
public:
    // The tests register these with new and hold on to the raw pointer only to read the count;
    // DeleteAllRenderers in TearDown gets rid of them.
    explicit CountingRenderer(const char* name) : Renderer(name, nullptr) {}
    bool Install(const FrameSpec*) override
    {
        // Returning false reports a failed install, so rendering goes no further and no image
        // comes out of this renderer.
        installs++;
        return false;
    }
    int installs = 0;
};

// Each test starts with the browser as the current editor, working on an empty project of its own.
// CurrentProject is a global, so it is swapped for the test and put back afterwards.
class EditBrowserFrame : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        frame = Build(800, 600);
        ASSERT_NE(frame, nullptr);
        project = NewProject("browsed");
        keptProject = CurrentProject;
        CurrentProject = project;
        editor = theGraphicsWindow->browserEditor.get();
        // The project is both current and the editor's owner before the mode is switched, so
        // entering the browser already finds it.
        editor->SetOwner(project);
        frame->SetEditMode(EDIT_BROWSER, true);
        ASSERT_EQ(theGraphicsWindow->currentEditor, editor);
    }
    void TearDown() override
    {
        // A renderer registered by one test would otherwise still be in the global list, and
        // perhaps the current one, when the next test begins.
        DeleteAllRenderers();
        // The owner and CurrentProject are both turned away from the project before it is closed,
        // so that neither is left pointing at it.
        editor->SetOwner(nullptr);
        CurrentProject = keptProject;
        CloseProject(project);
        ShellTest::TearDown();
    }
    // An object holding a cube of side 10 centred at the point.
    Object* CubeObject(const char* name, Point3 at)
    {
        // Only the origin is set, before Build makes the geometry from it; the side of 10 is the
        // cube's own default. A test that deletes the object must first take it out of the project
        // with RemoveObject.
        auto* object = new Object(name);
        auto* cube = new CubeCom;
        cube->base.origin = at;
        cube->Build();
        object->AddComponent(cube);
        // EXPECT and not ASSERT, because ASSERT returns without a value and works only in void
        // functions.
        EXPECT_TRUE(project->AddObject(object));
        return object;
    }
    WinEvent Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return event;
    }
    // The event is taken by value so that a temporary from Command can be passed; the editor gets
    // the address of this copy, which lasts for the call.
    int32_t Handle(WinEvent event) { return editor->HandleCommand(&event, theGraphicsWindow->currentPane); }

    FrameWindow* frame = nullptr;
    Project* project = nullptr;
    Project* keptProject = nullptr;
    EditBrowser* editor = nullptr;
};

} // namespace

TEST_F(EditBrowserFrame, OnlyTheViewToolsCanBeChosen)
{
    const struct {
        int32_t current, chosen, expected;
    } cases[] = {
        {EditBrowser::TOOL_ROTATE_VIEW, EditBrowser::TOOL_ZOOM_VIEW, EditBrowser::TOOL_ZOOM_VIEW},
        {EditBrowser::TOOL_ROTATE_VIEW, 0, EditBrowser::TOOL_ROTATE_VIEW},   // select keeps the view tool
        {EditBrowser::TOOL_ZOOM_VIEW, 24, EditBrowser::TOOL_ZOOM_VIEW},      // nor IK
        {0, 7, EditBrowser::TOOL_MOVE_VIEW},                                 // none current: move view
    };
    for (const auto& c : cases) {
        // The tool is written directly because SelectTool cannot produce the last case's start: as
        // the second case shows, choosing 0 keeps the view tool there is.
        editor->tool = c.current;
        editor->SelectTool(c.chosen, true);
        EXPECT_EQ(editor->tool, c.expected) << c.current << " " << c.chosen;
    }
    // The toolbar's buttons send the tool commands.
    Handle(Command(CMD_TOOL_ROTATE));
    // The last case left TOOL_MOVE_VIEW current, so this command has to make a real change to
    // pass.
    EXPECT_EQ(editor->tool, EditBrowser::TOOL_ROTATE_VIEW);
    bool down = false;
    ASSERT_TRUE(frame->toolToolbar()->GetButtonDown(CMD_TOOL_ROTATE, &down));
    EXPECT_TRUE(down);
    // Here down is still true from the rotate button, so the false expected next must have been
    // written by this call.
    ASSERT_TRUE(frame->toolToolbar()->GetButtonDown(CMD_TOOL_MOVE, &down));
    EXPECT_FALSE(down);
}

TEST_F(EditBrowserFrame, AnObjectFromTheObjectMenuIsShownFramedInEveryPane)
{
    // The cube stands well off the origin, so a view that was never moved to it fails the centre
    // check.
    Object* far = CubeObject("far", {200, 0, 0});
    // The menu sends the object's own menuId as the command number, and the editor finds the
    // object from it.
    Handle(Command(far->menuId));
    EXPECT_EQ(editor->browsed, far);
    EXPECT_EQ(project->currentObject, far);
    ASSERT_GE(theGraphicsWindow->paneCount, 4);
    for (int i = 0; i < theGraphicsWindow->paneCount; i++) {
        const ViewPane* pane = theGraphicsWindow->panes[i].get();
        SCOPED_TRACE(pane->view.viewType);
        // Centre and size are checked for the flat views only.
        if (pane->view.perspective) continue;
        // The cube's box fills the view about its centre.
        EXPECT_NEAR(pane->view.center.x, 200.0f, 0.01f);
        // The bound leaves a margin round the cube of side 10 and is still far below the default,
        // so an unframed view cannot pass.
        EXPECT_LT(pane->view.size, 40.0f) << "not the default 200";
    }
}

TEST_F(EditBrowserFrame, ADoubleClickShowsTheEntrysObjectWithItsViewsAndStoresBackTheOthers)
{
    Object* a = CubeObject("a", {0, 0, 0});
    Object* b = CubeObject("b", {50, 0, 0});
    BrowserWindow* pane = frame->browser();
    // The list gets its entries for a and b here; without it the search below would find none.
    pane->SyncProjectThumbnails(editor);

    editor->SetObject(a);
    ViewPane* front = theGraphicsWindow->panes[0].get();
    ASSERT_EQ(front->view.viewType, VIEW_FRONT);
    // The change is made to the pane's copy of the view only. It reaches a's viewpoints when the
    // editor leaves a, which is what the 7 checked below proves.
    ViewParams moved = front->view;
    moved.center = {7, 8, 9};
    front->SetView(moved);
    // Framing b would centre on x = 50, so a stored -3 tells a restored view from a newly fitted
    // one.
    b->viewpoints[VIEW_FRONT].center = {-3, -2, -1};

    const BrowserThumbnail* entryOfB = pane->ProjectList();
    while (entryOfB && entryOfB->object != b) entryOfB = entryOfB->next;
    ASSERT_NE(entryOfB, nullptr);
    // The command names the entry by its serial and not by a pointer, so it can be refused when it
    // arrives late.
    Handle(Command(CMD_BROWSER_SHOW_OBJECT, entryOfB->serial));
    EXPECT_EQ(editor->browsed, b);
    EXPECT_EQ(frame->title, "Object Browser: b");
    EXPECT_EQ(a->viewpoints[VIEW_FRONT].center.x, 7.0f) << "a's views went back into it";
    front->UpdateMatrices();
    EXPECT_EQ(front->view.center.x, -3.0f) << "b's stored view is shown as it was";

    // An entry whose object is gone by the time the command comes does
    // nothing, before and after the list catches up with the deletion.
    const intptr_t gone = entryOfB->serial;
    // The editor is moved off b first, so that b is not the object on show when it is deleted.
    editor->SetObject(a);
    // RemoveObject only detaches the object; the caller still has to delete it.
    ASSERT_TRUE(project->RemoveObject(b));
    delete b;
    // The list has not been synced since the deletion, so the serial may still lead to an entry
    // whose object is freed. Handling the command must not depend on reading that object.
    Handle(Command(CMD_BROWSER_SHOW_OBJECT, gone));
    EXPECT_EQ(editor->browsed, a);
    // The entry for b may go in this sync, which is why its serial was copied beforehand.
    pane->SyncProjectThumbnails(editor);
    Handle(Command(CMD_BROWSER_SHOW_OBJECT, gone));
    EXPECT_EQ(editor->browsed, a);
}

TEST_F(EditBrowserFrame, AThumbnailRendersWithTheFirstRendererAndTheCurrentOneStays)
{
    auto* first = new CountingRenderer("first");
    auto* second = new CountingRenderer("second");
    RegisterRenderer(first);
    RegisterRenderer(second);
    // The pointer and the index describe the same choice and are set together: second was
    // registered after first, so it has index 1.
    CurrentRenderer = second;
    CurrentRendererIndex = 1;
    Object* object = CubeObject("cube", {0, 0, 0});
    // The null comes from Install returning false. The checks below show that the current renderer
    // is restored on this failing path too, and that a message names the renderer that failed.
    EXPECT_EQ(editor->RenderThumbnail(object, &object->viewpoints[VIEW_FRONT]), nullptr);
    EXPECT_EQ(first->installs, 1);
    EXPECT_EQ(second->installs, 0);
    EXPECT_EQ(CurrentRenderer, second);
    EXPECT_EQ(CurrentRendererIndex, 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("first"), std::string::npos) << Boxes().back().text;
}

TEST_F(EditBrowserFrame, TheScanlineRendererDrawsTheObjectOverTheButtonFace)
{
    // Declared before gdi, which is given its address, so that it outlives it.
    int32_t surfaceHeight = 67;
    Draw3DGDI gdi{&surfaceHeight};
    gdi.CreateRenderers();
    ASSERT_FALSE(RendererList.empty());
    Object* object = CubeObject("cube", {0, 0, 0});
    // The stored front view is fitted to the cube first, because the thumbnail is drawn through
    // that viewpoint as it stands.
    object->FitViewsToContents();
    std::unique_ptr<TBBitmap24> image = editor->RenderThumbnail(object, &object->viewpoints[VIEW_FRONT]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, kThumbnailWidth);
    EXPECT_EQ(image->height, kThumbnailHeight);
    auto pixel = [&](int x, int y) {
        // At 24 bits a pixel takes 3 bytes, so x = 45 starts at byte 135 of the row.
        const uint8_t* p = image->Row(y) + x * (image->bitsPerPixel / 8);
        return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;  // 0x00BBGGRR from B, G, R
    };
    // The mask drops the top byte, which the three-byte pixel does not have, so the two values
    // compare equal.
    const uint32_t face = GuiColor(GC_BUTTON_FACE) & 0xFFFFFF;
    EXPECT_EQ(pixel(0, 0), face);
    EXPECT_NE(pixel(45, 33), face) << "the cube fills the middle";
    // The renderers go while gdi still exists; it is a local and would be destroyed before
    // TearDown deletes them.
    DeleteAllRenderers();
}

TEST_F(EditBrowserFrame, ImportAddsEachObjectWithAThumbnailAndReplacesTheEmptyStart)
{
    // The empty project's object, made for the editor and never changed.
    Object* start = project->NewObject();
    ASSERT_NE(start, nullptr);
    // The mark is set by hand to stand for an object the user never changed, the condition under
    // which an import may take its place.
    start->untouched = true;
    project->SelectObject(start);
    // Every other object is removed so that start is alone and the final count is exact. The next
    // pointer is read first because o may be deleted in the step.
    for (auto* o = static_cast<EditableScreen*>(project->objects.first); o;) {
        auto* next = static_cast<EditableScreen*>(o->next);
        if (o != start) {
            project->RemoveObject(o);
            delete o;
        }
        o = next;
    }

    const std::string folder = MakeTempFolder();
    WriteAll(folder + "/car.3ds", File({Triangle("body"), Triangle("wheel")}).Bytes());
    // The pick is queued before the command, since the headless picker answers at once from the
    // queue.
    plat::Headless().QueuePick(folder + "/car.3ds");
    Handle(Command(CMD_OBJECT_IMPORT));
    ASSERT_EQ(plat::Headless().shownPickers.size(), 1u);
    auto* car = dynamic_cast<Object*>(project->currentObject);
    ASSERT_NE(car, nullptr);
    // The file holds two meshes, body and wheel, yet one object comes in, named after the file
    // without its extension.
    EXPECT_STREQ(car->GetName(), "car");
    EXPECT_EQ(editor->browsed, car);
    int count = 0;
    for (auto* o = static_cast<EditableScreen*>(project->objects.first); o; o = static_cast<EditableScreen*>(o->next))
        count++;
    EXPECT_EQ(count, 1) << "the empty start gave way";
    BrowserWindow* pane = frame->browser();
    // No sync is called here: the import itself brings the thumbnail list up to date.
    ASSERT_EQ(BrowserWindow::Count(pane->ProjectList()), 1);
    EXPECT_EQ(pane->ProjectList()->object, car);

    // A file that reads nothing says so and changes nothing.
    WriteAll(folder + "/bad.3ds", "not a model");
    plat::Headless().QueuePick(folder + "/bad.3ds");
    Handle(Command(CMD_OBJECT_IMPORT));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Error reading file");
    EXPECT_EQ(project->currentObject, car);
}

TEST_F(EditBrowserFrame, APressOnAViewsNameOpensTheViewPopup)
{
    // The popup comes from the menu bars, so they are built first and destroyed again at the end
    // of the test.
    BuildMenuBars();
    ViewPane* pane = theGraphicsWindow->panes[0].get();
    // The width is set by hand, so a press 20 to the right of the pane's left edge and 15 above
    // its top lands on the name.
    pane->labelWidth = 40;
    WinEvent press;
    press.kind = WE_BUTTON_DOWN;
    // For a button event code holds x and extra holds y, unlike a command, where they hold the id
    // and its parameter.
    press.code = pane->left + 20;
    press.extra = pane->top - 15;
    press.buttons = 1;
    const size_t before = plat::Headless().shownPopups.size();
    // The view is kept to show that the press opened the popup without also moving the view.
    const ViewParams view = pane->view;
    editor->HandleCommand(&press, pane);
    EXPECT_EQ(plat::Headless().shownPopups.size(), before + 1);
    EXPECT_EQ(pane->view.center.x, view.center.x);
    DestroyMenuBars();
}
