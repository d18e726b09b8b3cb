/*
 * Checks the text, caption, owner and return value of the message boxes, which the headless
 * backend records instead of showing. Each test raises boxes, reads them back through Boxes(), and
 * where needed queues a reply with Answer() before the question is asked. Whether MakeFrame() has
 * run decides the caption and owner of a plain message.
 */
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "support/Headless.h"

namespace {

class Messages : public HeadlessTest {
protected:
    void MakeFrame()
    {
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        frame = std::make_unique<FrameWindow>(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
        // theFrame only borrows the pointer; the fixture's member owns the window object.
        theFrame = frame.get();
    }
    std::unique_ptr<FrameWindow> frame;
};

TEST_F(Messages, CaptionAndOwnerDependOnTheFrame)
{
    // Must run before MakeFrame(), as the first box is expected without an owner. The result is
    // the length of the formatted text: "12 items" has 8 characters.
    EXPECT_EQ(ShowMessagef("%d items", 12), 8);
    MakeFrame();
    ShowMessage("after");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");
    EXPECT_EQ(Boxes()[0].owner, nullptr);
    EXPECT_EQ(Boxes()[0].text, "12 items");
    EXPECT_EQ(Boxes()[1].caption, "Just so you'd know...");
    EXPECT_EQ(Boxes()[1].owner, frame->GetHwnd());
}

TEST_F(Messages, JoinedTextsAndQuestions)
{
    MakeFrame();
    ShowMessage4("a", "b", "c", "d");
    EXPECT_EQ(Boxes().back().text, "a\n\nb\n\nc\n\nd");
    EXPECT_TRUE(AskYesNo("Keep it?"));
    EXPECT_EQ(Boxes().back().text, "Keep it?");
    EXPECT_EQ(Boxes().back().caption, "Yes or No?");
    Answer(plat::IDNO);
    EXPECT_FALSE(AskYesNo("Keep it?", "It changed."));
    EXPECT_EQ(Boxes().back().text, "Keep it?\n\nIt changed.");

    struct Case {
        int answer, result;
    } cases[] = {{plat::IDYES, 1}, {plat::IDNO, 0}, {plat::IDCANCEL, 2}};
    for (const Case& c : cases) {
        Answer(c.answer);
        // The first text brings its own newline, so the parts are joined with nothing between
        // them, unlike AskYesNo above, which puts a blank line there.
        EXPECT_EQ(AskYesNoCancel("Save robot.vqm?\n", "It has changed."), c.result);
    }
    EXPECT_EQ(Boxes().back().text, "Save robot.vqm?\nIt has changed.");
    EXPECT_EQ(Boxes().back().caption, "Yes, No, or Cancel?");

    Answer(plat::IDCANCEL);
    // A queued answer serves one question: the first call gets Cancel (2), the second falls back
    // to OK (1).
    EXPECT_EQ(AskOKCancel("Go on?"), 2);
    EXPECT_EQ(AskOKCancel("Go on?"), 1);
    EXPECT_EQ(Boxes().back().caption, "If you want to...");
}

TEST_F(Messages, ConvertSequencesNamesTheOperationTwice)
{
    MakeFrame();
    AskConvertSequencesToKeys("Paste");
    EXPECT_EQ(Boxes().back().text,
              "Paste conflicts with one or more Sequences.\nDo you want to convert those Sequences into\nKeys and perform the Paste?");
}

} // namespace
