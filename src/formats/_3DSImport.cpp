// The 3D Studio reader: the chunk walk over the file, meshes, materials with
// their texture maps, and the keyframer hierarchy that groups the meshes.
#include "formats/_3DSformat.h"

#include "draw/Material.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/ProgramSwitches.h"
#include "foundation/ReadProgress.h"
#include "mesh/SimpleSolid.h"
#include "model/Bitmap.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A string field holds at most this many characters; the rest of a longer
// one is skipped up to its zero byte.
constexpr size_t kMaxStringLength = 255;
// Groups nest no deeper than this: a keyframer hierarchy deeper than any
// real file hangs its deeper nodes at this depth.
constexpr int kMaxGroupDepth = 64;
// The progress bar moves every this many items of a long array.
constexpr int kProgressStep = 1024;
// The name a file's default material arrives under until it is renamed.
const char kDefaultStandIn[] = " -- default --*** -- default --";

// The length counts the six bytes of id and length themselves: a chunk with start 100 and length
// 20 has its payload at 106 to 119 and End() at 120.
struct Chunk3DS {
    uint16_t id = 0;
    uint32_t length = 0;
    uint32_t start = 0;
    // The sum is taken in 64 bits because the length comes straight from the file: a 32-bit sum
    // could wrap to a small number and pass the checks against the parent's end.
    uint64_t End() const { return uint64_t(start) + length; }
};

// What one MAT_ENTRY says, gathered first because its sub-chunks may come in any order. The has
// flags tell a value the file gave from the zero a field starts with, so BuildMaterial leaves a
// property the file did not mention as the new Material has it.
struct Material3DSRecord {
    std::string name;
    std::string mapName;
    // The material's index in the mesh being read, or -1 while no face group of that mesh has used
    // it. It means nothing for another mesh, so ReadTriMesh clears it in all records.
    int slot = -1;
    bool hasAmbient = false, hasDiffuse = false, hasSpecular = false;
    uint8_t ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    bool hasTransparency = false, hasShininess = false, hasShin2 = false, hasSelfIllum = false;
    // Fractions from 0 to 1, as ReadPercentage delivers them.
    float transparency = 0, shininess = 0, shin2 = 0, selfIllum = 0;
    Material* material = nullptr;  // owned by the import's list
};

// One keyframer node as read; the parent and children links are filled in by BuildNodeComponents
// once all nodes are known.
struct Node3DSRecord {
    // -1 stands for no id; such a node is left out of the id lookup and cannot become a parent.
    int32_t id = -1;
    int32_t parentId = -1;
    std::string name;
    std::string instanceName;
    bool hasInstanceName = false;
    // The mesh matched by name, held here only between BuildImportedObject and the moment
    // BuildNodeComponents adds it to the object. It stays null for a node with no mesh.
    ComRec* component = nullptr;
    // The first key of the position track, already turned into the program's axes.
    Point3 position;
    int32_t parent = -1;  // index in the node list once linked
    std::vector<int32_t> children;
};

// Runs one import: the chunk walk collects materials, mesh components and nodes in the members,
// and the object is built from them at the end. Failure has a single state, the global
// ImportErrorCount: a reader that fails raises it and returns zeros, the chunk walks and array
// loops stop as soon as it is not zero, and Read then gives back null. The count must be zero
// before the reader starts.
class Reader3DS {
public:
    // The file is borrowed and stays open after the reader is gone. It must stand at its first
    // byte, because offset starts at 0 and Read does not seek. The project and the progress record
    // may be null.
    Reader3DS(FILE* input, int64_t size, Project* owner, const std::string& fileFolder, ReadProgress* progressRecord)
        : file(input), fileSize(size), project(owner), folder(fileFolder), progress(progressRecord)
    {
    }
    ~Reader3DS();

    Object* Read(const char* objectName);
    bool OpenLog(const char* path);

private:
    // ---- The chunk layer ----
    bool ReadBytes(void* into, size_t count);
    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    float ReadF32();
    std::string ReadString();
    bool Seek(uint64_t offset, const char* failure);
    bool ReadChunkHeader(Chunk3DS& chunk);
    void unRead3DSChunk();
    void SkipChunk(const Chunk3DS& chunk);
    // Each sub-chunk of the parent from the offset on, checked against the
    // parent, handed to the handler and then closed.
    template <class Handler>
    void WalkChildren(const Chunk3DS& parent, uint64_t from, Handler handle);
    bool ReadColorChunks(const Chunk3DS& property, uint8_t plain[3]);
    bool ReadPercentage(const Chunk3DS& property, float* value);
    // The test comes before the subtraction because both values are unsigned: with the offset past
    // the limit the difference would wrap to a huge number.
    uint64_t BytesLeft() const { return offset < limit ? limit - offset : 0; }
    void CountError() { ImportErrorCount++; }

    // ---- Handlers ----
    void ReadMData(const Chunk3DS& chunk);
    ComRec* ReadNamedObject(const Chunk3DS& chunk);
    ComRec* ReadTriMesh(const Chunk3DS& chunk, const std::string& name);
    void ReadFaces(const Chunk3DS& chunk, SimpleSolid* mesh, int texVertCount, int* badFaces);
    void ReadMaterialGroup(SimpleSolid* mesh);
    void ReadMaterialEntry(const Chunk3DS& chunk);
    void ReadTextureMap(const Chunk3DS& chunk, Material3DSRecord& record);
    void ReadKeyframer(const Chunk3DS& chunk);
    void ReadObjectNode(const Chunk3DS& chunk);
    // A track's header and keys, logged; a track too short for a header and
    // one key is logged as "<...>" only. True when a first key was read: its
    // values (file axes) go to firstValue when given.
    bool ReadTrack(const Chunk3DS& chunk, const char* label, int valueCount, float* firstValue);
    // The scene settings of MDATA: read as far as their log line needs.
    bool ReadSceneSetting(const Chunk3DS& chunk);
    // The children of a setting that holds colours: each COLOR_F logged with
    // its values, the others by id under the parent's name.
    void LogColourChildren(const Chunk3DS& parent, uint64_t from, const char* parentName);
    Material* BuildMaterial(Material3DSRecord& record);
    void AttachTexture(MaterialProperties& properties, const std::string& mapName);
    Object* BuildImportedObject(const char* name);
    void BuildNodeComponents(Object* object);
    void UpdateProgress();

    // ---- The trace ----
    void Log(const Chunk3DS& chunk, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogUnknown(const Chunk3DS& chunk, const char* parent);
    // A line that goes on from the chunk's own: no offset, indented by two
    // spaces per open chunk plus 12.
    void LogMore(const char* format, ...) __attribute__((format(printf, 2, 3)));

    FILE* file;
    int64_t fileSize;
    Project* project;
    std::string folder;
    ReadProgress* progress;
    // Follows the file position through ReadBytes and Seek; a direct fread or fseek elsewhere
    // would put the two out of step.
    uint64_t offset = 0;
    uint64_t limit = 0;  // reads stop at the end of the chunk being read
    // Raised by ReadChunkHeader and lowered by SkipChunk or unRead3DSChunk. Only the indentation
    // of the trace depends on it.
    int depth = 0;
    // Counts points, texture coordinates and faces of the current mesh together, so that the
    // progress steps run on from one array to the next.
    int itemsRead = 0;
    bool defaultNamed = false;
    FILE* log = nullptr;

    std::vector<Material3DSRecord> materialRecords;  // in file order
    // Holds indexes and not pointers, since the record vector moves its elements when it grows.
    std::unordered_map<std::string, size_t> newestRecord;  // by the file's name
    Material* materials = nullptr;                    // the import's list, owned until handed over
    Material* lastMaterial = nullptr;
    std::unordered_set<std::string> materialNames;    // of the list, all different
    std::unordered_map<std::string, int> nextSuffix;  // the number a name tries next
    // Owned here until BuildImportedObject takes the chain over.
    ComRec* components = nullptr;                     // chained through next
    ComRec* lastComponent = nullptr;
    std::vector<Node3DSRecord> nodes;
};

// Frees what an import that stopped early still holds. After a finished one both lists are empty,
// because BuildImportedObject clears the pointers when it hands them over, so nothing the object
// owns is deleted here.
Reader3DS::~Reader3DS()
{
    while (components) {
        ComRec* next = components->NextComponent();
        delete components;
        components = next;
    }
    FreeMaterialList(materials);
    if (log) std::fclose(log);
}

// ------------------------------------------------------------ chunk layer

bool Reader3DS::ReadBytes(void* into, size_t count)
{
    // A read is all or nothing: a request beyond the limit or the end of the file fills the target
    // with zeros, counts an error and leaves the offset alone. Callers can therefore use the value
    // without a test of their own and let the error count stop the loop around them.
    if (count > BytesLeft() || std::fread(into, 1, count, file) != count) {
        std::memset(into, 0, count);
        CountError();
        return false;
    }
    offset += count;
    return true;
}

uint8_t Reader3DS::ReadU8()
{
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

// Put together byte by byte, low byte first, so the result is the same on a machine of either byte
// order: 34 12 in the file gives 0x1234.
uint16_t Reader3DS::ReadU16()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Reader3DS::ReadU32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    // Each byte is widened before its shift; a plain int would overflow for a top byte of 0x80 or
    // more.
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Takes the four bytes as the bits of a float, so not-a-number and infinity can come out. Code
// that uses the value for geometry has to test it with isfinite.
float Reader3DS::ReadF32()
{
    const uint32_t bits = ReadU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads up to and including the zero byte. Characters beyond the maximum are still consumed, so
// the offset ends behind the terminator and the fields that follow the string are read from the
// right place.
std::string Reader3DS::ReadString()
{
    std::string text;
    for (;;) {
        if (BytesLeft() == 0) {
            CountError();  // no zero byte before the chunk ends
            return text;
        }
        const uint8_t c = ReadU8();
        if (c == 0) return text;
        if (text.size() < kMaxStringLength) text.push_back(static_cast<char>(c));
    }
}

// A target equal to the file size is allowed: closing the last chunk of a file seeks exactly
// there. On failure the user is told, an error is counted and the offset keeps its old value.
bool Reader3DS::Seek(uint64_t to, const char* failure)
{
    if (to > uint64_t(fileSize) || std::fseek(file, static_cast<long>(to), SEEK_SET) != 0) {
        ShowMessage(failure);
        CountError();
        return false;
    }
    offset = to;
    return true;
}

// Leaves the offset six bytes behind the chunk's start, at its payload. The result says whether
// the whole import is still free of errors, not just this header, and the length is not judged
// here: each caller compares it with the parent. The depth goes up even on failure.
bool Reader3DS::ReadChunkHeader(Chunk3DS& chunk)
{
    chunk.start = static_cast<uint32_t>(offset);
    chunk.id = ReadU16();
    chunk.length = ReadU32();
    depth++;
    return ImportErrorCount == 0;
}

// Gives back a header that turned out to belong to someone else. It steps back exactly six bytes,
// so it is right only straight after ReadChunkHeader, before any payload is read.
void Reader3DS::unRead3DSChunk()
{
    depth--;
    Seek(offset - 6, "unRead3DSChunk(): Can't seek");
}

// Goes to the chunk's end wherever reading stopped inside it. This is what lets handlers leave
// payload unread, as with the chunks logged as "<...>".
void Reader3DS::SkipChunk(const Chunk3DS& chunk)
{
    depth--;
    Seek(chunk.End(), "Can't seek");
}

// The walk all chunk levels share. The starting offset lies behind the parent's own fields, whose
// size depends on the chunk's kind. Around each call the limit is narrowed to the child and then
// widened to the parent again, so handlers may start walks of their own. A handler ends the walk
// by counting an error; returning early only ends work on its own chunk.
template <class Handler>
void Reader3DS::WalkChildren(const Chunk3DS& parent, uint64_t from, Handler handle)
{
    const uint64_t end = parent.End();
    uint64_t position = from;
    while (position < end && ImportErrorCount == 0) {
        // Normally the caller has just read the parent's own fields and the stream already stands
        // here, so no seek is made.
        if (position + 6 > end || offset != position) {
            if (!Seek(position, "Can't seek")) return;
        }
        if (position + 6 > end) {
            CountError();  // a tail too short for a header
            return;
        }
        limit = end;
        Chunk3DS chunk;
        if (!ReadChunkHeader(chunk)) return;
        // A length that cannot hold its own header, or that reaches past its
        // parent, would walk backwards or outside: the file is damaged.
        if (chunk.length < 6 || chunk.End() > end) {
            // A length of 0 would bring the walk back to the same position for ever; 6, a header
            // without payload, is the smallest accepted.
            CountError();
            depth--;
            return;
        }
        // From here a count inside the chunk that promises too much runs into BytesLeft() instead
        // of reading on into the next chunk.
        limit = chunk.End();
        handle(chunk);
        limit = end;
        if (ImportErrorCount != 0) return;
        SkipChunk(chunk);
        position = chunk.End();
        UpdateProgress();
    }
}

namespace colour {

uint8_t FromFloat(float c)
{
    if (!(c >= 0.0f)) return 0;  // negative or not a number
    if (c > 1.0f) return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127, while 1.0 gives the full
    // 255.
    return static_cast<uint8_t>(c * 255.0f);
}

} // namespace colour

// Reads the run of colour chunks at the start of a property. A plain colour wins over a linear one
// in whatever order they come; the linear one is used when it stands alone, and of two of the same
// kind the later counts. False with no error counted means the property held no colour, which the
// caller reports without giving up the import.
bool Reader3DS::ReadColorChunks(const Chunk3DS& property, uint8_t plain[3])
{
    uint8_t linear[3] = {0, 0, 0};
    bool gotPlain = false, gotLinear = false, any = false;
    uint64_t position = offset;
    while (position + 6 <= property.End() && ImportErrorCount == 0) {
        Chunk3DS chunk;
        // The previous pass narrowed the limit to a single colour chunk; the next header lies
        // outside that.
        limit = property.End();
        ReadChunkHeader(chunk);
        // The test takes the ids from COLOR_F to LIN_COLOR_F as one range. A chunk outside it ends
        // the run, and its header is handed back; the caller's walk then passes over the rest when
        // it closes the property.
        if (chunk.id < CHUNK_3DS_COLOR_F || chunk.id > CHUNK_3DS_LIN_COLOR_F) {
            unRead3DSChunk();
            break;
        }
        if (chunk.length < 6 || chunk.End() > property.End()) {
            CountError();
            break;
        }
        limit = chunk.End();
        uint8_t rgb[3];
        if (chunk.id == CHUNK_3DS_COLOR_F || chunk.id == CHUNK_3DS_LIN_COLOR_F) {
            float f[3];
            for (float& c : f) c = ReadF32();
            for (int i = 0; i < 3; i++) rgb[i] = colour::FromFloat(f[i]);
            Log(chunk, "%s %5.3f,%5.3f,%5.3f", chunk.id == CHUNK_3DS_COLOR_F ? "COLOR_F" : "LIN_COLOR_F", f[0], f[1],
                f[2]);
        } else {
            ReadBytes(rgb, 3);
            Log(chunk, "%s %02x,%02x,%02x", chunk.id == CHUNK_3DS_COLOR_24 ? "COLOR_24" : "LIN_COLOR_24", rgb[0],
                rgb[1], rgb[2]);
        }
        if (chunk.id == CHUNK_3DS_COLOR_F || chunk.id == CHUNK_3DS_COLOR_24) {
            std::memcpy(plain, rgb, 3);
            gotPlain = true;
        } else {
            std::memcpy(linear, rgb, 3);
            gotLinear = true;
        }
        any = true;
        SkipChunk(chunk);
        position = chunk.End();
    }
    limit = property.End();
    // Either colour given alone stands for the other too.
    if (!gotPlain && gotLinear) std::memcpy(plain, linear, 3);
    return any && ImportErrorCount == 0;
}

// Looks at the first sub-chunk only and clamps to 0..1: an integer 35 gives 0.35, 120 gives 1 and
// -5 gives 0. False with no error counted means something else stood there; the value is then
// untouched.
bool Reader3DS::ReadPercentage(const Chunk3DS& property, float* value)
{
    if (offset + 6 > property.End()) return false;
    Chunk3DS chunk;
    ReadChunkHeader(chunk);
    if (chunk.id != CHUNK_3DS_INT_PERCENTAGE && chunk.id != CHUNK_3DS_FLOAT_PERCENTAGE) {
        unRead3DSChunk();
        return false;
    }
    if (chunk.length < 6 || chunk.End() > property.End()) {
        CountError();
        return false;
    }
    limit = chunk.End();
    float fraction = 0.0f;
    if (chunk.id == CHUNK_3DS_INT_PERCENTAGE) {
        const int16_t percent = ReadI16();
        Log(chunk, "INT_PERCENTAGE %d", percent);
        fraction = percent < 0 ? 0.0f : percent > 100 ? 1.0f : percent / 100.0f;
    } else {
        // Both forms are percentages: the float one comes to the same 0..1
        // fraction as the integer one.
        const float percent = ReadF32();
        Log(chunk, "FLOAT_PERCENTAGE %.6g", percent);
        // The negated comparison also catches not-a-number, for which every ordering comparison is
        // false; it comes out as 0.
        fraction = !(percent > 0.0f) ? 0.0f : percent > 100.0f ? 1.0f : percent / 100.0f;
    }
    SkipChunk(chunk);
    limit = property.End();
    *value = fraction;
    return ImportErrorCount == 0;
}

void Reader3DS::UpdateProgress()
{
    if (progress && progress->active) progress->Update();
}

// ------------------------------------------------------------ trace

bool Reader3DS::OpenLog(const char* path)
{
    // The trace goes next to the file read, in a folder the user chose; a
    // symbolic link there is not followed.
    const std::string logPath = folder + "logfile.dat";
    // An older trace is overwritten. If the file cannot be opened the log stays null, and the
    // import runs on without a trace because the logging methods return at once.
    const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    log = fdopen(fd, "w");
    if (!log) {
        // A failed fdopen leaves the descriptor open, so it is closed here; after success fclose
        // closes both.
        close(fd);
        return false;
    }
    std::fprintf(log, "Trace file opened for %s.\n", path);
    return true;
}

// Starts the line with the chunk's offset in the file, in hexadecimal. Callers often read a value
// right in the argument list: those reads happen even without a log and may count an error, so
// such a call cannot be dropped as mere tracing.
void Reader3DS::Log(const Chunk3DS& chunk, const char* format, ...)
{
    if (!log) return;
    // An empty string padded to a width makes the indentation: at depth 3 it prints six spaces.
    std::fprintf(log, "%06x: %*s", chunk.start, 2 * (depth > 0 ? depth : 0), "");
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fputc('\n', log);
}

void Reader3DS::LogUnknown(const Chunk3DS& chunk, const char* parent)
{
    Log(chunk, "Unknown %s sub-chunk 0x%04x", parent, chunk.id);
}

void Reader3DS::LogMore(const char* format, ...)
{
    if (!log) return;
    std::fprintf(log, "%*s", 2 * (depth > 0 ? depth : 0) + 12, "");
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fputc('\n', log);
}

// ------------------------------------------------------------ the file

Object* Reader3DS::Read(const char* objectName)
{
    // The walk below only collects. The object is built after the whole file has been read,
    // because meshes are matched to keyframer nodes by name and either may come later than the
    // other.
    limit = uint64_t(fileSize);
    Chunk3DS main;
    ReadChunkHeader(main);
    if (ImportErrorCount == 0 && main.id != CHUNK_3DS_MAIN) CountError();
    // MAIN may end before the file does; bytes behind it are not looked at.
    if (ImportErrorCount == 0 && (main.length < 6 || main.End() > uint64_t(fileSize))) CountError();
    if (ImportErrorCount == 0) {
        Log(main, "MAIN");
        // MAIN has to be the first chunk, at offset 0, so its children start at 6.
        WalkChildren(main, 6, [&](const Chunk3DS& chunk) {
            switch (chunk.id) {
            case CHUNK_3DS_VERSION: Log(chunk, "0x0002"); break;
            case CHUNK_3DS_MDATA:
                Log(chunk, "MDATA");
                ReadMData(chunk);
                break;
            case CHUNK_3DS_KFDATA:
                Log(chunk, "KFDATA");
                ReadKeyframer(chunk);
                break;
            default: LogUnknown(chunk, "main");
            }
        });
    }
    Object* object = nullptr;
    if (ImportErrorCount == 0) object = BuildImportedObject(objectName && *objectName ? objectName : "object");
    if (log) {
        std::fprintf(log, "Readerrors = %d.\n", ImportErrorCount);
        std::fprintf(log, "Trace file closed.\n");
        std::fclose(log);
        log = nullptr;
    }
    // Tested again after building: an object made while an error was counted is thrown away, so a
    // caller gets either a complete object or null.
    if (ImportErrorCount != 0) {
        delete object;
        return nullptr;
    }
    return object;
}

// Materials and meshes are finished in the order they stand in the file. A face group looks its
// material up among the records read so far, so a mesh is given the materials whose entries
// precede it.
void Reader3DS::ReadMData(const Chunk3DS& mdata)
{
    WalkChildren(mdata, mdata.start + 6, [&](const Chunk3DS& chunk) {
        switch (chunk.id) {
        case CHUNK_3DS_NAMED_OBJECT:
            // Null comes back for an object without a mesh to show, such as a light or a camera.
            // Others are added at the tail, which keeps the file's order.
            if (ComRec* component = ReadNamedObject(chunk)) {
                if (lastComponent)
                    lastComponent->next = component;
                else
                    components = component;
                lastComponent = component;
            }
            break;
        case CHUNK_3DS_MAT_ENTRY:
            Log(chunk, "MAT_ENTRY");
            ReadMaterialEntry(chunk);
            break;
        case CHUNK_3DS_MESH_VERSION: Log(chunk, "MESH_VERSION %d", static_cast<int>(ReadU32())); break;
        case CHUNK_3DS_MASTER_SCALE: Log(chunk, "MASTER_SCALE %f", ReadF32()); break;
        case CHUNK_3DS_OLD_VERSION: Log(chunk, "XXX_VERSION??? 0x%08x", ReadU32()); break;
        default:
            // Backgrounds, fog, shadows, views and the like are not the
            // model: logged by name and dropped.
            if (!ReadSceneSetting(chunk)) LogUnknown(chunk, "MDATA");
        }
    });
}

// Nothing read here reaches the object, but a value cut off by the chunk's end still counts as an
// error and ends the import. False means only that the id is none of the settings, so the caller
// logs it as unknown.
bool Reader3DS::ReadSceneSetting(const Chunk3DS& chunk)
{
    switch (chunk.id) {
    case CHUNK_3DS_BIT_MAP: {
        const std::string name = ReadString();
        Log(chunk, "BIT_MAP \"%s\"", name.c_str());
        return true;
    }
    case CHUNK_3DS_USE_BIT_MAP: Log(chunk, "USE_BIT_MAP"); return true;
    case CHUNK_3DS_SOLID_BGND:
        Log(chunk, "SOLID_BGND");
        LogColourChildren(chunk, chunk.start + 6, "SOLID_BGND");
        return true;
    case CHUNK_3DS_USE_SOLID_BGND: Log(chunk, "USE_SOLID_BGND"); return true;
    case CHUNK_3DS_V_GRADIENT:
        Log(chunk, "V_GRADIENT %.6g", ReadF32());
        // The children start behind the header and one float: 6 + 4 = 10.
        LogColourChildren(chunk, chunk.start + 10, "V_GRADIENT");
        return true;
    case CHUNK_3DS_USE_V_GRADIENT: Log(chunk, "USE_V_GRADIENT"); return true;
    case CHUNK_3DS_LO_SHADOW_BIAS: Log(chunk, "LO_SHADOW_BIAS %f", ReadF32()); return true;
    case CHUNK_3DS_SHADOW_MAP_SIZE: Log(chunk, "SHADOW_MAP_SIZE %d", ReadI16()); return true;
    case CHUNK_3DS_SHADOW_FILTER: Log(chunk, "SHADOW_FILTER %f", ReadF32()); return true;
    case CHUNK_3DS_RAY_FILTER: Log(chunk, "RAY_FILTER %f", ReadF32()); return true;
    case CHUNK_3DS_O_CONSTS: {
        float v[3];
        for (float& f : v) f = ReadF32();
        Log(chunk, "O_CONSTS <%.6g, %.6g, %.6g>", v[0], v[1], v[2]);
        return true;
    }
    case CHUNK_3DS_AMBIENT_LIGHT:
        Log(chunk, "AMBIENT_LIGHT");
        LogColourChildren(chunk, chunk.start + 6, "AMBIENT_LIGHT");
        return true;
    case CHUNK_3DS_FOG:
    case CHUNK_3DS_DISTANCE_CUE: {
        float v[4];
        for (float& f : v) f = ReadF32();
        const bool fog = chunk.id == CHUNK_3DS_FOG;
        Log(chunk, "%s near=%.6g, nDensity=%.6g, far=%.6g, fDensity=%.6g", fog ? "FOG" : "DISTANCE_CUE", v[0], v[1],
            v[2], v[3]);
        // Six bytes of header and four floats of four bytes each: the children start at 22.
        LogColourChildren(chunk, chunk.start + 22, fog ? "FOG" : "DISTANCE_CUE");
        return true;
    }
    case CHUNK_3DS_USE_FOG: Log(chunk, "USE_FOG"); return true;
    case CHUNK_3DS_USE_DISTANCE_CUE: Log(chunk, "USE_DISTANCE_CUE"); return true;
    case CHUNK_3DS_LAYER_FOG: Log(chunk, "LAYER_FOG <...>"); return true;
    case CHUNK_3DS_DEFAULT_VIEW: Log(chunk, "DEFAULT_VIEW <...>"); return true;
    case CHUNK_3DS_VIEWPORT_LAYOUT: Log(chunk, "VIEWPORT_LAYOUT <...>"); return true;
    default: return false;
    }
}

void Reader3DS::LogColourChildren(const Chunk3DS& parent, uint64_t from, const char* parentName)
{
    // A setting too short for its own values has already counted an error while they were read;
    // there is no sense in looking for children then.
    if (ImportErrorCount != 0 || from > parent.End()) return;
    WalkChildren(parent, from, [&](const Chunk3DS& child) {
        switch (child.id) {
        case CHUNK_3DS_COLOR_F: {
            float v[3];
            for (float& f : v) f = ReadF32();
            Log(child, "COLOR_F <%.6g, %.6g, %.6g>", v[0], v[1], v[2]);
            break;
        }
        case CHUNK_3DS_FOG_BGND: Log(child, "FOG_BGND"); break;
        case CHUNK_3DS_USE_DISTANCE_CUE: Log(child, "USE_DISTANCE_CUE"); break;
        default: LogUnknown(child, parentName);
        }
    });
}

// Yields at most one component, which the caller owns, or null when the object has no usable mesh.
// The name read here goes to the mesh and is what later ties it to a keyframer node.
ComRec* Reader3DS::ReadNamedObject(const Chunk3DS& chunk)
{
    const std::string name = ReadString();
    Log(chunk, "NAMED_OBJECT \"%s\"", name.c_str());
    if (ImportErrorCount != 0) return nullptr;
    ComRec* component = nullptr;
    // The name has no fixed length, so the children start wherever the string ended.
    WalkChildren(chunk, offset, [&](const Chunk3DS& child) {
        switch (child.id) {
        case CHUNK_3DS_N_TRI_OBJECT:
            Log(child, "N_TRI_OBJECT");
            if (ComRec* mesh = ReadTriMesh(child, name)) {
                delete component;  // a later mesh replaces an earlier one
                component = mesh;
            }
            break;
        case CHUNK_3DS_N_DIRECT_LIGHT:
            Log(child, "N_DIRECT_LIGHT");
            Log(child, "readDirectLight() not done <...>");
            break;
        case CHUNK_3DS_N_CAMERA:
            Log(child, "N_CAMERA");
            Log(child, "readCamera() not done <...>");
            break;
        default: LogUnknown(child, "NAMED_OBJECT");
        }
    });
    // A later child can fail after a mesh was completed. That component is in no list yet and
    // would be lost if it were not deleted here.
    if (ImportErrorCount != 0) {
        delete component;
        return nullptr;
    }
    return component;
}

// ------------------------------------------------------------ meshes

ComRec* Reader3DS::ReadTriMesh(const Chunk3DS& chunk, const std::string& name)
{
    // A slot is an index into one particular mesh. With an old one left in place, the first face
    // group here would take the material as already added and point its faces at a wrong index.
    for (Material3DSRecord& record : materialRecords) record.slot = -1;
    // Held by a unique_ptr so that the early returns below free a half-read mesh.
    auto mesh = std::make_unique<SimpleSolid>();
    int texVertCount = 0;
    bool hasOrigin = false;
    Point3 origin;
    int badFaces = 0;
    itemsRead = 0;
    WalkChildren(chunk, chunk.start + 6, [&](const Chunk3DS& child) {
        switch (child.id) {
        case CHUNK_3DS_POINT_ARRAY: {
            const int n = ReadU16();
            Log(child, "POINT_ARRAY %d", n);
            // Three floats make 12 bytes a point: 100 points need 1200. Checking the count first
            // rejects a false one before any point is added.
            if (uint64_t(n) * 12 > BytesLeft()) {
                CountError();
                return;
            }
            for (int i = 0; i < n && ImportErrorCount == 0; i++) {
                const float x = ReadF32(), y = ReadF32(), z = ReadF32();
                if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                    CountError();
                    return;
                }
                // The file's z becomes y and its y becomes -z: (1, 2, 3) turns into (1, 3, -2).
                // This is a rotation, not a mirror image. Origins and node positions must be
                // turned the same way or they no longer fit the points.
                mesh->AddPoint(Point3{x, z, -y});
                if (++itemsRead % kProgressStep == 0) UpdateProgress();
            }
            break;
        }
        case CHUNK_3DS_POINT_FLAG_ARRAY: Log(child, "POINT_FLAG_ARRAY %d", ReadU16()); break;
        case CHUNK_3DS_TEX_VERTS: {
            const int n = ReadU16();
            Log(child, "TEX_VERTS %d", n);
            if (uint64_t(n) * 8 > BytesLeft()) {
                CountError();
                return;
            }
            for (int i = 0; i < n && ImportErrorCount == 0; i++) {
                const float u = ReadF32(), v = ReadF32();
                if (!std::isfinite(u) || !std::isfinite(v)) {
                    CountError();
                    return;
                }
                mesh->AddTexCoord(Point2{u, v});
                if (++itemsRead % kProgressStep == 0) UpdateProgress();
            }
            // ReadFaces compares corners with this count, so faces read before the texture
            // coordinates get none.
            texVertCount = mesh->texCoordCount;
            break;
        }
        case CHUNK_3DS_FACE_ARRAY: ReadFaces(child, mesh.get(), texVertCount, &badFaces); break;
        case CHUNK_3DS_MESH_MATRIX: {
            Log(child, "MESH_MATRIX");
            float rows[4][3];
            for (auto& row : rows)
                for (float& v : row) v = ReadF32();
            for (auto& row : rows) LogMore("(%.6f, %.6f, %.6f)", row[0], row[1], row[2]);
            // The origin is subtracted from every point further down, so a single value that is
            // not finite would spoil the whole mesh.
            if (!std::isfinite(rows[3][0]) || !std::isfinite(rows[3][1]) || !std::isfinite(rows[3][2])) {
                CountError();
                return;
            }
            // The fourth row is the origin of the mesh's own axes. The other three rows go to the
            // trace only.
            origin = Point3{rows[3][0], rows[3][2], -rows[3][1]};
            hasOrigin = true;
            break;
        }
        case CHUNK_3DS_SMOOTH_GROUP: Log(child, "SMOOTH_GROUP <...>"); break;
        case CHUNK_3DS_MESH_COLOR: Log(child, "MESH_COLOR <...>"); break;
        default: LogUnknown(child, "N_TRI_OBJECT");
        }
    });
    if (ImportErrorCount != 0) return nullptr;
    // A mesh without points is nothing to show.
    if (mesh->pointCount == 0) return nullptr;
    if (badFaces > 0)
        ShowMessagef("%d faces of \"%s\" name corners the mesh does not have, or one corner twice; they were left out.",
                     badFaces, name.c_str());
    // Unless offsets are to be kept, the points become relative to the origin: with the origin at
    // x = 10 a point at 12 is stored as 2. The pivot set below takes the origin in both cases. The
    // points are written directly here, hence the call that invalidates the geometry.
    if (hasOrigin && !Keep3DSOffsets) {
        for (int i = 0; i < mesh->pointCount; i++) mesh->points[i] = mesh->points[i] - origin;
        mesh->InvalidateGeometry();
    }
    // Reached when no face group added a material, either because there was none or because their
    // names matched no record.
    if (mesh->materialCount == 0 && theMeshMaterialDefaults.defaultMaterial)
        mesh->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
    // The normals are computed once, when the component builds (below).
    mesh->ShrinkToFit();
    auto* component = new MeshCom();
    component->SetName(name.c_str());
    // The component takes the mesh over; the unique_ptr is empty from here on.
    component->SetMesh(mesh.release());
    Placement pivot = component->GetPivot();
    pivot.origin = hasOrigin ? origin : Point3{};
    component->SetPivot(pivot);
    component->rebuild = 1;
    component->UpdateBounds();
    return component;
}

// Builds the faces from the points read so far, then handles the sub-chunks that assign materials
// to them. A face with impossible corners is counted and left out, while a list shorter than its
// count says is an error that ends the import.
void Reader3DS::ReadFaces(const Chunk3DS& chunk, SimpleSolid* mesh, int texVertCount, int* badFaces)
{
    const int n = ReadU16();
    Log(chunk, "FACE_ARRAY %d", n);
    // A face takes 8 bytes: three corner numbers and a flag word of two bytes each.
    if (uint64_t(n) * 8 > BytesLeft()) {
        CountError();
        return;
    }
    // Faces the mesh cannot hold are left out; the file's face numbers of
    // the material groups are mapped onto the faces kept.
    std::vector<int32_t> kept(size_t(n), -1);
    // Each kept entry holds the index OpenFace returned, or -1. If face 1 of four is left out its
    // entry stays -1, and a material group that names face 1 passes it by, while faces 2 and 3 are
    // still found under their new indexes.
    for (int f = 0; f < n && ImportErrorCount == 0; f++) {
        const int a = ReadU16(), b = ReadU16(), c = ReadU16();
        // The flags are not used, but the word has to be read or the next face would start two
        // bytes early.
        ReadU16();  // edge and wrap flags
        if (a >= mesh->pointCount || b >= mesh->pointCount || c >= mesh->pointCount || a == b || b == c || a == c) {
            ++*badFaces;
            continue;
        }
        // The file gives no separate texture indexes: texture coordinate i belongs to point i. A
        // face is textured only if all three corners have one.
        const bool textured = a < texVertCount && b < texVertCount && c < texVertCount;
        kept[size_t(f)] = mesh->OpenFace(0, textured ? FACE_HAS_TEXCOORDS : 0);
        // The corners go in backwards, so the file's a, b, c becomes c, b, a and the winding is
        // reversed; the change of axes, being a rotation, does not do that. The texture index is
        // set before each corner so that both belong together.
        for (int corner : {c, b, a}) {
            theFaceBuilder.currentTexCoord = corner;
            mesh->VertexN(corner);
        }
        mesh->CloseFace();
        if (++itemsRead % kProgressStep == 0) UpdateProgress();
    }
    if (ImportErrorCount != 0) return;
    WalkChildren(chunk, offset, [&](const Chunk3DS& child) {
        if (child.id == CHUNK_3DS_MSH_MAT_GROUP) {
            std::string name = ReadString();
            // The same replacement as in ReadMaterialEntry; without it the group would look for a
            // name no record is stored under.
            if (name == kDefaultMaterialName) {
                name = kDefaultStandIn;
                defaultNamed = true;
            }
            const int count = ReadU16();
            Log(child, "MSH_MAT_GROUP \"%s\" %d", name.c_str(), count);
            if (uint64_t(count) * 2 > BytesLeft()) {
                CountError();
                return;
            }
            // The newest material of the name.
            auto newest = newestRecord.find(name);
            // A pointer into the vector is good here because no record is added while faces are
            // being read.
            Material3DSRecord* record = newest == newestRecord.end() ? nullptr : &materialRecords[newest->second];
            // The material joins the mesh with the first group that names it; further groups of
            // the same mesh use the slot again.
            if (record && record->slot < 0 && record->material) {
                record->slot = mesh->AddMaterial(record->material);
                mesh->SetMaterialNameN(record->slot, record->material->name.c_str());
            }
            for (int i = 0; i < count && ImportErrorCount == 0; i++) {
                const int face = ReadU16();
                // Numbers beyond the face list and those of faces left out are ignored. The
                // numbers are read even when the name matches no record; the faces then keep the
                // material they had.
                if (record && record->slot >= 0 && face < n && kept[size_t(face)] >= 0)
                    mesh->SetFaceMaterial(kept[size_t(face)], record->slot);
            }
        } else if (child.id == CHUNK_3DS_SMOOTH_GROUP) {
            // One word of four bytes per face follows the header, so the length alone gives the
            // number of faces.
            Log(child, "SMOOTH_GROUP %d <...>", static_cast<int>((child.length - 6) / 4));
        } else {
            LogUnknown(child, "FACE_ARRAY");
        }
    });
}

// ------------------------------------------------------------ materials

void Reader3DS::ReadMaterialEntry(const Chunk3DS& chunk)
{
    Material3DSRecord record;
    WalkChildren(chunk, chunk.start + 6, [&](const Chunk3DS& child) {
        // Cases that return have dealt with their chunk in full. Those that break share the code
        // after the switch, which reads a colour or a percentage and uses the label for the trace
        // and for the message.
        const char* label = nullptr;
        switch (child.id) {
        case CHUNK_3DS_MAT_NAME:
            record.name = ReadString();
            Log(child, "MAT_NAME \"%s\"", record.name.c_str());
            if (record.name == kDefaultMaterialName) {
                record.name = kDefaultStandIn;
                defaultNamed = true;
            }
            return;
        case CHUNK_3DS_MAT_AMBIENT: label = "MAT_AMBIENT"; break;
        case CHUNK_3DS_MAT_DIFFUSE: label = "MAT_DIFFUSE"; break;
        case CHUNK_3DS_MAT_SPECULAR: label = "MAT_SPECULAR"; break;
        case CHUNK_3DS_MAT_SHININESS: label = "MAT_SHININESS"; break;
        case CHUNK_3DS_MAT_SHIN2PCT: label = "MAT_SHIN2PCT"; break;
        case CHUNK_3DS_MAT_TRANSPARENCY: label = "MAT_TRANSPARENCY"; break;
        case CHUNK_3DS_MAT_XPFALL: label = "MAT_XPFALL"; break;
        case CHUNK_3DS_MAT_REFBLUR: label = "MAT_REFBLUR"; break;
        case CHUNK_3DS_MAT_SELF_ILPCT: label = "MAT_SELF_ILPCT"; break;
        case CHUNK_3DS_MAT_TEXMAP:
            Log(child, "MAT_TEXMAP");
            ReadTextureMap(child, record);
            return;
        case CHUNK_3DS_MASTER_SCALE: Log(child, "MASTER_SCALE %f", ReadF32()); return;
        case CHUNK_3DS_MAT_WIRESIZE: Log(child, "MAT_WIRESIZE %f", ReadF32()); return;
        default: LogUnknown(child, "MAT_ENTRY"); return;
        }
        Log(child, "%s", label);
        const std::string funny = std::string("Funny ") + label;
        if (child.id == CHUNK_3DS_MAT_AMBIENT || child.id == CHUNK_3DS_MAT_DIFFUSE ||
            child.id == CHUNK_3DS_MAT_SPECULAR) {
            uint8_t rgb[3] = {0, 0, 0};
            if (!ReadColorChunks(child, rgb)) {
                // A property without a readable value gets a message and stays marked as not
                // given; only a counted error ends the import.
                if (ImportErrorCount == 0) ShowMessage(funny.c_str());
                return;
            }
            uint8_t* into = child.id == CHUNK_3DS_MAT_AMBIENT   ? record.ambient
                            : child.id == CHUNK_3DS_MAT_DIFFUSE ? record.diffuse
                                                                : record.specular;
            std::memcpy(into, rgb, 3);
            (child.id == CHUNK_3DS_MAT_AMBIENT   ? record.hasAmbient
             : child.id == CHUNK_3DS_MAT_DIFFUSE ? record.hasDiffuse
                                                 : record.hasSpecular) = true;
            return;
        }
        float value = 0.0f;
        if (!ReadPercentage(child, &value)) {
            if (ImportErrorCount == 0) ShowMessage(funny.c_str());
            return;
        }
        switch (child.id) {
        case CHUNK_3DS_MAT_SHININESS:
            record.hasShininess = true;
            record.shininess = value;
            break;
        case CHUNK_3DS_MAT_SHIN2PCT:
            record.hasShin2 = true;
            record.shin2 = value;
            break;
        case CHUNK_3DS_MAT_TRANSPARENCY:
            record.hasTransparency = true;
            record.transparency = value;
            break;
        case CHUNK_3DS_MAT_SELF_ILPCT:
            record.hasSelfIllum = true;
            record.selfIllum = value;
            break;
        default: break;  // fall-off and blur are not used
        }
    });
    // Returning before anything is built means a damaged entry leaves no Material to free.
    if (ImportErrorCount != 0) return;
    record.material = BuildMaterial(record);
    // The size before push_back is the index the record is about to get. An earlier entry of the
    // same name is overwritten, so meshes that follow use the newer material while earlier ones
    // keep theirs.
    newestRecord[record.name] = materialRecords.size();
    materialRecords.push_back(std::move(record));
}

// Only the map's file name is kept, the last one if there are several. The texture is attached in
// BuildMaterial, when there is a Material to attach it to.
void Reader3DS::ReadTextureMap(const Chunk3DS& chunk, Material3DSRecord& record)
{
    WalkChildren(chunk, chunk.start + 6, [&](const Chunk3DS& child) {
        if (child.id == CHUNK_3DS_MAT_MAPNAME) {
            record.mapName = ReadString();
            Log(child, "MAT_MAPNAME \"%s\"", record.mapName.c_str());
        } else {
            LogUnknown(child, "MAT_TEXMAP");
        }
    });
}

// Turns the collected values into a Material and appends it to the import's list, which owns it;
// the record merely points to it. For the factors, the alpha and the phong size, the matching
// inherit flag is cleared as the value is set.
Material* Reader3DS::BuildMaterial(Material3DSRecord& record)
{
    // A second entry of a name a mesh may already use gets a name of its
    // own: the first stays where the meshes hold it.
    std::string name = record.name;
    // With "Red" taken, a second entry becomes "Red00" and a third "Red01". The counter is a
    // reference into nextSuffix, so each further entry goes on from the last number instead of
    // trying them all again. If the file has a "Red00" of its own, the loop simply moves to the
    // next number.
    for (int& n = nextSuffix[record.name]; materialNames.count(name); n++) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", n);
        name = record.name + digits;
    }
    materialNames.insert(name);
    auto* material = new Material(name.c_str());
    MaterialProperties& p = *material->front;
    if (record.hasAmbient) {
        p.ambientColor = ColorRGBA{record.ambient[0], record.ambient[1], record.ambient[2], 255};
        p.lockAmbientToDiffuse = false;
    }
    if (record.hasDiffuse) {
        // Set one by one so that the alpha, which belongs to the transparency below, is not
        // overwritten.
        p.diffuseColor.r = record.diffuse[0];
        p.diffuseColor.g = record.diffuse[1];
        p.diffuseColor.b = record.diffuse[2];
    }
    if (record.hasSpecular)
        p.specularColor = ColorRGBA{record.specular[0], record.specular[1], record.specular[2], 255};
    // A transparency of zero leaves both the alpha and its inherit flag as they were.
    if (record.hasTransparency && record.transparency > 0.0f) {
        // Transparency is the opposite of alpha: 0.25 gives 63.75, cut to 63, and so an alpha of
        // 192; 1.0 gives 0.
        p.diffuseColor.a = static_cast<uint8_t>(255 - static_cast<int>(record.transparency * 255.0f));
        p.inherit[INHERIT_ALPHA] = false;
        p.UpdateTransparency();
    }
    if (record.hasShin2) {
        p.specularFactor = record.shin2;
        p.inherit[INHERIT_SPECULAR_FACTOR] = false;
    }
    // The exponent makes equal steps of shininess multiply the size: 0 gives 1, 0.15 gives 2 and
    // 0.45 gives 8. At exactly 0 the size is not above one, and the flag below is false.
    if (record.hasShininess) {
        // The shininess fraction 0..1 spans phong sizes 1 to 2^(1 / 0.15).
        p.phongSize = static_cast<float>(std::pow(2.0, record.shininess / 0.15));
        p.inherit[INHERIT_PHONG_SIZE] = false;
        p.phongSizeAboveOne = p.phongSize > 1.0f;
    }
    if (record.hasSelfIllum) {
        p.emissiveFactor = record.selfIllum;
        p.inherit[INHERIT_EMISSIVE_FACTOR] = false;
        // The glow takes the file's diffuse colour. Without one the factor works on the emissive
        // colour the Material already has.
        if (record.hasDiffuse)
            p.emissiveColor = ColorRGBA{record.diffuse[0], record.diffuse[1], record.diffuse[2], 255};
    }
    if (!record.mapName.empty()) AttachTexture(p, record.mapName);
    // Comes last, after the texture too, so that it sees all the properties set above.
    material->UpdateFlags();
    // Names are all different: the list grows at its end.
    if (lastMaterial)
        lastMaterial->next = material;
    else
        materials = material;
    lastMaterial = material;
    return material;
}

namespace {

// False for a missing path as well as for a folder, pipe or device. stat follows symbolic links,
// so a link to a regular file counts as one.
bool RegularFileAt(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// The material refers to its texture by base name only, while the project holds the texture
// itself. A map that cannot be loaded is still offered to the project as a texture without an
// image, so the name and the file it came from are not lost.
void Reader3DS::AttachTexture(MaterialProperties& properties, const std::string& mapName)
{
    const std::string base = GetFileBaseName(mapName.c_str());
    TextureChannel* channel = properties.GetTextureChannel(CHANNEL_DIFFUSE);
    if (!channel) return;
    // A map name that leaves no base name switches the channel off instead of naming an empty
    // texture.
    if (base.empty()) {
        channel->SetTextureName(nullptr);
        channel->inUse = false;
        return;
    }
    // A name the project already has is not loaded again; the channel below just refers to it.
    // Without a project only the name is set.
    if (project && !project->FindTexture(base.c_str())) {
        // The map's file, by its name in the model's folder first, then where
        // the file says; only a regular file is opened.
        std::string fileName, leaf, extension;
        SplitPath(mapName.c_str(), nullptr, &leaf, &extension);
        // For a map "maps/wood.tga" and a model in "/models/", "/models/wood.tga" is tried first
        // and "maps/wood.tga" after it. The folder already ends in a slash or is empty.
        const std::string inFolder = folder + leaf + (extension.empty() ? "" : "." + extension);
        std::string path = RegularFileAt(inFolder) ? inFolder : RegularFileAt(mapName) ? mapName : std::string();
        std::unique_ptr<TBBitmap24> image;
        if (!path.empty()) image = LoadTextureImage(path, folder, false);
        if (!image && TextureWarningsEnabled) {
            // Any answer other than 1 clears the global flag, and further missing maps then pass
            // without a question.
            if (AskOKCancel2("Can't open texture file:\n\n(Cancel to stop warnings)\n\n", mapName.c_str()) != 1)
                TextureWarningsEnabled = false;
        }
        auto texture = std::make_unique<TextureObject>(base.c_str(), std::move(image));
        texture->SetFileName(path.empty() ? mapName.c_str() : path.c_str(), 0);
        auto* listed = new ProjectTexture(std::move(texture));
        listed->fileNames[0] = path.empty() ? mapName : path;
        // A refused texture stays with the caller and is deleted here; an accepted one belongs to
        // the project.
        if (!project->AddTexture(listed)) delete listed;
    }
    channel->SetTextureName(base.c_str());
    channel->inUse = true;
    properties.usedChannelMask |= 1 << CHANNEL_DIFFUSE;
}

// ------------------------------------------------------------ keyframer

void Reader3DS::ReadKeyframer(const Chunk3DS& chunk)
{
    // Only the object nodes affect the result. The segment, the current time and the header are
    // read for the trace.
    WalkChildren(chunk, chunk.start + 6, [&](const Chunk3DS& child) {
        switch (child.id) {
        case CHUNK_3DS_OBJECT_NODE_TAG:
            Log(child, "OBJECT_NODE_TAG");
            ReadObjectNode(child);
            break;
        case CHUNK_3DS_KFSEG: {
            // Read into variables first: as two arguments of one call the reads could run in
            // either order and swap the values.
            const uint32_t first = ReadU32(), last = ReadU32();
            Log(child, "KFSEG  start %d, end %d", static_cast<int>(first), static_cast<int>(last));
            break;
        }
        case CHUNK_3DS_KFCURTIME: Log(child, "KFCURTIME %d", static_cast<int>(ReadU32())); break;
        case CHUNK_3DS_KFHDR: {
            const int revision = ReadI16();
            const std::string scene = ReadString();
            const uint32_t frames = ReadU32();
            Log(child, "KFHDR  rev. %d, \"%s\", frames=%d", revision, scene.c_str(), static_cast<int>(frames));
            break;
        }
        default: LogUnknown(child, "KFDATA");
        }
    });
}

// Fills a local record from sub-chunks in any order and adds it to the list only if none of them
// failed.
void Reader3DS::ReadObjectNode(const Chunk3DS& chunk)
{
    Node3DSRecord node;
    WalkChildren(chunk, chunk.start + 6, [&](const Chunk3DS& child) {
        switch (child.id) {
        case CHUNK_3DS_NODE_HDR: {
            node.name = ReadString();
            const int flags1 = ReadU16(), flags2 = ReadU16();
            // Read as signed, so 0xFFFF in the file becomes -1, the value that means no parent.
            node.parentId = ReadI16();
            Log(child, "NODE_HDR \"%s\" %04x %04x heir=%d", node.name.c_str(), flags1, flags2, node.parentId);
            break;
        }
        case CHUNK_3DS_INSTANCE_NAME:
            node.instanceName = ReadString();
            node.hasInstanceName = true;
            Log(child, "INSTANCE_NAME \"%s\"", node.instanceName.c_str());
            break;
        case CHUNK_3DS_NODE_ID:
            node.id = ReadI16();
            Log(child, "NODE_ID %d", node.id);
            break;
        // The pivot and the bounding box go to the trace only; the node's place comes from its
        // position track.
        case CHUNK_3DS_PIVOT: {
            float v[3];
            for (float& f : v) f = ReadF32();
            Log(child, "PIVOT <%.6g, %.6g, %.6g>", v[0], v[1], v[2]);
            break;
        }
        case CHUNK_3DS_BOUNDBOX: {
            float v[6];
            for (float& f : v) f = ReadF32();
            Log(child, "BOUNDBOX min: <%.6g, %.6g, %.6g>", v[0], v[1], v[2]);
            LogMore("     max: <%.6g, %.6g, %.6g>", v[3], v[4], v[5]);
            break;
        }
        case CHUNK_3DS_MORPH_SMOOTH: Log(child, "MORPH_SMOOTH %.6g", ReadF32()); break;
        case CHUNK_3DS_MORPH_TRACK_TAG: Log(child, "MORPH_TRACK_TAG <...>"); break;
        case CHUNK_3DS_POS_TRACK_TAG: {
            // The first key's position is the node's; the others are motion.
            float first[3] = {0, 0, 0};
            if (!ReadTrack(child, "POS_TRACK_TAG", 3, first) || ImportErrorCount != 0) break;
            if (!std::isfinite(first[0]) || !std::isfinite(first[1]) || !std::isfinite(first[2])) {
                CountError();
                break;
            }
            // The same change of axes as for the points of a mesh.
            node.position = Point3{first[0], first[2], -first[1]};
            break;
        }
        case CHUNK_3DS_ROT_TRACK_TAG: ReadTrack(child, "ROT_TRACK_TAG", 4, nullptr); break;
        case CHUNK_3DS_SCL_TRACK_TAG: ReadTrack(child, "SCL_TRACK_TAG", 3, nullptr); break;
        default: LogUnknown(child, "OBJECT_NODE_TAG");
        }
    });
    if (ImportErrorCount == 0) nodes.push_back(std::move(node));
}

bool Reader3DS::ReadTrack(const Chunk3DS& chunk, const char* label, int valueCount, float* firstValue)
{
    // A header of 14 bytes and at least one key.
    const uint32_t keyBytes = 6 + 4 * uint32_t(valueCount);
    // A key holds a frame of 2 bytes, flags of 4 and 4 for each value: 18 bytes with three values,
    // 22 with four. The shortest chunk read with three values is therefore 6 + 14 + 18 = 38 bytes
    // long.
    if (chunk.length < 6 + 14 + keyBytes) {
        Log(chunk, "%s <...>", label);
        return false;
    }
    uint16_t header[7];
    for (uint16_t& word : header) word = ReadU16();
    Log(chunk, "%s flags=%04x %04x %04x %04x %04x keys=%d %04x", label, header[0], header[1], header[2], header[3],
        header[4], header[5], header[6]);
    // The count says how many keys follow; only those the chunk holds are read.
    const uint32_t fits = (chunk.length - 6 - 14) / keyBytes;
    // A chunk of 56 bytes with three values a key has room for (56 - 20) / 18 = 2 keys, so a
    // header that claims 5 still yields 2 and no error.
    const uint32_t keys = std::min<uint32_t>(header[5], fits);
    for (uint32_t k = 0; k < keys && ImportErrorCount == 0; k++) {
        const int frame = ReadI16();
        const uint32_t flags = ReadU32();
        float v[4] = {0, 0, 0, 0};
        for (int i = 0; i < valueCount; i++) v[i] = ReadF32();
        if (valueCount == 4)
            LogMore("     frame: %02d  %08x: %.6g <%.6g, %.6g, %.6g>", frame, flags, v[0], v[1], v[2], v[3]);
        else
            LogMore("     frame: %02d  %08x: <%.6g, %.6g, %.6g>", frame, flags, v[0], v[1], v[2]);
        if (k == 0 && firstValue)
            for (int i = 0; i < valueCount; i++) firstValue[i] = v[i];
    }
    // False also for a header that announces no keys; firstValue is then untouched and the node
    // keeps its starting position.
    return keys > 0;
}

// ------------------------------------------------------------ the object

Object* Reader3DS::BuildImportedObject(const char* name)
{
    auto object = std::make_unique<Object>(name);
    std::vector<ComRec*> leftovers;
    // The chain leaves the members before anything is handed on, so the reader's destructor cannot
    // delete a component the object already owns. From here each component is held by its node or
    // by the leftovers.
    ComRec* chain = components;
    components = lastComponent = nullptr;
    std::unordered_map<std::string, std::vector<int32_t>> nodesByName;
    // Several nodes may share a name; their indexes are listed in file order.
    for (size_t i = 0; i < nodes.size(); i++) nodesByName[nodes[i].name].push_back(int32_t(i));
    while (chain) {
        ComRec* component = chain;
        chain = chain->NextComponent();
        component->next = nullptr;
        Node3DSRecord* matched = nullptr;
        auto found = nodesByName.find(component->GetName());
        // Takes the first node of the name that has no mesh yet. Two meshes called "Box" go to the
        // first and second node of that name, and a third, with no node left, joins the leftovers.
        if (found != nodesByName.end())
            for (int32_t i : found->second)
                if (!nodes[size_t(i)].component) {
                    matched = &nodes[size_t(i)];
                    break;
                }
        if (matched)
            matched->component = component;
        else
            leftovers.push_back(component);
    }
    BuildNodeComponents(object.get());
    // Meshes without a node are gathered in one group at the top; for a file without keyframer
    // nodes that is all of them. The group is added to the object first, since components are
    // moved into it through the object.
    if (!leftovers.empty()) {
        auto* group = new GroupCom();
        object->AddComponent(group);
        for (ComRec* component : leftovers) {
            component->UpdateBounds();
            component->RecomputeNormals(false);
            object->AddComponent(component);
            object->MoveComponentIntoGroup(component, group);
        }
        group->UpdateBounds();
    }
    std::string defaultName;
    // Chosen while the materials are still the import's list, so that the new name differs from
    // the others in the file.
    if (defaultNamed) defaultName = MakeUniqueMaterialName("default", 0, materials);
    // The new object has no materials of its own: it takes the whole list,
    // whose names are all different.
    object->container.materials = materials;
    // The object owns the list now; clearing both pointers keeps the destructor from freeing it a
    // second time.
    materials = lastMaterial = nullptr;
    // The renaming goes through the object and so has to wait until the object has the list.
    if (defaultNamed) {
        object->RenameMaterial(kDefaultStandIn, defaultName.c_str());
        if (project) object->ResolveMaterials(project);
    }
    return object.release();
}

// Turns the flat node list into components and nested groups: first the links, then a walk from
// the top nodes down. The walk keeps its own stack and does not recurse, so a very deep hierarchy
// cannot exhaust the call stack.
void Reader3DS::BuildNodeComponents(Object* object)
{
    // Links by parent id; a link that would make a node its own ancestor is
    // skipped (the node stays at the top), so every node is reachable.
    std::unordered_map<int32_t, int32_t> byId;
    // emplace keeps the first node of an id; a later one with the same id is still built but is
    // not found as a parent.
    for (size_t i = 0; i < nodes.size(); i++)
        if (nodes[i].id != -1) byId.emplace(nodes[i].id, int32_t(i));
    std::vector<int32_t> root(nodes.size());
    for (size_t i = 0; i < nodes.size(); i++) root[i] = int32_t(i);
    // Climbs to the top of the tree a node belongs to, then points the nodes passed on the way
    // straight at it. That keeps the paths short, even for a long chain of nodes.
    auto findRoot = [&](int32_t i) {
        int32_t r = i;
        while (root[size_t(r)] != r) r = root[size_t(r)];
        while (root[size_t(i)] != r) {
            const int32_t next = root[size_t(i)];
            root[size_t(i)] = r;
            i = next;
        }
        return r;
    };
    std::vector<int32_t> top;
    for (size_t i = 0; i < nodes.size(); i++) {
        Node3DSRecord& node = nodes[i];
        auto parent = node.parentId == -1 ? byId.end() : byId.find(node.parentId);
        // Node i is not linked yet, so it is the root of its own tree, and a parent with that root
        // lies below it. Say node 0 names node 1 as its parent and node 1 names node 0: node 0 is
        // linked under node 1, then node 1 finds itself as the root and stays at the top. A node
        // that names itself is caught the same way.
        if (parent != byId.end() && findRoot(parent->second) != int32_t(i)) {
            node.parent = parent->second;
            nodes[size_t(parent->second)].children.push_back(int32_t(i));
            root[i] = findRoot(parent->second);
        } else {
            node.parent = -1;
        }
    }
    for (size_t i = 0; i < nodes.size(); i++)
        if (nodes[i].parent < 0) top.push_back(int32_t(i));

    struct Pending {
        int32_t node;
        GroupCom* group;
        int depth;
    };
    std::vector<Pending> stack;
    // Pushed backwards so that they come off the stack in file order; the children below are
    // treated alike.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, nullptr, 0});
    while (!stack.empty()) {
        // A copy, because pop_back ends the life of the element.
        const Pending at = stack.back();
        stack.pop_back();
        Node3DSRecord& node = nodes[size_t(at.node)];
        // Only nodes at the top are shifted, and only when offsets are not kept. The position goes
        // into the base and comes off the pivot: with a position of x = 5 a base of 0 and a pivot
        // of 8 become 5 and 3, and their sum is unchanged.
        const bool shift = !Keep3DSOffsets && node.parent < 0;
        // An instance name goes before the node's name, even over the name the mesh was matched
        // by.
        const std::string& label = node.hasInstanceName ? node.instanceName : node.name;
        auto place = [&](ComRec* component) {
            if (shift) {
                Placement base = component->GetBase();
                base.origin = base.origin + node.position;
                component->SetBase(base);
                Placement pivot = component->GetPivot();
                pivot.origin = pivot.origin - node.position;
                component->SetPivot(pivot);
                component->rebuild = 1;
            }
            if (!label.empty()) component->SetName(label.c_str());
        };
        // The node's own mesh goes into the group of its parent, beside the group made below for
        // its children and not inside it. Clearing the node's pointer first keeps the sweep at the
        // end from deleting a component the object owns.
        if (ComRec* component = node.component) {
            node.component = nullptr;
            place(component);
            component->UpdateBounds();
            object->AddComponent(component);
            if (at.group) object->MoveComponentIntoGroup(component, at.group);
        }
        if (node.children.empty()) continue;
        GroupCom* group = at.group;
        // Deeper than real files nest, the children join this level's group.
        if (at.depth < kMaxGroupDepth) {
            // Like a mesh, the group is added to the object first and then moved into the group
            // above it.
            group = new GroupCom();
            if (!label.empty()) group->SetName(label.c_str());
            object->AddComponent(group);
            if (at.group) object->MoveComponentIntoGroup(group, at.group);
            place(group);
        }
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.push_back({*it, group, at.depth + 1});
    }
    // Components matched to no built node (none are left, but a failed build
    // must not leak them).
    for (Node3DSRecord& node : nodes) {
        delete node.component;
        node.component = nullptr;
    }
}

} // namespace

// ------------------------------------------------------------ the format's reading job

Object* _3DSformat::Import(Project* project, const char* path, const char*, const char* name, const char*)
{
    // The count is shared and the reader takes any value other than zero as a failure, so an
    // earlier import's errors must be cleared first.
    ImportErrorCount = 0;
    FILE* file = OpenBinaryFile(path, false);
    if (!file) return nullptr;
    struct stat st{};
    // If the size cannot be found it counts as 0; the first read then fails and the import returns
    // null.
    const int64_t size = fstat(fileno(file), &st) == 0 ? int64_t(st.st_size) : 0;
    if (progress) {
        progress->BindFile(file, path);
        progress->Update();
    }
    Object* object = nullptr;
    {
        // The folder is empty for the current directory and otherwise ends in a slash, because the
        // reader puts file names straight behind it.
        Reader3DS reader(file, size, project, GetFileDirectory(path) == "." ? std::string()
                                                                            : GetFileDirectory(path) + "/",
                         progress);
        // The result is not needed: without a trace file the import runs just the same.
        if (LogFileImport) reader.OpenLog(path);
        object = reader.Read(name);
    }
    // Closed only after the reader's block has ended, since the reader uses the file for as long
    // as it lives.
    CloseBinaryFile();
    return object;
}
