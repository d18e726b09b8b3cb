// The chunks of a figure document: the figure, its tree of bones with their
// joint limits, influence volumes and components, the named objects the bones
// carry with their painted weights, and the IK chains.
//
// Readers start at the scanner's current token and report errors through the
// lexical layer; writers write to the write under way.
#pragma once

#include "projectfile/ProjectFile.h"

#include <string>

class Bone;
class Figure;
class IKChain;
class NamedObjectCom;
struct JointDOF;

// Called with the keyword figure consumed and "{" current. The figure read,
// also after an error (the caller then discards it); null only when "{" is
// missing.
Figure* ReadFigure(Project* project);
void WriteFigure(Figure* figure);
// The figure hooks of the whole-project reader and writer (DocumentChunks).
void ReadFigureDocument(Project* project);
void WriteFigureDocument(EditableScreen* document);
void MarkFigureDependencies(Project* project, EditableScreen* document);
// After a whole read: the figures' named objects bound to the objects they
// name, and every figure's materials to the project's.
void ResolveReadFigures(Project* project);

// With "{" current: reads a bone chunk into the figure's root (depth 0) or
// into a new bone registered with the figure and appended to parent's
// children; the bone, or null when "{" is missing or the tree is nested too
// deep.
Bone* ReadBone(Figure* figure, Bone* parent, int32_t depth, UnnamedMaterialList* unnamed);
// This bone's chunk with its subtree.
void WriteBone(Bone* bone);
// With "{" current: an axis name ("X", "Y" or "Z", at most 31 characters
// kept) and its record; false when no record was read.
bool ReadDof(std::string* axis, JointDOF* record);
void WriteDof(char axis, const JointDOF& record);
// With "{" current: the chain added to the figure, or null (an error, or a
// start or end bone the figure lacks).
IKChain* ReadIKChain(Figure* figure);
void WriteIKChain(const IKChain* chain);

// With the keyword namedobject current: a new named object, or null without
// a report when "{" does not follow.
NamedObjectCom* ReadNamedObject(UnnamedMaterialList* unnamed);
void WriteNamedObject(NamedObjectCom* named);
// With "{" current: one weights chunk into the named object's tables.
bool ReadWeightTable(NamedObjectCom* named);
