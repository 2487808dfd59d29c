#pragma once
// Icon drawing through the UI icon effect, seen from the engine's graphics table. While a spy
// lives, `vq` is a copy of the one before it with a recording graphics table and a settable engine
// clock, and the effect manager's icon and text effects are effects on shaders made here (or none).
// The table writes one line per call, in order:
//   "colour r g b", "shader Icon" / "shader Text" / "shader none",
//   "keys Icon a b" / "keys Text a b" (the first two values of a "time_keys" upload),
//   "draw <bitmap name> x y angle scale".
// GetBitmap answers a bitmap of the spy's for any name.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/vq_api.h"

class ShaderEffectUI;

class UIIconEffectSpy {
public:
    explicit UIIconEffectSpy(bool with_effects = true);
    ~UIIconEffectSpy();
    UIIconEffectSpy(const UIIconEffectSpy&) = delete;
    UIIconEffectSpy& operator=(const UIIconEffectSpy&) = delete;

    // A bitmap of the spy's with that name (the same one for the same name).
    vq_bitmap_t* Bitmap(const std::string& name);
    // The lines since the last Take, then forgotten.
    std::vector<std::string> Take();

    std::vector<std::string> calls;
    uint32_t engine_ms = 0;  // what vq->GetTime answers

private:
    struct Shaders;
    std::unique_ptr<Shaders> shaders_;
    std::map<std::string, std::unique_ptr<vq_bitmap_t>> bitmaps_;
    vq_api_t api_ = {};
    vq_graphics_api_t table_ = {};
    vq_api_t* previous_ = nullptr;
    ShaderEffectUI* previous_icon_ = nullptr;
    ShaderEffectUI* previous_text_ = nullptr;
};
