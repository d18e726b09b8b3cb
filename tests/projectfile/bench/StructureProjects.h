// Project texts of many keys on one channel and of a figure of many bones,
// each with the layout it is measured against: the same keys spread over
// 1,000 channels, the same bones in a balanced tree. Written as text (a
// project file as the reader takes it); the benchmarks read them once and
// measure the file the program writes of them.
#pragma once

#include <cstdio>
#include <string>

// A scene of `channels` nulls, each keying its position at frames 0, 1, ...
// (keys / channels of them), the scene as long as its keys.
inline std::string KeysProjectText(int keys, int channels)
{
    const int perChannel = keys / channels;
    std::string text = "scene { \"keys\"\n  frames { " + std::to_string(perChannel) + " }\n";
    char line[160];
    for (int c = 0; c < channels; c++) {
        text += "  null { \"n" + std::to_string(c) + "\"\n    loc { (0 0 0) }\n";
        text += "    controller { \"position\"\n      track {\n";
        for (int k = 0; k < perChannel; k++) {
            std::snprintf(line, sizeof line, "        pointkey { %d (%d %d.5 %d) (-1 -1 -1) (1 1 1) \"S\" }\n", k,
                          (k * 7 + c) % 1000, k % 100, (k * 13) % 500);
            text += line;
        }
        text += "      }\n    }\n  }\n";
    }
    return text + "}\n";
}

// Bone i of a balanced tree: its children are 2i + 1 and 2i + 2.
inline void AppendBalancedBone(std::string& text, int index, int bones, int depth)
{
    const std::string indent(size_t(2 * depth), ' ');
    text += indent + "bone { \"bone" + std::to_string(index) + "\"\n" + indent + "  length { 2 }\n";
    for (int child = 2 * index + 1; child <= 2 * index + 2 && child < bones; child++)
        AppendBalancedBone(text, child, bones, depth + 1);
    text += indent + "}\n";
}

// A figure of `bones` bones under its root, all siblings or in a balanced
// tree, and a scene holding one element of it. With limitEvery, every such
// sibling bone has a joint limit on X, and so a joint channel on the element.
inline std::string BonesProjectText(int bones, bool balanced, int limitEvery = 0)
{
    std::string text = "figure { \"flock\"\n  bone { \"root\"\n    length { 4 }\n";
    if (balanced) {
        if (bones > 0) AppendBalancedBone(text, 0, bones, 2);
    } else {
        for (int i = 0; i < bones; i++) {
            text += "    bone { \"bone" + std::to_string(i) + "\"\n      length { 2 }\n";
            if (limitEvery > 0 && i % limitEvery == 0) text += "      dof { \"X\" -30 5 60 }\n";
            text += "    }\n";
        }
    }
    text += "  }\n}\n";
    text += "scene { \"stage\"\n  frames { 10 }\n  figureelement { \"crowd\" \"flock\"\n    loc { (0 0 0) }\n  }\n}\n";
    return text;
}
