#pragma once
// Shared set-up for the particle tests: the started engine base and its log, a constructed stage
// with one ground tile under the origin, a temporary folder searched for effect files, and a
// graphics table that loads 16 x 8 bitmaps, keeps buffers in memory and records what is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "stage/Stage.h"

struct vq_bitmap_t;
struct vq_vertex_t;

struct DrawnQuad {
    std::string bitmap;
    int blend;
    float x[4], y[4], z[4];
    uint32_t colour;
};

struct RecordedGraphics {
    std::vector<std::string> loaded;      // bitmap names in load order
    std::vector<std::string> released;    // bitmaps given back
    std::vector<DrawnQuad> quads;         // DrawBitmapQuad and DrawBitmapRS
    std::vector<uint32_t> indexed_draws;  // index counts of DrawVertexBufferCount
    int vertex_buffers_created = 0;
    std::vector<uint32_t> vertex_buffer_sizes;
    int blend = 0;
};
extern RecordedGraphics g_recorded;

class ParticleFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file under the searched folder (effect names resolve there).
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
    // An effect file of the given arrays (each "<array id=...>...</array>").
    static std::string EffectXml(const std::string& arrays);
    // A loaded fake bitmap.
    vq_bitmap_t* Bitmap(const char* name);
    Stage* stage = nullptr;
    std::string root;    // the searched folder
    std::string folder;  // the temporary folder (res:// is folder + "/res")
};
