// Test set-up of the metagame's side screens: the shop tests' set-up with the screen manager
// started, and a screen loaded from its shipped layout (copied with its events script into the
// test's data folder).
#pragma once

#include <string.h>

#include <string>

#include "../missions/MissionsTestSupport.h"
#include "../script/LuaTestSupport.h"
#include "ShopTestSupport.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "ui/ScreenManager.h"

class ShippedScreenTest : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        ScreenManager::Init(1280, 720);
    }
    void TearDown() override {
        VQ_SetKeyState(16, 0);
        VQ_SetKeyState(17, 0);
        VQI_SetDeveloperMode(false);
        ScreenManager::PopAllScreens();
        ScreenManager::Data().stack.Clear();
        ScreenManager::FlushPendingDeletes();
        pushed_.clear();
        ShopTest::TearDown();
        ScreenManager::Shutdown();
    }
    // `layout` is "ui/X.lua"; the screen's layout file is pointed at the copy and the screen loaded.
    void LoadShipped(Screen* screen, std::string* layout_file, const char* layout) {
        const std::string events = std::string(layout).substr(0, strlen(layout) - 4) + "-events.lua";
        mtest::CopyShipped(layout);
        mtest::CopyShipped(events);
        *layout_file = folder_ + "/" + layout;
        luatest::LogMark();
        ASSERT_TRUE(Screen::Preload(screen));
        ASSERT_NE(screen->ui_set, nullptr);
        // Every property the layout sets is one its components know.
        for (const std::string& line : luatest::LogSince())
            EXPECT_EQ(line.find("Unknown Property"), std::string::npos) << layout << ": " << line;
    }
    // Off the stack again, as the screen manager's update takes a screen that left.
    void Leave(Screen* screen) {
        Pop(screen);
        pushed_.clear();
    }
};
