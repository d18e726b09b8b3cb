// Undo record of the reference image component: the common component state
// plus width, height and, when the edit changed it, the image file name.
#pragma once

#include "model/UndoComRec.h"
#include "model/UndoEditPrimitives.h"

#include <cstdint>
#include <optional>
#include <string>

class ImageCom;

// "Edit ImageCom", 176 bytes.
class UndoEditImageCom : public UndoEditComRec {
public:
    explicit UndoEditImageCom(ImageCom* image);

    const char* GetName() const override { return "Edit ImageCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    // The common state, size and file name after the edit. The names are
    // kept only when the file changed (a first file counts as a change from
    // none); otherwise Undo and Redo leave the file alone.
    void CaptureAfter(ComRec* component) override;
    bool Changed() const;

    std::optional<std::string> fileBefore, fileAfter;
    float widthBefore, heightBefore;
    float widthAfter, heightAfter;
    uint8_t fileChanged = 0;

private:
    void Restore(bool after);
};
