/*
 * Exercises the low-level writing and reading calls under the project file format: chunks, quoted
 * strings, script text and points go out through the writer, and the reader must give back equal
 * values. The captured text of a `TestWrite` feeds a `TestRead`, from memory or from a file. The
 * calls take no reader or writer argument; they work on shared current state, so each begin needs
 * its matching end or finish before the next. The last test covers how a finished or abandoned
 * write treats the file on disk.
 */
#include "ProjectFileTestSupport.h"
#include "foundation/FormatNumber.h"
#include "projectfile/ProjectKeywords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every byte value, over and over, to the given length.
std::string AllBytes(size_t length, unsigned seed)
{
    std::string text;
    // 7 shares no factor with 256, so any 256 characters in a row hold each byte value once, NUL,
    // quote and backslash included. Seed 3 gives 3, 10, 17 and so on.
    for (size_t i = 0; i < length; i++) text += static_cast<char>((i * 7 + seed) & 0xFF);
    return text;
}

// Characters of every width, with digits after short escapes.
std::u16string AllWideCharacters(size_t length)
{
    std::u16string text;
    const char16_t samples[] = {u'a', u'7', 0x00E9, u'0', 0x4E2D, u'"', u'\\', 0x0009, u'9', 0xFFFF, 0x0100, 0};
    // Step 5 over 12 samples visits them all before repeating: indexes 0, 5, 10, 3, 8, 1. That
    // puts '0', '9' and '7' right behind 0x0100, where digits could be mistaken for part of an
    // escape.
    for (size_t i = 0; i < length; i++) text += samples[(i * 5) % (sizeof samples / sizeof samples[0])];
    return text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string MakeFolder()
{
    const char* root = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer; on failure the
    // result is an empty string, which the caller must check.
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/kestrix-pfile-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

} // namespace

// What the writer writes the reader takes back byte for byte, whatever the
// length: the scanner alone keeps only 255 characters of a string.
TEST(ProjectFileRoundTrip, StringsOfAnyLength)
{
    // 254, 255 and 256 straddle the scanner's own limit.
    const size_t lengths[] = {0, 1, 254, 255, 256, 1000, 2047, 4096, 20000};
    TestWrite w;
    OpenChunk(KW_OBJECT);
    for (size_t length : lengths) {
        OpenChunk(KW_NAME);
        WriteSeparator();
        WriteQuotedString(std::string_view(AllBytes(length, static_cast<unsigned>(length))));
        CloseChunk();
        OpenChunk(KW_STRING);
        WriteSeparator();
        WriteQuotedWideString(AllWideCharacters(length));
        CloseChunk();
    }
    // Script lines far longer than a line of the file, of every byte a text
    // line can hold.
    std::string bytes = AllBytes(5000, 3);
    // The script is passed as a C string, which a NUL would cut short, and a stray CR or LF would
    // break the line.
    for (char& c : bytes)
        if (c == '\r' || c == '\n' || c == 0) c = ' ';
    std::string script = std::string(3000, 'x') + "\r\n\r\n" + std::string(70, '"') + "\r\n" + bytes + "\r\n";
    WriteScriptText(script.c_str());
    CloseChunkOnNewLine();
    EndLine();
    std::string file = w.Text();

    for (bool fromFile : {false, true}) {
        TestRead r(file, fromFile);
        ASSERT_EQ(LookupKeyword(), KW_OBJECT);
        AdvanceToken();
        size_t narrow = 0, wide = 0;
        std::string text;
        bool read = ReadChunkBody([&](int32_t keyword) {
            AdvanceToken();
            if (keyword == KW_NAME) {
                std::string value;
                // A failed read leaves the counter behind, so the totals checked after the body
                // expose it as well.
                if (!ReadStringValue(&value)) return true;
                EXPECT_EQ(value, AllBytes(lengths[narrow], static_cast<unsigned>(lengths[narrow])))
                    << lengths[narrow] << (fromFile ? " file" : " text");
                narrow++;
            } else if (keyword == KW_STRING) {
                std::u16string value;
                if (!ReadWideStringValue(&value)) return true;
                EXPECT_TRUE(value == AllWideCharacters(lengths[wide])) << lengths[wide] << (fromFile ? " file" : " text");
                wide++;
            } else if (keyword == KW_SCRIPT) {
                // ReadTextLines starts at the chunk's "{".
                ReadTextLines(&text);
            }
            return true;
        });
        EXPECT_TRUE(read);
        EXPECT_EQ(r.Errors(), 0);
        EXPECT_EQ(narrow, std::size(lengths));
        EXPECT_EQ(wide, std::size(lengths));
        EXPECT_TRUE(text == script) << text.size() << " " << script.size();
    }
}

// The string of an input that cannot be read again is refused rather than cut.
TEST(ProjectFileRoundTrip, LongStringOfAPipeFailsTheRead)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string text = "{ \"" + std::string(300, 'a') + "\" }";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the write end closed, the scanner meets the end of input after the 306 bytes instead of
    // blocking for more.
    close(fds[1]);
    {
        GPScan scanner(fds[0]);
        BeginProjectRead(&scanner);
        std::string value;
        EXPECT_FALSE(ReadStringValue(&value));
        EXPECT_EQ(ProjectReader.errorCount, 1);
        EndProjectRead();
    }
    close(fds[0]);
}

TEST(ProjectFileRoundTrip, NumbersComeBackWithinTheirPrecision)
{
    const float values[] = {0.0f, 1.0f, -1.0f, 0.5f, 0.00005f, -0.123456f, 3.14159265f, 123456.0f, -9876543.0f,
                            1e-3f, 2.5e20f, -7.25e-2f};
    TestWrite w;
    for (float v : values) {
        WritePoint3(v, -v, v * 0.5f);
        WriteSeparator();
    }
    EndLine();
    TestRead r(w.Text());
    for (float v : values) {
        Point3 p;
        ASSERT_TRUE(ReadPoint(&p)) << v;
        for (auto [got, want] : {std::pair{p.x, v}, {p.y, -v}, {p.z, v * 0.5f}}) {
            // For 0.00005 the halved z, 0.000025, must come back as exactly zero, while x must
            // stay within about 0.00001 of its value, which zero would miss.
            if (std::fabs(want) < 0.000045f) EXPECT_EQ(got, 0.0f) << want;
            else EXPECT_NEAR(got, want, std::fabs(want) * 1e-4 + 1e-5) << want;
        }
    }
    // Nothing may remain, so each point consumed exactly its own tokens.
    EXPECT_EQ(r.Kind(), GPScan::EOF_SY);
}

TEST(ProjectFileOutput, ReplacesTheFileOnlyWhenComplete)
{
    std::string folder = MakeFolder();
    ASSERT_FALSE(folder.empty());
    std::string path = folder + "/work.vqm";
    std::ofstream(path) << "old";
    // An explicit mode, independent of the umask, shows below whether the replacement takes over
    // the old file's permissions.
    chmod(path.c_str(), 0640);

    // An abandoned write leaves the old file and no trace of the new one.
    ASSERT_TRUE(BeginProjectFile(path.c_str()));
    OpenChunk(KW_OBJECT);
    CloseChunk();
    EXPECT_FALSE(FinishProjectFile(false));
    EXPECT_EQ(ReadFile(path), "old");

    ASSERT_TRUE(BeginProjectFile(path.c_str()));
    EXPECT_EQ(ReadFile(path), "old");  // still there while the new file is written
    OpenChunk(KW_OBJECT);
    CloseChunk();
    EXPECT_TRUE(FinishProjectFile(true));
    EXPECT_EQ(ReadFile(path), "object { }\r\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Saving through a link updates the file it names.
    std::string link = folder + "/link.vqm";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(BeginProjectFile(link.c_str()));
    OpenChunk(KW_SCENE);
    CloseChunk();
    EXPECT_TRUE(FinishProjectFile(true));
    EXPECT_EQ(ReadFile(path), "scene { }\r\n");
    struct stat lst;
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    // lstat examines the link itself; a save that replaced the link would leave a regular file
    // here.
    EXPECT_TRUE(S_ISLNK(lst.st_mode));

    // Nothing is made where nothing can be.
    EXPECT_FALSE(BeginProjectFile((folder + "/missing/work.vqm").c_str()));
    EXPECT_FALSE(BeginProjectFile(nullptr));
    // With both begins refused no write is open, so even a finish that asks to keep the result
    // reports failure.
    EXPECT_FALSE(FinishProjectFile(true));

    unlink(link.c_str());
    unlink(path.c_str());
    // rmdir succeeds only on an empty folder, hence the two unlinks first.
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "no temporary file may be left";
}
