/*
 * Plays particle effects from a pool of its own, either repeatedly on a timer in Update or on
 * request through the spawn calls. Timed effects start at the component's origin, while requested
 * ones convert a given point into the component's frame first. The pool grows to suit the chosen
 * effect or the spawn calls and is never made smaller here. Bitmaps of the chosen effect are
 * loaded and released with the screen, and SetFX keeps that in step when the effect changes.
 */
#include "ui/components/UICompEmitter.h"

#include <math.h>
#include <string.h>

#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "ui/components/UILayoutWriter.h"
#include "ui/components/UIValue.h"
#include "ui/components/UIWidget.h"
#include "ui/fx/UIFXLibrary.h"

using namespace uilayout;

namespace {

// The least capacity once effects are spawned on request, as these are not covered by the estimate
// in FitPoolToFX.
const int32_t kSpawnPoolSize = 2048;
// Together with the step limit below this caps an initial simulation at about 60 seconds (1200
// steps of 0.05).
const float kSimulationStep = 0.05f;
// Initial simulations one property may ask for: a script's time may be anything.
const int kMaxSimulationSteps = 1200;

}  // namespace

UICompEmitter::UICompEmitter() {
    pool.Allocate(128);
    interactive = false;
    has_bitmap = true;  // its screen's enter and leave steps reach it
    AddProperty(new UIValueFloat("emitter.initial_simulation_time", &initial_simulation_time, 0));
    AddProperty(new UIValueFloat("emitter.time_interval", &time_interval, 0));
    AddProperty(new UIValueFX("emitter.fx", (void**)&effect));
}

UIComp* UICompEmitter::Clone(const char* new_name) { return UIWidget_Clone(this, new_name); }

// The pool advances before a new burst is added, so the burst does not also receive this frame's
// time. At most one burst starts per call; time beyond that stays in interval_clock.
void UICompEmitter::Update(float dt) {
    pool.Update(dt);
    if (time_interval > 0 && (active || emitting)) {
        interval_clock += dt;
        if (interval_clock >= time_interval) {
            // Keeping the remainder holds the average rate: with an interval of 1, a clock of 1.15
            // leaves 0.15, and the burst gets a delay of -0.15 to make up for starting late.
            interval_clock -= time_interval;
            // The clock runs on without an effect, so choosing one later does not meet a pile of
            // missed intervals.
            if (effect) {
                const float origin[2] = {0, 0};
                UIFXLibrary::Spawn(&pool, effect, origin, true, nullptr, 0, nullptr, 0, -interval_clock, 1, 1, 1);
            }
        }
    }
    UIComp::Update(dt);
}

void UICompEmitter::Draw() {
    UpdateScaleFactor();
    // The pool draws with its own alpha, so the component's opacity has to be handed over before
    // pool.Draw.
    pool.alpha = color[3] * GetAbsoluteAlpha();
    pool.zoom = 1;
    pool.camera[0] = pool.camera[1] = 0;
    pool.Draw();
}

void UICompEmitter::OnScreenEnterLeave(int kind) {
    if (!effect) return;
    if (kind == UI_SCREEN_ENTER) UIFXLibrary::LoadBitmaps(effect);
    if (kind == UI_SCREEN_LEAVE) UIFXLibrary::ReleaseBitmaps(effect);
}

void UICompEmitter::EditorResize() {
    float x, y;
    if (!UIWidget_EditorPointer(&x, &y)) return;
    vq_program_t* program = VQI_GetCurrentProgram();
    float reference = program && program->reference_width > 0 ? (float)program->reference_width : 1280.0f;
    // The pointer's place across the reference width sets the interval: 320 of 1280 gives 0.5, and
    // the full width gives 2.
    time_interval = 2 * x / reference;
}

void UICompEmitter::RefreshLayout() {
    // The size restarts from 16 on each call, so repeated calls do not multiply the scale into it
    // again.
    width = height = unscaled_width = unscaled_height = 16;
    UpdateScaleFactor();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

// Copies the settings only; the particles in the pool and the running clock stay the target's own.
bool UICompEmitter::CopyFrom(UIComp* source_comp) {
    if (!UIComp::CopyFrom(source_comp)) return false;
    UICompEmitter* source = static_cast<UICompEmitter*>(source_comp);
    effect = source->effect;
    time_interval = source->time_interval;
    initial_simulation_time = source->initial_simulation_time;
    RefreshLayout();
    return true;
}

void UICompEmitter::SetFX(UIParticleBurst* new_effect) {
    // On an entered screen the old effect's bitmaps are loaded, so they are exchanged here.
    // Leaving the screen then releases the effect that was loaded last. Off screen, the next enter
    // does the loading.
    if (IsScreenEntered()) {
        if (effect) UIFXLibrary::ReleaseBitmaps(effect);
        if (new_effect) UIFXLibrary::LoadBitmaps(new_effect);
    }
    effect = new_effect;
    FitPoolToFX();
}

// The need depends on the effect and the interval, so this runs after either is set. A pool that
// is already large enough is left alone.
void UICompEmitter::FitPoolToFX() {
    if (!effect) return;
    int32_t need = UIFXLibrary::GetParticleCount(effect, time_interval);
    // A long chain may ask for more than a pool holds.
    if (need > UI_PARTICLE_POOL_MAX_CAPACITY) need = UI_PARTICLE_POOL_MAX_CAPACITY;
    if (need > pool.capacity) {
        VQ_Log(0, "Rescaling Emitter '%s' Particle pool %d -> %d", name.Get(), pool.capacity, need);
        pool.Allocate(need);
    }
}

// Undoes the component's position and scale: with its left edge at 100 and a scale of 2, x = 140
// becomes 20. A scale of 0 counts as 1 to avoid dividing by zero.
void UICompEmitter::ToComponentFrame(float x, float y, float* out_x, float* out_y) {
    float left = 0, top = 0;
    GetTopLeft(&left, &top);
    float d = GetScaleFactor();
    if (d == 0) d = 1;
    *out_x = (x - left) / d;
    *out_y = (y - top) / d;
}

void UICompEmitter::GrowForSpawn() {
    if (pool.capacity < kSpawnPoolSize) pool.Allocate(kSpawnPoolSize);
}

void UICompEmitter::SpawnFX(UIParticleBurst* spawned, bool play_sounds, float x, float y, float angle, float delay) {
    GrowForSpawn();
    float at[2];
    ToComponentFrame(x, y, &at[0], &at[1]);
    UIFXLibrary::Spawn(&pool, spawned, at, play_sounds, nullptr, 0, nullptr, angle, delay, 1, 1, 1);
}

void UICompEmitter::SpawnNamedFX(UIComp* component, const char* effect, float x, float y) {
    // The kind check is what makes the cast below valid; any other component, or a null, is
    // ignored.
    if (!component || component->kind != UICOMP_EMITTER || !effect) return;
    if (UIParticleBurst* burst = UIFXLibrary::CacheFX(effect))
        static_cast<UICompEmitter*>(component)->SpawnFX(burst, true, x, y, 0.0f, 0.0f);
}

UIParticle* UICompEmitter::SpawnTextFX(vq_font_t* font, const char* text, float x, float y, float lifetime) {
    GrowForSpawn();
    float px, py;
    ToComponentFrame(x, y, &px, &py);
    // The text is passed as an argument, not as the format, so a '%' in it is shown as written.
    return pool.NewTextParticle(font, px, py, lifetime, "%s", text ? text : "");
}

void UICompEmitter::SimulateInitially(float seconds) {
    // Written this way round, the test also turns away a NaN.
    if (!(seconds > 0)) return;
    float counter = 0;
    for (int steps = 0; counter < seconds && steps < kMaxSimulationSteps; ++steps) {
        // Runs the full Update, so timed bursts occur too. A time of 0.12 takes 3 steps, rounding
        // up to 0.15.
        Update(kSimulationStep);
        counter += kSimulationStep;
    }
}

int UICompEmitter::SetProperty(const char* property, lua_State* L) {
    int base = UIComp::SetProperty(property, L);
    if (base >= 0) return base;
    const Args a{L, this, property};
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("emitter.emitting")) {
        emitting = a.Truth(2);
    } else if (is("emitter.cam_x")) {
        pool.camera[0] = a.Number(2, 0);
    } else if (is("emitter.cam_y")) {
        pool.camera[1] = a.Number(2, 0);
    } else if (is("emitter.cam")) {
        pool.camera[0] = a.Number(2, 0);
        pool.camera[1] = a.Number(3, 0);
    } else if (is("emitter.time_interval")) {
        time_interval = a.Number(2, 0);
        FitPoolToFX();
    } else if (is("emitter.fx")) {
        // Only a name selects an effect; another value leaves the effect as it is.
        const char* text = a.Text(2);
        if (text) SetFX(UIFXLibrary::GetBurst(text, 0));
    } else if (is("emitter.initial_simulation_time")) {
        initial_simulation_time = a.Number(2, 0);
        // Simulates at once with the present effect and interval, so a script has to set those two
        // first.
        SimulateInitially(initial_simulation_time);
    } else {
        VQ_Popup(1, "UICompEmitter::SetProperty: Unknown Property '%s'", property);
    }
    return 0;
}

int UICompEmitter::GetProperty(const char* property, lua_State* L) {
    int base = UIComp::GetProperty(property, L);
    if (base > 0 || !property) return base;
    auto is = [property](const char* candidate) { return strcmp(property, candidate) == 0; };
    if (is("emitter.emitting")) return lua_pushboolean(L, emitting), 1;
    if (is("emitter.cam_x")) return lua_pushnumber(L, pool.camera[0]), 1;
    if (is("emitter.cam_y")) return lua_pushnumber(L, pool.camera[1]), 1;
    if (is("emitter.time_interval")) return lua_pushnumber(L, time_interval), 1;
    // An effect that is missing or has no name is reported as an empty string.
    if (is("emitter.fx")) return lua_pushstring(L, effect && effect->name ? effect->name : ""), 1;
    if (is("emitter.initial_simulation_time")) return lua_pushnumber(L, initial_simulation_time), 1;
    VQ_Popup(1, "UICompEmitter::GetProperty: Unknown Property '%s'", property);
    return 0;
}

void UICompEmitter::WriteScript(vq_file_t* file) {
    WriteBaseScript(file);
    UICompEmitter* t = UIWidget_Comparison(this);
    WidgetBlock w;
    // The effect and interval are written before the initial simulation time, because setting that
    // time runs the simulation with them.
    if (effect && effect != t->effect) w.Quoted("emitter.fx", Escaped(effect->name ? effect->name : "")());
    if (Differs(time_interval, t->time_interval)) w.Quoted("emitter.time_interval", FloatText(time_interval)());
    if (Differs(initial_simulation_time, t->initial_simulation_time))
        w.Quoted("emitter.initial_simulation_time", FloatText(initial_simulation_time)());
    if (emitting != t->emitting) w.Flag("emitter.emitting", emitting);
    w.Flush(file, name.Get());
}
