// The 3D Studio format (".3ds"): binary files of nested chunks, each a u16 id
// and a u32 length (its 6 header bytes, its payload and its sub-chunks), all
// little-endian. The file's third axis is up: a file vector (x, y, z) is read
// as (x, z, -y) and a program vector is written as (x, -z, y); faces keep
// their corners in reverse order.
//
// Reading (_3DSImport.cpp) makes one Object: a mesh component per triangle
// mesh of the file, grouped by the file's keyframer hierarchy when it has
// one, the file's materials as the object's, their diffuse maps as project
// textures. Cameras, lights and scene settings are skipped. Every count,
// index and length is checked against its chunk and the file: a damaged file
// counts read errors and gives null, never more memory than its bytes fill.
//
// Writing (_3DSExport.cpp) saves an object, a figure, a sequence's figure or
// a scene as triangle meshes in world coordinates with the materials they
// use, names cut to the format's limits and made unique.
#pragma once

#include "formats/ImportExport.h"

#include <cstdint>
#include <functional>
#include <string>

// The chunk ids the reader and the writer handle.
enum Chunk3DSId : uint16_t {
    CHUNK_3DS_COLOR_F = 0x0010,
    CHUNK_3DS_COLOR_24 = 0x0011,
    CHUNK_3DS_LIN_COLOR_24 = 0x0012,
    CHUNK_3DS_LIN_COLOR_F = 0x0013,
    CHUNK_3DS_INT_PERCENTAGE = 0x0030,
    CHUNK_3DS_FLOAT_PERCENTAGE = 0x0031,
    CHUNK_3DS_OLD_VERSION = 0x0001,
    CHUNK_3DS_VERSION = 0x0002,
    CHUNK_3DS_MASTER_SCALE = 0x0100,
    CHUNK_3DS_MAIN = 0x4D4D,
    CHUNK_3DS_MDATA = 0x3D3D,
    CHUNK_3DS_MESH_VERSION = 0x3D3E,
    CHUNK_3DS_KFDATA = 0xB000,
    CHUNK_3DS_NAMED_OBJECT = 0x4000,
    CHUNK_3DS_N_TRI_OBJECT = 0x4100,
    CHUNK_3DS_N_DIRECT_LIGHT = 0x4600,
    CHUNK_3DS_N_CAMERA = 0x4700,
    CHUNK_3DS_POINT_ARRAY = 0x4110,
    CHUNK_3DS_POINT_FLAG_ARRAY = 0x4111,
    CHUNK_3DS_FACE_ARRAY = 0x4120,
    CHUNK_3DS_MSH_MAT_GROUP = 0x4130,
    CHUNK_3DS_TEX_VERTS = 0x4140,
    CHUNK_3DS_SMOOTH_GROUP = 0x4150,
    CHUNK_3DS_MESH_MATRIX = 0x4160,
    CHUNK_3DS_MESH_COLOR = 0x4165,
    CHUNK_3DS_MAT_ENTRY = 0xAFFF,
    CHUNK_3DS_MAT_NAME = 0xA000,
    CHUNK_3DS_MAT_AMBIENT = 0xA010,
    CHUNK_3DS_MAT_DIFFUSE = 0xA020,
    CHUNK_3DS_MAT_SPECULAR = 0xA030,
    CHUNK_3DS_MAT_SHININESS = 0xA040,
    CHUNK_3DS_MAT_SHIN2PCT = 0xA041,
    CHUNK_3DS_MAT_TRANSPARENCY = 0xA050,
    CHUNK_3DS_MAT_XPFALL = 0xA052,
    CHUNK_3DS_MAT_REFBLUR = 0xA053,
    CHUNK_3DS_MAT_SELF_ILPCT = 0xA084,
    CHUNK_3DS_MAT_WIRESIZE = 0xA087,
    CHUNK_3DS_MAT_TEXMAP = 0xA200,
    CHUNK_3DS_MAT_MAPNAME = 0xA300,
    CHUNK_3DS_KFHDR = 0xB00A,
    CHUNK_3DS_KFSEG = 0xB008,
    CHUNK_3DS_KFCURTIME = 0xB009,
    CHUNK_3DS_OBJECT_NODE_TAG = 0xB002,
    CHUNK_3DS_NODE_ID = 0xB030,
    CHUNK_3DS_NODE_HDR = 0xB010,
    CHUNK_3DS_INSTANCE_NAME = 0xB011,
    CHUNK_3DS_PIVOT = 0xB013,
    CHUNK_3DS_POS_TRACK_TAG = 0xB020,
    CHUNK_3DS_ROT_TRACK_TAG = 0xB021,
    CHUNK_3DS_SCL_TRACK_TAG = 0xB022,
    // Scene settings of MDATA: logged by name, not kept.
    CHUNK_3DS_BIT_MAP = 0x1100,
    CHUNK_3DS_USE_BIT_MAP = 0x1101,
    CHUNK_3DS_SOLID_BGND = 0x1200,
    CHUNK_3DS_USE_SOLID_BGND = 0x1201,
    CHUNK_3DS_V_GRADIENT = 0x1300,
    CHUNK_3DS_USE_V_GRADIENT = 0x1301,
    CHUNK_3DS_LO_SHADOW_BIAS = 0x1400,
    CHUNK_3DS_SHADOW_MAP_SIZE = 0x1420,
    CHUNK_3DS_SHADOW_FILTER = 0x1450,
    CHUNK_3DS_RAY_FILTER = 0x1460,
    CHUNK_3DS_O_CONSTS = 0x1500,
    CHUNK_3DS_AMBIENT_LIGHT = 0x2100,
    CHUNK_3DS_FOG = 0x2200,
    CHUNK_3DS_USE_FOG = 0x2201,
    CHUNK_3DS_FOG_BGND = 0x2210,
    CHUNK_3DS_DISTANCE_CUE = 0x2300,
    CHUNK_3DS_USE_DISTANCE_CUE = 0x2301,
    CHUNK_3DS_LAYER_FOG = 0x2302,
    CHUNK_3DS_DEFAULT_VIEW = 0x3000,
    CHUNK_3DS_VIEWPORT_LAYOUT = 0x7001,
    // Keyframer node chunks that are only logged.
    CHUNK_3DS_BOUNDBOX = 0xB014,
    CHUNK_3DS_MORPH_SMOOTH = 0xB015,
    CHUNK_3DS_MORPH_TRACK_TAG = 0xB026,
};

class _3DSformat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".3ds"; }
    Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) override
    {
        return CommonOpenAsProject(path, folder, name, extension);
    }
    // One new Object (named after the file's base name, "object" without
    // one), or null when the file does not open or any read error occurred.
    Object* Import(Project* project, const char* path, const char* folder, const char* name,
                   const char* extension) override;
    // True only when the whole file was written: a file that does not open
    // says "Can't open file:"; a mesh too large for the format's 16-bit
    // counts is left out with a notice and makes the export false.
    bool ExportObjectBinary(const char* path, Project* project, Object* object) override;
    bool ExportFigure(const char* path, Project* project, Figure* figure) override;
    // A sequence without a figure writes an MDATA holding only its version.
    bool ExportSequence(const char* path, Project* project, Sequence* sequence) override;
    bool ExportSceneBinary(const char* path, Project* project, Scene* scene) override;

    // The errors of the last write (the reader counts in ImportErrorCount).
    int32_t writeErrors = 0;
};

// The program's one 3D Studio format object.
_3DSformat& The3DSFormat();

// The longest names the writer gives objects and materials.
constexpr int kMax3DSObjectName = 10;
constexpr int kMax3DSMaterialName = 16;

// The name made unique among taken names: cut to maxLength, then, while it
// is taken, its last two characters replaced by "00" to "99" (appended to a
// name shorter than two), then shortened by one and tried again; never a
// taken name.
std::string MakeUnique3DSName(const std::string& source, int maxLength,
                              const std::function<bool(const std::string&)>& taken);
