// The sequence's properties dialog run headless by a script of the user's
// actions: what it refuses, what it clamps, and what OK and Cancel leave in
// the sequence.
#include "DialogScriptFixture.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDocuments.h"
#include "dialogs/DocumentDialogs.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using plat::DialogAction;

class SequenceDocumentDialog : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        InstallAnimationDocuments();
        walker = new Figure("walker");
        ASSERT_TRUE(project.AddFigure(walker));
        runner = new Figure("runner");
        ASSERT_TRUE(project.AddFigure(runner));
        sequence = new Sequence("walk");
        ASSERT_TRUE(project.AddSequence(sequence));
        sequence->figureName = "walker";
        sequence->SetFigure(walker);
        sequence->SetFrameCount(40);
        sequence->SetCurrentFrame(7);
    }
    Project project;
    Figure* walker = nullptr;
    Figure* runner = nullptr;
    Sequence* sequence = nullptr;
};

TEST_F(SequenceDocumentDialog, OkRefusesAMissingFigureAndBadNumbersThenClampsAndApplies)
{
    Script({DialogAction::TypeText(1001, "nobody"), DialogAction::PressButton(1),
            DialogAction::TypeText(1001, "runner"), DialogAction::TypeText(1002, "x"), DialogAction::PressButton(1),
            DialogAction::TypeText(1002, "0"), DialogAction::TypeText(1003, "y"), DialogAction::PressButton(1),
            DialogAction::TypeText(1133, "run"), DialogAction::TypeText(1002, "25"),
            DialogAction::TypeText(1003, "90"), DialogAction::PressButton(1)});
    std::string name;
    std::optional<std::string> folder;
    EXPECT_EQ(RunSequenceDialog(&project, sequence, &name, &folder), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Opened(1001), "walker");
    EXPECT_EQ(Opened(1002), "40");
    EXPECT_EQ(Opened(1003), "7");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"No such Figure", "Sequence length: bad value", "Current frame: bad value"}));
    EXPECT_EQ(name, "run");
    EXPECT_FALSE(folder.has_value());
    EXPECT_EQ(sequence->figure, runner);
    EXPECT_EQ(sequence->figureName, "runner");
    EXPECT_EQ(sequence->frameCount, 25);
    // A frame beyond the length is held to the sequence's last frame.
    EXPECT_EQ(sequence->currentFrame, 24);
    EXPECT_STREQ(sequence->GetName(), "walk");  // the caller renames
}

TEST_F(SequenceDocumentDialog, ALengthOfZeroBecomesOneAndCancelChangesNothing)
{
    Script({DialogAction::TypeText(1001, "runner"), DialogAction::TypeText(1002, "5"), DialogAction::PressButton(2)});
    std::string name;
    std::optional<std::string> folder;
    EXPECT_EQ(RunSequenceDialog(&project, sequence, &name, &folder), DIALOG_CANCEL);
    EXPECT_EQ(sequence->figure, walker);
    EXPECT_EQ(sequence->frameCount, 40);
    EXPECT_EQ(sequence->currentFrame, 7);

    Script({DialogAction::TypeText(1002, "0"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSequenceDialog(&project, sequence, &name, &folder), DIALOG_OK);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(sequence->frameCount, 1);
    EXPECT_EQ(sequence->currentFrame, 0);
    EXPECT_EQ(sequence->figure, walker);
}

// A name another sequence has is refused; the current frame is held to the
// last frame in the field too, so that it shows what the sequence stores.
TEST_F(SequenceDocumentDialog, ATakenNameIsRefusedAndTheFieldShowsTheLastFrame)
{
    ASSERT_TRUE(project.AddSequence(new Sequence("run")));
    Script({DialogAction::TypeText(1133, "run"), DialogAction::PressButton(1), DialogAction::TypeText(1133, "walk"),
            DialogAction::TypeText(1002, "10"), DialogAction::TypeText(1003, "99"), DialogAction::PressButton(1)});
    std::string name;
    std::optional<std::string> folder;
    EXPECT_EQ(RunSequenceDialog(&project, sequence, &name, &folder), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Sequence name already taken"});
    EXPECT_EQ(Closed(1003), "9");
    EXPECT_EQ(sequence->currentFrame, 9);
    EXPECT_TRUE(name.empty());
}
