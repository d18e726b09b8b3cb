/*
 * Checks how file paths are split, given a new extension and resolved against the image folder,
 * for both slash styles and for drive letters. The cases are tables of input and expected text.
 * The image and import folders are state that outlives a call, so the last test sets each before
 * relying on it and puts them back to "." at its end.
 */
#include "app/FilePaths.h"
#include "foundation/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, SplitPathAtTheLastSeparatorAndDot)
{
    // The folder is 2102 characters long, so a fixed buffer of a usual path size would cut it
    // short.
    const std::string longFolder = "/" + std::string(2100, 'd') + "/";
    const std::string longPath = longFolder + "robot.vqm";
    // Only the last dot after the last separator starts the extension: "dir.old\file" has none,
    // and ".hidden" is all extension with an empty name. A colon ends the folder only after a
    // single leading letter, as in "c:pic.tar.png".
    struct Case {
        const char *path, *folder, *name, *extension;
    } cases[] = {
        {"C:\\models\\robot.v2.vqm", "C:\\models\\", "robot.v2", "vqm"},
        {"readme", "", "readme", ""},
        {"dir.old\\file", "dir.old\\", "file", ""},
        {"a/b.c/d", "a/b.c/", "d", ""},
        {"c:pic.tar.png", "c:", "pic.tar", "png"},
        {"C:/models/robot.vqm", "C:/models/", "robot", "vqm"},
        // A colon past the drive is part of a name here.
        {"takes/v1:final.png", "takes/", "v1:final", "png"},
        {"scene:2.vqm", "", "scene:2", "vqm"},
        {"/home/u/.hidden", "/home/u/", "", "hidden"},
        {longPath.c_str(), longFolder.c_str(), "robot", "vqm"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a part left unwritten shows up where an empty one is expected.
        std::string folder = "x", name = "x", extension = "x";
        EXPECT_TRUE(SplitPath(c.path, &folder, &name, &extension));
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(extension, c.extension) << c.path;
    }
    std::string folder = "x";
    // A null path fails but still empties the folder it was given; null outputs are accepted.
    EXPECT_FALSE(SplitPath(nullptr, &folder, nullptr, nullptr));
    EXPECT_EQ(folder, "");
}

TEST(Paths, DirectoryBaseNameAndNewExtension)
{
    // A bare name gives "." here, where SplitPath gives an empty folder.
    EXPECT_EQ(GetFileDirectory("robot.vqm"), ".");
    EXPECT_EQ(GetFileDirectory("/home/a/robot.vqm"), "/home/a/");
    EXPECT_EQ(GetFileBaseName("C:\\models\\robot.v2.vqm"), "robot.v2");
    EXPECT_EQ(GetFileBaseName("/home/a/robot.vqm"), "robot");
    EXPECT_EQ(GetFileBaseName("d:walk.obj"), "walk");

    // A bare drive gains a backslash. An empty extension keeps the dot ("robot."), while a null
    // one drops it ("robot").
    struct Case {
        const char *path, *extension, *result;
    } cases[] = {
        {"C:robot.vqm", "obj", "C:\\robot.obj"},
        {"C:\\models\\robot.vqm", "obj", "C:\\models\\robot.obj"},
        {"/home/u/robot.vqm", "obj", "/home/u/robot.obj"},
        {"robot.vqm", "obj", "robot.obj"},          // stays relative
        {"renders/take:2.bmp", "png", "renders/take:2.png"},
        {"scene:2.vqm", "avi", "scene:2.avi"},      // no drive, no folder made up
        {"robot.vqm", "", "robot."},
        {"robot.vqm", nullptr, "robot"},
        {"", "avi", "avi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeFileExtension(c.path, c.extension), c.result) << c.path;
}

TEST(Paths, ImagePathsGoIntoTheImageFolder)
{
    // Only a path without a folder of its own is moved into the image folder. The separator added
    // follows the folder's style and is not doubled.
    struct Case {
        const char *imageFolder, *path, *result;
    } cases[] = {
        {"/home/u/images", "shot.png", "/home/u/images/shot.png"},
        {"/home/u/images/", "shot", "/home/u/images/shot"},
        {"D:\\images", "shot.png", "D:\\images\\shot.png"},
        {"", "shot.png", "./shot.png"},                  // relative stays relative
        {"/home/u/images", "renders/shot.png", "renders/shot.png"},
        {"/home/u/images", "C:\\shot.png", "C:\\shot.png"},
    };
    for (const Case& c : cases) {
        SetImageDirectory(c.imageFolder);
        EXPECT_EQ(ResolveImagePath(c.path), c.result) << c.imageFolder << " " << c.path;
    }
    SetImageDirectory("");
    EXPECT_EQ(GetImageDirectory(), ".");
    // The setter returns the folder now in force, with null standing for ".".
    EXPECT_EQ(SetImportDirectory(nullptr), ".");
    EXPECT_EQ(SetImportDirectory("/models"), "/models");
    SetImportDirectory(".");
}
