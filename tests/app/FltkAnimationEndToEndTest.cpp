// The animation editors as a person uses them, in the running program on a
// real X display, driven by xdotool through the menus, the tool column, keys
// and pointer drags:
// - a skinned figure built from nothing: a cylinder in the object editor, a
//   chain of three bones with Add Bones, the cylinder attached to the first,
//   painted weights chosen with Multi-bone Skin and painted with the brush,
//   the middle joint dragged with Rotate Joints (the cylinder bends); saved,
//   quit, started again with the file: the weights are still there;
// - a sequence: Animate on, the second bone turned one way at the first
//   frame and the other way at the last, played with ghosts; the saved file
//   holds the keys;
// - a scene from a small project (a figure and its sequence): the figure
//   placed with a light, the sequence put on it, its position keyed at the
//   first and the last frame, the keys in the track window, the two frames
//   different through the scene camera; saved, quit and opened again, the
//   same;
// - that scene rendered through Render > Render Movie and its dialog: ffprobe
//   reads 30 frames at the size typed and the project's rate, and the first
//   and last frames differ.
// The pick-from-list dialogs (the object, figure or sequence to add) are
// answered through the dialog launcher's responder, as a person picking the
// only entry would. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "app/EditMode.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "edit/object/Edit3D.h"
#include "edit/figure/EditFigure.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/scene/SceneEditorServices.h"
#include "foundation/CommandIds.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "model/Object.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class FltkAnimationEndToEnd : public FltkShellTest {
protected:
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        theSceneViews.Install(nullptr);
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
        Shell("xdotool keyup shift keyup ctrl keyup alt mouseup 1 mouseup 3 >/dev/null 2>&1");
        FltkShellTest::TearDown();
    }
    void Redraw()
    {
        theFrame->DrawGraphicsWindows(0);
        PumpFor(300);
    }
    // The arrow keys until the frame is current: many at once, then one at a
    // time (a key can be lost on a loaded server).
    bool StepTo(int32_t frame, const std::function<int32_t()>& current)
    {
        const int32_t from = current();
        if (from != frame)
            Shell(PointerInViews() + " key --delay 40 --repeat " + std::to_string(std::abs(frame - from)) +
                  (frame > from ? " Right" : " Left"));
        PumpFor(3000, [&] { return current() == frame; });
        for (int guard = 0; guard < 40 && current() != frame; guard++)
            KeyUntil(current() < frame ? "Right" : "Left", [&, was = current()] { return current() != was; });
        return current() == frame;
    }
    // A click with the button on the world point, again while nothing came of it.
    bool ClickUntil(const Point3& at, const std::function<bool()>& done, int button = 1)
    {
        for (int attempt = 0; attempt < 3 && !done(); attempt++) {
            Shell("xdotool mousemove " + By(at, 30, 30) + " sleep 0.1 mousemove " + At(at) + " sleep 0.1 click " +
                  std::to_string(button));
            PumpFor(2000, done);
        }
        return done();
    }
    // A drag with the button from the world point through the screen
    // offsets (y down), a pause at each; again while nothing at all arrived.
    bool DragUntil(const Point3& from, const std::vector<std::pair<int, int>>& through, const char* during,
                   const std::function<bool()>& arrived, int button = 1, const char* pause = "0.15")
    {
        const auto [sx, sy] = OnScreen(from);
        auto at = [&](int ox, int oy) { return std::to_string(sx + ox) + " " + std::to_string(sy + oy); };
        const std::string b = std::to_string(button);
        for (int attempt = 0; attempt < 3 && !arrived(); attempt++) {
            std::string script = "xdotool mousemove " + at(30, 30) + " sleep 0.1 mousemove " + at(0, 0) +
                                 " sleep 0.1 mousedown " + b + " sleep 0.2";
            for (auto [dx, dy] : through) script += " mousemove " + at(dx, dy) + " sleep " + pause;
            script += "; " + ScreenshotCommand(during) + "; xdotool mouseup " + b;
            ScriptedUser user(0, script);
            PumpFor(12000, [&] { return user.Ran(); });
            user.Finish();
            PumpFor(300);
        }
        return arrived();
    }
    // A straight drag in four steps.
    bool DragUntil(const Point3& from, int dx, int dy, const char* during, const std::function<bool()>& arrived,
                   int button = 1)
    {
        std::vector<std::pair<int, int>> through;
        for (int step = 1; step <= 4; step++) through.push_back({dx * step / 4, dy * step / 4});
        return DragUntil(from, through, during, arrived, button);
    }
    // Answers the message box of that caption with the key (the pointer put
    // into it first), pressed again while the box shows; run while the
    // program pumps, from the script of a person.
    static std::string AnswerBox(const char* caption, const char* key)
    {
        const std::string box = "--onlyvisible --name '^" + std::string(caption) + "$'";
        return "timeout 10 xdotool search --sync " + box + " >/dev/null; for i in $(seq 20); do sleep 0.3; "
               "xdotool search " + box + " mousemove --window %1 --sync 12 12 >/dev/null 2>&1; xdotool key " + key +
               "; sleep 0.3; xdotool search " + box + " >/dev/null 2>&1 || break; done";
    }
    // The graphics window's pixels as the X server shows them.
    std::vector<uint32_t> ViewPixels()
    {
        plat::Window* g = theGraphicsWindow->GetHwnd();
        int gx = 0, gy = 0;
        plat::ClientToScreen(g, gx, gy);
        const plat::Rect client = plat::GetClientRect(g);
        plat::SyncScreen();
        return plat::CaptureScreen(gx, gy, client.Width(), client.Height());
    }
    // The current pane's pixels.
    std::vector<uint32_t> PanePixels()
    {
        ViewPane* pane = theGraphicsWindow->currentPane;
        int x = pane->left, y = theFrame->graphicsHeight - pane->top;
        plat::ClientToScreen(theGraphicsWindow->GetHwnd(), x, y);
        plat::SyncScreen();
        return plat::CaptureScreen(x, y, pane->right - pane->left, pane->top - pane->bottom);
    }
    // The share of near-black pixels (key marks, row lines) in the track
    // window's column of the frame, as ImageMagick reads it from a grab of the
    // screen; -1 when it cannot.
    double DarkInTrackColumn(int32_t frame)
    {
        TrackWindow* track = theFrame->track();
        plat::Window* w = track->GetHwnd();
        int x = track->labelWidth + Track::kMargin + (frame - track->firstVisibleFrame) * TrackWindow::kFrameWidth,
            y = 0;
        plat::ClientToScreen(w, x, y);
        const plat::Rect client = plat::GetClientRect(w);
        const std::string grab = MakeTempFolder() + "/screen.png";
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ":0";
        if (Shell("import -window root -display " + display + " '" + grab + "' 2>/dev/null") != 0) return -1;
        const std::string command = "convert '" + grab + "' -crop " + std::to_string(TrackWindow::kFrameWidth) + "x" +
                                    std::to_string(client.Height()) + "+" + std::to_string(x) + "+" +
                                    std::to_string(y) + " -colorspace Gray -threshold 12% -format '%[fx:1-mean]' info:";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char answer[64] = {};
        const size_t got = fread(answer, 1, sizeof answer - 1, pipe);
        pclose(pipe);
        return got ? std::atof(answer) : -1;
    }
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
        return n;
    }
    // The current pane looking from the front at the centre, so wide.
    void FrontView(const Point3& centre, float size)
    {
        ViewPane* pane = theGraphicsWindow->currentPane;
        pane->SetViewType(VIEW_FRONT);
        pane->SetCenter(centre);
        pane->SetEye(centre + Point3{0, 0, 500});
        pane->SetViewSize(size);
        pane->UpdateMatrices();
        Redraw();
    }
    float PixelsPerUnit() { return 1.0f / theGraphicsWindow->currentPane->PixelWorldLength({0, 0, 0}); }
    template <class T> T* Editor() { return dynamic_cast<T*>(theGraphicsWindow->currentEditor); }
    static Point3 Tip(const Bone* b)
    {
        Point3 p;
        Bone::GetTipPosition(&p, b);
        return p;
    }
    static NamedObjectCom* NamedObjectOf(Bone* bone)
    {
        for (ComRec* c = bone ? bone->components : nullptr; c; c = c->NextComponent())
            if (auto* named = dynamic_cast<NamedObjectCom*>(c)) return named;
        return nullptr;
    }
    // The sum of the weights the bone has in the object's tables.
    static float WeightOf(NamedObjectCom* named, const Bone* bone)
    {
        int32_t index = -1;
        for (size_t i = 0; i < named->weightedByBones.size(); i++)
            if (named->weightedByBones[i] == bone) index = static_cast<int32_t>(i);
        float sum = 0.0f;
        if (WeightTableList* tables = named->GetWeightTables())
            for (const auto& table : *tables)
                for (size_t k = 0; k < table->bones.size(); k++)
                    if (table->bones[k] == index) sum += table->weights[k];
        return sum;
    }
    // The pick-from-list dialogs answered with the first entry of their list.
    static void PickFirstFromLists()
    {
        SetDialogResponder([](const char* name, void* subject) {
            const std::string which = name;
            if (which == "GetObject") {
                auto* s = static_cast<GetObjectSubject*>(subject);
                s->object = static_cast<Object*>(s->project->objects.first);
            } else if (which == "GetFigure") {
                auto* s = static_cast<GetFigureSubject*>(subject);
                s->figure = static_cast<Figure*>(s->project->figures.first);
            } else if (which == "GetSequence") {
                auto* s = static_cast<GetSequenceSubject*>(subject);
                s->sequence = static_cast<Sequence*>(s->project->sequences.first);
            } else {
                return int(DIALOG_CANCEL);
            }
            return int(DIALOG_OK);
        });
    }
    // File > Save As through the toolkit's picker, the name typed into it;
    // the path saved to.
    std::string SaveAs(const char* name, const char* screenshot)
    {
        setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
        const std::string folder = MakeTempFolder();
        const std::string saved = folder + "/" + name;
        const std::filesystem::path workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        const std::string picker = "--onlyvisible --name '^Pick a File:$'";
        for (const char* settle : {"0.5", "1.5", "3"}) {
            UserDoes(PointerInViews() + "; xdotool key alt+f; " + WaitForPopupMenus() + "; sleep 0.2; " +
                         KeyWhilePopupMenuShows("a") + "; timeout 20 xdotool search --sync " + picker +
                         " >/dev/null; sleep " + settle + "; xdotool search " + picker +
                         " mousemove --window %1 --sync 40 12; xdotool key End; xdotool type --delay 20 '" + name +
                         "'; sleep 0.3; " + ScreenshotCommand(screenshot) +
                         "; xdotool key Return; for i in $(seq 20); do xdotool search " + picker +
                         " >/dev/null || exit 0; sleep 0.5; done; xdotool search " + picker +
                         " mousemove --window %1 --sync 40 12; xdotool key Escape",
                     [] { return true; }, 40000);
            if (CurrentProject && CurrentProject->path == saved) break;
        }
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        std::filesystem::current_path(workingFolder);
        return saved;
    }
    // The two-bone figure written to the path and opened, with a sequence
    // "walk" of 40 frames bending its lower bone from -40 to 60 degrees.
    ::testing::AssertionResult OpenArmWithWalk(const std::string& path);
    // That project (in the folder) in the scene editor: the figure element
    // with the sequence, a light and the scene's camera looking at it, the
    // element's position keyed at frames 0 (x -40) and 29 (x 40); 30 frames.
    // As the tests above build it through the menus and drags.
    ::testing::AssertionResult OpenWalkingScene(const std::string& folder, EditScene** editor);
    // Quits the program and starts it again with the file, as a person does
    // from the shell, and enters the editor of that mode.
    ::testing::AssertionResult Reopen(const std::string& saved, int32_t mode)
    {
        if (auto started = RestartWith(saved); !started) return started;
        if (!CurrentProject || CurrentProject->path != saved)
            return ::testing::AssertionFailure() << "the file is not the open project";
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, mode);
        PumpFor(1000);
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(FltkAnimationEndToEnd, PaintedWeightsBendTheCylinderAndSurviveAReopen)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    GridSnap = false;
    FastSelect = false;
    CoordinateSystem = COORDINATES_WORLD;

    // Mode > Object; Add Cylinder from the tool column, dragged up from the
    // origin: a cylinder 20 long standing on it.
    ASSERT_TRUE(MenuUntil("m", "o", [&] { return Editor<Edit3D>() != nullptr; }));
    Object* object = Editor<Edit3D>()->state.object;
    ASSERT_NE(object, nullptr);
    FrontView({0, 10, 0}, 60.0f);
    float perUnit = PixelsPerUnit();
    ASSERT_GT(perUnit, 4.0f);
    ASSERT_TRUE(ToolUntil(CMD_TOOL_ADD_CYLINDER, [&] { return Editor<Edit3D>()->tool == 21; }));
    auto cylinderOf = [&]() -> CylinderCom* {
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (auto* cylinder = dynamic_cast<CylinderCom*>(c)) return cylinder;
        return nullptr;
    };
    ASSERT_TRUE(DragUntil({0, 0, 0}, int(std::lround(2.5f * perUnit)), -int(std::lround(20.0f * perUnit)),
                          "anim-a0-cylinder", [&] { return cylinderOf() != nullptr; }));
    CylinderCom* cylinder = cylinderOf();
    EXPECT_NEAR(cylinder->length, 20.0f, 1.5f);
    EXPECT_GT(cylinder->diameter, 2.0f);

    // Mode > Figure: three bones dragged out of the root with Add Bones.
    ASSERT_TRUE(MenuUntil("m", "f", [&] { return Editor<EditFigure>() != nullptr; }));
    auto* editor = Editor<EditFigure>();
    Figure* figure = editor->figure;
    ASSERT_NE(figure, nullptr);
    FrontView({0, 15, 0}, 60.0f);
    perUnit = PixelsPerUnit();
    ASSERT_TRUE(ToolUntil(CMD_TOOL_SELECT, [&] { return editor->tool == FIGURE_TOOL_SELECT; }));
    ASSERT_TRUE(ClickUntil({0, 0, 0}, [&] { return figure->root->selected; }));
    ASSERT_TRUE(ToolUntil(CMD_TOOL_ADD_BONES, [&] { return editor->tool == FIGURE_TOOL_ADD_BONES; }));
    const int up = static_cast<int>(std::lround(9.0f * perUnit));
    const char* names[] = {"bone01", "bone02", "bone03"};
    for (int i = 0; i < 3; i++) {
        const Point3 press = i == 0 ? Point3{0, 0, 0} : Point3{0, 10.0f * i - 5.0f, 0};
        const int bones = figure->CountBones();
        ASSERT_TRUE(DragUntil(press, 0, -up, "anim-a1-adding", [&] { return figure->CountBones() != bones; }));
        ASSERT_NE(figure->FindBone(names[i]), nullptr) << names[i];
    }
    Bone* first = figure->FindBone("bone01");
    Bone* middle = figure->FindBone("bone02");
    EXPECT_NEAR(first->length, 10.0f, 0.5f);

    // Build > Add Object on the selected first bone: the cylinder's object.
    ASSERT_TRUE(ToolUntil(CMD_TOOL_SELECT, [&] { return editor->tool == FIGURE_TOOL_SELECT; }));
    ASSERT_TRUE(ClickUntil(Point3{0, 5, 0}, [&] { return first->selected && !middle->selected; }));
    PickFirstFromLists();
    ASSERT_TRUE(MenuUntil("b", "o", [&] { return NamedObjectOf(first) != nullptr; }));
    SetDialogResponder(nullptr);
    NamedObjectCom* named = NamedObjectOf(first);
    Redraw();
    Screenshot("anim-a2-attached");

    // Multi-bone Skin: a click on the cylinder asks, No chooses painted
    // weights; a right click on the middle bone makes it the painted bone.
    ASSERT_TRUE(ToolUntil(CMD_TOOL_MULTI_BONE_SKIN, [&] { return editor->tool == FIGURE_TOOL_MULTI_BONE_SKIN; }));
    {
        const auto [x, y] = OnScreen({0, 4, 0});
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        ASSERT_TRUE(UserDoes("xdotool mousemove " + at + " sleep 0.1 click 1; " +
                                 AnswerBox("Yes or No[?]", "n"),
                             [&] { return named->skinningMode == SKINNING_PAINTED; }));
    }
    EXPECT_TRUE(named->IsWeightedByBone(first));
    ASSERT_TRUE(ClickUntil(Point3{0, 15, 0}, [&] { return editor->weightBone == middle; }, 3));
    EXPECT_TRUE(named->IsWeightedByBone(middle));

    // The brush over the cylinder's upper half: up and down in three lanes,
    // twice.
    const float before = WeightOf(named, middle);
    std::vector<std::pair<int, int>> strokes;
    const int span = static_cast<int>(std::lround(8.0f * perUnit)), lane = static_cast<int>(std::lround(2.0f * perUnit));
    for (int pass = 0; pass < 6; pass++)
        for (int step = 0; step <= 8; step++)
            strokes.push_back({lane * (pass % 3 - 1), -span * (pass % 2 ? 8 - step : step) / 8});
    ASSERT_TRUE(DragUntil({0, 11, 0}, strokes, "anim-a3-painting", [&] { return WeightOf(named, middle) > before; },
                          1, "0.04"));
    const float painted = WeightOf(named, middle);
    EXPECT_GT(painted, before + 1.0f);
    Redraw();
    Screenshot("anim-a4-painted");

    // Rotate Joints on the middle bone: its tip goes aside. The figure
    // editor edits the rest pose, to which the skin is bound again.
    ASSERT_TRUE(ToolUntil(CMD_TOOL_SELECT, [&] { return editor->tool == FIGURE_TOOL_SELECT; }));
    ASSERT_TRUE(ClickUntil(Point3{0, 15, 0}, [&] { return middle->selected && !first->selected; }));
    ASSERT_TRUE(ToolUntil(CMD_TOOL_ROTATE_JOINTS, [&] { return editor->tool == FIGURE_TOOL_ROTATE_JOINTS; }));
    const Point3 middleTip = Tip(middle);
    ASSERT_TRUE(DragUntil(middleTip - Point3{0, 3, 0}, static_cast<int>(std::lround(6.0f * perUnit)), 0,
                          "anim-a5-joint", [&] { return Tip(middle).NotEqual(middleTip); }));
    EXPECT_GT(Tip(middle).x, middleTip.x + 4.0f);
    const Point3 movedTip = Tip(middle);

    // Mode > Sequence poses the figure: Rotate Bone turns the middle bone's
    // joint, and the painted half of the cylinder turns with it. The
    // cylinder alone (bones hidden) is drawn otherwise than before.
    ASSERT_TRUE(MenuUntil("m", "q", [&] { return Editor<EditSequence>() != nullptr; }));
    auto* posing = Editor<EditSequence>();
    FrontView({0, 15, 0}, 60.0f);
    ASSERT_TRUE(ToolUntil(CMD_SHOW_BONES, [] { return !FigureDisplay.showBones; }));
    Redraw();
    const std::vector<uint32_t> straight = PanePixels();
    Screenshot("anim-a6-straight");
    ASSERT_TRUE(ToolUntil(CMD_SHOW_BONES, [] { return FigureDisplay.showBones; }));
    ASSERT_TRUE(ToolUntil(CMD_TOOL_POSE_ROTATE_BONE, [&] { return posing->tool == SEQUENCE_TOOL_ROTATE_BONE; }));
    const Point3 onMiddle = (Tip(first) + movedTip) * 0.5f;
    ASSERT_TRUE(ClickUntil(onMiddle, [&] { return middle->selected; }));
    ASSERT_TRUE(DragUntil(onMiddle, 0, static_cast<int>(std::lround(16.0f * perUnit)), "anim-a7-turning",
                          [&] { return Tip(middle).NotEqual(movedTip); }));
    ASSERT_TRUE(ToolUntil(CMD_SHOW_BONES, [] { return !FigureDisplay.showBones; }));
    Redraw();
    const std::vector<uint32_t> bent = PanePixels();
    Screenshot("anim-a8-bent");
    ASSERT_TRUE(ToolUntil(CMD_SHOW_BONES, [] { return FigureDisplay.showBones; }));
    EXPECT_GT(Differing(straight, bent), 2000) << "the bent cylinder is drawn as the straight one";

    // Saved, quit, started again with the file: the chain, the object and
    // its painted weights.
    const std::string saved = SaveAs("skinned.vqm", "anim-a9-picker");
    ASSERT_EQ(CurrentProject->path, saved);
    ASSERT_TRUE(Reopen(saved, EDIT_FIGURE));
    auto* again = Editor<EditFigure>();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->figure, nullptr);
    Bone* firstAgain = again->figure->FindBone("bone01");
    Bone* middleAgain = again->figure->FindBone("bone02");
    ASSERT_TRUE(firstAgain && middleAgain && again->figure->FindBone("bone03"));
    NamedObjectCom* namedAgain = NamedObjectOf(firstAgain);
    ASSERT_NE(namedAgain, nullptr);
    EXPECT_EQ(namedAgain->skinningMode, SKINNING_PAINTED);
    EXPECT_NEAR(WeightOf(namedAgain, middleAgain), painted, 1e-3f * painted);
    EXPECT_GT(Tip(middleAgain).x, middleTip.x + 4.0f);
    FrontView({0, 15, 0}, 60.0f);
    Screenshot("anim-a10-reopened");
}

namespace {

// A two-bone figure, the first bone owning a cylinder that spans both.
constexpr const char* kArm = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      cylinder { name { "cylinder" } length { 70 } diameter { 8 } topdiameter { 8 } }
      bone { "lower"
        length { 30 }
        dof { "X" -180 0 180
          unlimited { }
        }
        dof { "Y" -180 0 180
          unlimited { }
        }
        dof { "Z" -180 0 180
          unlimited { }
        }
      }
    }
  }
}
)";

::testing::AssertionResult FltkAnimationEndToEnd::OpenArmWithWalk(const std::string& path)
{
    std::ofstream(path) << kArm;
    if (!OpenProjectFile(path.c_str())) return ::testing::AssertionFailure() << "cannot open " << path;
    Project* project = CurrentProject;
    auto* figure = static_cast<Figure*>(project->figures.Find("arm"));
    if (!figure) return ::testing::AssertionFailure() << "no figure \"arm\"";
    auto* walk = new Sequence("walk");
    walk->figureName = "arm";
    walk->SetFrameCount(40);
    if (!project->AddSequence(walk)) return ::testing::AssertionFailure() << "the sequence was not added";
    walk->SetFigure(figure);
    JointAngle* bend = walk->FindJointAngle("lower", 'Z');
    if (!bend || !bend->track) return ::testing::AssertionFailure() << "no joint angle of the lower bone";
    bend->track->SetKey(0, -40.0f, true);
    bend->track->SetKey(39, 60.0f, true);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FltkAnimationEndToEnd::OpenWalkingScene(const std::string& folder, EditScene** editor)
{
    if (auto opened = OpenArmWithWalk(folder + "/walk.vqm"); !opened) return opened;
    Project* project = CurrentProject;
    if (!MenuUntil("m", "s", [&] { return Editor<EditScene>() != nullptr; }))
        return ::testing::AssertionFailure() << "Mode > Scene";
    *editor = Editor<EditScene>();
    Scene* scene = (*editor)->scene;
    Camera* camera = scene ? AimCameraAtOrigin(scene) : nullptr;
    if (!camera) return ::testing::AssertionFailure() << "no scene or camera";
    EFigure* element = scene->AddFigureElement(static_cast<Figure*>(project->figures.Find("arm")));
    if (!element || !element->AddSequenceReference(static_cast<Sequence*>(project->sequences.Find("walk")), 0))
        return ::testing::AssertionFailure() << "the figure element and its sequence";
    scene->ResolveSequenceReferences(project);
    element->SetPositionKeyed(0, {-40, 0, 0});
    element->SetPositionKeyed(29, {40, 0, 0});
    auto* light = new Light();
    light->SetName("light01");
    light->position = {0, 100, 100};
    scene->AddElement(light);
    scene->NumberLights();
    scene->SetFrameCount(30);
    // The camera close enough for the figure to fill much of a small frame.
    camera->SetPositionKeyed(0, {0, 35, -110});
    (*editor)->SetScene(scene);
    scene->EvaluateAtFrame(0);
    return ::testing::AssertionSuccess();
}

// The keys (frame, value) of the bone's joint angles in the sequence, of
// every axis.
std::vector<std::pair<int32_t, float>> KeysOf(Sequence* sequence, const char* bone)
{
    std::vector<std::pair<int32_t, float>> keys;
    for (char axis : {'X', 'Y', 'Z'}) {
        JointAngle* angle = sequence->FindJointAngle(bone, axis);
        if (!angle || !angle->track) continue;
        int32_t frames[64];
        float values[64];
        const int32_t n = angle->track->GetFloatKeys(0, 64, frames, values);
        for (int32_t i = 0; i < n; i++) keys.push_back({frames[i], values[i]});
    }
    return keys;
}

// The value keyed at the frame on any axis, 0 without one.
float KeyAt(const std::vector<std::pair<int32_t, float>>& keys, int32_t frame)
{
    float value = 0.0f;
    for (auto [f, v] : keys)
        if (f == frame && std::fabs(v) > std::fabs(value)) value = v;
    return value;
}

}  // namespace

TEST_F(FltkAnimationEndToEnd, ASequenceKeyedOneWayAtTheStartAndTheOtherAtFrame29)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    FastSelect = false;
    const std::string path = MakeTempFolder() + "/arm.vqm";
    std::ofstream(path) << kArm;
    ASSERT_TRUE(OpenProjectFile(path.c_str()));

    // Mode > Sequence makes the figure's first sequence.
    ASSERT_TRUE(MenuUntil("m", "q", [&] { return Editor<EditSequence>() != nullptr; }));
    auto* editor = Editor<EditSequence>();
    Sequence* sequence = editor->sequence;
    ASSERT_NE(sequence, nullptr);
    ASSERT_NE(sequence->figure, nullptr);
    ASSERT_GE(sequence->frameCount, 30);
    Bone* lower = sequence->figure->FindBone("lower");
    ASSERT_NE(lower, nullptr);
    FrontView({0, 35, 0}, 160.0f);
    Screenshot("anim-b0-sequence");

    // Animate by its key, Rotate Bone from the tool column; a first press
    // on the lower bone selects it, a drag to the right turns it.
    ASSERT_TRUE(KeyUntil("shift+k", [&] { return editor->animate; }));
    ASSERT_TRUE(ToolUntil(CMD_TOOL_POSE_ROTATE_BONE, [&] { return editor->tool == SEQUENCE_TOOL_ROTATE_BONE; }));
    const Point3 lowerMiddle{0, 55, 0};
    ASSERT_TRUE(ClickUntil(lowerMiddle, [&] { return lower->selected; }));
    const int turn = 60;
    ASSERT_TRUE(DragUntil(lowerMiddle, turn, 0, "anim-b1-turning", [&] { return KeyAt(KeysOf(sequence, "lower"), 0) != 0; }));
    const float atStart = KeyAt(KeysOf(sequence, "lower"), 0);

    // The arrow keys to frame 29, and a drag the other way.
    ASSERT_TRUE(StepTo(29, [&] { return sequence->currentFrame; }));
    const Point3 lowerNow = [&] {
        Point3 base, tip;
        Bone::GetBasePosition(&base, lower);
        Bone::GetTipPosition(&tip, lower);
        return (base + tip) * 0.5f;
    }();
    ASSERT_TRUE(DragUntil(lowerNow, -turn, 0, "anim-b2-turning-back",
                          [&] { return KeyAt(KeysOf(sequence, "lower"), 29) != 0; }));
    const float atEnd = KeyAt(KeysOf(sequence, "lower"), 29);
    EXPECT_LT(atStart * atEnd, 0.0f) << atStart << " at frame 0, " << atEnd << " at frame 29";
    // Ctrl+Z takes the second turn back, Ctrl+Y brings it again.
    ASSERT_TRUE(KeyUntil("ctrl+z", [&] { return KeyAt(KeysOf(sequence, "lower"), 29) == 0; }));
    EXPECT_NEAR(KeyAt(KeysOf(sequence, "lower"), 0), atStart, 1e-4f);
    ASSERT_TRUE(KeyUntil("ctrl+y", [&] { return KeyAt(KeysOf(sequence, "lower"), 29) != 0; }));
    EXPECT_NEAR(KeyAt(KeysOf(sequence, "lower"), 29), atEnd, 1e-4f);

    // Ghosts on, played once through.
    ASSERT_TRUE(KeyUntil("shift+g", [] { return theSequenceSettings.showGhosts; }));
    Redraw();
    Screenshot("anim-b3-ghosts");
    int played = 0;
    editor->playFrameShown = [&](int32_t) { played++; };
    ASSERT_TRUE(KeyUntil("Return", [&] { return played > 0; }));
    PumpFor(15000, [] { return PlayerState == 0; });
    editor->playFrameShown = nullptr;
    EXPECT_GT(played, 10);

    // Ctrl+S writes the file the project came from; opened again it holds
    // both keys.
    ASSERT_TRUE(KeyUntil("ctrl+s", [&] { return !CurrentProject->modified; }));
    ASSERT_TRUE(Reopen(path, EDIT_SEQUENCE));
    auto* again = Editor<EditSequence>();
    ASSERT_TRUE(again && again->sequence);
    const auto keys = KeysOf(again->sequence, "lower");
    EXPECT_NEAR(KeyAt(keys, 0), atStart, 1e-3f);
    EXPECT_NEAR(KeyAt(keys, 29), atEnd, 1e-3f);
}

namespace {

EFigure* FigureElementOf(Scene* scene)
{
    EFigure* found = nullptr;
    Scene::ForEachElement(
        scene->root,
        [](Element* e, void* out, void*) {
            if (auto* f = dynamic_cast<EFigure*>(e); f && !*static_cast<EFigure**>(out)) *static_cast<EFigure**>(out) = f;
            return 0;
        },
        &found, nullptr);
    return found;
}

// The frames of the element's "position" keys.
std::vector<int32_t> PositionKeyFrames(Element* element)
{
    std::vector<int32_t> keyed;
    Controller* position = element ? element->FindController("position") : nullptr;
    if (!position || !position->track) return keyed;
    int32_t frames[64];
    Point3 values[64];
    const int32_t n = position->track->GetPointKeys(0, 64, frames, values);
    keyed.assign(frames, frames + n);
    return keyed;
}

bool Holds(const std::vector<int32_t>& frames, int32_t frame)
{
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
}

}  // namespace

TEST_F(FltkAnimationEndToEnd, ASceneOfTheWalkingFigureKeyedPlayedAndReopened)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    FastSelect = false;
    GridSnap = false;
    CoordinateSystem = COORDINATES_WORLD;
    // The figure with a sequence that bends its lower bone over 40 frames
    // (its keys mark the element's track row at frames 0 and 39).
    const std::string path = MakeTempFolder() + "/walk.vqm";
    ASSERT_TRUE(OpenArmWithWalk(path));

    // Mode > Scene; Build > Add Figure, Add Sequence (on the new element),
    // Add Light with its dialog confirmed by Enter.
    ASSERT_TRUE(MenuUntil("m", "s", [&] { return Editor<EditScene>() != nullptr; }));
    auto* editor = Editor<EditScene>();
    Scene* scene = editor->scene;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->GetActiveCamera(), nullptr);
    FrontView({0, 35, 0}, 300.0f);
    PickFirstFromLists();
    ASSERT_TRUE(MenuUntil("b", "f", [&] { return FigureElementOf(scene) != nullptr; }));
    EFigure* element = FigureElementOf(scene);
    ASSERT_TRUE(MenuUntil("b", "s", [&] { return !element->sequenceReferences.empty(); }));
    SetDialogResponder(nullptr);
    ASSERT_TRUE(UserDoes(PointerInViews() + "; xdotool key alt+b; " + WaitForPopupMenus() + "; sleep 0.2; " +
                             KeyWhilePopupMenuShows("l") + "; " + AnswerBox("Light Editor", "Return"),
                         [&] { return Scene::FindLight(scene->root, 0) != nullptr; }, 20000));
    Redraw();
    Screenshot("anim-c0-placed");

    const double column29 = DarkInTrackColumn(29);
    ASSERT_GE(column29, 0.0) << "ImageMagick's import or convert";

    // Animate on; Move from the tool column: the figure element dragged
    // right at frame 0, the arrow keys to frame 29, dragged left.
    ASSERT_TRUE(KeyUntil("shift+k", [&] { return editor->animate; }));
    const float perUnit = PixelsPerUnit();
    auto elementAt = [&] { return element->position + Point3{0, 20, 0}; };
    ASSERT_TRUE(ToolUntil(CMD_TOOL_SELECT, [&] { return editor->tool == SCENE_TOOL_SELECT; }));
    ASSERT_TRUE(ClickUntil(elementAt(), [&] { return element->IsSelected(); }));
    ASSERT_TRUE(ToolUntil(CMD_TOOL_MOVE, [&] { return editor->tool == SCENE_TOOL_MOVE; }));
    ASSERT_TRUE(DragUntil(elementAt(), static_cast<int>(40 * perUnit), 0, "anim-c1-moving",
                          [&] { return Holds(PositionKeyFrames(element), 0); }));
    ASSERT_TRUE(StepTo(29, [&] { return scene->currentFrame; }));
    ASSERT_TRUE(DragUntil(elementAt(), -static_cast<int>(80 * perUnit), 0, "anim-c2-moving",
                          [&] { return Holds(PositionKeyFrames(element), 29); }));
    const Point3 at29 = element->position;
    // Ctrl+Z takes the second move back, Ctrl+Y brings it again.
    ASSERT_TRUE(KeyUntil("ctrl+z", [&] { return !Holds(PositionKeyFrames(element), 29); }));
    EXPECT_TRUE(Holds(PositionKeyFrames(element), 0));
    ASSERT_TRUE(KeyUntil("ctrl+y", [&] { return Holds(PositionKeyFrames(element), 29); }));
    EXPECT_LT((element->position - at29).Length(), 1e-3f);
    Redraw();
    Screenshot("anim-c3-keyed");

    // The keypad's 1 (View > Camera): the pane looks through the scene's
    // camera; frames 0 and 29 differ there.
    ASSERT_TRUE(KeyUntil("KP_1", [] { return theGraphicsWindow->currentPane->GetViewType() == VIEW_CAMERA; }));
    Redraw();
    const std::vector<uint32_t> last = PanePixels();
    Screenshot("anim-c4-camera-29");
    ASSERT_TRUE(StepTo(0, [&] { return scene->currentFrame; })) << scene->currentFrame;
    const Point3 at0 = element->position;
    EXPECT_GT((at29 - at0).Length(), 20.0f);
    Redraw();
    const std::vector<uint32_t> first = PanePixels();
    Screenshot("anim-c5-camera-0");
    // The track window marks the new key at frame 29 and nothing between.
    EXPECT_GT(DarkInTrackColumn(29), column29) << "no key shown at frame 29";
    EXPECT_GT(Differing(first, last), 200) << "frames 0 and 29 look the same through the camera";

    // Played through.
    struct CountingHost : ScenePlaybackHost {
        void DrawViews(uint32_t targetTick) override
        {
            drawn++;
            ScenePlaybackHost::DrawViews(targetTick);
        }
        int drawn = 0;
    } host;
    editor->playbackHost = &host;
    ASSERT_TRUE(KeyUntil("Return", [&] { return host.drawn > 0; }));
    PumpFor(15000, [] { return PlayerState == 0; });
    editor->playbackHost = nullptr;
    EXPECT_GT(host.drawn, 10);

    // Saved, quit, opened again: the same scene.
    ASSERT_TRUE(KeyUntil("ctrl+s", [&] { return !CurrentProject->modified; }));
    ASSERT_TRUE(Reopen(path, EDIT_SCENE));
    auto* again = Editor<EditScene>();
    ASSERT_TRUE(again && again->scene);
    EFigure* elementAgain = FigureElementOf(again->scene);
    ASSERT_NE(elementAgain, nullptr);
    ASSERT_EQ(elementAgain->sequenceReferences.size(), 1u);
    EXPECT_EQ(elementAgain->sequenceReferences[0]->name, "walk");
    EXPECT_NE(Scene::FindLight(again->scene->root, 0), nullptr);
    EXPECT_NE(again->scene->GetActiveCamera(), nullptr);
    const std::vector<int32_t> keyed = PositionKeyFrames(elementAgain);
    EXPECT_TRUE(Holds(keyed, 0) && Holds(keyed, 29));
    again->scene->EvaluateAtFrame(29);
    EXPECT_LT((elementAgain->position - at29).Length(), 1e-3f);
    again->scene->EvaluateAtFrame(0);
    EXPECT_LT((elementAgain->position - at0).Length(), 1e-3f);
}

namespace {

// What the shell command prints, its last line ends cut off.
std::string OutputOf(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char answer[256] = {};
    const size_t got = fread(answer, 1, sizeof answer - 1, pipe);
    pclose(pipe);
    std::string text(answer, got);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

TEST_F(FltkAnimationEndToEnd, TheWalkingSceneRenderedToAMovieOfThirtyFrames)
{
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    InstallSceneEditorServices();  // the camera's views follow it, as in the program
    // The scene the tests above build through the menus and drags, at 24
    // frames a second.
    const std::string folder = MakeTempFolder();
    EditScene* editor = nullptr;
    ASSERT_TRUE(OpenWalkingScene(folder, &editor));
    CurrentProject->frameRate = 24;
    // The movie is rendered from the current pane: the keypad's 1 makes it
    // look through the camera.
    ASSERT_TRUE(KeyUntil("KP_1", [] { return theGraphicsWindow->currentPane->GetViewType() == VIEW_CAMERA; }));
    Redraw();
    Screenshot("anim-d0-camera");

    // Render > Render Movie; in its dialog an AVI file, all frames, 160 by
    // 120, the name typed; OK. Each field is typed by an xdotool of its own
    // ("type" takes every word after it).
    const std::string movie = folder + "/walk.avi";
    const std::string dialog = FindWindowWithCaption("Movie Parameters");
    ScriptedUser user(300, PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus(1) + "; " +
                               KeyWhilePopupMenuShows("m") + " && " + dialog + ClickOnControl("EditMovieSpec", 1062) +
                               " && " + dialog + ClickOnControl("EditMovieSpec", 1070) + " && " +
                               MovieSpecField(1000, "160") + " && " + MovieSpecField(1001, "120") + " && " +
                               MovieSpecField(1002, movie) + " && sleep 0.3 && " +
                               ScreenshotCommand("anim-d1-movie-dialog") + " && xdotool key Return && sleep 1 && " +
                               ScreenshotCommand("anim-d2-rendering"),
                      30000);
    PumpFor(50000, [&] {
        struct stat st;
        return user.Ran() && !editor->movie.rendering && ::stat(movie.c_str(), &st) == 0 &&
               theGraphicsWindow->currentEditor == editor;
    });
    user.Finish();
    PumpFor(300);
    Screenshot("anim-d3-rendered");
    ASSERT_FALSE(editor->movie.rendering);

    // ffprobe: 30 frames of 160 by 120 at the project's rate.
    EXPECT_EQ(OutputOf("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                       "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" + movie + "' 2>&1"),
              "160,120,24/1,30");
    // The figure is in the picture and has walked between the first frame
    // and the last: ffmpeg takes both out, ImageMagick compares them.
    const std::string first = folder + "/frame0.png", last = folder + "/frame29.png";
    for (auto [n, png] : {std::pair{0, first}, std::pair{29, last}})
        ASSERT_EQ(Shell("ffmpeg -v error -y -i '" + movie + "' -vf 'select=eq(n\\," + std::to_string(n) +
                        ")' -frames:v 1 '" + png + "'"),
                  0);
    // The sky, the floor's two greys and the figure's cylinder (a render
    // draws no bones and no markers of the light and camera).
    EXPECT_GE(std::atoi(OutputOf("convert '" + first + "' -format '%k' info:").c_str()), 4)
        << "the first frame is all one colour";
    const std::string differing = OutputOf("compare -metric AE '" + first + "' '" + last + "' null: 2>&1");
    EXPECT_GT(std::atof(differing.c_str()), 500.0) << "frames 0 and 29 alike: " << differing;
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR"))
        Shell("cp '" + first + "' '" + dir + "/anim-d4-movie-0.png'; cp '" + last + "' '" + dir + "/anim-d5-movie-29.png'");
}

namespace {

using Clock = std::chrono::steady_clock;

// The frame window's drawing during playback, watched: when each frame was
// swapped.
class SwapTimes : public ScenePlaybackHost {
public:
    void DrawViews(uint32_t targetTick) override
    {
        ScenePlaybackHost::DrawViews(targetTick);
        swapped.push_back(Clock::now());
    }
    std::vector<Clock::time_point> swapped;
};

}  // namespace

// The pace of playback of that scene at its frame rate, through the camera
// and in four views: the frames that come later than one interval behind
// their time are counted. A measurement, run on demand (a Release build
// says what a user gets), not in every run of the suite.
TEST_F(FltkAnimationEndToEnd, TheWalkingScenePlaysAtItsFrameRate)
{
    if (!std::getenv("KX_PLAYBACK_BENCH")) GTEST_SKIP() << "set KX_PLAYBACK_BENCH=1 to measure";
    ASSERT_TRUE(StartProgram());
    InstallAnimationDocuments();  // as main does
    InstallSceneEditorServices();
    EditScene* editor = nullptr;
    ASSERT_TRUE(OpenWalkingScene(MakeTempFolder(), &editor));
    Project* project = CurrentProject;
    project->limitPlayback = true;
    ASSERT_TRUE(KeyUntil("KP_1", [] { return theGraphicsWindow->currentPane->GetViewType() == VIEW_CAMERA; }));
    SwapTimes host;
    editor->playbackHost = &host;
    const double interval = 1000.0 / project->frameRate;
    for (const int layout : {-1, int(LAYOUT_FOUR)}) {
        if (layout >= 0) {
            theGraphicsWindow->SetViewLayout(layout);
            theFrame->RefreshLayout();
        }
        Redraw();
        for (int round = 0; round < 5; round++) {
            host.swapped.clear();
            editor->scene->SetCurrentFrame(0);
            plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_PLAY, 0);
            PumpFor(30000, [] { return PlayerState == 0; });
            ASSERT_FALSE(host.swapped.empty());
            int late = 0;
            double worst = 0;
            for (size_t n = 0; n < host.swapped.size(); n++) {
                const double behind =
                    std::chrono::duration<double, std::milli>(host.swapped[n] - host.swapped[0]).count() -
                    interval * double(n);
                worst = std::max(worst, behind);
                if (behind > interval) late++;
            }
            std::printf("walking scene, %s, %zu frames at %d/s: %d late, worst %.1f ms behind\n",
                        layout < 0 ? "camera pane" : "four views", host.swapped.size(), project->frameRate, late,
                        worst);
        }
    }
    editor->playbackHost = nullptr;
}
