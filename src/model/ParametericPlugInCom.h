// ParametericPlugInCom: a parametric shape whose mesh a mesh plug-in script
// makes from the component's own copies of the script's parameters; a build
// runs the script through thePlugInShapeBuilder (model/PlugInShapes.h).
#pragma once

#include "model/ParametericCom.h"
#include "model/Parameter.h"

#include <memory>
#include <string>
#include <vector>

class ParametericPlugInCom : public ParametericCom {
public:
    explicit ParametericPlugInCom(const char* plugInName);
    ~ParametericPlugInCom() override;

    const char* GetClassName() override { return "ParametericPlugInCom"; }
    // The plug-in's name.
    const char* GetKindName() override { return plugInName.c_str(); }
    ParametericPlugInCom* Clone() override;
    // Runs the plug-in's script on a fresh mesh component and keeps the mesh
    // it returns (subdivided when asked); a missing script or a run that
    // returns no shape is told once per shape and leaves the 2 x 2 x 2 marker cube.
    void Build() override;
    // The subdivided mesh when there is one, else the mesh; builds first when
    // flagged or meshless.
    SimpleSolid* RebuildIfNeeded() override;
    // "scale" parameters follow the uniform scale (M[0][0]), snapped to the
    // grid and clamped to their ranges.
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    // "scale_x", "scale_y", "scale_z" parameters follow the matrix's diagonal.
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;
    int IsAnimated(void* a, void* b) override;
    // a: the frame (int32_t*). An animated shape whose script is installed
    // rebuilds once per new frame; 1 when it did.
    int UpdateForFrame(void* a, void* b) override;
    // The plug-in shape's dialog; on OK a change is one "Edit
    // ParametericPlugIn" step on the list (when given).
    int EditProperties(UndoList* undo) override;

    // The first parameter of that name (exact), or null.
    Parameter* FindParameter(const char* parameterName) const;
    // Appends a copy; a name already present shows "Attempt to add a
    // parameter that already exists" and adds nothing.
    bool AddParameter(const Parameter& parameter);
    // Null outside 0 .. count - 1.
    Parameter* GetParameter(int32_t index) const;
    int32_t GetParameterCount() const { return static_cast<int32_t>(parameters.size()); }
    // Clamped to 0 .. 180, also into the built mesh; sets the rebuild flag.
    void SetSmoothAngle(float degrees);
    // Subdivision steps while editing and while rendering, each held to
    // 0 .. kMaxLevel (the property dialog's range); a change sets the rebuild
    // flag.
    void SetWorkingLevel(int32_t level);
    void SetRenderLevel(int32_t level);
    static constexpr int32_t kMaxLevel = 4;

    std::unique_ptr<SimpleSolid> subdivided;
    std::string plugInName;
    float smoothAngle = 45.0f;
    std::vector<std::unique_ptr<Parameter>> parameters;
    uint8_t errorReported = 0;
    uint8_t newShape = 0;
    int32_t frame = 0;
    uint8_t subdivide = 0;
    int32_t workingLevel = 0;
    int32_t renderLevel = 1;
};
