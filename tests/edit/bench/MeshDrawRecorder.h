// MeshDrawRecorder, the GL drawer of the editor benchmarks' off-screen frame
// (OffscreenFrame). While recording it notes every triangle draw of a mesh's
// draw cache: the viewport, the matrices, whether the driver culled a side
// and how it lit, and, the first time a mesh comes (some are made for one
// draw and freed after it), the mesh's triangles and vertices as a plain
// program keeps them: a vertex for each point and normal its corners pair,
// as the caches number them, and each face's fan of triangles. PlainViews.h
// draws what it recorded.
#pragma once

#include "draw/gl/Draw3DOpenGL.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// A mesh as the plain program keeps it.
struct PlainMesh {
    const SimpleSolid* mesh = nullptr;  // valid only while the program keeps it
    int points = 0, faces = 0, normals = 0;
    std::vector<int32_t> vertexPoints, vertexNormals;
    std::vector<float> vertices;  // x y z nx ny nz a vertex
    std::vector<uint32_t> indices;

    explicit PlainMesh(const SimpleSolid& m) : mesh(&m), points(m.pointCount), faces(m.faceCount), normals(m.normalCount)
    {
        std::unordered_map<uint64_t, uint32_t> numbered;
        std::vector<uint32_t> corners;
        for (int f = 0; f < m.faceCount; f++) {
            const int n = m.GetFaceEdgeCount(f);
            corners.clear();
            for (int c = 0; c < n; c++) {
                const int p = m.GetFacePoint(f, c), normal = m.GetFaceCornerNormal(f, c);
                const uint64_t key = uint64_t(uint32_t(p)) << 32 | uint32_t(normal);
                auto [at, added] = numbered.emplace(key, uint32_t(vertexPoints.size()));
                if (added) {
                    vertexPoints.push_back(p);
                    vertexNormals.push_back(normal);
                }
                corners.push_back(at->second);
            }
            for (int j = 0; j + 2 < n; j++) indices.insert(indices.end(), {corners[0], corners[j + 1], corners[j + 2]});
        }
        vertices.resize(vertexPoints.size() * 6);
        Gather();
    }
    // The mesh's points and normals as they are now.
    void Gather()
    {
        for (size_t v = 0; v < vertexPoints.size(); v++) {
            Point3 p, n{0, 0, 1};
            mesh->GetPoint(vertexPoints[v], p);
            if (vertexNormals[v] >= 0) mesh->GetNormal(vertexNormals[v], n);
            float* out = &vertices[v * 6];
            out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = n.x, out[4] = n.y, out[5] = n.z;
        }
    }
    // Whether m is a mesh of this one's shape (to follow it when it is made anew).
    bool SameShape(const SimpleSolid* m) const
    {
        return m && m->pointCount == points && m->faceCount == faces && m->normalCount == normals;
    }
};

// One triangle draw of a recorded mesh as the driver was asked for it.
struct RecordedMeshDraw {
    int mesh = 0;  // index in MeshDrawRecorder::meshes
    GLint viewport[4] = {};
    float projection[16] = {}, modelView[16] = {};
    bool culled = false, lit = false, twoSided = false, localViewer = false;
    // The lights on (position in eye coordinates, ambient, diffuse,
    // specular) and the front material, so that the plain draw lights the
    // same picture the same way.
    struct Light {
        float position[4], ambient[4], diffuse[4], specular[4];
    };
    std::vector<Light> lights;
    float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, shininess = 0.0f;
    bool colourMaterial = false;
};

class MeshDrawRecorder : public Draw3DOpenGL {
public:
    MeshDrawRecorder() : Draw3DOpenGL(nullptr, nullptr) {}
    int DrawMesh(const DrawArrayLists* arrays, int kind, int first, int end) override
    {
        const auto* cache = recording && kind == DRAW_TRIANGLES && arrays && end > first
                                ? dynamic_cast<const MeshDrawArrays*>(arrays->source)
                                : nullptr;
        if (!cache || !cache->mesh) return Draw3DOpenGL::DrawMesh(arrays, kind, first, end);
        RecordedMeshDraw d;
        // A mesh made for one draw may come again at the address of one
        // freed: its vertex version tells them apart.
        const auto key = std::make_pair(static_cast<const void*>(cache->mesh), arrays->vertexVersion);
        auto known = std::find(keys.begin(), keys.end(), key);
        d.mesh = int(known - keys.begin());
        if (known == keys.end()) {
            keys.push_back(key);
            meshes.emplace_back(*cache->mesh);
        }
        glGetIntegerv(GL_VIEWPORT, d.viewport);
        glGetFloatv(GL_PROJECTION_MATRIX, d.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, d.modelView);
        d.lit = glIsEnabled(GL_LIGHTING);
        GLint twoSide = 0, local = 0;
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSide);
        glGetIntegerv(GL_LIGHT_MODEL_LOCAL_VIEWER, &local);
        d.twoSided = twoSide != 0;
        d.localViewer = local != 0;
        for (GLenum l = GL_LIGHT0; d.lit && l < GL_LIGHT0 + 8; l++) {
            if (!glIsEnabled(l)) continue;
            RecordedMeshDraw::Light light;
            glGetLightfv(l, GL_POSITION, light.position);
            glGetLightfv(l, GL_AMBIENT, light.ambient);
            glGetLightfv(l, GL_DIFFUSE, light.diffuse);
            glGetLightfv(l, GL_SPECULAR, light.specular);
            d.lights.push_back(light);
        }
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, d.ambient);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d.diffuse);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, d.specular);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &d.shininess);
        d.colourMaterial = glIsEnabled(GL_COLOR_MATERIAL);
        const int64_t hidden = GetHiddenSideDrawCount();
        const int drawn = Draw3DOpenGL::DrawMesh(arrays, kind, first, end);
        // Culled by the drawer's own choice for a closed surface or by the
        // caller's state, read after the draw: the drawer may leave culling
        // of a hidden side on for the next draw, and settles it before one
        // that culls nothing of its own.
        d.culled = GetHiddenSideDrawCount() != hidden || glIsEnabled(GL_CULL_FACE);
        draws.push_back(d);
        return drawn;
    }
    // Starts a recording; what was recorded before is dropped.
    void Record()
    {
        recording = true;
        draws.clear();
        meshes.clear();
        keys.clear();
    }
    bool recording = false;
    std::vector<RecordedMeshDraw> draws;
    std::vector<PlainMesh> meshes;

private:
    std::vector<std::pair<const void*, uint64_t>> keys;
};
