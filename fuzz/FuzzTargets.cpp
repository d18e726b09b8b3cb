#include "FuzzTargets.h"

#include "anim/sound/SoundMetaData.h"
#include "formats/LWOformat.h"
#include "formats/OBJformat.h"
#include "formats/STLformat.h"
#include "formats/_3DSformat.h"
#include "foundation/GPScan.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/OSLayer.h"
#include "foundation/Trace.h"
#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/ImageFileSupport.h"
#include "model/ImageFiles.h"
#include "mesh/SimpleSolid.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "model/TextureObject.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/headless/HeadlessBackend.h"
#include "projectfile/ProjectFile.h"
#include "script/ScriptObject.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The readers take paths: each input goes through a scratch file in a folder
// of this process's own, in memory-backed storage when there is some (or in
// the folder KX_FUZZ_SCRATCH names, which run.sh makes and removes).
const std::string& ScratchFolder()
{
    static std::string folder;
    if (folder.empty()) {
        const char* shm = "/dev/shm";
        const char* given = std::getenv("KX_FUZZ_SCRATCH");
        std::string parent = given && *given ? given : access(shm, W_OK) == 0 ? shm : "/tmp";
        folder = parent + "/kestrix-fuzz-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
    }
    return folder;
}

std::string ScratchPath(const char* extension)
{
    return ScratchFolder() + "/input" + extension;
}

bool WriteScratch(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool whole = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}

// Message boxes pile up in the headless back end; drop them between inputs.
void ForgetBoxes()
{
    plat::Headless().Reset();
}

void RunImage(const uint8_t* data, size_t size, const char* extension,
              bool (*reader)(TBBitmap24&, const std::string&))
{
    std::string path = ScratchPath(extension);
    if (!WriteScratch(path, data, size)) return;
    TBBitmap24 image(1, 1);
    reader(image, path);
    std::remove(path.c_str());
    ForgetBoxes();
}

void RunBMP(const uint8_t* data, size_t size) { RunImage(data, size, ".bmp", ReadFileBMP); }
void RunGIF(const uint8_t* data, size_t size) { RunImage(data, size, ".gif", ReadFileGIF); }
void RunPNG(const uint8_t* data, size_t size) { RunImage(data, size, ".png", ReadFilePNG); }
void RunJPEG(const uint8_t* data, size_t size) { RunImage(data, size, ".jpg", ReadFileJPEG); }

int32_t QuietError(GPScan*, int32_t, int32_t, int32_t, const char*, const char*) { return 0; }

void RunGPScan(const uint8_t* data, size_t size)
{
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!stream) return;
    {
        GPScan scan(stream);
        scan.errorCallback = QuietError;
        // Half the inputs with a token length limit small enough for them
        // to pass it, as the project reader sets one.
        if (size & 1) scan.maxTokenLength = 64;
        // A bounded number of tokens: the scanner must reach the end by itself.
        for (int i = 0; i < 100000; i++) {
            int32_t kind = scan.NextToken();
            if (kind == GPScan::EOF_SY) break;
            if (kind == GPScan::HASH_SY) scan.ReadRestOfLine();
            if (kind == GPScan::ERROR_SY) {
                // Pushing back and reading again must give the same token.
                scan.PushBack();
                if (scan.NextToken() != kind) std::abort();
            }
            (void)scan.TokenText();
        }
    }
    std::fclose(stream);
}

// The texture files the seed projects name, as small pictures of different
// sizes, in the folder of the read file. A texture named in an input is then
// either read from here or looked for in a folder without subfolders, never in
// whatever folder the fuzzer runs in, whose search would cost more than the read.
const std::string& TextureFolder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = ScratchFolder();
        const char* names[] = {"face0", "face1", "face2", "face3", "face4", "face5", "backdrop", "photo"};
        int32_t side = 2;
        for (const char* name : names) {
            TBBitmap24 image(side, side + 1);
            for (size_t i = 0; i < image.pixels.size(); i++) image.pixels[i] = static_cast<uint8_t>(i * 37);
            WriteFileBMP(image, folder + "/" + name + ".bmp", 0.0f);
            side = side * 3 / 2 + 1;
        }
    }
    return folder;
}

// Builds the subdivided surface of every subdivision component, as the first
// draw of the project would: levels and meshes come from the input.
void BuildSubdivisions(Project* project)
{
    for (NamedItem* item = project->objects.first; item; item = item->next) {
        NameTree& tree = static_cast<Object*>(item)->container.components;
        std::vector<NamedItem*> components(static_cast<size_t>(tree.Count()));
        int count = 0;
        NameTree::CollectSubtree(tree.root, components.data(), &count, static_cast<int>(components.size()));
        for (NamedItem* c : components)
            if (static_cast<ComRec*>(c)->kind == SHAPE_SUBDIVISION) static_cast<SubDivisionCom*>(c)->RebuildIfNeeded();
    }
}

void RunProjectFile(const uint8_t* data, size_t size)
{
    std::string path = ScratchPath(".vqm");
    if (!WriteScratch(path, data, size)) return;
    std::string textureFolder = ImageFiles.textureFolder;
    ImageFiles.textureFolder = TextureFolder();
    // What reads is saved too: the writer meets what the reader let through
    // (kept chunks, deep nesting, long texts), and the file read must not
    // be needed by the save.
    std::string saved = ScratchPath("-saved.vqm");
    if (Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING)) {
        std::remove(path.c_str());
        WriteProjectFile(project, saved.c_str(), true);
        BuildSubdivisions(project);
        CloseProject(project);
    }
    ImageFiles.textureFolder = textureFolder;
    std::remove(path.c_str());
    std::remove(saved.c_str());
    ForgetBoxes();
}

void RunSettings(const uint8_t* data, size_t size)
{
    size_t values = 0;
    plat::CheckSettingsText(std::string(reinterpret_cast<const char*>(data), size), &values);
}

void RunWav(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    std::unique_ptr<FILE, int (*)(FILE*)> file(fmemopen(const_cast<uint8_t*>(data), size, "rb"), &std::fclose);
    if (!file) return;
    SoundMetaData format;
    if (format.ReadHeader(file.get(), "fuzz.wav") != 0) return;
    // The samples as waveforms and the mixer read them: in order, and a few
    // frames before, inside and past the data.
    format.frameRate = 30;
    uint8_t frame[4];
    for (int64_t at : {int64_t(-1), int64_t(0), format.dataSize, int64_t(INT32_MAX) * 4}) format.GetFrame(file.get(), at, frame);
    for (int64_t at = 0; at < 2000; at++) format.GetSample(file.get(), at);
    int32_t lo = 0, hi = 0;
    format.SampleRange(file.get(), 0, 30000, &lo, &hi);
}

// A 3D Studio file read into a project, both ways of placing its meshes, with
// and without the import's trace, and what was read written again: the
// writer meets what the reader let through.
void Run3DS(const uint8_t* data, size_t size)
{
    std::string path = ScratchPath(".3ds");
    if (!WriteScratch(path, data, size)) return;
    std::string saved = ScratchPath("-saved.3ds");
    Project* project = NewProject("fuzz");
    if (!project) return;
    const bool keep = Keep3DSOffsets, keepLog = LogFileImport;
    // The input's last byte picks the offsets option and the trace (written
    // beside the file, in the scratch folder), so that each is met: the
    // first is the main chunk's id in any file that reads.
    const uint8_t options = size > 0 ? data[size - 1] : 0;
    Keep3DSOffsets = (options & 1) == 0;
    LogFileImport = (options & 2) != 0;
    Object* object = The3DSFormat().Import(project, path.c_str(), ScratchFolder().c_str(), "fuzz", "3ds");
    Keep3DSOffsets = keep;
    LogFileImport = keepLog;
    while (object) {
        Object* next = static_cast<Object*>(object->next);
        object->next = nullptr;
        The3DSFormat().ExportObjectBinary(saved.c_str(), project, object);
        delete object;
        object = next;
    }
    CloseProject(project);
    std::remove(path.c_str());
    std::remove(saved.c_str());
    std::remove((ScratchFolder() + "/logfile.dat").c_str());
    ForgetBoxes();
}

// A model read by a format and, when it reads, written again by the writers
// that format has: the writers meet what the reader let through.
void ReadAndWriteBack(ImportExportInterface& format, const std::string& path, const char* extension,
                      const std::function<void(Project*, Object*)>& write)
{
    Project* project = NewProject("fuzz");
    if (!project) return;
    Object* object = format.Import(project, path.c_str(), (ScratchFolder() + "/").c_str(), "input", extension);
    while (object) {
        Object* next = static_cast<Object*>(object->next);
        object->next = nullptr;
        write(project, object);
        delete object;
        object = next;
    }
    CloseProject(project);
    ForgetBoxes();
}

// An OBJ file and, after its first zero byte, the library "input.mtl" beside
// it (the OBJ names it with "mtllib input.mtl").
void RunOBJ(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t objSize = zero ? size_t(zero - data) : size;
    const std::string path = ScratchPath(".obj"), library = ScratchPath(".mtl");
    const std::string saved = ScratchPath("-saved.obj"), savedLibrary = ScratchPath("-saved.mtl");
    if (!WriteScratch(path, data, objSize)) return;
    if (!WriteScratch(library, zero ? zero + 1 : data, zero ? size - objSize - 1 : 0)) return;
    ReadAndWriteBack(TheOBJFormat(), path, "obj", [&](Project* project, Object* object) {
        TheOBJFormat().ExportObjectText(saved.c_str(), project, object);
    });
    for (const std::string& p : {path, library, saved, savedLibrary}) std::remove(p.c_str());
}

// An STL file, text or binary, written again both ways.
void RunSTL(const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(".stl"), saved = ScratchPath("-saved.stl");
    if (!WriteScratch(path, data, size)) return;
    ReadAndWriteBack(TheSTLFormat(), path, "stl", [&](Project* project, Object* object) {
        TheSTLFormat().ExportObjectText(saved.c_str(), project, object);
        TheSTLFormat().ExportObjectBinary(saved.c_str(), project, object);
    });
    std::remove(path.c_str());
    std::remove(saved.c_str());
}

// A LightWave object file, its object written again as binary STL.
void RunLWO(const uint8_t* data, size_t size)
{
    const std::string path = ScratchPath(".lwo"), saved = ScratchPath("-saved.stl");
    if (!WriteScratch(path, data, size)) return;
    ReadAndWriteBack(TheLWOFormat(), path, "lwo", [&](Project* project, Object* object) {
        TheSTLFormat().ExportObjectBinary(saved.c_str(), project, object);
    });
    std::remove(path.c_str());
    std::remove(saved.c_str());
}

// ---- Scripts ----------------------------------------------------------------

// The text of an input: its bytes up to the first zero byte, as the compiler
// takes a C string.
std::string ScriptText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size).c_str();
}

// A controller expression's channel: a first line "// name" names it (so a
// seed stays a valid script), else "position"; the value kind follows the
// length, so that every kind meets every text now and then.
void ControllerChannel(const std::string& text, std::string* name, int32_t* kind)
{
    *name = "position";
    if (text.compare(0, 2, "//") == 0) {
        const size_t end = text.find('\n');
        *name = text.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        const size_t first = name->find_first_not_of(' ');
        name->erase(0, first == std::string::npos ? name->size() : first);
    }
    *kind = static_cast<int32_t>(text.size() % 4);
}

// The listing is formatted and written as a user would see it; the fuzzers
// send standard error nowhere (-close_fd_mask=2) and keep their own reports.
struct ScriptConsole {
    ScriptConsole() : saved(TraceFlags) { TraceFlags = TRACE_CONSOLE; }
    ~ScriptConsole() { TraceFlags = saved; }
    int32_t saved;
};

void RunScript(const uint8_t* data, size_t size)
{
    const std::string text = ScriptText(data, size);
    ScriptConsole console;
    {
        ScriptObject plain;
        plain.CompileString(text.c_str());
        // A second compilation into the same object: a failed one keeps the
        // program of the first, a good one replaces it.
        plain.CompileString(text.c_str());
    }
    std::string channel;
    int32_t kind = 0;
    ControllerChannel(text, &channel, &kind);
    std::unique_ptr<ScriptObject> expression(NewControllerScript());
    expression->SetControllerName(channel.c_str(), kind);
    expression->CompileString(text.c_str());
    ForgetBoxes();
}

// Steps of one run in the fuzzers. The full budget would spend the fuzzing
// time in the endless loops every mutator finds at once; a small one still
// ends them through the same check, and a run that takes the fuzzer's
// timeout within it has a step whose cost the budget does not bound.
constexpr int64_t kFuzzStepBudget = 50000;

// A working folder that holds nothing and is emptied after every run: a
// relative name a script opens lands there. (The fuzzers also confine every
// write of the process to the scratch folder, fuzz/FuzzSandbox.h.)
class RunFolder {
public:
    RunFolder()
    {
        folder = ScratchFolder() + "/run";
        mkdir(folder.c_str(), 0700);
        std::error_code ignored;
        previous = std::filesystem::current_path(ignored);
        entered = chdir(folder.c_str()) == 0;
    }
    ~RunFolder()
    {
        std::error_code ignored;
        if (entered) std::filesystem::current_path(previous, ignored);
        Empty();
    }
    bool Entered() const { return entered; }
    void Empty() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    bool IsEmpty() const
    {
        std::error_code ignored;
        return std::filesystem::is_empty(folder, ignored);
    }

private:
    std::string folder;
    std::filesystem::path previous;
    bool entered = false;
};

// A small project made current, as the program has one at start-up: an
// object in its editor.
class RunProject {
public:
    RunProject() : previous(CurrentProject)
    {
        project = NewUntitledProject();
        if (!project) return;
        if (EditableScreen* object = project->NewObject()) project->SelectObject(object);
        SetCurrentProject(project);
    }
    ~RunProject()
    {
        if (project) CloseProject(project);
        if (previous) SetCurrentProject(previous);
    }
    bool Made() const { return project != nullptr; }

private:
    Project* previous;
    Project* project = nullptr;
};

void RunScriptRun(const uint8_t* data, size_t size)
{
    const std::string text = ScriptText(data, size);
    RunFolder folder;
    if (!folder.Entered()) return;
    RunProject project;
    if (!project.Made()) return;
    ScriptConsole console;
    {
        ScriptObject plain;
        plain.stepBudget = kFuzzStepBudget;
        if (plain.CompileString(text.c_str())) plain.Run();
    }
    // The same text as a controller expression, run twice as a controller
    // runs it at every evaluation, its result read each time. An expression
    // comes from a project file and may reach no file: it runs in the
    // emptied folder, and anything it leaves there is a fault.
    folder.Empty();
    std::string channel;
    int32_t kind = 0;
    ControllerChannel(text, &channel, &kind);
    std::unique_ptr<ScriptObject> expression(NewControllerScript());
    expression->SetControllerName(channel.c_str(), kind);
    expression->stepBudget = kFuzzStepBudget;
    if (expression->CompileString(text.c_str())) {
        for (int run = 0; run < 2; run++) {
            expression->Run();
            (void)expression->GetIntResult();
            (void)expression->GetFloatResult();
            (void)expression->GetFloat3Result();
            (void)expression->GetQuaternionResult();
        }
    }
    expression.reset();
    if (!folder.IsEmpty()) {
        std::fprintf(stderr, "a controller expression wrote into its folder\n");
        std::abort();
    }
    ForgetBoxes();
}

} // namespace

const FuzzTarget FuzzTargets[] = {
    {"projectfile", RunProjectFile},
    {"gpscan", RunGPScan},
    {"bmp", RunBMP},
    {"gif", RunGIF},
    {"png", RunPNG},
    {"jpeg", RunJPEG},
    {"settings", RunSettings},
    {"wav", RunWav},
    {"3ds", Run3DS},
    {"obj", RunOBJ},
    {"stl", RunSTL},
    {"lwo", RunLWO},
    {"script", RunScript},
    {"scriptrun", RunScriptRun, true},
    {nullptr, nullptr},
};

const FuzzTarget* FindFuzzTarget(const char* name)
{
    for (const FuzzTarget* target = FuzzTargets; target->name; target++)
        if (std::strcmp(target->name, name) == 0) return target;
    return nullptr;
}

const char* FuzzScratchFolder() { return ScratchFolder().c_str(); }

void PrepareFuzzing()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    setenv("KESTRIX_HEADLESS", "1", 1);
    plat::SetUIThread();
    CreateOSContainer();
    // A back end that builds the smaller texture levels itself: every texture a
    // project makes (each new project's checked one among them) is then scaled
    // once, not once per level. What is scaled comes from our own files, never
    // from the input, so nothing the input reaches is left out.
    theTextureUpload.generateMipmap = [](int32_t) {};
    // Subdivided surfaces of a few thousand faces take every path of the build.
    theSubdivisionFaceBudget = int64_t(1) << 14;
}
