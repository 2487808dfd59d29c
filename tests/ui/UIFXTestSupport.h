// Test set-up of the UI effects: the widget test's front end, files and Lua functions, with the UI
// effect library started for each test and emptied after it.
#pragma once

#include "WidgetTestSupport.h"
#include "ui/fx/UIFXLibrary.h"
#include "ui/fx/UIParticlePool.h"

class UIFXTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        UIFXLibrary::Init();
    }
    void TearDown() override {
        UIFXLibrary::Shutdown();
        WidgetTest::TearDown();
    }
};
