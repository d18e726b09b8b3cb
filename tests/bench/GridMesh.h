// The large meshes the benchmarks time their work on: a flat grid of
// side x side quads in the z = 0 plane, one unit apart, no normals made.
#pragma once

#include "mesh/SimpleSolid.h"

#include <memory>

inline std::unique_ptr<SimpleSolid> BuildGridMesh(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) mesh->AddPoint(Point3{float(i), float(j), 0.0f});
    for (int j = 0; j < side; j++) {
        for (int i = 0; i < side; i++) {
            const int p = j * (side + 1) + i;
            mesh->OpenFace(0, 0);
            mesh->VertexN(p);
            mesh->VertexN(p + side + 1);
            mesh->VertexN(p + side + 2);
            mesh->VertexN(p + 1);
            mesh->CloseFace();
        }
    }
    return mesh;
}
