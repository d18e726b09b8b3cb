// Undo records of scenes, their elements and the elements' controllers. They
// sit with the scene because the scene's own operations (adding and deleting
// elements) and the elements' keyed setters make them. An element record that
// took its element out of the scene owns it (with its subtree) while it is out
// and deletes it when destroyed then.
#pragma once

#include "model/UndoList.h"

#include <cstdint>
#include <memory>
#include <string>

class Bone;
class Controller;
class ControllerSnapshot;
class Element;
class ElementTempState;
class PhonemeRef;
class Scene;

class UndoEditScene : public UndoObj {
public:
    explicit UndoEditScene(Scene* scene);
    const char* GetName() const override { return "Edit Scene"; }
    void CaptureAfter(Scene* scene, bool nameChanged, bool folderChanged);
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Scene* scene;
    std::string nameBefore, nameAfter, folderBefore, folderAfter;
    int32_t frameCountBefore = 0, frameCountAfter = 0;
    int32_t undone = 0;
    bool nameChanged = false, folderChanged = false;

private:
    void Apply(int32_t frames, const std::string& name, const std::string& folder);
};

class UndoBaseElement : public UndoObj {
public:
    UndoBaseElement(Scene* scene, Element* element, int32_t removed, int32_t state);
    // Deletes the element (and its subtree) while it is out of the scene.
    ~UndoBaseElement() override;
    const char* GetName() const override { return "Add Base Element"; }

    Scene* scene;
    Element* element;
    int32_t removed;
    int32_t state;

protected:
    void TakeOut(int32_t newState);
    // parentName: the element the subtree goes back under when the scene
    // still holds one of that name; empty or gone, the scene's root.
    void PutBack(int32_t newState, const std::string& parentName = std::string());
};

class UndoAddElement : public UndoBaseElement {
public:
    UndoAddElement(Scene* scene, Element* element);
    const char* GetName() const override { return "Add Element"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
};

// Made after the element left the scene; it owns the element from then on.
// Undo puts it back under the parent it had, found by name, since that
// parent may have left and come back (or gone for good) in the meantime.
class UndoDeleteElement : public UndoBaseElement {
public:
    UndoDeleteElement(Scene* scene, Element* element, const char* parentName = nullptr);
    const char* GetName() const override { return "Delete Element"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    std::string parentName;
};

class UndoEditElement : public UndoBaseElement {
public:
    UndoEditElement(Scene* scene, Element* element);
    ~UndoEditElement() override;
    const char* GetName() const override { return "Edit Element"; }
    void CaptureAfter(Element* element);
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    std::string nameBefore, nameAfter;
    bool nameChanged = false;
    Element* parentBefore = nullptr;
    Element* parentAfter = nullptr;
    bool parentChanged = false;
    std::unique_ptr<ElementTempState> stateBefore, stateAfter;
    bool folderChanged = false;
    std::string folderBefore, folderAfter;

private:
    void Apply(const std::string& name, ElementTempState* state, const std::string& folder);
};

class UndoEditController : public UndoObj {
public:
    // The channel's state now; controller is null when it has none.
    UndoEditController(Scene* scene, Element* element, Controller* controller, const char* channelName);
    ~UndoEditController() override;
    const char* GetName() const override { return "Edit Controller"; }
    void CaptureAfter();
    // Puts the channel back as it was when the record was made, without
    // touching the selection: an edit given up before it became a step.
    void TakeBack();
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Scene* scene;
    Element* element;
    Controller* controller;
    std::string channelName;
    std::unique_ptr<ControllerSnapshot> snapshotBefore, snapshotAfter;
    int32_t undone = 0;
    // Set by the appending code: a figure element binds its joint
    // controllers again after the restore, and the bone (kept by name, as
    // the element's instance may be made again meanwhile) is selected with
    // its joint channels.
    int32_t bindJointControllers = 0;
    std::string boneName;
    bool keepUnselected = false;

private:
    void Apply(ControllerSnapshot* snapshot);
};

// A phoneme reference added, deleted (the deleting code sets isDelete) or
// edited. It keeps no reference: it finds the reference again by its start
// frame and name, or by the one reference whose range holds that frame.
class UndoEditPhonemeRef : public UndoObj {
public:
    // reference: the one about to change, null for one about to be added.
    UndoEditPhonemeRef(Scene* scene, Element* element, const PhonemeRef* reference);
    const char* GetName() const override;
    void CaptureAfter(const PhonemeRef* reference);
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    struct Values {
        std::string name;
        int32_t frame = 0, length = 0, lead = 0, tail = 0;
        float value = 1.0f, endValue = 1.0f;
    };

    Scene* scene;
    Element* element;
    Values before, after;
    bool isAdd = false, isDelete = false, nameChanged = false;

private:
    // Makes a reference of the values, or finds the one saved and deletes it
    // or gives it the values.
    void Apply(const Values& from, const Values& to, bool create, bool remove, const std::string& selectName);
};

// The record of one controller change while the element's scene records:
// made before the change, given the after state and appended when the
// scope ends. Nothing while the scene does not record.
class ControllerEditScope {
public:
    ControllerEditScope(Element* element, const char* channelName);
    ~ControllerEditScope();
    ControllerEditScope(const ControllerEditScope&) = delete;
    ControllerEditScope& operator=(const ControllerEditScope&) = delete;

private:
    std::unique_ptr<UndoEditController> record;
    UndoList* list = nullptr;
};
