#pragma once
// A graphics service table that records the calls the stage drawing and presentation helpers
// make, for tests that read the order and arguments of draws without a renderer.
#include <set>
#include <string>
#include <vector>

#include "core/vq_api.h"
#include "graphics/GraphicsTypes.h"

struct RecordedQuad {
    vq_bitmap_t* bitmap;
    vq_vertex_t vertices[4];
};

class RecordingGraphics {
public:
    RecordingGraphics();
    ~RecordingGraphics();
    // Calls whose text starts with the prefix.
    int Count(const std::string& prefix) const;
    // The recording table itself, for tests that record more operations.
    vq_graphics_api_t* Table() { return &table_; }
    // GetBitmap and LoadBitmap answer, per name, a picture that lives for the whole run instead of
    // `bitmap`: for tests whose loads fill caches that outlive them (the particle library keeps its
    // effects, with their pictures, for the run).
    void AnswerLastingPictures();
    std::vector<std::string> calls;
    std::vector<RecordedQuad> quads;
    std::vector<vq_bitmap_t*> created;
    uint32_t maximum_texture_size = 16384;
    vq_bitmap_t bitmap = {};  // what GetBitmap answers; 64 x 32
    float depth = 0.0f;
    float alpha = 1.0f;
    int32_t blend = 1;
    float text_width = 40.0f;
    bool read_back_works = true;
    bool create_works = true;    // CreateBitmap answers null when off
    std::vector<uint8_t> saved;  // pixels SaveBitmap was given
    std::vector<uint8_t*> pixel_buffers;
    int live_buffers = 0;  // vertex and index buffers made and not yet freed
    std::set<vq_vertex_buffer_t*> vertex_buffers;
    std::set<vq_index_buffer_t*> index_buffers;
    std::vector<vq_vertex_t> last_vertices;         // of the last vertex buffer unlocked
    int render_bool[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // colour writes on

private:
    vq_graphics_api_t table_ = {};
    vq_api_t api_ = {};
    vq_api_t* previous_;
};
