/*
 * Builds a flat mesh centred on the origin: points go in first because the faces refer to them by
 * index, and bounds and normals come last, from the finished geometry.
 */
#include "mesh/CheckerFloor.h"

#include "draw/ViewOverlays.h"
#include "mesh/SimpleSolid.h"

std::unique_ptr<SimpleSolid> MakeCheckerFloor(Material* a, Material* b)
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->SetMaterialCount(1, a);
    mesh->SetMaterialCount(2, b);
    const float c = theGridOptions.floorCellSize;
    for (int i = 0; i <= 20; i++)
        for (int j = 0; j <= 20; j++) mesh->AddPoint(Point3{(i - 10) * c, 0.0f, (j - 10) * c});
    for (int i = 0; i < 20; i++) {
        for (int j = 0; j < 20; j++) {
            // Wound so that the faces look up (+y), where the scene's lights are.
            mesh->OpenFace((i + j) & 1, 0);
            // Points were added with j running fastest, so point (i, j) has index i * 21 + j: cell
            // (0, 0) uses 0, 21, 22 and 1.
            mesh->VertexN(i * 21 + j);
            mesh->VertexN((i + 1) * 21 + j);
            mesh->VertexN((i + 1) * 21 + j + 1);
            mesh->VertexN(i * 21 + j + 1);
            mesh->CloseFace();
        }
    }
    mesh->ComputeBounds();
    mesh->ComputeNormals();
    return mesh;
}
