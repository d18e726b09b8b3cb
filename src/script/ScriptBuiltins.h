// Builders of the built-in tables: each adds its structs or names once, when
// the first script of a program run compiles.
#pragma once

#include "script/ScriptSymbol.h"

// The members of point2, point3, quaternion, float4x4, string and of every
// array ("array-type").
void InstallValueTypes(SymbolTree& structs);
// true, false and NULL.
void InstallConstants(SymbolTree& symbols);
// The math functions, the random generator and PI.
void InstallMathFunctions(SymbolTree& symbols);
// The GUI struct and function, time, frame, version, VERSION, debug and the
// controller expressions' GetAttribute functions.
void InstallSystemFunctions(SymbolTree& symbols, SymbolTree& structs);
// The members of spline values.
void InstallSplineType(SymbolTree& structs);
// The shape type, the functions that add components (mesh, cube, cylinder,
// sphere) and the SHAPE_KIND_ constants.
void InstallShapeBindings(SymbolTree& symbols, SymbolTree& structs);
// The mesh members of shape (after InstallShapeBindings), the meshdata and
// tridata types and the FACE_ flag constants.
void InstallMeshBindings(SymbolTree& symbols, SymbolTree& structs);
// Prints "#references is obsolete" on the console the first time in a program
// run (true then) and does nothing afterwards; the #references directive of
// controller expressions calls it.
bool NoteObsoleteReferencesDirective();
// The file struct (open, close, print and the name parts) and PrintToString.
void InstallFileType(SymbolTree& symbols, SymbolTree& structs);
// The attribute struct and the ATTRIB_ kind constants.
void InstallAttributeType(SymbolTree& symbols, SymbolTree& structs);
// The image struct (WriteBMP, WriteJPG, WritePNG).
void InstallImageType(SymbolTree& structs);
// The scanner struct and the token-kind constants.
void InstallScannerConstants(SymbolTree& symbols);
void InstallScannerType(SymbolTree& structs);
// The material and texture types, the function texture and the blend, alpha,
// channel and cube-face constants.
void InstallMaterialTypes(SymbolTree& symbols, SymbolTree& structs);
// The function project, the project and object types and the directory and
// image constants.
void InstallObjectTypes(SymbolTree& symbols, SymbolTree& structs);
