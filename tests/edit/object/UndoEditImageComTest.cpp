/*
 * Checks that the undo record of an image component brings back its size and file name. A record
 * is built from the component before an edit and completed with CaptureAfter; Undo and Redo then
 * write the stored values back into that component. A file name is stored only if the edit changed
 * it, so otherwise both leave the current name alone.
 */
#include "model/UndoEditImageCom.h"

#include "model/ImageCom.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

namespace {

using ImageRecord = ComponentTest;

TEST_F(ImageRecord, SizeAndFileComeBack)
{
    struct Case {
        const char* before;
        const char* after;
        bool fileChanged;
    };
    // A first file counts as a change from none, so loading it is undone too.
    const Case cases[] = {{"a.png", "b.png", true}, {"", "b.png", true}, {"a.png", "a.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        ImageCom image;
        image.SetImageFileName(c.before);
        UndoEditImageCom record(&image);
        image.width = 40.0f;
        image.height = 30.0f;
        image.SetImageFileName(c.after);
        record.CaptureAfter(&image);
        EXPECT_EQ(record.fileChanged, c.fileChanged);
        EXPECT_EQ(record.fileBefore.has_value(), c.fileChanged);
        EXPECT_TRUE(record.Changed());

        // Rebuilt before the undo, so that the rebuild flag expected below is not simply left over
        // from the recorded edit.
        image.RebuildIfNeeded();
        // A later, unrecorded file change survives an undo that has no file.
        if (!c.fileChanged) image.SetImageFileName("later.png");
        record.Undo(nullptr);
        // The size the component had when the record was built, before the edit made it 40 by 30.
        EXPECT_EQ(image.width, 100.0f);
        EXPECT_EQ(image.height, 75.0f);
        EXPECT_EQ(image.rebuild, 1);
        EXPECT_EQ(image.fileName, c.fileChanged ? c.before : "later.png");

        record.Redo(nullptr);
        EXPECT_EQ(image.width, 40.0f);
        EXPECT_EQ(image.height, 30.0f);
        EXPECT_EQ(image.fileName, c.fileChanged ? c.after : "later.png");
    }
}

TEST_F(ImageRecord, NothingChangedNothingToUndo)
{
    ImageCom image;
    UndoEditImageCom record(&image);
    record.CaptureAfter(&image);
    EXPECT_FALSE(record.Changed());
    EXPECT_STREQ(record.GetName(), "Edit ImageCom");
    EXPECT_EQ(record.size, 176);
}

} // namespace
