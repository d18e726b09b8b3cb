// The top level of the project file: reading a file into a new project,
// writing a whole project, and writing one document with what it needs.
#include "projectfile/ProjectFile.h"

#include "anim/scene/Scene.h"
#include "anim/sound/SoundObject.h"
#include "foundation/Messages.h"
#include "foundation/GPScan.h"
#include "foundation/ReadProgress.h"
#include "foundation/Trace.h"
#include "model/EditableScreen.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/UserViewpoint.h"
#include "platform/FileAccess.h"
#include "platform/System.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ChunkTrail.h"
#include "projectfile/FigureChunks.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"
#include "projectfile/ProjectWriter.h"
#include "projectfile/SceneChunks.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

DocumentChunkHooks DocumentChunks[DOC_KIND_COUNT] = {
    {ReadObjectDocument, WriteObjectDocument, MarkObjectDependencies},
    {ReadFigureDocument, WriteFigureDocument, MarkFigureDependencies},
    {ReadSequenceDocument, WriteSequenceDocument, MarkSequenceDependencies},
    {ReadSceneDocument, WriteSceneDocument, MarkSceneDependencies},
};

const char* const kProjectFileVersion = "1.01.1395";
const char* const kProjectBuildDate = "2021.1.5";

namespace {

constexpr int32_t kDocumentKeywords[DOC_KIND_COUNT] = {KW_OBJECT, KW_FIGURE, KW_SEQUENCE, KW_SCENE};
constexpr int32_t kDocumentBits[DOC_KIND_COUNT] = {READ_OBJECTS, READ_FIGURES, READ_SEQUENCES, READ_SCENES};

NameTree& DocumentList(Project* project, int kind)
{
    switch (kind) {
    case DOC_OBJECT: return project->objects;
    case DOC_FIGURE: return project->figures;
    case DOC_SEQUENCE: return project->sequences;
    default: return project->scenes;
    }
}


// "1.01.1395": the leading number times 100, then the first two digits after
// the first point as tens and units.
int32_t VersionNumber(const std::string& text)
{
    size_t i = 0;
    int64_t major = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        major = std::min<int64_t>(major * 10 + (text[i] - '0'), 10000000);
        i++;
    }
    int32_t version = static_cast<int32_t>(major * 100);
    if (i < text.size() && text[i] == '.') {
        i++;
        for (int weight = 10; weight >= 1 && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             weight /= 10, i++)
            version += (text[i] - '0') * weight;
    }
    return version;
}

std::string BaseName(const char* path)
{
    std::string name = path;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Where a chunk kept now would stand: after the last top-level chunk the
// project built.
struct KeptAnchor {
    int32_t place = KEPT_AT_START;
    std::string name;
};
KeptAnchor keptAnchor;
// The last document of each kind added by this read, so the next one is found
// without walking the whole list.
NamedItem* lastDocument[DOC_KIND_COUNT] = {};

// Per list and stem of this read: the number the search for a free name
// goes on from. Names only join the lists while a file is read, so every
// number below it stays taken, and renaming n items costs n lookups.
std::map<std::pair<const NameTree*, std::string>, int64_t> renameCursors;

void Built(int32_t place, const std::string& name = std::string())
{
    keptAnchor.place = place;
    keptAnchor.name = name;
}

// A chunk nothing here builds: skipped, and kept as it stands in the file so
// that the next save writes it back.
void KeepChunk(Project* project)
{
    const int64_t start = ProjectReader.scanner->tokenStart;
    if (SkipChunk()) KeepReadChunk(project, start);
}

}  // namespace

bool KeepReadChunk(Project* project, int64_t start)
{
    KeptChunk kept;
    // Not kept, it would be missing from the next save without a word.
    if (!ReadInputBytes(start, ProjectReader.scanner->previousTokenEnd, &kept.text))
        return ReadError(READ_ERROR_VALUE_MISSING);
    kept.place = keptAnchor.place;
    kept.afterName = keptAnchor.name;
    project->keptChunks.push_back(std::move(kept));
    return true;
}

namespace {

void ReadTopLevelChunk(Project* project, int32_t kindMask)
{
    int32_t keyword = LookupKeyword();
    switch (keyword) {
    case KW_HEADER:
        if (ReadHeader()) Built(KEPT_AFTER_HEADER);
        return;
    case KW_DESCRIPTION:
        ReadDescription(project);
        Built(KEPT_AFTER_DESCRIPTION);
        return;
    case KW_ENVIRONMENT:
        ReadEnvironment(project);
        Built(KEPT_AFTER_ENVIRONMENT);
        return;
    case KW_DEFAULTFONT:
        ReadDefaultFont(project);
        Built(KEPT_AFTER_DEFAULTFONT);
        return;
    case KW_VIEW: {
        AdvanceToken();
        ViewParams view;
        std::string name;
        if (ReadUserView(&view, &name)) {
            auto viewpoint = std::make_unique<UserViewpoint>(name.c_str(), view);
            if (AddReadItem(project->userViewpoints, viewpoint.get(), "view")) {
                Built(KEPT_AFTER_VIEW, viewpoint.release()->name);
            }
        }
        return;
    }
    case KW_TEXTURE:
        if (!(kindMask & READ_TEXTURES)) break;
        AdvanceToken();
        if (std::unique_ptr<ProjectTexture> texture{ReadTexture()}) {
            if (AddReadItem(project->textures, texture.get(), "texture")) {
                project->textureCount++;
                Built(KEPT_AFTER_TEXTURE, texture.release()->name);
            }
        }
        return;
    case KW_SOUND: {
        AdvanceToken();
        if (std::unique_ptr<SoundObject> sound{ReadSound(project)}) {
            if (AddReadItem(project->sounds, sound.get(), "sound")) {
                project->soundCount++;
                Built(KEPT_AFTER_SOUND, sound.release()->name);
            }
        }
        return;
    }
    case KW_MATERIAL: {
        AdvanceToken();
        UnnamedMaterialList unused;
        if (std::unique_ptr<Material> material{ReadMaterial(&unused)}) {
            std::string name = material->name;
            // A second material of a name already read would replace the
            // first, which the components read since then point at: the
            // first stays.
            if (!FindMaterialByName(project->globalMaterials, name.c_str()))
                AddMaterialToList(project->globalMaterials, material.release());
            Built(KEPT_AFTER_MATERIAL, name);
        }
        return;
    }
    default: {
        int kind = 0;
        while (kind < DOC_KIND_COUNT && keyword != kDocumentKeywords[kind]) kind++;
        if (kind == DOC_KIND_COUNT || !DocumentChunks[kind].read) {
            // Left out on purpose (an import of other kinds): not kept either.
            if (kind < DOC_KIND_COUNT && !(kindMask & kDocumentBits[kind])) break;
            KeepChunk(project);
            return;
        }
        if (!(kindMask & kDocumentBits[kind])) break;
        DocumentChunks[kind].read(project);
        // A document the project refused (its name taken) moves nothing.
        NamedItem*& last = lastDocument[kind];
        NamedItem* added = nullptr;
        for (NamedItem* item = last ? last->next : DocumentList(project, kind).first; item; item = item->next)
            added = item;
        if (added) {
            last = added;
            Built(KEPT_AFTER_DOCUMENT + kind, added->name);
        }
        return;
    }
    }
    SkipChunk();
}

// Writes the kept chunks of a project where they stood: each after the chunk
// it followed when read, in the order read; those whose chunk is gone at the
// end of that chunk's kind.
class KeptChunkWriter {
public:
    explicit KeptChunkWriter(const Project* project) : chunks_(project->keptChunks)
    {
        for (size_t i = 0; i < chunks_.size(); i++)
            anchored_[{chunks_[i].place, chunks_[i].afterName}].push_back(i);
    }
    void After(int32_t place, const std::string& name = std::string())
    {
        auto found = anchored_.find({place, name});
        if (found == anchored_.end()) return;
        for (size_t i : found->second) WriteVerbatim(chunks_[i].text);
        anchored_.erase(found);
    }
    // Every chunk of the place not written yet (all places for -1).
    void Rest(int32_t place)
    {
        std::vector<size_t> rest;
        for (auto i = anchored_.begin(); i != anchored_.end();) {
            if (place >= 0 && i->first.first != place) {
                ++i;
                continue;
            }
            rest.insert(rest.end(), i->second.begin(), i->second.end());
            i = anchored_.erase(i);
        }
        std::sort(rest.begin(), rest.end());
        for (size_t i : rest) WriteVerbatim(chunks_[i].text);
    }

private:
    const std::vector<KeptChunk>& chunks_;
    std::map<std::pair<int32_t, std::string>, std::vector<size_t>> anchored_;
};

}  // namespace

// ---------------------------------------------------------------- reading

namespace {

// Once a read, in one box: what the read changed or left out. Each kind in
// a paragraph of its own: how many items had a name that an earlier one of
// their kind held and were given a new one, how many scenes and sequences
// were shortened, how many placed sequences and which IK chains were left out.
void TellReadNotices(const ReadNotices& read)
{
    std::vector<std::string> parts;
    auto counted = [&](int32_t count, const std::string& one, const std::string& many) {
        if (count <= 0) return;
        parts.push_back(std::to_string(count) + (count == 1 ? one : many));
    };
    counted(read.renamedItems, " item of this file had a name already in use and was renamed.",
            " items of this file had a name already in use and were renamed.");
    const std::string frames = std::to_string(kMaxFrameCount);
    counted(read.shortenedDocuments,
            " scene or sequence of this file had more than " + frames + " frames and was shortened to " + frames + ".",
            " scenes or sequences of this file had more than " + frames + " frames and were shortened to " + frames +
                ".");
    const std::string range = "outside frames 0 to " + std::to_string(kMaxKeyFrame);
    counted(read.droppedPlacements, " sequence placed on a figure element " + range + " was left out.",
            " sequences placed on figure elements " + range + " were left out.");
    const std::vector<std::string>& chains = read.droppedChains;
    if (!chains.empty()) {
        constexpr size_t kListed = 20;
        std::string list =
            std::to_string(chains.size()) +
            (chains.size() == 1 ? " IK chain of this file names a bone its figure lacks and was left out:"
                                : " IK chains of this file name a bone their figure lacks and were left out:");
        for (size_t i = 0; i < chains.size() && i < kListed; i++) list += "\n\n" + chains[i];
        if (chains.size() > kListed) list += "\n\n(and " + std::to_string(chains.size() - kListed) + " more)";
        parts.push_back(std::move(list));
    }
    if (parts.empty()) return;
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
    ShowMessage(text.c_str());
}

// One question for the image files that could not be found, after the read.
void TellMissingTextures(const std::vector<std::string>& files)
{
    if (files.empty() || !TextureWarningsEnabled) return;
    constexpr size_t kListed = 20;
    std::string list;
    for (size_t i = 0; i < files.size() && i < kListed; i++) list += (i ? "\n" : "") + files[i];
    if (files.size() > kListed) list += "\n(and " + std::to_string(files.size() - kListed) + " more)";
    const char* text = files.size() == 1 ? "Can't open texture file:\n\n(Cancel to stop warnings)\n\n"
                                         : "Can't open texture files:\n\n(Cancel to stop warnings)\n\n";
    if (AskOKCancel2(text, list.c_str()) != 1) TextureWarningsEnabled = false;
}

}  // namespace

bool AddReadItem(NameTree& list, NamedItem* item, const char* emptyStem)
{
    if (!item) return false;
    if (!list.Insert(item)) {
        // The rule of a second object of a name: the name without its
        // trailing digits, then the first free two-digit number from 00.
        std::string stem = item->name;
        while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
        if (stem.empty()) stem = emptyStem ? emptyStem : "item";
        int64_t& number = renameCursors[{&list, stem}];
        char digits[24];
        std::string name;
        for (;; number++) {
            if (number > INT32_MAX) return false;
            std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(number));
            name = stem + digits;
            if (!list.Find(name.c_str())) break;
        }
        item->SetName(name.c_str());
        if (!list.Insert(item)) return false;
        ProjectReader.notices.renamedItems++;
    }
    AppendToItemChain(list.first, item);
    return true;
}

bool ReadHeader()
{
    AdvanceToken();
    ProjectReader.FileVersion = 50;
    return ReadChunkBody([](int32_t keyword) {
        if (keyword != KW_VERSION) return false;
        AdvanceToken();
        if (!ExpectOpenBrace()) return true;
        if (CurrentToken() == GPScan::RBRACE_SY) {
            AdvanceToken();
            return true;
        }
        if (CurrentToken() != GPScan::SCONST_SY) {
            ReadError(READ_ERROR_VALUE_MISSING);
            return true;
        }
        ProjectReader.FileVersion = VersionNumber(ProjectReader.stringText);
        AdvanceToken();
        ExpectCloseBrace();
        return true;
    });
}

bool ReadDescription(Project* project)
{
    AdvanceToken();
    std::string text;
    bool good = ExpectOpenBrace();
    while (good) {
        int32_t kind = CurrentToken();
        if (kind == GPScan::RBRACE_SY) {
            AdvanceToken();
            break;
        }
        if (kind != GPScan::SCONST_SY) {
            good = ReadError(kind == GPScan::EOF_SY ? READ_ERROR_CLOSE_MISSING : READ_ERROR_UNEXPECTED_TOKEN);
            break;
        }
        text += ProjectReader.stringText;
        AdvanceToken();
        good = ReadIsGood();
    }
    project->description = text;
    return good;
}

namespace {

// A read that runs out of memory (or is asked for a size no container can
// hold) fails as a damaged file does: traced, counted as an error, and the
// half-read project closed by the caller. The user is told why.
void ReportOutOfMemory(const char* path, const GPScan* scanner)
{
    DebugPrint("*** Out of memory reading .vqm file on line %d ***\n", scanner ? scanner->lineNumber : 0);
    ProjectReader.errorCount++;
    ShowMessage2("Not enough memory to read file:", path);
}

// The chunks of the file, after the scanner stands on the first token.
void ReadTopLevelChunks(Project* project, int32_t kindMask, ReadProgress& progress)
{
    int32_t passes = 0;
    while (ReadIsGood() && CurrentToken() != GPScan::EOF_SY) {
        if ((++passes & 255) == 0) progress.Update();
        if (CurrentToken() != GPScan::IDENT_SY) {
            ReadError(READ_ERROR_NAME_MISSING);
            break;
        }
        ReadTopLevelChunk(project, kindMask);
    }
}

// What a successful read does to the project it made.
void FinishReadProject(Project* project)
{
    // The documents were listed as read; the item menus know them by id.
    project->NumberMenuIds();
    ResolveReadFigures(project);
    ResolveReadScenes(project);
    if (project->channels == 0) {
        for (NamedItem* item = project->sounds.first; item; item = item->next) {
            auto* sound = static_cast<SoundObject*>(item);
            if (sound->GetChannels() > 0) {
                project->channels = sound->GetChannels();
                project->bitsPerSample = sound->GetBitsPerSample();
                project->sampleRate = sound->GetSampleRate();
                break;
            }
        }
    }
    // Scenes bind their sound references by name.
    project->RebindSounds();
}

}  // namespace

Project* ReadProjectFile(const char* path, const char* name, int32_t kindMask)
{
    Project* previous = CurrentProject;
    bool previousFresh = previous && previous->fresh;
    bool previousModified = previous && previous->modified;

    // Only regular files: a folder would read as an empty project, and a pipe
    // would keep the program waiting for a writer.
    int openError = 0;
    FILE* stream = plat::OpenRegularFileForReading(path, &openError);
    if (!stream) {
        std::string text = path ? path : "";
        if (openError) text += "\n\n" + plat::FileErrorText(openError);
        ShowMessage2("Can't open file:", text.c_str());
        return nullptr;
    }
    // What crashed saves of this file left beside it goes now.
    plat::RemoveStaleReplacements(path);
    const plat::FileStamp stamp = plat::StampOfStream(stream);
    std::unique_ptr<char[]> streamBuffer;
    std::unique_ptr<GPScan> scanner;
    ReadProgress progress;
    Project* project = nullptr;
    bool succeeded = false;
    try {
        // The scanner takes the file 1024 bytes at a time; a large stream
        // buffer keeps that from being a system call every few blocks. (The C
        // library sizes a buffer of its own by the file system's block, so it
        // is given one; it outlives the stream, which is closed below.)
        // Small files keep the library's own buffer.
        struct stat status;
        if (fstat(fileno(stream), &status) == 0 && status.st_size > (off_t(64) << 10)) {
            const size_t size = std::min<size_t>(size_t(status.st_size), size_t(1) << 20);
            streamBuffer.reset(new (std::nothrow) char[size]);
            if (streamBuffer) std::setvbuf(stream, streamBuffer.get(), _IOFBF, size);
        }
        scanner = std::make_unique<GPScan>(stream);
        BeginProjectRead(scanner.get());
        ProjectReader.UnnamedMaterialNoticePending = true;
        ProjectReader.SubdivisionLevelNoticePending = true;
        keptAnchor = KeptAnchor{};
        std::fill(std::begin(lastDocument), std::end(lastDocument), nullptr);
        renameCursors.clear();

        progress.BindFile(stream, path);
        progress.SetFilePath(path);
        progress.scale = 0.0f;
        ProjectReader.progress = &progress;
        progress.Update();

        // No project when the Window menu has no id left (the user was told).
        project = NewProject(name);
        if (project) {
            project->SetPath(path);
            project->name = BaseName(path);
            project->fresh = false;

            ReadTopLevelChunks(project, kindMask, progress);
            succeeded = ReadIsGood() && CurrentToken() == GPScan::EOF_SY;
            if (succeeded) project->keptSubChunks = TakeKeptSubChunks();
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(path, scanner.get());
    } catch (const std::length_error&) {
        ReportOutOfMemory(path, scanner.get());
    }
    progress.Finish();
    ProjectReader.progress = nullptr;
    const std::string errorListing = std::move(ProjectReader.errorListing);
    const std::vector<std::string> missingTextures = std::move(ProjectReader.missingTextureFiles);
    const ReadNotices notices = std::move(ProjectReader.notices);
    EndProjectRead();
    scanner.reset();
    std::fclose(stream);

    renameCursors.clear();
    if (succeeded) {
        try {
            TellReadNotices(notices);
            TellMissingTextures(missingTextures);
            FinishReadProject(project);
        } catch (const std::bad_alloc&) {
            ReportOutOfMemory(path, nullptr);
            succeeded = false;
        } catch (const std::length_error&) {
            ReportOutOfMemory(path, nullptr);
            succeeded = false;
        }
    }
    if (!succeeded) {
        if (project) CloseProject(project);
        // The listing that went to the trace, with the file it is about.
        if (!errorListing.empty()) ShowMessage2("Can't read file:", (std::string(path) + "\n\n" + errorListing).c_str());
        return nullptr;
    }
    project->ClearModified();
    project->diskStamp = stamp;
    // The read's buffers and the arrays it outgrew are no use to the work
    // that follows, and would hold their pages until the idle time is up.
    plat::ReleaseKeptMemory();
    if (previous && previous != project) {
        if (!previousModified) previous->SetModified(false);
        if (previousFresh) previous->fresh = true;
    }
    return project;
}

// ---------------------------------------------------------------- writing

void WriteHeader()
{
    EndLine();
    OpenChunk(KW_HEADER);
    WriteStringChunk(KW_VERSION, kProjectFileVersion);
    OpenChunk("builddate");
    WriteSeparator();
    WriteQuotedString(kProjectBuildDate);
    CloseChunk();
    CloseChunkOnNewLine();
}

void WriteDescription(const std::string& text)
{
    OpenChunk(KW_DESCRIPTION);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(start + 75, text.size());
        size_t lineEnd = text.find("\r\n", start);
        if (lineEnd != std::string::npos && lineEnd + 2 <= end) end = lineEnd + 2;
        EndLine();
        WriteIndent();
        WriteQuotedString(std::string_view(text).substr(start, end - start));
        start = end;
    }
    CloseChunkOnNewLine();
}

void WriteMarkedTextures(Project* project)
{
    for (NamedItem* item = project->textures.first; item; item = item->next) {
        auto* texture = static_cast<ProjectTexture*>(item);
        if (texture->mark) WriteTexture(texture);
    }
}

void WriteMarkedMaterials(Material* first)
{
    for (Material* m = first; m; m = m->next)
        if (m->mark) WriteMaterial(m);
}

void WriteProjectChunks(Project* project, bool copy)
{
    // The sub-chunks the reader did not know go back where they stood.
    struct Placed {
        explicit Placed(const Project* project) { PlaceKeptSubChunks(&project->keptSubChunks); }
        ~Placed() { PlaceKeptSubChunks(nullptr); }
    } placed(project);
    KeptChunkWriter kept(project);
    kept.After(KEPT_AT_START);
    WriteHeader();
    kept.After(KEPT_AFTER_HEADER);
    if (!project->description.empty()) WriteDescription(project->description);
    kept.After(KEPT_AFTER_DESCRIPTION);
    WriteEnvironment(project);
    kept.After(KEPT_AFTER_ENVIRONMENT);
    WriteDefaultFont(project);
    kept.After(KEPT_AFTER_DEFAULTFONT);
    {
        int count = project->userViewpoints.Count();
        std::vector<NamedItem*> views(static_cast<size_t>(count));
        int counter = 0;
        NameTree::FlattenSubtree(project->userViewpoints.root, views.data(), count, &counter);
        for (NamedItem* item : views) {
            WriteUserView(static_cast<const UserViewpoint*>(item));
            kept.After(KEPT_AFTER_VIEW, item->name);
        }
        kept.Rest(KEPT_AFTER_VIEW);
    }
    for (NamedItem* item = project->textures.first; item; item = item->next) {
        WriteTexture(static_cast<ProjectTexture*>(item));
        kept.After(KEPT_AFTER_TEXTURE, item->name);
    }
    kept.Rest(KEPT_AFTER_TEXTURE);
    for (NamedItem* item = project->sounds.first; item; item = item->next) {
        WriteSound(static_cast<SoundObject*>(item));
        kept.After(KEPT_AFTER_SOUND, item->name);
    }
    kept.Rest(KEPT_AFTER_SOUND);
    for (Material* m = project->globalMaterials; m; m = m->next) {
        WriteMaterial(m);
        kept.After(KEPT_AFTER_MATERIAL, m->name);
    }
    kept.Rest(KEPT_AFTER_MATERIAL);
    for (int kind = 0; kind < DOC_KIND_COUNT; kind++) {
        for (NamedItem* item = DocumentList(project, kind).first; item; item = item->next) {
            auto* document = static_cast<EditableScreen*>(item);
            if (!document->untouched && DocumentChunks[kind].write) DocumentChunks[kind].write(document);
            if (!copy) document->modified = false;
            kept.After(KEPT_AFTER_DOCUMENT + kind, item->name);
        }
        kept.Rest(KEPT_AFTER_DOCUMENT + kind);
    }
    kept.Rest(-1);
    EndLine();
}

namespace {

// True when every document that would be written has a writer; a save must
// never drop a document silently.
bool CanWriteEveryDocument(Project* project)
{
    for (int kind = 0; kind < DOC_KIND_COUNT; kind++) {
        if (DocumentChunks[kind].write) continue;
        for (NamedItem* item = DocumentList(project, kind).first; item; item = item->next)
            if (!static_cast<EditableScreen*>(item)->untouched) return false;
    }
    return true;
}

}  // namespace

namespace {

// Tells why a save failed; the message itself may find no memory left.
void TellSaveFailed(const char* headline, const std::string& target, int error)
{
    try {
        std::string text = target;
        if (error) text += "\n\n" + plat::FileErrorText(error);
        ShowMessage2(headline, text.c_str());
    } catch (const std::exception&) {
        DebugPrint("*** %s %s ***\n", headline, target.c_str());
    }
}

}  // namespace

bool WriteProjectFile(Project* project, const char* path, bool copy)
{
    if (!project) return false;
    std::string target;
    bool written = false;
    // Running out of memory part way fails the save as a full disk does: the
    // new file is removed, the old one stays, the project keeps its changes.
    try {
        target = path && *path ? path : project->path;
        if (target.empty()) return false;
        written = CanWriteEveryDocument(project) && BeginProjectFile(target.c_str());
        if (written) {
            // The flags wait until the file is in place.
            WriteProjectChunks(project, true);
            written = FinishProjectFile(true);
        }
    } catch (const std::exception&) {
        // bad_alloc, or a size no container can hold (length_error).
        FinishProjectFile(false);
        TellSaveFailed("Not enough memory to save file:", target, 0);
        return false;
    }
    if (!written) {
        // The system's reason, when there is one: a full disk, a file-size
        // limit, a folder without write permission.
        TellSaveFailed("Can't save file:", target, ProjectFileError());
        return false;
    }
    if (!copy) {
        project->ClearModified();
        project->diskStamp = ProjectFilePlacedStamp();
    }
    return true;
}

bool WriteProjectCopy(Project* project, FILE* stream)
{
    if (!project || !stream || !CanWriteEveryDocument(project)) return false;
    BeginProjectWrite(stream);
    bool good = false;
    // A copy that runs out of memory is only a failed copy.
    try {
        WriteProjectChunks(project, true);
        good = !std::ferror(stream);
    } catch (const std::exception&) {
        good = false;
    }
    ProjectWriter = ProjectWriterState{};
    return good;
}

void InstallProjectFileWriter()
{
    static class : public ProjectCopyWriter {
        bool CanWrite() override { return true; }
        bool Write(Project* project, FILE* stream) override { return WriteProjectCopy(project, stream); }
    } writer;
    theProjectCopyWriter.Install(&writer);
}

// ------------------------------------------------------------ partial files

namespace {

void ClearMarks(Project* project)
{
    for (NamedItem* item = project->textures.first; item; item = item->next)
        static_cast<ProjectTexture*>(item)->mark = false;
    for (Material* m = project->globalMaterials; m; m = m->next) m->mark = false;
    for (int kind = 0; kind < DOC_KIND_COUNT; kind++)
        for (NamedItem* item = DocumentList(project, kind).first; item; item = item->next) item->tag = 0;
}

void WritePartialChunks(int kind, EditableScreen* document, Project* project, bool withDependencies);

// Header, the marked textures and materials (in the order the kind wants),
// the marked documents of the kinds before it, and the document itself.
bool WritePartialFile(int kind, EditableScreen* document, const char* path, bool withDependencies)
{
    if (!path || !*path || !document || !DocumentChunks[kind].write) return false;
    // A scene knows its project; the other kinds are the current project's.
    Project* project = CurrentProject;
    if (kind == DOC_SCENE && static_cast<Scene*>(document)->project) project = static_cast<Scene*>(document)->project;
    if (!BeginProjectFile(path)) return false;
    try {
        WritePartialChunks(kind, document, project, withDependencies);
    } catch (const std::exception&) {
        // Out of memory: the new file goes, the old one stays.
        FinishProjectFile(false);
        return false;
    }
    return FinishProjectFile(true);
}

void WritePartialChunks(int kind, EditableScreen* document, Project* project, bool withDependencies)
{
    WriteHeader();
    if (withDependencies && project) {
        ClearMarks(project);
        if (DocumentChunks[kind].markDependencies) DocumentChunks[kind].markDependencies(project, document);
        if (kind == DOC_FIGURE) WriteMarkedMaterials(project->globalMaterials);
        WriteMarkedTextures(project);
        // The global materials the objects use, or their components would
        // take the default material when the file is read on its own.
        if (kind != DOC_FIGURE) WriteMarkedMaterials(project->globalMaterials);
        for (int before = 0; before < kind; before++) {
            if (!DocumentChunks[before].write) continue;
            for (NamedItem* item = DocumentList(project, before).first; item; item = item->next)
                if (item->tag) DocumentChunks[before].write(static_cast<EditableScreen*>(item));
        }
    }
    DocumentChunks[kind].write(document);
}

}  // namespace

bool WriteObjectFile(EditableScreen* object, const char* path)
{
    return WritePartialFile(DOC_OBJECT, object, path, true);
}

bool WriteFigureFile(EditableScreen* figure, const char* path, bool withDependencies)
{
    return WritePartialFile(DOC_FIGURE, figure, path, withDependencies);
}

bool WriteSequenceFile(EditableScreen* sequence, const char* path, bool withDependencies)
{
    return WritePartialFile(DOC_SEQUENCE, sequence, path, withDependencies);
}

bool WriteSceneFile(EditableScreen* scene, const char* path, bool withDependencies)
{
    return WritePartialFile(DOC_SCENE, scene, path, withDependencies);
}
