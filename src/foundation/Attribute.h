// User attributes: named values of one of six types that every animatable item
// and document carries, kept in an AttributeTree by name and in the order in
// which they were added.
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>
#include <string>

enum AttributeType : int32_t {
    ATTR_NONE = 0,
    ATTR_BOOL = 1,
    ATTR_INT = 2,
    ATTR_FLOAT = 3,
    ATTR_POINT3 = 4,
    ATTR_QUATERNION = 5,
    ATTR_STRING = 6,
};

// All value fields exist side by side; only the one the type names means
// anything. Cleared: every number 0, the quaternion (0, 0, 0, 1), no string.
class Attribute : public NamedItem {
public:
    explicit Attribute(const char* name = nullptr);
    // A copy of name, type and every value, in no tree and no chain.
    Attribute(const Attribute& other);
    Attribute& operator=(const Attribute&) = delete;
    ~Attribute() override;

    void Clear();
    // Each setter clears the value first, then sets the type and one field.
    void SetBool(int value);  // stored as 0 or 1
    void SetInt(int32_t value);
    void SetFloat(float value);
    void SetPoint3(const Point3& value);
    void SetQuaternion(const Quaternion& value);
    void SetString(const char* text);  // a copy; null gives an empty text

    Quaternion GetQuaternion() const { return quaternionValue; }
    const char* GetString() const { return stringValue.c_str(); }

    AttributeType type = ATTR_NONE;
    int32_t boolValue = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    Point3 point3Value{0.0f, 0.0f, 0.0f};
    Quaternion quaternionValue{0.0f, 0.0f, 0.0f, 1.0f};
    std::string stringValue;  // empty unless the type is string
};

// The tree owns its attributes; first heads the insertion-order chain, linked
// through the attributes' next links.
class AttributeTree : public NameTree {
public:
    AttributeTree() = default;
    ~AttributeTree() override;

    Attribute* FindAttribute(const char* name) const { return static_cast<Attribute*>(Find(name)); }
    Attribute* First() const { return static_cast<Attribute*>(first); }

    // Inserts the attribute by name and appends it to the insertion-order
    // chain; the tree then owns it. False for a name already present: nothing
    // changes and the caller keeps the attribute.
    bool Add(Attribute* attribute);
    // Deletes the attribute of that name; false when there is none.
    bool Delete(const char* name);
    // Adds a copy of every attribute of another tree's subtree, visited node,
    // greater subtree, smaller subtree (the copies' chain follows that walk).
    // Names this tree already holds are skipped.
    void CopySubtree(const NamedItem* node);
};
