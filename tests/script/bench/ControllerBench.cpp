// Controller expressions of a whole scene evaluated for one frame: 1,000
// elements, each with a "position" expression of a few operations, compiled by
// the language itself. The time covers what a frame costs the scene: binding
// each expression's inputs, its run's set-up, steps and exit, and applying
// the result to the element.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "model/Project.h"
#include "script/ScriptObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t kElements = 1000;

void BM_ControllerExpressionsOneFrame(benchmark::State& state)
{
    ControllerScripts* before = theControllerScripts.Install(&theScriptObjectMaker);
    Project project;
    CurrentProject = &project;
    auto scene = std::make_unique<Scene>(&project, "s");
    for (int32_t i = 0; i < kElements; i++) {
        auto* t = new Target;
        t->SetName(("t" + std::to_string(i)).c_str());
        scene->AddElement(t);
        Controller* c = t->NewChannelController("position", false, nullptr, 0);
        const std::string text = "$position = (frame () * 2.0 + " + std::to_string(i) + ", 0.5 * frame (), 3.0);";
        if (!c || !c->SetExpression(text.c_str(), nullptr)) {
            state.SkipWithError("an expression did not compile");
            break;
        }
    }
    // The frame's values come from the expressions.
    scene->EvaluateAtFrame(7);
    if (Element* e = scene->FindElement("t5"); !e || e->position.x != 19.0f || e->position.y != 3.5f)
        state.SkipWithError("the expressions did not set the positions");
    int32_t frame = 0;
    for (auto _ : state) {
        scene->EvaluateAtFrame(frame);
        frame = (frame + 1) % 100;
    }
    char label[64];
    std::snprintf(label, sizeof label, "%d elements, one position expression each", kElements);
    state.SetLabel(label);
    state.counters["us_per_expression"] = benchmark::Counter(
        double(kElements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    scene.reset();
    CurrentProject = nullptr;
    theControllerScripts.Install(before);
}
BENCHMARK(BM_ControllerExpressionsOneFrame)->Unit(benchmark::kMillisecond);

} // namespace
