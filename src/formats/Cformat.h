// The C source format (".c"): an object written as static arrays and records
// for programs that draw the model themselves. Per mesh its positions,
// normals, texture coordinates, triangle indices, per-triangle material
// numbers and materials, then one record of the object listing its meshes.
// The file includes "KestrixExport.h", which declares KestrixMaterial,
// KestrixMesh and KestrixObject; the program does not write that header.
//
// Names come from outside (model files name components and objects), so
// every identifier is made from its name (letters, digits and "_"), unique
// within the file, and every string literal is escaped: whatever the names,
// the file compiles and defines only its records.
#pragma once

#include "formats/VTXformat.h"

class Cformat : public VTXformat {
public:
    const char* GetDefaultExtension() const override { return ".c"; }
    // False, with "Can't open file:" and the path, when the file cannot be
    // made; false, the destination untouched, when it could not be written
    // whole or a mesh has more materials than its material numbers hold.
    bool ExportObjectText(const char* path, Project* project, Object* object) override;
    // Scenes are not written in this form.
    bool ExportSceneText(const char* path, Project* project, Scene* scene) override
    {
        return ImportExport::ExportSceneText(path, project, scene);
    }
};

// The program's one C source format object.
Cformat& TheCFormat();

// The text as the inside of a C string literal: backslash, double quote and
// question mark (trigraphs) escaped, bytes outside 32 to 126 as three-digit
// octal escapes.
std::string CStringLiteralText(const char* text);

// The most materials one mesh may have: its material numbers are bytes.
constexpr size_t kCMaxMeshMaterials = 256;
