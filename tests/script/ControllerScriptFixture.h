// A scene of one target, "e", with the language's controller expressions
// installed: the fixture of the tests that give a channel an expression.
#pragma once

#include "ScriptTrees.h"

#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"

#include <memory>

class ControllerScriptTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        saved = theControllerScripts.Install(&theScriptObjectMaker);
        scene = std::make_unique<Scene>(nullptr, "s");
        element = new Target;
        element->SetName("e");
        scene->AddElement(element);
    }
    void TearDown() override
    {
        scene.reset();
        theControllerScripts.Install(saved);
        ScriptTest::TearDown();
    }
    ControllerScripts* saved = nullptr;
    std::unique_ptr<Scene> scene;
    Target* element = nullptr;
};
