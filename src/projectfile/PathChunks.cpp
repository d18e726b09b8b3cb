// The path chunk and the bezier and knot chunks of its curves (also the
// stored form of motion paths).
#include "anim/curves/Bezier.h"
#include "model/PathCom.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/ObjectChunks.h"
#include "projectfile/ProjectKeywords.h"

#include <memory>

// Turns path, bezier and knot chunks into curves and writes them back in the same form.
// ReadPathCom hands each bezier chunk to ReadBezier, which passes each knot chunk to ReadKnot;
// knots standing directly in the path go to ReadKnot without a bezier around them. The points of a
// knot carry no keywords, so their order is the format and must stay the same here and in
// WriteBezier. Recomputing is held while knots are added and done after the last one.
bool ReadKnot(Bezier* curve)
{
    if (CurrentToken() != GPScan::LBRACE_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    AdvanceToken();
    if (CurrentToken() != GPScan::LPAREN_SY) return ReadError(READ_ERROR_VALUE_MISSING);
    Point3 position, outTangent, inTangent;
    if (!ReadPoint(&position)) return false;
    // The knot joins the curve before the rest of its chunk is parsed, so a later error returns
    // false with the knot still in the curve.
    const int32_t index = curve->AddKnot(position);
    bool hasOut = false, hasIn = false;
    if (CurrentToken() == GPScan::LPAREN_SY) {
        if (!ReadPoint(&outTangent)) return false;
        hasOut = true;
        if (CurrentToken() == GPScan::LPAREN_SY) {
            if (!ReadPoint(&inTangent)) return false;
            hasIn = true;
        }
    }
    PKnot* knot = curve->GetKnot(index);
    if (CurrentToken() == GPScan::ICONST_SY) {
        int32_t length = 0;
        if (!ReadInt(&length)) return false;
        // The number is consumed even when there is no knot to take it, which keeps the scanner in
        // step.
        if (knot) {
            knot->SetUserSegmentLength(curve, length);
            curve->Recompute();
        }
    }
    while (ReadIsGood()) {
        int32_t kind = CurrentToken();
        if (kind == GPScan::RBRACE_SY) {
            AdvanceToken();
            break;
        }
        if (kind == GPScan::EOF_SY) return ReadError(READ_ERROR_CLOSE_MISSING);
        if (kind != GPScan::IDENT_SY) return ReadError(READ_ERROR_UNEXPECTED_TOKEN);
        // Setting the mode consumes nothing: SkipChunk below passes over the corner chunk just as
        // it does over an unknown one.
        if (LookupKeyword() == KW_CORNER && knot && knot->mode != KnotMode::Corner)
            knot->SetMode(curve, KnotMode::Corner, true);
        SkipChunk();
    }
    if (!ReadIsGood()) return false;
    // Tangents go in last, after any change of mode, and only those the file gave are set.
    if (hasOut) curve->SetOutTangent(index, outTangent, false);
    if (hasIn) curve->SetInTangent(index, inTangent, false);
    return true;
}

// Returns the curve it was given, also after an error or when no "{" follows the keyword.
Bezier* ReadBezier(Bezier* curve)
{
    AdvanceToken();
    if (CurrentToken() == GPScan::LBRACE_SY) {
        // Recomputed once at the end, not once a knot: a long path would
        // otherwise take time growing with the square of its knots.
        curve->HoldRecompute();
        ReadChunkBody([&](int32_t keyword) {
            if (keyword == KW_KNOT) {
                AdvanceToken();
                ReadKnot(curve);
                return true;
            }
            if (keyword == KW_CLOSED) {
                curve->SetClosed(true);
                return false;  // its body is skipped
            }
            return false;
        });
        // Cleared before the release so that the one recompute is the explicit call below, which
        // an error skips.
        curve->recomputePending = false;
        curve->ReleaseRecompute();
    }
    if (ReadIsGood()) curve->Recompute();
    return curve;
}

PathCom* ReadPathCom(EditableScreen*, UnnamedMaterialList* unnamed)
{
    AdvanceToken();
    if (CurrentToken() != GPScan::LBRACE_SY) return nullptr;
    AdvanceToken();
    auto* path = new PathCom;
    int32_t beziers = 0;
    Bezier* current = path->GetSpline(0);
    bool extendable = false;
    // Loose knots go into the current curve as a bezier chunk's knots do:
    // held, and recomputed once after the last, not once a knot.
    Bezier* looseCurve = nullptr;
    auto releaseLoose = [&looseCurve] {
        if (!looseCurve) return;
        looseCurve->recomputePending = false;
        looseCurve->ReleaseRecompute();
        looseCurve->Recompute();
        looseCurve = nullptr;
    };
    ReadChunkRest([&](int32_t keyword) {
        switch (keyword) {
        case KW_BEZIER:
            // The first bezier chunk fills the same curve as loose knots before it, so their hold
            // must end before ReadBezier starts its own.
            releaseLoose();
            // A new path's spline 0 takes the first bezier chunk; three chunks give spline 0 and
            // two appended ones.
            if (beziers > 0) {
                auto* added = new Bezier;
                added->spatial = true;
                Bezier* list[1] = {added};
                path->AppendSplines(list, 1, path->GetBase().origin);
                current = added;
            }
            ReadBezier(current);
            beziers++;
            return true;
        case KW_KNOT:
            // Knots directly in the path come from older files.
            AdvanceToken();
            if (looseCurve != current) {
                releaseLoose();
                looseCurve = current;
                looseCurve->HoldRecompute();
            }
            ReadKnot(current);
            return true;
        case KW_CLOSED:
            // Before any bezier chunk the index is 0, the curve that loose knots fill.
            if (Bezier* closed = path->GetSpline(beziers)) closed->SetClosed(true);
            return false;
        case KW_EXTENDABLE: extendable = true; return false;
        default: break;
        }
        if (CurrentToken() != GPScan::IDENT_SY) return false;
        return ReadCommonComponentKey(keyword, path, unnamed, COMMON_ORIENTATION);
    });
    releaseLoose();
    // Set even without the chunk, so a path lacking the keyword ends up with 0.
    path->Extendable = extendable ? 1 : 0;
    return path;
}

void WriteBezier(const Bezier& curve)
{
    OpenChunk(KW_BEZIER);
    if (curve.closed) WriteFlagChunk(KW_CLOSED);
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const PKnot* k = curve.GetKnot(i);
        OpenChunk(KW_KNOT);
        for (const Point3* p : {&k->value, &k->outTangent, &k->inTangent}) {
            WriteSeparator();
            WritePoint3(p->x, p->y, p->z);
        }
        // A length of 0 is left out; ReadKnot then finds no integer after the points and sets
        // none.
        if (k->userSegmentLength > 0) PutIntToken(k->userSegmentLength);
        if (k->mode != KnotMode::Smooth) {
            WriteFlagChunk(KW_CORNER);
            CloseChunkOnNewLine();
        } else {
            CloseChunk();
        }
    }
    CloseChunkOnNewLine();
}

void WritePathCom(PathCom* path)
{
    OpenChunk(KW_PATHCOM);
    EndLine();
    WriteComponentCommon(path, true, false);
    if (path->Extendable) WriteFlagChunk(KW_EXTENDABLE);
    for (const auto& spline : path->splines)
        if (spline) WriteBezier(*spline);
    CloseChunkOnNewLine();
}
