// The LightWave object reader: the chunk walk over an LWOB form, points,
// surface names, polygons and surface colours.
#include "formats/LWOformat.h"

#include "draw/Material.h"
#include "foundation/Messages.h"
#include "foundation/ReadProgress.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The progress display moves every this many items (chunks, points and
// polygons together).
constexpr uint32_t kLWOProgressMask = 0xFF;

// Numbers are stored high byte first, whatever the machine's own order: bytes 00 00 01 02 give
// 258.
uint32_t LWOU32(const unsigned char* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }
uint16_t LWOU16(const unsigned char* b) { return uint16_t(b[0] << 8 | b[1]); }

// The bits are assembled as an integer and copied, which avoids an aliasing cast: 3F 80 00 00
// gives 1.0.
float LWOF32(const unsigned char* b)
{
    const uint32_t bits = LWOU32(b);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One surface of the file: its name and, once a polygon or a "SURF" chunk
// uses it, its mesh slot and material.
struct SurfaceLWO {
    std::string name;
    // -1 means no material yet; MakeMaterial takes 0 or more as done.
    int slot = -1;
    Material* material = nullptr;
};

// Reads one file and is then spent: a successful Read hands the mesh and the materials to the
// object. After a failure they are freed with the reader.
class ReaderLWO {
public:
    ReaderLWO(FILE* input, uint64_t size, ReadProgress* progressRecord)
        : file(input), fileSize(size), progress(progressRecord)
    {
    }
    Object* Read(const char* name);

private:
    void CountItem();
    bool ReadChunkData(uint32_t size, std::vector<unsigned char>& data);
    // The padded NUL-terminated name at data[at]; false when no NUL ends it
    // inside the chunk.
    static bool Name(const std::vector<unsigned char>& data, size_t& at, std::string& out);
    void ReadPoints(uint32_t size);
    void ReadSurfaceNames(uint32_t size);
    void ReadPolygons(uint32_t size);
    // The polygon at word i (and, after a negative surface number, its
    // detail polygons), i moved past it; false on an error.
    bool TakePolygon(const std::vector<unsigned char>& data, size_t& i, bool detail);
    void ReadSurface(uint32_t size);
    void MakeMaterial(SurfaceLWO& surface);
    bool Error(const char* message = nullptr);

    // Borrowed, like the progress record; Import closes both after the reader is gone.
    FILE* file;
    uint64_t fileSize;
    ReadProgress* progress;
    std::unique_ptr<SimpleSolid> mesh = std::make_unique<SimpleSolid>();
    std::vector<SurfaceLWO> surfaces;
    // The materials made, each once per name: a second surface of a name
    // (or a name again in a later "SRFS") takes the first one's material
    // and slot.
    std::vector<std::unique_ptr<Material>> materials;
    // Runs parallel to materials: entry m is the mesh slot of materials[m], so both grow together.
    std::vector<int> materialSlots;
    uint32_t items = 0;
    // Polygons left out for naming missing points; they are reported at the end and do not fail
    // the read.
    int badPolygons = 0;
    bool stop = false;
};

// Returns false so that callers can write "return Error(...)". The stop flag ends the chunk loop
// in Read, and the raised count makes Read give null.
bool ReaderLWO::Error(const char* message)
{
    if (message) ShowMessage(message);
    ImportErrorCount++;
    stop = true;
    return false;
}

void ReaderLWO::CountItem()
{
    // With the mask 0xFF the display moves at items 255, 511, 767 and so on; a null progress
    // record is allowed.
    if ((++items & kLWOProgressMask) == kLWOProgressMask && progress) progress->Update();
}

bool ReaderLWO::ReadChunkData(uint32_t size, std::vector<unsigned char>& data)
{
    // Never ask for more than the file still holds.
    const long at = std::ftell(file);
    // The sum is made in 64 bits, so a huge size cannot wrap round. Testing before the resize
    // keeps a damaged size field from causing a huge allocation.
    if (at < 0 || uint64_t(at) + size > fileSize) return Error("Can't read pData");
    data.resize(size);
    if (size > 0 && std::fread(data.data(), 1, size, file) != size) return Error("Can't read pData");
    return true;
}

bool ReaderLWO::Name(const std::vector<unsigned char>& data, size_t& at, std::string& out)
{
    if (at >= data.size()) return false;
    const void* end = std::memchr(data.data() + at, 0, data.size() - at);
    if (!end) return false;
    const size_t length = size_t(static_cast<const unsigned char*>(end) - (data.data() + at));
    out.assign(reinterpret_cast<const char*>(data.data() + at), length);
    // Steps over the name, its NUL and a pad byte when needed to reach an even length: "ab" takes
    // 4 bytes and so does "abc". If the last pad byte is absent, at ends one past the data, which
    // is why callers compare it with the size before reading on.
    at += (length + 2) & ~size_t(1);
    return true;
}

// Points are read straight from the file, 12 bytes each. A size of 26 gives two points and skips 2
// bytes.
void ReaderLWO::ReadPoints(uint32_t size)
{
    const uint32_t count = size / 12;
    const long at = std::ftell(file);
    if (at < 0 || uint64_t(at) + size > fileSize) {
        Error("Can't read pData");
        return;
    }
    unsigned char b[12];
    for (uint32_t i = 0; i < count; i++) {
        CountItem();
        if (std::fread(b, 1, 12, file) != 12) {
            Error("Can't read pData");
            return;
        }
        const Point3 p{LWOF32(b), LWOF32(b + 4), LWOF32(b + 8)};
        // One infinite or NaN coordinate fails the whole read, so none reaches the mesh.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Error();
            return;
        }
        mesh->AddPoint(p);
    }
    // Bytes after the last whole point belong to no point.
    if (size % 12 != 0 && std::fseek(file, long(size % 12), SEEK_CUR) != 0) Error("Can't seek");
}

// Polygons refer to surfaces by position in this list, so order and repeated names are kept. A
// later chunk replaces the list, while materials already made stay.
void ReaderLWO::ReadSurfaceNames(uint32_t size)
{
    std::vector<unsigned char> data;
    if (!ReadChunkData(size, data)) return;
    surfaces.clear();
    for (size_t at = 0; at < data.size();) {
        std::string name;
        if (!Name(data, at, name)) {
            Error();
            return;
        }
        if (name.empty()) {
            Error("Zero length SRFS string");
            return;
        }
        SurfaceLWO surface;
        surface.name = name;
        // A name met before keeps its material and slot.
        for (size_t m = 0; m < materials.size(); m++)
            if (materials[m]->name == name) {
                surface.material = materials[m].get();
                surface.slot = materialSlots[m];
            }
        surfaces.push_back(std::move(surface));
    }
}

// Materials are made on first use, so a surface that is only listed gets none. Growing the vector
// moves the unique_ptrs but not the Material objects, so the raw pointers in the surfaces stay
// valid.
void ReaderLWO::MakeMaterial(SurfaceLWO& surface)
{
    if (surface.slot >= 0) return;
    for (size_t m = 0; m < materials.size(); m++)
        if (materials[m]->name == surface.name) {
            surface.material = materials[m].get();
            surface.slot = materialSlots[m];
            return;
        }
    materials.push_back(std::make_unique<Material>(surface.name.c_str()));
    surface.material = materials.back().get();
    surface.slot = mesh->AddMaterial(surface.material);
    mesh->SetMaterialNameN(surface.slot, surface.name.c_str());
    materialSlots.push_back(surface.slot);
}

// A record is a corner count, that many point numbers and a surface number, in 16-bit words. The
// words 3 0 1 2 1 from i = 0 give n = 3, corners from word 1, surface 1, and i = 5.
bool ReaderLWO::TakePolygon(const std::vector<unsigned char>& data, size_t& i, bool detail)
{
    const size_t words = data.size() / 2;
    auto word = [&](size_t k) { return LWOU16(data.data() + 2 * k); };
    if (i >= words) return Error();
    const size_t n = word(i);
    // The corners and the surface number must lie inside the chunk.
    if (i + n + 2 > words) return Error();
    const size_t first = i + 1;
    const int16_t surfaceNumber = int16_t(word(i + 1 + n));
    // Moving on before the record is used lets a skipped polygon leave i at the next one.
    i += n + 2;
    CountItem();
    // A detail polygon returns before its surface number is looked at, so the recursion goes one
    // level deep.
    if (detail) return true;
    // A negative surface number announces detail polygons: their count
    // follows, and they are read over.
    size_t details = 0;
    if (surfaceNumber < 0) {
        if (i >= words) return Error();
        details = word(i++);
    }
    // Surface numbers count from 1: the word 0xFFFE is -2 and means surfaces[1]. Negating as int
    // keeps -32768 from overflowing. With no surface names read yet, every number is refused.
    const int s = surfaceNumber < 0 ? -int(surfaceNumber) : int(surfaceNumber);
    if (s < 1 || size_t(s) > surfaces.size()) return Error();
    SurfaceLWO& surface = surfaces[size_t(s - 1)];
    MakeMaterial(surface);
    // With fewer than three corners there is no face, yet the surface already has its material
    // slot.
    if (n >= 3) {
        bool inside = true;
        // Point numbers are checked against the points read so far, so the points chunk has to
        // come before the polygons that use it.
        for (size_t k = 0; k < n; k++) inside = inside && int32_t(word(first + k)) < mesh->pointCount;
        if (inside) {
            mesh->OpenFace(surface.slot, 0);
            // Corners go in from last to first, which reverses the winding: 0 1 2 in the file
            // becomes 2 1 0 in the mesh.
            for (size_t k = n; k-- > 0;) mesh->VertexN(int32_t(word(first + k)));
            mesh->CloseFace();
        } else {
            badPolygons++;
        }
    }
    // Each detail takes at least two words, so an inflated count runs into the chunk's end and
    // fails there instead of looping on.
    for (size_t d = 0; d < details; d++)
        if (!TakePolygon(data, i, true)) return false;
    return true;
}

void ReaderLWO::ReadPolygons(uint32_t size)
{
    std::vector<unsigned char> data;
    if (!ReadChunkData(size, data)) return;
    const size_t words = data.size() / 2;
    // An odd last byte makes no word and is ignored.
    for (size_t i = 0; i < words && !stop;)
        if (!TakePolygon(data, i, false)) return;
}

void ReaderLWO::ReadSurface(uint32_t size)
{
    std::vector<unsigned char> data;
    if (!ReadChunkData(size, data)) return;
    size_t at = 0;
    std::string name;
    if (!Name(data, at, name)) {
        Error();
        return;
    }
    if (name.empty()) {
        Error("Zero length SURF string");
        return;
    }
    SurfaceLWO* surface = nullptr;
    for (SurfaceLWO& s : surfaces)
        if (s.name == name) {
            surface = &s;
            break;
        }
    // An unlisted name is only reported: no error is counted, the chunk is already consumed and
    // the walk goes on.
    if (!surface) {
        ShowMessage("Surface name lookup failed:");
        ShowMessage(name.c_str());
        return;
    }
    MakeMaterial(*surface);
    // A sub-chunk is a 4-byte id, a 2-byte length and its data; ids other than COLR are passed
    // over by their length. Fewer than 6 bytes left over end the loop without an error.
    while (at + 6 <= data.size()) {
        const unsigned char* sub = data.data() + at;
        const size_t length = LWOU16(sub + 4);
        if (at + 6 + length > data.size()) {
            Error();
            return;
        }
        if (std::memcmp(sub, "COLR", 4) == 0) {
            // The colour needs bytes 6 to 8 of the sub-chunk; further bytes are ignored and alpha
            // is fixed at 255.
            if (length < 3) {
                Error();
                return;
            }
            MaterialProperties& p = *surface->material->front;
            const ColorRGBA colour{sub[6], sub[7], sub[8], 255};
            p.ambientColor = colour;
            p.diffuseColor = colour;
            p.inherit[INHERIT_ALPHA] = false;
            p.UpdateTransparency();
        }
        at += 6 + length;
    }
    mesh->SetMaterialN(surface->slot, surface->material);
}

Object* ReaderLWO::Read(const char* name)
{
    // The header is "FORM", a 4-byte length and the form type at byte 8. The length is not used:
    // chunks are walked until the file ends.
    unsigned char header[12];
    if (std::fread(header, 1, 12, file) != 12 || std::memcmp(header, "FORM", 4) != 0) {
        Error("Missing FORM");
        return nullptr;
    }
    if (std::memcmp(header + 8, "LWO2", 4) == 0) {
        Error("LightWave 6.0 and greater file format not supported (LWO2)");
        return nullptr;
    }
    if (std::memcmp(header + 8, "LWOB", 4) != 0) {
        Error("Missing LWOBJ");
        return nullptr;
    }
    unsigned char chunk[8];
    // A header of fewer than 8 bytes counts as the end of the file, not as an error.
    while (!stop && std::fread(chunk, 1, 8, file) == 8) {
        CountItem();
        const uint32_t size = LWOU32(chunk + 4);
        if (std::memcmp(chunk, "PNTS", 4) == 0) {
            ReadPoints(size);
        } else if (std::memcmp(chunk, "SRFS", 4) == 0) {
            ReadSurfaceNames(size);
        } else if (std::memcmp(chunk, "POLS", 4) == 0) {
            ReadPolygons(size);
        } else if (std::memcmp(chunk, "SURF", 4) == 0) {
            ReadSurface(size);
        } else {
            char id[5] = {};
            // Unprintable id bytes become '?' so that the message stays readable.
            for (int k = 0; k < 4; k++) id[k] = chunk[k] >= 0x20 && chunk[k] < 0x7F ? char(chunk[k]) : '?';
            ShowMessagef("Unknown section=%s, 0x%08x bytes", id, size);
            // Seeking past the end of a file can succeed, so the size is compared first; otherwise
            // a truncated file would pass as complete.
            const long at = std::ftell(file);
            if (at < 0 || uint64_t(at) + size > fileSize || std::fseek(file, long(size), SEEK_CUR) != 0)
                Error("Can't seek");
        }
    }
    // Any error counted on the way discards the whole result, even if points and faces were
    // already read.
    if (ImportErrorCount != 0) return nullptr;
    if (badPolygons > 0)
        ShowMessagef("%d polygons name points the file does not have; they were left out.", badPolygons);
    auto object = std::make_unique<Object>(name);
    mesh->ShrinkToFit();
    auto* component = new MeshCom();
    component->SetMesh(mesh.release());
    Placement pivot = component->GetPivot();
    pivot.origin = Point3{};
    component->SetPivot(pivot);
    component->rebuild = 1;
    // Ownership passes to the object, while the Material objects stay at the addresses given to
    // the mesh.
    for (auto& m : materials) object->AddMaterial(std::move(m));
    materials.clear();
    object->AddComponent(component);
    component->UpdateBounds();
    return object.release();
}

} // namespace

// The project is not used: the object comes back unattached and the caller adds it.
Object* LWOformat::Import(Project*, const char* path, const char*, const char* name, const char*)
{
    ImportErrorCount = 0;
    FILE* file = OpenBinaryFile(path, false);
    if (!file) {
        ShowMessage2("Can't open file:", path ? path : "");
        return nullptr;
    }
    struct stat st{};
    // If fstat fails the size is 0, so the chunk size checks fail and the read is refused.
    const uint64_t size = fstat(fileno(file), &st) == 0 ? uint64_t(st.st_size) : 0;
    if (progress) {
        progress->BindFile(file, path);
        progress->Update();
    }
    Object* object = nullptr;
    {
        // The inner block destroys the reader before CloseBinaryFile frees the progress record it
        // points to.
        ReaderLWO reader(file, size, progress);
        object = reader.Read(name ? name : "");
    }
    CloseBinaryFile();
    return object;
}

LWOformat& TheLWOFormat()
{
    static LWOformat format;
    return format;
}
