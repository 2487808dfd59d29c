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
    // Quads drawn since the renderer's calls were cleared (six indices each).
    int QuadsDrawn() {
        CloseBatch();
        int indices = 0;
        for (const std::string& call : Calls("DrawIndexed(")) {
            unsigned vertices = 0, index_buffer = 0, count = 0;
            if (sscanf(call.c_str(), "DrawIndexed(%u,%u,%u", &vertices, &index_buffer, &count) == 3)
                indices += (int)count;
        }
        return indices / 6;
    }
};
