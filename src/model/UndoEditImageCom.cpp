/*
 * Restores an image component's size and file name on top of the common component state. Undo and
 * Redo run the base restore first and then the private Restore, which picks the side by a flag.
 * The file name is replayed only if CaptureAfter found it changed, so a mere resize does not set
 * it again.
 */
#include "model/UndoEditImageCom.h"

#include "model/ImageCom.h"

UndoEditImageCom::UndoEditImageCom(ImageCom* image) : UndoEditComRec(image)
{
    fileBefore = image->fileName;
    widthBefore = widthAfter = image->width;
    heightBefore = heightAfter = image->height;
    size = 176;
}

void UndoEditImageCom::CaptureAfter(ComRec* c)
{
    UndoEditComRec::CaptureAfter(c);
    // The cast below is unchecked, so the kind is tested first; for another kind the after size
    // keeps its constructed value.
    if (!c || c->kind != SHAPE_IMAGE) return;
    auto* image = static_cast<ImageCom*>(c);
    widthAfter = image->width;
    heightAfter = image->height;
    // An image without a file has the empty name, so loading its first file
    // is undone too.
    if (fileBefore && image->fileName != *fileBefore) {
        fileAfter = image->fileName;
        fileChanged = 1;
    } else {
        fileBefore.reset();
    }
}

bool UndoEditImageCom::Changed() const
{
    // Meaningful only after CaptureAfter, as until then both sizes are equal and fileChanged is 0.
    return CommonStateChanged(*this) || fileChanged || widthBefore != widthAfter || heightBefore != heightAfter;
}

void UndoEditImageCom::Restore(bool after)
{
    auto* image = static_cast<ImageCom*>(component);
    image->width = after ? widthAfter : widthBefore;
    image->height = after ? heightAfter : heightBefore;
    image->rebuild = 1;
    const std::optional<std::string>& file = after ? fileAfter : fileBefore;
    if (fileChanged && file) image->SetImageFileName(file->c_str());
}

int32_t UndoEditImageCom::Undo(Project* project)
{
    UndoEditComRec::Undo(project);
    Restore(false);
    return 1;
}

int32_t UndoEditImageCom::Redo(Project* project)
{
    UndoEditComRec::Redo(project);
    Restore(true);
    return 1;
}
