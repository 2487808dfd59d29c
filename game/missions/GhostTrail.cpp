/*
 * Records timed positions and plays them back by linear interpolation. The recorder keeps the
 * times rising, which the search in Evaluate relies on. The player only points at a trail, which
 * must outlive its use, and it moves only through SetTime, as Update does nothing.
 */
#include "missions/GhostTrail.h"

#include <math.h>

#include "core/vq_api.h"
#include "graphics/Bitmaps.h"

float GhostTrail::GetDuration() const { return samples.empty() ? 0.0f : samples.back().time; }

void GhostRecorder::Reset() {
    trail_.samples.clear();
    trail_.interval = 0.2f;
}

bool GhostRecorder::Record(float x, float y, float time) {
    std::vector<GhostTrail::Sample>& samples = trail_.samples;
    if (!samples.empty() && time < samples.back().time + trail_.interval) return false;
    float interval = trail_.interval > 0.0f ? trail_.interval : 0.2f;
    // At 0.2 s this is 5 * 300 = 1500, and the test below lets one more in. The fallback interval
    // above avoids a division by zero.
    size_t limit = (size_t)ceilf(1.0f / interval) * 300;
    if (samples.size() > limit) return false;
    if (samples.capacity() == 0) samples.reserve(32);
    samples.push_back(GhostTrail::Sample{time, x, y});
    return true;
}

bool GhostPlayer::Evaluate(float* x, float* y, float* alpha) const {
    if (!trail_) return false;
    const std::vector<GhostTrail::Sample>& samples = trail_->samples;
    float t = time_;
    *x = 0.0f;
    *y = 0.0f;
    if (!samples.empty()) {
        size_t i = 0;
        while (i < samples.size() && samples[i].time < t) ++i;
        if (t < 0.0f || i == 0) {
            *x = samples[0].x;
            *y = samples[0].y;
        } else if (i == samples.size()) {
            *x = samples.back().x;
            *y = samples.back().y;
        } else {
            const GhostTrail::Sample& a = samples[i - 1];
            const GhostTrail::Sample& b = samples[i];
            float span = b.time - a.time;
            // Two samples with the same time would divide by zero; the later one is taken.
            float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            *x = a.x + (b.x - a.x) * f;
            *y = a.y + (b.y - a.y) * f;
        }
    }
    float a = 1.0f;
    // Before the run's start the ghost is invisible, not negatively transparent.
    if (t < 1.5f) a = t > 0.0f ? t / 1.5f : 0.0f;
    float g = trail_->GetDuration();
    if (!samples.empty() && t > g) {
        // Fades out over 1.5 s after the last sample: for a trail of 60 s, time 60.75 gives 0.5
        // and 61.5 gives 0. This replaces the fade-in value when a trail is shorter than 1.5 s.
        a = 1.0f + (g - t) / 1.5f;
        a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    }
    *alpha = a;
    return true;
}

void GhostPlayer::Draw() {
    float x = 0.0f, y = 0.0f, alpha = 0.0f;
    if (!Evaluate(&x, &y, &alpha)) return;
    vq_graphics_api_t* g = vq ? vq->graphics : nullptr;
    if (!g) return;
    // Loaded at the first draw and kept; after a failure the next draw tries again.
    if (!flare_) flare_ = VQ_Graphics_LoadBitmap("fxs/flare.png", 4);
    if (!flare_) return;
    uint32_t ms = vq->GetTime ? vq->GetTime() : 0;
    float angle = 6.2831855f * (float)(ms % 1000) / 1000.0f;
    // One turn per second of clock time, not stage time, also drives the pulse between 0.6 and
    // 1.0. Multiplying by alpha shrinks the flare as it fades.
    float scale = (0.8f + 0.2f * cosf(angle)) * alpha;
    float depth = -60.0f;
    g->SetAlpha(&alpha);
    g->SetBlend(2);
    if (g->SetDepth) g->SetDepth(&depth);
    if (g->DrawBitmapRS) g->DrawBitmapRS(flare_, &x, &y, &angle, &scale);
    float one = 1.0f;
    g->SetAlpha(&one);
}
