// Parameter: a named integer or float value that a script declares and a
// plug-in shape keeps its own copy of. Only what the shapes and the project
// file use so far: name, kind, flag bits, value, initial value and range.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum ParameterKind : int32_t {
    PARAMETER_INT = 1,
    PARAMETER_FLOAT = 2,
};

// Flag bits: 1 is set at construction (cleared once a build has handed the
// value to the script); the others say which scalings the value follows.
enum ParameterFlags : int32_t {
    PARAMETER_FRESH = 1,
    PARAMETER_SCALE = 2,
    PARAMETER_SCALE_X = 4,
    PARAMETER_SCALE_Y = 8,
    PARAMETER_SCALE_Z = 16,
};

class Parameter {
public:
    virtual ~Parameter() = default;
    virtual std::unique_ptr<Parameter> Clone() const = 0;

    std::string name;
    int32_t kind = 0;
    int32_t flags = PARAMETER_FRESH;

protected:
    Parameter(const char* parameterName, int32_t parameterKind)
        : name(parameterName ? parameterName : ""), kind(parameterKind)
    {
    }
};

class IntParameter : public Parameter {
public:
    explicit IntParameter(const char* name) : Parameter(name, PARAMETER_INT) {}
    std::unique_ptr<Parameter> Clone() const override { return std::make_unique<IntParameter>(*this); }
    // Clamped to the minimum and maximum.
    void SetValue(int32_t v);

    int32_t value = 0;
    int32_t initialValue = 0;
    int32_t minimum = -2147483647;
    int32_t maximum = 2147483647;
};

class FloatParameter : public Parameter {
public:
    explicit FloatParameter(const char* name) : Parameter(name, PARAMETER_FLOAT) {}
    std::unique_ptr<Parameter> Clone() const override { return std::make_unique<FloatParameter>(*this); }
    // Clamped to the minimum and maximum; a NaN gives the minimum.
    void SetValue(float v);

    float value = 0.0f;
    float initialValue = 0.0f;
    float minimum = -1e6f;
    float maximum = 1e6f;
};
