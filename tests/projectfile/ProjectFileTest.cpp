// Whole project files: saving and reading back, the chunks of a project's own
// settings, textures, sounds and materials, damaged files, and a save that
// fails part way.
#include "model/ProjectTestSupport.h"

#include "anim/sound/SoundObject.h"
#include "foundation/Attribute.h"
#include "foundation/Trace.h"
#include "model/BmpFile.h"
#include "draw/Material.h"
#include "model/ProjectTexture.h"
#include "model/UserViewpoint.h"
#include "platform/FileAccess.h"
#include "projectfile/ProjectFile.h"
#include "projectfile/ProjectReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

template <class T>
void AddItem(NameTree& list, T* item)
{
    ASSERT_TRUE(list.Insert(item));
    AppendToItemChain(list.first, static_cast<NamedItem*>(item));
}

class ProjectFileTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        folder = MakeTempFolder();
        TextureWarningsEnabled = true;
    }

    std::string Path(const char* name) const { return folder + "/" + name; }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // The names in the test's folder, sorted.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every kind of top-level chunk this folder writes, with values off their
    // defaults.
    Project* MakeFullProject()
    {
        Project* p = NewProject("full");
        p->description = "First line\r\nA second line that runs on well past the width of one piece in the file.";
        p->gridAuto = false;
        p->objectGridSpacing = 12.5f;
        p->lighting = {0.8f, 0.25f, false};
        p->frameRate = 24;
        p->film.width = 640;
        p->film.height = 480;
        p->film.locked = true;
        p->film.aspectX = 4;
        p->film.aspectY = 3;
        p->imageSize = {800, 600};
        p->channels = 2;
        p->bitsPerSample = 16;
        p->sampleRate = 44100;
        p->defaultFontSet = true;
        p->typeface = "Sans";
        p->fontSize = 12;
        p->italic = true;

        ViewParams front;
        front.eyepoint = {0, 5, 50};
        ViewParams wide;
        wide.perspective = true;
        wide.SetFOV(60);
        AddItem(p->userViewpoints, new UserViewpoint("wide", wide));
        AddItem(p->userViewpoints, new UserViewpoint("front", front));

        auto cube = std::make_unique<TextureObject>("sky", nullptr, 0);
        auto texture = new ProjectTexture(std::move(cube));
        for (int face = 0; face < TextureObject::kFaceCount; face++) {
            std::string file = Path(("face" + std::to_string(face) + ".bmp").c_str());
            TBBitmap24 image(4, 4);
            EXPECT_TRUE(WriteFileBMP(image, file, 0));
            texture->fileNames[face] = file;
        }
        texture->invert = true;
        AddItem(p->textures, texture);

        auto sound = new SoundObject("drum");
        sound->SetFileName("drum.wav");
        AddItem(p->sounds, sound);

        auto steel = new Material("steel");
        steel->front->diffuseColor.a = 128;
        steel->front->inherit[INHERIT_ALPHA] = false;
        TextureChannel bumps;
        bumps.SetTextureName("sky");
        bumps.bump = true;
        bumps.percent = -40;
        steel->front->SetTextureChannel(5, bumps);
        steel->attributes = std::make_unique<AttributeTree>();
        auto weight = new Attribute("weight");
        weight->SetFloat(2.5f);
        steel->attributes->Add(weight);
        AddMaterialToList(p->globalMaterials, steel);
        return p;
    }

    std::string folder;
};

TEST_F(ProjectFileTest, SavedProjectReadsBackAndSavesToTheSameBytes)
{
    Project* original = MakeFullProject();
    original->modified = true;
    ASSERT_TRUE(WriteProjectFile(original, Path("first.vqm").c_str(), false));
    EXPECT_FALSE(original->modified);

    Project* read = ReadProjectFile(Path("first.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, "first");
    EXPECT_EQ(read->description, original->description);
    EXPECT_EQ(read->userViewpoints.Count(), 2);
    auto* wide = static_cast<UserViewpoint*>(read->userViewpoints.Find("wide"));
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(wide->view.perspective);
    EXPECT_FLOAT_EQ(wide->view.fov, 60);
    auto* sky = static_cast<ProjectTexture*>(read->textures.Find("sky"));
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->IsCubeMap());
    EXPECT_TRUE(sky->invert);
    EXPECT_NE(sky->texture->GetImage(5), nullptr);
    EXPECT_NE(read->sounds.Find("drum"), nullptr);
    Material* steel = FindMaterialByName(read->globalMaterials, "steel");
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(steel->front->GetAlpha(), 128);
    EXPECT_EQ(steel->front->GetTextureChannel(5)->percent, -40);
    ASSERT_NE(steel->attributes->FindAttribute("weight"), nullptr);
    EXPECT_EQ(read->sampleRate, 44100);

    ASSERT_TRUE(WriteProjectFile(read, Path("second.vqm").c_str(), false));
    std::string first = ReadWhole(Path("first.vqm"));
    EXPECT_EQ(first, ReadWhole(Path("second.vqm")));
    const std::string header = "header {\r\n  version { \"1.01.1395\" }\r\n  builddate { \"2021.1.5\" }\r\n}\r\n";
    EXPECT_EQ(first.substr(0, header.size()), header);
    EXPECT_NE(first.find("  alpha { 128 }\r\n"), std::string::npos);
    // The description is cut after its line end and after 75 characters.
    EXPECT_NE(first.find("  \"First line\\015\\012\"\r\n"), std::string::npos);
}

// Each entry: a file, whether it reads, and a check of the project read.
TEST_F(ProjectFileTest, ReadingChunksOfEveryForm)
{
    struct Case {
        const char* name;
        const char* text;
        bool reads;
        std::function<void(Project*)> check;
    };
    const Case cases[] = {
        {"empty file", "", true, [](Project* p) { EXPECT_EQ(p->globalMaterials, nullptr); }},
        {"number at top level", "material { \"a\" } 5", false, nullptr},
        {"both spellings",
         "header { version { \"1.01\" } }\n"
         "material { \"a\" surface { lockambiantdiffuse { } ambiant { rgb { 10 20 30 } factor { 0.5 } } } }\n"
         "material { \"b\" surface { lockambientdiffuse { } ambient { rgb { 1 2 3 } } } }",
         true,
         [](Project* p) {
             Material* a = FindMaterialByName(p->globalMaterials, "a");
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->front->diffuseColor, (ColorRGBA{10, 20, 30, 255}));
             EXPECT_FLOAT_EQ(a->front->ambientFactor, 0.5f);
             EXPECT_FLOAT_EQ(a->front->specularFactor, 0.0f);
             EXPECT_EQ(FindMaterialByName(p->globalMaterials, "b")->front->diffuseColor.r, 1);
         }},
        {"unknown chunk with braces in strings and comments",
         "gadget { \"}}}\" /* } { */ inner { \"{\" } 7 }\nmaterial { \"after\" }", true,
         [](Project* p) { EXPECT_NE(FindMaterialByName(p->globalMaterials, "after"), nullptr); }},
        {"old surface form without header",
         "material { \"old\" surface { rgb { 100 110 120 } diffuse { 0.6 } } }", true,
         [](Project* p) {
             MaterialProperties& s = *FindMaterialByName(p->globalMaterials, "old")->front;
             EXPECT_EQ(s.ambientColor.g, 110);
             EXPECT_TRUE(s.lockAmbientToDiffuse);
             EXPECT_FLOAT_EQ(s.diffuseFactor, 0.6f);
         }},
        {"unnamed global material keeps its generated name", "material { }", true,
         [](Project* p) { EXPECT_NE(FindMaterialByName(p->globalMaterials, " -- UNNAMED01"), nullptr); }},
        {"clamped values",
         "header { version { \"1.01\" } }\n"
         "environment { framerate { 100 } grid { 0.0 20 0 } }\n"
         "view { name { \"v\" } fov { 200 } perspective }\n"
         "material { \"m\" surface { map { kind { \"bumpmap\" } texturename { \"t\" } textureparams { percent { -50 } } }"
         " map { kind { \"environment\" } texturename { \"t\" } textureparams { percent { 150 } } } } }",
         true,
         [](Project* p) {
             EXPECT_EQ(p->frameRate, 60);
             EXPECT_FLOAT_EQ(p->objectGridSpacing, 10);
             EXPECT_FLOAT_EQ(p->sceneGridSpacing, 20);
             auto* v = static_cast<UserViewpoint*>(p->userViewpoints.Find("v"));
             ASSERT_NE(v, nullptr);
             EXPECT_FLOAT_EQ(v->view.fov, 170);
             EXPECT_TRUE(v->view.perspective);
             MaterialProperties& s = *FindMaterialByName(p->globalMaterials, "m")->front;
             EXPECT_EQ(s.GetTextureChannel(5)->percent, -50);
             EXPECT_EQ(s.GetTextureChannel(6)->percent, 100);
         }},
        {"views with sizes the panes cannot divide by",
         "view { name { \"zero\" } size { 0 } }\nview { name { \"negative\" } size { -5 } }\n"
         "view { name { \"kept\" } size { 25 } }",
         true,
         [](Project* p) {
             const struct {
                 const char* name;
                 float size;
             } views[] = {{"zero", 200}, {"negative", 200}, {"kept", 25}};
             for (const auto& v : views) {
                 auto* read = static_cast<UserViewpoint*>(p->userViewpoints.Find(v.name));
                 ASSERT_NE(read, nullptr) << v.name;
                 EXPECT_EQ(read->view.size, v.size) << v.name;
             }
         }},
        {"soundspec missing a value", "environment { soundspec { channels { 1 } } }", false, nullptr},
        {"sound without file adds nothing", "sound { name { \"s\" } }", true,
         [](Project* p) { EXPECT_EQ(p->sounds.Count(), 0); }},
        {"texture without name", "texture { file { \"x.bmp\" } }", false, nullptr},
        {"attribute of unknown type", "material { \"m\" attribute { \"a\" colour 1 } }", false, nullptr},
        // The film's size through its own rule (the aspect from the size),
        // the ratio snapped to a named one; locked exactly when a ratio is read.
        {"film with a ratio", "environment { film { size { 800 432 } ratio { 1.333 1 } } }", true,
         [](Project* p) {
             EXPECT_TRUE(p->film.locked);
             EXPECT_EQ(p->film.width, 800);
             EXPECT_EQ(p->film.height, 432);
             EXPECT_FLOAT_EQ(p->film.aspectX, 4.0f);
             EXPECT_FLOAT_EQ(p->film.aspectY, 3.0f);
         }},
        {"film without a ratio", "environment { film { size { 500 300 } } }", true,
         [](Project* p) {
             EXPECT_FALSE(p->film.locked);
             EXPECT_EQ(p->film.height, 300);
             EXPECT_FLOAT_EQ(p->film.aspectX / p->film.aspectY, 5.0f / 3.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(Path("case.vqm"), c.text);
        Project* p = ReadProjectFile(Path("case.vqm").c_str(), nullptr, READ_EVERYTHING);
        EXPECT_EQ(p != nullptr, c.reads);
        if (p && c.check) c.check(p);
        if (p) CloseProject(p);
    }
    EXPECT_EQ(OpenProjects.first, nullptr);  // failed reads leave nothing open
}

TEST_F(ProjectFileTest, ReadErrorNamesTheLine)
{
    WriteWhole(Path("bad.vqm"), "material { \"a\" }\r\nmaterial { \"b\" surface 5 }\r\n");
    TraceFlags = TRACE_CONSOLE;
    testing::internal::CaptureStderr();
    Project* p = ReadProjectFile(Path("bad.vqm").c_str(), nullptr, READ_EVERYTHING);
    std::string traced = testing::internal::GetCapturedStderr();
    TraceFlags = 0;
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(traced.find("*** Error reading .vqm file on line 2 ***"), std::string::npos) << traced;

    EXPECT_EQ(ReadProjectFile(Path("missing.vqm").c_str(), nullptr, READ_EVERYTHING), nullptr);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("Can't open file:"), std::string::npos);
}

// Damaged files end in a clean failure or a partial project.
TEST_F(ProjectFileTest, DamagedFilesNeverCrash)
{
    TextureWarningsEnabled = false;
    ASSERT_TRUE(WriteProjectFile(MakeFullProject(), Path("whole.vqm").c_str(), true));
    const std::string whole = ReadWhole(Path("whole.vqm"));
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < whole.size(); cut += 97) damaged.push_back(whole.substr(0, cut));
    const std::pair<const char*, const char*> mutations[] = {
        {"{", "}"}, {"}", "{"}, {"\"", "'"}, {"128", "-99999999999"}, {"6", "("},
        {"surface", "5"}, {"rgb", "rgb {"}, {"percent { -40 }", "percent { }"}, {"file", "file file"},
    };
    for (const auto& [from, to] : mutations) {
        std::string text = whole;
        size_t at = text.find(from, text.size() / 3);
        if (at == std::string::npos) at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, std::strlen(from), to);
        damaged.push_back(text);
    }
    for (const std::string& text : damaged) {
        WriteWhole(Path("damaged.vqm"), text);
        if (Project* p = ReadProjectFile(Path("damaged.vqm").c_str(), nullptr, READ_EVERYTHING)) CloseProject(p);
    }
}

// A save past the file-size limit: the process keeps running (the signal
// that limit sends would end it), the old file stays, the project stays
// modified and the user is told why. Nothing is left beside the file.
TEST_F(ProjectFileTest, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    Project* p = MakeFullProject();
    ASSERT_TRUE(WriteProjectFile(p, Path("keep.vqm").c_str(), false));
    const std::string before = ReadWhole(Path("keep.vqm"));
    p->description = std::string(4000, 'x');
    p->modified = true;
    size_t boxes = Boxes().size();

    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit small = saved;
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = WriteProjectFile(p, Path("keep.vqm").c_str(), false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_TRUE(p->modified);
    EXPECT_EQ(ReadWhole(Path("keep.vqm")), before);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().text, "Can't save file:\n\n" + Path("keep.vqm") + "\n\nFile too large");
    for (const std::string& name : FolderEntries()) EXPECT_EQ(name.find(".kx"), std::string::npos) << name;

    // A folder that is not there: the reason of the failed create.
    EXPECT_FALSE(WriteProjectFile(p, Path("gone/keep.vqm").c_str(), false));
    EXPECT_EQ(Boxes().back().text, "Can't save file:\n\n" + Path("gone/keep.vqm") + "\n\nNo such file or directory");
}

// Temporaries that crashed saves left beside the project go at its next save:
// only names of our own pattern for that file, only from before this process
// started, and never one of a copy of the program that still runs.
TEST_F(ProjectFileTest, SavingRemovesTemporariesOfCrashedSaves)
{
    const std::string own = std::to_string(getpid());
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"keep.vqm.kx99999999-3", true, true},         // a process that no longer runs
        {"keep.vqm.kx" + own + "-77", true, true},      // an earlier process of our id
        {"keep.vqm.kx99999999-4", false, false},       // made after this process started
        {"keep.vqm.kx1-5", true, false},               // a process that runs
        {"keep.vqm.kx99999999-x", true, false},        // not our pattern
        {"keep.vqm.tmp99999999-1", true, false},
        {"other.vqm.kx99999999-1", true, false},       // another file's
    };
    for (const Case& c : cases) {
        WriteWhole(Path(c.name.c_str()), "left");
        if (!c.old) continue;
        struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimes(Path(c.name.c_str()).c_str(), times), 0);
    }
    ASSERT_EQ(mkdir(Path("keep.vqm.kx99999998-1").c_str(), 0700), 0);  // not a file

    ASSERT_TRUE(WriteProjectFile(MakeFullProject(), Path("keep.vqm").c_str(), false));
    for (const Case& c : cases) {
        struct stat st;
        EXPECT_EQ(lstat(Path(c.name.c_str()).c_str(), &st) != 0, c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path("keep.vqm.kx99999998-1")));
}

// Only regular files open as projects: a folder used to open as an empty
// project, and a pipe kept the program waiting for a writer for ever.
TEST_F(ProjectFileTest, OnlyRegularFilesOpen)
{
    ASSERT_EQ(mkdir(Path("folder.vqm").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("pipe.vqm").c_str(), 0600), 0);
    WriteWhole(Path("real.vqm"), "");
    ASSERT_EQ(symlink(Path("real.vqm").c_str(), Path("link.vqm").c_str()), 0);
    const std::pair<const char*, const char*> refused[] = {
        {"folder.vqm", "Is a directory"},
        {"pipe.vqm", "Not a regular file"},
        {"missing.vqm", "No such file or directory"},
    };
    for (const auto& [name, reason] : refused) {
        EXPECT_EQ(ReadProjectFile(Path(name).c_str(), nullptr, READ_EVERYTHING), nullptr) << name;
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().text, "Can't open file:\n\n" + Path(name) + "\n\n" + reason);
    }
    EXPECT_EQ(OpenProjects.first, nullptr);
    Project* linked = ReadProjectFile(Path("link.vqm").c_str(), nullptr, READ_EVERYTHING);
    EXPECT_NE(linked, nullptr);  // a link to a file is that file
}

// A read that runs out of memory fails as a damaged file does: the project
// that was current stays current and unchanged, the half-read one is gone,
// and the user is told.
TEST_F(ProjectFileTest, ReadOutOfMemoryLeavesTheCurrentProjectAlone)
{
    Project* current = NewProject("current");
    SetCurrentProject(current);
    current->modified = false;
    WriteWhole(Path("big.vqm"),
               "material { \"steel\" }\r\nobject { \"o\" }\r\nfigure { \"f\" }\r\nobject { \"p\" }\r\n");
    const DocumentChunkHooks saved = DocumentChunks[DOC_FIGURE];
    // A figure reader that has made part of its figure when an allocation
    // fails (a std::vector asked for more than it can hold, in the second
    // case).
    static int thrown = 0;
    DocumentChunks[DOC_FIGURE].read = [](Project*) {
        auto partial = std::make_unique<std::vector<int>>(100);
        if (thrown++ == 0) throw std::bad_alloc();
        partial->resize(partial->max_size() + 1);
    };
    TraceFlags = TRACE_CONSOLE;
    for (int attempt = 0; attempt < 2; attempt++) {
        size_t boxes = Boxes().size();
        testing::internal::CaptureStderr();
        Project* read = ReadProjectFile(Path("big.vqm").c_str(), nullptr, READ_EVERYTHING);
        std::string traced = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, nullptr);
        EXPECT_NE(traced.find("*** Out of memory reading .vqm file on line 3 ***"), std::string::npos) << traced;
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_EQ(Boxes().back().text, "Not enough memory to read file:\n\n" + Path("big.vqm"));
        EXPECT_EQ(CurrentProject, current);
        EXPECT_EQ(OpenProjects.first, current);
        EXPECT_EQ(current->next, nullptr);
        EXPECT_FALSE(current->modified);
        EXPECT_EQ(current->objects.Count(), 0);
    }
    TraceFlags = 0;
    DocumentChunks[DOC_FIGURE] = saved;
}

TEST_F(ProjectFileTest, AutosaveWritesThroughTheProjectWriter)
{
    InstallProjectFileWriter();
    Project* p = MakeFullProject();
    p->modified = true;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    EXPECT_TRUE(theProjectCopyWriter->Write(p, stream));
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text.rfind("header {\r\n", 0), 0u);
    EXPECT_NE(text.find("material { \"steel\""), std::string::npos);
    EXPECT_TRUE(p->modified);  // a copy leaves the flags alone
}

}  // namespace

// Items whose name an earlier item of their kind holds are all kept, renamed
// as a second object of a name is, and the user is told once how many; the
// next save keeps them all. A file of thousands of one name reads quickly.
TEST_F(ProjectFileTest, RepeatedNamesAreRenamedNotDropped)
{
    TextureWarningsEnabled = false;
    const std::string data = std::string(KX_TEST_DATA_DIR) + "/duplicate-names.vqm";
    size_t boxes = Boxes().size();
    Project* p = ReadProjectFile(data.c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back().text, "7 items of this file had a name already in use and were renamed.");

    std::vector<std::pair<std::string, std::string>> objects;
    for (NamedItem* item = p->objects.first; item; item = item->next)
        objects.emplace_back(item->name, static_cast<EditableScreen*>(item)->GetFolder());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"hull", "first"},   {"hull00", "second"}, {"hull01", "third"},    {"mast2", "fourth"},
        {"mast00", "fifth"}, {"", "sixth"},        {"object00", "seventh"},
    };
    EXPECT_EQ(objects, expected);
    std::vector<std::string> views, textures, sounds;
    for (NamedItem* item = p->userViewpoints.first; item; item = item->next) views.push_back(item->name);
    for (NamedItem* item = p->textures.first; item; item = item->next) textures.push_back(item->name);
    for (NamedItem* item = p->sounds.first; item; item = item->next) sounds.push_back(item->name);
    EXPECT_EQ(views, (std::vector<std::string>{"front", "front00"}));
    EXPECT_EQ(textures, (std::vector<std::string>{kChecksTextureName, "sky", "sky00"}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"drum", "drum00"}));
    EXPECT_EQ(p->textureCount, 3);
    EXPECT_EQ(p->soundCount, 2);

    // Saved and read again: every item is there, and nothing is renamed.
    ASSERT_TRUE(WriteProjectFile(p, Path("renamed.vqm").c_str(), false));
    CloseProject(p);
    boxes = Boxes().size();
    Project* again = ReadProjectFile(Path("renamed.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(again->objects.Count(), 7);
    EXPECT_EQ(again->userViewpoints.Count(), 2);
    CloseProject(again);

    std::string many = "header { version { \"1.01.1395\" } }\r\n";
    for (int i = 0; i < 5000; i++) many += "object { \"o\" }\r\n";
    WriteWhole(Path("many.vqm"), many);
    const auto start = std::chrono::steady_clock::now();
    Project* crowded = ReadProjectFile(Path("many.vqm").c_str(), nullptr, READ_EVERYTHING);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(crowded, nullptr);
    EXPECT_EQ(crowded->objects.Count(), 5000);
    EXPECT_NE(crowded->objects.Find("o4998"), nullptr);
    EXPECT_EQ(Boxes().back().text, "4999 items of this file had a name already in use and were renamed.");
    EXPECT_LT(seconds, 10.0);
    CloseProject(crowded);
}

// What an interrupted save left goes when the project is opened again, not
// only at its next save: temporaries of ours for that file, from a process
// that has gone. A save that fails removes its own at once.
TEST_F(ProjectFileTest, OpeningRemovesTemporariesOfInterruptedSaves)
{
    Project* p = MakeFullProject();
    ASSERT_TRUE(WriteProjectFile(p, Path("keep.vqm").c_str(), false));
    const std::string prefix = plat::kReplacementPrefix;
    const std::string stale[] = {prefix + "keep.vqm.99999999-1", "keep.vqm.kx99999999-2"};
    const std::string kept[] = {prefix + "other.vqm.99999999-1", prefix + "keep.vqm.1-3"};
    for (const std::string& name : stale) WriteWhole(Path(name), "left");
    for (const std::string& name : kept) WriteWhole(Path(name), "left");
    for (const std::string& name : FolderEntries()) {
        struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
        if (name == "keep.vqm") continue;
        ASSERT_EQ(utimes(Path(name).c_str(), times), 0);
    }
    Project* read = ReadProjectFile(Path("keep.vqm").c_str(), nullptr, READ_EVERYTHING);
    ASSERT_NE(read, nullptr);
    for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;

    // A failed save (here one past the file-size limit) leaves
    // nothing of its own.
    for (const std::string& name : kept) std::filesystem::remove(Path(name));
    const std::vector<std::string> before = FolderEntries();
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_FALSE(WriteProjectFile(read, Path("keep.vqm").c_str(), false));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(FolderEntries(), before);
}
