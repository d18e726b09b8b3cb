// A headless program started as start-up starts it, in the object editor
// with its current object, where scripts run as the Scripts menu runs them
// (queued runs that pump the window messages between statements).
#pragma once

#include "app/EditMode.h"
#include "app/ShellFixture.h"
#include "foundation/CommandIds.h"
#include "foundation/Trace.h"
#include "model/Object.h"
#include "model/Project.h"
#include "script/ScriptObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

class ModelBindingShell : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        configFolder = MakeTempFolder();
        setenv("KESTRIX_CONFIG_DIR", configFolder.c_str(), 1);
        plat::ResetWindows();
        char name[] = "kestrix";
        char* argv[] = {name};
        SplitCommandLine(1, argv);
        ASSERT_TRUE(RegisterWindowClasses() && InitInstance(1));
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        ASSERT_NE(CurrentProject, nullptr);
        project = CurrentProject;
        object = dynamic_cast<Object*>(project->currentObject);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(project->editedScreen, object);
        savedFlags = TraceFlags;
        TraceFlags = TRACE_CONSOLE;
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        TraceFlags = savedFlags;
        runs.clear();
        if (theFrame) ExitInstance();
        while (CurrentProject) CloseProject(CurrentProject);
        ShellTest::TearDown();
    }
    std::string Console()
    {
        std::string text = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return text;
    }
    // The run's strings are released when it ends: scripts compare their
    // texts themselves and leave the answer in an int.
    // Compiles the text as a menu command script and runs it as the main
    // loop does; true when both went without errors.
    bool RunMenuScript(ScriptObject& script, const std::string& text)
    {
        Console();
        const std::string directive = script.kind == SCRIPT_PLAIN ? "#command (\"object\");\n" : "";
        if (!script.CompileString((directive + text).c_str())) return false;
        return script.RunQueued();
    }
    // A new script object for each run: a second compile into one object
    // would meet the first one's variables.
    ScriptObject& Fresh() { return runs.emplace_back(); }
    static int32_t IntVar(ScriptObject& s, const char* name)
    {
        SCSymbol* v = s.FindVariable(name);
        return v ? static_cast<int32_t>(v->value[0]) : -999;
    }
    static float FloatVar(ScriptObject& s, const char* name)
    {
        SCSymbol* v = s.FindVariable(name);
        float f = -999.0f;
        if (v) std::memcpy(&f, v->value, sizeof f);
        return f;
    }

    std::string configFolder;
    int32_t savedFlags = 0;
    Project* project = nullptr;
    Object* object = nullptr;
    std::deque<ScriptObject> runs;
};
