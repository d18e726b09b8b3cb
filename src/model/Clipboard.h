// The program's own clipboards for copy and paste inside the program (not the
// system clipboard). The editors fill and read them; the animation
// clipboards live with the animation data (anim/scene/Clipboards.h).
#pragma once

class Clipboard {
public:
    Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    virtual ~Clipboard() = default;
    // Whether there is something to paste.
    virtual bool HasContents() const { return false; }
};

class Material;
// The program-wide material clipboard: a copy of one material, or nothing.
// Setting replaces what it held; null empties it.
void SetMaterialClipboard(const Material* material);
const Material* GetClipboardMaterial();
