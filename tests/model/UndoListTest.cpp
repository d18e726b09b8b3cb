/*
 * Drives an undo list through whole operations and checks its linked chain, byte total, status
 * text and the calls its records receive. Each test opens an operation, adds records and closes
 * it, which appends a checkpoint bearing the operation's name. Undo then walks back from the
 * current position to the previous checkpoint, and redo walks forward to the next. Records write
 * every call and their own destruction into one log shared through the fixture, so order and
 * lifetime are compared as plain strings.
 */
#include "app/AppState.h"
#include "model/UndoList.h"

#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "support/Headless.h"
#include "support/StatusFrame.h"

#include <string>
#include <vector>

namespace {

// A record that logs its calls ("u1", "r2") and its destruction.
struct LoggedRecord : UndoObj {
    // The size belongs to the base class, so it is assigned in the body rather than in the
    // initialiser list.
    LoggedRecord(std::vector<std::string>* log, int id, int32_t bytes) : log(log), id(id) { size = bytes; }
    ~LoggedRecord() override { log->push_back("~" + std::to_string(id)); }
    int32_t Undo(Project*) override
    {
        log->push_back("u" + std::to_string(id));
        return 1;
    }
    int32_t Redo(Project*) override
    {
        log->push_back("r" + std::to_string(id));
        return 1;
    }
    std::vector<std::string>* log;
    int id;
};

class Undo : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = InstallFrameWithStatusLine();
    }
    void TearDown() override
    {
        // The settings are global, so the buffer size one test lowers would otherwise carry over
        // into the next.
        theSettings = AppSettings{};
        HeadlessTest::TearDown();
    }

    bool Add(int id, int32_t bytes = 10) { return list.Add(std::make_unique<LoggedRecord>(&log, id, bytes)); }
    // One whole operation of one record per size.
    void Operation(const char* name, std::vector<std::pair<int, int32_t>> records)
    {
        list.Begin(name);
        for (auto [id, bytes] : records) Add(id, bytes);
        list.End();
    }
    // The chain from the head: record ids, or the checkpoint's name in brackets.
    std::vector<std::string> Chain() const
    {
        std::vector<std::string> out;
        for (UndoObj* r = list.head; r; r = r->next) {
            // The static cast in the other branch relies on tests adding nothing but LoggedRecord;
            // another record type here would be read wrongly.
            if (auto* c = dynamic_cast<UndoCheckpoint*>(r))
                out.push_back("[" + c->name + "]");
            else
                out.push_back(std::to_string(static_cast<LoggedRecord*>(r)->id));
            if (r->next) {
                // Every comparison of the chain thus checks the back links too. The head's own
                // back link is not covered here.
                EXPECT_EQ(r->next->previous, r);
            }
        }
        return out;
    }
    StatusWindow& Status() { return *frame->GetStatusWindow(); }

    std::unique_ptr<FrameWindow> frame;
    // Must stay declared before the list: members are destroyed in reverse order, and the list's
    // records still write to this log as they die.
    std::vector<std::string> log;
    UndoList list;
};

TEST_F(Undo, ANewListHasNothingToUndoOrRedo)
{
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]"}));
    EXPECT_EQ(list.current, list.head);
    EXPECT_FALSE(list.Undo(nullptr));
    // The head checkpoint has an empty name, so only the verb and its space remain.
    EXPECT_EQ(list.GetStatusText(), "Undo ");
    EXPECT_FALSE(list.Redo(nullptr));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(list.total, 0);
}

TEST_F(Undo, AnOperationUndoesNewestFirstAndRedoesOldestFirst)
{
    list.Begin("Move");
    EXPECT_TRUE(list.open);
    EXPECT_TRUE(Add(1));   // right after the head: Begin added no checkpoint
    EXPECT_FALSE(Add(2));
    EXPECT_TRUE(list.End());
    EXPECT_FALSE(list.open);
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "1", "2", "[Move]"}));
    EXPECT_EQ(list.total, 20);

    Status().rightText = "old";
    EXPECT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"u2", "u1"}));
    EXPECT_EQ(list.current, list.head);
    EXPECT_EQ(Status().leftText, "Undo Move");
    EXPECT_EQ(Status().rightText, "");
    EXPECT_GT(frame->statusRedraws, 0);
    EXPECT_FALSE(list.Undo(nullptr));

    log.clear();
    EXPECT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"r1", "r2"}));
    // Three steps from the head pass records 1 and 2 and reach the Move checkpoint, where redo
    // stops.
    EXPECT_EQ(list.current, list.head->next->next->next);
    EXPECT_EQ(Status().leftText, "Redo Move");
    EXPECT_EQ(list.GetStatusText(), "Redo Move");
    EXPECT_FALSE(list.Redo(nullptr));
    EXPECT_TRUE(Boxes().empty());

    // The closing checkpoint of Move opens the next operation.
    Operation("Turn", {{3, 5}});
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "1", "2", "[Move]", "3", "[Turn]"}));
    // 10 + 10 from Move plus 5 from Turn; checkpoints add nothing.
    EXPECT_EQ(list.total, 25);
    log.clear();
    EXPECT_TRUE(list.Undo(nullptr));
    EXPECT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"u3", "u2", "u1"}));
}

TEST_F(Undo, RecordingAfterAnUndoDropsTheRedoTail)
{
    Operation("Move", {{1, 10}, {2, 10}});
    list.Undo(nullptr);
    log.clear();
    Operation("Scale", {{3, 7}});
    // The log was cleared after the undo, so it holds just the destruction of the abandoned
    // records, oldest first.
    EXPECT_EQ(log, (std::vector<std::string>{"~1", "~2"}));
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "3", "[Scale]"}));
    EXPECT_EQ(list.total, 7);

    list.Undo(nullptr);
    log.clear();
    list.DiscardRedo();
    EXPECT_EQ(log, (std::vector<std::string>{"~3"}));
    EXPECT_EQ(list.total, 0);
}

TEST_F(Undo, AnEmptyOperationRecordsNothing)
{
    list.Begin("Nothing");
    EXPECT_FALSE(list.End());
    EXPECT_FALSE(list.open);
    EXPECT_TRUE(list.pendingName.empty());
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]"}));

    // A record added outside an operation gets an opening checkpoint before
    // the next operation.
    Add(1);
    // The chain ends in record 1, not in a checkpoint, so an unnamed one is put in to keep undo of
    // Paint from running on into record 1.
    Operation("Paint", {{2, 1}});
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "1", "[]", "2", "[Paint]"}));
}

TEST_F(Undo, TheOldestWholeOperationsAreDroppedPastTheBufferSize)
{
    theSettings.undoBufferSize = 1;
    Operation("A", {{1, 600000}});
    Operation("B", {{2, 600000}});
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "1", "[A]", "2", "[B]"}));
    EXPECT_EQ(list.total, 1200000);

    Operation("C", {{3, 600000}});
    // The three operations come to 1800000; dropping A leaves 1200000. A's closing checkpoint
    // stays and becomes the new head, so the chain still starts with a checkpoint.
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[A]", "2", "[B]", "3", "[C]"}));
    EXPECT_EQ(list.head->previous, nullptr);
    EXPECT_EQ(list.total, 1200000);
    EXPECT_EQ(log, (std::vector<std::string>{"~1"}));

    // Undo still stops at the new head.
    EXPECT_TRUE(list.Undo(nullptr));
    EXPECT_TRUE(list.Undo(nullptr));
    EXPECT_FALSE(list.Undo(nullptr));
    // The failed third undo still updates the status line, with the name of the head it stands on.
    // The undo before it had reverted B.
    EXPECT_EQ(Status().leftText, "Undo A");

    // One operation larger than the buffer stays whole.
    UndoList big;
    big.Begin("Huge");
    for (int i = 0; i < 3; i++) big.Add(std::make_unique<LoggedRecord>(&log, 10 + i, 700000));
    big.End();
    EXPECT_EQ(big.total, 2100000);
    // The first record is still there, so trimming never cuts into a single operation: 3 * 700000
    // = 2100000 is kept.
    EXPECT_EQ(big.head->next->size, 700000);
}

TEST_F(Undo, RedoOverAnOperationThatWasNeverClosedAddsAFinalCheckpoint)
{
    list.Begin("Drag");
    Add(1);
    Add(2);
    EXPECT_TRUE(list.Undo(nullptr));
    // No checkpoint carries this name yet; it comes from the Begin call that is still open.
    EXPECT_EQ(list.GetStatusText(), "Undo Drag");
    EXPECT_EQ(list.current, list.head);
    log.clear();

    EXPECT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"r1", "r2"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Adding final checkpoint in Undo list");
    EXPECT_EQ(Boxes()[0].caption, "Just so you'd know...");
    // Redo ran off the end of the chain without meeting a checkpoint, so it appends one for the
    // current position to rest on, and tells the user in a message box.
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]", "1", "2", "[***Final***]"}));
    EXPECT_EQ(list.current->next, nullptr);
    EXPECT_TRUE(list.current->IsCheckpoint());
}

TEST_F(Undo, ClearKeepsTheHeadAndLongNamesAreCutToTheStatusLine)
{
    Operation(std::string(300, 'x').c_str(), {{1, 4}, {2, 4}});
    list.Undo(nullptr);
    // The limit of 127 characters includes the verb: "Undo " takes 5 and leaves 122 for the name.
    EXPECT_EQ(list.GetStatusText(), "Undo " + std::string(122, 'x'));
    EXPECT_EQ(Status().leftText.size(), 127u);

    list.Clear();
    EXPECT_EQ(Chain(), (std::vector<std::string>{"[]"}));
    EXPECT_EQ(list.current, list.head);
    EXPECT_EQ(list.total, 0);

    // Without a status window the text is still kept.
    theFrame = nullptr;
    Operation("Cut", {{3, 1}});
    list.Undo(nullptr);
    EXPECT_EQ(list.GetStatusText(), "Undo Cut");
}

TEST(UndoRecords, BaseAndCheckpointAnswers)
{
    UndoObj plain;
    UndoCheckpoint checkpoint("Move");
    EXPECT_STREQ(plain.GetName(), "UndoObj");
    EXPECT_STREQ(checkpoint.GetName(), "Checkpoint");
    EXPECT_FALSE(plain.IsCheckpoint());
    EXPECT_TRUE(checkpoint.IsCheckpoint());
    EXPECT_EQ(plain.Undo(nullptr), 1);
    EXPECT_EQ(checkpoint.Redo(nullptr), 1);
    // A zero size keeps checkpoints out of the list's byte total.
    EXPECT_EQ(checkpoint.size, 0);
    EXPECT_EQ(FreeUndoChain(nullptr), 0);
}

}  // namespace
