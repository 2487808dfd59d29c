// Helpers of the drawing tests and benchmarks: shader programs made from the embedded test
// shaders, quads in pixel coordinates, and a watchdog that fails a run which would otherwise hang.
#pragma once

#include "TestShaders.h"
#include "renderer_vulkan/RendererImplementationVulkan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vqtest {

// Ends the process with a message when not disarmed in time: a GPU wait that never returns
// fails the test run instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(int seconds, const char* what) : what_(what) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(lock_);
            if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return disarmed_; })) {
                fprintf(stderr, "Watchdog: '%s' did not finish in %d s.\n", what_, seconds);
                fflush(stderr);
                _exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            disarmed_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    const char* what_;
    std::mutex lock_;
    std::condition_variable done_;
    bool disarmed_ = false;
    std::thread thread_;
};

// One vertex of the test shaders: position, colour 0xAARRGGBB, texture coordinate.
struct TestVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// A shader record with its program, built from two embedded SPIR-V arrays.
struct TestProgram {
    vq_shader_t shader = {};
    char name[32] = "test";

    // `textures` texture declarations (the last `compare_from` on carry the compare flag),
    // `outputs` pixel outputs, and constant blocks of the given sizes (0 none).
    bool Create(RendererImplementationVulkan* renderer, const uint32_t* vertex, size_t vertex_bytes,
                const uint32_t* pixel, size_t pixel_bytes, uint32_t textures = 0, uint32_t outputs = 1,
                uint32_t vertex_constants = 0, uint32_t pixel_constants = 0, int compare_from = -1) {
        shader.name = name;
        ShaderTool::ShaderDescription description;
        const int32_t semantics[3] = {ShaderTool::VERTEX_POSITION, ShaderTool::VERTEX_COLOR,
                                      ShaderTool::VERTEX_TEXTURE_COORDINATE_0};
        for (int32_t semantic : semantics) {
            ShaderTool::VertexInputEntry input;
            input.semantic = semantic;
            description.vertexInputs.Add(input);
        }
        for (uint32_t i = 0; i < outputs; i++) description.pixelOutputs.Add(nString("color"));
        for (uint32_t i = 0; i < textures; i++) {
            ShaderTool::TextureEntry texture;
            texture.addressU = texture.addressV = texture.addressW = 1;
            texture.filterMag = texture.filterMin = texture.filterMip = 1;
            texture.compare = compare_from >= 0 && static_cast<int>(i) >= compare_from;
            description.textures.Add(texture);
        }
        Block(&shader.vertex_constants, vertex_constants);
        Block(&shader.pixel_constants, pixel_constants);
        ShaderTool::ShaderCodeSet code;
        if (vertex) ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_VERTEX], vertex, int32_t(vertex_bytes));
        if (pixel) ShaderTool::AppendCodeBytes(&code.code[ShaderTool::STAGE_PIXEL], pixel, int32_t(pixel_bytes));
        return renderer->CreateShaderProgram(&shader, &description, &code);
    }
    // Sets a constant block's bytes the way the front end does: the clean flag drops.
    void SetVertexConstants(const float* values, size_t bytes) {
        memcpy(shader.vertex_constants.values, values, bytes);
        shader.flags &= ~VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    }
    void SetPixelConstants(const float* values, size_t bytes) {
        memcpy(shader.pixel_constants.values, values, bytes);
        shader.flags &= ~VQ_SHADER_FLAG_CONSTANTS_CLEAN;
    }
    void Destroy(RendererImplementationVulkan* renderer) {
        renderer->DestroyShaderProgram(&shader);
        free(shader.vertex_constants.values);
        free(shader.pixel_constants.values);
        shader.vertex_constants = {};
        shader.pixel_constants = {};
    }

private:
    static void Block(ShaderTool::ConstantBlock* block, uint32_t bytes) {
        if (bytes == 0) return;
        block->values = static_cast<uint8_t*>(calloc(1, bytes));
        block->totalSize = static_cast<int32_t>(bytes);
    }
};

#define VQ_TEST_PROGRAM(vertex, pixel) vertex, sizeof(vertex), pixel, sizeof(pixel)

// Pixel rectangle (x, y, w, h) of a width x height back buffer in the test shaders' clip space
// (y up, negated by the vertex stage).
inline void QuadVertices(TestVertex* out, float x, float y, float w, float h, uint32_t color, uint32_t width,
                         uint32_t height, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    float left = x / width * 2 - 1, right = (x + w) / width * 2 - 1;
    float top = 1 - y / height * 2, bottom = 1 - (y + h) / height * 2;
    out[0] = {left, top, 0, color, u0, v0};
    out[1] = {right, top, 0, color, u1, v0};
    out[2] = {right, bottom, 0, color, u1, v1};
    out[3] = {left, bottom, 0, color, u0, v1};
}

// Index buffer contents for `quads` quads (two triangles each).
inline std::vector<uint16_t> QuadIndices(uint32_t quads) {
    std::vector<uint16_t> indices;
    for (uint32_t q = 0; q < quads; q++) {
        uint16_t b = static_cast<uint16_t>(q * 4);
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(b + i));
    }
    return indices;
}

// Fills a renderer buffer through a lock.
inline bool FillBuffer(RendererImplementationVulkan* renderer, vq_renderer_buffer_t* buffer, const void* data,
                       size_t bytes) {
    void* p = renderer->LockBuffer(buffer);
    if (!p) return false;
    memcpy(p, data, bytes);
    renderer->UnlockBuffer(buffer);
    return true;
}

// RGBA of pixel (x, y) of a capture.
inline const uint8_t* Pixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
}

}  // namespace vqtest
