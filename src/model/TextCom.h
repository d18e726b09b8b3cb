// TextCom: a line of text in an object (kind 6), held as 16-bit codes with the
// glyph outlines of every character (closed point curves from the glyph
// service). The outlines of character 0 come first, then those of character 1,
// and so on; each character keeps its outline count, first outline and advance.
#pragma once

#include "anim/curves/Bezier.h"
#include "model/ComRec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GroupCom;

// The object editor's text tool turns it on: the cursor of a highlighted text
// is drawn among its characters.
extern bool ShowTextCursor;

// Editing codes TypeChar understands besides the character codes 32..65535.
enum TextEditCode : int32_t {
    TEXT_KEY_DELETE = -1,
    TEXT_KEY_LEFT = -2,
    TEXT_KEY_RIGHT = -3,
    TEXT_KEY_BACKSPACE = -6,
    TEXT_KEY_HOME = -8,
    TEXT_KEY_END = -9,
};

class TextCom : public ComRec {
public:
    // The current project's default font when it has one, else typeface
    // "Arial", size 100, plain.
    TextCom();
    ~TextCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    TextCom* Clone() override;
    void Build() override;
    // Pass 31 only: the outlines of every character and, for a highlighted
    // text, the cursor.
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    // Runs "EditTextCom"; on OK the glyphs are retyped and the edit recorded.
    int EditProperties(UndoList* undo) override;
    // The knot segments of every outline, each character moved by the
    // advances before it; 1 when any box was found.
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly) override;
    // A polyline mesh of the outlines, in the text's place.
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    // *out = a new group of one path per character with outlines (null when
    // there is none); the paths are already members through the object.
    int ConvertToPaths(Object* object, ComRec** out, bool force) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    int MoveWithUndo(const Float4x4& matrix, const Point3& point, UndoList* undo) override;

    // A character code inserts its glyph at the cursor; an editing code moves
    // the cursor or deletes. True only when something changed: a code the
    // typeface has no glyph for inserts nothing and gives false.
    bool TypeChar(int32_t code);
    // TypeChar with an "Edit CharToTextCom" record appended when it acted.
    bool TypeCharWithUndo(int32_t code, UndoList* undo);
    // Deletes every character, then types the codes up to the terminating 0.
    void SetString(const uint16_t* text);
    void SetString(const std::u16string& text) { SetString(reinterpret_cast<const uint16_t*>(text.c_str())); }
    // Nothing for an index outside 0..count-1.
    void DeleteChar(int32_t index);
    // Grows the outline and character arrays; returns the outline capacity.
    int32_t Reserve(int32_t outlinesNeeded, int32_t charsNeeded);
    // The glyphs are rebuilt only by a following SetString.
    void SetTypeface(const char* face);
    void DrawCursor(Draw3D* drawer);
    // One filled mesh component per character with outlines, gathered in a new
    // group, or null when no character has outlines or one of them cannot be
    // triangulated (then the object is left as it was).
    GroupCom* BuildFill(Object* object);
    // One extruded mesh component per character with outlines (along z, the
    // matrix applied to the profile), gathered in a new group; null when no
    // character gives a mesh.
    GroupCom* BuildExtrusion(Object* object, const Float4x4& matrix, float length, int segments, int flags);

    std::u16string GetString() const;
    int32_t GetCharCount() const { return charCount; }
    int32_t GetOutlineCount() const { return outlineCount; }
    Bezier* GetOutline(int32_t index) const;
    int32_t GetCharOutlineCount(int32_t k) const { return charOutlineCount[static_cast<size_t>(k)]; }
    int32_t GetCharFirstOutline(int32_t k) const { return charFirstOutline[static_cast<size_t>(k)]; }
    Point3 GetCharAdvance(int32_t k) const { return charAdvance[static_cast<size_t>(k)]; }
    int32_t GetCharCapacity() const { return charCapacity; }

    int32_t TextCursor = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    std::string typeface;
    int32_t size = 100;
    Point3 drawOffset;

private:
    std::vector<std::unique_ptr<Bezier>> outlines;  // outlineCapacity entries, null past the count
    int32_t outlineCount = 0, outlineCapacity = 0;
    int32_t charCount = 0, charCapacity = 0;
    std::vector<int32_t> charOutlineCount;
    std::vector<int32_t> charFirstOutline;
    std::vector<Point3> charAdvance;
    std::vector<uint16_t> text;  // charCapacity + 1 codes, ended by 0

    bool InsertChar(uint16_t code);
    bool Convertible(bool force);
    // Every character that has outlines, in order: its outlines, their count
    // and the character's offset along the text.
    void ForEachCharOutlines(const std::function<void(Bezier** source, int32_t count, const Point3& pen)>& visit) const;
};
