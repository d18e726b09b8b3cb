// The project the project-file benchmarks read and write: one object holding
// one mesh, a bumpy grid of quads with a texture coordinate at every point.
#pragma once

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/System.h"
#include "projectfile/ProjectFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

inline std::unique_ptr<SimpleSolid> BuildGrid(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++) {
        for (int i = 0; i <= side; i++) {
            mesh->AddPoint(Point3{float(i) * 0.37f, float(j) * 0.41f, float((i * j) % 7) * 0.125f});
            mesh->AddTexCoord(Point2{float(i) / float(side), float(j) / float(side)});
        }
    }
    for (int j = 0; j < side; j++) {
        for (int i = 0; i < side; i++) {
            const int p = j * (side + 1) + i;
            mesh->OpenFace(0, FACE_HAS_TEXCOORDS);
            for (int corner : {p, p + side + 1, p + side + 2, p + 1}) {
                theFaceBuilder.currentTexCoord = corner;
                mesh->VertexN(corner);
            }
            mesh->CloseFace();
        }
    }
    mesh->ComputeNormals();
    return mesh;
}

// A new open project named name holding a grid of about faces quads.
inline Project* MakeGridProject(const char* name, int64_t faces)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(faces))));
    Project* project = NewProject(name);
    auto* object = new Object("grid");
    auto* component = new MeshCom;
    component->SetMesh(BuildGrid(side).release());
    object->AddComponent(component);
    project->objects.Insert(object);
    AppendToItemChain(project->objects.first, static_cast<NamedItem*>(object));
    return project;
}

// Writes a grid project of about faces quads to path in a child process, so
// that building the mesh leaves nothing behind in this one; whether it was
// written (a file that was not is removed).
inline bool WriteGridProjectApart(const std::string& path, int64_t faces)
{
    const pid_t writer = fork();
    if (writer == 0) {
        Project* project = MakeGridProject("resident", faces);
        const bool written = WriteProjectFile(project, path.c_str(), true);
        CloseProject(project);
        std::_Exit(written ? 0 : 1);
    }
    int status = 0;
    if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

// The start of a resident-memory measurement: no display, the allocator set
// as start-up sets it, and a grid project of about the faces the first
// argument names (10^6 without one) written apart into a file of TMPDIR
// named after stem and this process. The file's path, or empty (told on
// stderr) when it could not be written.
inline std::string StartResidentMeasurement(const char* stem, int argc, char** argv, long& faces)
{
    setenv("KESTRIX_HEADLESS", "1", 1);
    faces = argc > 1 ? std::atol(argv[1]) : 1000000;
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root && *root ? root : "/tmp") + "/" + stem + "-" + std::to_string(getpid()) + ".vqm";
    plat::KeepFreedMemoryForReuse();
    if (WriteGridProjectApart(path, faces)) return path;
    std::fprintf(stderr, "the project was not written\n");
    return {};
}
