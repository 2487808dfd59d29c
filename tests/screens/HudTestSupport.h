// Test set-up of the HUD's parts: the front end started on the recording renderer.
#pragma once

#include <string.h>

#include "GraphicsTestSupport.h"
#include "core/vq_api.h"
#include "graphics/GraphicsService.h"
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

// The engine's service table with the graphics front end in it, for the shared bars and beams
// that draw through it; the table in place before comes back when this ends.
class HudServiceTable {
public:
    explicit HudServiceTable(bool rgba) {
        saved_api_ = vq;
        if (!vq) {
            memset(&api_, 0, sizeof api_);
            vq = &api_;
        }
        saved_graphics_ = vq->graphics;
        VQ_Graphics_FillTable(&graphics_, rgba);
        vq->graphics = &graphics_;
    }
    ~HudServiceTable() {
        vq->graphics = saved_graphics_;
        vq = saved_api_;
    }
    HudServiceTable(const HudServiceTable&) = delete;
    HudServiceTable& operator=(const HudServiceTable&) = delete;

private:
    vq_api_t api_;
    vq_api_t* saved_api_ = nullptr;
    vq_graphics_api_t graphics_;
    vq_graphics_api_t* saved_graphics_ = nullptr;
};
