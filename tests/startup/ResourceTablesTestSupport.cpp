/*
 * Stands in for the bitmap, font and sound tables with plain arrays that a test fills. Install
 * points g_fake at one instance and registers free functions that reach its arrays through that
 * pointer; reload and refresh calls are only recorded there for the test to check. Uninstall has
 * to come before the instance dies, since the functions use g_fake without a check.
 */
#include "ResourceTablesTestSupport.h"

namespace {

FakeResourceTables* g_fake;

void Visit(const char* what) {
    if (g_fake->on_visit) g_fake->on_visit(what);
}

// The views in runs of at most 1024, as a table with other records would hand over its batches.
template <typename View, typename Visit>
void Runs(const std::vector<View>& views, Visit visit, void* user) {
    // 2500 views arrive as runs of 1024, 1024 and 452; an empty table makes no visit call at all.
    for (size_t first = 0; first < views.size(); first += 1024) {
        size_t count = views.size() - first < 1024 ? views.size() - first : 1024;
        visit(views.data() + first, (int32_t)count, user);
    }
}

void ForEachBitmap(vq_bitmap_visit_fn visit, void* user) {
    Visit("bitmap");
    Runs(g_fake->bitmaps, visit, user);
}

void ForEachFont(vq_font_visit_fn visit, void* user) {
    Visit("font");
    Runs(g_fake->fonts, visit, user);
}

void ForEachSound(vq_sound_visit_fn visit, void* user) {
    Visit("sound");
    Runs(g_fake->sounds, visit, user);
}

void ReloadBitmap(int32_t slot, int32_t cacheMode) {
    Visit("reload");
    g_fake->reloaded_bitmaps.push_back(slot);
    g_fake->reload_cache_modes.push_back(cacheMode);
}

void RefreshFont(int32_t slot) {
    Visit("reload");
    g_fake->refreshed_fonts.push_back(slot);
}

// Only counted: unlike the bitmap and font reloads, this one does not reach on_visit.
void ReloadChangedSounds() { g_fake->sound_reloads++; }

uint64_t GetBufferMemory() { return g_fake->buffer_memory; }

}  // namespace

const char* FakeResourceTables::Keep(const std::string& name) {
    // Each string is its own heap object, so the returned pointer stays valid when owned_ grows
    // and moves its elements.
    owned_.push_back(std::make_unique<std::string>(name));
    return owned_.back()->c_str();
}

vq_bitmap_view_t& FakeResourceTables::AddBitmap(const std::string& name, int32_t width, int32_t height) {
    vq_bitmap_view_t view = {};
    view.slot = (int32_t)bitmaps.size();
    view.name = Keep(name);
    view.reference_count = 1;
    view.width = width;
    view.height = height;
    bitmaps.push_back(view);
    // The reference holds only until the next AddBitmap, which may move the array.
    return bitmaps.back();
}

vq_font_view_t& FakeResourceTables::AddFont(const std::string& name, int32_t width, int32_t height) {
    vq_font_view_t view = {};
    view.slot = (int32_t)fonts.size();
    view.name = Keep(name);
    view.reference_count = 1;
    view.width = width;
    view.height = height;
    fonts.push_back(view);
    return fonts.back();
}

vq_sound_view_t& FakeResourceTables::AddSound(const std::string& name, uint32_t bytes) {
    vq_sound_view_t view = {};
    view.slot = (int32_t)sounds.size();
    view.name = Keep(name);
    view.reference_count = 1;
    view.data_bytes = bytes;
    sounds.push_back(view);
    return sounds.back();
}

void FakeResourceTables::Install() {
    g_fake = this;
    vq_graphics_tables_t graphics = {ForEachBitmap, ForEachFont, ReloadBitmap, RefreshFont, GetBufferMemory};
    vq_sound_tables_t sound = {ForEachSound, ReloadChangedSounds};
    VQI_SetGraphicsTables(&graphics);
    VQI_SetSoundTables(&sound);
}

void FakeResourceTables::Uninstall() {
    // The tables are unregistered first, so g_fake is cleared only after they stop leading to it.
    VQI_SetGraphicsTables(nullptr);
    VQI_SetSoundTables(nullptr);
    g_fake = nullptr;
}
