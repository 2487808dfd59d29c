// Test set-up of the HUD's parts: the front end started on the recording renderer.
#pragma once

#include "GraphicsTestSupport.h"

class HudTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
    }
};
