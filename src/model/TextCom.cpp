#include "model/TextCom.h"

#include "app/GlyphOutlines.h"
#include "app/Messages.h"
#include "draw/Draw3D.h"
#include "edit/UndoEditTextCom.h"
#include "foundation/Triangulate.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <algorithm>

TextCom::TextCom() : typeface("Arial")
{
    kind = SHAPE_TEXT;
    text.assign(1, 0);
}

TextCom::~TextCom() = default;

const char* TextCom::GetClassName() { return "TextCom"; }
const char* TextCom::GetKindName() { return "text"; }

TextCom* TextCom::Clone()
{
    auto* copy = new TextCom;
    CopyCommon(copy);
    copy->outlines.resize(static_cast<size_t>(outlineCapacity));
    for (int32_t i = 0; i < outlineCount; ++i)
        copy->outlines[static_cast<size_t>(i)] = std::make_unique<Bezier>(*outlines[static_cast<size_t>(i)]);
    copy->outlineCount = outlineCount;
    copy->outlineCapacity = outlineCapacity;
    const auto n = static_cast<size_t>(charCount);
    copy->charCount = copy->charCapacity = charCount;
    copy->charOutlineCount.assign(charOutlineCount.begin(), charOutlineCount.begin() + static_cast<ptrdiff_t>(n));
    copy->charFirstOutline.assign(charFirstOutline.begin(), charFirstOutline.begin() + static_cast<ptrdiff_t>(n));
    copy->charAdvance.assign(charAdvance.begin(), charAdvance.begin() + static_cast<ptrdiff_t>(n));
    copy->text.assign(text.begin(), text.begin() + static_cast<ptrdiff_t>(n));
    copy->text.push_back(0);
    copy->bold = bold;
    copy->italic = italic;
    copy->typeface = typeface;
    copy->size = size;
    copy->drawOffset = drawOffset;
    copy->TextCursor = 0;
    return copy;
}

void TextCom::Build() {}

Bezier* TextCom::GetOutline(int32_t index) const
{
    if (index < 0 || index >= outlineCount) return nullptr;
    return outlines[static_cast<size_t>(index)].get();
}

std::u16string TextCom::GetString() const
{
    std::u16string s;
    for (int32_t k = 0; k < charCount; ++k) s.push_back(static_cast<char16_t>(text[static_cast<size_t>(k)]));
    return s;
}

int32_t TextCom::Reserve(int32_t outlinesNeeded, int32_t charsNeeded)
{
    if (outlinesNeeded > outlineCapacity) {
        outlineCapacity = std::max(outlineCapacity * 3 / 2 + 4, outlinesNeeded);
        outlines.resize(static_cast<size_t>(outlineCapacity));
    }
    if (charsNeeded > charCapacity) {
        charCapacity = std::max(charCapacity * 3 / 2 + 4, charsNeeded);
        const auto n = static_cast<size_t>(charCapacity);
        charOutlineCount.resize(n, -1);
        charFirstOutline.resize(n, -1);
        charAdvance.resize(n, Point3{});
        text.resize(n + 1, 0);
    }
    return outlineCapacity;
}

bool TextCom::InsertChar(uint16_t code)
{
    std::vector<std::unique_ptr<Bezier>> glyph;
    float advance = 0.0f;
    if (!GetGlyphOutlines(code, typeface.c_str(), size, italic * 2 + bold, &glyph, &advance)) return false;
    const auto n = static_cast<int32_t>(glyph.size());
    Reserve(outlineCount + n, charCount + 1);

    const int32_t at = TextCursor;
    const int32_t first = at < charCount ? charFirstOutline[static_cast<size_t>(at)] : outlineCount;
    for (int32_t k = charCount; k > at; --k) {
        const auto d = static_cast<size_t>(k), s = static_cast<size_t>(k - 1);
        text[d] = text[s];
        charAdvance[d] = charAdvance[s];
        charOutlineCount[d] = charOutlineCount[s];
        charFirstOutline[d] = charFirstOutline[s] + n;
    }
    const auto a = static_cast<size_t>(at);
    text[a] = code;
    charAdvance[a] = {advance, 0.0f, 0.0f};
    charOutlineCount[a] = n;
    charFirstOutline[a] = first;

    for (int32_t i = outlineCount - 1; i >= first; --i)
        outlines[static_cast<size_t>(i + n)] = std::move(outlines[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < n; ++i) outlines[static_cast<size_t>(first + i)] = std::move(glyph[static_cast<size_t>(i)]);
    for (int32_t i = first; i < outlineCount + n; ++i) outlines[static_cast<size_t>(i)]->DeselectAllKnots();

    ++charCount;
    ++TextCursor;
    outlineCount += n;
    text[static_cast<size_t>(charCount)] = 0;
    return true;
}

bool TextCom::TypeChar(int32_t code)
{
    if (code >= 32 && code <= 65535) return InsertChar(static_cast<uint16_t>(code));
    switch (code) {
    case TEXT_KEY_END:
        if (TextCursor == charCount) return false;
        TextCursor = charCount;
        return true;
    case TEXT_KEY_HOME:
        if (TextCursor == 0) return false;
        TextCursor = 0;
        return true;
    case TEXT_KEY_BACKSPACE:
        if (TextCursor <= 0) return false;
        --TextCursor;
        DeleteChar(TextCursor);
        return true;
    case TEXT_KEY_RIGHT:
        if (TextCursor >= charCount) return false;
        ++TextCursor;
        return true;
    case TEXT_KEY_LEFT:
        if (TextCursor <= 0) return false;
        --TextCursor;
        return true;
    case TEXT_KEY_DELETE:
        if (TextCursor >= charCount) return false;
        DeleteChar(TextCursor);
        return true;
    default:
        return false;
    }
}

bool TextCom::TypeCharWithUndo(int32_t code, UndoList* undo)
{
    auto record = undo ? std::make_unique<UndoCharToTextCom>(this, code) : nullptr;
    if (!TypeChar(code)) return false;
    if (record) {
        record->cursorAfter = TextCursor;
        undo->Add(std::move(record));
    }
    return true;
}

void TextCom::DeleteChar(int32_t index)
{
    if (index < 0 || index >= charCount) return;
    const auto i = static_cast<size_t>(index);
    const int32_t first = charFirstOutline[i];
    const int32_t n = charOutlineCount[i];
    for (int32_t o = first; o < outlineCount - n; ++o)
        outlines[static_cast<size_t>(o)] = std::move(outlines[static_cast<size_t>(o + n)]);
    for (int32_t o = outlineCount - n; o < outlineCount; ++o) outlines[static_cast<size_t>(o)].reset();
    for (int32_t k = index; k < charCount - 1; ++k) {
        const auto d = static_cast<size_t>(k), s = static_cast<size_t>(k + 1);
        text[d] = text[s];
        charAdvance[d] = charAdvance[s];
        charOutlineCount[d] = charOutlineCount[s];
        charFirstOutline[d] = charFirstOutline[s] - n;
    }
    --charCount;
    outlineCount -= n;
    text[static_cast<size_t>(charCount)] = 0;
    if (TextCursor > charCount) TextCursor = charCount;
}

void TextCom::SetString(const uint16_t* codes)
{
    // The codes may be this text's own.
    std::vector<uint16_t> copy;
    for (const uint16_t* c = codes; c && *c; ++c) copy.push_back(*c);
    for (int32_t k = charCount - 1; k >= 0; --k) DeleteChar(k);
    TextCursor = 0;
    for (uint16_t c : copy) TypeChar(c);
}

void TextCom::SetTypeface(const char* face) { typeface = face ? face : ""; }

void TextCom::DrawCursor(Draw3D* drawer)
{
    drawer->MoveTo(-5.0f, 0.0f, 0.0f);
    drawer->LineTo(5.0f, 0.0f, 0.0f);
    drawer->MoveTo(0.0f, 0.0f, 0.0f);
    drawer->LineTo(0.0f, 15.0f, 0.0f);
}

int TextCom::MoveWithUndo(const Float4x4&, const Point3& point, UndoList*)
{
    pivot.origin = pivot.origin + point;
    return 1;
}

int TextCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditTextCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    // The integer part alone would take a shrinking text down to nothing.
    size = std::max(1, static_cast<int32_t>(static_cast<float>(size) * matrix.At(0, 0)));
    SetString(GetString());
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

GroupCom* TextCom::Fill(Object* object)
{
    struct Piece {
        std::unique_ptr<SimpleSolid> mesh;
        Point3 pen;
    };
    std::vector<Piece> pieces;
    Point3 pen;
    // Every character is triangulated before any component is made, so a
    // failure leaves the object untouched.
    for (int32_t k = 0; k < charCount; ++k) {
        const auto kk = static_cast<size_t>(k);
        const int32_t n = charOutlineCount[kk];
        if (n > 0) {
            std::vector<Point3> points;
            std::vector<int> lengths;
            for (int32_t o = 0; o < n; ++o) {
                std::vector<Point3> samples;
                const int32_t m = outlines[static_cast<size_t>(charFirstOutline[kk] + o)]->Tessellate(samples);
                const int32_t kept = std::max(0, m - 1);
                points.insert(points.end(), samples.begin(), samples.begin() + kept);
                lengths.push_back(kept);
            }
            int triangleCount = 0;
            std::vector<int32_t> triangles;
            int added = 0;
            Point3* addedPoints = nullptr;
            if (!TriangulateOutline(points.data(), lengths.data(), base.orientation, base.origin, n, triangleCount,
                                    triangles, &added, &addedPoints)) {
                ShowMessage("Malformed spline.\nCannot tesselate.");
                return nullptr;
            }
            auto solid = std::make_unique<SimpleSolid>();
            if (theMeshMaterialDefaults.defaultMaterial) solid->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
            for (const Point3& p : points) solid->AddPoint(p);
            for (int i = 0; i < added; ++i) solid->AddPoint(addedPoints[i]);
            for (int t = 0; t < triangleCount; ++t) {
                solid->OpenFace(0, 1);
                for (int c = 0; c < 3; ++c) solid->VertexN(triangles[static_cast<size_t>(3 * t + c)]);
                solid->CloseFace();
            }
            solid->ShrinkToFit();
            solid->ComputeNormals();
            pieces.push_back({std::move(solid), pen});
        }
        pen = pen + charAdvance[kk];
    }
    if (pieces.empty()) return nullptr;

    const int32_t clampedLayer = std::clamp(layer, 0, 7);
    auto* group = new GroupCom;
    group->SetBase(base);
    group->SetLayer(clampedLayer);
    for (Piece& piece : pieces) {
        auto* made = new MeshCom;
        made->SetMesh(piece.mesh.release());
        Placement placement;
        placement.origin = piece.pen;
        made->SetBase(placement);
        made->rebuild = 1;
        made->SetLayer(clampedLayer);
        if (object)
            object->MoveComponentIntoGroup(made, group);
        else
            delete made;
    }
    return group;
}
