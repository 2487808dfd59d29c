// The particle update and the bitmap quads of 10,000 particles, each beside a plain
// structure-of-arrays loop of the same arithmetic; "allocations" counts what the measured
// iterations allocate after warm-up (the goal is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "particles/Particle.h"
#include "particles/ParticleCurves.h"
#include "particles/ParticleDraw.h"
#include "renderer_vulkan/RendererRecords.h"
#include "stage/ParticleSystem.h"
#include "stage/WorldServices.h"

// Replaces the global operator new so that g_allocations grows with each call, and times
// ParticleSystem stepping and drawing against PlainParticles, which does the arithmetic over
// parallel arrays. The system benchmarks fill the system, run one step (and, for the quads, one
// draw) untimed, then read the counter before and after the timed loop. The counter belongs to the
// whole process, so an allocation made on another thread in that time is counted as well. Both
// fills seed rand with 7, which makes a run repeatable.
static std::atomic<long> g_allocations{0};

// Every allocation of the program is counted; the replaced operators pair with each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    ++g_allocations;
    // malloc may return null for zero bytes, and operator new must not, so a request for nothing
    // asks for one byte.
    void* p = malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

const int kParticles = 10000;
const float kStep = 1.0f / 60.0f;

vq_bitmap_t* Bitmap() {
    static vq_bitmap_t s_bitmap = {};
    s_bitmap.width = 16;
    s_bitmap.height = 16;
    return &s_bitmap;
}

// Maps rand() linearly onto min to max: for Random(-300, -10) a draw of 0 gives -300 and a draw of
// 2147483647, the RAND_MAX of glibc, gives -10.
float Random(float min, float max) { return min + (max - min) * (float)rand() / 2147483647.0f; }

void Fill(ParticleSystem* system) {
    srand(7);
    system->Clear();
    for (int i = 0; i < kParticles; ++i) {
        BitmapParticle* p =
            system->SpawnBitmapParticle(1e9f, Bitmap(), Random(0, 1000), Random(0, 1000), Random(-300, -10),
                                        Random(-200, 200), Random(-200, 200), Random(-400, 0));
        p->dampening = 0.9f;
        p->bounce = 0.9f;
        p->flags |= PARTICLE_COLLIDE_TO_GROUND_PLANE;
        p->angular_velocity[2] = 1.0f;
    }
}

// The same particles as structure of arrays.
struct PlainParticles {
    std::vector<float> age, life, x, y, z, vx, vy, vz, rz, wz, damp, gravity, bounce, alpha, size;
    void Fill() {
        srand(7);
        for (auto* v : {&age, &life, &x, &y, &z, &vx, &vy, &vz, &rz, &wz, &damp, &gravity, &bounce, &alpha, &size})
            v->assign(kParticles, 0.0f);
        for (int i = 0; i < kParticles; ++i) {
            life[i] = 1e9f;
            x[i] = Random(0, 1000);
            y[i] = Random(0, 1000);
            z[i] = Random(-300, -10);
            vx[i] = Random(-200, 200);
            vy[i] = Random(-200, 200);
            vz[i] = Random(-400, 0);
            damp[i] = 0.9f;
            gravity[i] = 1.0f;
            bounce[i] = 0.9f;
            wz[i] = 1.0f;
            size[i] = 1.0f;
        }
    }
};

void BM_ParticleUpdate(benchmark::State& state) {
    ParticleSystem system(kParticles, 0, 0);
    Fill(&system);
    system.Update(kStep);
    long before = g_allocations.load();
    for (auto _ : state) system.Update(kStep);
    state.counters["allocations"] = (double)(g_allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleUpdate);

void BM_PlainUpdate(benchmark::State& state) {
    PlainParticles p;
    p.Fill();
    const FloatCurve* flash = GetDefaultCurve(DEFAULT_CURVE_FLASH);
    const float g = 800.0f;
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            p.age[i] += kStep;
            if (p.age[i] > p.life[i]) continue;
            // damp is the share of velocity kept over a whole second, so a step keeps damp to the
            // power of kStep: 0.9 gives about 0.99825 per step, and 60 steps multiply back to 0.9.
            float f = powf(p.damp[i], kStep);
            p.vx[i] = f * p.vx[i];
            p.vy[i] = f * p.vy[i];
            p.vz[i] = f * (p.vz[i] + p.gravity[i] * kStep * g);
            float s2 = p.vx[i] * p.vx[i] + p.vy[i] * p.vy[i] + p.vz[i] * p.vz[i];
            // At a squared speed of 0.1 or less the particle comes to rest; the negated test also
            // catches NaN. s2 keeps its value from before the reset, so the ground test below is
            // skipped for a resting particle.
            if (!(s2 > 0.1f)) p.vx[i] = p.vy[i] = p.vz[i] = 0.0f;
            p.x[i] += p.vx[i] * kStep;
            p.y[i] += p.vy[i] * kStep;
            p.z[i] += p.vz[i] * kStep;
            p.rz[i] += p.wz[i] * kStep;
            p.alpha[i] = EvaluateFloatCurve(flash, p.age[i] / p.life[i]);
            // Negative z is above the ground. A particle that sank past 0 is put just above it and
            // thrown back: a vz of 100 becomes -90 with a bounce of 0.9, and the spin slows by the
            // same factor.
            if (s2 > 0.1f && p.z[i] > 0.0f) {
                p.z[i] = -0.01f;
                p.vx[i] *= p.bounce[i];
                p.vy[i] *= p.bounce[i];
                p.vz[i] *= -p.bounce[i];
                p.wz[i] *= p.bounce[i];
            }
        }
        benchmark::DoNotOptimize(p.x.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainUpdate);

void NoSink(int, vq_bitmap_t*, const ParticleQuadCorner*, int) {}

void BM_ParticleQuads(benchmark::State& state) {
    ParticleSystem system(kParticles, 0, 0);
    Fill(&system);
    system.Update(kStep);
    Particles_SetQuadSink(NoSink);
    EngineSettings::SetBool("use_model_batchers", true);
    system.Draw(1);
    long before = g_allocations.load();
    for (auto _ : state) system.Draw(1);
    state.counters["allocations"] = (double)(g_allocations.load() - before);
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticleQuads);

void BM_PlainQuads(benchmark::State& state) {
    PlainParticles p;
    p.Fill();
    std::vector<ParticleQuadCorner> corners((size_t)kParticles * 4);
    const FloatCurve* grow = GetDefaultCurve(DEFAULT_CURVE_GROW);
    for (auto _ : state) {
        for (int i = 0; i < kParticles; ++i) {
            float t = p.age[i] / p.life[i];
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            float half = 0.5f * EvaluateFloatCurve(grow, t) * p.size[i];
            uint32_t colour = PackParticleColour(1, 1, 1, p.alpha[i]);
            // The bitmap is 16 wide and high, as in Bitmap(), so a curve value and size of 1 give
            // a half of 0.5 and corners 8 units from the centre along each axis.
            float c = cosf(p.rz[i]), s = sinf(p.rz[i]), hx = half * 16, hy = half * 16;
            // Bit 0 of k picks the side in x and bit 1 the side in y, which is also how u and v
            // are formed, so corner 2 (-1, 1) gets u 0 and v 1.
            static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                ParticleQuadCorner& q = corners[(size_t)i * 4 + k];
                float lx = kSigns[k][0] * hx, ly = kSigns[k][1] * hy;
                q.x = p.x[i] + lx * c - ly * s;
                q.y = p.y[i] + lx * s + ly * c;
                q.z = p.z[i];
                q.colour = colour;
                q.u = k & 1;
                q.v = k >> 1;
            }
            benchmark::DoNotOptimize(ParticleBatchIndexForHeight(p.z[i]));
        }
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainQuads);

}  // namespace
