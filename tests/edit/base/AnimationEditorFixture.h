// What the figure, sequence and scene editors' fixtures share: a frame built
// as start-up builds it with the animation documents installed, a graphics
// window of 800 x 600 pixels, recording screen and pick drawers, the
// program-wide settings these editors change put back after each test, and
// commands, pointer scripts and undo steps as the tests use them.
#pragma once

#include "app/ShellFixture.h"

#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/WinEvent.h"
#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/base/AnimationEditor.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Input.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Milliseconds for playback's pacing that move only when something sleeps
// or a test moves them; with soundFollows the silent sound player's clock
// moves along.
class ManualClock : public PacingClock {
public:
    explicit ManualClock(uint32_t start) : now(start) {}
    uint32_t Tick() override { return now; }
    void Sleep(uint32_t ms) override
    {
        now += ms;
        slept.push_back(ms);
        if (soundFollows) plat::Headless().sound.Advance(static_cast<int32_t>(ms));
    }
    uint32_t now;
    std::vector<uint32_t> slept;
    bool soundFollows = false;
};

// The frame commands that lengthen a scene or a sequence, with the answer
// each one's question takes (0: it asks none).
struct LengtheningCommand {
    const char* what;
    int32_t command;
    int answer;
};
inline const LengtheningCommand kLengtheningCommands[] = {{"insert", CMD_FRAMES_INSERT, 0},
                                                         {"insert selected, grow", CMD_FRAMES_INSERT_SELECTED, plat::IDYES},
                                                         {"paste, extend", CMD_EDIT_PASTE, plat::IDYES}};

class AnimationEditorTest : public ShellTest {
protected:
    // World coordinates, every axis on, the display settings as at start,
    // the player stopped; the frame built and the project not yet shown.
    void SetUp() override
    {
        ShellTest::SetUp();
        Keep(GridSnap, false);
        Keep(GridSpacing, 1.0f);
        Keep(FastSelect, false);
        Keep(CoordinateSystem, int32_t{COORDINATES_WORLD});
        Keep(AxisEnabledX, true);
        Keep(AxisEnabledY, true);
        Keep(AxisEnabledZ, true);
        Keep(FigureDisplay, FigureDisplayState{});
        Keep(SavedShowBones, true);
        Keep(SavedShowIKControls, false);
        Keep(JointResetUsesDefaultAngles, false);
        Keep(ScenePlaybackRunning, false);
        Keep(PlayerState, 0);
        if (!theGlobalData) {
            CreateGlobalData();
            madeGlobalData = true;
        }
        Build(1000, 800);
        frame = theFrame;
        graphics = theGraphicsWindow;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        theDrawers.openGLDrawing = true;
        SetDrawerRole(ROLE_SCREEN);
        InstallAnimationDocuments();
    }
    // Every kept setting gets its value back, the last kept first.
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        if (theFrame && theGraphicsWindow) {
            if (EditKx* shown = Editor()) shown->refreshTarget = nullptr;
            graphics->SetProject(nullptr);
        }
        for (auto restore = restores.rbegin(); restore != restores.rend(); ++restore) (*restore)();
        restores.clear();
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
        if (madeGlobalData) FreeGlobalData();
    }
    // The program-wide setting gets its present value back when the test
    // ends; the second form sets it for the test.
    template <class T>
    void Keep(T& setting)
    {
        restores.push_back([&setting, value = setting] { setting = value; });
    }
    template <class T>
    void Keep(T& setting, const T& value)
    {
        Keep(setting);
        setting = value;
    }

    // The editor under test (null before the derived fixture chose it).
    virtual EditKx* Editor() const = 0;

    // The project shown in the graphics window of 800 x 600 pixels.
    void ShowProject()
    {
        graphics->SetProject(&project);
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
    }
    // The editor of the mode current on one pane; the pane, or null.
    ViewPane* EnterMode(int32_t editMode)
    {
        frame->SetEditMode(editMode, true);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        return pane;
    }
    // The pane looks at the origin from the front, 10 pixels a unit with the
    // origin in its middle.
    void LookFront()
    {
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
    }

    // Sends a command to the editor as the frame would.
    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event{};
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return Editor()->HandleCommand(&event, pane);
    }
    // The graphics-window pixel of a world point, rounded.
    std::pair<int, int> Pixel(const Point3& p) const
    {
        float out[3] = {};
        pane->WorldToScreen(p, out);
        return {static_cast<int>(std::lround(out[0])), static_cast<int>(std::lround(out[1]))};
    }
    // Mouse messages queued on the graphics window for a tool's drag loop.
    void Post(uint32_t message, int x, int y, uintptr_t buttons = plat::MK_LBUTTON)
    {
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | buttons,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves in four steps by (dx, dy) from the press, released at the end
    // (or outside the pane).
    void Script(int x, int y, int dx, int dy, bool releaseOutside = false)
    {
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : x + dx, y + (releaseOutside ? 0 : dy));
    }
    // Moves through the points, released at the last.
    void Path(std::initializer_list<std::pair<int, int>> points)
    {
        std::pair<int, int> last;
        for (const auto& p : points) {
            Post(plat::WM_MOUSEMOVE, p.first, p.second);
            last = p;
        }
        Post(plat::WM_LBUTTONUP, last.first, last.second);
    }

    // The newest step of a history: its name, "(none)" at the history's
    // start, "(open)" while a step is being recorded.
    static std::string NewestStepOf(const UndoList* list)
    {
        UndoObj* current = list ? list->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    // A file's bytes; empty when it cannot be read.
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The named steps of a history.
    static int StepCountOf(const UndoList* list)
    {
        int n = 0;
        for (UndoObj* u = list ? list->head : nullptr; u; u = u->next)
            if (u->IsCheckpoint() && !static_cast<UndoCheckpoint*>(u)->name.empty()) n++;
        return n;
    }

    std::vector<std::function<void()>> restores;
    bool madeGlobalData = false;
    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    ViewPane* pane = nullptr;
    Pick3DGDI picker;
    RecordingDrawer screen;
    Project project;
};
