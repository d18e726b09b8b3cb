// ControllerScript: a compiled controller expression as the animation data
// sees it: its result and the channels of other elements it reads. The
// scripting language's ScriptObject derives from it; scripts are made through
// theControllerScripts, which the scripting layer installs at start-up.
//
// Expressions come from project files and run at every evaluation and at
// every frame the graph editor paints, so a controller expression reaches
// channel values and arithmetic only: it opens no file (other than the
// console), starts no process and makes no window. This interface gives it
// no such entry, and the script executor keeps this kind to that sandbox.
#pragma once

#include "anim/tracks/ChannelValue.h"
#include "foundation/Installed.h"

#include <cstdint>
#include <memory>

class ControllerScript {
public:
    // Script value types of results and channel references.
    enum : int32_t { TYPE_INT = 9, TYPE_FLOAT = 10, TYPE_FLOAT3 = 12, TYPE_QUATERNION = 13 };
    // Result types of SetControllerName and kinds of SetReferenceValue.
    enum : int32_t { RESULT_INT = 0, RESULT_FLOAT = 1, RESULT_FLOAT3 = 2, RESULT_QUATERNION = 3 };

    virtual ~ControllerScript() = default;

    // Names the value the script computes and fixes its result type; false,
    // nothing changed, for a result type outside RESULT_INT..RESULT_QUATERNION
    // or a script that is no controller expression.
    virtual bool SetControllerName(const char* name, int32_t resultType)
    {
        (void)name;
        (void)resultType;
        return false;
    }
    // The frame the next runs compute the value for: what the script's
    // frame () and time () give.
    virtual void SetEvaluationFrame(int32_t frame) { (void)frame; }
    // Compiles the text; false (with the error line set) on failure.
    virtual bool CompileString(const char* text)
    {
        (void)text;
        errorLine = 1;
        return false;
    }
    // Runs the script to its end; false when it fails.
    virtual bool Run() { return false; }

    // The result: 0, 0.0, (0, 0, 0) or the identity unless the script is a
    // controller expression whose result has that type.
    virtual int32_t GetResultType() const { return 0; }
    virtual int32_t GetIntResult() const { return 0; }
    virtual float GetFloatResult() const { return 0.0f; }
    virtual Point3 GetFloat3Result() const { return Point3(); }
    virtual Quaternion GetQuaternionResult() const { return Quaternion(); }

    // The channels the script reads, in the order it refers to them.
    virtual int32_t CountReferences() const { return 0; }
    virtual const char* GetReferenceElement(int32_t index) const
    {
        (void)index;
        return "";
    }
    virtual const char* GetReferenceChannel(int32_t index) const
    {
        (void)index;
        return "";
    }
    virtual int32_t GetReferenceType(int32_t index) const
    {
        (void)index;
        return 0;
    }
    // Stores the value when the reference has the kind's type, else clears it
    // (the identity for a rotation); an index outside the references or a
    // kind above RESULT_QUATERNION changes nothing.
    virtual void SetReferenceValue(int32_t index, const ChannelValue& value, int32_t kind)
    {
        (void)index;
        (void)value;
        (void)kind;
    }

    int32_t errorLine = 0;
};

class ControllerScripts {
public:
    virtual ~ControllerScripts() = default;
    // A new script of the controller-expression kind; null when no language
    // is installed.
    virtual std::unique_ptr<ControllerScript> MakeControllerScript() { return nullptr; }
    // Whether the scripts made compile expressions at all: until a language
    // does, a text that does not compile is no fault of the text (a project
    // file's expressions are kept without a word).
    virtual bool CanCompile() { return false; }
};
extern Installed<ControllerScripts> theControllerScripts;
