// A small element kind for the element tests: a unit box at its origin, drawn
// as one marker after the common start of drawing.
#pragma once

#include "anim/scene/Element.h"
#include "draw/Draw3D.h"

#include <memory>

class TestElement : public Element {
public:
    explicit TestElement(const char* name = "e", int32_t kind = ELEMENT_TARGET) : Element(kind) { SetName(name); }

    const char* GetKindName() override { return "testelement"; }
    Animatable* Clone() override
    {
        auto* copy = new TestElement(name.c_str(), kind);
        copy->visible = visible;
        return copy;
    }
    void Draw(Draw3D* drawer, int mode, int pass) override
    {
        if (!BeginDraw(drawer, mode != 0, pass)) return;
        drawer->DrawMarker3D(0.0f, 0.0f, 0.0f);
        drawer->PopMatrix();
    }
    // The unit box around the origin under the matrix.
    bool GetBoundsUnderMatrix(float box[6], const Float4x4& m, bool, bool) override
    {
        bool first = true;
        for (int i = 0; i < 8; i++) {
            const Point3 p = m.TransformPoint({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                box[k] = first ? c[k] : std::min(box[k], c[k]);
                box[k + 3] = first ? c[k] : std::max(box[k + 3], c[k]);
            }
            first = false;
        }
        return true;
    }
};

// Elements of a test, kept alive together; children are linked by SetParent.
struct ElementSet {
    TestElement* Add(const char* name, Element* parent = nullptr, int32_t kind = ELEMENT_TARGET)
    {
        owned.push_back(std::make_unique<TestElement>(name, kind));
        if (parent) owned.back()->SetParent(parent);
        return owned.back().get();
    }
    std::vector<std::unique_ptr<TestElement>> owned;
};
