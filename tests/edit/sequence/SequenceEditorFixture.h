// The sequence editor in a frame built as start-up builds it, on one Front
// pane of 800 x 600 pixels (10 pixels a unit), editing "seq01", a 40-frame
// sequence of a figure of two bones under the root: "upper" along +Y from
// the origin and "lower" from its tip, each 10 long and turning about an
// unlimited Z axis.
#pragma once

#include "app/ShellFixture.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/tracks/TrackVariable.h"
#include "app/WinEvent.h"
#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Input.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SequenceEditorTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedCoordinates = CoordinateSystem;
        savedDisplay = FigureDisplay;
        savedBones = SavedShowBones;
        savedIK = SavedShowIKControls;
        savedGhosts = theGhostSettings;
        savedSettings = theSequenceSettings;
        FastSelect = false;
        AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
        FigureDisplay = FigureDisplayState{};
        SavedShowBones = true;
        SavedShowIKControls = false;
        theSequenceSettings = SequenceEditorSettings{};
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
        project.limitPlayback = false;

        figure = new Figure("figure01");
        ASSERT_TRUE(project.AddFigure(figure));
        upper = AddBone(figure->root, "upper");
        lower = AddBone(upper, "lower");
        graphics->SetProject(&project);
        editor = graphics->sequenceEditor.get();
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
    }
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        SetPlayerState(0);
        if (theFrame && theGraphicsWindow) graphics->SetProject(nullptr);
        CoordinateSystem = savedCoordinates;
        FigureDisplay = savedDisplay;
        SavedShowBones = savedBones;
        SavedShowIKControls = savedIK;
        theGhostSettings = savedGhosts;
        theSequenceSettings = savedSettings;
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
        if (madeGlobalData) FreeGlobalData();
    }

    Bone* AddBone(Bone* parent, const char* name)
    {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(10.0f);
        JointDOF z;
        z.enabled = true;
        z.unlimited = true;
        b->SetJointDOFZ(z);
        Bone::UpdateMatrices(figure->root, Float4x4{});
        return b;
    }
    // "seq01" of the figure, added and opened in the sequence editor.
    void OpenSequence()
    {
        sequence = new Sequence("seq01");
        sequence->figureName = "figure01";
        sequence->SetFrameCount(40);
        sequence->undoList = std::make_unique<UndoList>();
        sequence->undoEnabled = true;
        ASSERT_TRUE(project.AddSequence(sequence));
        sequence->SetFigure(figure);
        project.currentSequence = sequence;
        frame->SetEditMode(EDIT_SEQUENCE, true);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
        ASSERT_EQ(editor->sequence, sequence);
    }
    TrackVariable* Track(Bone* bone) { return sequence->FindJointAngle(bone->GetName(), 'Z')->track.get(); }
    void Key(Bone* bone, int32_t at, float value) { Track(bone)->SetKey(at, value, true); }
    std::vector<int32_t> KeyFrames(Bone* bone)
    {
        TrackVariable* t = Track(bone);
        const int32_t n = t->CountKeys();
        std::vector<int32_t> frames(size_t(n) + 1);
        std::vector<float> values(size_t(n) + 1);
        frames.resize(size_t(t->GetFloatKeys(0, 1 << 30, frames.data(), values.data())));
        return frames;
    }
    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event{};
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return editor->HandleCommand(&event, pane);
    }
    int StepCount() const
    {
        int n = 0;
        UndoList* list = sequence->undoList.get();
        for (UndoObj* u = list ? list->head : nullptr; u; u = u->next)
            if (u->IsCheckpoint() && !static_cast<UndoCheckpoint*>(u)->name.empty()) n++;
        return n;
    }
    std::string NewestStep() const
    {
        UndoObj* current = sequence->undoList ? sequence->undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        return static_cast<UndoCheckpoint*>(current)->name;
    }
    bool Asked(const std::string& text)
    {
        for (const auto& box : Boxes())
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }

    int32_t savedCoordinates = 0;
    FigureDisplayState savedDisplay;
    bool savedBones = true, savedIK = false;
    GhostSettings savedGhosts;
    SequenceEditorSettings savedSettings;
    bool madeGlobalData = false;
    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    EditSequence* editor = nullptr;
    ViewPane* pane = nullptr;
    Pick3DGDI picker;
    RecordingDrawer screen;
    Project project;
    Figure* figure = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
    Sequence* sequence = nullptr;
};
