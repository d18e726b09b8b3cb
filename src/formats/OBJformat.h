// The Wavefront OBJ format (".obj") with its MTL material library.
//
// Reading (OBJImport.cpp) makes one Object from the file's points, normals,
// texture coordinates and polygon faces: a mesh component per "o" part when
// the parts use separate, increasing ranges of every list, else one
// component for the whole file. Faces keep every corner, in reverse order
// (the program's faces run the other way). The library named by "mtllib"
// gives the materials, looked for in the model's folder first; only regular
// files are opened. An index outside its list drops its face, with a notice;
// a malformed line or a value that is not finite refuses the file.
//
// Writing (OBJExport.cpp) saves an object's meshes in object coordinates and
// the materials their faces use into a library beside the file.
#pragma once

#include "formats/ImportExport.h"

#include <string>

class OBJformat : public ImportExport {
public:
    const char* GetDefaultExtension() const override { return ".obj"; }
    Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) override
    {
        return CommonOpenAsProject(path, folder, name, extension);
    }
    // One new Object named after the file, or null when the file does not
    // open or a line of it is malformed. The textures the library names are
    // added to the project.
    Object* Import(Project* project, const char* path, const char* folder, const char* name,
                   const char* extension) override;
    // Writes the file and "name.mtl" beside it; true only when both were
    // written whole and closed.
    bool ExportObjectText(const char* path, Project* project, Object* object) override;
};

// The program's one OBJ format object.
OBJformat& TheOBJFormat();

// A number as the OBJ writer writes it: "0" for a value that is not finite
// or below 0.000005 in size, "%.6g" from 0.999 up, else "%.5f".
std::string FormatOBJNumber(float value);
// The text with every character other than a letter, a digit or "_" turned
// into "_".
std::string MakeIdentifier(const std::string& text);
