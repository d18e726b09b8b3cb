// Undo record of the spline path: the common component state plus whole-path
// clones before and after. Undo and Redo give the path copies of the saved
// splines; the finishing code of an edit replaces pathAfter with a fresh clone.
#pragma once

#include "model/UndoComRec.h"

#include <memory>

class PathCom;

// "Edit PathCom", 156 bytes.
class UndoEditPathCom : public UndoEditComRec {
public:
    explicit UndoEditPathCom(PathCom* path);
    ~UndoEditPathCom() override;

    const char* GetName() const override { return "Edit PathCom"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;
    // The common after state and a fresh clone of the path as pathAfter.
    void Finish(PathCom* path);
    // Whether the common state or any spline differs between the clones.
    bool Changed() const;

    std::unique_ptr<PathCom> pathBefore;
    std::unique_ptr<PathCom> pathAfter;
};

// Whether two paths hold the same splines: count, Extendable, and per spline
// its closed flag and each knot's value, mode, tangents and segment lengths.
bool SameSplines(const PathCom& a, const PathCom& b);
