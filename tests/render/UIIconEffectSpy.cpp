/*
 * Stands in for the engine's graphics table and clock so that tests can read UI icon drawing as
 * lines of text. The constructor points `vq` at a modified copy and swaps the effect manager's
 * icon and text effects for ones on hand-built shaders; the destructor puts the old pointers back.
 * The table's callbacks capture nothing, so they find the spy through one global pointer and
 * append to its list, which Take hands over and empties. That global means spies must not overlap:
 * a second one would take over the recording, and its end would leave the first without any.
 */
#include "UIIconEffectSpy.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "graphics/GraphicsTypes.h"
#include "render/ShaderEffect.h"
#include "renderer_vulkan/RendererRecords.h"

namespace {
UIIconEffectSpy* g_spy = nullptr;
}  // namespace

// One shader per effect whose pixel constants are a single "time_keys" of four floats.
struct UIIconEffectSpy::Shaders {
    // The shader points into this object's own name, values and entry, so a One must stay where it
    // was built; a copy would still point at the original.
    struct One {
        vq_shader_t shader{};
        ShaderTool::ConstantBlockEntry entry;
        uint8_t values[16] = {};
        std::string name;
        explicit One(const char* file) : name(file) {
            shader.name = const_cast<char*>(name.c_str());
            entry.name = "time_keys";
            entry.value = values;
            entry.size = 16;
            shader.pixel_constants.values = values;
            shader.pixel_constants.entries = &entry;
            shader.pixel_constants.totalSize = 16;
            shader.pixel_constants.count = 1;
        }
    };
    One icon{"shaders/ui-icon.xml"}, text{"shaders/ui-text.xml"};
    ShaderEffectUI* icon_effect = nullptr;
    ShaderEffectUI* text_effect = nullptr;

    // Tells shaders apart by address, not by name, so a foreign shader gives "?" even if its name
    // matches.
    const char* NameOf(const vq_shader_t* s) const {
        return !s ? "none" : s == &icon.shader ? "Icon" : s == &text.shader ? "Text" : "?";
    }
};

namespace {

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Line(const char* format, ...) {
    if (!g_spy) return;
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_spy->calls.push_back(line);
}

}  // namespace

UIIconEffectSpy::UIIconEffectSpy(bool with_effects) : shaders_(new Shaders()) {
    g_spy = this;
    previous_ = vq;
    if (vq) api_ = *vq;
    table_.SetColor = [](const float* r, const float* g, const float* b) { Line("colour %g %g %g", *r, *g, *b); };
    table_.SetShader = [](vq_shader_t* s) { Line("shader %s", g_spy ? g_spy->shaders_->NameOf(s) : "?"); };
    table_.DrawBitmapRS = [](vq_bitmap_t* b, const float* x, const float* y, const float* a, const float* s) {
        Line("draw %s %g %g %g %g", b && b->name ? b->name : "?", *x, *y, *a, *s);
    };
    // Index 0 matches the single entry each One declares, and -1 means not found.
    table_.GetShaderPixelConstantIndex = [](vq_shader_t*, const char* name) {
        return name && strcmp(name, "time_keys") == 0 ? 0 : -1;
    };
    // Only logs the upload; the shader's own values stay zero.
    table_.SetShaderPixelConstant = [](vq_shader_t* s, int32_t index, intptr_t, const void* value) {
        const float* v = static_cast<const float*>(value);
        if (index == 0) Line("keys %s %g %g", g_spy ? g_spy->shaders_->NameOf(s) : "?", v[0], v[1]);
    };
    table_.GetBitmap = [](const char* name) { return g_spy && name ? g_spy->Bitmap(name) : nullptr; };
    // Does nothing because the spy owns its bitmaps and may hand the same one out again.
    table_.ReleaseBitmap = [](vq_bitmap_t*) {};
    api_.graphics = &table_;
    api_.GetTime = [] { return g_spy ? g_spy->engine_ms : 0u; };
    vq = &api_;

    ShaderEffectManager* manager = ShaderEffectManager::Get();
    previous_icon_ = manager->uiIcon;
    previous_text_ = manager->uiText;
    // Cleared before the early return, so a spy without effects hides the ones that were there.
    manager->uiIcon = manager->uiText = nullptr;
    if (!with_effects) return;
    shaders_->icon_effect = new ShaderEffectUI("Icon", nullptr);
    shaders_->text_effect = new ShaderEffectUI("Text", nullptr);
    shaders_->icon_effect->shader = &shaders_->icon.shader;
    shaders_->text_effect->shader = &shaders_->text.shader;
    // Reading comes after the shader is assigned and `vq` already points at the recording table.
    shaders_->icon_effect->ReadParameters();
    shaders_->text_effect->ReadParameters();
    manager->uiIcon = shaders_->icon_effect;
    manager->uiText = shaders_->text_effect;
}

UIIconEffectSpy::~UIIconEffectSpy() {
    ShaderEffectManager* manager = ShaderEffectManager::Get();
    // The manager gets its old effects back before these are deleted, so it never holds a freed
    // pointer. The shaders they point to are a member and go last.
    manager->uiIcon = previous_icon_;
    manager->uiText = previous_text_;
    delete shaders_->icon_effect;
    delete shaders_->text_effect;
    vq = previous_;
    g_spy = nullptr;
}

vq_bitmap_t* UIIconEffectSpy::Bitmap(const std::string& name) {
    std::unique_ptr<vq_bitmap_t>& bitmap = bitmaps_[name];
    if (!bitmap) {
        bitmap.reset(new vq_bitmap_t());
        // The name points at the map's own key, which does not move when other bitmaps are added,
        // so it lasts as long as the spy.
        bitmap->name = const_cast<char*>(bitmaps_.find(name)->first.c_str());
        bitmap->width = bitmap->height = 32;
    }
    return bitmap.get();
}

std::vector<std::string> UIIconEffectSpy::Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}
