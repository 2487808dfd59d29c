/*
 * Builds a fresh UI world for each test and takes it down again. SetUp starts the front end,
 * mounts a temporary folder, installs metrics and templates, then binds a Lua state to the test's
 * set. Make, Set and Run work on that set through the shared script functions.
 */
#include "UITestSupport.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <lua5.1/lua.hpp>

#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "script/LuaManager.h"

void UITest::SetUp() {
    GraphicsTest::SetUp();
    StartFrontEnd();
    char folder[] = "/tmp/vq-ui-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so the array has to be writable and is copied to
    // res_ only afterwards.
    ASSERT_NE(mkdtemp(folder), nullptr);
    res_ = folder;
    VQFileSystem::Initialize(res_.c_str());
    VQI_SetUIMetrics(MakeTestMetrics());
    CreateTestComp(&templates_, nullptr, "Unknown", "DefaultUnknown");
    VQI_SetUITemplates(&templates_);
    L = luaL_newstate();
    luaopen_base(L);
    RegisterTestUIFunctions(L, &templates_);
    LuaManager::SetStateUserData(L, &set_);
}

// The Lua state is detached and closed before the sets are emptied, so no script can reach removed
// components.
void UITest::TearDown() {
    LuaManager::SetStateUserData(L, nullptr);
    lua_close(L);
    set_.Clear();
    templates_.Clear();
    VQI_SetUITemplates(nullptr);
    VQI_ResetUIMetrics();
    VQFileSystem::Shutdown();
    std::string remove = "rm -rf '" + res_ + "'";
    if (system(remove.c_str()) != 0) ADD_FAILURE() << remove;
    GraphicsTest::TearDown();
}

UIComp* UITest::Make(const char* name, const char* type) { return CreateTestComp(&set_, &templates_, type, name); }

bool UITest::Run(const std::string& text) {
    if (luaL_dostring(L, text.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool UITest::Set(UIComp* component, const std::string& text) {
    set_.current_component = component;
    bool ok = Run(text);
    // Clearing the current component makes later Run calls fall back to the last component made.
    set_.current_component = nullptr;
    return ok;
}

std::string UITest::Write(UIComp* component) {
    vq_file_t* file = VQ_FileSystem_OpenFile("mem://layout.lua", "w");
    EXPECT_NE(file, nullptr);
    if (!file) return "";
    component->WriteScript(file);
    VQ_FileSystem_CloseFile(file);
    return ReadVirtualFile("mem://layout.lua");
}
