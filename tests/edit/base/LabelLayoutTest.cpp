// Texts of the object editor's frame laid out so they can be read: toolbar
// captions whole inside their buttons, and the views' grid labels clear of
// the pane's edges, its name label and its axis cross.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/ToolbarWindow.h"
#include "draw/ViewOverlays.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "edit/base/ViewPane.h"
#include "model/Bitmap.h"
#include "model/Object.h"
#include "model/Project.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class LabelLayoutTest : public HeadlessTest {};

// The columns of a one-bit picture that hold ink, as first and last (-1, -1
// when none).
std::pair<int, int> InkColumns(const TBBitmap& picture)
{
    const size_t rowBytes = size_t((picture.width + 31) / 32) * 4;
    int first = -1, last = -1;
    for (int x = 0; x < picture.width; x++)
        for (int y = 0; y < picture.height; y++)
            if (picture.pixels[size_t(y) * rowBytes + size_t(x / 8)] & (0x80 >> (x % 8))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// A label keeps its margin while it fits; one that only fits without it is
// moved in from the edge; one wider than the picture is drawn smaller. In
// every case the ink lies inside the picture and spans the text.
TEST_F(LabelLayoutTest, TextLabelsAreNeverCutOff)
{
    struct Case {
        int width;
        const char* text;
        int alignment;
    } cases[] = {
        {200, "Tools", -1}, {200, "Tools", 0},   {200, "Tools", 1},        {61, "Component", -1},
        {61, "Component", 1}, {61, "Component", 0}, {50, "Components", -1}, {91, "Component", -1},
    };
    for (const Case& c : cases) {
        const TBBitmap::LabelPlacement place = TBBitmap::PlaceLabel(c.width, c.text, -1, c.alignment);
        ASSERT_GT(place.textWidth, 0) << c.text;
        EXPECT_GE(place.x, 1) << c.width << " " << c.text;
        EXPECT_LE(place.x + place.textWidth, c.width - 1) << c.width << " " << c.text;
        if (c.width == 200) {
            // Room enough: the 5-pixel margins hold.
            const int expected = c.alignment < 0 ? 5 : c.alignment > 0 ? 200 - place.textWidth - 5
                                                                      : (200 - place.textWidth) / 2;
            EXPECT_EQ(place.x, expected) << c.alignment;
        }
        TBBitmap picture(c.width, 18, c.text, 0x333333, 0xFFFFFF, -1, c.alignment);
        const auto [first, last] = InkColumns(picture);
        EXPECT_GE(first, 1) << c.width << " " << c.text;
        EXPECT_LE(last, c.width - 2) << c.width << " " << c.text;
        // A cut-off text leaves its last letters out: its ink is much
        // narrower than its measured width.
        EXPECT_GE(last - first + 1, place.textWidth - 3) << c.width << " " << c.text;
    }
}

// Every caption of the object editor's four toolbars, with small and large
// buttons, shows its whole title ("Component" was cut to "Compone").
TEST_F(LabelLayoutTest, ObjectEditorToolbarCaptionsFitTheirColumn)
{
    const bool savedLarge = theSettings.largeToolbarButtons;
    for (const bool large : {false, true}) {
        theSettings.largeToolbarButtons = large;
        Edit3D editor;
        for (int32_t mode : {MODE_EDIT, MODE_AXIS, MODE_VIEWPOINT, MODE_POINT_EDIT}) {
            ToolButton* list = editor.BuildToolbar(mode);
            int captions = 0;
            for (ToolButton* b = list; b; b = b->next) {
                if (b->kind != TB_CAPTION) continue;
                captions++;
                ASSERT_NE(b->normalBitmap, nullptr);
                const auto [first, last] = InkColumns(*b->normalBitmap);
                EXPECT_GE(first, 1) << mode << " " << large;
                EXPECT_LE(last, b->width - 2) << mode << " " << large;
            }
            EXPECT_GE(captions, 4) << mode;
            FreeToolButtonList(list);
        }
    }
    theSettings.largeToolbarButtons = savedLarge;
}

// --- The views' labels ----------------------------------------------------------------

namespace {

// Bitmap text of eight pixels a character, as the GL drawer's label font
// draws digits; each text is kept with the pen position it was drawn at.
class LabelDrawer : public RecordingDrawer {
public:
    struct Text {
        std::string text;
        int x, y;
    };
    std::vector<Text> texts;

    void MoveTo2D(int x, int y) override
    {
        RecordingDrawer::MoveTo2D(x, y);
        penX = x, penY = y;
    }
    int DrawBitmapAlt(const char* text, bool vertical) override
    {
        RecordingDrawer::DrawBitmapAlt(text, vertical);
        texts.push_back({text, penX, penY});
        return Width(text);
    }
    int GetBitmapAltExtent(const char* text) override { return Width(text); }
    int GetTextExtent(const char* text) override { return Width(text); }

private:
    static int Width(const char* text) { return 8 * static_cast<int>(std::strlen(text)); }
    int penX = 0, penY = 0;
};

bool IsNumber(const std::string& t)
{
    return !t.empty() && t.find_first_not_of("-0123456789.") == std::string::npos;
}

// The pixels a text drawn at (x, y) covers: capitals and digits take the
// baseline row and eight above it.
DrawRect Box(const LabelDrawer::Text& t)
{
    return {t.x, t.y, t.x + 8 * static_cast<int>(t.text.size()) - 1, t.y + 8};
}

bool Meet(const DrawRect& a, const DrawRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The object editor on a graphics window of 901 x 701 pixels: one pane at
// first, four after the All view.
class ViewLabelLayout : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* main = plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 1000, 800}, true);
        frame = std::make_unique<FrameWindow>(main);
        theFrame = frame.get();
        plat::Window* views = plat::CreateWindow("Kestrix-OpenGL", "", main, plat::Rect{0, 0, 901, 701}, true);
        graphics = std::make_unique<GraphicsWindow>(views, nullptr);
        ASSERT_TRUE(project.AddObject(new Object("object01")));
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        editor = graphics->currentEditor;
        ASSERT_NE(editor, nullptr);
        graphics->SetRect(0, 0, 901, 701);
        savedOptions = theGuiOptions;
        theGuiOptions.ShowGrid = theGuiOptions.showLabels = true;
    }
    void TearDown() override
    {
        theGuiOptions = savedOptions;
        graphics->SetProject(nullptr);
        graphics.reset();
        theFrame = nullptr;
        frame.reset();
        HeadlessTest::TearDown();
    }

    // Every grid label lies whole inside the pane, clear of the pane's own
    // labels and of the other grid labels, and no y label stands in the row
    // of the x labels.
    void ExpectReadable(const LabelDrawer& drawer, const ViewPane& pane, const std::string& what)
    {
        std::vector<DrawRect> own, grid;
        std::vector<std::string> gridTexts;
        int bottomRowTop = pane.bottom - 1;
        // Each grid label is drawn twice, its shadow a pixel left and down
        // first; the pane's own labels likewise, though not one right after
        // the other.
        for (size_t i = 0; i < drawer.texts.size(); i++) {
            const LabelDrawer::Text& text = drawer.texts[i];
            if (!IsNumber(text.text)) {
                own.push_back(Box(text));
                continue;
            }
            ASSERT_LT(i + 1, drawer.texts.size()) << what;
            const LabelDrawer::Text& shown = drawer.texts[++i];
            ASSERT_EQ(shown.text, text.text) << what;
            const DrawRect s = Box(text), t = Box(shown);
            const DrawRect box{std::min(t.left, s.left), std::min(t.bottom, s.bottom), std::max(t.right, s.right),
                               std::max(t.top, s.top)};
            EXPECT_GT(box.left, pane.left) << what << " " << text.text;
            EXPECT_LT(box.right, pane.right - 1) << what << " " << text.text;
            EXPECT_GE(box.bottom, pane.bottom) << what << " " << text.text;
            EXPECT_LT(box.top, pane.top - 1) << what << " " << text.text;
            if (shown.y == pane.bottom + 3) bottomRowTop = std::max(bottomRowTop, box.top);
            grid.push_back(box);
            gridTexts.push_back(text.text);
        }
        ASSERT_GE(grid.size(), 4u) << what;
        for (size_t i = 0; i < grid.size(); i++) {
            for (const DrawRect& o : own) EXPECT_FALSE(Meet(grid[i], o)) << what << " " << gridTexts[i];
            for (size_t j = i + 1; j < grid.size(); j++)
                EXPECT_FALSE(Meet(grid[i], grid[j])) << what << " " << gridTexts[i] << " " << gridTexts[j];
            if (grid[i].left == pane.left + 2) {
                EXPECT_GT(grid[i].bottom, bottomRowTop) << what << " " << gridTexts[i];
            }
        }
    }

    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<GraphicsWindow> graphics;
    Project project;
    EditKx* editor = nullptr;
    GUISettings savedOptions;
};

} // namespace

// The six axis views in one large pane and in the four-pane layout, at
// scales and centres that put grid lines at the pane's edges and corners:
// the labels at the left and right ends were cut ("0000" for "-100.0000"),
// the top y label ran into the name and the bottom ones into the axis cross.
TEST_F(ViewLabelLayout, GridLabelsStayWholeAndClearOfThePanesOwnLabels)
{
    const int32_t types[] = {VIEW_FRONT, VIEW_LEFT, VIEW_RIGHT, VIEW_BACK, VIEW_TOP, VIEW_BOTTOM};
    const float sizes[] = {200.0f, 160.0f, 1000.0f};
    const Point3 centres[] = {{0, 0, 0}, {3.5f, -7.25f, 1.5f}};
    for (const bool four : {false, true}) {
        if (four) {
            ASSERT_TRUE(editor->HandleViewCommand(CMD_VIEW_ALL, 0, nullptr));
        }
        graphics->SetRect(0, 0, 901, 701);
        ViewPane* pane = graphics->panes[0].get();
        for (const int32_t type : types)
            for (const float size : sizes)
                for (const Point3& centre : centres) {
                    pane->SetViewType(type);
                    pane->SetViewSize(size);
                    pane->SetCenter(centre);
                    pane->UpdateMatrices();
                    const std::string what = std::string(four ? "four " : "one ") + pane->GetName() + " " +
                                             std::to_string(size) + " " + std::to_string(centre.x);
                    LabelDrawer objectEditor;
                    editor->DrawViewOverlay(&objectEditor, pane);
                    ExpectReadable(objectEditor, *pane, "editor " + what);
                    LabelDrawer annotations;
                    pane->DrawAnnotations(&annotations, true);
                    ExpectReadable(annotations, *pane, "annotations " + what);
                }
    }
}
