// Display options of one kind of drawing, and their packed 32-bit form as the
// settings keep it. (Only the options record so far.)
#pragma once

#include <cstdint>

// Packed word: bits 4-7 the shading (0x20 flat, 0x30 smooth, else lines),
// bits 9-15 textures, mipMaps, transparency, shadows, antiAliased, option5
// and fog, bit 16 backside, bit 17 useShaders; the other bits are ignored.
struct ViewOptions {
    bool textures = false;
    bool mipMaps = false;
    bool transparency = false;
    bool shadows = false;
    bool antiAliased = false;
    bool option5 = false;  // stored and handed on, changes no drawing
    bool fog = false;
    bool backside = false;
    bool useShaders = false;
    bool preferGLSL = true;
    int32_t shading = 0;  // 0 lines, 1 flat, 2 smooth
    int32_t samplesPerPixel = 1;

    void Unpack(uint32_t word)
    {
        const uint32_t style = word & 0xF0;
        shading = style == 0x20 ? 1 : style == 0x30 ? 2 : 0;
        textures = word & (1u << 9);
        mipMaps = word & (1u << 10);
        transparency = word & (1u << 11);
        shadows = word & (1u << 12);
        antiAliased = word & (1u << 13);
        option5 = word & (1u << 14);
        fog = word & (1u << 15);
        backside = word & (1u << 16);
        useShaders = word & (1u << 17);
    }
    static ViewOptions FromWord(uint32_t word)
    {
        ViewOptions options;
        options.Unpack(word);
        return options;
    }
};

// The editing panes' options ("OpenGL.Settings") and the rendered output's
// ("Rendering.Settings").
inline ViewOptions WorkspaceViewOptions = ViewOptions::FromWord(0x730);
inline ViewOptions OutputViewOptions = ViewOptions::FromWord(0x10330);

// The output options as a word: backside sets bits 16 and 17 together, and
// useShaders is not packed.
inline uint32_t PackViewOptions()
{
    const ViewOptions& o = OutputViewOptions;
    uint32_t word = o.shading == 1 ? 0x20u : o.shading == 2 ? 0x30u : 0u;
    if (o.textures) word |= 1u << 9;
    if (o.mipMaps) word |= 1u << 10;
    if (o.transparency) word |= 1u << 11;
    if (o.shadows) word |= 1u << 12;
    if (o.antiAliased) word |= 1u << 13;
    if (o.option5) word |= 1u << 14;
    if (o.fog) word |= 1u << 15;
    if (o.backside) word |= 0x30000u;
    return word;
}
