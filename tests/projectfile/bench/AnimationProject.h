// The animation project the project-file benchmarks read and write: a figure
// of 60 bones in one line, a 200-frame sequence of it keying two axes of
// every bone, and a 200-frame scene of 1,000 targets, cameras and lights in
// chains ten deep, each keying position, orientation and scale: 10^5 keys in
// all.
#pragma once

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "model/Project.h"

#include <cmath>
#include <string>

constexpr int kAnimationBones = 60;
constexpr int kAnimationFrames = 200;
constexpr int kAnimationElements = 1000;
constexpr int kBoneKeys = 20;     // per joint angle: 60 x 2 x 20 = 2,400
constexpr int kElementKeys = 33;  // per channel: 1,000 x 3 x 33 = 99,000 (close to 10^5 with the bones')

inline Project* MakeAnimationProject(const char* name)
{
    Project* p = NewProject(name);
    auto* figure = new Figure("walker");
    Bone* parent = figure->root;
    JointDOF dof;
    dof.enabled = true;
    dof.minAngle = -90;
    dof.maxAngle = 90;
    for (int i = 0; i < kAnimationBones; i++) {
        auto* b = new Bone(("bone" + std::to_string(i)).c_str());
        figure->RegisterBone(b);
        parent->AddChild(b);
        b->SetLength(5);
        b->SetJointDOFX(dof);
        b->SetJointDOFZ(dof);
        parent = b;
    }
    p->AddFigure(figure);

    auto* walk = new Sequence("walk");
    walk->figureName = "walker";
    walk->SetFrameCount(kAnimationFrames);
    walk->SetFigure(figure);
    for (int i = 0; i < kAnimationBones; i++) {
        const std::string bone = "bone" + std::to_string(i);
        for (char axis : {'X', 'Z'}) {
            JointAngle* angle = walk->FindJointAngle(bone.c_str(), axis);
            if (!angle) continue;
            for (int k = 0; k < kBoneKeys; k++)
                angle->track->SetKey(k * (kAnimationFrames / kBoneKeys), 40.0f * std::sin(0.3f * float(i + k)), true);
        }
    }
    p->AddSequence(walk);

    Scene* s = Scene::MakeNew(p, "stage");
    s->SetFrameCount(kAnimationFrames);
    Element* parentElement = nullptr;
    for (int n = 0; n < kAnimationElements; n++) {
        Element* e = n % 3 == 0   ? static_cast<Element*>(new Target)
                     : n % 3 == 1 ? static_cast<Element*>(new Camera)
                                  : static_cast<Element*>(new Light);
        e->SetName(("element" + std::to_string(n)).c_str());
        s->AddElement(e);
        if (n % 10 != 0 && parentElement) e->SetParent(parentElement);
        parentElement = e;
        for (int k = 0; k < kElementKeys; k++) {
            const int frame = k * (kAnimationFrames / kElementKeys);
            const float f = 0.1f * float(n + k);
            e->SetPositionKeyed(frame, {100.0f * std::sin(f), 3.0f * float(k), 100.0f * std::cos(f)});
            e->SetOrientationKeyed(frame, Quaternion{0.0f, std::sin(f / 2), 0.0f, std::cos(f / 2)});
            e->SetScaleKeyed(frame, 1.0f + 0.01f * float(k));
        }
    }
    p->AddScene(s);
    return p;
}
