// "EDITUSERATTRIBUTE": the user attributes of a material, an object, a
// figure, a scene element, a scene or a sequence. The tree changes as the
// dialog goes: New and Delete act at once, and leaving an attribute (for a
// new one or another row) stores its value; OK stores the value shown last.
#pragma once

#include "app/BaseDialog.h"
#include "foundation/Attribute.h"

#include <cstdint>
#include <string>

class EditUserAttributeDialog : public BaseDialog {
public:
    EditUserAttributeDialog(AttributeTree* tree, const char* kind, const char* owner);
    int32_t HandleEvent(WinEvent* event) override;

    // The held value: none, numbers and string cleared, orientation (0, 0, 0, 1).
    void ClearValue();
    // The held value from the attribute (cleared for null or a type outside 1..6).
    void LoadAttribute(const Attribute* attribute);
    // The held value into the attribute; nothing for null.
    void StoreValue(Attribute* attribute) const;
    // The fields into the held value by the type button set; false after a
    // message (or without one when no type button is set).
    bool ReadValue();
    // Lists the names again and shows the alphabetically first.
    Attribute* SelectFirstAttribute();
    void Refresh() const;
    void NewAttribute();
    void DeleteAttribute();

    AttributeTree* tree = nullptr;
    std::string kind;
    std::string owner;
    Attribute* current = nullptr;
    AttributeType heldType = ATTR_NONE;
    std::string heldString;
    Quaternion heldOrientation;
    Point3 heldPoint{0, 0, 0};
    float heldFloat = 0.0f;
    int32_t heldInteger = 0;
};

// 1 when the dialog ended with OK, else 2.
int RunEditUserAttributeDialog(AttributeTree* attributes, const char* kind, const char* owner);
