// The draw cache a mesh keeps for each of its three displays (smoothed corner
// normals, face normals, normal lines). The mesh creates, marks, clears and
// frees it; the drawing layer fills and draws the arrays. Only the part the
// mesh touches lives here so far.
#pragma once

class SimpleSolid;

class MeshDrawArrays {
public:
    MeshDrawArrays() = default;
    MeshDrawArrays(const MeshDrawArrays&) = delete;
    MeshDrawArrays& operator=(const MeshDrawArrays&) = delete;

    // Frees the arrays and forgets the mesh; the general change and
    // draw-selected marks keep their values.
    void Clear();
    // Takes the mesh's corners with each corner's smoothed normal, or with the
    // face normal at every corner; records the mesh it came from.
    void Build(const SimpleSolid& mesh, bool faceNormals);
    // The line segments that show normals and binormals.
    void BuildNormalLines(const SimpleSolid& mesh);

    // Marks the mesh sets; the cache refreshes the matching part before it
    // next draws.
    bool changed = false;
    bool materialsChanged = false;
    bool drawSelectedChanged = false;
    bool faceDisplayChanged = false;
    bool edgeDisplayChanged = false;
    bool pointDisplayChanged = false;

    const SimpleSolid* mesh = nullptr; // not owned
    bool faceNormals = false;
    bool normalLines = false;
};
