// The dialogs that collect the parameters of the object editor's builders:
// "EditLathe" turns a path about an axis, "EditExtrude" extrudes a mesh, a
// path or a text, "EditMirror" mirrors a mesh. None records an undo step: the
// object editor carries the operation out and names the step.
#pragma once

#include "app/BaseDialog.h"

#include <cstdint>

class ComRec;
class Object;

class LatheDialog : public BaseDialog {
public:
    LatheDialog();
    int32_t HandleEvent(WinEvent* event) override;

    char axis = 'X';
    int32_t startCap = 0; // 0 closed, 1 point, 2 open
    int32_t endCap = 0;
    bool textureCoordinates = true;
    int32_t sections = 12; // 3..32

private:
    void Fill();
    bool Read();
};

class ExtrudeDialog : public BaseDialog {
public:
    // The defaults follow the component's kind (mesh, path or text).
    explicit ExtrudeDialog(ComRec* component);
    int32_t HandleEvent(WinEvent* event) override;

    // The extrude option bits.
    static constexpr int32_t kTextureCoordinates = 1, kStartCap = 2, kEndCap = 4, kUntessellatedCaps = 8;

    ComRec* component; // not owned
    int32_t kind = 0;
    char axis = 'Z';   // 'X', 'Y', 'Z' or 'P' (along another path)
    float length = 20.0f;
    int32_t segments = 10; // 1..32
    int32_t options = kTextureCoordinates;

private:
    void Fill();
    bool Read();
};

class MirrorDialog : public BaseDialog {
public:
    MirrorDialog();
    int32_t HandleEvent(WinEvent* event) override;

    char axis = 'X';
};

// Each answers the run result (DIALOG_OK when confirmed) and writes its out
// values on OK only. The object and the path are not consulted.
int RunLatheDialog(Object* object, ComRec* path, char& axis, int32_t& startCap, int32_t& endCap, int32_t& sections);
// DIALOG_REFUSED without showing anything for a component that is not a
// mesh, a path or a text.
int RunExtrudeDialog(Object* object, ComRec* component, char& axis, float& length, int32_t& segments,
                     int32_t& options);
int RunMirrorDialog(char& axis);
