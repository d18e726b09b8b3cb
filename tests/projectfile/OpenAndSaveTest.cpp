// Opening and saving without edits keeps the file as it was, also with what
// the reader does not build; files that once lost data, crashed the reader or
// told the user too little.
#include "model/ProjectTestSupport.h"

#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/ComRec.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/ProjectTexture.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

namespace {

void WriteWhole(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OpenAndSaveTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folder = MakeTempFolder();
        TextureWarningsEnabled = true;
        // A missing picture is searched for below the texture folder, which
        // is by default wherever the tests run: keep the search to our folder.
        savedTextureFolder = ImageFiles.textureFolder;
        ImageFiles.textureFolder = folder;
    }
    void TearDown() override
    {
        ImageFiles.textureFolder = savedTextureFolder;
        TextureWarningsEnabled = true;
        ProjectTest::TearDown();
    }
    std::string savedTextureFolder;

    std::string Path(const std::string& name) const { return folder + "/" + name; }

    // Reads the text as a file and saves it again: the bytes saved, or the
    // marker "(not read)".
    std::string OpenAndSave(const std::string& text)
    {
        WriteWhole(Path("in.vqm"), text);
        Project* p = ReadProjectFile(Path("in.vqm").c_str(), nullptr, READ_EVERYTHING);
        if (!p) return "(not read)";
        EXPECT_TRUE(WriteProjectFile(p, Path("out.vqm").c_str(), false));
        CloseProject(p);
        return ReadWhole(Path("out.vqm"));
    }

    // The last message box, or an empty text.
    std::string LastBox() { return Boxes().empty() ? std::string() : Boxes().back().text; }

    std::string folder;
};

// The writer's own layout of a small project with two objects and a material.
const char* const kProject =
    "header { version { \"1.01.1395\" } }\n"
    "environment { framerate { 24 } }\n"
    "material { \"steel\" surface { rgb { 10 20 30 } } }\n"
    "object { \"first\" sphere { name { \"ball\" } diameter { 4 } } }\n"
    "object { \"second\" cube { name { \"box\" } } group { name { \"g\" } sphere { name { \"in\" } } } }\n";

// Inserts text in front of the line that begins with marker.
std::string InsertBefore(std::string text, const std::string& marker, const std::string& insert)
{
    size_t at = text.find("\r\n" + marker);
    EXPECT_NE(at, std::string::npos) << marker;
    return text.insert(at + 2, insert);
}

// Chunks of kinds this program does not read yet, and of unknown keywords,
// stand where they stood and keep every byte (comments, odd spacing, strings
// with braces) through an open and a save.
TEST_F(OpenAndSaveTest, ChunksTheReaderDoesNotBuildAreWrittenBackInTheirPlace)
{
    const std::string canonical = OpenAndSave(kProject);
    ASSERT_NE(canonical, "(not read)");
    EXPECT_EQ(OpenAndSave(canonical), canonical);  // the writer's own file

    // A figure, a sequence and a scene are documents, written where
    // documents go; the sub-chunk the figure does not know stays in its bone.
    const std::string figure =
        "figure { \"walker\"\r\n  bone { \"root\"\r\n    length { 10 }\r\n    gait { \"}{\" 1 }\r\n  }\r\n}\r\n";
    const std::string sequence = "sequence { \"walk\"\r\n  figure { \"walker\" }\r\n  frames { 40 }\r\n}\r\n";
    const std::string scene = "scene { \"stage\"\r\n  objectelement { \"prop\" \"second\" }\r\n}\r\n";
    const std::string gadget = "gadget {\tfuture { 1 2 3 } \"\\\"\" }\r\n";
    std::string file = canonical;
    file = InsertBefore(file, "environment {", gadget);
    const std::string gizmo = "gizmo { /* kept { as } is */ }\r\n";
    file = InsertBefore(file, "object { \"second\"", gizmo);
    file += figure + sequence + scene + "widget { }\r\n";
    // The scene comes back in the writer's layout (with the camera every
    // scene has); from then on every save is the same.
    const std::string saved = OpenAndSave(file);
    EXPECT_EQ(saved.substr(0, saved.find("scene {")), file.substr(0, file.find("scene {")));
    EXPECT_NE(saved.find("objectelement { \"prop\" \"second\""), std::string::npos);
    EXPECT_LT(saved.find("scene {"), saved.find("widget { }"));
    file = saved;
    EXPECT_EQ(OpenAndSave(file), file);

    // Kept chunks do not disturb what is read around them.
    WriteWhole(Path("kept.vqm"), file);
    Project* p = ReadProjectFile(Path("kept.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->objects.Count(), 2);
    EXPECT_EQ(p->frameRate, 24);
    EXPECT_EQ(p->figures.Count(), 1);
    EXPECT_EQ(p->sequences.Count(), 1);
    EXPECT_EQ(p->scenes.Count(), 1);
    EXPECT_EQ(p->keptChunks.size(), 3u);

    // The object a chunk followed is gone: the chunk still is saved, after
    // the last object.
    auto* first = static_cast<EditableScreen*>(p->objects.Find("first"));
    ASSERT_TRUE(p->RemoveObject(first));
    delete first;
    ASSERT_TRUE(WriteProjectFile(p, Path("edited.vqm").c_str(), false));
    CloseProject(p);
    const std::string edited = ReadWhole(Path("edited.vqm"));
    EXPECT_NE(edited.find("\r\n" + gizmo), std::string::npos) << edited;
    EXPECT_LT(edited.find("object { \"second\""), edited.find(gizmo));
    EXPECT_LT(edited.find(gizmo), edited.find(figure));
    EXPECT_EQ(OpenAndSave(edited), edited);

    // An import that leaves out figures leaves them out of the project too.
    Project* objectsOnly = ReadProjectFile(Path("kept.vqm").c_str(), nullptr, READ_OBJECTS | READ_TEXTURES);
    ASSERT_NE(objectsOnly, nullptr);
    EXPECT_EQ(objectsOnly->keptChunks.size(), 3u);  // gadget, gizmo and widget
    CloseProject(objectsOnly);
}

// Files the writer made (the fuzzing seeds: meshes past a thousand records,
// deep groups and modifiers, every component kind, materials, textures whose
// pictures are not beside them, chunks kept unread) save to the same bytes.
TEST_F(OpenAndSaveTest, WriterFilesSaveToTheSameBytes)
{
    TextureWarningsEnabled = false;
    const std::string seeds = std::string(KX_TEST_DATA_DIR) + "/../../fuzz/seeds/projectfile/";
    for (const char* name : {"objects-saved.vqm", "project-saved.vqm", "keptchunks.vqm", "materials.vqm",
                             "bigmesh.vqm", "subdivision.vqm", "deep.vqm", "manyobjects.vqm", "scene.vqm"}) {
        SCOPED_TRACE(name);
        const std::string original = ReadWhole(seeds + name);
        ASSERT_FALSE(original.empty());
        EXPECT_TRUE(OpenAndSave(original) == original);
    }
}

// A texture whose image files are missing stays in the project with its file
// names, the user is told once of every missing file, and the save writes it
// as it was.
TEST_F(OpenAndSaveTest, TextureWithMissingImageIsKeptAndSaved)
{
    TBBitmap24 image(4, 4);
    ASSERT_TRUE(WriteFileBMP(image, Path("present.bmp"), 0));
    const std::string present = Path("present.bmp");
    std::string file =
        "header { version { \"1.01.1395\" } }\n"
        "texture { \"lost\" file { \"" + Path("lost.bmp") + "\" } }\n"
        "texture { \"sky\" cubemap { } file { \"" + present + "\" } file { \"" + Path("gone.bmp") + "\" }"
        " file { \"" + present + "\" } file { \"" + present + "\" } file { \"" + present + "\" }"
        " file { \"" + Path("lost.bmp") + "\" } }\n"
        "material { \"skin\" surface { map { kind { \"diffuse\" } texturename { \"lost\" } } } }\n";
    WriteWhole(Path("textures.vqm"), file);
    const size_t boxes = Boxes().size();
    Project* p = ReadProjectFile(Path("textures.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    auto* lost = static_cast<ProjectTexture*>(p->textures.Find("lost"));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->fileNames[0], Path("lost.bmp"));
    ASSERT_NE(lost->texture, nullptr);
    EXPECT_EQ(lost->texture->GetImage(0), nullptr);
    auto* sky = static_cast<ProjectTexture*>(p->textures.Find("sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->fileNames[1], Path("gone.bmp"));
    EXPECT_NE(sky->texture->GetImage(0), nullptr);

    // One question naming each missing file once.
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_NE(LastBox().find(Path("lost.bmp")), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find(Path("gone.bmp")), std::string::npos) << LastBox();
    EXPECT_EQ(LastBox().find(Path("lost.bmp")), LastBox().rfind(Path("lost.bmp"))) << LastBox();
    EXPECT_EQ(LastBox().find(present), std::string::npos);

    ASSERT_TRUE(WriteProjectFile(p, Path("saved.vqm").c_str(), false));
    CloseProject(p);
    const std::string saved = ReadWhole(Path("saved.vqm"));
    EXPECT_NE(saved.find("texture { \"lost\"\r\n  file { \"" + Path("lost.bmp") + "\" }"), std::string::npos) << saved;
    EXPECT_NE(saved.find("file { \"" + Path("gone.bmp") + "\" }"), std::string::npos) << saved;
    TextureWarningsEnabled = false;
    EXPECT_EQ(OpenAndSave(saved), saved);
}

// Nesting as deep as the reader allows reads, saves and closes; past it the
// file is refused with the line named, before any recursion can run out of
// stack (here 40,000 groups and 100,000 modifiers).
TEST_F(OpenAndSaveTest, DeepNestingIsReadUpToTheLimitAndRefusedPastIt)
{
    auto nested = [](const char* kind, int depth) {
        std::string text = "object { \"deep\"\n";
        for (int i = 0; i < depth; i++) text += std::string(kind) + " {\n";
        text += "sphere { }\n";
        for (int i = 0; i < depth; i++) text += "}\n";
        return text + "}\n";
    };
    for (const char* kind : {"group", "modifier"}) {
        SCOPED_TRACE(kind);
        // The sphere is the deepest component, one below the last group.
        const std::string deepest = nested(kind, kMaxComponentNesting - 1);
        const std::string saved = OpenAndSave(deepest);
        ASSERT_NE(saved, "(not read)") << LastBox();
        EXPECT_EQ(OpenAndSave(saved), saved);
        // Drawn and measured too.
        Project* p = ReadProjectFile(Path("out.vqm").c_str(), nullptr, READ_EVERYTHING);
        ASSERT_NE(p, nullptr);
        auto* object = static_cast<Object*>(p->objects.Find("deep"));
        ASSERT_NE(object, nullptr);
        RecordingDrawer drawer;
        object->FirstComponent()->Draw(&drawer, 1, 0);
        EXPECT_GT(drawer.Count("BeginMesh"), 0);
        float box[6];
        EXPECT_GT(GetComRecListBoundingBox(object->FirstComponent(), box, nullptr, false, false, false), 0);
        CloseProject(p);

        for (int depth : {kMaxComponentNesting, std::string(kind) == "group" ? 40000 : 100000}) {
            WriteWhole(Path("deep.vqm"), nested(kind, depth));
            EXPECT_EQ(ReadProjectFile(Path("deep.vqm").c_str(), nullptr, READ_EVERYTHING), nullptr);
            // Line 1 is the object; the component past the limit stands on the next.
            const std::string line = "on line " + std::to_string(kMaxComponentNesting + 2) + " ";
            EXPECT_NE(LastBox().find(line), std::string::npos) << LastBox().substr(0, 300);
            EXPECT_NE(LastBox().find(Path("deep.vqm")), std::string::npos);
        }
    }
    EXPECT_EQ(OpenProjects.first, nullptr);
}

// A path of thousands of knots reads and saves to the same bytes (the read
// once recomputed the whole curve for every knot and took minutes here),
// whether its knots stand in a bezier chunk or, as older files have them,
// directly in the path; both forms save alike.
TEST_F(OpenAndSaveTest, LongPathReadsAndSavesBack)
{
    std::string knots;
    for (int k = 0; k < 5000; k++) {
        const float a = k * 0.01f;
        knots += "knot { (" + std::to_string(50 * std::cos(a)) + " " + std::to_string(50 * std::sin(a)) +
                 " 0) (1 0 0) (-1 0 0) " + (k % 7 == 0 ? "5 corner { } }\n" : "}\n");
    }
    const std::string head = "object { \"road\"\npathcom { name { \"long\" }\n";
    const std::string saved = OpenAndSave(head + "bezier {\n" + knots + "}\n}\n}\n");
    ASSERT_NE(saved, "(not read)");
    EXPECT_EQ(OpenAndSave(saved), saved);
    EXPECT_EQ(OpenAndSave(head + knots + "}\n}\n"), saved);
}

// Damaged files: the message names the file and the line, and says what is
// wrong where the listing alone would not.
TEST_F(OpenAndSaveTest, DamagedFileMessageNamesTheFileAndTheLine)
{
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* reason;  // or null
    };
    const Case cases[] = {
        {"missing brace", "material { \"a\" }\nmaterial { \"b\" surface 5 }\n", 2, nullptr},
        {"modifier holding two components",
         "object { \"o\"\n  modifier {\n    sphere { name { \"one\" } }\n    cube { name { \"two\" } }\n  }\n}\n", 4,
         "A modifier holds one component only"},
        {"bad point index",
         "object { \"o\"\n mesh {\n  points { (0 0 0) (1 0 0) (0 1 0) }\n  faces {\n   3 0 0 0 ( (0) (1) (7) )\n"
         "  }\n }\n}\n",
         5, "Bad point index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(Path("damaged.vqm"), c.text);
        const size_t boxes = Boxes().size();
        EXPECT_EQ(ReadProjectFile(Path("damaged.vqm").c_str(), nullptr, READ_EVERYTHING), nullptr);
        ASSERT_EQ(Boxes().size(), boxes + 1);  // one message, the reader's own
        const std::string box = LastBox();
        EXPECT_NE(box.find("Can't read file:"), std::string::npos) << box;
        EXPECT_NE(box.find(Path("damaged.vqm")), std::string::npos) << box;
        EXPECT_NE(box.find("on line " + std::to_string(c.line) + " "), std::string::npos) << box;
        if (c.reason) {
            EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        }
    }
    EXPECT_EQ(OpenProjects.first, nullptr);
}

}  // namespace

// Chunks of a newer version inside chunks this one knows (the environment, an
// object, a material's surface, components, a mesh) come back where they
// stood, nested ones whole; those at the start of a chunk come back after its
// name. An object deleted takes its own with it.
TEST_F(OpenAndSaveTest, UnknownSubChunksStayWhereTheyStood)
{
    TextureWarningsEnabled = false;
    const std::string seeds = std::string(KX_TEST_DATA_DIR) + "/../../fuzz/seeds/projectfile/";
    std::string file = ReadWhole(seeds + "objects-saved.vqm");
    ASSERT_FALSE(file.empty());
    file = InsertBefore(file, "  limitplayback { }", "  shadowquality { 3 }\r\n");
    file = InsertBefore(file, "  attribute { \"mass\"", "  glowiness { 0.5 \"soft\" }\r\n");
    file = InsertBefore(file, "    texgen {\r\n      mode { \"spherical\" }",
                        "    newdata {\r\n      inner { \"x\" (1 2 3) }\r\n      level { 2 }\r\n    }\r\n");
    file = InsertBefore(file, "    }\r\n  }\r\n  sphere {", "      sheen { 0.3 }\r\n");
    file = InsertBefore(file, "  }\r\n  cylinder {", "    bevel { 1 }\r\n    bevelmore { 2 }\r\n");
    EXPECT_EQ(OpenAndSave(file), file);

    // First in its chunk: after the name that tells the chunk apart.
    const std::string early = InsertBefore(file, "    name { \"ball\" }", "    future { }\r\n");
    const std::string saved = OpenAndSave(early);
    EXPECT_NE(saved.find("    name { \"ball\" }\r\n    future { }\r\n"), std::string::npos) << saved;
    EXPECT_EQ(OpenAndSave(saved), saved);

    // Two objects with sub-chunks of their own; the first one deleted.
    const std::string second = "object { \"second\"\r\n  later { 1 }\r\n}\r\n";
    WriteWhole(Path("two.vqm"), file + second);
    Project* p = ReadProjectFile(Path("two.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->keptSubChunks.size(), 7u);
    auto* fixture = static_cast<EditableScreen*>(p->objects.Find("fixture"));
    ASSERT_TRUE(p->RemoveObject(fixture));
    delete fixture;
    ASSERT_TRUE(WriteProjectFile(p, Path("edited.vqm").c_str(), false));
    CloseProject(p);
    const std::string edited = ReadWhole(Path("edited.vqm"));
    EXPECT_NE(edited.find("  shadowquality { 3 }\r\n"), std::string::npos);
    EXPECT_NE(edited.find(second), std::string::npos) << edited;
    for (const char* gone : {"glowiness", "newdata", "sheen", "bevel"}) EXPECT_EQ(edited.find(gone), std::string::npos);
}
