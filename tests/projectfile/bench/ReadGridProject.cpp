// Reads the grid project of the benchmarks (written by a child process) a
// number of times, prints how long each read took on the clock, a hash of
// everything the read mesh holds (counts, points, flags, edges, faces, index
// pool, normals, binormals, texture coordinates, material slots, bounds) and
// writes the read project again to a file when one is named, so that two
// builds' reads can be compared by their hashes and their saves with cmp:
//   read_grid_project [FACES|FILE.vqm] [ROUNDS] [AGAIN.vqm]
// Given a file (one the first form wrote as AGAIN.vqm, say), it reads that
// instead, so that a profiler run on it sees the read alone, not the
// building and writing of the grid.
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"
#include "GridProject.h"

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// FNV-1a over bytes, 64 bits.
struct Hash {
    uint64_t value = 14695981039346656037ull;
    void Bytes(const void* data, size_t size)
    {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++) value = (value ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v)
    {
        Bytes(&v, sizeof v);
    }
    template <class T>
    void Array(const T* data, int32_t count)
    {
        Value(count);
        if (data && count > 0) Bytes(data, sizeof(T) * size_t(count));
    }
};

uint64_t MeshHash(const SimpleSolid& mesh)
{
    Hash h;
    h.Array(mesh.points.get(), mesh.pointCount);
    h.Array(mesh.pointFlags.get(), mesh.pointCount);
    h.Value(mesh.mirrorPoints != nullptr);
    if (mesh.mirrorPoints) h.Array(mesh.mirrorPoints.get(), mesh.pointCount);
    for (int e = 0; e < mesh.edgeCount; e++) {
        const SSEdge& edge = mesh.edges[e];
        h.Value(edge.p);
        h.Value(edge.q);
        h.Value(edge.flags);
    }
    h.Value(mesh.edgeCount);
    for (int f = 0; f < mesh.faceCount; f++) {
        const SSFace& face = mesh.faces[f];
        for (int32_t v : {int32_t(face.flags), face.normalIndex, face.faceBase, face.normalBase, mesh.FaceBinormals(f).index,
                          mesh.FaceBinormals(f).base, face.texCoordBase, mesh.FaceMirror(f), face.edgeCount, face.material})
            h.Value(v);
    }
    h.Value(mesh.faceCount);
    h.Array(mesh.indexPool.get(), mesh.indexCount);
    h.Array(mesh.normals.get(), mesh.normalCount);
    h.Array(mesh.binormals.get(), mesh.binormalCount);
    h.Array(mesh.texCoords.get(), mesh.texCoordCount);
    h.Value(mesh.materialCount);
    for (int slot = 0; slot < mesh.materialCount; slot++) {
        const char* name = mesh.GetMaterialNameN(slot);
        h.Bytes(name ? name : "", name ? std::strlen(name) + 1 : 1);
    }
    h.Value(mesh.smoothingAngle);
    h.Value(mesh.mirrored);
    h.Value(mesh.needsBinormals);
    h.Value(mesh.boundsMin);
    h.Value(mesh.boundsMax);
    return h.value;
}

const SimpleSolid* FirstMesh(Project* project)
{
    auto* object = static_cast<Object*>(project->objects.first);
    auto* component = object ? dynamic_cast<MeshCom*>(object->FirstComponent()) : nullptr;
    return component ? component->mesh.get() : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    long faces = 0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 1;
    const char* again = argc > 3 ? argv[3] : nullptr;
    const size_t nameLength = argc > 1 ? std::strlen(argv[1]) : 0;
    const bool given = nameLength > 4 && std::strcmp(argv[1] + nameLength - 4, ".vqm") == 0;
    std::string path;
    if (given) {
        setenv("KESTRIX_HEADLESS", "1", 1);
        plat::KeepFreedMemoryForReuse();
        path = argv[1];
    } else {
        path = StartResidentMeasurement("kestrix-read", argc, argv, faces);
    }
    if (path.empty()) return 1;
    int status = 0;
    for (int round = 1; round <= rounds; round++) {
        const auto start = std::chrono::steady_clock::now();
        Project* project = ReadProjectFile(path.c_str(), nullptr, READ_EVERYTHING);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const SimpleSolid* mesh = project ? FirstMesh(project) : nullptr;
        if (!mesh) {
            std::fprintf(stderr, "the project did not read\n");
            status = 1;
            if (project) CloseProject(project);
            break;
        }
        std::printf("read %d: %.1f ms, %d points, %d faces, hash %016" PRIx64 "\n", round, took.count(),
                    mesh->pointCount, mesh->faceCount, MeshHash(*mesh));
        if (round == rounds && again && !WriteProjectFile(project, again, true)) {
            std::fprintf(stderr, "%s was not written\n", again);
            status = 1;
        }
        CloseProject(project);
    }
    if (!given) unlink(path.c_str());
    return status;
}
