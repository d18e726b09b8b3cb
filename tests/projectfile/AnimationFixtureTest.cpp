// tests/data/animation.vqm: the figure of every kind of bone content, a
// sequence of it and a scene of every element and controller kind, built in
// code and written by our writer, with a chunk of a keyword no version knows
// between the sequence and the scene. The benchmark, the fuzz seeds and the
// run in the program under Xvfb read it too.
#include "AnimationProjects.h"
#include "ProjectFileTestSupport.h"

#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using namespace animfixture;

namespace {

const char* const kUnknownChunk = "gadget { future { 1 2 3 } \"}{\" }\r\n";

std::string FixturePath() { return std::string(KX_TEST_DATA_DIR) + "/animation.vqm"; }

// Every document of the project, dumped.
std::string DumpDocuments(Project* p)
{
    std::string out;
    for (auto* f = static_cast<Figure*>(p->figures.first); f; f = static_cast<Figure*>(f->next)) out += Dump(f);
    for (auto* q = static_cast<Sequence*>(p->sequences.first); q; q = static_cast<Sequence*>(q->next)) out += Dump(q);
    for (auto* s = static_cast<Scene*>(p->scenes.first); s; s = static_cast<Scene*>(s->next)) out += Dump(s);
    return out;
}

class AnimationFixtureTest : public ProjectFolderTest {
protected:
    std::string Save(Project* p, const char* name)
    {
        EXPECT_TRUE(WriteProjectFile(p, Path(name).c_str(), false));
        return ReadWhole(Path(name));
    }
};

// Built, saved with the unknown chunk put in, read: the same documents;
// saved again: the bytes of the fixture, which saves to itself.
TEST_F(AnimationFixtureTest, FixtureIsTheBuiltProjectAsWrittenAndSavesToItself)
{
    Project* built = MakeFigureProject();
    AddStage(built);
    ASSERT_EQ(built->figures.Count(), 1);
    const std::string expected = DumpDocuments(built);
    std::string first = Save(built, "built.vqm");
    CloseProject(built);
    const size_t scene = first.find("\r\nscene {");
    ASSERT_NE(scene, std::string::npos);
    first.insert(scene + 2, kUnknownChunk);

    Project* read = ReadText(first);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(DumpDocuments(read), expected);
    EXPECT_EQ(read->keptChunks.size(), 1u);
    const std::string saved = Save(read, "saved.vqm");
    CloseProject(read);
    // The unknown chunk stands where it stood: after the sequence, before the scene.
    EXPECT_LT(saved.find("\r\nsequence {"), saved.find(kUnknownChunk));
    EXPECT_EQ(saved.find(kUnknownChunk) + std::string(kUnknownChunk).size(), saved.find("scene {"));

    if (std::getenv("KX_WRITE_FIXTURES")) WriteWhole(FixturePath(), saved);
    const std::string fixture = ReadWhole(FixturePath());
    EXPECT_TRUE(fixture == saved) << "tests/data/animation.vqm is out of date (KX_WRITE_FIXTURES=1)";

    Project* again = ReadProjectFile(FixturePath().c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(DumpDocuments(again), expected);
    EXPECT_TRUE(Save(again, "again.vqm") == fixture);
    CloseProject(again);
    for (const auto& box : Boxes()) ADD_FAILURE() << box.caption << ": " << box.text;
}

// Keys in the plain form are read straight from the bytes, in runs: chunks
// of a newer version between them or inside one are kept where the token
// reader keeps them, and the project saves to the same bytes.
TEST_F(AnimationFixtureTest, ChunksAmongPlainKeysAreKeptAsTheTokenReaderKeepsThem)
{
    std::string file = ReadWhole(FixturePath());
    // Keys without their mode letter are told apart by their count.
    const std::string keys = "(80 60 23.333) \"S\" }\r\n";
    for (int n = 0; n < 2; n++) {
        ASSERT_NE(file.find(keys), std::string::npos);
        file.replace(file.find(keys), keys.size(), "(80 60 23.333) }\r\n        futurekey { 7 }\r\n");
    }
    const std::string turn = "qkey { 24 (0 0.60000 0 0.80000) \"S\"";
    ASSERT_NE(file.find(turn), std::string::npos);
    file.insert(file.find(turn) + turn.size(), " spin { 2 }");
    auto openAndSave = [&](const std::string& text, const char* name) {
        Project* p = ReadText(text);
        EXPECT_NE(p, nullptr);
        if (!p) return std::string();
        EXPECT_EQ(p->keptSubChunks.size(), 3u);
        const std::string saved = Save(p, name);
        CloseProject(p);
        return saved;
    };
    const std::string plain = openAndSave(file, "plain.vqm");
    EXPECT_NE(plain.find("futurekey { 7 }"), std::string::npos);
    EXPECT_NE(plain.find("spin { 2 }"), std::string::npos);
    EXPECT_EQ(plain, openAndSave(CommentedKeys(file, 1), "tokens.vqm"));
    EXPECT_EQ(plain, openAndSave(CommentedKeys(file, 2), "mixed.vqm"));
}

// The fixture cut short reads as a clean refusal or a project: cut on both
// sides of every chunk's opening and closing brace, where a reader moves from
// one record to the next, and at a stride in between. (The fuzzer reads the
// same file cut and changed everywhere.)
TEST_F(AnimationFixtureTest, FixtureCutAtChunkBoundariesReadsCleanly)
{
    const std::string whole = ReadWhole(FixturePath());
    ASSERT_FALSE(whole.empty());
    std::set<size_t> cuts;
    for (size_t at = 0; at < whole.size(); at += 31) cuts.insert(at);
    for (size_t at = 0; at < whole.size(); at++) {
        if (whole[at] != '{' && whole[at] != '}') continue;
        cuts.insert(at);
        cuts.insert(at + 1);
    }
    TextureWarningsEnabled = false;
    const int32_t traces = TraceFlags;
    TraceFlags = 0;
    for (size_t cut : cuts) {
        Project* p = ReadText(whole.substr(0, cut));
        if (p) CloseProject(p);
        plat::Headless().Reset();
    }
    TraceFlags = traces;
}

} // namespace
