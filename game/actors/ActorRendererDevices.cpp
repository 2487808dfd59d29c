/*
 * Draws two kinds of actor on top of what the model renderer draws: logic devices with labels,
 * rings and strike markers, and screens with pictures or a script's own output. What to show comes
 * from the state behind the actor's aiState, and nearly all of the extra drawing happens in pass
 * 3. For a screen, changed keys arrive in OnSetKeyValue, which copies them into the ScreenState
 * and starts or replaces its script machine; Draw then reads that state. A machine lives until the
 * script is set again or ReleaseActor closes it. Graphics state changed for an effect is put back
 * afterwards, since later drawing shares it.
 */
#include "actors/ActorRendererDevices.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/LogicDeviceStates.h"
#include "core/Log.h"
#include "core/MathUtil.h"
#include "core/vq_api.h"
#include "graphics/Text.h"
#include "renderer_vulkan/RendererRecords.h"
#include "script/SquirrelManager.h"
#include "stage/GameInterfaces.h"
#include "stage/KeyValue.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"

namespace {

// Null while the engine interface is not there, so every caller tests the result before drawing.
vq_graphics_api_t* G() { return vq ? vq->graphics : nullptr; }

void SetColour(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }
void SetDepth(vq_graphics_api_t* g, float d) { g->SetDepth(&d); }
// One scale serves both axes; the third argument stays 0. Without this entry in the table the text
// keeps its current transform.
void SetTextTransform(vq_graphics_api_t* g, float s) {
    float zero = 0.0f;
    if (g->SetTextTransform) g->SetTextTransform(&s, &s, &zero);
}

// An actor that has no stage of its own counts as being on the current one, which can itself be
// null.
Stage* StageOf(Actor* actor) { return actor->stage ? actor->stage : Stage::Get(); }

// ---- logic devices ----

// The label's plane: a quarter turn about z, then tilted 30 degrees about x.
const float kLabelTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// 0.8660254 and 0.5 are the cosine and sine of 30 degrees.
const float kLabelTilt[16] = {1, 0, 0, 0, 0, 0.8660254f, -0.5f, 0, 0, 0.5f, 0.8660254f, 0, 0, 0, 0, 1};

// Leaves before the push when there is no font, so pushes and pops stay paired. The tilt applies
// to the text first, then the turn, then the actor's own placement. Render state 2 is off while
// the text is drawn and on again before the pop.
void DrawLabel(vq_graphics_api_t* g, vq_font_t* font, Actor* actor, const char* label) {
    if (!font || !g->DrawText) return;
    float L[16], LZ[16], M[16];
    actor->transform.node.GetLocalMatrix(L);
    MultiplyMatrix4x4(L, kLabelTurn, LZ);
    MultiplyMatrix4x4(LZ, kLabelTilt, M);
    g->PushWorldTransform(M);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetRenderStateBool(2, 0);
    SetColour(g, 0.0f, 0.7f, 1.0f);
    SetAlpha(g, 0.8f);
    int32_t centre = VQ_ALIGN_CENTER;
    g->SetTextAlign(&centre);
    SetTextTransform(g, 1.0f);
    // Fainter, smaller copies trail below the label.
    const float trail[4][2] = {{-35.0f, 0.8f}, {-25.0f, 0.6f}, {-15.0f, 0.4f}, {-5.0f, 0.2f}};
    // Each row is a depth and a scale, and the alpha follows from the scale: 0.8 gives 0.24, 0.2
    // gives 0.06.
    for (const auto& copy : trail) {
        SetDepth(g, copy[0]);
        SetTextTransform(g, copy[1]);
        SetAlpha(g, copy[1] * 0.3f);
        float x = 0.0f, y = -25.0f;
        g->DrawText(font, &x, &y, "%s", label);
    }
    // The loop has changed scale, alpha and depth, so all three are set again for the full-size
    // label, which is drawn last, 10 units of depth beyond the largest copy.
    SetTextTransform(g, 1.0f);
    SetAlpha(g, 0.8f);
    SetDepth(g, -45.0f);
    float x = 0.0f, y = -25.0f;
    g->DrawText(font, &x, &y, "%s", label);
    g->SetBlend(VQ_BLEND_NORMAL);
    g->SetRenderStateBool(2, 1);
    g->PopWorldTransform();
}

// ---- screens ----

std::atomic<vq_shader_t*> s_pictureShader{nullptr};

// Screen scripts that set the script of a screen from their top level run inside each other.
const int kMaximumScriptDepth = 8;
// Counts the SetScript calls now running a script on this thread; a script started from another
// one finds it above 0.
thread_local int t_scriptDepth = 0;

// The state's pointer is cleared before OnRelease runs, so a callback that leads back here finds
// no machine and the same one is not destroyed twice.
void CloseMachine(ScreenState* state) {
    SQVM* vm = state->machine;
    if (!vm) return;
    state->machine = nullptr;
    if (SquirrelManager::HasFunction(vm, "OnRelease")) SquirrelManager::CallFunction(vm, "OnRelease");
    SquirrelManager::DestroyVM(vm);
}

// The screen's machine for the script at the path (none for an empty path), made as a scriptable
// surface makes its own: the path check and the execution limits are the script manager's.
void SetScript(Actor* actor, ScreenState* state, const char* path) {
    // The old machine goes first, whatever follows: an empty path, a refusal or a failed creation
    // leaves the screen without a script, and Draw shows its pictures.
    CloseMachine(state);
    state->script = path ? path : "";
    if (state->script.IsEmpty()) return;
    // The outermost script sees depth 0 and the eighth sees 7; a ninth would see 8 and is refused.
    // The refused path stays in state->script.
    if (t_scriptDepth >= kMaximumScriptDepth) {
        VQ_Popup(1, "Screen script '%s' refused: screen scripts nest more than %d deep.", state->script.Get(),
                 kMaximumScriptDepth);
        return;
    }
    SQVM* vm = SquirrelManager::CreateVM();
    if (!vm) return;
    // Stored before the script runs, so that a nested SetScript closes this machine and the check
    // after ExecFile can notice it.
    state->machine = vm;
    // Must precede ExecFile: the script's top-level code can already use so_self to find its
    // actor.
    SquirrelManager::SetGlobalInteger(vm, "so_self", actor->reference_number);
    ++t_scriptDepth;
    // A copy, because the running script may set another one and so overwrite state->script.
    nString file = state->script;
    SquirrelManager::ExecFile(vm, file.Get());
    // The script may have changed its actor's AI or set another script: then this state or this
    // machine is no longer the screen's.
    if (ActorAIState::AsScreenState(actor->aiState) == state && state->machine == vm &&
        SquirrelManager::HasFunction(vm, "OnLoad"))
        SquirrelManager::CallFunction(vm, "OnLoad");
    // Lowered only after OnLoad, so a script set from that callback counts as nested too.
    --t_scriptDepth;
}

void PictureMatrix(const float L[16], const float R[16], const float I[16], float out[16]) {
    float LR[16];
    MultiplyMatrix4x4(L, R, LR);
    MultiplyMatrix4x4(LR, I, out);
}

void DrawBitmapAt(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float x, float y) {
    if (bitmap && g->DrawBitmap) g->DrawBitmap(bitmap, &x, &y);
}

}  // namespace

// ---- ActorRendererLogicDevice ----

bool ActorRendererLogicDevice::IsVisible(Actor* actor) {
    if (!actor) return false;
    Stage* stage = StageOf(actor);
    if (stage && stage->editor_open) return true;
    if (LogicState* state = ActorAIState::AsLogicState(actor->aiState)) return state->drawInGame != 0;
    return actor->key_values && actor->key_values->GetBoolean("draw_in_game", false);
}

// With 3 left of 4 the result is 0.25; more left than the total gives 0, and a negative remainder
// gives 1. The negated test also catches a NaN total.
float ActorRendererLogicDevice::CountdownFraction(float left, float total) {
    if (!(total > 0.0f) || !std::isfinite(total)) return 1.0f;
    float f = 1.0f - left / total;
    return std::isfinite(f) ? ClampUnit(f) : 1.0f;
}

// The font belongs to the renderer, not to the actor; each actor's set-up asks for it again, and
// labels are skipped while it is null.
void ActorRendererLogicDevice::InitActor(Actor* actor) {
    vq_graphics_api_t* g = G();
    if (g && g->GetFont) font_ = g->GetFont("fonts/medium.mft");
}

float ActorRendererLogicDevice::GetVisualRadius(Actor* actor) {
    LogicState* state = actor ? ActorAIState::AsLogicState(actor->aiState) : nullptr;
    // An area killer's strikes fall anywhere: keep it past every view test.
    if (state && state->strikeMarkers) return 5000.0f;
    // The state's radius is added to the model's so that the countdown ring counts towards the
    // actor's size; a value that is not finite adds nothing.
    float radius = state && std::isfinite(state->radius) ? state->radius : 0.0f;
    return ActorRendererModel::GetVisualRadius(actor) + radius;
}

void ActorRendererLogicDevice::DrawShadow(Actor* actor) {
    if (IsVisible(actor)) ActorRenderer::DrawShadow(actor);
}

void ActorRendererLogicDevice::Draw(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (!actor || !g) return;
    LogicState* state = ActorAIState::AsLogicState(actor->aiState);
    // Tested before visibility, because strikes are shown even when the device itself is hidden.
    if (state && state->strikeMarkers) {
        DrawStrikes(actor, pass);
        return;
    }
    if (!IsVisible(actor)) return;
    ActorRendererModel::Draw(actor, pass);
    if (pass != 3) return;
    float p[3];
    actor->GetWorldPosition(p);
    Stage* stage = StageOf(actor);
    if (stage && stage->editor_open) {
        // The key is read rather than the state, so the editor's ring also works for an actor
        // without a LogicState.
        KeyValueFloat* radius = actor->key_values ? actor->key_values->FindFloat("radius") : nullptr;
        if (radius && radius->value > 0.0f) {
            const float lilac[4] = {0.6f, 0.6f, 1.0f, 0.2f};
            GameHUD::DrawCountdownRingAt(lilac, p[0], p[1], p[2], radius->value, 0.0f);
        }
        SetColour(g, 1.0f, 0.0f, 1.0f);
        SetAlpha(g, 0.5f);
        // Without a state the loop does not run; links whose actor is gone are passed over.
        for (int i = 0; state && i < state->linkedActors.Count(); ++i) {
            Actor* linked = state->linkedActors[i].Get();
            if (!linked) continue;
            float q[3];
            linked->GetWorldPosition(q);
            g->DrawLine(&p[0], &p[1], &q[0], &q[1]);
        }
    }
    LogicExplosiveState* explosive = ActorAIState::AsLogicExplosiveState(actor->aiState);
    // The ring lies at height 0 whatever the device's own height. With 2 left of an arming delay
    // of 8 it stands at 0.75.
    if (state && state->countdownRing && explosive && explosive->ringVisible) {
        const float red[4] = {1, 0, 0, 1};
        GameHUD::DrawCountdownRingAt(red, p[0], p[1], 0.0f, state->radius,
                                     CountdownFraction(explosive->countdown, explosive->armingDelay));
    }
    // "UNSET" marks an actor that has no LogicState.
    DrawLabel(g, font_, actor, state ? state->statusText.Get() : "UNSET");
}

void ActorRendererLogicDevice::DrawStrikes(Actor* actor, int pass) {
    vq_graphics_api_t* g = G();
    if (!actor || !g) return;
    // Visibility governs the model alone; the strikes below are drawn regardless.
    if (IsVisible(actor)) ActorRendererModel::Draw(actor, pass);
    AreaKillerState* killer = ActorAIState::AsAreaKillerState(actor->aiState);
    if (pass != 3 || !killer) return;
    vq_bitmap_t* eye = g->GetBitmap ? g->GetBitmap("ui/gfx/eye_open.png") : nullptr;
    for (int i = 0; i < killer->strikes.Count(); ++i) {
        const AreaKillerStrike& strike = killer->strikes[i];
        if (!std::isfinite(strike.timeLeft) || !std::isfinite(strike.radius)) continue;
        float f = CountdownFraction(strike.timeLeft, strike.delay);
        // With 9 left of a delay of 10, f is 0.1 and alpha 0.4; from f = 0.25 on it stays 1.
        float a = fminf(4.0f * f, 1.0f);
        const float colour[4] = {1, 0, 0, a};
        const float* c = strike.centre;
        GameHUD::DrawCountdownRingAt(colour, c[0], c[1], c[2], strike.radius, f);
        SetAlpha(g, a);
        for (int k = 0; k < 4 && eye && g->DrawBitmapRS; ++k) {
            // The four eyes sit a quarter turn apart on the ring. The angle follows the time left
            // at 4 radians per unit, so it shrinks as the strike nears.
            double theta = 4.0 * (double)strike.timeLeft + k * 1.5707963267948966;
            float x = c[0] + strike.radius * (float)cos(theta), y = c[1] + strike.radius * (float)sin(theta);
            float angle = (float)theta, scale = 1.0f;
            g->DrawBitmapRS(eye, &x, &y, &angle, &scale);
        }
        SetAlpha(g, 1.0f);
    }
}

// ---- ActorRendererScreen ----

void ActorRendererScreen::PreloadAssets() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    // The null tests let a repeated call keep what is loaded, so each asset is fetched once for
    // the single release in UnloadAssets.
    if (!background_ && g->GetBitmap) background_ = g->GetBitmap("ui/gfx/screen-bg.jpg");
    if (!font_ && g->LoadFont) font_ = g->LoadFont("fonts/medium.mft");
}

void ActorRendererScreen::UnloadAssets() {
    vq_graphics_api_t* g = G();
    if (!g) return;
    if (background_ && g->ReleaseBitmap) g->ReleaseBitmap(background_);
    if (font_ && g->ReleaseFont) g->ReleaseFont(font_);
    // Cleared so that a later PreloadAssets loads them again instead of keeping released pointers.
    background_ = nullptr;
    font_ = nullptr;
}

void ActorRendererScreen::ReleaseActor(Actor* actor) {
    ScreenState* state = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    if (state) CloseMachine(state);
}

void ActorRendererScreen::OnSetKeyValue(Actor* actor, KeyValue* value) {
    if (!actor || !value) return;
    ScreenState* state = ActorAIState::AsScreenState(actor->aiState);
    if (!state) return;
    nString name = value->GetName();
    KeyValueStore* keys = actor->key_values;
    if (name == "bitmap") {
        KeyValueBitmap* bitmap = keys ? keys->FindBitmap("bitmap") : nullptr;
        // A missing key leaves the former picture in place, whereas a missing "bitmap2" clears the
        // second picture and ends the alternation.
        if (bitmap) state->bitmap = bitmap->value;
    } else if (name == "bitmap2") {
        KeyValueBitmap* bitmap = keys ? keys->FindBitmap("bitmap2") : nullptr;
        state->secondBitmap = bitmap ? bitmap->value : nullptr;
    } else if (name == "luminocity") {
        float l = keys ? keys->GetFloat("luminocity", 1.0f) : 1.0f;
        state->luminocity = std::isfinite(l) ? l : 1.0f;
    } else if (name == "script") {
        nString path = value->ToString();
        SetScript(actor, state, path.Get());
        // Returns at once: the new script is not told of its own "script" key, and running it may
        // have replaced this state.
        return;
    }
    // Every other key, including those handled above, is passed on to the script as text.
    SQVM* vm = state->machine;
    if (vm && SquirrelManager::HasFunction(vm, "OnSetKeyValue")) {
        nString text = value->ToString();
        SquirrelManager::CallFunctionWithStrings(vm, "OnSetKeyValue", name.Get(), text.Get());
    }
}

// The slide takes the first 2500 ms of each 10000 and then rests at 1. It eases in and out: 625 ms
// gives 0.15625, 1250 ms gives 0.5.
float ActorRendererScreen::SlideAt(uint32_t cycle) {
    float u = ClampUnit((float)(cycle % 10000u) * 0.0004f);
    return u * u * (3.0f - 2.0f * u);
}

void ActorRendererScreen::Draw(Actor* actor, int pass) {
    ActorRendererModel::Draw(actor, pass);
    vq_graphics_api_t* g = G();
    ScreenState* state = actor ? ActorAIState::AsScreenState(actor->aiState) : nullptr;
    // The first picture is required even for a scripted screen.
    if (pass != 3 || !g || !state || !state->bitmap || !actor->type) return;
    vq_bitmap_t* B = state->bitmap;
    // One shader serves all screens and is looked up at first need; a look-up that yields null is
    // tried again at the next draw.
    vq_shader_t* shader = s_pictureShader.load();
    if (!shader && g->GetShader) {
        shader = g->GetShader("shaders/billboard.xml");
        s_pictureShader.store(shader);
    }
    const bool standing = strstr(actor->type->name.Get(), "standing") != nullptr;
    if (shader && g->SetShader) g->SetShader(shader);
    const ActorRendererData& data = actor->type->rendererData;
    const float s = data.image_scale, w = (float)B->width, h = (float)B->height;
    const float* o = data.image_offset;
    // Puts the middle of the picture's bottom edge at the image offset. A 200 by 100 bitmap at
    // scale 0.5 with no offset spans x -50 to 50 and y -50 to 0. The offset's third part is
    // applied as depth instead.
    const float I[16] = {s, 0, 0, o[0] - 0.5f * s * w, 0, s, 0, o[1] - s * h, 0, 0, s, 0, 0, 0, 0, 1};
    if (shader && g->SetShaderPixelConstant) {
        const float size[4] = {w, h, 0, 0};
        g->SetShaderPixelConstant(shader, 0, 1, size);
    }
    // Maps the picture's x to the actor's -y, its y to z and its depth to -x.
    static const float R[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    float L[16], M[16];
    actor->transform.node.GetLocalMatrix(L);
    PictureMatrix(L, R, I, M);
    if (StageObject* parent = actor->GetParent()) {
        float local[16];
        // The product is written back to M, so its old value is copied out as the input.
        memcpy(local, M, sizeof M);
        MultiplyMatrix4x4(parent->transform.node.world_matrix, local, M);
    }
    // A machine replaces the pictures entirely; one without OnDraw adds nothing to the model.
    if (SQVM* vm = state->machine) {
        SetDepth(g, o[2]);
        if (SquirrelManager::HasFunction(vm, "OnDraw")) SquirrelManager::CallFunction(vm, "OnDraw");
    } else {
        g->PushWorldTransform(M);
        g->SetBlend(VQ_BLEND_NORMAL);
        SetColour(g, 1, 1, 1);
        SetAlpha(g, state->luminocity);
        SetDepth(g, o[2]);
        if (!state->secondBitmap) {
            DrawBitmapAt(g, B, 0.0f, 0.0f);
        } else {
            Stage* stage = StageOf(actor);
            // The actor's phase shifts its clock by up to 10 seconds, so screens do not all change
            // together: a phase of 0.3 adds 3000 ms.
            uint32_t t =
                (stage ? stage->GetTime() : 0u) + (uint32_t)(int32_t)(ClampUnit(actor->randomPhase) * 10000.0f);
            uint32_t c = t % 20000u;
            float e = SlideAt(c);
            // The current picture moves from 0 to w while the next comes from w to 0; at c = 11250
            // the second picture is current and both stand at half the width. At 10000 the roles
            // swap just as e drops from 1 to 0, so the picture on show does not jump.
            vq_bitmap_t* current = c >= 10000u ? state->secondBitmap : B;
            vq_bitmap_t* next = current == B ? state->secondBitmap : B;
            if (e < 1.0f) DrawBitmapAt(g, current, e * w, 0.0f);
            if (e > 0.0f) DrawBitmapAt(g, next, (1.0f - e) * w, 0.0f);
        }
        if (standing) {
            // The back of a standing sign: the mirror side, always the first picture.
            static const float R2[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
            float M2[16];
            PictureMatrix(L, R2, I, M2);
            // Swapping one transform for the other keeps a single one on the stack, so the final
            // pop fits both cases.
            g->PopWorldTransform();
            g->PushWorldTransform(M2);
            DrawBitmapAt(g, B, 0.0f, 0.0f);
        }
        g->SetBlend(VQ_BLEND_NORMAL);
        SetAlpha(g, 1.0f);
        g->PopWorldTransform();
    }
    // Ends the shader for scripted and plain screens alike, so later drawing does not use it.
    if (g->SetShader) g->SetShader(nullptr);
}
