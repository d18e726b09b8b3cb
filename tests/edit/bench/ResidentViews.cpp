// Resident memory of the object editor holding a project of one mesh of
// 10^6 quads with texture coordinates (or the count given) in four views,
// as the program holds it: the frame and its four views on an off-screen GL
// context with the GL drawer, the allocator settings the program runs with,
// the project read from its file and shown, every view drawn once.
//   measure_resident_views [FACES]
// KX_VIEWS_PICTURE=PATH writes the views' picture (PPM) at the end.
// It prints the resident size with the frame alone (drawn with an empty
// project), after the read, with the project drawn, and once the freed
// blocks kept for the next rebuild went back after the idle time; the bytes
// a face that the project adds, the peak, and what the mesh and its caches
// hold array by array (by capacity, as allocated). The file is written by a
// child process first, so that building the mesh leaves nothing behind in
// the measured one.
#include "OffscreenFrame.h"

#include "edit/object/Edit3D.h"

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

#include "../../projectfile/bench/GridProject.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// A field of /proc/self/status in MiB.
double StatusMiB(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1.0;
    char line[256];
    double kb = -1.0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) kb = std::atof(line + length);
    std::fclose(status);
    return kb / 1024.0;
}

double ResidentMiB() { return StatusMiB("VmRSS:"); }

void Report(const char* when)
{
    std::printf("%-26s %8.1f MiB resident, %7.1f MiB kept, peak %8.1f MiB\n", when, ResidentMiB(),
                double(plat::KeptBlockBytes()) / 1048576.0, StatusMiB("VmHWM:"));
}

double MiB(double bytes) { return bytes / 1048576.0; }

void Line(const char* what, double bytes, long faces)
{
    std::printf("  %-34s %8.1f MiB %7.1f bytes a face\n", what, MiB(bytes), bytes / double(faces));
}

double CacheBytes(const MeshDrawArrays* cache)
{
    if (!cache) return 0.0;
    auto bytes = [](const auto& v) { return double(v.capacity()) * sizeof(v[0]); };
    return bytes(cache->positions) + bytes(cache->normals) + bytes(cache->texCoords) + bytes(cache->binormals) +
           bytes(cache->triangleIndices) + bytes(cache->triangleFaces) + bytes(cache->rangeEnds) +
           bytes(cache->lineIndices) + bytes(cache->lineRunEnds) + bytes(cache->lineRunColours) +
           bytes(cache->pointIndices) + bytes(cache->lineColours) + bytes(cache->pointColours) +
           bytes(cache->groupMaterials);
}

// The floor the figure is set against: the points and each face's corners
// as 32-bit point numbers, and with texture coordinates their coordinates
// and a number per corner as well.
void Floor(const SimpleSolid& mesh, long faces)
{
    double corners = 0.0;
    for (int f = 0; f < mesh.faceCount; f++) corners += mesh.faces[f].edgeCount;
    const double plain = double(mesh.pointCount) * sizeof(Point3) + corners * 4;
    const double textured = plain + double(mesh.texCoordCount) * sizeof(Point2) + (mesh.texCoordCount ? corners * 4 : 0.0);
    std::printf("floor: points and corners %.0f bytes a face, with texture coordinates %.0f\n", plain / double(faces),
                textured / double(faces));
}

// What the mesh holds, array by array.
void Breakdown(const SimpleSolid& mesh, const Object& object, long faces)
{
    std::printf("held by the mesh (allocated capacity):\n");
    const double pointBytes = double(mesh.pointCapacity) * (sizeof(Point3) + 1) +
                              (mesh.mirrorPoints ? double(mesh.pointCapacity) * 4 : 0.0);
    Line("points and point flags", pointBytes, faces);
    Line("edges", double(mesh.edgeCapacity) * sizeof(SSEdge), faces);
    Line("face records", double(mesh.faceCapacity) * sizeof(SSFace), faces);
    Line("face binormal entries", double(mesh.faceBinormals.capacity()) * sizeof(SSFaceBinormals), faces);
    Line("index pool (corners, normal and", double(mesh.indexCapacity) * 4, faces);
    std::printf("    texture coordinate runs: %d of %d entries used)\n", mesh.indexCount, mesh.indexCapacity);
    Line("normals", double(mesh.normalCapacity) * sizeof(Point3), faces);
    Line("binormals", double(mesh.binormalCapacity) * sizeof(Point3), faces);
    Line("texture coordinates", double(mesh.texCoordCapacity) * sizeof(Point2), faces);
    const double lookup = (mesh.edgeLookupHeads ? double(mesh.pointCapacity) * 4 : 0.0) +
                          (mesh.edgeLookupNext ? double(mesh.edgeCapacity) * 4 : 0.0);
    Line("edge lookup lists", lookup, faces);
    Line("smooth draw arrays", CacheBytes(mesh.smoothCache.get()), faces);
    Line("faceted draw arrays", CacheBytes(mesh.facetedCache.get()), faces);
    Line("normal lines", CacheBytes(mesh.normalLinesCache.get()), faces);
    const UndoList* undo = object.undoList.get();
    Line("undo list", undo ? double(undo->total) : 0.0, faces);
}

// Copies of the mesh a component holds beside it (a morph target's base, a
// drag's mesh set aside), counted as the mesh's own arrays.
double CopyBytes(const SimpleSolid* mesh)
{
    if (!mesh) return 0.0;
    return double(mesh->pointCapacity) * (sizeof(Point3) + 1) + double(mesh->edgeCapacity) * sizeof(SSEdge) +
           double(mesh->faceCapacity) * sizeof(SSFace) +
           double(mesh->faceBinormals.capacity()) * sizeof(SSFaceBinormals) + double(mesh->indexCapacity) * 4 +
           double(mesh->normalCapacity + mesh->binormalCapacity) * sizeof(Point3) +
           double(mesh->texCoordCapacity) * sizeof(Point2);
}

} // namespace

int main(int argc, char** argv)
{
    long faces = 0;
    const std::string path = StartResidentMeasurement("kestrix-resident-views", argc, argv, faces);
    if (path.empty()) return 1;

    const long side = std::lround(std::sqrt(double(faces)));
    std::printf("project of %ld faces, four views of %dx%d, load ", side * side, kWidth, kHeight);
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, load)) std::printf("%s", text);
        std::fclose(load);
    } else {
        std::printf("\n");
    }

    double empty = 0.0;
    {
        OffscreenFrame views(kWidth, kHeight);
        Project blank;
        views.Show(&blank, EDIT_OBJECT);
        views.frame->DrawGraphicsWindows(0);
        views.graphics->SetProject(nullptr);
        empty = ResidentMiB();
        Report("frame, empty project drawn");

        Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        unlink(path.c_str());
        if (!project) {
            std::fprintf(stderr, "the project did not read\n");
            return 1;
        }
        Report("project read");
        // As opening does: the editor shown is activated again on the project.
        views.Show(project, EDIT_OBJECT);
        views.graphics->SetEditMode(EDIT_OBJECT, true);
        const auto start = std::chrono::steady_clock::now();
        views.frame->DrawGraphicsWindows(0);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const double drawn = ResidentMiB();
        Report("shown in four views");
        std::printf("the first frame took %.0f ms\n", took.count());
        auto* object = dynamic_cast<Object*>(views.graphics->objectEditor->state.object);
        MeshCom* component = object ? dynamic_cast<MeshCom*>(object->FirstComponent()) : nullptr;
        const long held = component && component->mesh ? component->mesh->faceCount : side * side;
        std::printf("the project adds %.1f MiB: %.0f bytes a face\n", drawn - empty,
                    (drawn - empty) * 1048576.0 / double(held));
        if (component && component->mesh) {
            Floor(*component->mesh, held);
            Breakdown(*component->mesh, *object, held);
            Line("copies beside the mesh", CopyBytes(component->savedMesh.get()) + CopyBytes(component->meshAside.get()),
                 held);
            Line("the GL driver's buffer copies", double(views.drawer->GetListCopyBytes()), held);
        }
        // What the program holds once the blocks kept for the next rebuild
        // went back (after the idle time, as in the program).
        for (int wait = 0; wait < 400 && plat::KeptBlockBytes() != 0; wait++) plat::Sleep(100);
        const double settled = ResidentMiB();
        Report("kept blocks given back");
        std::printf("the project adds %.1f MiB: %.0f bytes a face\n", settled - empty,
                    (settled - empty) * 1048576.0 / double(held));
        // The four views' picture, to compare builds (KX_VIEWS_PICTURE=path.ppm).
        if (const char* picture = std::getenv("KX_VIEWS_PICTURE")) views.WritePicture(picture);
        views.graphics->SetProject(nullptr);
        CloseProject(project);
        Report("closed");
    }
    return 0;
}
