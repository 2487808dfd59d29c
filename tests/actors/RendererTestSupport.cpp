/*
 * Runs renderers against recorders, so that a test can read back what they drew. SetUp builds the
 * stage, then fills the graphics table with lambdas that capture nothing and find the running
 * fixture through s_world. Immediate draws, frame choices, loads and rings land in the fixture's
 * vectors, while quads queued in the stage's batches stay there until Quads collects them.
 * TearDown frees the states before the base world goes, and drops the recorder and s_world last.
 */
#include "RendererTestSupport.h"

#include "actors/ActorRenderer.h"
#include "actors/WeaponType.h"
#include "render/StageRenderLists.h"
#include "stage/Stage.h"

namespace {
RendererWorld* s_world = nullptr;

std::map<std::string, std::unique_ptr<vq_bitmap_t>>& Bitmaps() {
    static std::map<std::string, std::unique_ptr<vq_bitmap_t>> bitmaps;
    return bitmaps;
}

void SetSize(vq_bitmap_t* b) {
    b->width = b->pixel_width = 64;
    b->height = b->pixel_height = 32;
}
}  // namespace

void RendererWorld::SetUp() {
    ActorWorld::SetUp();
    ASSERT_TRUE(stage->Init(20, 20, 60));
    graphics.reset(new RecordingGraphics());
    s_world = this;
    // The bitmap records outlive a test, so a size that an earlier test changed has to be put back
    // before the next one draws.
    for (auto& b : Bitmaps()) SetSize(b.second.get());
    vq_graphics_api_t* t = graphics->Table();
    t->LoadBitmap = [](const char* name, int32_t mode) -> vq_bitmap_t* {
        s_world->loaded.push_back(name);
        return s_world->Bitmap(name);
    };
    t->GetBitmap = [](const char* name) -> vq_bitmap_t* { return s_world->Bitmap(name ? name : ""); };
    t->SetColor = [](const float* r, const float* g, const float* b) {
        s_world->colour[0] = *r, s_world->colour[1] = *g, s_world->colour[2] = *b;
    };
    t->SetBitmapFrame = [](vq_bitmap_t* b, int32_t frame) -> vq_bitmap_t* {
        s_world->frames.push_back({b, frame});
        return b;
    };
    t->GetFont = [](const char*) -> vq_font_t* { return nullptr; };
    t->DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
        RecordingGraphics& g = *s_world->graphics;
        // Alpha, depth and blend are copied at the moment of the draw, so a later state change
        // leaves earlier entries as they were.
        DrawnBitmap d = {b, *x, *y, *a, *s, g.alpha, g.depth, g.blend, {}};
        for (int k = 0; k < 3; ++k) d.colour[k] = s_world->colour[k];
        s_world->drawn.push_back(d);
        g.calls.push_back("DrawBitmapRS");
    };
    g_game_hud = this;
    for (int i = 0; i < 5; ++i) stage->bitmap_batches[i].Clear();
}

void RendererWorld::TearDown() {
    for (auto& held : states_) {
        // The actor is written to here, so one that was given a state must still exist at
        // tear-down. Clearing the pointer first keeps the base teardown from meeting a freed
        // state.
        held.first->aiState = nullptr;
        delete held.second;
    }
    states_.clear();
    g_game_hud = nullptr;
    ActorWorld::TearDown();
    // Weapon pickups look their weapon types up by name, which caches them.
    WeaponType::DeleteAll();
    graphics.reset();
    s_world = nullptr;
}

void RendererWorld::DrawRing(const float c[4], int kind, float x, float y, float z, float radius) {
    rings.push_back({{c[0], c[1], c[2], c[3]}, kind, x, y, z, radius});
}

ActorType* RendererWorld::Type(const std::string& file, const std::string& parameters, const std::string& custom) {
    std::string text = ActorFile("ai=\"Null\" friend_group=\"ENVIRONMENT\" hit_points=\"10\" " + parameters);
    // Replacing zero characters inserts the node before the closing tag. If ActorFile stopped
    // writing that exact text, find would give npos and replace would throw.
    if (!custom.empty()) text.replace(text.find("  </array>"), 0, "    <node id=\"CUSTOM_DATA\" " + custom + " />\n");
    Write(file, text);
    return ActorType::Get(file.c_str(), 1);
}

Actor* RendererWorld::Spawn(ActorType* type, float x, float y, float z) {
    float at[3] = {x, y, z};
    Actor* actor = stage->CreateActor(type, at, 1, 0.0f);
    if (actor) actor->lifeState = 1;
    return actor;
}

vq_bitmap_t* RendererWorld::Bitmap(const std::string& name) {
    std::unique_ptr<vq_bitmap_t>& b = Bitmaps()[name];
    if (!b) {
        b.reset(new vq_bitmap_t());
        SetSize(b.get());
    }
    return b.get();
}

std::vector<BitmapBatchQuad> RendererWorld::Quads(int batch) const {
    std::vector<BitmapBatchQuad> out;
    const BitmapBatch& b = stage->bitmap_batches[batch];
    // Quads come out by blend mode, then bucket, then position in the bucket, which need not be
    // the order they were queued in.
    for (int mode = 0; mode < BitmapBatch::BLEND_MODE_COUNT; ++mode) {
        for (int i = 0; i < b.GetBucketCount(mode); ++i) {
            const BitmapBatch::Bucket* bucket = b.GetBucket(mode, i);
            for (int k = 0; k < bucket->quads.Count(); ++k) out.push_back(bucket->quads[k]);
        }
    }
    return out;
}

int RendererWorld::QueuedQuads(int batch) const { return (int)Quads(batch).size(); }

// The loaded names and the last colour set are kept, so a test that needs them fresh must reset
// them itself.
void RendererWorld::ClearDrawn() {
    drawn.clear();
    rings.clear();
    frames.clear();
    graphics->calls.clear();
    for (int i = 0; i < 5; ++i) stage->bitmap_batches[i].Clear();
}
