// Object > Properties (3003) and Attributes (3004) in the object editor: the
// object's dialogs, their answers applied to the project.
#include "app/ShellFixture.h"

#include "app/AppState.h"
#include "app/FilePaths.h"
#include "app/WinEvent.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "dialogs/DialogLauncher.h"
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/Attribute.h"
#include "foundation/CommandIds.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/headless/HeadlessBackend.h"
#include "edit/base/ViewPane.h"
#include "model/UndoList.h"
#include "projectfile/ProjectFile.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class ObjectProperties : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetDialogResponder(nullptr);
        // The views redraw after an import into a recording drawer.
        theDrawers.openGLDrawing = true;
        theDrawers.screenDrawer = &screen;
        Build(1000, 800);
        theFrame->SetEditMode(EDIT_OBJECT, true);
        editor = static_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ASSERT_NE(editor, nullptr);
        keptProject = CurrentProject;
        CurrentProject = &project;
        editor->project = &project;
        other = project.NewObject();
        edited = project.NewObject();
        ASSERT_TRUE(other && edited);
        editor->SetObject(edited);
        project.modified = false;
    }
    void TearDown() override
    {
        editor->SetObject(nullptr);
        editor->project = nullptr;
        CurrentProject = keptProject;
        ShellTest::TearDown();
    }
    int32_t Send(int32_t id)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        return editor->HandleCommand(&event, editor->GetViewPane(0));
    }
    int ObjectCount() const
    {
        int n = 0;
        for (NamedItem* item = project.objects.first; item; item = item->next) n++;
        return n;
    }
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }

    RecordingDrawer screen;
    Project project;
    Project* keptProject = nullptr;
    Edit3D* editor = nullptr;
    Object* other = nullptr;
    Object* edited = nullptr;
};

// The dialog shows the edited object's name; a name another object holds is
// refused and the dialog stays; a free one renames the object in the project
// and flags the project modified. Cancel changes nothing.
TEST_F(ObjectProperties, PropertiesRenamesTheEditedObject)
{
    const std::string before = edited->GetName();
    std::string shown;
    Script({DialogAction::Run([&](plat::Dialog& d) { shown = d.GetText(1133); }),
            DialogAction::TypeText(1133, other->GetName()), DialogAction::PressButton(1),
            DialogAction::TypeText(1133, "wheel"), DialogAction::PressButton(1)});
    EXPECT_EQ(Send(CMD_OBJECT_PROPERTIES), 1);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    ASSERT_FALSE(plat::Headless().shownDialogs.empty());
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Object Editor");
    EXPECT_EQ(shown, before);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Object name already taken");
    EXPECT_STREQ(edited->GetName(), "wheel");
    EXPECT_EQ(project.objects.Find("wheel"), edited);
    EXPECT_EQ(project.objects.Find(before.c_str()), nullptr);
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(editor->object, edited);

    project.modified = false;
    Script({DialogAction::TypeText(1133, "tyre"), DialogAction::PressButton(2)});
    EXPECT_EQ(Send(CMD_OBJECT_PROPERTIES), 1);
    EXPECT_STREQ(edited->GetName(), "wheel");
    EXPECT_FALSE(project.modified);
}

// Attributes ... edits the edited object's user attributes ("Object" and its
// name above the list); OK marks the project changed, Cancel leaves both.
TEST_F(ObjectProperties, AttributesEditsTheObjectsUserAttributes)
{
    std::string caption;
    Script({DialogAction::Run([&](plat::Dialog& d) { caption = d.GetText(1079); }), DialogAction::PressButton(1088),
            DialogAction::TypeText(1000, "speed"), DialogAction::PressButton(1), DialogAction::TypeText(1000, "2.5"),
            DialogAction::PressButton(1)});
    EXPECT_EQ(Send(CMD_OBJECT_ATTRIBUTES), 1);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    EXPECT_NE(caption.find(edited->GetName()), std::string::npos) << caption;
    const Attribute* speed = edited->attributes.FindAttribute("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->type, ATTR_FLOAT);
    EXPECT_FLOAT_EQ(speed->floatValue, 2.5f);
    EXPECT_TRUE(project.modified);

    project.modified = false;
    Script({DialogAction::TypeText(1000, "9"), DialogAction::PressButton(2)});
    EXPECT_EQ(Send(CMD_OBJECT_ATTRIBUTES), 1);
    EXPECT_FLOAT_EQ(edited->attributes.FindAttribute("speed")->floatValue, 2.5f);
    EXPECT_FALSE(project.modified);
}

} // namespace

namespace {

// Two export plug-ins; the second writes one line naming the object.
class ExportPlugIns : public ScriptEditService {
public:
    int32_t ExportPlugInCount() override { return 2; }
    PlugIn ExportPlugIn(int32_t index) override
    {
        PlugIn entry;
        entry.name = index == 0 ? "Points" : "A plug-in whose name runs past forty-eight characters";
        entry.extension = index == 0 ? ".pts" : ".txt";
        return entry;
    }
    bool RunExportPlugIn(int32_t index, const char* outputPath) override
    {
        ran.push_back(index);
        if (fail) return false;
        std::FILE* f = std::fopen(outputPath, "w");
        if (!f) return false;
        std::fputs("exported\n", f);
        std::fclose(f);
        return true;
    }
    std::vector<int32_t> ran;
    bool fail = false;
};

} // namespace

// Object > Export offers each export plug-in in the save picker, starting in
// the import folder; the chosen one writes the file and its folder becomes
// the import folder; a failure says so and keeps the folder.
TEST_F(ObjectProperties, ExportRunsTheChosenExportPlugIn)
{
    ExportPlugIns plugIns;
    SetScriptEditService(&plugIns);
    const std::string folder = MakeTempFolder();
    const std::string before = GetImportDirectory();
    plat::Headless().QueuePick(folder + "/robot.txt", 9);
    EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
    ASSERT_FALSE(plat::Headless().shownPickers.empty());
    const auto& picker = plat::Headless().shownPickers.back();
    // The built-in formats first, two STL entries of one extension among them.
    EXPECT_EQ(picker.filter.rfind("3D Studio (*.3ds)|*.3ds|Wavefront (*.obj)|*.obj|Vertex (*.vtx)|*.vtx|"
                                  "C source file (*.c)|*.c|Kestrix (*.vqm)|*.vqm|STL (ASCII) (*.stl)|*.stl|"
                                  "STL (Binary) (*.stl)|*.stl|Points:plug-in",
                                  0),
              0u)
        << picker.filter;
    EXPECT_NE(picker.filter.find("Points:plug-in"), std::string::npos) << picker.filter;
    EXPECT_NE(picker.filter.find("A plug-in whose name runs past forty-eight chara:plug-in"), std::string::npos)
        << picker.filter;
    EXPECT_NE(picker.filter.find("*.pts"), std::string::npos);
    EXPECT_EQ(picker.initialFolder, before);
    EXPECT_EQ(plugIns.ran, std::vector<int32_t>{1});
    EXPECT_TRUE(std::filesystem::exists(folder + "/robot.txt"));
    EXPECT_EQ(GetImportDirectory().rfind(folder, 0), 0u) << GetImportDirectory();
    EXPECT_TRUE(Boxes().empty());

    plugIns.fail = true;
    plat::Headless().QueuePick(folder + "/robot.pts", 8);
    SetImportDirectory(before.c_str());
    EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
    EXPECT_EQ(plugIns.ran, (std::vector<int32_t>{1, 0}));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Error writing file...");
    EXPECT_EQ(GetImportDirectory(), before);
    SetScriptEditService(nullptr);
}

// The views' redraws a command asked for.
class ImportViewRedraws : public RefreshTarget {
public:
    void Views() override { views++; }
    int views = 0;
};

// Object > Export's first type writes a 3D Studio file of the object, and
// Object > Import reads one back: its object joins the project under a free
// name, is edited, and the views are drawn again to show it.
TEST_F(ObjectProperties, ThreeDStudioFilesGoOutAndComeBack)
{
    auto* cube = new CubeCom();
    cube->SetName("cube");
    edited->AddComponent(cube);
    const std::string folder = MakeTempFolder();
    plat::Headless().QueuePick(folder + "/crate.3ds", 1);
    EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_TRUE(std::filesystem::exists(folder + "/crate.3ds"));

    ImportViewRedraws redraws;
    editor->refreshTarget = &redraws;
    plat::Headless().QueuePick(folder + "/crate.3ds");
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    editor->refreshTarget = nullptr;
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(editor->object, nullptr);
    EXPECT_STREQ(editor->object->GetName(), "crate");
    EXPECT_EQ(project.currentObject, editor->object);
    EXPECT_TRUE(project.modified);
    EXPECT_EQ(redraws.views, 1) << "the views still showed the object edited before";

    // A file that does not read changes nothing.
    std::FILE* f = std::fopen((folder + "/junk.3ds").c_str(), "wb");
    std::fputs("junk", f);
    std::fclose(f);
    plat::Headless().QueuePick(folder + "/junk.3ds");
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Error reading file");
    EXPECT_STREQ(editor->object->GetName(), "crate");
}

// Object > Export writes the object as Wavefront, text STL and binary STL
// (types 2 to 4), and Object > Import reads each back with the cube's faces.
// A name typed with ".obj" while the picker still shows 3D Studio (type 1)
// is written as Wavefront.
TEST_F(ObjectProperties, WavefrontAndSTLFilesGoOutAndComeBack)
{
    auto* cube = new CubeCom();
    cube->SetName("cube");
    edited->AddComponent(cube);
    const std::string folder = MakeTempFolder();
    const struct {
        const char* file;
        int type;
        int faces;
    } cases[] = {{"/box.obj", 2, 6}, {"/text.stl", 6, 12}, {"/binary.stl", 7, 12}, {"/typed.obj", 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        editor->SetObject(edited);
        plat::Headless().QueuePick(folder + c.file, c.type);
        EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
        EXPECT_TRUE(Boxes().empty());
        ASSERT_TRUE(std::filesystem::exists(folder + c.file));
        plat::Headless().QueuePick(folder + c.file);
        EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
        EXPECT_TRUE(Boxes().empty());
        ASSERT_NE(editor->object, nullptr);
        ASSERT_NE(editor->object, edited);
        ComRec* read = static_cast<Object*>(editor->object)->FirstComponent();
        ASSERT_NE(read, nullptr);
        ASSERT_NE(read->RebuildIfNeeded(), nullptr);
        EXPECT_EQ(read->RebuildIfNeeded()->faceCount, c.faces);
    }
}

// Object > New makes "objectNN", edits it and asks the frame for its
// properties dialog.
TEST_F(ObjectProperties, NewEditsAFreshObject)
{
    const int before = ObjectCount();
    EXPECT_EQ(Send(CMD_OBJECT_NEW), 1);
    EXPECT_EQ(ObjectCount(), before + 1);
    ASSERT_NE(editor->object, nullptr);
    EXPECT_NE(editor->object, edited);
    EXPECT_NE(editor->object, other);
    EXPECT_EQ(std::string(editor->object->GetName()).rfind("object", 0), 0u) << editor->object->GetName();
    EXPECT_TRUE(project.modified);
}

// Object > Delete asks with the reference count (the short question without
// references); Cancel keeps the object. After it no scene element shows the
// object, and the last object gives way to a new one.
TEST_F(ObjectProperties, DeleteAsksAndLeavesNoReferenceDangling)
{
    auto* scene = new Scene(&project, "scene");
    ASSERT_TRUE(project.AddScene(scene));
    EObject* element = scene->AddObjectElement(edited);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->object, edited);

    Answer(2);  // Cancel
    EXPECT_EQ(Send(CMD_OBJECT_DELETE), 1);
    ASSERT_FALSE(Boxes().empty());
    const std::string name = edited->GetName();
    EXPECT_EQ(Boxes().back().text, "There are 1 references to this Object.\n\nAre you sure you want to delete:\n\n\"" +
                                       name + "\"");
    EXPECT_EQ(editor->object, edited);

    Answer(1);  // OK
    EXPECT_EQ(Send(CMD_OBJECT_DELETE), 1);
    EXPECT_EQ(project.objects.Find(name.c_str()), nullptr);
    ASSERT_NE(editor->object, nullptr);

    // The other object, without references: the shorter question.
    editor->SetObject(other);
    const std::string otherName = other->GetName();
    Answer(1);
    EXPECT_EQ(Send(CMD_OBJECT_DELETE), 1);
    const std::string question = "Are you sure you want to delete:\n\n\"" + otherName + "\"";
    EXPECT_TRUE(std::any_of(Boxes().begin(), Boxes().end(), [&](const auto& b) { return b.text == question; }));
    // That was the last: the editor is left on a new, untouched object.
    ASSERT_NE(editor->object, nullptr);
    EXPECT_EQ(ObjectCount(), 1);
    EXPECT_TRUE(static_cast<Object*>(editor->object)->untouched);
}

// Object > Export's Vertex, C source and Kestrix types (3 to 5) write their
// files, and the next export offers the type chosen last; the project file
// comes back through Object > Import as the object.
TEST_F(ObjectProperties, VertexCSourceAndProjectFilesGoOut)
{
    auto* cube = new CubeCom();
    cube->SetName("cube");
    edited->AddComponent(cube);
    const std::string name = edited->GetName();
    const std::string folder = MakeTempFolder();
    const struct {
        const char* file;
        int type;
        const char* holds;
    } cases[] = {{"/box.vtx", 3, "\n.Faceset 1\n// cube\n// 24 vertices\n.Vertex\n"},
                 {"/box.c", 4, "#include \"KestrixExport.h\"\n\n// cube\nstatic float cube_coords[] = {\n"},
                 {"/box.vqm", 5, "\"cube\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        plat::Headless().QueuePick(folder + c.file, c.type);
        EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
        EXPECT_TRUE(Boxes().empty());
        std::ifstream in(folder + c.file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.holds), std::string::npos) << text;
    }
    // The next export offers the type chosen last.
    plat::Headless().QueuePick("");
    EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
    EXPECT_EQ(plat::Headless().shownPickers.back().filterIndex, 5);
    // The project file holds the one object: it replaces the edited one
    // when the user says so.
    ASSERT_TRUE(project.RemoveObject(other));
    delete other;
    other = nullptr;
    Answer(plat::IDYES);
    plat::Headless().QueuePick(folder + "/box.vqm");
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text.rfind("Replace existing Object with an imported one with same name?", 0), 0u)
        << Boxes()[0].text;
    EXPECT_EQ(ObjectCount(), 1);
    ASSERT_NE(editor->object, nullptr);
    EXPECT_NE(editor->object, edited);
    EXPECT_EQ(editor->object->GetName(), name);
    EXPECT_EQ(static_cast<Object*>(editor->object)->FirstComponent()->kind, SHAPE_CUBE);
    edited = nullptr;
}

namespace {

// A project file of two objects, "wheel" and "seat" (each one cube), named
// name in the folder.
std::string WriteTwoObjects(const std::string& folder, const std::string& name)
{
    Project* source = NewProject("parts");
    for (const char* objectName : {"wheel", "seat"}) {
        auto* made = new Object(objectName);
        auto* cube = new CubeCom();
        cube->SetName(objectName);
        made->AddComponent(cube);
        source->AddObject(made);
    }
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteProjectFile(source, path.c_str(), true));
    CloseProject(source);
    return path;
}

} // namespace

// A project file of two objects: No to "approve each one" adds both without
// another word, the first edited with its components selected and the views
// framed on it; the empty
// object edited before gives way. Read again,
// Yes to approving each: the first is refused; the second's name is taken:
// Yes replaces the existing object and clears the edited object's undo
// history. A third
// read: No to replacing, then the object dialog gives a new name; Cancel
// there drops the object.
TEST_F(ObjectProperties, ImportedProjectObjectsMergeAsTheUserAnswers)
{
    const std::string path = WriteTwoObjects(MakeTempFolder(), "parts.vqm");
    const std::string emptyName = edited->GetName();
    const int before = ObjectCount();
    ViewPane* pane = editor->GetViewPane(0);
    ASSERT_NE(pane, nullptr);
    pane->view.size = 5000.0f;
    Answer(plat::IDNO);
    plat::Headless().QueuePick(path);
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    EXPECT_LT(pane->view.size, 100.0f);  // the views framed on the first one
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "This file contains several Objects.\nDo you want to approve the addition of each one?");
    // The edited object, new and never changed, gave way.
    EXPECT_EQ(project.objects.Find(emptyName.c_str()), nullptr);
    edited = nullptr;
    EXPECT_EQ(ObjectCount(), before + 1);
    auto* wheel = static_cast<Object*>(project.objects.Find("wheel"));
    auto* seat = static_cast<Object*>(project.objects.Find("seat"));
    ASSERT_TRUE(wheel && seat);
    EXPECT_EQ(editor->object, wheel);
    EXPECT_TRUE(wheel->FirstComponent()->selected);
    EXPECT_TRUE(project.modified);

    // Something to undo on the edited object.
    editor->SetObject(wheel);
    UndoList* history = editor->GetUndoList();
    ASSERT_NE(history, nullptr);
    history->Begin("step");
    history->Add(std::make_unique<UndoObj>());
    ASSERT_TRUE(history->End());
    ASSERT_NE(history->current, history->head);

    plat::Headless().shownBoxes.clear();
    for (int answer : {plat::IDYES, plat::IDNO, plat::IDYES, plat::IDYES}) Answer(answer);
    plat::Headless().QueuePick(path);
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[1].text.rfind("Do you want to add the Object:", 0), 0u) << Boxes()[1].text;
    EXPECT_NE(Boxes()[1].text.find("wheel"), std::string::npos);
    EXPECT_NE(Boxes()[2].text.find("seat"), std::string::npos);
    EXPECT_EQ(Boxes()[3].text.rfind("Replace existing Object", 0), 0u) << Boxes()[3].text;
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_EQ(project.objects.Find("wheel"), wheel);
    auto* newSeat = static_cast<Object*>(project.objects.Find("seat"));
    ASSERT_NE(newSeat, nullptr);
    EXPECT_NE(newSeat, seat);
    EXPECT_EQ(editor->object, newSeat);
    editor->SetObject(wheel);
    history = editor->GetUndoList();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->current, history->head);

    // No to replacing: the first gets a new name in the object dialog, the
    // second's dialog is cancelled.
    plat::Headless().shownBoxes.clear();
    for (int answer : {plat::IDNO, plat::IDNO, plat::IDNO}) Answer(answer);
    Script({DialogAction::TypeText(1133, "spare wheel"), DialogAction::PressButton(1), DialogAction::PressButton(2)});
    plat::Headless().QueuePick(path);
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_EQ(ObjectCount(), before + 2);
    ASSERT_NE(project.objects.Find("spare wheel"), nullptr);
    EXPECT_EQ(project.objects.Find("seat"), newSeat);
    EXPECT_EQ(editor->object, project.objects.Find("spare wheel"));
}

// A file without objects says so; one that does not read says that.
TEST_F(ObjectProperties, ProjectFilesWithoutObjectsAddNothing)
{
    const std::string folder = MakeTempFolder();
    Project* empty = NewProject("empty");
    ASSERT_TRUE(WriteProjectFile(empty, (folder + "/empty.vqm").c_str(), true));
    CloseProject(empty);
    const int before = ObjectCount();
    plat::Headless().QueuePick(folder + "/empty.vqm");
    EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "This file does not contain any Objects.");
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(editor->object, edited);
}

// Files of other formats into a project whose only object is new and
// untouched (as the one a project starts with): that object gives way, and
// the imported one is edited with all its components selected.
TEST_F(ObjectProperties, AnImportReplacesTheUntouchedStartingObject)
{
    auto* cube = new CubeCom();
    cube->SetName("cube");
    edited->AddComponent(cube);
    const std::string folder = MakeTempFolder();
    const struct {
        const char* file;
        int type;
    } cases[] = {{"/a.3ds", 1}, {"/a.obj", 2}, {"/a.stl", 7}};
    for (const auto& c : cases) {
        plat::Headless().QueuePick(folder + c.file, c.type);
        EXPECT_EQ(Send(CMD_OBJECT_EXPORT), 1);
    }
    ASSERT_TRUE(Boxes().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The project down to one new, untouched object.
        editor->SetObject(nullptr);
        while (auto* gone = static_cast<Object*>(project.objects.first)) {
            project.RemoveObject(gone);
            delete gone;
        }
        Object* start = project.NewObject();
        editor->SetObject(start);
        plat::Headless().QueuePick(folder + c.file);
        EXPECT_EQ(Send(CMD_OBJECT_IMPORT), 1);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(ObjectCount(), 1);
        ASSERT_NE(editor->object, nullptr);
        EXPECT_NE(editor->object, start);
        ComRec* read = static_cast<Object*>(editor->object)->FirstComponent();
        ASSERT_NE(read, nullptr);
        for (; read; read = read->NextComponent()) EXPECT_TRUE(read->selected);
    }
    edited = other = nullptr;
}
