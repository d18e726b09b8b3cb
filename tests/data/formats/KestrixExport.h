// The records of a C source export, their members in the order the written
// initialisers fill them; the program does not write this header.
#ifndef KESTRIX_EXPORT_H
#define KESTRIX_EXPORT_H
typedef struct KestrixMaterial {
    float ambient[4], diffuse[4], specular[4], emissive[4];
    float ka, kd, ks, ke, phongSize, brilliance;
    const char *ambientTexture, *diffuseTexture, *specularTexture, *emissiveTexture;
    const char *transparencyTexture, *bumpTexture, *environmentTexture, *normalTexture;
} KestrixMaterial;
struct KestrixMesh {
    const char* name;
    int vertexCount;
    int indexCount;
    int* indices;
    unsigned char* matindices;
    float* coords;
    float* normals;
    float* texcoords;
    KestrixMaterial* materials;
};
struct KestrixObject {
    const char* name;
    int meshCount;
    struct KestrixMesh* meshes[];
};
#endif
