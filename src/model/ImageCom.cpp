/*
 * Keeps a flat textured rectangle as a component, with its own texture and material. Edits change
 * the size, file name or look and mostly just set the rebuild flag; Build then makes a new mesh,
 * refreshes the material from alpha and transparent, and recomputes the box. GetMeshBounds runs a
 * pending Build first, while GetBoundsUnderMatrix works straight from width and height. Scaling
 * and property edits share one undo pattern: create the record, change the component, capture the
 * result, append it if something changed.
 */
#include "model/ImageCom.h"

#include "model/ComponentDialogs.h"
#include "draw/Draw3D.h"
#include "model/EditingSettings.h"
#include "model/UndoEditImageCom.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/TextureObject.h"

#include <algorithm>

namespace {

const char* const kImageMaterialName = "*** Image ***";

// The picture's surface: the colour record of the given alpha in a pale
// green that shows where no image is loaded.
std::unique_ptr<MaterialProperties> MakeImageSurface(float alpha)
{
    return std::make_unique<MaterialProperties>(alpha, 0.5f, 1.0f, 0.5f);
}

} // namespace

ImageCom::ImageCom()
    : texture(std::make_unique<TextureObject>(false)), imageMaterial(std::make_unique<Material>(kImageMaterialName))
{
    kind = SHAPE_IMAGE;
    imageMaterial->SetFront(MakeImageSurface(1.0f));
    imageMaterial->UpdateFlags();
    UpdateBounds();
}

ImageCom::~ImageCom() = default;

ImageCom* ImageCom::Clone()
{
    auto* copy = new ImageCom();
    CopyCommon(copy);
    copy->fileName = fileName;
    copy->width = width;
    copy->height = height;
    copy->alpha = alpha;
    copy->transparent = transparent;
    // The constructor gave the copy a plain surface and a box for the default size, so the copied
    // alpha, switch and size take effect in the mesh, material and box at its next Build.
    copy->rebuild = 1;
    return copy;
}

uint32_t ImageCom::GetDrawPasses(Draw3D* drawer, bool which, int option)
{
    // Without a drawer or a material the mask is 1, pass 0 alone.
    uint32_t passes = 1;
    if (drawer && imageMaterial) {
        passes = static_cast<uint32_t>(drawer->GetMaterialPasses(imageMaterial.get(), option));
        (which ? imageMaterial->passMaskB : imageMaterial->passMaskA) = static_cast<int32_t>(passes);
    }
    drawPasses[which ? 1 : 0] = passes;
    return passes;
}

void ImageCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer) return;
    // A clay view would paint the picture over with the clay material.
    PassContext* context = drawer->GetPass();
    // The pass context is shared with whatever is drawn next, so the clay flag is remembered here
    // and put back at the end.
    const bool clay = context && context->clay;
    if (context) context->clay = false;

    if (passKind == 0) {
        // Untextured views still show the picture: draw it as textured.
        if (pass == 0) {
            // Pass 0 of the untextured kind runs the whole series of textured passes at once.
            // Passes 30 and 31 are forwarded one for one, and other untextured passes draw
            // nothing, or the picture would be painted repeatedly.
            const int passCount = drawer->GetPassCount(2);
            for (int i = 0; i < passCount; i++) ComRec::Draw(drawer, 2, i);
        } else if (pass == 30 || pass == 31) {
            ComRec::Draw(drawer, 2, pass);
        }
    } else {
        ComRec::Draw(drawer, passKind, pass);
    }

    drawer->SwitchOffLights();
    if (context) context->clay = clay;
}

void ImageCom::Build()
{
    auto built = std::make_unique<SimpleSolid>();
    if (material) built->AddMaterial(material);

    // Stays -1 when there is no image material; otherwise it is the slot AddMaterial returned,
    // whether or not the common material went in before it.
    int slot = -1;
    if (imageMaterial) {
        auto surface = MakeImageSurface(alpha);
        TextureChannel channel;
        channel.percent = 100;
        channel.SetTextureName(texture && !texture->name.empty() ? texture->name.c_str() : nullptr);
        // The texture is the component's own, not one of the project's.
        if (channel.inUse) channel.texture = texture.get();
        if (transparent) {
            const TBBitmap24* image = texture ? texture->GetImage(0) : nullptr;
            channel.alphaMode = ALPHA_FINAL;
            // Only a 32-bit image carries its own alpha; with a 24-bit image, or none loaded, the
            // texture alpha stays off.
            channel.textureAlpha = image && image->bitsPerPixel == 32;
        } else {
            channel.alphaMode = ALPHA_NONE;
            channel.textureAlpha = false;
        }
        surface->SetTextureChannel(CHANNEL_DIFFUSE, channel);
        surface->UpdateTransparency();
        imageMaterial->SetFront(std::move(surface));
        imageMaterial->sampleOutOfDate = true;
        imageMaterial->UpdateFlags();
        slot = built->AddMaterial(imageMaterial.get());
    }

    const float w = width / 2, h = height / 2;
    // The corners run clockwise seen from +z, and uvs follows the same order, so entry k of both
    // arrays describes the same corner. Reordering one alone would skew the picture; reversing
    // both would turn the face round.
    const Point3 corners[4] = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
    const Point2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    int points[4];
    for (int k = 0; k < 4; k++) points[k] = built->AddPoint(corners[k]);
    built->OpenFace(slot, FACE_HAS_TEXCOORDS);
    for (int k = 0; k < 4; k++) {
        // The face builder's current texture coordinate must be set before VertexN adds the
        // corner.
        theFaceBuilder.currentTexCoord = built->AddTexCoord(uvs[k]);
        built->VertexN(points[k]);
    }
    built->CloseFace();
    built->ShrinkToFit();
    built->ComputeNormals(false);
    // No crease or hard edge on the rectangle's border.
    for (int e = 0; e < built->edgeCount; e++) built->edges[e].flags &= ~EDGE_KIND;

    // The old mesh is replaced only here, once the new one is complete.
    mesh = std::move(built);
    rebuild = 0;
    UpdateBounds();
}

int ImageCom::EditProperties(UndoList* undo)
{
    // The record is created before the dialog so that it starts from the unedited state;
    // cancelling simply discards it.
    auto record = undo ? std::make_unique<UndoEditImageCom>(this) : nullptr;
    if (!theComponentDialogs->EditImage(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

int ImageCom::GetBoundsUnderMatrix(float out[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                   bool selectedElementsOnly)
{
    if (skipHidden && hidden) return 0;
    if (onlySelected && !selected) return 0;
    if (selectedElementsOnly) return 0;
    const Float4x4 identity;
    const Float4x4& m = matrix ? *matrix : identity;
    const float w = width / 2, h = height / 2;
    const Point3 corners[4] = {{-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}};
    for (int k = 0; k < 4; k++) {
        const Point3 p = m.TransformPoint(corners[k]);
        for (int a = 0; a < 3; a++) {
            // The first corner seeds both ends of the range, so the caller need not initialise
            // out. It is left untouched when the method returns 0.
            if (k == 0 || p[a] < out[a]) out[a] = p[a];
            if (k == 0 || p[a] > out[a + 3]) out[a + 3] = p[a];
        }
    }
    return 1;
}

int ImageCom::UpdateBounds()
{
    // The default 100 by 75 picture gets t = 175 * 0.0125 = 2.1875, so its box runs from (-50,
    // -37.5, -2.1875) to (50, 37.5, 2.1875) and is not flat.
    const float t = (width + height) * 0.0125f;
    const float values[6] = {-width / 2, -height / 2, -t, width / 2, height / 2, t};
    std::copy(std::begin(values), std::end(values), box);
    return 1;
}

bool ImageCom::GetMeshBounds(float out[6])
{
    if (rebuild) Build();
    std::copy(std::begin(box), std::end(box), out);
    return true;
}

int ImageCom::ScaleBy(const Float4x4& matrix, float xScale, float yScale, bool snap, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    // The record must exist before TransformAboutPivot, which already changes the component, or
    // undo would miss that part of the edit.
    auto record = undo ? std::make_unique<UndoEditImageCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    width *= xScale;
    height *= yScale;
    if (snap) {
        // Snapping applies to the finished size, not to the scale factor.
        width = SnapScaledValue(width);
        height = SnapScaledValue(height);
    }
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    rebuild = 1;
    return 1;
}

int ImageCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    return ScaleBy(matrix, matrix.m[0], matrix.m[5], true, undo);
}

int ImageCom::TransformShape(const Float4x4& matrix, float xScale, float yScale, int, UndoList* undo)
{
    return ScaleBy(matrix, xScale, yScale, false, undo);
}

void ImageCom::SetImageFileName(const char* name)
{
    fileName = name ? name : "";
    rebuild = 1;
}
