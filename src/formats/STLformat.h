// The STL format (".stl"): triangle soups, text ("solid" ... "endsolid") or
// binary (an 80-byte header, a little-endian u32 facet count, 50 bytes per
// facet). Files have their third axis up: a file point (x, y, z) is read as
// (x, z, -y) and a program point is written as (x, -z, y).
//
// Reading makes one Object named after the file, a mesh component per text
// solid (one for a binary file); corners that lie within a small fraction of
// the model's size of one another become one point, and a facet left with
// fewer than three points is dropped. A file whose header starts with "solid"
// is still read as binary when its size is exactly the binary layout of the
// count it declares. Damaged files count read errors and give null; a binary
// file cut short keeps the facets it holds, with a notice.
//
// Writing saves an object's meshes in object coordinates as triangles.
#pragma once

#include "formats/ImportExport.h"

#include <cstdint>
#include <vector>

class SimpleSolid;

class STLformat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".stl"; }
    Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) override
    {
        return CommonOpenAsProject(path, folder, name, extension);
    }
    Object* Import(Project* project, const char* path, const char* folder, const char* name,
                   const char* extension) override;
    // True only when the whole file was written and closed: a file that does
    // not open, a short write or a failed close make them false.
    bool ExportObjectText(const char* path, Project* project, Object* object) override;
    bool ExportObjectBinary(const char* path, Project* project, Object* object) override;

    // One corner of a facet as read, in program coordinates.
    struct Corner {
        float x, y, z;
        int32_t facet;
    };
    // Adds to the mesh a point per cluster of nearby corners and a face per
    // facet with at least three distinct points, its corners in reverse
    // order.
    static void WeldCorners(SimpleSolid* mesh, std::vector<Corner>& corners);

    // Facets written by the last export.
    uint32_t facetCount = 0;

private:
    // Reads the facets of one text solid from the token "facet" on.
    void ReadTextSolid(Object* object, const char* solidName);
    // Reads the count and the facets of a binary file after its header.
    void ReadBinary(Object* object, const char* name, uint64_t fileSize);
};

// The program's one STL format object.
STLformat& TheSTLFormat();

// The size of the binary layout's header and of one facet record.
constexpr int kSTLHeaderSize = 80;
constexpr int kSTLFacetSize = 50;
