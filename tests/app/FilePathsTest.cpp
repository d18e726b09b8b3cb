/*
 * Checks how files are chosen, read, written and listed, using real files in a temporary folder
 * and a headless picker that answers from a queue. A test queues its answer before it calls the
 * picking code, then inspects the record of what was shown; with nothing queued the picker acts as
 * cancelled. Failures are told apart by return value and by the message boxes that were raised, so
 * the tests also check when no box appears. The last test runs without the fixture, as wildcard
 * matching touches no files.
 */
#include "app/AppState.h"
#include "app/FilePaths.h"
#include "app/FileTypeList.h"
#include "app/FrameWindow.h"
#include "support/Headless.h"

#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

class FilePaths : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override
    {
        // With an error code remove_all reports failure without throwing, so the base TearDown
        // below still runs.
        std::error_code ec;
        fs::remove_all(folder, ec);
        HeadlessTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = folder + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    plat::HeadlessBackend& Pickers() { return plat::Headless(); }

    std::string folder;
};

// The handler is a plain function with no object to record into, so the call is noted in a global.
// It is never reset, so the check that it was not called has to come before the call that sets it.
bool firstCalled = false;
bool FirstHandler(const char*, Project*, Object*, ScriptObject*, int32_t, int32_t)
{
    firstCalled = true;
    return true;
}

// A handler that is a member function, called on the target given with its entry; it writes down
// the arguments it received.
struct Exporter : FileTypeTarget {
    bool Export(const char* path, Project*, Object*, ScriptObject*, int32_t index, int32_t zero)
    {
        seen = std::string(path) + " " + std::to_string(index) + " " + std::to_string(zero);
        return true;
    }
    std::string seen;
};

TEST_F(FilePaths, TypeListBuildsItsFilterAndCallsTheChosenTypesHandler)
{
    Exporter exporter;
    FileTypeList list;
    // Add returns the type's number, counted from 1 as filterIndex is. The entry can be given as a
    // raw pointer or a unique_ptr, and the test deletes neither.
    EXPECT_EQ(list.Add(new FileTypeEntry("Kestrix script", ".vqs", FirstHandler)), 1);
    auto text = std::make_unique<FileTypeEntry>("Text or Kestrix script", ".txt", &Exporter::Export, &exporter);
    text->AddExtension(".vqs");
    EXPECT_EQ(list.Add(std::move(text)), 2);
    EXPECT_EQ(list.Add(new FileTypeEntry("Any", ".*", nullptr)), 3);
    // Each type gives a label and a pattern part: extensions are joined by commas in the label and
    // by semicolons in the pattern.
    EXPECT_EQ(list.filter,
              "Kestrix script (*.vqs)|*.vqs|Text or Kestrix script (*.txt,*.vqs)|*.txt;*.vqs|Any (*.*)|*.*");
    EXPECT_FALSE(list.CallHandler("x", nullptr, nullptr, nullptr, 0)) << "no type chosen yet";

    list.filterIndex = 2;
    // The second argument is the filter the user leaves chosen, which PickFile stores in
    // filterIndex for CallHandler to use.
    Pickers().QueuePick("/work/Models/ROBOT.OBJ", 2);
    ASSERT_TRUE(list.PickFile(PICK_SAVE, "/work", "Export"));
    const plat::FilePickRecord& shown = Pickers().shownPickers.back();
    EXPECT_EQ(shown.mode, plat::PickMode::Save);
    EXPECT_EQ(shown.filter, list.filter);
    EXPECT_EQ(shown.filterIndex, 2);
    EXPECT_EQ(shown.title, "Export");
    EXPECT_EQ(list.path, "/work/Models/ROBOT.OBJ");
    EXPECT_EQ(list.folder, "/work/Models/");
    EXPECT_EQ(list.name, "ROBOT");
    // The extension loses its dot and becomes lower case, while path, folder and name keep the
    // case they were picked with.
    EXPECT_EQ(list.extension, "obj");
    EXPECT_TRUE(list.CallHandler(list.path.c_str(), nullptr, nullptr, nullptr, 7));
    // The 7 is passed on from CallHandler's last argument; the final 0 is added by CallHandler
    // itself.
    EXPECT_EQ(exporter.seen, "/work/Models/ROBOT.OBJ 7 0");
    EXPECT_FALSE(firstCalled);

    // Picking with filter 1 moves the choice from the second type to the first, so the next call
    // reaches FirstHandler and not the exporter.
    Pickers().QueuePick("/work/a.vqs", 1);
    ASSERT_TRUE(list.PickFile(PICK_OPEN, nullptr, nullptr));
    EXPECT_EQ(Pickers().shownPickers.back().title, "Pick a File:");
    EXPECT_TRUE(list.CallHandler("a", nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(firstCalled);
    list.filterIndex = 3; // an entry without a handler
    EXPECT_FALSE(list.CallHandler("a", nullptr, nullptr, nullptr, 0));
    // One past the last of the three entries: an index out of range is refused like a missing
    // handler.
    list.filterIndex = 4;
    EXPECT_FALSE(list.CallHandler("a", nullptr, nullptr, nullptr, 0));

    // Cancelling forgets the last choice.
    EXPECT_FALSE(list.PickFile(PICK_OPEN, nullptr, nullptr));
    // The queue was empty, so the picker counted as cancelled, and the parts left from /work/a.vqs
    // are cleared.
    EXPECT_EQ(list.path, "");
    EXPECT_EQ(list.extension, "");
}

TEST_F(FilePaths, PickerModesTitlesAndDefaultExtension)
{
    int32_t index = 0;
    Pickers().QueuePick("/work/robot");
    // Saving adds the default extension to a name without one; robot.obj below already has one and
    // keeps it, and opening never adds it.
    EXPECT_EQ(PickFile("Kestrix (*.vqm)|*.vqm", "vqm", PICK_SAVE, &index, "/work", nullptr), "/work/robot.vqm");
    Pickers().QueuePick("/work/robot.obj");
    EXPECT_EQ(PickFile(nullptr, "vqm", PICK_SAVE, nullptr, nullptr, "Save"), "/work/robot.obj");
    EXPECT_EQ(Pickers().shownPickers.back().filter, "Any (*.*)|*.*");
    Pickers().QueuePick("/work/robot");
    EXPECT_EQ(PickFile(nullptr, "vqm", PICK_OPEN, nullptr, nullptr, nullptr), "/work/robot");

    plat::RegisterClass("Kestrix", plat::DefWindowProc);
    FrameWindow frame(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
    // The folder picker is tried with a main frame in place. It is a local of this test, so
    // theFrame must be null again before it goes out of scope.
    theFrame = &frame;
    Pickers().QueuePick("/work/models");
    EXPECT_EQ(PickFile(nullptr, nullptr, PICK_FOLDER, &index, "/ignored", "Title"), "/work/models");
    EXPECT_EQ(Pickers().shownPickers.back().mode, plat::PickMode::Folder);
    // The folder mode uses its own title, whatever the caller passes.
    EXPECT_EQ(Pickers().shownPickers.back().title, "Pick a Directory:");
    theFrame = nullptr;

    const size_t shown = Pickers().shownPickers.size();
    EXPECT_EQ(PickFile(nullptr, nullptr, 3, nullptr, nullptr, nullptr), "");
    EXPECT_EQ(Pickers().shownPickers.size(), shown) << "an unknown mode shows nothing";
    EXPECT_EQ(PickFile(nullptr, nullptr, PICK_OPEN, nullptr, nullptr, nullptr), "") << "cancelled";
}

TEST_F(FilePaths, ReadWholeFileKindsAndSizes)
{
    std::string data;
    // The length is given because the text has a zero byte inside; without it the string would end
    // after "ab" and hold 2 bytes, not 6.
    const std::string bytes("ab\0cd\n", 6);
    EXPECT_EQ(ReadWholeFile(Write("a.vqs", bytes).c_str(), &data), 6);
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(data.c_str()[6], '\0');
    // An empty file gives 0, a successful read, which callers must keep apart from the -2 for a
    // missing file, a folder or a device.
    EXPECT_EQ(ReadWholeFile(Write("empty", "").c_str(), &data), 0);
    EXPECT_EQ(ReadWholeFile((folder + "/missing").c_str(), &data), -2);
    EXPECT_EQ(ReadWholeFile(folder.c_str(), &data), -2);
    EXPECT_EQ(ReadWholeFile("/dev/null", &data), -2);
    // Reading raises no message; telling the user is left to the caller.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FilePaths, WriteWholeFileReplacesTheFileOnlyWhenEveryByteWasWritten)
{
    const std::string path = Write("edit.vqs", "original script\n");
    // The new text is 8 bytes against the 16 of the old one, so any old bytes left behind would
    // show in the comparison.
    EXPECT_EQ(WriteWholeFile(path.c_str(), "print 1\n"), 8);
    EXPECT_EQ(Contents(path), "print 1\n");
    // A target that cannot be written at all gives -1 and no message, unlike the -2 with a message
    // for a write that fails part way.
    EXPECT_EQ(WriteWholeFile((folder + "/no/such/folder.vqs").c_str(), "x"), -1);
    EXPECT_EQ(WriteWholeFile(folder.c_str(), "x"), -1);
    EXPECT_TRUE(Boxes().empty());

    // A full disk, stood in for by the file-size limit: the write fails part
    // way and the old file stays whole.
    const std::string big(64 * 1024, 'x');
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again. 65536 bytes cannot fit
    // under 4096. Crossing the limit also raises SIGXFSZ, whose default action ends the process,
    // so reaching the -2 depends on that signal not being left at its default.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = WriteWholeFile(path.c_str(), big);
    // The limit goes back before anything is checked, since it holds for every file the process
    // writes and a failed ASSERT would return with it still in force.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, -2);
    const std::string after = Contents(path);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not up to 64 KiB of text.
    EXPECT_TRUE(after == "print 1\n") << "the old file now holds " << after.size() << " bytes";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Error writing file\n\n" + path);
    int files = 0;
    // Each test of is_regular_file adds 1 or 0; only edit.vqs should be left.
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "the temporary file is gone";
}

TEST_F(FilePaths, ModelFilesAndSubfolders)
{
    // A folder path past a thousand characters and more names than a thousand.
    std::string deep = folder;
    while (deep.size() < 1200) deep += "/" + std::string(100, 'f');
    // Each step adds 101 characters, so the path is long while every single name stays within the
    // file system's limit.
    fs::create_directories(deep);
    for (int i = 0; i < 1100; i++) std::ofstream(deep + "/m" + std::to_string(1000 + i) + ".3ds");
    std::ofstream(deep + "/UPPER.3DS");
    std::ofstream(deep + "/other.obj");
    // A folder whose name fits the pattern must not be counted as a model file.
    fs::create_directory(deep + "/folder.3ds");
    std::vector<std::string> names;
    // The 1100 numbered files and UPPER.3DS, found in spite of its case.
    EXPECT_EQ(ListModelFiles(deep.c_str(), &names), 1101);
    ASSERT_EQ(names.size(), 1101u);
    // The names are sorted by character code, where capitals come before small letters, so
    // UPPER.3DS precedes m1000.3ds.
    EXPECT_EQ(names.front(), "UPPER.3DS");
    EXPECT_EQ(names[1], "m1000.3ds");
    EXPECT_EQ(names.back(), "m2099.3ds");
    EXPECT_TRUE(Boxes().empty());

    // The models lie deeper down and are not searched for. The names of the previous call are
    // cleared. A missing folder gives 0 as well, and only the message tells the two apart.
    EXPECT_EQ(ListModelFiles(folder.c_str(), &names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ListModelFiles((folder + "/missing").c_str(), &names), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Bad directory name specified");

    for (const char* sub : {"Textures", "textures.old", "maps", "tex"}) fs::create_directory(folder + "/" + sub);
    // This name fits tex* but is a file, so it must not appear among the three folders.
    std::ofstream(folder + "/texture_file");
    SubfolderList list;
    list.folder = folder;
    list.pattern = "tex*";
    EXPECT_EQ(ListSubfolders(&list), 3);
    std::vector<std::string> found;
    for (const SubfolderEntry& e : list.entries) {
        found.push_back(e.name);
        EXPECT_TRUE(e.flag);
    }
    // Sorted here so that the check does not depend on the order in which the folders are listed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Textures", "tex", "textures.old"}));
    list.pattern = "*";
    EXPECT_EQ(ListSubfolders(&list), 5); // the deep folder's first step too
    list.folder = folder + "/missing";
    EXPECT_EQ(ListSubfolders(&list), 0);
}

TEST(Wildcards, MatchInAnyCase)
{
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"robot.3ds", "*.3ds", true}, {"ROBOT.3DS", "*.3ds", true}, {"robot.3ds.bak", "*.3ds", false},
        {".3ds", "*.3ds", true},      {"a.b.3ds", "*.3ds", true},   {"tex1", "tex?", true},
        {"tex", "tex?", false},       {"anything", "*", true},      {"", "*", true},
        {"abcabd", "*abd", true},     {"ab", "a*b*c", false},
    };
    // In "abcabd" against "*abd" the first "ab" is followed by c, so the star has to take in more
    // and try again from the second "ab". "a*b*c" fails on "ab" because its c is left over.
    for (const Case& c : cases) EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

} // namespace
