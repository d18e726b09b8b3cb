// The animation projects the project-file tests build in code, and the
// dumps that say what a file carries of each document: a figure of every kind
// of bone content, a scene of every element and controller kind with a
// sequence of its figure, and the two together in tests/data/animation.vqm.
#pragma once

#include "anim/skeleton/Bone.h"
#include "foundation/Math3D.h"

#include <string>

class Controller;
class Element;
class Figure;
class Project;
class Scene;
class Sequence;

namespace animfixture {

// Numbers as the dumps print them.
std::string Format(const char* format, double value);
std::string Numbers(std::initializer_list<float> values);
std::string N(double v);
std::string P(const Point3& p);
std::string Q(const Quaternion& q);

// What the file carries of a figure, a scene and a sequence, one line per item.
std::string Dump(Figure* figure);
std::string Dump(Scene* s);
std::string Dump(Sequence* q);

Bone* AddBone(Figure* figure, Bone* parent, const char* name, float length);
JointDOF Dof(float minimum, float standard, float maximum, bool locked = false, bool unlimited = false);
// The element's channel of that name, made when missing.
Controller* Channel(Element* e, const char* name);

// A project of an object "arm" (a cube "box") and a figure "walker" of every
// kind of bone content: folders, limits of all three axes with locked and
// unlimited ones, an edited influence, a sphere, named objects with painted
// and influence weights, two IK chains of different solvers.
Project* MakeFigureProject();
// Adds an object "box", a sequence "walk" of the project's figure "walker"
// (made with one bone "spine" when the project has none) and a scene "stage"
// of every element kind and controller kind.
void AddStage(Project* p);
// A project "stage" holding what AddStage adds.
Project* MakeStageProject();

} // namespace animfixture
