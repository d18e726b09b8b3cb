#include "app/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, SplitPathAtTheLastSeparatorAndDot)
{
    struct Case {
        const char *path, *folder, *name, *extension;
    } cases[] = {
        {"C:\\models\\robot.v2.vqm", "C:\\models\\", "robot.v2", "vqm"},
        {"readme", "", "readme", ""},
        {"dir.old\\file", "dir.old\\", "file", ""},
        {"a/b.c/d", "a/b.c/", "d", ""},
        {"c:pic.tar.png", "c:", "pic.tar", "png"},
    };
    for (const Case& c : cases) {
        std::string folder, name, extension;
        SplitPath(c.path, &folder, &name, &extension);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
    EXPECT_EQ(GetFileDirectory("robot.vqm"), ".");
    EXPECT_EQ(GetFileDirectory("/home/a/robot.vqm"), "/home/a/");
}
