// The material and texture types from script text, run as menu scripts on the
// current object: what each member stores, the channel functions at and past
// their range, attributes, textures by name, renames and guarded handles.
#include "ModelBindingShell.h"

#include "draw/Material.h"
#include "model/CubeCom.h"
#include "model/ProjectTexture.h"
#include "model/TextureObject.h"
#include "script/ScriptExpr.h"
#include "script/ScriptMaterialBindings.h"
#include "script/ScriptParser.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// Runs short scripts against a project that holds the textures "wood" and "stone", then looks at
// the materials, textures and components themselves to see what was stored. Scripts starting with
// this prelude find their material by name, so the current object must hold a "skin" when they
// run. Where a test needs several runs, Fresh() supplies the script and runs.back() is the one
// whose variables are read afterwards. The handle test calls the binding callbacks directly, since
// it needs handles that outlive their objects, and the last test compiles controller expressions
// for contrast with menu scripts.
const char kPrelude[] = "material $m; texture $t; int $r, $s, $u; float $f;\n"
                        "$m = project.curObject.LookupMaterial (\"skin\");\n";

class MaterialScripts : public ModelBindingShell {
protected:
    void SetUp() override
    {
        ModelBindingShell::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a project that may not be there.
        if (HasFatalFailure()) return;
        ASSERT_NE(ScriptAddProjectTexture(project, "wood", false), nullptr);
        ASSERT_NE(ScriptAddProjectTexture(project, "stone", false), nullptr);
    }
    // A fresh "skin" in the current object, and the object unmodified.
    Material* FreshSkin()
    {
        // Replacing the material puts every row back on default values. A pointer from an earlier
        // call must not be used after this.
        object->RemoveMaterial("skin");
        object->AddMaterial(std::make_unique<Material>("skin"));
        // Cleared last, because the flag must show only what the script does and not this setup.
        object->modified = false;
        return object->FindMaterial("skin");
    }
    int32_t TextureCount() const
    {
        int32_t n = 0;
        for (NamedItem* item = project->textures.first; item; item = item->next) ++n;
        return n;
    }
};

// Colour and alpha parts are scaled by 255, cut to whole numbers and held within 0 to 255. Alpha
// also snaps near its upper end: 0.997 * 255 is about 254.2, yet 255 is stored.
TEST_F(MaterialScripts, MembersAndChannelFunctionsStoreWhatTheScriptWrites)
{
    using Check = std::function<void(Material&, ScriptObject&)>;
    const struct {
        const char* text;
        // Gets the material after the run and the finished script, so a row can check both the
        // stored fields and the script's own variables.
        Check check;
    } rows[] = {
        {"$f = $m.Kd; $m.Kd = 0.5;",
         [](Material& m, ScriptObject& s) {
             // $f was read before the write, so it shows the default factor.
             EXPECT_FLOAT_EQ(FloatVar(s, "$f"), 0.7f);
             EXPECT_FLOAT_EQ(m.front->diffuseFactor, 0.5f);
             // Writing the member also ends the inheriting of that value; otherwise the flag would
             // still say it comes from elsewhere.
             EXPECT_FALSE(m.front->inherit[INHERIT_DIFFUSE_FACTOR]);
         }},
        {"$m.alpha = 0.997;", [](Material& m, ScriptObject&) { EXPECT_EQ(m.front->GetAlpha(), 255); }},
        {"$m.alpha = 0.003;", [](Material& m, ScriptObject&) { EXPECT_EQ(m.front->GetAlpha(), 0); }},
        {"$m.alpha = 0.5; $f = $m.alpha;",
         [](Material& m, ScriptObject& s) {
             EXPECT_EQ(m.front->GetAlpha(), 127);
             // Reading gives back what the byte holds: 0.5 * 255 is 127.5, stored as 127, so the
             // script sees about 0.498 and not 0.5.
             EXPECT_FLOAT_EQ(FloatVar(s, "$f"), 127.0f / 255.0f);
         }},
        {"$m.ambient = (2, -1, 0.5);",
         [](Material& m, ScriptObject&) {
             // 2 is held to 255, -1 to 0, and 0.5 becomes 127.
             EXPECT_EQ(m.front->ambientColor, (ColorRGBA{255, 0, 127, 255}));
         }},
        // The colour functions write the front alone and keep the diffuse alpha.
        {"$m.TwoSided = 1; $m.alpha = 0.5; $r = $m.SetDiffuseColor ((1, 0.5, 2));",
         [](Material& m, ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             // The last 127 is the alpha set just before; the colour call has no alpha of its own
             // and leaves it alone.
             EXPECT_EQ(m.front->diffuseColor, (ColorRGBA{255, 127, 255, 127}));
             ASSERT_TRUE(m.back);
             // Compared with a default-built set of properties, which shows that the back was not
             // written.
             EXPECT_EQ(m.back->diffuseColor, MaterialProperties().diffuseColor);
         }},
        {"$m.TwoSided = 1; $m.Ks_back = 0.9; $r = $m.TwoSided;",
         [](Material& m, ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             ASSERT_TRUE(m.back);
             EXPECT_FLOAT_EQ(m.back->specularFactor, 0.9f);
             // 0.2 is the front's default, so the _back member reached the back side only.
             EXPECT_FLOAT_EQ(m.front->specularFactor, 0.2f);
         }},
        {"$t = project.LookupTexture (\"wood\");\n"
         "$r = $m.SetTexture (TEXTURE_BUMPMAP, $t); $s = $m.GetTexture (TEXTURE_BUMPMAP) == $t;",
         [](Material& m, ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             EXPECT_EQ(IntVar(s, "$s"), 1);
             EXPECT_EQ(m.front->channels[CHANNEL_BUMPMAP].textureName, "wood");
         }},
        {"$m.SetPercent (TEXTURE_DIFFUSE, 40);\n"
         "$r = $m.SetPercent (TEXTURE_DIFFUSE, 150); $s = $m.GetPercent (TEXTURE_DIFFUSE);",
         [](Material&, ScriptObject& s) {
             // SetPercent answers with the previous percentage: the second call gives the 40 that
             // the first one stored, while 150 is held to 100.
             EXPECT_EQ(IntVar(s, "$r"), 40);
             EXPECT_EQ(IntVar(s, "$s"), 100);
         }},
        {"$m.SetPercent (TEXTURE_DIFFUSE, -20);",
         [](Material& m, ScriptObject&) { EXPECT_EQ(m.front->channels[CHANNEL_DIFFUSE].percent, 0); }},
        {"$t = project.LookupTexture (\"wood\"); $m.SetTexture (TEXTURE_AMBIENT, $t);\n"
         "$m.SetTexture (TEXTURE_NORMAL_MAP, $t);\n"
         "$r = $m.GetTexture (1999) == NULL; $s = $m.GetTexture (2008) == NULL;\n"
         "$u = $m.SetBlendMode (1999, BLEND_MODE_LIGHTEN);",
         [](Material& m, ScriptObject& s) {
             // Two channels hold "wood" at this point, so the null answers come from the channel
             // numbers 1999 and 2008 and not from a material without textures.
             EXPECT_EQ(IntVar(s, "$r"), 1);
             EXPECT_EQ(IntVar(s, "$s"), 1);
             EXPECT_EQ(IntVar(s, "$u"), 0);
             // The refused SetBlendMode must not have written to some other channel, so every one
             // is checked for its default.
             for (const TextureChannel& c : m.front->channels) EXPECT_EQ(c.blendMode, BLEND_DECAL);
         }},
        {"$r = $m.NewAttribute (\"a\") != NULL; $s = $m.NewAttribute (\"a\") == NULL;\n"
         "$u = $m.GetAttribute ($m.GetNumAttributes ()) == NULL;",
         [](Material& m, ScriptObject& s) {
             EXPECT_EQ(IntVar(s, "$r"), 1);
             // A second attribute with a name already in use gives null.
             EXPECT_EQ(IntVar(s, "$s"), 1);
             // The index equals the count, one past the last attribute.
             EXPECT_EQ(IntVar(s, "$u"), 1);
             EXPECT_NE(m.attributes->FindAttribute("a"), nullptr);
         }},
    };
    for (const auto& row : rows) {
        Material* skin = FreshSkin();
        ScriptObject script;
        ASSERT_TRUE(RunMenuScript(script, std::string(kPrelude) + row.text)) << row.text << "\n" << Console();
        // The check functions use this pointer, so the script must have left the same material in
        // place.
        ASSERT_EQ(object->FindMaterial("skin"), skin) << row.text;
        row.check(*skin, script);
    }
}

// Data members mark the object modified, the texture functions only ask for
// a new sample, and the colour and attribute functions do neither.
TEST_F(MaterialScripts, WritersMarkTheObjectAsTheirKindSays)
{
    // The two flags are independent: SetAlphaMode asks for a new sample without marking the
    // object, so one flag cannot be worked out from the other.
    const struct {
        const char* text;
        bool modified;
        bool sample;
    } rows[] = {
        {"$m.Ke = 0.1;", true, true},
        {"$m.Toon = 1;", true, true},
        {"$m.specular = (1, 1, 0);", true, true},
        {"$m.SetAlphaMode (TEXTURE_DIFFUSE, ALPHA_MODE_FINAL);", false, true},
        {"$m.SetEmissiveColor ((1, 0, 0));", false, false},
        {"$m.NewAttribute (\"x\");", false, false},
    };
    for (const auto& row : rows) {
        Material* skin = FreshSkin();
        // FreshSkin clears only the object's flag, so the sample flag has to be cleared here
        // before the run.
        skin->sampleOutOfDate = false;
        ScriptObject script;
        ASSERT_TRUE(RunMenuScript(script, std::string(kPrelude) + row.text)) << row.text << "\n" << Console();
        EXPECT_EQ(object->modified, row.modified) << row.text;
        EXPECT_EQ(skin->sampleOutOfDate, row.sample) << row.text;
    }
}

// A name another material of the same list holds is refused; a free one
// renames the material and every component that names it, as the material
// dialog does.
TEST_F(MaterialScripts, RenamingAMaterialRefusesTakenNamesAndTheComponentsFollow)
{
    Material* skin = FreshSkin();
    object->AddMaterial(std::make_unique<Material>("bone"));
    auto* cube = new CubeCom;
    object->AddComponent(cube);
    // This sets only the name; ResolveMaterials below turns it into the pointer that the next
    // check relies on.
    cube->SetMaterialName("skin");
    object->ResolveMaterials(project);
    ASSERT_EQ(cube->material, skin);
    // The setup above changes the object, so the flag is cleared before the refused renames are
    // checked against it.
    object->modified = false;

    ASSERT_TRUE(RunMenuScript(Fresh(), std::string(kPrelude) + "$m.name = \"bone\";")) << Console();
    EXPECT_EQ(skin->name, "skin");
    EXPECT_FALSE(object->modified);
    // An empty name is refused in the same quiet way: the script still runs to its end and the
    // name stays.
    ASSERT_TRUE(RunMenuScript(Fresh(), std::string(kPrelude) + "$m.name = \"\";")) << Console();
    EXPECT_EQ(skin->name, "skin");

    // $m still works after the rename because it refers to the material and not to its name. This
    // run has to be the last to use the prelude, whose lookup of "skin" no longer finds this
    // material.
    ASSERT_TRUE(RunMenuScript(Fresh(), std::string(kPrelude) + "int $same; $m.name = \"flesh\"; $same = $m.name == \"flesh\";"))
        << Console();
    EXPECT_EQ(skin->name, "flesh");
    EXPECT_EQ(IntVar(runs.back(), "$same"), 1);
    // The component's stored name must follow too; with the old name, a later resolve would look
    // for a material that is gone.
    EXPECT_EQ(cube->materialName, "flesh");
    EXPECT_EQ(cube->material, skin);
    EXPECT_TRUE(object->modified);

    // A global material is checked against the global list.
    ASSERT_TRUE(RunMenuScript(Fresh(), "material $g; $g = project.NewMaterial (\"glass\");\n"
                                      "project.NewMaterial (\"metal\"); $g.name = \"metal\";"))
        << Console();
    // "metal" was taken in the global list, so the first material keeps its name.
    EXPECT_NE(FindMaterialByName(project->globalMaterials, "glass"), nullptr);
    ASSERT_TRUE(RunMenuScript(Fresh(), "material $g; $g = project.GetMaterial (0); $g.name = \"skin\";"))
        << Console();
    EXPECT_EQ(project->globalMaterials->name, "skin") << "a global name may repeat an object's own";
}

// A value that still holds a handle made earlier.
class HeldHandleValue : public SCExpr {
public:
    // Takes its type from the held value, so the binding functions see an ordinary material or
    // texture expression.
    explicit HeldHandleValue(const ScriptValue& held) : SCExpr(held.type), held(held) {}
    // Hands out the same stored handle each time without a new lookup, which is how a handle can
    // reach a member after its object has ended.
    void Eval(ScriptObject*, ScriptValue* value) override { *value = held; }
    ScriptValue held;
};

// Gives null for an unknown type or member. The callers below use the result unchecked, so a
// misspelt name there would crash the test.
SCMemberData* BindingMember(const char* type, const char* member)
{
    auto* s = static_cast<SCStruct*>(BuiltinStructs().Find(type));
    return s ? s->FindMember(member) : nullptr;
}

// A handle kept past its material's or texture's end reads as null: the
// members give their failure values and change nothing.
TEST_F(MaterialScripts, HandlesToDeletedMaterialsAndTexturesReadAsNull)
{
    ScriptObject script;
    script.project = project;
    script.BindProject();
    // The plain pointer is kept because the handle is made after the object has taken ownership.
    auto* doomed = new Material("doomed");
    object->AddMaterial(std::unique_ptr<Material>(doomed));
    ScriptValue material;
    // Both handles have to be made while their objects are alive.
    material.SetHandle(ST_MATERIAL, doomed);
    TextureObject* wood = project->FindTexture("wood");
    ScriptValue texture;
    texture.SetHandle(ST_TEXTURE, wood);
    object->RemoveMaterial("doomed");
    // RemoveTexture takes the entry out of the project but leaves it alive, so the test deletes it
    // itself. From here on neither doomed nor wood may be dereferenced.
    NamedItem* listed = project->textures.Find("wood");
    project->RemoveTexture(static_cast<ProjectTexture*>(listed));
    delete listed;

    HeldHandleValue heldMaterial(material), heldTexture(texture);
    ScriptValue v;
    BindingMember("material", "Kd")->evalFun(&heldMaterial, &script, &v, 2);
    EXPECT_EQ(v.type, ST_FLOAT);
    EXPECT_EQ(v.Float(), 0.0f);
    v.SetFloat(0.5f);
    // v still holds 0.5 from the line above. The write has no target and must end without an
    // error, which the last check confirms.
    BindingMember("material", "Kd")->assignFun(&heldMaterial, &script, &v, 2);
    SCMemberData* name = BindingMember("material", "name");
    name->evalFun(&heldMaterial, &script, &v, name->index);
    EXPECT_STREQ(v.String(), "");
    // The value may hold a string now, so it is cleared before the next call writes into it.
    v.Clear();
    SCMemberData* getTexture = BindingMember("material", "GetTexture");
    ScriptValue channel;
    channel.type = ST_INT;
    channel.SetInt(2001);
    getTexture->invokeFun(&heldMaterial, &script, &channel, &v, getTexture->index, 1);
    EXPECT_EQ(v.Handle(), nullptr);
    SCMemberData* textureName = BindingMember("texture", "name");
    textureName->evalFun(&heldTexture, &script, &v, textureName->index);
    EXPECT_STREQ(v.String(), "");
    v.Clear();
    SCMemberData* fileName = BindingMember("texture", "GetFileName");
    // The function takes no arguments, so the list is null and the count 0.
    fileName->invokeFun(&heldTexture, &script, nullptr, &v, fileName->index, 0);
    EXPECT_STREQ(v.String(), "");
    v.Clear();
    // Reads and writes through an ended handle are silent: they give failure values and add
    // nothing to the error count.
    EXPECT_EQ(script.errorCount, 0) << Console();
}

TEST_F(MaterialScripts, TexturesByNameAndTheirMembers)
{
    // The scripts below do not use the material, but the "pine" part of the test needs it in the
    // object.
    FreshSkin();
    const int32_t before = TextureCount();
    // Each null adds 1, so only a sum of 2 shows that both calls were refused.
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t; int $r; $t = texture (\"wood\"); $r = ($t == NULL) + (texture (\"\") == NULL);"))
        << Console();
    EXPECT_EQ(IntVar(runs.back(), "$r"), 2) << "a taken name and an empty one give null";
    EXPECT_EQ(TextureCount(), before);
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t; int $r; $t = texture (\"oak\"); $r = $t.name == \"oak\";"))
        << Console();
    EXPECT_EQ(IntVar(runs.back(), "$r"), 1);
    EXPECT_EQ(TextureCount(), before + 1);

    // A material waiting for a texture named "pine" finds it when "oak"
    // takes that name; a taken name changes nothing.
    Material* skin = object->FindMaterial("skin");
    skin->front->SetTextureName(CHANNEL_DIFFUSE, "pine");
    project->ResolveTextures();
    // No texture is named "pine" yet, so the channel keeps the name without a pointer. The rename
    // below must fill it in.
    ASSERT_EQ(skin->front->channels[CHANNEL_DIFFUSE].texture, nullptr);
    project->modified = false;
    // "stone" exists since SetUp, so this rename is refused and "oak" stays.
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t; $t = project.LookupTexture (\"oak\"); $t.name = \"stone\";"))
        << Console();
    EXPECT_NE(project->FindTexture("oak"), nullptr);
    EXPECT_FALSE(project->modified);
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t; $t = project.LookupTexture (\"oak\"); $t.name = \"pine\";"))
        << Console();
    EXPECT_EQ(project->FindTexture("oak"), nullptr);
    ASSERT_NE(project->FindTexture("pine"), nullptr);
    // The test does not call ResolveTextures again, so the rename itself must have connected the
    // waiting channel.
    EXPECT_EQ(skin->front->channels[CHANNEL_DIFFUSE].texture, project->FindTexture("pine"));
    EXPECT_TRUE(project->modified);

    // The cube-map flag is the texture's kind: a write is ignored.
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t, $p; int $c, $q;\n"
                                      "$t = project.NewCubeMapTexture (\"sky\"); $t.CubeMap = 0; $c = $t.CubeMap;\n"
                                      "$p = project.LookupTexture (\"wood\"); $p.CubeMap = 1; $q = $p.CubeMap;"))
        << Console();
    EXPECT_EQ(IntVar(runs.back(), "$c"), 1);
    EXPECT_EQ(IntVar(runs.back(), "$q"), 0);
}

// SetFileName loads the image at once (here one ImageMagick wrote) and the
// project lists the file, which a save writes.
TEST_F(MaterialScripts, SetFileNameLoadsTheImageAndTheProjectKeepsTheFile)
{
    const std::string folder = MakeTempFolder();
    const std::string png = folder + "/grain.png";
    // Needs ImageMagick's convert on the path. The sides differ, 7 by 5, so a swapped width and
    // height would show.
    ASSERT_EQ(std::system(("convert -size 7x5 xc:'#804020' '" + png + "'").c_str()), 0);
    ASSERT_TRUE(RunMenuScript(Fresh(), "texture $t; int $r, $same, $face;\n"
                                       "$t = project.LookupTexture (\"wood\");\n"
                                       "$r = $t.SetFileName (\"" + png + "\");\n"
                                       "$same = $t.GetFileName () == \"" + png + "\";\n"
                                       "$t.SetCubeMapFileName (\"other.png\", FACE_UP);\n"
                                       "$face = ($t.GetCubeMapFileName (FACE_UP) == \"other.png\") +\n"
                                       "        ($t.GetCubeMapFileName (-1) == \"\") * 10;"))
        << Console();
    EXPECT_EQ(IntVar(runs.back(), "$r"), 1);
    EXPECT_EQ(IntVar(runs.back(), "$same"), 1);
    // Each comparison has its own digit: 1 for the FACE_UP name and 10 for the empty answer to
    // face -1. A result of 10 or 1 tells which one failed.
    EXPECT_EQ(IntVar(runs.back(), "$face"), 11);
    TextureObject* wood = project->FindTexture("wood");
    // The image is present without any draw or save in between, so SetFileName itself loaded it.
    ASSERT_NE(wood->GetImage(0), nullptr);
    EXPECT_EQ(wood->GetImage(0)->width, 7);
    EXPECT_EQ(wood->GetImage(0)->height, 5);
    auto* listed = static_cast<ProjectTexture*>(project->textures.Find("wood"));
    EXPECT_EQ(listed->fileNames[0], png) << "saving writes the file the texture shows";
    // The FACE_UP name lands in slot 2 and leaves the main file in slot 0 as it was.
    EXPECT_EQ(listed->fileNames[2], "other.png");
}

// Expressions come with project files: the texture writers that load image
// files do not compile in them, and nothing is read or written.
TEST_F(MaterialScripts, TextureFileWritersAreRefusedInControllerExpressions)
{
    const std::string scratch = MakeTempFolder();
    const std::filesystem::path before = std::filesystem::current_path();
    // The scripts name "x.png" without a folder, so any file they made would appear in this empty
    // one.
    std::filesystem::current_path(scratch);
    for (const char* call : {"SetFileName (\"x.png\")", "SetCubeMapFileName (\"x.png\", 0)"}) {
        std::unique_ptr<ScriptObject> c(NewControllerScript());
        ASSERT_TRUE(c->SetControllerName("u", ControllerScript::RESULT_INT));
        // Drops earlier output, so the message found below belongs to this compile.
        Console();
        const std::string text = std::string("texture $t; $t = project.LookupTexture (\"wood\"); $t.") + call +
                                 "; $u = 1;";
        // The refusal comes from CompileString, so no statement of the text has run.
        EXPECT_FALSE(c->CompileString(text.c_str())) << text;
        EXPECT_NE(Console().find("cannot call '"), std::string::npos) << text;
    }
    // The same calls in a menu script are that script's business.
    ScriptObject menu;
    EXPECT_TRUE(RunMenuScript(menu, "texture $t; int $r; $t = project.LookupTexture (\"wood\");\n"
                                    "$r = $t.SetCubeMapFileName (\"x.png\", 7);"))
        << Console();
    EXPECT_EQ(IntVar(menu, "$r"), 1);
    // The working folder belongs to the whole process, so it is put back before the final check.
    std::filesystem::current_path(before);
    // Covers the menu script as well: it stored the file name and gave 1, but made no file.
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

} // namespace
