// Building .3ds files chunk by chunk and walking the chunks of written ones.
#pragma once

#include "formats/_3DSformat.h"
#include "foundation/ProgramSwitches.h"
#include "model/GlobalData.h"
#include "model/Object.h"
#include "model/Project.h"
#include "support/Headless.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One chunk: its id, its own payload and its sub-chunks.
struct TestChunk {
    uint16_t id = 0;
    std::string payload;
    std::vector<TestChunk> children;

    // Children are turned into bytes first and the length is taken from the result, so nested
    // lengths agree at every depth.
    std::string Bytes() const
    {
        std::string inner = payload;
        for (const TestChunk& c : children) inner += c.Bytes();
        std::string out;
        out += char(id & 0xFF);
        out += char(id >> 8);
        // The length counts the six header bytes too: a payload of 2 bytes without children gives
        // 8.
        const uint32_t length = uint32_t(inner.size() + 6);
        // Lowest byte first, by shifting, so the result doesn't depend on the machine's byte
        // order.
        for (int i = 0; i < 4; i++) out += char((length >> (8 * i)) & 0xFF);
        return out + inner;
    }
};

// Built from a list of characters, so zero bytes are kept: 3 gives 03 00.
inline std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
    return s;
}
inline std::string F32(float f)
{
    // The bits are copied, not converted, so NaN and infinity reach the file as they are. 1.0 is
    // 0x3F800000 and is written 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
// The zero is added as a counted character; a plain "\0" literal would add nothing.
inline std::string Str(const std::string& s) { return s + std::string(1, '\0'); }

// A mesh chunk: points given as file coordinates, triangles as index triples.
inline TestChunk Points(const std::vector<float>& xyz)
{
    // Three floats make a point, and the count has 16 bits, so a test can declare at most 65535
    // points.
    std::string p = U16(uint16_t(xyz.size() / 3));
    for (float v : xyz) p += F32(v);
    return {CHUNK_3DS_POINT_ARRAY, p, {}};
}
inline TestChunk Faces(const std::vector<uint16_t>& abc, std::vector<TestChunk> children = {})
{
    std::string p = U16(uint16_t(abc.size() / 3));
    // Four words, 8 bytes, per face; FindChunks relies on that size to step over them. The indices
    // must come in threes, or the loop reads past the end.
    for (size_t i = 0; i < abc.size(); i += 3) p += U16(abc[i]) + U16(abc[i + 1]) + U16(abc[i + 2]) + U16(7);
    return {CHUNK_3DS_FACE_ARRAY, p, std::move(children)};
}
inline TestChunk TexVerts(const std::vector<float>& uv)
{
    std::string p = U16(uint16_t(uv.size() / 2));
    for (float v : uv) p += F32(v);
    return {CHUNK_3DS_TEX_VERTS, p, {}};
}
inline TestChunk MatGroup(const std::string& name, const std::vector<uint16_t>& faces)
{
    std::string p = Str(name) + U16(uint16_t(faces.size()));
    for (uint16_t f : faces) p += U16(f);
    return {CHUNK_3DS_MSH_MAT_GROUP, p, {}};
}
inline TestChunk Named(const std::string& name, std::vector<TestChunk> meshChildren)
{
    // The name comes first as the chunk's own payload, then one mesh chunk that holds the given
    // children.
    return {CHUNK_3DS_NAMED_OBJECT, Str(name), {TestChunk{CHUNK_3DS_N_TRI_OBJECT, "", std::move(meshChildren)}}};
}
// A triangle of three points.
inline TestChunk Triangle(const std::string& name, std::vector<TestChunk> extra = {})
{
    // Points go before faces, and the extra chunks follow both.
    std::vector<TestChunk> kids{Points({0, 0, 0, 1, 0, 0, 0, 1, 0}), Faces({0, 1, 2})};
    for (auto& k : extra) kids.push_back(std::move(k));
    return Named(name, std::move(kids));
}
inline TestChunk MatEntry(std::vector<TestChunk> children) { return {CHUNK_3DS_MAT_ENTRY, "", std::move(children)}; }
inline TestChunk MatName(const std::string& name) { return {CHUNK_3DS_MAT_NAME, Str(name), {}}; }
inline TestChunk File(std::vector<TestChunk> mdata, std::vector<TestChunk> kfdata = {})
{
    TestChunk main{CHUNK_3DS_MAIN, "", {{CHUNK_3DS_VERSION, U32(3), {}}, {CHUNK_3DS_MDATA, "", std::move(mdata)}}};
    // Without keyframe data the chunk is left out altogether, not written empty.
    if (!kfdata.empty()) main.children.push_back({CHUNK_3DS_KFDATA, "", std::move(kfdata)});
    return main;
}
inline TestChunk ObjectNode(int16_t id, const std::string& name, int16_t parent)
{
    // The signed numbers keep their bit pattern: a parent of -1 is written FF FF.
    return {CHUNK_3DS_OBJECT_NODE_TAG,
            "",
            {{CHUNK_3DS_NODE_ID, U16(uint16_t(id)), {}},
             {CHUNK_3DS_NODE_HDR, Str(name) + U16(0) + U16(0) + U16(uint16_t(parent)), {}}}};
}

// A chunk read back from a written file.
struct ReadChunk {
    uint16_t id = 0;
    std::string payload;  // everything after the header
    std::vector<ReadChunk> children;
};

// The sub-chunks of a payload from offset skip on (containers' own fields first).
inline std::vector<ReadChunk> ParseChunks(const std::string& bytes, size_t from, size_t to)
{
    std::vector<ReadChunk> out;
    while (from + 6 <= to) {
        ReadChunk c;
        // A char may be signed, so each byte goes through uint8_t first; otherwise 0x80 and above
        // would spread ones into the higher bits.
        c.id = uint16_t(uint8_t(bytes[from]) | (uint8_t(bytes[from + 1]) << 8));
        uint32_t length = 0;
        for (int i = 0; i < 4; i++) length |= uint32_t(uint8_t(bytes[from + 2 + i])) << (8 * i);
        // A length below six can't cover its own header, and zero would keep the loop in place for
        // ever. One that runs past the end is cut off here too; the chunks found so far are
        // returned.
        if (length < 6 || from + length > to) break;
        c.payload = bytes.substr(from + 6, length - 6);
        out.push_back(c);
        from += length;
    }
    return out;
}

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before a caller opens the file again. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every chunk of the id anywhere below the chunks, the walk entering the
// containers it knows (with their own leading fields).
inline void FindChunks(const std::string& bytes, size_t from, size_t to, uint16_t id, std::vector<ReadChunk>& out)
{
    for (const ReadChunk& c : ParseChunks(bytes, from, to)) {
        // A match is recorded before the walk goes into it, so an outer chunk comes before those
        // inside it.
        if (c.id == id) out.push_back(c);
        size_t skip = 0;
        switch (c.id) {
        case CHUNK_3DS_MAIN:
        case CHUNK_3DS_MDATA:
        case CHUNK_3DS_N_TRI_OBJECT:
        case CHUNK_3DS_MAT_ENTRY:
        case CHUNK_3DS_MAT_TEXMAP:
        case CHUNK_3DS_KFDATA:
        case CHUNK_3DS_OBJECT_NODE_TAG:
        case CHUNK_3DS_MAT_SHININESS:
        case CHUNK_3DS_MAT_TRANSPARENCY:
        case CHUNK_3DS_MAT_DIFFUSE: break;
        // The name's length varies: "box" and its zero put the first sub-chunk at offset 4.
        case CHUNK_3DS_NAMED_OBJECT: skip = c.payload.find('\0') + 1; break;
        case CHUNK_3DS_FACE_ARRAY: {
            const size_t n = uint8_t(c.payload[0]) | (uint8_t(c.payload[1]) << 8);
            // Two bytes of count and 8 per face: with one triangle the sub-chunks start at 10.
            skip = 2 + 8 * n;
            break;
        }
        // Other chunks are not entered, as their payload may be plain data that would be misread
        // as headers.
        default: continue;
        }
        // Offsets start afresh in the child's payload, which already lacks the header.
        FindChunks(c.payload, skip, c.payload.size(), id, out);
    }
}

inline std::vector<ReadChunk> Chunks(const std::string& file, uint16_t id)
{
    std::vector<ReadChunk> out;
    FindChunks(file, 0, file.size(), id, out);
    return out;
}

inline uint16_t PayloadU16(const ReadChunk& c, size_t at = 0)
{
    // The payload must reach at least to at + 1; no length is checked.
    return uint16_t(uint8_t(c.payload[at]) | (uint8_t(c.payload[at + 1]) << 8));
}

// A headless world with the program-wide materials and a current project.
class ThreeDSTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        CreateGlobalData();
        folder = MakeTempFolder();
        project = NewProject("test");
        // Kept before it is replaced, so that TearDown can put it back.
        saved = CurrentProject;
        CurrentProject = project;
        // The switches are global to the program, so a test may change them freely as long as
        // TearDown restores them. Both functions must use the same slot for the same switch.
        savedSwitches[0] = LogFileImport;
        savedSwitches[1] = Keep3DSOffsets;
        savedSwitches[2] = SplitTextured3DSPoints;
        savedSwitches[3] = Dummy3DSKData;
    }
    void TearDown() override
    {
        LogFileImport = savedSwitches[0];
        Keep3DSOffsets = savedSwitches[1];
        SplitTextured3DSPoints = savedSwitches[2];
        Dummy3DSKData = savedSwitches[3];
        // Put back before the project is closed, so the global doesn't go on pointing at it.
        CurrentProject = saved;
        CloseProject(project);
        // The base goes last, the reverse of SetUp, so its world still stands while the project is
        // closed.
        HeadlessTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // The object read from the chunk written to a file of that name.
    Object* Read(const TestChunk& main, const std::string& name = "model.3ds")
    {
        // Goes through a real file, since the importer takes a path.
        WriteAll(Path(name), main.Bytes());
        return The3DSFormat().Import(project, Path(name).c_str(), folder.c_str(), "model", "3ds");
    }

    std::string folder;
    Project* project = nullptr;
    Project* saved = nullptr;
    bool savedSwitches[4] = {};
};
