// The project and object types from script text, run as menu scripts on the
// current object: the project's lists at and past their ends, textures and
// materials by name, directories, render images, and the object's name,
// selection, materials, shapes and layers.
#include "ModelBindingShell.h"

#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/CubeCom.h"
#include "model/TextureObject.h"
#include "script/ScriptExpr.h"
#include "script/ScriptMaterialBindings.h"
#include "script/ScriptParser.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs short scripts against a live project and object and compares what the scripts saw with the
// C++ side. Most tests pass source text to RunMenuScript, which fills the ScriptObject, and then
// read the script's variables back with IntVar; Console() supplies the script's messages when a
// check fails. Where script text cannot set up the case, such as a texture of a foreign project or
// a script without a project, the test looks up a member of the builtin project struct and calls
// its evalFun or invokeFun directly. The project and object come from the fixture, so a test that
// changes them has to mind what its later steps expect.
class ProjectScripts : public ModelBindingShell {
protected:
    EditKx* Editor() { return theGraphicsWindow->currentEditor; }
    SCMemberData* ProjectMember(const char* member)
    {
        // Gives null for a missing struct as well as for a missing member, so a caller can assert
        // on the result before using its function pointers.
        auto* s = static_cast<SCStruct*>(BuiltinStructs().Find("project"));
        return s ? s->FindMember(member) : nullptr;
    }
};

TEST_F(ProjectScripts, ListsGiveTheirFirstItemBeforeTheStartAndNullPastTheEnd)
{
    // With a second object the first and last items differ, so index -3 giving object 0 cannot be
    // mistaken for giving the last one.
    project->NewObject();
    ScriptObject script;
    // The lists differ below zero: GetObject clamps a negative index to the first item, while
    // GetMaterial gives null.
    ASSERT_TRUE(RunMenuScript(script, "int $first, $past, $neg, $textures, $n, $d; texture $t, $zero;\n"
                                      "$first = project.GetObject (-3) == project.GetObject (0);\n"
                                      "$past = project.GetObject (project.GetNumObjects ()) == NULL;\n"
                                      "$neg = project.GetMaterial (-1) == NULL;\n"
                                      "$n = project.GetNumTextures ();\n"
                                      "$zero = project.GetTexture (0); $t = project.NewTexture ($zero.name);\n"
                                      "$textures = project.GetNumTextures () - $n + ($t == NULL) * 10;\n"
                                      "$d = project.GetDirectory (2999) == \"\";\n"))
        << Console();
    EXPECT_EQ(IntVar(script, "$first"), 1);
    EXPECT_EQ(IntVar(script, "$past"), 1);
    EXPECT_EQ(IntVar(script, "$neg"), 1);
    EXPECT_GE(IntVar(script, "$n"), 1) << "a new project holds its checks texture";
    // The two results are packed into one number: no added texture and a null result give 0 + 1 *
    // 10 = 10. A texture that was added and returned would give 1 + 0 = 1.
    EXPECT_EQ(IntVar(script, "$textures"), 10) << "a taken name gives null and adds nothing";
    EXPECT_EQ(IntVar(script, "$d"), 1);
}

TEST_F(ProjectScripts, DirectoriesNamesAndTextureIndices)
{
    theSettings.script.configured = "/scripts/here";
    // An empty import folder reads back as ".", so the setting is emptied before the script
    // compares it.
    theSettings.import.current.clear();
    // The project's name comes from this path without folder and extension, while GetFileName
    // keeps the path whole.
    project->SetPath("/work/models/robot.kxp");
    ScriptObject script;
    ASSERT_TRUE(RunMenuScript(script, "int $s, $i, $n, $f;\n"
                                      "$s = project.GetDirectory (DIRECTORY_SCRIPT) == \"/scripts/here\";\n"
                                      "$i = project.GetDirectory (DIRECTORY_IMPORT) == \".\";\n"
                                      "$n = project.GetName () == \"robot\";\n"
                                      "$f = project.GetFileName () == \"/work/models/robot.kxp\";\n"))
        << Console();
    EXPECT_EQ(project->name, "robot");
    for (const char* name : {"$s", "$i", "$n", "$f"}) EXPECT_EQ(IntVar(script, name), 1) << name;

    // A texture of another project is not in this one's list.
    Project other;
    // These values are filled by hand because the script text has no way to reach a texture of the
    // second project.
    ScriptValue far, near, index;
    far.SetHandle(ST_TEXTURE, ScriptAddProjectTexture(&other, "far", false));
    near.SetHandle(ST_TEXTURE, ScriptAddProjectTexture(project, "near", false));
    // The member function is called without a run here, so the script is given its project
    // directly.
    script.project = project;
    SCMemberData* getIndex = ProjectMember("GetTextureIndex");
    getIndex->invokeFun(nullptr, &script, &far, &index, getIndex->index, 1);
    EXPECT_EQ(index.Int(), -1);
    getIndex->invokeFun(nullptr, &script, &near, &index, getIndex->index, 1);
    // The expected index is counted along the list because a new project already holds a texture,
    // so "near" is not at 0.
    int32_t position = 0;
    for (NamedItem* item = project->textures.first; item && item->name != "near"; item = item->next) ++position;
    EXPECT_EQ(index.Int(), position);
}

// Without a project the current documents are null (and nothing is read).
TEST_F(ProjectScripts, CurrentDocumentsWithoutAProjectAreNull)
{
    ScriptObject script;
    for (const char* member : {"curObject", "curFigure", "curSequence", "curScene"}) {
        SCMemberData* m = ProjectMember(member);
        ASSERT_NE(m, nullptr) << member;
        ScriptValue v;
        // The getter is called directly on a script that has not run and so has no project set.
        m->evalFun(nullptr, &script, &v, m->index);
        // The value still gets the member's declared type, so a null document stays a typed null.
        EXPECT_EQ(v.type, m->type) << member;
        EXPECT_EQ(v.Handle(), nullptr) << member;
    }
    // With one, curObject is the object being edited.
    ASSERT_TRUE(RunMenuScript(script, "int $same; object $o; $o = project.GetObject (0);\n"
                                      "$same = project.curObject == $o;"))
        << Console();
    // The fixture's object need not be first in the list, so the expected answer is worked out
    // from the list itself.
    EXPECT_EQ(IntVar(script, "$same"), project->objects.first == object ? 1 : 0);
}

TEST_F(ProjectScripts, RenderImagesAreNoneBeforeAnyRender)
{
    ScriptObject script;
    ASSERT_TRUE(RunMenuScript(script, "image $d, $c, $x;\n"
                                      "$d = project.GetImage (IMAGE_DEPTH); $c = project.GetImage (IMAGE_COLOR);\n"
                                      "$x = project.GetImage (7);"))
        << Console();
    EXPECT_EQ(IntVar(script, "$d"), 0);
    EXPECT_EQ(IntVar(script, "$c"), 0);
    EXPECT_EQ(IntVar(script, "$x"), 0);
    // After a render the value names its slot.
    script.renderedImages[2] = std::make_unique<TBBitmap24>(2, 2);
    // Runs the compiled statements again, so the same variables are filled anew. An image value is
    // its slot plus one, which leaves 0 for no image: slot 2 now gives 3, and the colour slot is
    // still empty.
    ASSERT_TRUE(script.RunQueued()) << Console();
    EXPECT_EQ(IntVar(script, "$d"), 3);
    EXPECT_EQ(IntVar(script, "$c"), 0);
}

TEST_F(ProjectScripts, ObjectMembersAndFunctions)
{
    // The second object supplies a name that is already taken and makes the count of MarkObjects
    // 2.
    EditableScreen* other = project->NewObject();
    ASSERT_NE(other, nullptr);
    auto* cube = new CubeCom;
    auto* box = new CubeCom;
    object->AddComponent(cube);
    object->AddComponent(box);
    // Everything starts selected, so the row that sets Selected to 0 has something to clear.
    object->SelectAll();
    object->AddMaterial(std::make_unique<Material>("skin"));
    // The names are copied because the checks compare with them after scripts have tried to change
    // the object's name.
    const std::string otherName = other->name;
    const std::string ownName = object->name;

    using Check = std::function<void(ScriptObject&)>;
    // Put before each row, since each row runs in a fresh ScriptObject. $none is never assigned
    // and stands for a null object; $a starts empty and is sized by GetShapes.
    const std::string prelude = "object $o, $none; material $m; shape $s, $a[0]; int $r, $k;\n"
                                "$o = project.curObject;\n";
    // The rows share one object and run in order, so a check undoes what would disturb a later
    // row. The modified field says whether the row's statements should mark the object as changed.
    const struct {
        std::string text;
        bool modified;
        Check check;
    } rows[] = {
        {"$m = $o.NewMaterial (\"skin\"); $r = $m == NULL;", false,
         [&](ScriptObject& s) { EXPECT_EQ(IntVar(s, "$r"), 1); }},
        {"$m = $o.NewMaterial (\"bone\"); $r = $o.GetNumMaterials (); $k = $o.LookupMaterial (\"bone\") == $m;", true,
         [&](ScriptObject& s) {
             // "skin" from the set-up and the new "bone" make two.
             EXPECT_EQ(IntVar(s, "$r"), 2);
             EXPECT_EQ(IntVar(s, "$k"), 1);
             EXPECT_NE(object->FindMaterial("bone"), nullptr);
             // Without this removal GetMaterial (1) in the next row would find "bone" instead of
             // null.
             object->RemoveMaterial("bone");
         }},
        {"$r = $o.GetMaterial (-1) == NULL; $k = $o.GetMaterial (1) == NULL;", false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             EXPECT_EQ(IntVar(s, "$k"), 1);
         }},
        {"$o.name = \"" + otherName + "\";", false, [&](ScriptObject&) { EXPECT_EQ(object->name, ownName); }},
        {"$k = $none.name == \"\"; $r = $none.Selected;", false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$k"), 1);
             EXPECT_EQ(IntVar(s, "$r"), 0);
         }},
        {"$o.Selected = 0; $r = $o.Selected;", false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 0);
             EXPECT_FALSE(cube->IsSelected());
             EXPECT_FALSE(box->IsSelected());
         }},
        {"$s = $o.LookupShape (\"" + std::string(box->GetName()) +
             "\"); $r = $o.GetShapes ($a); $k = $a.size * 10 + ($a[1] == $s);",
         false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 2);
             // Two shapes give 2 * 10, and the box, added second, sits at $a[1] and adds 1.
             EXPECT_EQ(IntVar(s, "$k"), 21);
         }},
        {"$r = $o.ShowLayer (3, 0); $k = $o.IsLayerVisible (9) + $o.IsLayerVisible (3) * 10;", false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             // Layer 9 would add 1 and layer 3 would add 10 if visible; 0 means that neither is.
             EXPECT_EQ(IntVar(s, "$k"), 0);
             EXPECT_FALSE(object->IsLayerVisible(3));
             object->GetLayerTable()->SetVisible(3, true);
         }},
        {"$o.Marked = 1; $r = project.MarkObjects (0); $k = $o.Marked;", false,
         [&](ScriptObject& s) {
             // The count covers both objects of the project, although the script marked just one.
             EXPECT_EQ(IntVar(s, "$r"), 2);
             EXPECT_EQ(IntVar(s, "$k"), 0);
         }},
        {"$r = $o.NewAttribute (\"a\") != NULL; $k = $o.NewAttribute (\"a\") == NULL;",
         false,
         [&](ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             EXPECT_EQ(IntVar(s, "$k"), 1);
             object->attributes.Delete("a");
         }},
    };
    for (const auto& row : rows) {
        // Cleared per row, so the flag shows the effect of this row and not of an earlier row or
        // its clean-up.
        object->modified = false;
        ScriptObject script;
        ASSERT_TRUE(RunMenuScript(script, prelude + row.text)) << row.text << "\n" << Console();
        // Tested before the row's check, because a check may itself change the object.
        EXPECT_EQ(object->modified, row.modified) << row.text;
        row.check(script);
    }

    // A free name renames the object; the caption follows although the
    // object was modified already (no first-change refresh).
    object->SetModified(true);
    // Brings the caption up to date under the old name first, so the new title below can only come
    // from the rename.
    Editor()->UpdateCaption();
    ScriptObject script;
    ASSERT_TRUE(RunMenuScript(script, "project.curObject.name = \"robot\";")) << Console();
    EXPECT_EQ(object->name, "robot");
    EXPECT_TRUE(object->modified);
    ASSERT_NE(theFrame->GetStatusWindow(), nullptr);
    EXPECT_EQ(theFrame->GetStatusWindow()->title, "Object: robot*") << "the caption follows the rename";
}

TEST_F(ProjectScripts, ObjectFunctionsNeedObjectMode)
{
    // A null material or object is no error: its writers do nothing.
    ScriptObject script;
    EXPECT_TRUE(RunMenuScript(script, "object $o; material $m; int $r;\n"
                                      "$r = $o.GetNumMaterials () + 1; $m.Kd = 1; $o.Marked = 1;"))
        << Console();
    // The null object counts 0 materials, and the added 1 tells a statement that ran from a
    // variable left at 0.
    EXPECT_EQ(IntVar(script, "$r"), 1);
    // Drops the output so far, so the search below sees the refused run alone.
    Console();
    // Outside object mode the object functions refuse with their text.
    project->editedScreen = nullptr;
    ScriptObject outside;
    EXPECT_FALSE(RunMenuScript(outside, "int $r; object $o; $o = project.GetObject (0); $r = $o.GetNumMaterials ();"));
    // Put back before the last check, so the fixture keeps its edited document whatever that check
    // finds.
    project->editedScreen = object;
    EXPECT_NE(Console().find("'object.functions()' command encountered when not in object mode"), std::string::npos);
}

} // namespace
