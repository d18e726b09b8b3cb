// The property every project file keeps, however hostile: it is refused with
// a message that says why, or it opens (perhaps with a message of what was
// changed) and the file the program then saves reads back and saves to the
// same bytes. A table of scenes, figures, sequences and sound formats at and
// beyond their limits: frame counts, key frames and values, placements,
// names, many siblings and many keys.
#include "model/ProjectTestSupport.h"

#include "model/Project.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"

#include "ProjectFileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Named: batched with the other files of the folder, the helpers would meet
// theirs.
namespace hostileproperty {

const std::string kHeader = "header { version { \"1.01.1395\" } }\r\n";

std::string SceneText(const std::string& frames, const std::string& body = "")
{
    return "scene { \"s\" frames { " + frames + " }\r\n" + body + "}\r\n";
}

// A user channel of the scene holding the keys.
std::string KeyedScene(const std::string& keys, const std::string& frames = "100")
{
    return SceneText(frames, "  controller { \"wind\" user { } type { \"float\" } track {\r\n" + keys + "  } }\r\n");
}

std::string FloatKey(const std::string& frame, const std::string& value = "1")
{
    return "    floatkey { " + frame + " " + value + " 10 10 \"S\" }\r\n";
}

// The figure "walker" and its sequence "walk" of the given frames, keyed at
// its first and last frame.
std::string Walker(const std::string& frames = "40", const std::string& lastKey = "39")
{
    return "figure { \"walker\" bone { \"hips\" bone { \"spine\" } }\r\n"
           "  ikchain { \"leg\" start { \"hips\" } end { \"spine\" } } }\r\n"
           "sequence { \"walk\" figure { \"walker\" } frames { " +
           frames + " }\r\n  jointangle { \"spine\" \"X\" track {\r\n" + FloatKey("0") + FloatKey(lastKey, "3") +
           "  } }\r\n}\r\n";
}

// The walker placed on a figure element by the namedsequence chunks given.
std::string Placed(const std::string& placements, const std::string& frames = "1000000")
{
    return Walker() + SceneText(frames, "  figureelement { \"hero\" \"walker\" " + placements + " }\r\n");
}

std::string SoundSpec(const std::string& channels, const std::string& bits, const std::string& rate)
{
    return "environment { soundspec { channels { " + channels + " } bitspersample { " + bits + " } samplerate { " +
           rate + " } } }\r\n" + SceneText("30");
}

std::string Repeated(int count, const std::function<std::string(int)>& item)
{
    std::string text;
    for (int i = 0; i < count; i++) text += item(i);
    return text;
}

struct HostileProject {
    const char* name;
    std::function<std::string()> text;
};

class HostileProjectProperty : public ProjectFolderTest {
protected:
    void Check(const HostileProject& c)
    {
        SCOPED_TRACE(c.name);
        const size_t mark = Boxes().size();
        Project* read = ReadText(kHeader + c.text());
        if (!read) {
            // Refused: and the user was told why.
            ASSERT_GT(Boxes().size(), mark);
            EXPECT_NE(Boxes().back().text, "");
            return;
        }
        ASSERT_TRUE(WriteProjectFile(read, Path("first.vqm").c_str(), true));
        CloseProject(read);
        const std::string first = ReadWhole(Path("first.vqm"));
        Project* again = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(again, nullptr) << "what the program saved does not read back";
        ASSERT_TRUE(WriteProjectFile(again, Path("second.vqm").c_str(), true));
        CloseProject(again);
        EXPECT_EQ(ReadWhole(Path("second.vqm")), first);
    }
};

TEST_F(HostileProjectProperty, HostileProjectsAreRefusedWithAMessageOrSaveAFileThatReadsBackTheSame)
{
    const HostileProject cases[] = {
        // Frame counts.
        {"scene of 2^31-1 frames", [] { return SceneText("2147483647", "  null { \"n\" }\r\n"); }},
        {"scene of 10^11 frames", [] { return SceneText("99999999999"); }},
        {"scene of 10^30 frames", [] { return SceneText("1000000000000000000000000000000"); }},
        {"scene of 2^32+1 frames", [] { return SceneText("4294967297"); }},
        {"scene of 10^6 frames", [] { return SceneText("1000000", "  null { \"n\" }\r\n"); }},
        {"scene of 0 frames", [] { return SceneText("0"); }},
        {"scene of -5 frames", [] { return SceneText("-5"); }},
        {"sequence of 2*10^9 frames", [] { return Walker("2000000000"); }},
        {"sequence of 0 frames", [] { return Walker("0"); }},
        {"sequence of -1 frames", [] { return Walker("-1"); }},
        // Key frames and values.
        {"key at the last key frame", [] { return KeyedScene(FloatKey("999999"), "1000000"); }},
        {"key past the last key frame", [] { return KeyedScene(FloatKey("1000000")); }},
        {"key at frame -1", [] { return KeyedScene(FloatKey("-1")); }},
        {"key at frame 2^32", [] { return KeyedScene(FloatKey("4294967296")); }},
        {"keys at the first and last key frames", [] { return KeyedScene(FloatKey("0") + FloatKey("999999")); }},
        {"key values at the float limits",
         [] { return KeyedScene(FloatKey("0", "3.4e38") + FloatKey("1", "-3.4e38") + FloatKey("2", "1e39") +
                                FloatKey("3", "1e-46")); }},
        {"joint angle key at the last key frame", [] { return Walker("1000000", "999999"); }},
        {"joint angle key past the sequence's frames", [] { return Walker("10", "39"); }},
        // Placements.
        {"placement at frame 0", [] { return Placed("namedsequence { \"walk\" 0 }"); }},
        {"placement at -0", [] { return Placed("namedsequence { \"walk\" -0 }"); }},
        {"placement at the last key frame", [] { return Placed("namedsequence { \"walk\" 999999 }"); }},
        {"placement running past the last key frame", [] { return Placed("namedsequence { \"walk\" 999970 }"); }},
        {"placement past the last key frame", [] { return Placed("namedsequence { \"walk\" 1000000 }"); }},
        {"placement at -1", [] { return Placed("namedsequence { \"walk\" -1 }"); }},
        {"placement at -2147483600", [] { return Placed("namedsequence { \"walk\" -2147483600 }"); }},
        {"placement at 2^31-1", [] { return Placed("namedsequence { \"walk\" 2147483647 }"); }},
        {"placement at 10^11", [] { return Placed("namedsequence { \"walk\" 99999999999 }"); }},
        {"placement in a short scene", [] { return Placed("namedsequence { \"walk\" 500 }", "30"); }},
        {"overlapping placements",
         [] {
             return Placed("namedsequence { \"walk\" 10 } namedsequence { \"walk\" 0 } "
                           "namedsequence { \"walk\" 20 }");
         }},
        {"placement of a missing sequence", [] { return Placed("namedsequence { \"gone\" 5 }"); }},
        // Names and references.
        {"bones of one name, a chain to a missing bone",
         [] { return "figure { \"f\" bone { \"a\" bone { \"a\" bone { \"a\" } } bone { } bone { \"bone01\" } }\r\n"
                     "  ikchain { \"c\" start { \"a\" } end { \"nobody\" } } }\r\n"; }},
        {"elements of one name and unnamed ones",
         [] { return SceneText("30", "  null { } null { \"target01\" } null { \"n\" null { \"n\" } } null { \"7\" }\r\n"
                                 "  null { \"7\" } camera { } camera { \"camera01\" } light { }\r\n"
                                 "  null { \"world\" }\r\n"); }},
        {"a sequence and a figure element of a missing figure",
         [] { return "sequence { \"walk\" figure { \"nobody\" } }\r\n" +
                     SceneText("30", "  figureelement { \"ghost\" \"nobody\" namedsequence { \"walk\" 3 } }\r\n"); }},
        // Sound formats, at and beyond what the writer and the player take.
        {"sound format of CD", [] { return SoundSpec("2", "16", "44100"); }},
        {"sound format of 8 bits mono", [] { return SoundSpec("1", "8", "8000"); }},
        {"sound format of a negative rate", [] { return SoundSpec("2", "16", "-44100"); }},
        {"sound format of rate 2^31-1", [] { return SoundSpec("2", "16", "2147483647"); }},
        {"sound format of rate 0", [] { return SoundSpec("2", "16", "0"); }},
        {"sound format of 24 bits", [] { return SoundSpec("2", "24", "44100"); }},
        {"sound format of 32 bits", [] { return SoundSpec("2", "32", "44100"); }},
        {"sound format of 0 channels", [] { return SoundSpec("0", "16", "44100"); }},
        {"sound format of 8 channels", [] { return SoundSpec("8", "16", "44100"); }},
    };
    for (const HostileProject& c : cases) Check(c);
}

// The large ones: many siblings and many keys, read, cloned and saved in time
// that grows with the file. A suite of their own, so that a slow one is seen
// as such.
class HostileProjectPropertyLarge : public HostileProjectProperty {};

TEST_F(HostileProjectPropertyLarge, LargeHostileProjectsAreRefusedWithAMessageOrSaveAFileThatReadsBackTheSame)
{
    constexpr int kMany = 100000;
    const HostileProject cases[] = {
        {"10^5 sibling nulls", [] { return SceneText("30", Repeated(kMany, [](int) { return "  null { }\r\n"; })); }},
        {"10^5 sibling nulls of one name",
         [] { return SceneText("30", Repeated(kMany, [](int) { return "  null { \"n\" }\r\n"; })); }},
        {"10^5 keys on one channel",
         [] { return KeyedScene(Repeated(kMany, [](int i) { return FloatKey(std::to_string(i)); }), "100000"); }},
        {"figure element of 10^5 sibling bones",
         [] { return "figure { \"f\" bone { \"root\"\r\n" +
                     Repeated(kMany, [](int i) { return "  bone { \"b" + std::to_string(i) + "\" }\r\n"; }) +
                     "} }\r\n" + SceneText("30", "  figureelement { \"e\" \"f\" }\r\n"); }},
    };
    for (const HostileProject& c : cases) Check(c);
}

}  // namespace hostileproperty
