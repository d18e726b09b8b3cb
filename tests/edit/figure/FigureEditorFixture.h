// The figure editor in a frame built as start-up builds it, on one Front pane
// of 800 x 600 pixels (10 pixels a unit, the origin in the middle), editing a
// figure of two bones under the root: "upper" along +Y from the origin and
// "lower" from its tip, each 10 long. Mouse scripts are queued on the
// graphics window for a tool's drag loop.
#pragma once

#include "edit/base/AnimationEditorFixture.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/StatusWindow.h"
#include "edit/figure/EditFigure.h"
#include "edit/base/HoverItem.h"
#include "model/CylinderCom.h"
#include "model/Object.h"

class FigureEditorTest : public AnimationEditorTest {
protected:
    void SetUp() override
    {
        AnimationEditorTest::SetUp();
        figure = new Figure("figure01");
        figure->undoList = std::make_unique<UndoList>();
        figure->undoEnabled = true;
        ASSERT_TRUE(project.AddFigure(figure));
        upper = AddBone(figure->root, "upper");
        lower = AddBone(upper, "lower");
        ShowProject();
        editor = graphics->figureEditor.get();
        ASSERT_NE(EnterMode(EDIT_FIGURE), nullptr);
        pane->shading = 0;
        LookFront();
        ASSERT_EQ(editor->figure, figure);
    }
    EditKx* Editor() const override { return editor; }

    Bone* AddBone(Bone* parent, const char* name, float length = 10.0f)
    {
        auto* b = new Bone(name);
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(length);
        Bone::UpdateMatrices(figure->root, Float4x4{});
        return b;
    }
    // A named object "skin" of the bone instancing the object, unselected,
    // its instances built.
    NamedObjectCom* PlaceObject(Bone* bone, Object* object)
    {
        auto* named = new NamedObjectCom();
        named->SetName("skin");
        named->objectName = object->GetName();
        named->object = object;
        named->figure = figure;
        named->ownerBone = bone;
        bone->AddComponent(named);
        named->selected = 0;
        Bone::UpdateObjectReferences(figure->root);
        return named;
    }
    // A cylinder of the bone, selected.
    CylinderCom* AddCylinder(Bone* bone, const char* name)
    {
        auto* c = new CylinderCom();
        c->SetName(name);
        bone->AddComponent(c);
        c->selected = 1;
        return c;
    }
    // The records of the figure's newest named step, oldest first.
    std::vector<std::string> NewestRecords() const
    {
        std::vector<std::string> names;
        UndoList* list = figure->undoList.get();
        if (!list || !list->current) return names;
        for (UndoObj* u = list->current->previous; u && !u->IsCheckpoint(); u = u->previous)
            names.insert(names.begin(), u->GetName());
        return names;
    }
    static Quaternion TurnZ(float degrees)
    {
        Quaternion q;
        q.SetAxisAngle({0, 0, 1}, degrees * 3.14159265358979f / 180.0f);
        return q;
    }
    Point3 Tip(Bone* b) const
    {
        Point3 p;
        Bone::GetTipPosition(&p, b);
        return p;
    }
    Point3 Base(Bone* b) const
    {
        Point3 p;
        Bone::GetBasePosition(&p, b);
        return p;
    }
    std::string NewestStep() const { return NewestStepOf(figure->undoList.get()); }
    int StepCount() const { return StepCountOf(figure->undoList.get()); }

    EditFigure* editor = nullptr;
    Figure* figure = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
};
