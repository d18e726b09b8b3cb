// A subdivision surface in the Point Edit mode of the running program: a
// click on the shaded surface selects a face of its cage, and the selection
// shows in its colour over the surface. Screenshots go to KX_SCREENSHOT_DIR
// when it is set.
#include "FltkShellFixture.h"

#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "app/ProjectFiles.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "mesh/SimpleSolid.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"
#include "platform/Input.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// A cube cage of side 20 about the origin, faces turning as the program's
// own cubes do; the front face (+z) is face 1.
constexpr const char* kCage = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "rounded"
  material { "paint" surface { diffuse { rgb { 200 200 200 } } } }
  subdivision { name { "cage" } working { 2 } divisions { 3 }
    materiallist { materialname { "paint" } }
    points { (-10 -10 -10) (10 -10 -10) (10 10 -10) (-10 10 -10)
             (-10 -10 10) (10 -10 10) (10 10 10) (-10 10 10) }
    faces {
      4 0 0 -1 ( (0) (1) (2) (3) )
      4 0 0 -1 ( (4) (7) (6) (5) )
      4 0 0 -1 ( (1) (5) (6) (2) )
      4 0 0 -1 ( (0) (3) (7) (4) )
      4 0 0 -1 ( (3) (2) (6) (7) )
      4 0 0 -1 ( (0) (4) (5) (1) )
    }
  }
}
)";

class FltkSubdivision : public FltkShellTest {
protected:
    // Pixels of the screen (0x00RRGGBB) in the square of half side r about the world point.
    std::vector<uint32_t> PixelsAround(const Point3& p, int r)
    {
        const auto [x, y] = OnScreen(p);
        plat::SyncScreen();
        return plat::CaptureScreen(x - r, y - r, 2 * r + 1, 2 * r + 1);
    }
    // Pixels tinted by the selection's front colour (yellow, see-through by
    // by default) and by its back colour (blue).
    static int Yellowish(const std::vector<uint32_t>& pixels)
    {
        int n = 0;
        for (uint32_t c : pixels) {
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            n += r > b + 40 && g > b + 40;
        }
        return n;
    }
    static int Bluish(const std::vector<uint32_t>& pixels)
    {
        int n = 0;
        for (uint32_t c : pixels) {
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            n += b > r + 40 && b > g + 40;
        }
        return n;
    }
};

} // namespace

TEST_F(FltkSubdivision, SelectedCageFaceShowsOverTheShadedSurface)
{
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = OpenInObjectEditor(kCage, "rounded.vqm");
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;
    ASSERT_NE(object, nullptr);
    auto* cage = dynamic_cast<SubDivisionCom*>(static_cast<ComRec*>(object->container.components.Find("cage")));
    ASSERT_NE(cage, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->UpdateMatrices();
    editor->SetMode(MODE_POINT_EDIT, 0);
    editor->SelectTool(ToolSelect, 0);
    SetComponentSelectMask(4);  // faces
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_VIEW_FLAT, 0);
    PumpFor(800);
    ASSERT_EQ(pane->shading, 1);

    // A click in the middle of the surface selects the cage's face in front,
    // not the one behind the surface.
    const Point3 middle{0, 0, 0};
    // Selected faces are drawn opaque.
    const bool savedSeeThrough = theGuiOptions.transparentFaces;
    theGuiOptions.transparentFaces = false;
    Shell("xdotool mousemove " + At(middle) + " click 1");
    PumpFor(2000, [&] { return cage->mesh->IsFaceSelected(1); });
    ASSERT_TRUE(cage->mesh->IsFaceSelected(1));
    for (int f : {0, 2, 3, 4, 5}) EXPECT_FALSE(cage->mesh->IsFaceSelected(f)) << f;

    // With the pointer away, the face shows in the front colour of selected
    // cage faces over the surface, not in their back colour.
    Shell("xdotool mousemove " + At({-60, 60, 0}));
    PumpFor(800);
    Shell(ScreenshotCommand("subdivision-0-face-selected-flat"));
    const int r = int(8.0f / pane->PixelWorldLength(middle));
    const std::vector<uint32_t> face = PixelsAround(middle, r);
    EXPECT_GT(Yellowish(face), int(face.size()) / 2);
    EXPECT_EQ(Bluish(face), 0);
    theGuiOptions.transparentFaces = savedSeeThrough;
}
