// The layers and texgen chunks that documents and components share, and the
// limit on a project's description.
#include "ProjectFileTestSupport.h"
#include "foundation/LayerTable.h"
#include "model/ProjectTestSupport.h"
#include "mesh/TexGen.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectKeywords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Feeds short texts to the readers of layers and texgen chunks and compares the tables, generators
// and error counts that come out, then writes changed values and reads the written text back. The
// read and write calls take no stream: they work on whatever the live TestRead or TestWrite has
// set up, so that object has to exist before the call. A chunk reader starts on the opening brace,
// so text that begins with the chunk's keyword needs one AdvanceToken first. The last test sends a
// long description through a real file on disk.
std::unique_ptr<LayerTable> ReadLayersText(const char* text, int32_t* errors)
{
    TestRead r(text);
    std::unique_ptr<LayerTable> table{ReadLayers()};
    *errors = r.Errors();
    return table;
}

TEST(SharedChunks, LayersRead)
{
    int32_t errors = 0;
    // Ten visible values: the first eight count. A default of 9 is no layer.
    auto table = ReadLayersText("{ visible { 1 0 1 1 1 1 1 0 0 0 } locked { 0 0 0 1 } default { 9 } }", &errors);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(errors, 0);
    // Value n of the list sets bit n: 1 0 1 1 1 1 1 0 gives 1+4+8+16+32+64 = 125, or 0x7D. The
    // fourth locked value likewise sets bit 3, 0x08.
    EXPECT_EQ(table->visibleMask, 0x7D);
    EXPECT_FALSE(table->IsVisible(1));
    EXPECT_TRUE(table->IsLocked(3));
    EXPECT_EQ(table->lockedMask, 0x08);
    EXPECT_EQ(table->defaultLayer, 0);
    table = ReadLayersText("{ default { 4 } }", &errors);
    EXPECT_EQ(table->defaultLayer, 4);

    // A minus sign ends the value list where "}" is required.
    table = ReadLayersText("{ visible { 1 -1 } }", &errors);
    // Damage inside the chunk is counted but still yields a table; a missing opening brace, as in
    // the next read, yields null.
    EXPECT_NE(table, nullptr);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(ReadLayersText("visible { 1 }", &errors), nullptr);
}

TEST(SharedChunks, LayersWrittenOnlyWhenChanged)
{
    LayerTable table;
    {
        TestWrite w;
        // An unchanged table and a null one both leave the output empty, even after EndLine.
        WriteLayers(&table);
        WriteLayers(nullptr);
        EndLine();
        EXPECT_EQ(w.Text(), "");
    }
    table.SetVisible(2, false);
    table.SetLocked(7, true);
    table.defaultLayer = 3;
    TestWrite w;
    WriteLayers(&table);
    EndLine();
    EXPECT_EQ(w.Text(),
              "layers {\r\n  visible { 1 1 0 1 1 1 1 1 }\r\n  locked { 0 0 0 0 0 0 0 1 }\r\n  default { 3 }\r\n}\r\n");
    TestRead r(w.Text());
    AdvanceToken();
    std::unique_ptr<LayerTable> back{ReadLayers()};
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->visibleMask, table.visibleMask);
    EXPECT_EQ(back->lockedMask, table.lockedMask);
    EXPECT_EQ(back->defaultLayer, 3);
}

TEST(SharedChunks, TexGen)
{
    // Only a mode: the other values are the reset ones, and the generator is on.
    TexGen generator;
    // A value unlike the reset one, so the check below shows that reading clears what the
    // generator held before.
    generator.scaleU = 7;
    {
        TestRead r("{ mode { \"normal\" } }");
        EXPECT_TRUE(ReadTexGen(&generator));
        EXPECT_EQ(r.Errors(), 0);
    }
    TexGen reset;
    reset.Reset();
    EXPECT_EQ(generator.mode, 3);
    EXPECT_TRUE(generator.enabled);
    EXPECT_EQ(generator.scaleU, reset.scaleU);
    EXPECT_EQ(generator.up, reset.up);
    EXPECT_EQ(generator.forward, reset.forward);

    // In turn: an unknown mode name, one scale value where two are needed, and a chunk whose outer
    // brace never closes.
    for (const char* bad : {"{ mode { \"wavy\" } }", "{ scale { 1 } }", "{ center { (1 2 3) }"}) {
        TestRead r(bad);
        EXPECT_FALSE(ReadTexGen(&generator)) << bad;
        EXPECT_GT(r.Errors(), 0) << bad;
    }

    // Off writes nothing; on writes every value and reads back.
    TexGen off;
    off.Reset();
    {
        TestWrite w;
        WriteTexGen(off);
        EXPECT_EQ(w.Text(), "");
    }
    TexGen on;
    on.Reset();
    on.mode = TEXGEN_SPHERICAL;
    on.scaleU = 2;
    on.scaleV = 0.5f;
    on.centre = {1, 2, 3};
    on.enabled = true;
    TestWrite w;
    WriteTexGen(on);
    EndLine();
    // rfind from position 0 can match only at the start, so this checks the opening lines and
    // leaves the later values open.
    EXPECT_EQ(w.Text().rfind("texgen {\r\n  mode { \"spherical\" }\r\n  scale { 2 0.50000 }\r\n  center { (1 2 3) }", 0),
              0u)
        << w.Text();
    TestRead r(w.Text());
    AdvanceToken();
    TexGen back;
    ASSERT_TRUE(ReadTexGen(&back));
    EXPECT_EQ(back.mode, TEXGEN_SPHERICAL);
    EXPECT_EQ(back.centre, on.centre);
    EXPECT_FLOAT_EQ(back.scaleV, 0.5f);
}

class DescriptionTest : public ProjectTest {};

// A description of any length comes back whole, line ends and all.
TEST_F(DescriptionTest, LongDescriptionReadsBackWhole)
{
    std::string folder = MakeTempFolder();
    Project* p = NewProject("long");
    std::string text;
    // Every 500th step adds a two-byte line end: 19960 letters and 40 line ends make 20040 bytes.
    for (int i = 0; i < 20000; i++) text += i % 500 == 499 ? std::string("\r\n") : std::string(1, char('a' + i % 26));
    p->description = text;
    const std::string path = folder + "/long.vqm";
    ASSERT_TRUE(WriteProjectFile(p, path.c_str(), false));
    Project* read = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->description.size(), text.size());
    EXPECT_EQ(read->description, text);
}

}  // namespace
