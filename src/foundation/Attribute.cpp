/*
 * Holds typed values and files them under their names in a tree, with a chain beside it for
 * insertion order. Setters go through Clear, so no field of a former type lingers. Add and Delete
 * change tree and chain together, and CopySubtree feeds its copies through Add, so they obey the
 * same duplicate rule.
 */
#include "foundation/Attribute.h"
#include "foundation/HandleItems.h"

#include "foundation/Strings.h"

#include <vector>

Attribute::Attribute(const char* name) : NamedItem(name) {}

Attribute::Attribute(const Attribute& other)
    : NamedItem(other.GetName()),
      type(other.type),
      boolValue(other.boolValue),
      intValue(other.intValue),
      floatValue(other.floatValue),
      point3Value(other.point3Value),
      quaternionValue(other.quaternionValue),
      stringValue(other.stringValue)
{
}

Attribute::~Attribute()
{
    ForgetHandleItem(this);
    Clear();
}

void Attribute::Clear()
{
    type = ATTR_NONE;
    boolValue = 0;
    intValue = 0;
    floatValue = 0.0f;
    point3Value = Point3{0.0f, 0.0f, 0.0f};
    quaternionValue = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    // Swapping with a temporary gives the old text's buffer back at once; clear() could keep its
    // capacity.
    std::string().swap(stringValue);
}

void Attribute::SetBool(int value)
{
    Clear();
    type = ATTR_BOOL;
    boolValue = value != 0;
}

void Attribute::SetInt(int32_t value)
{
    Clear();
    type = ATTR_INT;
    intValue = value;
}

void Attribute::SetFloat(float value)
{
    Clear();
    type = ATTR_FLOAT;
    floatValue = value;
}

void Attribute::SetPoint3(const Point3& value)
{
    Clear();
    type = ATTR_POINT3;
    point3Value = value;
}

void Attribute::SetQuaternion(const Quaternion& value)
{
    Clear();
    type = ATTR_QUATERNION;
    quaternionValue = value;
}

void Attribute::SetString(const char* text)
{
    std::string copy = DupString(text);  // text may be our own string
    Clear();
    type = ATTR_STRING;
    stringValue = std::move(copy);
}

AttributeTree::~AttributeTree()
{
    DeleteAll();
}

bool AttributeTree::Add(Attribute* attribute)
{
    // A refused attribute stays out of the chain too: the tree deletes what it
    // holds by name, so a chained duplicate would never be freed.
    if (!attribute || !Insert(attribute)) return false;
    AppendToItemChain(first, static_cast<NamedItem*>(attribute));
    return true;
}

bool AttributeTree::Delete(const char* name)
{
    NamedItem* attribute = Find(name);
    if (!attribute) return false;
    // Both unlinking steps read the attribute, so they come before the delete. The result reports
    // whether it was in the chain.
    bool inChain = attribute->RemoveFromList(&first);
    if (!Remove(attribute)) return false;
    delete attribute;
    return inChain;
}

void AttributeTree::CopySubtree(const NamedItem* node)
{
    std::vector<const NamedItem*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        const NamedItem* item = stack.back();
        stack.pop_back();
        // The last push is popped first: for a node M with smaller C and greater T, the copies are
        // added as M, T, C.
        if (item->smaller) stack.push_back(item->smaller);
        if (item->greater) stack.push_back(item->greater);
        auto* copy = new Attribute(*static_cast<const Attribute*>(item));
        // Add takes ownership only on success, so a refused copy is freed here.
        if (!Add(copy)) delete copy;
    }
}
