/*
 * Runs the playable level for the engine: it loads a stage, advances it each frame, passes input
 * to it and draws it. A load ends with a separate start step that runs on the main thread, at once
 * or later through FinishLevelStart. Each frame Draw renders the world straight to the screen or
 * into colour and depth targets, Composite carries that picture through pixelation or FXAA,
 * brightness and bloom, and DrawOverlays adds the HUD on top. The passes share color_target and
 * the graphics service's blend, colour and shader state, so each sets what it needs before
 * drawing. The glow functions at the end serve callers that want one bitmap blurred.
 */
#include "framework/GameStage.h"

#include <atomic>
#include <cstring>

#include "actors/MissionRules.h"
#include "actors/Actor.h"
#include "actors/ActorRenderer.h"
#include "actors/ActorType.h"
#include "actors/CombatServices.h"
#include "actors/NavigationGrid.h"
#include "core/CoreServices.h"
#include "core/Events.h"
#include "core/EngineFlags.h"
#include "core/InputState.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/ProgramDescription.h"
#include "core/Threading.h"
#include "core/vq_api.h"
#include "filesystem/VirtualPath.h"
#include "framework/CindervaleGame.h"
#include "framework/FrameworkScreens.h"
#include "framework/MirefallowCore.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/ProgramCalls.h"
#include "framework/ScreenStage.h"
#include "graphics/GraphicsTypes.h"
#include "render/ShaderEffect.h"
#include "stage/GameInterfaces.h"
#include "stage/Stage.h"
#include "stage/StageDraw.h"
#include "stage/StageObject.h"
#include "stage/WorldServices.h"
#include "ui/ScreenManager.h"
#include "ui/UIMetrics.h"
#include "ui/components/UIComp.h"

namespace {

enum { KEY_ALT = 18, KEY_C = 67, KEY_E = 69, KEY_F = 70, KEY_I = 73, KEY_J = 74, KEY_Y = 89 };

vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

// The graphics service takes colour and alpha by pointer; these wrappers allow plain numbers.
void SetColor(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }

// Blend NORMAL, colour white, alpha 1: the state the passes hand on.
void NeutralState(vq_graphics_api_t* g) {
    g->SetBlend(VQ_BLEND_NORMAL);
    SetColor(g, 1, 1, 1);
    SetAlpha(g, 1);
}

// Draw switches state 4 on for the world, so the composite and the overlays start by clearing
// both.
void StatesTwoAndFourOff(vq_graphics_api_t* g) {
    g->SetRenderStateBool(2, 0);
    g->SetRenderStateBool(4, 0);
}

void ReportOnce(std::atomic<bool>* flag, const char* message) {
    // exchange returns the old value, so exactly one caller logs even if two threads arrive
    // together.
    if (!flag->exchange(true)) VQ_Log(0, "%s", message);
}

std::atomic<bool> s_fxaaReported{false};
std::atomic<bool> s_bloomReported{false};
std::atomic<bool> s_glowReported{false};
std::atomic<bool> s_hudReported{false};

// Colour render targets take format 7, depth targets format 3; the other values are 1.
vq_bitmap_t* MakeTarget(vq_graphics_api_t* g, const char* name, int width, int height, bool depth) {
    vq_bitmap_desc_t desc = {depth ? VQ_TEXTURE_FORMAT_D32_FLOAT : VQ_TEXTURE_FORMAT_RGBA8,
                             VQ_TEXTURE_TYPE_2D,
                             1,
                             width,
                             height,
                             1,
                             1,
                             1,
                             0};
    return g->CreateBitmap(name, &desc);
}

// The current colour with the given alpha byte, alpha in the top byte (truncating, as the
// graphics service packs).
uint32_t PackCurrentColour(vq_graphics_api_t* g, uint32_t alphaByte) {
    vq_color_t c = g->GetColor ? g->GetColor() : vq_color_t{1, 1, 1, 1};
    // Values are clamped to 0..1 first, so a channel can't spill into its neighbour; 0.5 becomes
    // 127.
    auto byte = [](float v) -> uint32_t { return (uint32_t)((v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)) * 255.0f); };
    return alphaByte << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// One textured quad at (x, y) of w x h; texture coordinates (0,0)-(1,1) unless `centreTexel`,
// which samples the middle of the bitmap at every corner.
void DrawQuad(vq_graphics_api_t* g, vq_bitmap_t* bitmap, float x, float y, float w, float h, uint32_t colour,
              bool centreTexel = false) {
    float z = g->GetDepth ? g->GetDepth() : 0.0f;
    // With centreTexel both corners sit at 0.5, so the whole quad takes the one colour found in
    // the middle.
    float u0 = centreTexel ? 0.5f : 0.0f, u1 = centreTexel ? 0.5f : 1.0f;
    // Corner order is top left, top right, bottom left, bottom right.
    vq_vertex_t v[4] = {{x, y, z, colour, u0, u0},
                        {x + w, y, z, colour, u1, u0},
                        {x, y + h, z, colour, u0, u1},
                        {x + w, y + h, z, colour, u1, u1}};
    g->DrawBitmapQuad(bitmap, v);
}

// Copies source into target as one full-target quad (blend REPLACE set by the caller).
void CopyInto(vq_graphics_api_t* g, vq_bitmap_t* source, vq_bitmap_t* target) {
    // The quad has the target's size, not the source's, so the copy also rescales. The halving
    // chains of the pixelation, brightness and bloom passes rely on this.
    g->PushRenderTarget(target);
    DrawQuad(g, source, 0, 0, (float)target->width, (float)target->height, PackCurrentColour(g, 255));
    g->PopRenderTargets();
}

// Gives 0 by 0 when no program is current; Draw guards its division by the height for that case.
void ScreenSize(int* width, int* height) {
    vq_program_t* program = VQI_GetCurrentProgram();
    *width = program ? program->width : 0;
    *height = program ? program->height : 0;
}

bool KeyHeld(int code) { return (VQ_GetKeyState(code) & VQ_KEY_STATE_DOWN) != 0; }

bool EndsWith(const char* text, const char* suffix) {
    size_t n = strlen(text), m = strlen(suffix);
    // The length test comes first, so the pointer never starts before the text.
    return n >= m && strcmp(text + n - m, suffix) == 0;
}

}  // namespace

// InitLevel applies this to the stage name kept in the profile. Any ".." refuses the name, even
// inside a file name such as "a..b.xml", and the two endings are case-sensitive.
bool GameStage::IsPlayableStageName(const char* name) {
    if (!name || !name[0]) return false;
    if (strstr(name, "..")) return false;
    PathScheme scheme = GetPathScheme(name);
    if (scheme == PATH_HTTP || scheme == PATH_UNSUPPORTED) return false;
    if (!IsPathValid(name, 0, 0)) return false;
    return EndsWith(name, ".xml") || EndsWith(name, ".nut");
}

// The floor reflection's composite (world rendering, below the framework) blurs through the game stage.
static void BlurReflection(vq_bitmap_t* target, float alpha, float scale) {
    // Blurs a half-size copy (0.5) without the high pass, placed at the origin; the scale argument
    // becomes the blur's spread.
    GameStage::Get()->DrawBlurredTarget(target, 0, 0.0f, 0.0f, alpha, 0.5f, scale);
}

GameStage* GameStage::Get() {
    static GameStage s_instance;
    return &s_instance;
}

void GameStage::Load() {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    int w, h;
    ScreenSize(&w, &h);
    // Targets at full screen size; when Draw works offscreen it requests them again at the current
    // render scale.
    color_target = MakeTarget(g, "rt_color", w, h, false);
    depth_target = MakeTarget(g, "rt_depth", w, h, true);
}

// Accepts four kinds of name: null for an empty stage, "!DYNAMIC" for the one named in the active
// profile, "SetStageFromTopUndoState" to let the editor screen supply it, and otherwise a path to
// load. The collectible switches are set before the stage loads, and they are set even when there
// is no stage.
void GameStage::InitLevel(const char* name) {
    uint32_t t0 = VQ_GetTime();
    // The profile's collectible effects, from the metagame's state through the progression table.
    EngineSettings::SetBool("draw_pixelated", ProgramCalls::IsCollectibleEnabled("PIXELATED"));
    EngineSettings::SetBool("extra_blood_and_gore", ProgramCalls::IsCollectibleEnabled("GRIM_REAPER"));
    EngineSettings::SetBool("enable_ghost", ProgramCalls::IsCollectibleEnabled("SEASHELL"));
    Stage* stage = Stage::Get();
    const char* logged = name;
    nString dynamicName;
    if (!stage) {
        VQ_Log(1, "GameStage: no stage to load '%s' into.", name ? name : "(null)");
        return;
    }
    if (!name) {
        stage->Init(16, 16, 60);
    } else if (strcmp(name, "!DYNAMIC") == 0) {
        Profile* profile = ProfileManager::GetActiveProfile();
        const char* value = profile ? profile->GetValue("STAGE", "filename", "value") : nullptr;
        // No profile, no value or an empty value all lead to the start stage, and so does a name
        // that fails the check below.
        dynamicName.Set(value && value[0] ? value : "stages/start.xml");
        if (!GameStage::IsPlayableStageName(dynamicName.Get())) {
            VQ_Log(1, "LoadingStage: refusing stage '%s'.", dynamicName.Get());
            dynamicName.Set("stages/start.xml");
        }
        logged = dynamicName.Get();
        stage->Load(logged);
    } else if (strcmp(name, "SetStageFromTopUndoState") == 0) {
        // The editor fills the stage itself in answer to this message, so there is no file name to
        // log.
        FrameworkScreens::SendScreenMessage("StageEditor", "SetStageFromTopUndoState", "");
        logged = nullptr;
    } else {
        stage->Load(name);
    }
    VQ_Print("Loading level '%s' took %d msecs.", logged ? logged : "(null)", (int)(VQ_GetTime() - t0));
    // Set before the pending flag, so the total time logged by FinishLevelStart counts from the
    // start of the load.
    level_start_time_ = t0;
    start_pending_ = true;
    // On a loading thread the start stays pending, and FinishLevelStart has to be called later
    // from the main thread.
    if (VQ_Threading_IsMainThread()) FinishLevelStart();
}

void GameStage::FinishLevelStart() {
    // Clearing the flag first makes a second call do nothing, so StartGame runs once per load.
    if (!start_pending_) return;
    start_pending_ = false;
    if (Stage* stage = Stage::Get()) {
        stage->StartGame();
        // A load between frames (the inline task, a script) baked the ground outside any frame's
        // drawing, which leaves the texture empty: the next frame bakes it again.
        stage->ground_rebuild_pending = true;
    }
    VQ_Print("Total level init took %d msecs.", (int)(VQ_GetTime() - level_start_time_));
}

void GameStage::Update(float dt) {
    Stage* stage = Stage::Get();
    if (!stage || stage->paused) return;
    // While the engine settings screen is open the world creeps on by a fixed 0.001 per update,
    // whatever the frame time.
    float step = ScreenManager::IsScreenInStack("EngineSettings") ? 0.001f : dt;
    stage->Update(step);
    // The listener gets time already scaled: a step of 0.016 at time scale 0.5 arrives as 0.008.
    // The stage receives the unscaled step.
    if (g_mirefallow_listener) g_mirefallow_listener->Update(stage, stage->GetTimeScale() * step);
}

void GameStage::PreDraw() {
    if (vq_graphics_api_t* g = Gfx()) NeutralState(g);
}

void GameStage::PostDraw() {
    if (vq_graphics_api_t* g = Gfx()) NeutralState(g);
}

// Returns true on every path, so the result doesn't tell whether the event was used. The listener
// sees the event first and can end the handling; after that only key presses matter.
bool GameStage::OnInputEvent(const vq_event_t* event) {
    if (!event) return true;
    if (g_mirefallow_listener && g_mirefallow_listener->OnInputEvent(event)) return true;
    if (event->type != VQ_EVENT_KEY_DOWN) return true;
    int key = VQ_EventGetInt32(event, 4);
    if (VQ_IsDeveloperModeEnabled()) {
        // There is no return after a shortcut, so the same key press still reaches the editor test
        // and the stage script below.
        if (key == KEY_C) MissionRules::FinishLevel(true);
        if (key == KEY_F) MissionRules::FinishLevel(false);
    }
    Stage* stage = Stage::Get();
    // A play test opened from the editor may return to it even without the editor feature.
    bool editorAllowed = VQ_HasFeature("STAGE_EDITOR") || (stage && stage->play_test);
    if (editorAllowed && KeyHeld(KEY_ALT)) {
        if (key == KEY_E) MirefallowCore::EnterStageEditor(1);
        if (key == KEY_Y) MirefallowCore::EnterStageEditor(2);
    }
    // The script receives the key's name, not its code.
    if (stage) stage->stage_script.OnKeyDown(KeyCodeToName(key));
    return true;
}

// Buttons are recognised by component name; an unnamed or unknown one is ignored.
void GameStage::OnClick(UIComp* component) {
    const char* name = component ? component->name.Get() : nullptr;
    if (!name || !name[0]) return;
    if (strcmp(name, "Editor") == 0) {
        // The mode is sent before the screen is pushed, so the editor already has it when it
        // opens.
        FrameworkScreens::SendScreenMessage("StageEditor", "EnterMode", "RESTART_STAGE");
        FrameworkScreens::PushScreenByName("StageEditor", 0);
    } else if (strcmp(name, "EngineSettings") == 0) {
        FrameworkScreens::PushScreenByName("EngineSettings", 0);
    } else if (strcmp(name, "Cheat") == 0) {
        // Goals are completed first, so that FinishLevel runs with them already done.
        MissionRules::CompleteAllGoals();
        MissionRules::FinishLevel(true);
    } else if (strcmp(name, "GodMode") == 0) {
        GetCindervaleGame().ApplyGodMode();
    }
}

// Direct drawing needs full resolution and none of bloom, pixelation and FXAA. Supersampling and
// dynamic brightness don't count here, so either one alone changes nothing: both take effect only
// when another setting has already sent the world offscreen.
bool GameStage::UsesOffscreenTargets() {
    bool plain = !EngineSettings::GetBool("draw_bloom_filter") && !EngineSettings::GetBool("draw_pixelated") &&
                 EngineSettings::GetBool("render_in_full_resolution") && !EngineSettings::GetBool("antialias_fxaa");
    return !plain;
}

// The order matters: ground baking, then the world, then the composite, then the overlays. Each
// stage leaves its own render target before the next begins, so the overlays land on the screen
// itself.
void GameStage::Draw() {
    if (!EngineSettings::GetBool("rendering_enabled")) return;
    vq_graphics_api_t* g = Gfx();
    Stage* stage = Stage::Get();
    if (!g || !stage) return;
    NeutralState(g);
    bool editorMode = stage->editor_open;

    // A full rebuild only when asked for; decals placed since (footprints, blood) are baked into the
    // ground texture as they come, which is cheap, instead of redrawing the whole ground each time.
    if (stage->ground_rebuild_pending) stage->RebuildGroundTexture();
    stage->BakeGroundDecals();
    g->SetRenderStateBool(4, 1);

    bool offscreen = UsesOffscreenTargets();
    int screenW, screenH;
    ScreenSize(&screenW, &screenH);
    // This frame uses the scale chosen at the end of the previous one, so a changed setting shows
    // one frame later. At scale 2 a 1920 by 1080 screen is rendered at 3840 by 2160.
    int sw = (int)((float)screenW * render_scale_), sh = (int)((float)screenH * render_scale_);
    float next = EngineSettings::GetBool("render_in_full_resolution") ? 1.0f : 0.65f;
    // Supersampling wins over the reduced 0.65 scale, but only offscreen; direct drawing is forced
    // back to 1 on the next line.
    if (offscreen && EngineSettings::GetBool("antialias_supersampling_2x")) next = 2.0f;
    if (!offscreen) next = 1.0f;
    render_scale_ = next;

    vq_bitmap_t* screenTarget = nullptr;
    float ox = 0.0f, oy = 0.0f;
    // At equal size the composite goes straight to the screen at its offset, cut to whole pixels.
    // Otherwise it goes to the origin of an intermediate target, which is stretched over the
    // screen afterwards.
    if (sw == screenW && sh == screenH) {
        const UIMetrics& metrics = VQI_GetUIMetrics();
        ox = (float)(int)metrics.screen_x;
        oy = (float)(int)metrics.screen_y;
    } else {
        screenTarget = MakeTarget(g, "screen_rt_color", sw, sh, false);
    }
    if (offscreen) {
        color_target = MakeTarget(g, "rt_color", sw, sh, false);
        depth_target = MakeTarget(g, "rt_depth", sw, sh, true);
        // Both targets are pushed together, so the world is depth-tested against its own depth
        // buffer at the scaled size.
        g->PushRenderTargetWithDepth(color_target, depth_target);
    }

    stage->view_camera.Apply();
    if (g_mirefallow_listener) g_mirefallow_listener->DrawBeforeWorld(stage);
    // Tells the stage how many target pixels stand for one screen pixel, measured by height; 1
    // when the screen has no height.
    stage->render_scale = screenH > 0 ? (float)sh / (float)screenH : 1.0f;
    // Must be set before the stage draws, since the reflections call it during that draw.
    Stage_SetBlurredTargetDraw(&BlurReflection);
    stage->Draw();
    // The camera's projection is undone while the world's target is still bound; the quads that
    // follow are placed in plain pixel coordinates.
    stage->view_camera.RestoreScreenProjection();
    if (offscreen) g->PopRenderTargets();

    StatesTwoAndFourOff(g);
    NeutralState(g);
    // From here until the matching pop, the composite writes into the intermediate target.
    if (screenTarget) g->PushRenderTarget(screenTarget);

    if (offscreen && color_target) {
        Composite(sw, sh, ox, oy);
        g->SetBlend(VQ_BLEND_NORMAL);
    }

    if (screenTarget) {
        g->PopRenderTargets();
        float one = 1.0f, zero = 0.0f;
        int32_t align = 0;
        g->SetTextTransform(&one, &one, &zero);
        g->SetTextAlign(&align);
        // The composite can leave another blend or alpha behind, which would tint or add the final
        // quad.
        NeutralState(g);
        const UIMetrics& metrics = VQI_GetUIMetrics();
        DrawQuad(g, screenTarget, metrics.screen_x, metrics.screen_y, (float)screenW, (float)screenH,
                 PackCurrentColour(g, 255));
    }
    // Drawn after the composite, so HUD and debug lines are neither blurred nor pixelated and keep
    // the screen's own resolution.
    DrawOverlays(editorMode);
}

// One pass replaces the target with the world picture, pixelated, through FXAA or plain;
// brightness and bloom then blend on top of it. Pixelation takes precedence, so FXAA is skipped
// when both are on.
void GameStage::Composite(int sw, int sh, float ox, float oy) {
    vq_graphics_api_t* g = Gfx();
    g->SetBlend(VQ_BLEND_REPLACE);
    if (EngineSettings::GetBool("draw_pixelated")) {
        DrawPixelated(sw, sh, ox, oy);
    } else {
        ShaderEffectPostProcessing* fxaa = ShaderEffectManager::Get()->postProcessing;
        if (EngineSettings::GetBool("antialias_fxaa") && fxaa && fxaa->shader) {
            SetAlpha(g, 1);
            g->SetBlend(VQ_BLEND_REPLACE);
            ShaderEffectPostProcessing::DrawBitmapTinted(fxaa, color_target, ox, oy, (float)sw, (float)sh);
            // Without this the quads that follow would still run through the FXAA shader.
            g->SetShader(nullptr);
        } else {
            if (EngineSettings::GetBool("antialias_fxaa"))
                ReportOnce(&s_fxaaReported,
                           "GameStage: the post-processing shader is not loaded; FXAA composites rt_color plainly.");
            DrawQuad(g, color_target, ox, oy, (float)sw, (float)sh, PackCurrentColour(g, 255));
        }
    }
    if (EngineSettings::GetBool("dynamic_brightness")) DrawDynamicBrightness(sw, sh, ox, oy);
    if (EngineSettings::GetBool("draw_bloom_filter")) DrawBloom(sw, sh, ox, oy);
}

// Shrinks the picture in halves and draws the quarter-size copy back at full size: 1920 by 1080
// becomes 480 by 270, so one texel covers a block of 4 by 4 pixels.
void GameStage::DrawPixelated(int sw, int sh, float ox, float oy) {
    vq_graphics_api_t* g = Gfx();
    int w = color_target->width, h = color_target->height;
    vq_bitmap_t* div2 = MakeTarget(g, "SCREEN_DIV_2", w / 2, h / 2, false);
    vq_bitmap_t* div4 = MakeTarget(g, "SCREEN_DIV_4", w / 4, h / 4, false);
    vq_bitmap_t* div8 = MakeTarget(g, "SCREEN_DIV_8", w / 8, h / 8, false);
    // Leaves before drawing anything, so the composite then has no world picture from this pass.
    if (!div2 || !div4 || !div8) return;
    g->SetBlend(VQ_BLEND_REPLACE);
    CopyInto(g, color_target, div2);
    CopyInto(g, div2, div4);
    CopyInto(g, div4, div8);
    // Filter 1 applies to the enlarging quad alone; later draws get filter 2.
    g->SetPixelFilter(1);
    DrawQuad(g, div4, ox, oy, (float)sw, (float)sh, PackCurrentColour(g, 255));
    g->SetPixelFilter(2);
}

// Estimates the picture's overall colour by halving it until a side is under 3 pixels, then
// subtracts that colour faintly from the whole screen, so bright scenes are dimmed more than dark
// ones. From 1920 by 1080 the last level is 3 by 2, at divisor 512.
void GameStage::DrawDynamicBrightness(int sw, int sh, float ox, float oy) {
    vq_graphics_api_t* g = Gfx();
    char name[32];
    vq_bitmap_t* previous = color_target;
    for (int d = 2; d > 0; d *= 2) {
        // The levels for 2, 4 and 8 have the same names and sizes as the pixelation's targets, and
        // are filled afresh here.
        snprintf(name, sizeof name, "SCREEN_DIV_%d", d);
        vq_bitmap_t* level = MakeTarget(g, name, color_target->width / d, color_target->height / d, false);
        if (!level) break;
        g->SetBlend(VQ_BLEND_REPLACE);
        CopyInto(g, previous, level);
        previous = level;
        if (level->width < 3 || level->height < 3) break;
    }
    g->SetBlend(VQ_BLEND_SUBTRACTIVE);
    SetAlpha(g, 0.25f);
    SetColor(g, 1, 1, 1);
    // The alpha travels in the vertex colour: 0.25 times 255, cut to 63. Sampling the centre texel
    // gives one flat colour instead of a stretched image.
    DrawQuad(g, previous, ox, oy, (float)sw, (float)sh, PackCurrentColour(g, (uint32_t)(0.25f * 255.0f)), true);
    g->SetBlend(VQ_BLEND_NORMAL);
}

// Fills in the sizes that bring the picture to a height of 720, so the blur looks alike at
// different resolutions, and returns how many there are. 3840 by 2160 gives 1920 by 1080 and then
// 1280 by 720; 1920 by 1080 gives 1280 by 720 directly.
int GameStage::BloomLevelSizes(int width, int height, int sizes[][2], int capacity) {
    int count = 0;
    int h = height - 720;
    // Within 10 pixels of 720 no resizing is worth a pass, and the picture itself serves as the
    // base.
    if (h <= 10 && h >= -10) return 0;
    int sourceW = width, sourceH = height;
    for (int k = 0; k < 15 && count < capacity; ++k) {
        int hh = sourceH / 2;
        int w, nh;
        if (sourceH >= 1442) {
            w = sourceW / 2;
            nh = hh;
        } else {
            // Keeps the aspect ratio: for 1920 by 1080, hh is 540, and 1920 * 720 / 540 / 2 is
            // 1280. A smaller picture is enlarged the same way. The product is taken in 64 bits so
            // it can't overflow.
            w = hh > 0 ? (int)(((int64_t)sourceW * 720 / hh) / 2) : sourceW;
            nh = 720;
        }
        sizes[count][0] = w;
        sizes[count][1] = nh;
        ++count;
        sourceW = w;
        sourceH = nh;
        // Only the second branch ends the loop, since a halved height of at least 721 still needs
        // another step.
        if (nh <= 720) break;
    }
    return count;
}

// Isolates bright areas with the high pass, blurs them at a quarter and an eighth of the base size
// and adds both to the screen. The high pass runs once, in the first step; later steps only shrink
// and blur its result.
void GameStage::DrawBloom(int sw, int sh, float ox, float oy) {
    vq_graphics_api_t* g = Gfx();
    int sizes[15][2];
    int count = BloomLevelSizes(color_target->width, color_target->height, sizes, 15);
    vq_bitmap_t* base = color_target;
    char name[32];
    for (int k = 0; k < count; ++k) {
        snprintf(name, sizeof name, "GLOW_LEVEL_%d", k);
        vq_bitmap_t* level = MakeTarget(g, name, sizes[k][0], sizes[k][1], false);
        if (!level) break;
        g->SetBlend(VQ_BLEND_REPLACE);
        SetAlpha(g, 1);
        SetColor(g, 1, 1, 1);
        CopyInto(g, base, level);
        // Each level is made from the one before, so no copy shrinks by much more than half and
        // fine detail isn't skipped.
        base = level;
    }
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    bool ready =
        effects->gaussianBlur && effects->gaussianBlur->shader && effects->highPass && effects->highPass->shader;
    if (!ready) {
        ReportOnce(&s_bloomReported, "GameStage: the bloom's blur shaders are not loaded; no bloom is drawn.");
        return;
    }
    g->SetBlend(VQ_BLEND_REPLACE);
    vq_bitmap_t* half = nullptr;
    vq_bitmap_t* quarter;
    vq_bitmap_t* eighth;
    // From a base of 1280 by 720 both qualities end with 320 by 180 and 160 by 90. The better one
    // goes through 640 by 360 first and uses more blur passes.
    if (!EngineSettings::GetBool("high_quality_bloom")) {
        quarter = MakeTarget(g, "GLOW_0_25", base->width / 4, base->height / 4, false);
        eighth = quarter ? MakeTarget(g, "GLOW_0_125", quarter->width / 2, quarter->height / 2, false) : nullptr;
        if (!quarter || !eighth) return;
        BloomStep(base, quarter, 2.5f, true, 1);
        BloomStep(quarter, eighth, 1.05f, false, 4);
    } else {
        half = MakeTarget(g, "GLOW_0_5", base->width / 2, base->height / 2, false);
        quarter = half ? MakeTarget(g, "GLOW_0_25", half->width / 2, half->height / 2, false) : nullptr;
        eighth = quarter ? MakeTarget(g, "GLOW_0_125", quarter->width / 2, quarter->height / 2, false) : nullptr;
        if (!half || !quarter || !eighth) return;
        g->PushRenderTarget(half);
        g->ClearScreen(0, 0, 0);
        SetAlpha(g, 1);
        effects->highPass->exponent = 4.0f;
        ShaderEffect::DrawBitmap(effects->highPass, base, 0, 0,
                                 base->height > 0 ? (float)half->height / (float)base->height : 1.0f);
        // The effect object is shared, so the exponent goes back to 3 after use.
        effects->highPass->exponent = 3.0f;
        g->PopRenderTargets();
        g->SetShader(nullptr);
        BloomStep(half, quarter, 1.5f, false, 2);
        BloomStep(quarter, eighth, 1.05f, false, 5);
    }
    g->SetBlend(VQ_BLEND_ADDITIVE);
    // The weights are 86 and 172 of 255, about a third and two thirds, so together the two layers
    // add roughly one full layer, with the wider glow the stronger.
    DrawQuad(g, quarter, ox, oy, (float)sw, (float)sh, PackCurrentColour(g, 0x56));
    DrawQuad(g, eighth, ox, oy, (float)sw, (float)sh, PackCurrentColour(g, 0xAC));
    g->SetShader(nullptr);
    if (VQ_IsDeveloperModeEnabled()) DrawBloomViews(base, half, quarter, eighth, sw, sh, ox, oy);
}

void GameStage::DrawBloomViews(vq_bitmap_t* base, vq_bitmap_t* half, vq_bitmap_t* quarter, vq_bitmap_t* eighth, int sw,
                               int sh, float ox, float oy) {
    vq_graphics_api_t* g = Gfx();
    // Lays the images out over a cleared screen. With a base of 1280 by 720 the half sits at (2,
    // 722), the quarter at (644, 720) and the eighth at (644, 904). The half image is null in the
    // lower quality.
    if (KeyHeld(KEY_I)) {
        g->ClearScreen(0.0f, 0.2f, 0.3f);
        g->SetBlend(VQ_BLEND_NORMAL);
        SetAlpha(g, 1);
        float bw = (float)base->width, bh = (float)base->height;
        float x = 2, y = 2;
        g->DrawBitmap(base, &x, &y);
        if (half) {
            y = 2 + bh;
            g->DrawBitmap(half, &x, &y);
        }
        x = 4 + bw / 2;
        y = bh;
        g->DrawBitmap(quarter, &x, &y);
        y = 4 + bh + (float)quarter->height;
        g->DrawBitmap(eighth, &x, &y);
    } else if (KeyHeld(KEY_J)) {
        ShaderEffectPostProcessing* blend = ShaderEffectManager::Get()->bloomBlend;
        if (!blend || !blend->shader) return;
        SetAlpha(g, 1);
        g->SetBlend(VQ_BLEND_REPLACE);
        // The blend shader reads the two glow levels from texture slots 1 and 2 while color_target
        // is drawn.
        g->SetTexture(1, quarter);
        g->SetTexture(2, eighth);
        ShaderEffectPostProcessing::DrawBitmapTinted(blend, color_target, ox, oy, (float)sw, (float)sh);
        g->SetShader(nullptr);
    }
}

// Shrinks source to the target's height and blurs it into target. From 1280 by 720 to 320 by 180
// the factor is 0.25, and the intermediate is 384 by 244 with the picture starting at (32, 32).
// With 0 passes it is a plain scaled copy.
void GameStage::BloomStep(vq_bitmap_t* source, vq_bitmap_t* target, float strength, bool highPass, int passes) {
    vq_graphics_api_t* g = Gfx();
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    int32_t blend = g->GetBlend ? g->GetBlend() : VQ_BLEND_NORMAL;
    float s = source->height > 0 ? (float)target->height / (float)source->height : 1.0f;
    g->SetBlend(VQ_BLEND_REPLACE);
    // With passes the source goes into a shared target with a 32-pixel border, which the blur
    // then reads into the real target.
    vq_bitmap_t* bordered =
        passes == 0 ? target
                    : ShaderEffectManager::GetGeneralUsageRenderTarget((int)((float)source->width * s + 64.0f),
                                                                       (int)((float)source->height * s + 64.0f));
    if (!bordered) return;
    float border = passes == 0 ? 0.0f : 32.0f;
    g->PushRenderTarget(bordered);
    // The intermediate is shared between users, and leftovers in the border would bleed into the
    // blurred edges.
    g->ClearScreen(0, 0, 0);
    if (!highPass) {
        ShaderEffect::DrawPlaced(source, border, border, s);
    } else {
        SetAlpha(g, 1);
        effects->highPass->exponent = 4.0f;
        ShaderEffect::DrawBitmap(effects->highPass, source, border, border, s);
        effects->highPass->exponent = 3.0f;
    }
    g->PopRenderTargets();
    if (passes > 0) {
        // The blur draws with the blend that was active on entry; the shrinking copy needed
        // REPLACE.
        g->SetBlend(blend);
        SetAlpha(g, 1);
        SetColor(g, 1, 1, 1);
        g->PushRenderTarget(target);
        ShaderEffectGaussianBlur* blur = effects->gaussianBlur;
        blur->spacing = 0.805f;
        blur->passes = passes;
        blur->strength = strength;
        // The inset of 32 leaves the border out of the visible result while the blur can still
        // sample it.
        ShaderEffect::DrawPassesQuadInset(blur, bordered, 0, 0, (float)target->width, (float)target->height, 1.0f,
                                          32.0f);
        g->PopRenderTargets();
    }
    g->SetShader(nullptr);
}

// World-space overlays come first, under the camera; after the projection is restored, the stage
// script and the HUD draw in screen coordinates. The HUD is left out while the editor is open.
void GameStage::DrawOverlays(bool editorMode) {
    vq_graphics_api_t* g = Gfx();
    Stage* stage = Stage::Get();
    StatesTwoAndFourOff(g);
    NeutralState(g);
    g->SetShader(nullptr);
    // Draw has already restored the screen projection, so the camera must be applied again to line
    // overlays up with the world.
    stage->view_camera.Apply();
    if (EngineSettings::GetBool("draw_actor_huds")) {
        if (g_mirefallow_listener) {
            // Uses the stage's visible set, so off-screen actors cost nothing here; projectiles
            // are skipped.
            const nArray<StageObject*>& drawn = stage->visible_set.lists[STAGE_OBJECT_ACTOR];
            for (int i = 0; i < drawn.Count(); ++i) {
                Actor* actor = static_cast<Actor*>(drawn[i]);
                if (actor->flags & ACTOR_FLAG_PROJECTILE) continue;
                g_mirefallow_listener->DrawActorOverlay(actor);
            }
        }
        // The actor overlays may have changed these states, and the surfaces below expect them
        // reset.
        StatesTwoAndFourOff(g);
        NeutralState(g);
        if (stage->GetNumberOfActors() > 0) ReportOnce(&s_hudReported, "GameStage: actor renderers draw no HUD yet.");
    }
    if (EngineSettings::GetBool("draw_scriptable_surfaces")) {
        int n = stage->GetNumberOfObjectsOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE);
        for (int i = 0; i < n; ++i) {
            StageObject* object = stage->GetObjectOfKind(STAGE_OBJECT_SCRIPTABLE_SURFACE, i);
            if (object && object->IsVisible()) static_cast<StageScriptableSurface*>(object)->DrawHUD();
        }
    }
    if (EngineSettings::GetBool("draw_pathfinding_connections") && stage->pathfinder) stage->pathfinder->DebugDraw();
    if (g_mirefallow_listener) g_mirefallow_listener->DrawWorldOverlay(stage);
    stage->DrawDebugLines();
    stage->view_camera.RestoreScreenProjection();
    stage->stage_script.OnDraw();
    g->SetShader(nullptr);
    if (!editorMode && g_mirefallow_listener) g_mirefallow_listener->DrawHud();
}

// Draws a blurred copy of bitmap at (x, y), optionally keeping just its bright parts. The copy is
// made at `scale` times the size, with an 8-pixel border for the blur to run into: 200 by 100 at
// 0.5 needs a target of 116 by 66.
void GameStage::DrawGlowLayer(vq_bitmap_t* bitmap, bool highPass, float x, float y, float alpha, float scale,
                              float spread) {
    vq_graphics_api_t* g = Gfx();
    ShaderEffectManager* effects = ShaderEffectManager::Get();
    if (!bitmap || !g) return;
    if (!effects->gaussianBlur || !effects->gaussianBlur->shader || (highPass && !effects->highPass)) {
        ReportOnce(&s_glowReported, "GameStage: the blur shaders are not loaded; glow layers are not drawn.");
        return;
    }
    // The caller's blend is kept for the final draw; building the copy needs REPLACE.
    int32_t blend = g->GetBlend ? g->GetBlend() : VQ_BLEND_NORMAL;
    g->SetBlend(VQ_BLEND_REPLACE);
    vq_bitmap_t* target = ShaderEffectManager::GetGeneralUsageRenderTarget(
        (int)(scale * (float)bitmap->width + 16.0f), (int)(scale * (float)bitmap->height + 16.0f));
    if (!target) return;
    g->PushRenderTarget(target);
    g->ClearScreen(0, 0, 0);
    if (!highPass) {
        ShaderEffect::DrawPlaced(bitmap, 8, 8, scale);
    } else {
        SetAlpha(g, 1);
        effects->highPass->exponent = 3.0f;
        ShaderEffect::DrawBitmap(effects->highPass, bitmap, 8, 8, scale);
    }
    g->PopRenderTargets();
    g->SetBlend(blend);
    SetAlpha(g, alpha);
    SetColor(g, 1, 1, 1);
    // The inverse scale brings the small copy back to the bitmap's full size. A scale of 0 falls
    // back to 1 to avoid the division.
    float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
    float m[16] = {inverse, 0, 0, 0, 0, inverse, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    g->PushWorldTransform(m);
    ShaderEffectGaussianBlur* blur = effects->gaussianBlur;
    // BloomStep sets other values on this same blur object, so all three are set anew before each
    // draw.
    blur->spacing = 0.8f;
    blur->passes = 2;
    blur->strength = 1.125f;
    // Positions are scaled down because the transform scales them up again, and the border is
    // taken off. With x 100, scale 0.5 and spread 1 this gives 42, drawn at 84; the border covers
    // 16 pixels there, so the picture starts at 100.
    ShaderEffect::DrawThroughRenderTarget(blur, target, scale * x - 8.0f * spread, scale * y - 8.0f * spread, alpha,
                                          spread);
    g->PopWorldTransform();
    g->SetShader(nullptr);
}

void GameStage::DrawBlurredTarget(vq_bitmap_t* target, int flag, float x, float y, float alpha, float ratio,
                                  float scale) {
    if (!target) {
        VQ_Log(1, "GameStage::DrawBlurredTarget: no target to blur.");
        return;
    }
    // The names shift here: ratio becomes the size of the working copy and scale the blur's
    // spread. A nonzero flag selects the high pass.
    DrawGlowLayer(target, flag != 0, x, y, alpha, ratio, scale);
}

// The static flag makes repeated calls harmless, so the stage is registered once.
void RegisterGameImplementations() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    GameManager::RegisterGameImplementation(GameStage::Get());
    // The stage screen links itself into the screen list when made.
    ScreenStage::Get();
}
