// Fake bitmap, font and sound tables for the developer tools: plain arrays of views, registered
// through the same enumerators the graphics front end and the sound system register.
#pragma once

#include "core/ResourceTables.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FakeResourceTables {
    std::vector<vq_bitmap_view_t> bitmaps;
    std::vector<vq_font_view_t> fonts;
    std::vector<vq_sound_view_t> sounds;
    uint64_t buffer_memory = 0;

    // What the tools asked of the tables.
    std::vector<int32_t> reloaded_bitmaps;  // slots
    std::vector<int32_t> reload_cache_modes;
    std::vector<int32_t> refreshed_fonts;
    int sound_reloads = 0;
    // Runs inside each visit of a table ("bitmap", "font", "sound") and inside each reload ("reload").
    std::function<void(const char* what)> on_visit;

    // Adds a named entry; names are kept by the fake.
    vq_bitmap_view_t& AddBitmap(const std::string& name, int32_t width, int32_t height);
    vq_font_view_t& AddFont(const std::string& name, int32_t width, int32_t height);
    vq_sound_view_t& AddSound(const std::string& name, uint32_t bytes);

    // Registers this fake (one at a time); Uninstall registers nothing again.
    void Install();
    static void Uninstall();

private:
    std::vector<std::unique_ptr<std::string>> owned_;
    const char* Keep(const std::string& name);
};
