// A headless program started as start-up starts it, with the object editor
// current: scripts compiled from text run as the Scripts menu runs them, or
// stepped with values placed in their variables first.
#pragma once

#include "app/EditMode.h"
#include "app/ShellFixture.h"
#include "foundation/CommandIds.h"
#include "foundation/Trace.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "model/Project.h"
#include "script/ScriptObject.h"
#include "script/ScriptShapeBindings.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

// Starts the whole program headless for each test, switches it to object edit mode and gives
// scripts a live project to act on. SetUp ends by sending the trace to stderr and opening a
// capture; Console reads it by closing that capture and opening a new one, so one stays open until
// TearDown. RunMenuScript hands the run to RunQueued, while StepMenuScript drives the statements
// itself so that values can be placed before the first one. The Place helpers write a variable's
// raw storage, and Int, Float, Shape and String decode the same storage.
class ObjectEditorScripts : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        configFolder = MakeTempFolder();
        // Set before InitInstance, so that start-up already sees the temporary folder; the last
        // argument replaces a value the environment may hold.
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        plat::ResetWindows();
        // A writable array, because argv takes char* and a string literal would not convert.
        char name[] = "kestrix";
        char* argv[] = {name};
        SplitCommandLine(1, argv);
        ASSERT_TRUE(RegisterWindowClasses() && InitInstance(1));
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        ASSERT_NE(CurrentProject, nullptr);
        ASSERT_NE(CurrentObject(), nullptr);
        savedFlags = TraceFlags;
        TraceFlags = TRACE_CONSOLE;
        // Opened last, so that start-up output stays out of what Console returns.
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // Ends the open capture and drops its text: googletest allows one stderr capture at a
        // time, and the next SetUp opens its own.
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        if (theFrame) ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        ShellTest::TearDown();
    }
    // What the trace console showed since the last call.
    std::string Console()
    {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }
    // Null without a project, without an edited screen, or when that screen is of another kind;
    // the kind check is what permits the static_cast.
    Object* CurrentObject()
    {
        EditableScreen* s = CurrentProject ? CurrentProject->editedScreen : nullptr;
        return s && s->GetScreenKind() == SCREEN_OBJECT ? static_cast<Object*>(s) : nullptr;
    }
    static ComRec* LastComponent(const Object& object)
    {
        ComRec* last = nullptr;
        for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) last = c;
        return last;
    }
    static int CountComponents(const Object& object)
    {
        int n = 0;
        for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) n++;
        return n;
    }
    // Compiles an object command script and runs it as a queued run does;
    // true when both went without errors.
    bool RunMenuScript(ScriptObject& s, const std::string& body)
    {
        Console();
        if (!s.CompileString(("#command (\"object\");\n" + body).c_str())) return false;
        return s.RunQueued();
    }
    // The same, stepped by hand: place puts values into the variables once
    // the run has started.
    bool StepMenuScript(ScriptObject& s, const std::string& body, const std::function<void(ScriptObject&)>& place)
    {
        Console();
        if (!s.CompileString(("#command (\"object\");\n" + body).c_str())) return false;
        if (!s.InitExecution(false)) return false;
        // BindProject takes no argument, so the project is set first. Values are placed after
        // InitExecution and binding, and before the first Step.
        s.project = CurrentProject;
        s.BindProject();
        if (place) place(s);
        while (s.CanStep()) s.Step();
        const bool ok = s.errorCount == 0;
        s.ExitExecution();
        return ok;
    }
    // Copies the whole payload whatever the type; the script must have declared the name, as the
    // lookup is used directly.
    static void PlaceValue(ScriptObject& s, const char* name, const ScriptValue& value)
    {
        std::memcpy(s.FindVariable(name)->value, value.payload, sizeof value.payload);
    }
    static void PlaceShape(ScriptObject& s, const char* name, const ComRec* component)
    {
        ScriptValue v;
        SetShapeValue(&v, component);
        PlaceValue(s, name, v);
    }
    static int32_t Int(ScriptObject& s, const char* name)
    {
        return static_cast<int32_t>(s.FindVariable(name)->value[0]);
    }
    // Copies the bits of slot i; a cast as in Int would convert the stored integer instead.
    static float Float(ScriptObject& s, const char* name, int i = 0)
    {
        float f = 0;
        std::memcpy(&f, &s.FindVariable(name)->value[i], sizeof f);
        return f;
    }
    // A variable's storage holds just the payload, so the type tag is put back before decoding.
    static ComRec* Shape(ScriptObject& s, const char* name)
    {
        ScriptValue v;
        v.type = ST_SHAPE;
        std::memcpy(v.payload, s.FindVariable(name)->value, sizeof v.payload);
        return ShapeOfValue(v);
    }
    static std::string String(ScriptObject& s, const char* name)
    {
        const char* text = static_cast<const char*>(LoadStoredPointer(s.FindVariable(name)->value));
        return text ? text : "";
    }

    std::string configFolder;
    int32_t savedFlags = 0;
};
