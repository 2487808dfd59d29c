// Test set-up of the HUD's parts: the front end on the recording renderer, with quads counted from
// the renderer's indexed draws.
#pragma once

#include <stdio.h>

#include <string>

#include "GraphicsTestSupport.h"

class HudTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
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
