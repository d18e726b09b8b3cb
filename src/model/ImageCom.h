// The reference image component: a flat picture centred on its origin in the
// component's x-y plane, used for tracing and as a backdrop. It owns its
// texture and its material, so the picture keeps its own look in untextured
// and clay views; it can be scaled but has no editable points.
#pragma once

#include "model/ComRec.h"

#include <cstdint>
#include <memory>
#include <string>

class Material;
class TextureObject;

class ImageCom : public ComRec {
public:
    ImageCom();
    ~ImageCom() override;

    const char* GetClassName() override { return "ImageCom"; }
    const char* GetKindName() override { return "image"; }
    // A new image with the common data, file name, size, alpha and the
    // transparent switch; it makes its own texture and material.
    ImageCom* Clone() override;
    // The image material's pass mask, kept in the material and the component.
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;
    // Draws as textured even in untextured views, and never in clay.
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    void Build() override;
    // 1 when the user confirmed the dialog; recorded as "Edit ImageCom".
    int EditProperties(UndoList* undo) override;
    // The rectangle's corners under the matrix (null: identity). A picture has
    // no elements, so selectedElementsOnly gives 0; the layer is not tested.
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly) override;
    // The rectangle's box, given a depth of 1.25% of width + height either side.
    int UpdateBounds() override;
    bool GetMeshBounds(float box[6]) override;
    // Width and height by the matrix's x and y scale, snapped to the grid.
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    // Width and height by the given factors, not snapped.
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;

    // Replaces the file name and sets the rebuild flag; the texture's image is
    // loaded by whoever reads the file.
    void SetImageFileName(const char* name);

    float width = 100.0f;
    float height = 75.0f;
    float alpha = 1.0f;
    float box[6] = {};         // minimum x, y, z, then maximum x, y, z
    std::string fileName;      // empty when none
    std::unique_ptr<TextureObject> texture;
    uint8_t transparent = 0;   // the image's own alpha makes it see-through
    std::unique_ptr<Material> imageMaterial;

private:
    // The common edit step of scaling and shape transforms.
    int ScaleBy(const Float4x4& matrix, float xScale, float yScale, bool snap, UndoList* undo);
};
