// Floating texts above actors: the world's helpers fill a record handed out here, and the stage's
// main particle system makes text particles of the records at its next update.
#include "particles/ParticleFloatingTexts.h"

#include <cstring>
#include <utility>
#include <vector>

#include "actors/ActorPresentation.h"
#include "core/vq_api.h"
#include "particles/Particle.h"

namespace {

const int kPendingTexts = 64;
const char* const kFloatingTextFont = "fonts/medium.mft";

FloatingText s_pending[kPendingTexts];
int s_pendingCount = 0;
vq_font_t* s_font = nullptr;

FloatingText* TakeRecord(const char* font, const char* text) {
    (void)font;
    (void)text;
    // More texts in one frame than the stage's text pool holds are dropped like a full pool.
    if (s_pendingCount >= kPendingTexts) return nullptr;
    FloatingText* record = &s_pending[s_pendingCount++];
    *record = FloatingText();
    return record;
}

// Particles point at curves and never own them: a record's alpha keys (which live for the run)
// become one curve kept here for the run, built the first time the keys are seen.
const FloatCurve* CurveOf(const float (*keys)[2], int count) {
    static std::vector<std::pair<const float(*)[2], FloatCurve*>> s_curves;
    for (const auto& entry : s_curves)
        if (entry.first == keys) return entry.second;
    FloatCurve* curve = new FloatCurve();
    for (int i = 0; i < count; ++i) curve->Add(FloatCurveKey{keys[i][0], keys[i][1]});
    s_curves.push_back({keys, curve});
    return curve;
}

}  // namespace

void Particles_InstallFloatingTexts() { ParticleSystem_SetTextParticleSpawner(TakeRecord); }

int Particles_GetPendingFloatingTextCount() { return s_pendingCount; }

void Particles_SpawnFloatingTexts(ParticleSystem* system) {
    if (s_pendingCount == 0) return;
    if (!s_font && vq && vq->graphics && vq->graphics->LoadFont) s_font = vq->graphics->LoadFont(kFloatingTextFont);
    for (int i = 0; i < s_pendingCount; ++i) {
        const FloatingText& r = s_pending[i];
        TextParticle* p = system->SpawnTextParticle(r.life, s_font, r.text.c_str(), r.position[0], r.position[1],
                                                    r.position[2], r.velocity[0], r.velocity[1], r.velocity[2]);
        if (!p) continue;
        for (int c = 0; c < 4; ++c) p->colour[c] = r.colour[c];
        p->size = r.scale;
        p->blend_mode = 1;
        // Plain texts hold their height; floating ones rise and fall back under gravity.
        p->gravity_factor = r.motion_set == 2 ? 1.0f : 0.0f;
        p->alpha_curve = r.alpha_keys && r.alpha_key_count > 0 ? CurveOf(r.alpha_keys, r.alpha_key_count)
                                                               : GetDefaultCurve(DEFAULT_CURVE_FALL);
        p->size_curve = GetDefaultCurve(DEFAULT_CURVE_ONE);
    }
    s_pendingCount = 0;
}
