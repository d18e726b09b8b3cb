// The sequence editor in a frame built as start-up builds it, on one Front
// pane of 800 x 600 pixels (10 pixels a unit), editing "seq01", a 40-frame
// sequence of a figure of two bones under the root: "upper" along +Y from
// the origin and "lower" from its tip, each 10 long and turning about an
// unlimited Z axis.
#pragma once

#include "edit/base/AnimationEditorFixture.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/TrackVariable.h"
#include "edit/scene/EditScene.h"
#include "edit/sequence/EditSequence.h"

#include <vector>

class SequenceEditorTest : public AnimationEditorTest {
protected:
    void SetUp() override
    {
        AnimationEditorTest::SetUp();
        Keep(theGhostSettings);
        Keep(theSequenceSettings, SequenceEditorSettings{});
        project.limitPlayback = false;
        figure = new Figure("figure01");
        ASSERT_TRUE(project.AddFigure(figure));
        upper = AddBone(figure->root, "upper");
        lower = AddBone(upper, "lower");
        ShowProject();
        editor = graphics->sequenceEditor.get();
    }
    EditKx* Editor() const override { return editor; }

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
        ASSERT_NE(EnterMode(EDIT_SEQUENCE), nullptr);
        LookFront();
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
    int StepCount() const { return StepCountOf(sequence->undoList.get()); }
    std::string NewestStep() const { return NewestStepOf(sequence->undoList.get()); }
    bool Asked(const std::string& text)
    {
        for (const auto& box : Boxes())
            if (box.text.find(text) != std::string::npos) return true;
        return false;
    }

    EditSequence* editor = nullptr;
    Figure* figure = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
    Sequence* sequence = nullptr;
};
