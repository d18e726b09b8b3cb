// The project the project-file benchmarks read and write: one object holding
// one mesh, a bumpy grid of quads with a texture coordinate at every point.
#pragma once

#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"

#include <cmath>
#include <cstdint>
#include <memory>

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
