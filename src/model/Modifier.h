// Deformation modifiers: a small object that moves one point given where it lies
// in the modifier's volume (length axis z from 0 to the length, cross-section a
// square of half-width radius), and the program-wide registry of their kinds.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <string>
#include <vector>

class Modifier {
public:
    virtual ~Modifier() = default;
    virtual Modifier* Clone() const = 0;
    virtual const char* GetTypeName() const { return "UNDEFINED MODIFIER"; }
    virtual int GetParameterCount() const { return 1; }
    virtual float GetParameter(int) const { return 0.0f; }
    virtual float GetParameterMin(int) const { return 0.0f; }
    virtual float GetParameterMax(int) const { return 1.0f; }
    // Parameters are numbered from 1; values are clamped into their range.
    virtual bool SetParameter(int, float) { return false; }
    virtual const char* GetParameterName(int) const { return "UNNAMED"; }
    // p in the modifier's frame, (u, v, t) its normalised position.
    virtual bool Deform(Point3& p, float u, float v, float t);
    // For points outside the unit box.
    virtual bool DeformOutside(Point3& p, float u, float v, float t);
    virtual int32_t GetKindId() const = 0;
    // Called after length or radius changed.
    virtual void UpdateDimensions() {}

    float length = 1.0f;
    float radius = 1.0f;
};

class BendModifier : public Modifier {
public:
    static Modifier* Create() { return new BendModifier; }
    Modifier* Clone() const override { return new BendModifier(*this); }
    const char* GetTypeName() const override { return "bend"; }
    float GetParameter(int) const override { return angle; }
    float GetParameterMin(int) const override { return -360.0f; }
    float GetParameterMax(int) const override { return 360.0f; }
    bool SetParameter(int index, float value) override;
    const char* GetParameterName(int) const override { return "angle"; }
    bool Deform(Point3& p, float u, float v, float t) override;
    bool DeformOutside(Point3& p, float u, float v, float t) override;
    int32_t GetKindId() const override;
    void UpdateDimensions() override;

    float angle = 0.0f;
    float bendRadius = 0.0f;
    float cachedAngle = 0.0f, cachedCos = 1.0f, cachedSin = 0.0f;
};

class CurvatureModifier : public Modifier {
public:
    static Modifier* Create() { return new CurvatureModifier; }
    Modifier* Clone() const override { return new CurvatureModifier(*this); }
    const char* GetTypeName() const override { return "swell"; }
    float GetParameter(int) const override { return swell; }
    float GetParameterMin(int) const override { return -1.0f; }
    float GetParameterMax(int) const override { return 1.0f; }
    bool SetParameter(int index, float value) override;
    const char* GetParameterName(int) const override { return "swell"; }
    bool Deform(Point3& p, float u, float v, float t) override;
    int32_t GetKindId() const override;

    float swell = 0.0f;
};

class SkewModifier : public Modifier {
public:
    static Modifier* Create() { return new SkewModifier; }
    Modifier* Clone() const override { return new SkewModifier(*this); }
    const char* GetTypeName() const override { return "skew"; }
    int GetParameterCount() const override { return 2; }
    float GetParameter(int index) const override;
    float GetParameterMin(int index) const override;
    float GetParameterMax(int index) const override;
    bool SetParameter(int index, float value) override;
    const char* GetParameterName(int index) const override;
    bool Deform(Point3& p, float u, float v, float t) override;
    int32_t GetKindId() const override;

    float skew = 0.0f, angle = 0.0f;
    float cosine = 1.0f, sine = 0.0f;
};

class TaperModifier : public Modifier {
public:
    static Modifier* Create() { return new TaperModifier; }
    Modifier* Clone() const override { return new TaperModifier(*this); }
    const char* GetTypeName() const override { return "taper"; }
    float GetParameter(int) const override { return taper; }
    float GetParameterMin(int) const override { return -1.0f; }
    float GetParameterMax(int) const override { return 1.0f; }
    bool SetParameter(int index, float value) override;
    const char* GetParameterName(int) const override { return "taper"; }
    bool Deform(Point3& p, float u, float v, float t) override;
    int32_t GetKindId() const override;

    float taper = 0.0f;
};

class TwistModifier : public Modifier {
public:
    static Modifier* Create() { return new TwistModifier; }
    Modifier* Clone() const override { return new TwistModifier(*this); }
    const char* GetTypeName() const override { return "twist"; }
    float GetParameter(int) const override { return twist; }
    float GetParameterMin(int) const override { return -360.0f; }
    float GetParameterMax(int) const override { return 360.0f; }
    bool SetParameter(int index, float value) override;
    const char* GetParameterName(int) const override { return "twist"; }
    bool Deform(Point3& p, float u, float v, float t) override;
    int32_t GetKindId() const override;

    float twist = 0.0f;
};

using ModifierFactory = Modifier* (*)();

class ModifierRegistry {
public:
    struct Entry {
        std::string name;
        int32_t id;
        ModifierFactory factory;
    };
    // Becomes the current registry; the one it replaces is current again when
    // this one goes.
    ModifierRegistry();
    ~ModifierRegistry();
    ModifierRegistry(const ModifierRegistry&) = delete;
    ModifierRegistry& operator=(const ModifierRegistry&) = delete;

    int32_t nextId = 1;
    std::vector<Entry> entries;

private:
    ModifierRegistry* previous;
};

// The registry made last (made on first use when there is none).
ModifierRegistry& CurrentModifierRegistry();
int32_t RegisterModifierKind(const char* name, ModifierFactory factory);
// bend, swell, skew, taper, twist, taking ids 1 to 5 in a fresh registry.
void RegisterModifierKinds();
// The id of the first kind of exactly that name, or 0.
int32_t FindModifierKind(const char* name);
// A new modifier of that kind, or null for an unknown id.
Modifier* CreateModifier(int32_t id);
