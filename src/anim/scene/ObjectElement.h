// EObject: the element that places a project object in a scene. It names its
// object and binds the pointer whenever the project's objects change; many
// elements may show one object. While the object has morph targets the
// element keeps a private copy of it, its instance, on which its morph
// channels ("morph." and a target's name) act, so that each element can be
// morphed differently. Drawing, bounds and render passes come from the
// instance when there is one, otherwise from the object.
#pragma once

#include "anim/scene/Element.h"

#include <memory>
#include <string>

// The channel of a morph target is named this prefix and the target's name.
inline constexpr char kMorphPrefix[] = "morph.";

class Object;

class EObject : public Element {
public:
    // An unbound element named after the object name.
    explicit EObject(const char* objectName);
    ~EObject() override;

    // ---- Animatable ----
    const char* GetKindName() override { return "eobject"; }
    const char* GetClassName() override { return "EObject"; }
    // Null while unbound; otherwise an unnamed element of the same object.
    EObject* Clone() override;
    void RenameObjectReference(Project* project, const char* oldName, const char* newName) override;
    void MarkMaterialsUsed(bool force) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;
    void Evaluate(int32_t frame) override;
    void Draw(Draw3D* drawer, int mode, int pass) override;

    // ---- Element ----
    void BuildShadowList(const Point3& light, bool directional, int32_t index) override;
    void CheckRenderRebuild(int32_t a, int32_t b) override;
    int32_t Edit(void* window, int32_t a, int32_t b, int32_t c) override;
    int32_t KeyMorphChannels(int32_t frame, bool onlySelected, bool onlyEditable) override;
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& matrix, bool skipHidden, bool onlySelected) override;
    void RefreshInstance() override;
    bool HasInstance() const override { return true; }
    void ResetInstanceMorphs() override;
    void ReleaseInstance() override { DropInstance(); }
    int32_t MarkReferenceChanged(Project* project) override;
    int32_t ClearSelectionTree(bool keepSelf) override;
    void ResolveReference(Project* project) override;
    int32_t ReportMissingReference(bool* keepAsking) override;
    bool IsReferenceMissing(Project* project) override;
    NameTree* GetMorphTargetTree() override;
    int32_t RenameMorphTargetReference(Object* object, const char* oldName, const char* newName) override;
    int32_t DeleteMorphTargetReference(Object* object, const char* name) override;
    std::vector<std::string> GetMorphTargetNames() override;
    int32_t IndexMorphTargets() override;
    int32_t CreateMorphControllers() override;
    bool FindChannel(const char* name, int32_t* type) override;
    bool GetChannelApplier(const char* name, int32_t* type, ChannelApply* out) override;
    bool GetChannelGetter(const char* name, int32_t* type, ChannelGet* out) override;
    bool GetChannelSetter(const char* name, int32_t* type, ChannelSet* out) override;
    ChannelApply GetMorphApplier() override;

    // The object becomes unbound and the instance goes.
    void SetObjectName(const char* text);
    // Another object: its name taken, the instance made again.
    void SetObject(Object* newObject);
    // What drawing, bounds and passes use: the instance, else the object.
    Object* Source() const;

    Object* object = nullptr;
    std::unique_ptr<Object> instance;
    int32_t instanceCounter = 0;  // the object's change counter when copied
    std::string objectName;

private:
    void DropInstance();
};

// "morph." followed by at least one byte: the target's name, else null.
const char* ParseMorphChannelName(const char* channel);
// The chain or target an IK or morph channel drives is named by its
// controller's short name, a string the controller owns: the user field of
// such a controller is the controller itself (the track's owner serves when
// it is not bound yet). Null without either.
const char* ChannelTargetName(void* user, TrackVariable* track);
// Every morph controller of the element binds its user field that way.
void BindMorphControllerNames(Element* element);
// Keys the element's float morph channels at the frame with their own value
// (undo recorded while the scene records); how many.
int32_t KeyElementMorphChannels(Element* element, int32_t frame, bool onlySelected, bool onlyEditable);
// Shared step of the reference questions: asks while *keepAsking, which the
// user's Cancel clears.
void AskAboutReference(const char* format, const char* what, const char* where, bool* keepAsking);
