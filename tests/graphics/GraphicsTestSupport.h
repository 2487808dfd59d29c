// Test set-up shared by the front-end tests: the engine's main thread, mutexes and console, a
// recording renderer at 640 x 480 with the built-in shaders, the front end started on it and
// one frame begun. Helpers read the console history and make textured bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "graphics/GraphicsTypes.h"

// The console's history lines (as "[TAG] text" for reports).
std::vector<std::string> LogLines();
// Number of history lines that contain `text`.
int CountLog(const std::string& text);
// Empties the history.
void ClearLog();

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the front end on the renderer (the caps may be changed before).
    void StartFrontEnd();
    void StopFrontEnd();
    // Ends the frame's batch (as the frame driver does before EndFrame).
    void CloseBatch();
    // A loaded bitmap of w x h pixels with a texture of the recording renderer.
    vq_bitmap_t* MakeBitmap(int32_t width, int32_t height);
    // Calls that start with `prefix`, in order.
    std::vector<std::string> Calls(const std::string& prefix);
    // Quads drawn since the renderer's calls were cleared (six indices each); closes the batch.
    int QuadsDrawn();

    vqtest::RecordingCaps caps_;
    vqtest::RecordingRenderer* renderer_ = nullptr;
    std::vector<vq_bitmap_t*> bitmaps_;
    bool started_ = false;
};
