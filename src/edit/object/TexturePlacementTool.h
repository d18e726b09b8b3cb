// The Texture UV tool: a drag in a view places the texture-coordinate
// generator of the first selected candidate that has one. The middle button
// scales, the right button moves and the left button turns the texture;
// where the press lies against the view's guide circle chooses which part of
// the drag counts. During the drag every candidate shows a copy of its mesh;
// the drag's end puts the components back as they were at the press, and the
// starter then applies the final placement once, as one undo step.
#pragma once

#include "app/MouseDrag.h"
#include "foundation/Math3D.h"
#include "mesh/TexGen.h"

#include <cstdint>
#include <vector>

class ComRec;
class Edit3D;
class Object;
class SimpleSolid;
class UndoList;
class ViewPane;

// The components the tool and the Texture UV command consider, in order: in
// the Edit mode (allFaces) the selected meshes, then the selected subdivision
// surfaces (meshCount tells how many are meshes); otherwise the components
// with selected faces.
std::vector<ComRec*> TextureCandidates(Object* object, bool allFaces, int32_t* meshCount);

class TextureUV3DCB : public TrackMouseDownCB {
public:
    TextureUV3DCB();
    ~TextureUV3DCB() override;
    TextureUV3DCB(const TextureUV3DCB&) = delete;
    TextureUV3DCB& operator=(const TextureUV3DCB&) = delete;

    void Begin(int button) override;
    void Drag(int x, int y) override;
    void Finish() override;
    virtual void ReleaseBuffers();
    // Writes the final placement to the target's own mesh, recording into
    // the list when one is given.
    void Apply(UndoList* list);

    Edit3D* editor = nullptr;
    ViewPane* view = nullptr;
    Object* object = nullptr;
    int32_t guideZone = 0;  // 0 inside the circle, 1 side handle, 2 top or bottom handle, 3 outside
    bool allFaces = true;
    std::vector<ComRec*> candidates;
    ComRec* target = nullptr;
    std::vector<SimpleSolid*> savedMeshes;
    std::vector<SimpleSolid*> workingMeshes;  // owned until Finish
    int32_t candidateCount = 0;
    int32_t meshCandidateCount = 0;
    TexGen workingTexGen;
    TexGen startTexGen;
    Float4x4 objectRotation;
    Float4x4 objectRotationInverse;
    Float4x4 generatorFrame;
    Float4x4 generatorFrameTransposed;
    Float4x4 viewRotation;
};
