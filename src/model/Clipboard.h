// The program's own clipboards for copy and paste inside the program (not the
// system clipboard). The editors fill and read them.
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

// Copied animation tracks, shared by the animation editors.
class KeyframeClipboard : public Clipboard {
public:
    KeyframeClipboard() = default;
};

// The one keyframe clipboard; the editors make it with the first of them and
// delete it with the last.
extern KeyframeClipboard* theKeyframeClipboard;

class Material;
// The program-wide material clipboard: a copy of one material, or nothing.
// Copying replaces what it held; null empties it.
void CopyMaterialToClipboard(const Material* material);
const Material* GetClipboardMaterial();
