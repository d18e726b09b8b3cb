// The vertex text format (".vtx"): triangle meshes written as ".Vertex",
// ".Index" and ".Brdf" sections with "//" comment lines, of an object or of a
// scene (its object elements as meshes, its lights as comments, its active
// camera as a ".Camera" section). Nothing is read.
//
// The walk over an object's components and the triangle data of each mesh are
// shared with the C source writer (Cformat.h), which derives from this format
// and selects the C form of the walk; the C form's bodies live in Cformat.cpp.
//
// Matrices are row vectors: (x, y, z) maps to x·row0 + y·row1 + z·row2 + row3.
// Files are written beside their destination and take its place only when
// written whole; a failed export leaves the destination as it was.
#pragma once

#include "formats/ImportExport.h"
#include "foundation/Math3D.h"
#include "platform/FileAccess.h"

#include <set>
#include <string>
#include <vector>

class ComRec;
class Material;
class SimpleSolid;

enum class VTXOutputForm { VertexText, CSource };

class VTXformat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".vtx"; }
    // False, with "Can't open file:" and the path, when the file cannot be
    // made; false when it could not be written whole.
    bool ExportObjectText(const char* path, Project* project, Object* object) override;
    bool ExportSceneText(const char* path, Project* project, Scene* scene) override;

    // The mesh-like components of the list (spheres, cubes, meshes,
    // cylinders, subdivision surfaces, plug-in shapes), groups counted by
    // their members.
    static int CountMeshComponents(ComRec* first, int depth = 0);
    // The object's components in the form: in vertex text after a ".Faceset"
    // count line; in C source followed by the object's record.
    void WriteObject(Object* object, VTXOutputForm form, const Float4x4& transform);
    // Every component of the list, each placed by its base placement and
    // then by the transform. Names (when given) collects the identifiers of
    // the written meshes, up to capacity.
    void WriteComponents(ComRec* first, const Float4x4& transform, VTXOutputForm form,
                         std::vector<std::string>* names, size_t capacity, int depth = 0);
    // One mesh (null writes empty sections) under the transform; the
    // material is the component's (the default material's copy when null).
    void WriteMesh(const SimpleSolid* mesh, const Float4x4& transform, const Material* material,
                   const std::string& name, VTXOutputForm form);
    // The object elements, the lights and the active camera of the scene.
    void WriteScene(Scene* scene);

protected:
    // Opens the replacement of path as the text stream; false (one error
    // counted, "Can't open file:" shown) when a stream is open or the file
    // cannot be made.
    bool BeginWrite(const char* path);
    // Closes the stream; the file takes the destination's place when no
    // error was counted and every write reached it. True when it did.
    bool FinishWrite();

    // The C form's parts (Cformat.cpp).
    void WriteObjectC(Object* object, const Float4x4& transform);
    void WriteMeshC(const SimpleSolid* mesh, const Float4x4& transform, const Material* material,
                    const std::string& identifier, const char* name);
    // A C identifier made from the text (letters, digits and "_"; a "_"
    // before a leading digit; never a keyword or a reserved name), free
    // among those the file defines so far, and taken. A mesh's identifier
    // also takes the names of its arrays (identifier_coords, ...).
    std::string UniqueIdentifier(const std::string& text, bool withArrays);

    plat::ReplacementFile replacement;
    // The identifiers the C source file defines so far, with the header's.
    std::set<std::string> takenIdentifiers;
};

// The program's one vertex text format object.
VTXformat& TheVTXFormat();

// Text for a "//" comment line: control characters left out, and nothing
// that would continue the comment onto the next line (a backslash, or "??/"
// in ISO C modes) left at the end.
std::string CommentLineText(const char* text);
