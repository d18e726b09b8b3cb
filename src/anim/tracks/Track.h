// Track: one row of the timeline. The summary row of a scene, a sequence or an
// element, or the row of one animated channel (TrackVariable, TrackVarBone),
// with its links in the row tree, its rectangle in the track window, its
// selection, its kind, its length in frames and one flag byte per frame.
//
// Row rectangles are track-window pixels with y counting upward; each frame
// takes 8 pixels after a 6-pixel margin: frame f lies at
// x = left + 6 + (f - first visible frame) * 8.
#pragma once

#include "draw/Draw3D.h"
#include "foundation/CommandIds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a row is and where its value comes from.
enum ControllerKind : int32_t {
    CK_SUMMARY = 0,      // summary row of a scene or a sequence
    CK_ELEMENT = 1,      // summary row of a scene element
    CK_CONSTANT = 2,     // one float held by the track
    CK_CURVE = 3,        // the value comes from the key curve
    CK_EXPRESSION = 4,   // the value comes from the controller's expression
    CK_JOINT_ANGLE = 5,  // joint-angle channel of a bone axis (a float curve)
};

// The value type of a channel.
enum ChannelType : int32_t {
    CT_POINT3 = 0,
    CT_FLOAT = 1,  // x of a point curve
    CT_BOOL = 2,
    CT_ROTATION = 3,
};

// The last frame a key may have: the project file refuses keys past it, so
// nothing that makes keys may put one there.
constexpr int32_t kLastKeyFrame = 999999;

// Bits of a frame's flag byte.
enum : uint8_t {
    FRAME_KEY = 0x01,
    FRAME_RANGE_MASK = 0x0E,  // values below
    FRAME_RANGE_START = 2,
    FRAME_RANGE_END = 4,
    FRAME_RANGE_INSIDE = 6,
    FRAME_RANGE_SINGLE = 8,
    FRAME_GENERATED = 0x10,     // the key was generated from a phoneme reference
    FRAME_GENERATED_END = 0x20, // the key carries the generated-end flag
};

class Track {
public:
    static constexpr int32_t kRowHeight = 18;
    static constexpr int32_t kFrameWidth = 8;
    static constexpr int32_t kMargin = 6;

    explicit Track(int32_t kind);
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    virtual ~Track() = default;

    virtual void Recompute() {}
    virtual float GetFloatValue(int32_t frame);
    virtual void ReplaceKeyValue(int32_t frame, float value, bool refresh);
    virtual int32_t CountKeys() const { return 0; }
    // Summary rows clear every flag byte; channels rebuild them from their keys.
    virtual void RebuildKeyFlags();
    virtual void SetKey(int32_t frame, float value, bool refresh);
    virtual void DeleteKey(int32_t frame);
    // Stores the byte of a frame and answers the one before; the base row keeps
    // none.
    virtual uint8_t SetFrameFlags(int32_t frame, uint8_t flags);
    virtual void ResizeFrameFlags(int32_t count);

    // The stored kind, or CK_EXPRESSION while the expression flag is set.
    int32_t GetControllerKind() const { return expression ? int32_t(CK_EXPRESSION) : kind; }
    // Bit 0x01 of the frame's byte on summary, curve and joint-angle rows;
    // false outside the track, without flag bytes and on constant and
    // expression rows.
    bool IsKeyFrame(int32_t frame) const;
    // length = max(count, 1), the flag bytes following it.
    void SetLength(int32_t count);
    // Resizes the flag bytes to count (none below 1), keeping what fits and
    // zeroing the rest; whether anything changed. length stays.
    bool AllocFrameFlags(int32_t count);
    // 0 outside the flag bytes.
    uint8_t GetFrameFlags(int32_t frame) const
    {
        return frame >= 0 && size_t(frame) < frameFlags.size() ? frameFlags[size_t(frame)] : 0;
    }
    bool HasFrameFlags() const { return !frameFlags.empty(); }

    // Rows (TrackRows.cpp). A list is a row and its followers through next.
    // Heights: 0 for a hidden row, 18 for a row (an element summary row adds
    // its whole sub-list, open or not), 16 for an unknown kind.
    static int32_t GetRowsHeight(const Track* first);
    // The visible row with bottom <= y < top, searching the sub-lists of
    // expanded element summary rows; null when none.
    static Track* FindRowAtY(Track* first, int32_t y);
    // The frame under track-window x, or -1 left of the frame area, past the
    // row's length or past the window's last visible frame.
    int32_t FrameAtX(int32_t x) const;
    // With following, a scene summary row passes the value to every following
    // row and an element summary row to the channel rows after it. Whether
    // any row changed.
    bool SetSelected(bool on, bool following);
    // On the row and every following row; how many changed.
    int32_t SetSelectionRange(int32_t first, int32_t last);
    // Draws the row in 2D (the caller has begun it) and clears changed.
    void DrawRow(Draw3D* drawer, int32_t currentFrame, int32_t firstVisible);
    // Draws the changed rows of the list (not their sub-lists) into the track
    // window, when the shell has one.
    static void RedrawChangedRows(Track* first);

    Track* next = nullptr;
    Track* firstChild = nullptr;
    Track* parent = nullptr;  // also receives this row's key bits
    std::string name = "Track Name";
    DrawRect rowRect;
    int32_t clickCommand = CMD_TIMELINE_ITEM_ROW_LEFT;  // + button - 1, sent with owner
    int32_t doubleClickCommand = CMD_TIMELINE_ROW_DOUBLE_CLICK;
    void* owner = nullptr;
    int32_t startFrame = 0;  // element summary rows show frames from here
    int32_t selectionStart = -1, selectionEnd = -1;
    bool selected = false;
    bool hidden = false;
    bool unbound = false;
    bool emphasised = false;
    bool expanded = false;
    bool expression = false;
    int32_t kind;
    // length bytes, or none. Kept at its own size: rows whose kind keeps no
    // bytes (constant, expression) change length without them.
    std::vector<uint8_t> frameFlags;
    float constantValue = 0.0f;
    int32_t length = 1;
    bool changed = false;
    bool clearBackground = false;
    bool needsRecompute = false;
    bool propagateKeys = false;

protected:
    // The flag bytes follow a key set past the end: length grows to frame + 1.
    void LengthenForKey(int32_t frame);
};
