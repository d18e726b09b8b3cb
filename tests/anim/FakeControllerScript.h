// A stand-in for the expression language: the maker knows a few texts, each
// compiled to a list of channel references and a function of their values;
// with acceptAll any other text compiles to a script that reads nothing and
// gives zero, else it fails on line 3. Installed for the life of the object.
#pragma once

#include "anim/tracks/ControllerScript.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeControllerScript;

struct FakeProgram {
    struct Reference {
        std::string element, channel;
        int32_t type = ControllerScript::TYPE_FLOAT;
    };
    std::vector<Reference> references;
    int32_t resultType = ControllerScript::TYPE_FLOAT;
    // Sets the script's results from its reference values.
    std::function<void(FakeControllerScript&)> body;
};

class FakeScriptMaker : public ControllerScripts {
public:
    FakeScriptMaker() { saved = theControllerScripts.Install(this); }
    ~FakeScriptMaker() override { theControllerScripts.Install(saved); }
    std::unique_ptr<ControllerScript> MakeControllerScript() override;

    std::map<std::string, FakeProgram> programs;
    bool acceptAll = false;
    int32_t runs = 0;

private:
    ControllerScripts* saved = nullptr;
};

class FakeControllerScript : public ControllerScript {
public:
    explicit FakeControllerScript(FakeScriptMaker* maker) : maker(maker) {}

    bool SetControllerName(const char*, int32_t) override { return true; }

    bool CompileString(const char* text) override
    {
        auto it = maker->programs.find(text ? text : "");
        if (it != maker->programs.end()) {
            program = it->second;
        } else if (!maker->acceptAll) {
            errorLine = 3;
            return false;
        }
        values.assign(program.references.size(), ChannelValue());
        return true;
    }
    bool Run() override
    {
        maker->runs++;
        if (program.body) program.body(*this);
        return true;
    }
    int32_t GetResultType() const override { return program.resultType; }
    int32_t GetIntResult() const override { return intResult; }
    float GetFloatResult() const override { return floatResult; }
    Point3 GetFloat3Result() const override { return pointResult; }
    Quaternion GetQuaternionResult() const override { return rotationResult; }
    int32_t CountReferences() const override { return int32_t(program.references.size()); }
    const char* GetReferenceElement(int32_t i) const override { return program.references[size_t(i)].element.c_str(); }
    const char* GetReferenceChannel(int32_t i) const override { return program.references[size_t(i)].channel.c_str(); }
    int32_t GetReferenceType(int32_t i) const override { return program.references[size_t(i)].type; }
    void SetReferenceValue(int32_t i, const ChannelValue& value, int32_t kind) override
    {
        values[size_t(i)] = value;
        kinds.resize(values.size());
        kinds[size_t(i)] = kind;
    }

    FakeScriptMaker* maker;
    FakeProgram program;
    std::vector<ChannelValue> values;
    std::vector<int32_t> kinds;
    int32_t intResult = 0;
    float floatResult = 0.0f;
    Point3 pointResult;
    Quaternion rotationResult;
};

inline std::unique_ptr<ControllerScript> FakeScriptMaker::MakeControllerScript()
{
    return std::make_unique<FakeControllerScript>(this);
}
