// The vertex text writer and the component walk it shares with the C source
// writer.
#include "formats/VTXformat.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "draw/Material.h"
#include "foundation/Messages.h"
#include "mesh/MeshTriData.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/Object.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const char kVTXVersionText[] = "1.01 Build 1.01.1395";
// Groups nest no deeper than any real object does.
constexpr int kVTXMaxGroupDepth = 64;

// The normal under the rotation part of the transform, unit length; (1, 0, 0)
// when it is too short to scale.
Point3 TurnedNormal(const Float4x4& m, const float* n)
{
    Point3 r{n[0] * m.At(0, 0) + n[1] * m.At(1, 0) + n[2] * m.At(2, 0),
             n[0] * m.At(0, 1) + n[1] * m.At(1, 1) + n[2] * m.At(2, 1),
             n[0] * m.At(0, 2) + n[1] * m.At(1, 2) + n[2] * m.At(2, 2)};
    if (!r.Normalize()) r = Point3{1, 0, 0};
    return r;
}

double Byte01(uint8_t value) { return value / 255.0; }

// Scale, then the orientation, then the position: a point x of the element
// lands at ((x·s) rotated by q) + p.
Float4x4 ElementTransform(const Element& e)
{
    Float4x4 m;
    e.orientation.ToMatrix(m);
    m.At(3, 0) = e.position.x;
    m.At(3, 1) = e.position.y;
    m.At(3, 2) = e.position.z;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) m.At(r, c) *= e.scale;
    return m;
}

} // namespace

std::string CommentLineText(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) continue;
        if (c == '\\') {
            out += '/';
            continue;
        }
        // "??/" is a backslash to a C compiler in ISO modes.
        if (c == '/' && out.size() >= 2 && out.compare(out.size() - 2, 2, "??") == 0) out += ' ';
        out += static_cast<char>(c);
    }
    return out;
}

// ------------------------------------------------------------ the file

bool VTXformat::BeginWrite(const char* path)
{
    ImportErrorCount = 0;
    takenIdentifiers.clear();
    replacement = plat::ReplacementFile{};
    if (textOpen || !path || !plat::BeginReplacement(path, &replacement)) {
        ImportErrorCount = 1;
        ShowMessage2("Can't open file:", path ? path : "");
        return false;
    }
    stream = replacement.stream;
    textOpen = true;
    return true;
}

bool VTXformat::FinishWrite()
{
    if (!textOpen) return false;
    // A full disk shows in the stream's error flag or at the flush.
    if (std::ferror(stream)) {
        ImportErrorCount++;
        plat::NoteReplacementError(&replacement, errno ? errno : EIO);
    }
    stream = nullptr;
    textOpen = false;
    if (!plat::FinishReplacement(&replacement, ImportErrorCount == 0) && ImportErrorCount == 0) ImportErrorCount = 1;
    return ImportErrorCount == 0;
}

bool VTXformat::ExportObjectText(const char* path, Project*, Object* object)
{
    if (!BeginWrite(path)) return false;
    std::fprintf(stream, "// File \"%s\"\n", CommentLineText(path).c_str());
    std::fprintf(stream, "// Export object \"%s\"\n", CommentLineText(object ? object->GetName() : "").c_str());
    std::fprintf(stream, "// Created with Kestrix %s\n", kVTXVersionText);
    std::fprintf(stream, "\n");
    WriteObject(object, VTXOutputForm::VertexText, Float4x4{});
    std::fprintf(stream, "// End of file \"%s\"\n", CommentLineText(path).c_str());
    return FinishWrite();
}

bool VTXformat::ExportSceneText(const char* path, Project*, Scene* scene)
{
    if (!BeginWrite(path)) return false;
    std::fprintf(stream, "// File \"%s\"\n", CommentLineText(path).c_str());
    std::fprintf(stream, "// Export scene \"%s\"\n", CommentLineText(scene ? scene->GetName() : "").c_str());
    std::fprintf(stream, "\n");
    WriteScene(scene);
    std::fprintf(stream, "// End of file \"%s\"\n", CommentLineText(path).c_str());
    return FinishWrite();
}

// ------------------------------------------------------------ the walk

int VTXformat::CountMeshComponents(ComRec* first, int depth)
{
    int count = 0;
    if (depth > kVTXMaxGroupDepth) return 0;
    for (ComRec* c = first; c; c = c->NextComponent()) {
        switch (c->kind) {
        case SHAPE_SPHERE:
        case SHAPE_CUBE:
        case SHAPE_MESH:
        case SHAPE_CYLINDER:
        case SHAPE_SUBDIVISION:
        case SHAPE_PLUGIN: count++; break;
        case SHAPE_GROUP: count += CountMeshComponents(static_cast<GroupCom*>(c)->members, depth + 1); break;
        default: break;
        }
    }
    return count;
}

void VTXformat::WriteObject(Object* object, VTXOutputForm form, const Float4x4& transform)
{
    if (form == VTXOutputForm::CSource) {
        WriteObjectC(object, transform);
        return;
    }
    ComRec* first = object ? object->FirstComponent() : nullptr;
    std::fprintf(stream, ".Faceset %d\n", CountMeshComponents(first));
    WriteComponents(first, transform, form, nullptr, 0);
}

void VTXformat::WriteComponents(ComRec* first, const Float4x4& transform, VTXOutputForm form,
                                std::vector<std::string>* names, size_t capacity, int depth)
{
    if (depth > kVTXMaxGroupDepth) return;
    for (ComRec* c = first; c; c = c->NextComponent()) {
        Float4x4 base;
        c->GetBaseTransform(base);
        const Float4x4 frame = Float4x4::Multiply(base, transform);
        const char* name = c->GetName() ? c->GetName() : "";
        switch (c->kind) {
        case SHAPE_SPHERE:
        case SHAPE_CUBE:
        case SHAPE_MESH:
        case SHAPE_CYLINDER:
        case SHAPE_PLUGIN:
        case SHAPE_SUBDIVISION: {  // its subdivided mesh
            const std::unique_ptr<Material> material = c->CopyMaterialRecord();
            std::string identifier = name;
            if (form == VTXOutputForm::CSource) {
                identifier = UniqueIdentifier(name, true);
                if (names && names->size() < capacity) names->push_back(identifier);
            }
            std::fprintf(stream, "// %s\n", CommentLineText(name).c_str());
            const SimpleSolid* mesh = c->RebuildIfNeeded();
            if (form == VTXOutputForm::CSource)
                WriteMeshC(mesh, frame, material.get(), identifier, name);
            else
                WriteMesh(mesh, frame, material.get(), name, form);
            break;
        }
        case SHAPE_GROUP:
            std::fprintf(stream, "// Group %s\n", CommentLineText(name).c_str());
            WriteComponents(static_cast<GroupCom*>(c)->members, frame, form, names, capacity, depth + 1);
            std::fprintf(stream, "// End group %s\n", CommentLineText(name).c_str());
            std::fprintf(stream, "\n");
            break;
        default: break;  // paths, texts, modifiers, images, named objects
        }
    }
}

void VTXformat::WriteMesh(const SimpleSolid* mesh, const Float4x4& transform, const Material* material,
                          const std::string& name, VTXOutputForm form)
{
    if (form == VTXOutputForm::CSource) {
        WriteMeshC(mesh, transform, material, UniqueIdentifier(name, true), name.c_str());
        return;
    }
    const TriData tri(mesh);
    std::fprintf(stream, "// %d vertices\n", tri.vertexCount);
    std::fprintf(stream, ".Vertex\n");
    for (int32_t v = 0; v < tri.vertexCount; v++) {
        const float* p = &tri.positions[size_t(v) * 3];
        const Point3 at = transform.TransformPoint(Point3{p[0], p[1], p[2]});
        const Point3 n = TurnedNormal(transform, &tri.normals[size_t(v) * 3]);
        std::fprintf(stream, "%.6g %.6g %.6g ", double(at.x), double(at.y), double(at.z));
        std::fprintf(stream, "%.6g %.6g %.6g ", double(n.x), double(n.y), double(n.z));
        std::fprintf(stream, "%.6g %.6g", double(tri.texCoords[size_t(v) * 2]), double(tri.texCoords[size_t(v) * 2 + 1]));
        std::fprintf(stream, "\n");
    }
    std::fprintf(stream, "// end of .Vertex\n");
    std::fprintf(stream, "\n");
    std::fprintf(stream, "// %d faces\n", tri.triangleCount);
    std::fprintf(stream, ".Index\n");
    // The file's triangles run the other way round from the program's.
    for (int32_t t = 0; t < tri.triangleCount; t++) {
        const int32_t* i = &tri.indices[size_t(t) * 3];
        std::fprintf(stream, "%d %d %d -1\n", i[0], i[2], i[1]);
    }
    std::fprintf(stream, "// end if .Index\n");
    std::fprintf(stream, "\n");

    static const Material fallback(kDefaultMaterialName);
    const MaterialProperties& m = *(material && material->front ? material : &fallback)->front;
    std::fprintf(stream, ".Brdf\n");
    std::fprintf(stream, "// Ambient color\n");
    std::fprintf(stream, "%.3g %.3g %.3g\n", Byte01(m.ambientColor.r), Byte01(m.ambientColor.g), Byte01(m.ambientColor.b));
    std::fprintf(stream, "// Diffuse color\n");
    std::fprintf(stream, "%.3g %.3g %.3g\n", Byte01(m.diffuseColor.r), Byte01(m.diffuseColor.g), Byte01(m.diffuseColor.b));
    std::fprintf(stream, "// Specular color and exponent\n");
    std::fprintf(stream, "%.3g %.3g %.3g %.3g\n", Byte01(m.specularColor.r), Byte01(m.specularColor.g),
                 Byte01(m.specularColor.b), double(m.phongSize));
    std::fprintf(stream, "// Kspecular = %.3g\n", double(m.specularFactor));
    std::fprintf(stream, "// end of .Brdf\n");
    std::fprintf(stream, "\n");
}

// ------------------------------------------------------------ scenes

void VTXformat::WriteScene(Scene* scene)
{
    Element* first = scene && scene->root ? static_cast<Element*>(scene->root->firstChild) : nullptr;
    for (Element* e = first; e; e = static_cast<Element*>(e->next)) {
        if (e->kind != ELEMENT_OBJECT) continue;
        Object* source = static_cast<EObject*>(e)->Source();
        if (source) WriteComponents(source->FirstComponent(), ElementTransform(*e), VTXOutputForm::VertexText, nullptr, 0);
    }
    int lightNumber = 0;
    for (Element* e = first; e; e = static_cast<Element*>(e->next)) {
        if (e->kind != ELEMENT_LIGHT) continue;
        auto* light = static_cast<Light*>(e);
        const double w = light->parameters.kind == LIGHT_INFINITE ? 0.0 : 1.0;
        const double intensity = light->parameters.intensity;
        std::fprintf(stream, "// .Light %d\n", lightNumber++);
        std::fprintf(stream, "// %.6g %.6g %.6g %.6g\n", double(e->position.x), double(e->position.y),
                     double(e->position.z), w);
        std::fprintf(stream, "// Color*intensity\n");
        std::fprintf(stream, "// %.3g %.3g %.3g\n", light->Red() * intensity / 255.0, light->Green() * intensity / 255.0,
                     light->Blue() * intensity / 255.0);
        std::fprintf(stream, "// end of .Light\n");
        std::fprintf(stream, "\n");
    }
    // Without a camera there is nothing to look through: no section.
    Camera* camera = scene ? scene->GetActiveCamera() : nullptr;
    if (!camera) return;
    const Point3 at = camera->GetWorldPosition();
    Point3 direction{0, 0, -1};
    camera->orientation.RotateVector(direction);
    direction.Normalize();
    const Point3 target = at + direction * 200.0f;
    std::fprintf(stream, ".Camera\n");
    std::fprintf(stream, "// Camera loc:\n");
    std::fprintf(stream, "%.6g %.6g %.6g\n", double(at.x), double(at.y), double(at.z));
    std::fprintf(stream, "// Target loc:\n");
    std::fprintf(stream, "%.6g %.6g %.6g\n", double(target.x), double(target.y), double(target.z));
    std::fprintf(stream, "// Up vector:\n");
    std::fprintf(stream, "0.0 0.0 -1.0\n");
    std::fprintf(stream, "// end of .Camera\n");
    std::fprintf(stream, "\n");
}

VTXformat& TheVTXFormat()
{
    static VTXformat format;
    return format;
}
