// Test set-up of the HUD's parts: the front end started on the recording renderer.
#pragma once

#include "GraphicsTestSupport.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "screens/GameHUD.h"

class HudTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartFrontEnd();
    }
};

// The same with the data folder mounted and the HUD's fonts, bitmaps and sounds loaded.
class HudDataTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        VQFileSystem::Initialize(VQ_TEST_DATA_BASE);
        VQ_FileSystem_AddSearchPath("res://", 0);
        GameHUD::LoadResources();
    }
};
