// The scene's evaluation at a frame: the plan of what to evaluate in which
// order, made from the tree walks once and kept while the tree and the
// dependency links stay as they were, and the passes run over it.
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"

#include <unordered_set>

namespace {

// The element, its following siblings and all their descendants, each
// element before its children (the order of Animatable's tree walks).
void CollectPreorder(Element* first, std::vector<Element*>& out)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        out.push_back(e);
        CollectPreorder(e->firstChild, out);
    }
}

// The same with the children before their element (Scene::ForEachElement).
void CollectPostorder(Element* first, std::vector<Element*>& out)
{
    for (Element* e = first; e; e = e->NextSibling()) {
        CollectPostorder(e->firstChild, out);
        out.push_back(e);
    }
}

// Animatable::EvaluateOrdered and the walk that calls it, step for step,
// with the evaluation written down instead of made: every element of the
// tree starts unevaluated, waits for its parent and its sources, and when
// evaluated calls on its dependents, then walks its children.
struct OrderRecorder {
    std::vector<Element*>& order;

    void Visit(Element* e)
    {
        if (e->evaluated) return;
        if (e->parent && !e->parent->evaluated) return;
        for (DependencyLink* link = e->sources; link; link = link->nextInSources)
            if (!link->source->evaluated) return;
        order.push_back(e);
        e->evaluated = 1;
        for (DependencyLink* link = e->dependents; link; link = link->nextInDependents)
            Visit(static_cast<Element*>(link->dependent));
        Walk(e->firstChild);
    }
    void Walk(Element* first)
    {
        for (Element* e = first; e; e = e->NextSibling()) {
            Visit(e);
            Walk(e->firstChild);
        }
    }
};

} // namespace

void Scene::MakeEvaluationPlan()
{
    EvaluationPlan& plan = evaluationPlan;
    plan = EvaluationPlan();
    plan.treeVersion = Element::treeVersion;
    plan.linkVersion = Animatable::linkVersion;
    plan.root = root;
    plan.made = true;
    if (!root) return;
    std::vector<Element*> all;
    CollectPreorder(root, all);
    // Every link must join two elements of this tree: an item outside it
    // keeps its evaluated flag from one evaluation to the next, which only
    // the walks themselves follow.
    const std::unordered_set<const Animatable*> inTree(all.begin(), all.end());
    for (Element* e : all) {
        for (DependencyLink* link = e->sources; link; link = link->nextInSources)
            if (!inTree.count(link->source)) return;
        for (DependencyLink* link = e->dependents; link; link = link->nextInDependents)
            if (!inTree.count(link->dependent)) return;
    }
    for (Element* e : all) e->evaluated = 0;
    OrderRecorder{plan.order}.Walk(root);
    for (Element* e : all) {
        if (e->HasInstance()) plan.instancesPreorder.push_back(e);
        if (e->kind == ELEMENT_CAMERA) plan.cameras.push_back(static_cast<Camera*>(e));
        if (e->GetLightParameters()) plan.lights.push_back(e);
    }
    std::vector<Element*> postorder;
    CollectPostorder(root, postorder);
    for (Element* e : postorder)
        if (e->HasInstance()) plan.instancesPostorder.push_back(e);
    plan.usable = true;
}

const Scene::EvaluationPlan& Scene::CurrentEvaluationPlan()
{
    const EvaluationPlan& plan = evaluationPlan;
    if (!plan.made || plan.root != root || plan.treeVersion != Element::treeVersion ||
        plan.linkVersion != Animatable::linkVersion)
        MakeEvaluationPlan();
    return evaluationPlan;
}

void Scene::EvaluateTree(int32_t frame)
{
    const EvaluationPlan& plan = CurrentEvaluationPlan();
    if (!plan.usable) {
        Element::EvaluateTreeWalked(root, frame);
        return;
    }
    for (Element* e : plan.instancesPreorder) e->ResetInstanceMorphs();
    // What TreeEvaluate does: every element of the tree unevaluated, then
    // evaluated in order (those on a loop stay unevaluated).
    for (Element* e : plan.order) {
        e->Evaluate(frame);
        e->evaluated = 1;
    }
    for (Element* e : plan.instancesPreorder) e->SkinInstance();
    for (Element* e : plan.instancesPreorder) e->FinishInstanceMeshes();
}

void Scene::EvaluateAtFrame(int32_t frame)
{
    const EvaluationPlan& plan = CurrentEvaluationPlan();
    if (!plan.usable) {
        // Instances of objects and figures changed since are made again first.
        ForEachElement(root, [](Element* e, void*, void*) { return e->RefreshInstance(), 0; }, nullptr, nullptr);
        Element::EvaluateTreeWalked(root, frame);
        if (Camera* camera = GetActiveCamera()) camera->UpdateViews();
        NumberLights();
        lightsDirty = true;
        return;
    }
    // Instances of objects and figures changed since are made again first.
    for (Element* e : plan.instancesPostorder) e->RefreshInstance();
    EvaluateTree(frame);
    // GetActiveCamera over the plan's cameras: the first active one in tree
    // order, else camera 1.
    Camera* active = nullptr;
    for (Camera* c : plan.cameras)
        if (c->active) {
            active = c;
            break;
        }
    if (!active)
        for (Camera* c : plan.cameras)
            if (c->cameraNumber == 1) {
                active = c;
                break;
            }
    if (active) active->UpdateViews();
    lightCount = 0;
    for (Element* e : plan.lights) e->SetLightNumber(lightCount++);
    lightsDirty = true;
}
