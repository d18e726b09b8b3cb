// Fonts of the application shell: fonts sized for a drawing surface, the font
// dialog, and character outlines as point curves for the text component.
#pragma once

#include "anim/curves/Bezier.h"
#include "platform/Fonts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Style flags of CreateScaledFont.
enum ScaledFontStyle : int32_t {
    SCALED_FONT_BOLD = 1,
    SCALED_FONT_ITALIC = 2,
    SCALED_FONT_UNDERLINE = 4,
    SCALED_FONT_STRIKEOUT = 8,
};

// A font for a surface: height in tenths of a point, width 0 for the face's
// natural width, else a width in tenths of a point that sets the average
// character width. Sizes convert at the surface's logical resolution when
// screenResolution is set, else at the resolution its size in millimetres gives.
plat::LogicalFont CreateScaledFont(const plat::DeviceMetrics& device, const char* face, int32_t height, int32_t width,
                                   int32_t styles, bool screenResolution);

// The font dialog, with no owner window; size in tenths of a point (the dialog
// starts at 10 points when it is 9 or less). On OK the four values take the
// font picked and the result is true; Cancel changes nothing.
bool ChooseFontDialog(std::string* face, int32_t* size, bool* bold, bool* italic);

// The outline of a character as closed point curves, one per contour, at a
// font size in model units (the em height), style italic·2 + bold. Straight
// segments give corner knots with tangents a half segment long (2 steps);
// quadratic and cubic segments give corner knots whose tangents reach the cubic
// control points, with more steps the more the segment turns (2 to 19). The
// advance is the pen step to the next character. A blank gives true with no
// curves; so does size 0. False (no curves, advance 0) when the face has no
// glyph for the code. Some knots come out selected.
bool GetGlyphOutlines(uint32_t code, const char* typeface, int32_t size, int32_t style,
                      std::vector<std::unique_ptr<Bezier>>* outlines, float* advance);

// The curves of a glyph outline of the platform layer scaled by scale; contours
// that give fewer than two knots are left out.
void ConvertGlyphOutline(const plat::GlyphOutline& outline, float scale, std::vector<std::unique_ptr<Bezier>>* curves);

// Steps of a curve segment whose out tangent at the start is a and whose in
// tangent at the end is b: one more than the 10-degree sectors it turns through
// (2 straight, 10 a quarter turn, 19 a reversal), 6 when a tangent is too short.
int32_t GlyphSegmentSteps(const Point3& a, const Point3& b);
