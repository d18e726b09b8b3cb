/*
 * Turns typed character codes into glyph outlines, edits them at a cursor, and draws, measures or
 * converts the result. TypeChar is the way in for typing: it leads to InsertChar or DeleteChar,
 * which keep the outline array and the parallel character arrays in step. A change of typeface,
 * size or style leaves the existing outlines as they were, so ScaleSelected and EditProperties
 * type the text again with SetString(GetString()). Drawing, bounds and conversions walk the
 * characters in order and add up the advances to place them. Edits with undo create their record
 * before the change and complete it afterwards.
 */
#include "model/TextCom.h"

#include "model/GlyphOutlines.h"
#include "foundation/Messages.h"
#include "model/ComponentDialogs.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "model/UndoEditTextCom.h"
#include "foundation/Triangulate.h"
#include "mesh/SimpleSolid.h"
#include "draw/ComponentDrawContext.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <algorithm>

bool ShowTextCursor = false;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Starts from a new Float4x4, which has to be the identity, and fills in the fourth row, where row
// vectors take their translation from.
Float4x4 TranslationOf(const Point3& t)
{
    Float4x4 m;
    m.At(3, 0) = t.x;
    m.At(3, 1) = t.y;
    m.At(3, 2) = t.z;
    return m;
}

} // namespace

TextCom::TextCom() : typeface("Arial")
{
    kind = SHAPE_TEXT;
    // Even an empty text holds its terminating 0, so text[charCount] exists before Reserve has
    // grown the arrays.
    text.assign(1, 0);
    // Without a project, or with one that sets no default font, the member defaults stay. Bold and
    // italic are stored as exactly 0 or 1 because InsertChar adds them up into a style number.
    if (CurrentProject && CurrentProject->defaultFontSet) {
        typeface = CurrentProject->typeface;
        size = CurrentProject->fontSize;
        bold = CurrentProject->bold ? 1 : 0;
        italic = CurrentProject->italic ? 1 : 0;
    }
}

TextCom::~TextCom() = default;

const char* TextCom::GetClassName() { return "TextCom"; }
const char* TextCom::GetKindName() { return "text"; }

TextCom* TextCom::Clone()
{
    // The new text may start with the project's default font; its typeface, size and style are
    // overwritten further down.
    auto* copy = new TextCom;
    CopyCommon(copy);
    // The vector gets the full capacity, so its size agrees with outlineCapacity and the slots
    // past the count stay null. The curves themselves are copied, so the two texts share none.
    copy->outlines.resize(static_cast<size_t>(outlineCapacity));
    for (int32_t i = 0; i < outlineCount; ++i)
        copy->outlines[static_cast<size_t>(i)] = std::make_unique<Bezier>(*outlines[static_cast<size_t>(i)]);
    copy->outlineCount = outlineCount;
    copy->outlineCapacity = outlineCapacity;
    const auto n = static_cast<size_t>(charCount);
    // The character arrays are copied without their spare room, so the copy's capacity is its
    // count. With the 0 pushed after the codes, text again has charCapacity + 1 entries.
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

// Outlines are made as characters are typed, so nothing is left to derive here.
void TextCom::Build() {}

Bezier* TextCom::GetOutline(int32_t index) const
{
    // The text keeps ownership of the curve. The pointer survives typing elsewhere in the text,
    // since shifting moves the unique_ptrs and not the curves, but it dies with its character.
    if (index < 0 || index >= outlineCount) return nullptr;
    return outlines[static_cast<size_t>(index)].get();
}

std::u16string TextCom::GetString() const
{
    std::u16string s;
    // charCount sets the end, not the size of the vector, which also holds the terminating 0 and
    // possibly spare slots.
    for (int32_t k = 0; k < charCount; ++k) s.push_back(static_cast<char16_t>(text[static_cast<size_t>(k)]));
    return s;
}

int32_t TextCom::Reserve(int32_t outlinesNeeded, int32_t charsNeeded)
{
    if (outlinesNeeded > outlineCapacity) {
        // Grows by half plus 4, or straight to the need when that is more: a capacity of 10
        // becomes 19 for a need of 11, but 30 for a need of 30. The counts do not change here.
        outlineCapacity = std::max(outlineCapacity * 3 / 2 + 4, outlinesNeeded);
        outlines.resize(static_cast<size_t>(outlineCapacity));
    }
    if (charsNeeded > charCapacity) {
        charCapacity = std::max(charCapacity * 3 / 2 + 4, charsNeeded);
        const auto n = static_cast<size_t>(charCapacity);
        charOutlineCount.resize(n, -1);
        charFirstOutline.resize(n, -1);
        charAdvance.resize(n, Point3{});
        // One entry more than the other character arrays, for the terminating 0 of a text that
        // fills its capacity.
        text.resize(n + 1, 0);
    }
    return outlineCapacity;
}

bool TextCom::InsertChar(uint16_t code)
{
    std::vector<std::unique_ptr<Bezier>> glyph;
    float advance = 0.0f;
    // The glyph is fetched before anything is touched, so a failure leaves text and cursor as they
    // were. The style number is 0 for plain, 1 for bold, 2 for italic and 3 for both.
    if (!GetGlyphOutlines(code, typeface.c_str(), size, italic * 2 + bold, &glyph, &advance)) return false;
    const auto n = static_cast<int32_t>(glyph.size());
    Reserve(outlineCount + n, charCount + 1);

    const int32_t at = TextCursor;
    // TextCursor must lie in 0..charCount. The new outlines go where those of the character at the
    // cursor begin. This also works when that character has no outlines, because its first index
    // is still kept up to date. With outline counts 2 and 1 and the cursor at 1, first is 2.
    const int32_t first = at < charCount ? charFirstOutline[static_cast<size_t>(at)] : outlineCount;
    // Runs from the end down so that no entry is overwritten before it has been moved. The
    // characters behind the cursor also have their first outline raised by n: with n 3, a first
    // index of 2 becomes 5.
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

    // Opens a gap of n slots at first, again from the end down; Reserve has already made room for
    // the moved pointers.
    for (int32_t i = outlineCount - 1; i >= first; --i)
        outlines[static_cast<size_t>(i + n)] = std::move(outlines[static_cast<size_t>(i)]);
    for (int32_t i = 0; i < n; ++i) outlines[static_cast<size_t>(first + i)] = std::move(glyph[static_cast<size_t>(i)]);
    // Covers the new outlines and the ones shifted behind them; outlines before the cursor keep
    // their knot selection.
    for (int32_t i = first; i < outlineCount + n; ++i) outlines[static_cast<size_t>(i)]->DeselectAllKnots();

    ++charCount;
    ++TextCursor;
    outlineCount += n;
    text[static_cast<size_t>(charCount)] = 0;
    return true;
}

bool TextCom::TypeChar(int32_t code)
{
    // The range fits the 16-bit code exactly. Other values below 32 that are not editing codes
    // reach the default and change nothing.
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
        // The cursor steps back first, because DeleteChar does not move it along when a character
        // before it goes.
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
    // Created before typing, while the text and cursor still have their old state. It is dropped
    // unused when TypeChar reports no change; a cursor move counts as a change and is recorded.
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
    // Closes the gap from the front, so each pointer is read before its slot is overwritten. With
    // outline counts 2, 1 and 3, deleting character 1 has first 2 and n 1: outlines 3 to 5 move to
    // 2 to 4, slot 5 is cleared, and the last character's first index drops from 3 to 2.
    for (int32_t o = first; o < outlineCount - n; ++o)
        outlines[static_cast<size_t>(o)] = std::move(outlines[static_cast<size_t>(o + n)]);
    // The last n slots must end up null, which also frees the curves when the deleted character
    // was the last one.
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
    // A cursor that stood at the end would otherwise point one past the new end.
    if (TextCursor > charCount) TextCursor = charCount;
}

void TextCom::SetString(const uint16_t* codes)
{
    // The codes may be this text's own.
    std::vector<uint16_t> copy;
    // A null pointer gives an empty copy, so the text is just cleared.
    for (const uint16_t* c = codes; c && *c; ++c) copy.push_back(*c);
    // Deleting from the back leaves no later characters or outlines to shift.
    for (int32_t k = charCount - 1; k >= 0; --k) DeleteChar(k);
    TextCursor = 0;
    // Codes that TypeChar refuses, such as a line break or one without a glyph, are left out, so
    // the text can become shorter than the input. The cursor ends behind the last character typed.
    for (uint16_t c : copy) TypeChar(c);
}

void TextCom::SetTypeface(const char* face) { typeface = face ? face : ""; }

void TextCom::DrawCursor(Draw3D* drawer)
{
    // A cross line of 10 units and a stem of 15, in the coordinates current at the call; the text
    // size does not change them.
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
    // Has to be created before the pivot transform and the new size, so that it can hold the state
    // to go back to.
    auto record = undo ? std::make_unique<UndoEditTextCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    // The integer part alone would take a shrinking text down to nothing.
    size = std::max(1, static_cast<int32_t>(static_cast<float>(size) * matrix.At(0, 0)));
    // The existing outlines still have the old size, so they are replaced by typing the same codes
    // again.
    SetString(GetString());
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

GroupCom* TextCom::BuildFill(Object* object)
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
                // The last sample of each outline is left out: 13 samples give 12 points, and none
                // give a length of 0.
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
                // Returning here destroys the solids gathered so far, and no group has been made
                // yet.
                ShowMessage("Malformed spline.\nCannot tesselate.");
                return nullptr;
            }
            auto solid = std::make_unique<SimpleSolid>();
            if (theMeshMaterialDefaults.defaultMaterial) solid->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
            for (const Point3& p : points) solid->AddPoint(p);
            // Added points follow the outline points, so the point numbers used by the triangles
            // depend on this order.
            for (int i = 0; i < added; ++i) solid->AddPoint(addedPoints[i]);
            for (int t = 0; t < triangleCount; ++t) {
                solid->OpenFace(0, 1);
                // Three consecutive numbers form a triangle: triangle 2 takes entries 6, 7 and 8.
                for (int c = 0; c < 3; ++c) solid->VertexN(triangles[static_cast<size_t>(3 * t + c)]);
                solid->CloseFace();
            }
            solid->ShrinkToFit();
            solid->ComputeNormals();
            pieces.push_back({std::move(solid), pen});
        }
        // Characters without outlines, such as a space, give no piece but still push the following
        // ones along.
        pen = pen + charAdvance[kk];
    }
    if (pieces.empty()) return nullptr;

    const int32_t clampedLayer = std::clamp(layer, 0, 7);
    auto* group = new GroupCom;
    // The group takes over the text's placement, so a piece needs just its offset along the text
    // as its origin.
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
        // Without an object the meshes are deleted and the group comes back empty.
        if (object)
            object->MoveComponentIntoGroup(made, group);
        else
            delete made;
    }
    return group;
}

void TextCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    // These returns must stay ahead of the change to the shared draw context, which is put back at
    // the end of the method.
    if (!drawer || hidden || pass != 31) return;
    const PassLayers layers(drawer);
    if (!layers.Shows(GetLayer())) return;
    if (!mesh || rebuild) Build();

    // Outlines show as lines only: no knot symbols, no point editing.
    const ComponentDrawContext savedContext = theComponentDrawContext;
    theComponentDrawContext.suppressKnots = true;
    theComponentDrawContext.pointEdit = false;

    if (DrawSetup(drawer, passKind)) {
        bool pickSet = false;
        bool stop = false;
        if (theDrawers.pickMode == kPickComponents) {
            if (BeginComponentPick(drawer, this, SHAPE_TEXT)) {
                pickSet = true;
                // On a locked layer nothing is drawn, but the pick still has to be ended and the
                // matrix popped below.
                stop = layers.Locked(GetLayer());
            }
        }
        if (!stop) {
            drawer->SetLineWidth(1.0f);
            drawer->TranslateVector(drawOffset);
            const bool highlighted = selected || theComponentDrawOptions.drawAsSelected;
            drawer->SetColourRGB(highlighted ? kWhite : kBlack);
            const bool cursorShown = highlighted && ShowTextCursor;
            // A text without outlines shows the cursor mark even when it is not highlighted;
            // otherwise nothing of it would be visible.
            if (outlineCount == 0) DrawCursor(drawer);
            for (int32_t k = 0; k < charCount; ++k) {
                const auto kk = static_cast<size_t>(k);
                for (int32_t o = 0; o < charOutlineCount[kk]; ++o) {
                    Bezier* outline = outlines[static_cast<size_t>(charFirstOutline[kk] + o)].get();
                    for (int32_t i = 0; i < outline->knotCount; ++i)
                        outline->knots[static_cast<size_t>(i)].Draw(drawer, selected, false, highlight, false, false,
                                                                    outline);
                }
                // Drawn before the advance is applied, so the cursor stands at the start of the
                // character it would insert before.
                if (k == TextCursor && cursorShown) {
                    drawer->SetColourRGB(kWhite);
                    DrawCursor(drawer);
                }
                // The translations add up from character to character; the PopMatrix at the end
                // removes them together.
                drawer->TranslateVector(charAdvance[kk]);
            }
            // The loop cannot show a cursor behind the last character. Without outlines the mark
            // has been drawn already.
            if (outlineCount > 0 && TextCursor == charCount && cursorShown) {
                drawer->SetColourRGB(kWhite);
                DrawCursor(drawer);
            }
            drawer->SetLineWidth(1.0f);
        }
        if (pickSet) EndComponentPick(drawer);
        drawer->PopMatrix();
    }
    theComponentDrawContext = savedContext;
}

int TextCom::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                  bool /*selectedElementsOnly*/)
{
    // Filtered texts return before box is written; a text that gets past these tests but has no
    // boxes leaves it all zeros.
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    if (rebuild) Build();
    for (int a = 0; a < 6; ++a) box[a] = 0.0f;
    // Holds the matrix of the character being measured. Each advance is multiplied in on the left,
    // so with row vectors it applies before the caller's matrix: an advance of 60 under a scale of
    // 2 moves the next character by 120.
    Float4x4 current = matrix ? *matrix : Float4x4{};
    bool found = false;
    for (int32_t k = 0; k < charCount; ++k) {
        const auto kk = static_cast<size_t>(k);
        for (int32_t o = 0; o < charOutlineCount[kk]; ++o) {
            const Bezier* outline = outlines[static_cast<size_t>(charFirstOutline[kk] + o)].get();
            for (int32_t i = 0; i < outline->knotCount; ++i) {
                float b[6];
                if (outline->knots[static_cast<size_t>(i)].GetBounds(b, &current, false)) MergeBox(box, b, found);
            }
        }
        // The next character starts one advance further along the text's own x.
        current = Float4x4::Multiply(TranslationOf(charAdvance[kk]), current);
    }
    return found ? 1 : 0;
}

int TextCom::EditProperties(UndoList* undo)
{
    auto record = undo ? std::make_unique<UndoEditTextCom>(this) : nullptr;
    if (!theComponentDialogs->EditText(CurrentProject, this)) return 0;
    // The dialog may have changed typeface, size or style, and the outlines follow only when the
    // codes are typed again.
    SetString(GetString());
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

bool TextCom::Convertible(bool force) { return force || IsSelectedAndEditable(); }

int TextCom::ConvertToMesh(Object* /*object*/, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    if (!Convertible(force)) return 0;
    auto* solid = new SimpleSolid();
    Point3 pen;
    for (int32_t k = 0; k < charCount; ++k) {
        const auto kk = static_cast<size_t>(k);
        for (int32_t o = 0; o < charOutlineCount[kk]; ++o) {
            Bezier* outline = outlines[static_cast<size_t>(charFirstOutline[kk] + o)].get();
            // Every segment adds its length less 1, and an open curve needs one more frame for its
            // end point. A closed curve with start frame 0 and four segments of length 11 gives 40
            // frames; the same curve left open gives 41.
            int32_t frames = outline->startFrame + (outline->closed ? 0 : 1);
            for (int32_t i = 0; i < outline->knotCount; ++i) frames += outline->knots[static_cast<size_t>(i)].segmentLength - 1;
            int first = -1, previous = -1;
            for (int32_t f = 0; f < frames; ++f) {
                // The character's offset goes into the points themselves, since the whole text
                // becomes one mesh with the text's placement.
                const int p = solid->AddPoint(outline->GetValueAtFrame(f) + pen);
                if (previous >= 0)
                    solid->FindOrAddEdge(previous, p);
                else
                    first = p;
                previous = p;
            }
            // Joins the last point to the first of a closed outline; an outline of a single point
            // gets no edge to itself.
            if (outline->closed && first >= 0 && previous != first) solid->FindOrAddEdge(previous, first);
        }
        pen = pen + charAdvance[kk];
    }
    auto* made = new MeshCom();
    made->SetMesh(solid);
    made->SetBase(base);
    made->Select();
    made->UpdateBounds();
    if (material) made->SetMaterial(material, nullptr, false);
    if (!materialName.empty()) made->SetMaterialName(materialName.c_str());
    made->SetLayer(std::clamp(GetLayer(), 0, 7));
    if (out)
        *out = made;
    else
        delete made;
    return 1;
}

// The array passed to visit lives just for that call, and its curves still belong to the text.
// Characters without outlines are not visited, but their advance still counts in pen.
void TextCom::ForEachCharOutlines(
    const std::function<void(Bezier** source, int32_t count, const Point3& pen)>& visit) const
{
    Point3 pen;
    for (int32_t k = 0; k < charCount; ++k) {
        const auto kk = static_cast<size_t>(k);
        const int32_t n = charOutlineCount[kk];
        if (n > 0) {
            std::vector<Bezier*> source;
            for (int32_t o = 0; o < n; ++o) source.push_back(outlines[static_cast<size_t>(charFirstOutline[kk] + o)].get());
            visit(source.data(), n, pen);
        }
        pen = pen + charAdvance[kk];
    }
}

int TextCom::ConvertToPaths(Object* object, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    // The paths are members of the group, which only an object can hold.
    if (!object || !Convertible(force)) return 0;
    const int32_t clampedLayer = std::clamp(GetLayer(), 0, 7);
    GroupCom* group = nullptr;
    ForEachCharOutlines([&](Bezier** source, int32_t n, const Point3& pen) {
        auto* path = new PathCom(source, n);
        Placement placement;
        // The offset is relative to the group, which carries the text's own placement.
        placement.origin = pen;
        path->SetBase(placement);
        path->rebuild = 1;
        path->Extendable = 0;
        path->SetLayer(clampedLayer);
        // Made with the first path, so a text without outlines leaves the group null while the
        // method still returns 1.
        if (!group) {
            group = new GroupCom;
            group->SetBase(base);
            group->SetLayer(clampedLayer);
        }
        object->MoveComponentIntoGroup(path, group);
    });
    if (out)
        *out = group;
    else
        delete group;
    return 1;
}

GroupCom* TextCom::BuildExtrusion(Object* object, const Float4x4& matrix, float length, int segments, int flags)
{
    // The meshes are members of the group, which only an object can hold.
    if (!object) return nullptr;
    const int32_t clampedLayer = std::clamp(GetLayer(), 0, 7);
    GroupCom* group = nullptr;
    ForEachCharOutlines([&](Bezier** source, int32_t n, const Point3& pen) {
        MeshCom* made = nullptr;
        {
            // The profile is needed just to make the mesh and is gone before the mesh is placed.
            PathCom profile(source, n);
            made = profile.BuildExtrusion(base, 'Z', matrix, length, segments, flags, true);
        }
        // A character that gives no mesh is skipped; the offsets of the others do not depend on
        // it.
        if (!made) return;
        Placement placement = made->GetBase();
        // Replaces the origin and keeps the rest of the placement that the profile's extrusion
        // gave the mesh.
        placement.origin = pen;
        made->SetBase(placement);
        made->rebuild = 1;
        made->SetLayer(clampedLayer);
        if (!group) {
            group = new GroupCom;
            Placement groupBase;
            // Unlike in BuildFill, the group gets the text's origin alone and not its orientation;
            // the text's full placement went into the extrusion instead.
            groupBase.origin = base.origin;
            group->SetBase(groupBase);
            group->rebuild = 1;
            group->SetLayer(clampedLayer);
        }
        object->MoveComponentIntoGroup(made, group);
    });
    return group;
}
