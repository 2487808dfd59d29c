// The listener's stage, frame, drawing and input hooks: short sequences of calls into the game
// rules, the mission logic, the HUD and the game camera, in a fixed order.
#include <math.h>
#include <stdio.h>
#include <strings.h>

#include <string>
#include <vector>

#include "actors/AIHelpers.h"
#include "framework/HudHooks.h"
#include "framework/MissionHooks.h"
#include "actors/Actor.h"
#include "actors/ActorType.h"
#include "actors/CindervaleAIState.h"
#include "actors/CindervaleActorAttributesData.h"
#include "actors/Weapon.h"
#include "actors/WeaponType.h"
#include "ai/ActorAIInteractive.h"
#include "core/EngineFlags.h"
#include "core/Events.h"
#include "core/InputState.h"
#include "core/Log.h"
#include "core/vq_api.h"
#include "data/DataManager.h"
#include "filesystem/FileSystemService.h"
#include "framework/AutoTestRun.h"
#include "framework/CindervaleGame.h"
#include "framework/CindervaleGameInternal.h"
#include "framework/CindervaleMirefallowListener.h"
#include "framework/FrameworkScreens.h"
#include "framework/Profile.h"
#include "framework/ProfileManager.h"
#include "framework/Timeline.h"
#include "player/CindervalePlayer.h"
#include "stage/GameCamera.h"
#include "stage/KeyValueStore.h"
#include "stage/Stage.h"
#include "ui/ControlSettings.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/VirtualControls.h"
#include "ui/components/UIComp.h"

namespace {

// Null until the engine interface is set, so the drawing hooks test the result and skip their
// drawing.
vq_graphics_api_t* Gfx() { return vq ? vq->graphics : nullptr; }

CindervaleGame& Rules() { return GetCindervaleGame(); }

// Both actor drawing hooks start with this test. The comparison is written as "greater than zero",
// so hit points that are not a number count as dead too.
bool IsLiving(const Actor* actor) {
    return actor && actor->serial_number != 0 && actor->type && actor->hitPoints > 0.0f;
}

// Null means the actor has no key values or lacks this key, while an empty string is a key present
// without text. UpdateTriggers treats the two alike for the screen name but not for the message
// parameters.
const char* KeyText(Actor* actor, const char* name) {
    return actor && actor->key_values ? actor->key_values->GetString(name, nullptr) : nullptr;
}

// Does nothing while no "Stage" screen exists, and passes over markers that screen lacks.
// OnGameStart uses the instant form; DrawHud calls the fading one with the visibility wanted at
// that moment.
void FadeHudMarkers(bool visible, bool instant) {
    Screen* screen = Screen::FindScreen("Stage");
    if (!screen) return;
    const char* names[] = {"ui_marker_right", "marker_midpanel", "ui_marker_0",
                           "ui_marker_1",     "ui_marker_2",     "ui_marker_3"};
    for (const char* name : names) {
        UIComp* component = screen->GetComp(name);
        if (!component) continue;
        if (instant)
            ScreenManager::SetCompVisible(component, visible);
        else
            ScreenManager::FadeCompVisible(component, visible);
    }
}

// The graphics interface takes its numbers by address; these wrappers take them by value so that
// callers can pass constants.
void SetColor(vq_graphics_api_t* g, float r, float gr, float b) { g->SetColor(&r, &gr, &b); }
void SetAlpha(vq_graphics_api_t* g, float a) { g->SetAlpha(&a); }

// Text scale (1, 1), rotation 0, alignment 0, alpha 1, colour white, blend 1.
void ResetDrawingState(vq_graphics_api_t* g) {
    float one = 1.0f, zero = 0.0f;
    int32_t align = 0;
    g->SetTextTransform(&one, &one, &zero);
    g->SetTextAlign(&align);
    SetAlpha(g, 1.0f);
    SetColor(g, 1.0f, 1.0f, 1.0f);
    g->SetBlend(1);
}

void Rect(vq_graphics_api_t* g, float x, float y, float w, float h) { g->DrawRect(&x, &y, &w, &h); }

// A missing cell and a cell without a tile both count as no ground.
bool HasGround(Stage* stage, int x, int y) {
    StageCell* cell = stage->GetCell(x, y);
    return cell && cell->tile.tile;
}

}  // namespace

// ---- Stage ----

void CindervaleMirefallowListener::OnStagePrepared(Stage* stage) {
    Rules().SetUpLevel(stage);
    MissionHooks::PrepareStage(stage);
}

void CindervaleMirefallowListener::OnGameStart(Stage* stage) {
    // The railgun's bullet is fetched once a run (the data may not ship it yet).
    const char* railgun = "actors/bullet-railgun.xml";
    if (!railgun_fetched_) {
        // Set before the file is looked for, so a missing file is also tried only once and
        // railgun_type_ then keeps its earlier value.
        railgun_fetched_ = true;
        if (VQ_FileSystem_FileExists(railgun)) railgun_type_ = ActorType::Get(railgun, 1);
    }
    // Must come before the camera set-up below, which asks whether player 0 has an actor once the
    // level has been started.
    Rules().StartLevel(stage);
    GameCamera* camera = GameCamera::Get();
    camera->Reset();
    // With nobody to follow (no player spawned) the camera looks at the middle of the stage.
    CindervalePlayer* first = Rules().GetPlayer(0);
    if (stage && !(first && first->GetActor())) {
        // A world 3200 wide and 1600 high puts the focus at (1600, 800, 0).
        camera->focus[0] = 0.5f * (float)stage->world_width;
        camera->focus[1] = 0.5f * (float)stage->world_height;
        camera->focus[2] = 0.0f;
    }
    // A whole update with no time passing, so that markers, goal panel and camera match the new
    // level at once. It runs the triggers as well: a player who starts on a marker can get its
    // screen here.
    Update(stage, 0.0f);
    SoundDefinitions::Init();
    CindervaleLootManager::Init(stage);
    FadeHudMarkers(true, true);
    ControlSettings& controls = ControlSettings::Get();
    const char* ability = MissionHooks::GetEquippedAbilityId();
    // Needs both the player's setting and an equipped ability, whose id is empty when there is
    // none. Nothing here hides a button: if a condition fails, the control keeps the visibility it
    // had.
    if (controls.GetAbilityButtonVisible() && ability && *ability) VirtualControls::SetControlVisible("ABILITY", true);
    if (controls.GetReloadButtonVisible()) VirtualControls::SetControlVisible("RELOAD", true);
}

void CindervaleMirefallowListener::OnEditorModeEntered(bool) { GameCamera::Get()->Shutdown(); }

void CindervaleMirefallowListener::OnEditorModeLeft(bool restartMode) {
    if (restartMode) Rules().BeginDropExtraPlayers();
}

void CindervaleMirefallowListener::OnActorSpawned(Actor* actor) { Rules().OnActorSpawned(actor); }

void CindervaleMirefallowListener::OnActorKilled(Actor* actor) { Rules().OnActorKilled(actor); }

namespace {

// "enemy type with weapon" for the automatic run's report of what hurt the hero.
std::string DamageSource(StageObject* source, int damageType) {
    // The kind is tested before the cast because a damage source can be another sort of stage
    // object. Such a source, or none at all, is reported as "the stage".
    Actor* a = source && source->kind == STAGE_OBJECT_ACTOR ? static_cast<Actor*>(source) : nullptr;
    if (!a) return "the stage";
    Actor* who = AIHelpers::GetResponsibleActor(a);
    // For something acting on another's behalf this is the actor behind it; without one the source
    // answers for itself.
    if (!who) who = a;
    std::string text = who->type ? who->type->name.Get() : "an actor";
    // When source and responsible actor differ, the weapon that actor holds is named, or else the
    // source's own type. When they are the same, the damage type picks the ending, as in "<type
    // name> by melee".
    if (a != who && who->weapon && who->weapon->weaponType)
        text += std::string(" with ") + who->weapon->weaponType->fileName.Get();
    else if (a != who && a->type)
        text += std::string(" with ") + a->type->name.Get();
    else
        text += damageType == DAMAGE_MELEE       ? " by melee"
                : damageType == DAMAGE_EXPLOSION ? " by explosion"
                                                 : " by contact";
    return text;
}

}  // namespace

float CindervaleMirefallowListener::ModifyDamage(Actor* target, StageObject* source, int damageType, float amount) {
    // The rules alone decide the damage. What follows only reports it to the automatic run and
    // leaves the returned value unchanged.
    const float taken = Rules().ModifyDamage(target, source, damageType, amount);
    CindervaleAIState* state = target ? target->GetCindervaleState() : nullptr;
    // The health the living hero loses (a hit past its last health, or on its body, loses no more).
    if (state && state->player && taken > 0.0f && target->hitPoints > 0.0f && AutoTestRun::IsMissionRunning()) {
        const MissionStartState* start = MissionStartState::Get();
        // Hit points are still those from before the hit. With 12 left, a hit of 30 is reported as
        // 12 lost and as fatal; a hit of 5 is reported as 5 and not fatal.
        const float lost = taken < target->hitPoints ? taken : target->hitPoints;
        // The clock is scaled by a thousandth, so 65500 is reported as 65.5; without a mission
        // start state the time is 0.
        AutoTestRun::HeroDamaged(DamageSource(source, damageType).c_str(), lost, taken >= target->hitPoints,
                                 start ? 0.001f * (float)start->mission_clock : 0.0f);
    }
    return taken;
}

bool CindervaleMirefallowListener::ShouldCollide(Actor* a, Actor* b) { return Rules().ShouldCollide(a, b); }

// ---- The frame ----

void CindervaleMirefallowListener::Update(Stage* stage, float seconds) {
    CindervaleGame& rules = Rules();
    // Triggers come first, so a screen pushed by a marker is requested before the camera, rules
    // and mission logic advance.
    for (int i = 0; i < rules.GetNumPlayers(); ++i) UpdateTriggers(rules.GetPlayer(i));
    for (int i = 0; i < rules.GetNumPlayers(); ++i) HudHooks::UpdatePlayerMarkers(i);
    HudHooks::UpdateGoalPanel(seconds);
    GameCamera* camera = GameCamera::Get();
    camera->UpdateEffects(seconds);
    // The camera moves before the rules and the mission logic, so it works from what their
    // previous update left.
    camera->Update(stage, false, seconds);
    rules.Update(stage, seconds);
    MissionHooks::Update(seconds);
    // Everything above also runs without a stage; only the tips below need one to list its actors.
    if (!stage) return;
    for (int i = 0; i < rules.GetNumPlayers(); ++i) {
        CindervalePlayer* player = rules.GetPlayer(i);
        // A player whose control is disabled gets no tip updates. The inner loop visits the whole
        // actor list for each remaining player: two players and 300 actors mean 600 attribute
        // lookups a call.
        if (!player->IsControlEnabled()) continue;
        for (int a = 0; a < stage->GetNumberOfActors(); ++a) {
            Actor* actor = static_cast<Actor*>(stage->GetActorByIndex(a));
            CindervaleActorAttributesData* attributes = CindervaleActorAttributesData::Of(actor);
            if (attributes && attributes->interaction_type != INTERACTION_NONE) HudHooks::UpdateActorTip(actor, player);
        }
    }
}

// Handles two independent markers under the player. A "story" marker works once, remembered on the
// marker itself; a "push_ui" marker works once per visit, remembered on the player in
// pushed_screen.
void CindervaleMirefallowListener::UpdateTriggers(CindervalePlayer* player) {
    if (!player) return;
    if (Actor* story = player->FindTriggerUnder("story")) {
        if (story->key_values && !story->key_values->GetBoolean("seen", false)) {
            // The mark sits on the marker, so the first player to step on it uses it up for the
            // others too. It is set before the window is looked for, hence also when nothing can
            // be shown.
            story->key_values->SetBoolean("seen", true);
            const char* storyId = KeyText(story, "story_id");
            // The game's story is told by its own timeline screens; a stage (a mod's) that places a
            // story marker gets one report and the game goes on, not a missing screen pushed.
            static bool reported = false;
            if (Screen::FindScreen("StoryWindow")) {
                // Both messages go out before the push, so the window knows its story and stage
                // when it opens. Missing values are sent as empty text, never as null.
                FrameworkScreens::SendScreenMessage("StoryWindow", "story_marker_id", storyId ? storyId : "");
                const char* event = Timeline::GetCurrentEvent();
                DMNode* node = event ? Timeline::GetEvent(event) : nullptr;
                const char* stageId = node ? node->GetValue("stage") : nullptr;
                FrameworkScreens::SendScreenMessage("StoryWindow", "stage_id", stageId ? stageId : "");
                FrameworkScreens::PushScreenByName("StoryWindow", 0);
            } else if (!reported) {
                // The flag is static and shared by all story markers: once one has been logged, a
                // second with another id stays silent.
                VQ_Log(1, "Story marker '%s' not shown: this game has no story window.", storyId ? storyId : "");
                reported = true;
            }
        }
    }
    Actor* trigger = player->FindTriggerUnder("push_ui");
    if (!trigger) {
        // Stepping off the marker forgets the screen, which arms the trigger for the next visit.
        player->pushed_screen.clear();
        return;
    }
    // Without this test the screen would be pushed again on every update while the player stands
    // there. It also holds when the player passes straight from one push_ui marker to another,
    // since pushed_screen is cleared only between markers.
    if (!player->pushed_screen.empty()) return;
    const char* screenName = KeyText(trigger, "ui_to_push");
    const char* name = KeyText(trigger, "parm_name");
    const char* value = KeyText(trigger, "parm_value");
    if (!screenName || !*screenName) return;
    // An area whose unlocking the profile has already acknowledged is not announced again. This
    // return leaves pushed_screen empty, so the profile is asked on each update while the player
    // stays. Without an active profile the screen is shown.
    if (strcasecmp(screenName, "UnlockArea") == 0 && name && strcasecmp(name, "id") == 0 && value) {
        Profile* profile = ProfileManager::GetActiveProfile();
        if (profile && profile->IsValueAcknowledged("UNLOCKED_AREAS", value)) return;
    }
    // The screen name comes from the stage's data, so tool screens open from a marker only in
    // developer mode.
    if (!VQ_IsDeveloperModeEnabled() && ActorAIInteractive::IsToolScreen(screenName)) {
        VQ_Log(1, "push_ui: screen '%s' refused.", screenName);
        // Remembered so that the refusal is reported once per visit.
        player->pushed_screen = screenName;
        return;
    }
    // Sent only when the marker has both name and value, and before the push so that the screen
    // opens with them.
    if (name && value) FrameworkScreens::SendScreenMessage(screenName, name, value);
    // The player object can be handed only to a screen that is found; the push below is attempted
    // either way.
    if (Screen* screen = Screen::FindScreen(screenName))
        ScreenManager::SendScreenObject(screen, "cindervale_player", player);
    FrameworkScreens::PushScreenByName(screenName, 0);
    player->pushed_screen = screenName;
}

// ---- Drawing ----

void CindervaleMirefallowListener::DrawBeforeWorld(Stage* stage) {
    vq_graphics_api_t* g = Gfx();
    if (!g) return;
    ResetDrawingState(g);
    // Clearing to the fog colour lets places where the world draws nothing blend with the fogged
    // distance.
    g->ClearColorAndDepth(FogColor[0], FogColor[1], FogColor[2], 1.0f, 1.0f);
}

// Extends the stage's edge outward in black: each border cell with ground gets a strip 20 cells
// long, and each corner cell with ground a square of the same size. Border cells without ground
// get nothing, leaving gaps there.
void CindervaleMirefallowListener::DrawStageExtras(Stage* stage, int view) {
    vq_graphics_api_t* g = Gfx();
    if (!g || !stage || !stage->cells) return;
    SetColor(g, 0.0f, 0.0f, 0.0f);
    SetAlpha(g, 1.0f);
    g->SetBlend(3);
    float depth = -121.0f;
    g->SetDepth(&depth);
    g->SetRenderStateBool(2, 1);
    g->SetRenderStateBool(4, 1);
    const float c = (float)stage->cell_size;
    const int w = stage->width, h = stage->height;
    // With cells of 50 units the strips are 1000 long; on a stage 40 cells high the bottom ones
    // start at y = 2000 and end at 3000.
    const float far = 20.0f * c;
    for (int i = 0; i < w; ++i) {
        if (HasGround(stage, i, 0)) Rect(g, i * c, -far, c, far);
        if (HasGround(stage, i, h - 1)) Rect(g, i * c, h * c, c, far);
    }
    for (int j = 0; j < h; ++j) {
        if (HasGround(stage, 0, j)) Rect(g, -far, j * c, far, c);
        if (HasGround(stage, w - 1, j)) Rect(g, w * c, j * c, far, c);
    }
    // The strips run straight out from the sides and leave the four diagonal areas open; these
    // squares fill them.
    if (HasGround(stage, 0, 0)) Rect(g, -far, -far, far, far);
    if (HasGround(stage, w - 1, h - 1)) Rect(g, w * c, h * c, far, far);
    if (HasGround(stage, w - 1, 0)) Rect(g, w * c, -far, far, far);
    if (HasGround(stage, 0, h - 1)) Rect(g, -far, h * c, far, far);
}

void CindervaleMirefallowListener::DrawWorldOverlay(Stage* stage) {
    GameCamera::Get()->DrawFlashOverlays(stage);
    MissionHooks::DrawGhost(stage);
    // Makes the exit tips start from the screen manager's depth instead of one left by the flashes
    // or the ghost.
    ScreenManager::ResetDrawDepth();
    DrawExitTips(stage);
}

void CindervaleMirefallowListener::DrawExitTips(Stage* stage) {
    if (!stage) return;
    CindervaleGame& rules = Rules();
    for (int i = 0; i < rules.GetNumPlayers(); ++i) {
        CindervalePlayer* player = rules.GetPlayer(i);
        Actor* actor = player->GetActor();
        if (!actor || player->last_device_kind == 4) continue;
        float at[3];
        actor->GetWorldPosition(at);
        float exitDistance = 0.0f, jumpDistance = 0.0f;
        StageMarker* nearest = NearestMarker(stage, "exit", at, &exitDistance);
        StageMarker* jump = NearestMarker(stage, "jump_to_level", at, &jumpDistance);
        // The distance must change together with the marker, because the radius test below uses
        // both. An exit at 120 loses to a jump marker at 80; on a tie the exit stays.
        if (jump && (!nearest || jumpDistance < exitDistance)) nearest = jump, exitDistance = jumpDistance;
        // Only the nearest marker is tested, against its own radius; standing exactly on the
        // radius counts as inside.
        if (!nearest || exitDistance > nearest->radius) continue;
        HudHooks::DrawUseTip(nearest, player);
    }
}

// Returns null when the stage has no such marker, and the distance is then 0, so callers must test
// the pointer before trusting the distance. At most 100 markers are considered.
StageMarker* CindervaleMirefallowListener::NearestMarker(Stage* stage, const char* id, const float at[3],
                                                         float* distance) {
    StageObject* markers[100];
    int count = stage->GetMarkersById(markers, 100, id);
    StageMarker* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        float p[3];
        markers[i]->GetWorldPosition(p);
        // Measured in the ground plane, ignoring height: offsets of 3 and 4 give 5.
        float d = sqrtf((p[0] - at[0]) * (p[0] - at[0]) + (p[1] - at[1]) * (p[1] - at[1]));
        // The first marker is taken whatever its distance, since best starts at 0 and nothing
        // could beat it. Of equally near markers the earlier one stays.
        if (!nearest || d < best) nearest = static_cast<StageMarker*>(markers[i]), best = d;
    }
    if (distance) *distance = best;
    return nearest;
}

void CindervaleMirefallowListener::DrawActorExtras(Actor* actor) {
    if (!IsLiving(actor) || !(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE)) return;
    CindervaleAIState* state = actor->GetCindervaleState();
    CindervalePlayer* player = state ? state->player : nullptr;
    if (player) {
        // Game mode 2 and a fully faded HUD suppress the extras of players only; the companion
        // ring below depends on neither.
        if (Rules().GetGameMode() == 2 || !(player->GetHudAlpha() > 0.0f)) return;
        HudHooks::DrawPlayerExtras(actor, player->index);
    } else if (actor->flags & ACTOR_FLAG_COMPANION) {
        HudHooks::DrawIndicatorRing(actor);
    }
}

void CindervaleMirefallowListener::DrawActorOverlay(Actor* actor) {
    if (!IsLiving(actor) || (actor->flags & ACTOR_FLAG_WALL)) return;
    // Tips, abilities, progress and health bars, area effects and aim overlays are the HUD's.
    HudHooks::DrawActorOverlay(actor);
    CindervaleAIState* state = actor->GetCindervaleState();
    // Abilities are drawn for any living player actor that is not a wall, in game mode 2 as well;
    // the charge glow below is left out in that mode.
    if (state && state->player) state->player->abilities.DrawAbilities();
    if (!(actor->flags & ACTOR_FLAG_FRIEND_OR_FOE) || !state || !state->player || Rules().GetGameMode() == 2) return;
    DrawChargeGlow(actor);
}

void CindervaleMirefallowListener::DrawChargeGlow(Actor* actor) {
    vq_graphics_api_t* g = Gfx();
    Weapon* weapon = actor->weapon;
    const float c = weapon ? weapon->charge : 0.0f;
    // Written so that a charge that is not a number fails as well; infinity is refused because
    // every scale below is a multiple of the charge.
    if (!g || !(c > 0.001f) || !isfinite(c)) return;
    // Loaded at the first charge and kept. If the load gives nothing, it is tried again at the
    // next draw and the plasma layers are skipped meanwhile.
    if (!plasma_bitmap_) plasma_bitmap_ = World_GetBitmap("actors/gfx/bullet-plasma.png");
    Stage* stage = actor->stage ? actor->stage : Stage::Get();
    float muzzle[3], facing[2];
    actor->GetMuzzlePosition(weapon, muzzle);
    actor->GetFacingDirection(facing);
    const float x = muzzle[0] + 10.0f * facing[0], y = muzzle[1] + 10.0f * facing[1];
    float depth = muzzle[2];
    g->SetDepth(&depth);
    SetColor(g, 1.0f, 1.0f, 0.85f);
    g->SetBlend(2);
    // One full turn per 1000 units of stage time: at 2250 the remainder is 250 and t about 1.571,
    // a quarter turn. The remainder is taken on the integer, so a long session costs no precision.
    // Below, t enters only as whole multiples, so nothing jumps when it wraps.
    const float t = (float)((stage ? stage->GetTime() : 0u) % 1000u) * 6.2831853f / 1000.0f;
    auto draw = [&](vq_bitmap_t* bitmap, float alpha, float scale, float angle) {
        if (!bitmap) return;
        SetAlpha(g, alpha);
        g->DrawBitmapRS(bitmap, &x, &y, &angle, &scale);
    };
    // The cosine makes the glow pulse three times per turn, between 1.0 and 1.1 times its base
    // size of 0.4 times the charge.
    draw(g_firefly_glow_bitmap, 0.25f, 0.4f * c * (1.05f + 0.05f * cosf(3.0f * t)), t);
    // The two plasma layers turn in opposite directions, one with t and the other against it.
    draw(plasma_bitmap_, 0.95f, 0.09f * c, t + 3.1415927f);
    draw(plasma_bitmap_, 0.95f, 0.07f * c, 1.5707964f - t);
    // Five streaks about 0.796 radians apart, all turning against t.
    for (float angle : {1.5707963f, 2.3665710f, 3.1623458f, 3.9581205f, 4.7538952f})
        draw(g_firefly_streak_bitmap, 0.95f, 0.127f * c, angle - t);
}

void CindervaleMirefallowListener::DrawHud() {
    bool stageOnTop = CindervaleRules::IsStageScreenOnTop();
    FadeHudMarkers(stageOnTop, false);
    CindervaleGame& rules = Rules();
    ControlSettings& controls = ControlSettings::Get();
    bool showControls = stageOnTop && controls.IsAnyPlayerOnTouch() && controls.GetVirtualControlsVisible() &&
                        !rules.IsAutoTestRunWithoutFlag();
    CindervalePlayer* first = rules.GetPlayer(0);
    float touch[2];
    // While a finger is free and the first player's ability needs a target, the controls make way.
    // Only the presence of the touch matters here; its position is not used.
    if (first && VirtualControls::FindFreeTouch(touch) && first->GetAbilityTargetType() != 0) showControls = false;
    VirtualControls::SetVisible(showControls, false);
    // Earlier drawing leaves its own colour, blend and alpha behind, such as the black of the
    // stage's edge, and the HUD must not inherit them. Without graphics only this reset is
    // skipped.
    if (vq_graphics_api_t* g = Gfx()) ResetDrawingState(g);
    if (rules.IsBossBarVisible()) {
        for (int i = 0; i < rules.GetBossCount(); ++i) HudHooks::UpdateTargetMarkers(i);
    }
    if (rules.IsLevelTitleShown()) HudHooks::DrawLevelTitle();
    HudHooks::UpdateReinforcementMarker();
    HudHooks::UpdateTargetCounter();
}

void CindervaleMirefallowListener::OnUIComponentDraw(UIComp* component) {
    // The mission logic goes first; when it claims the component, the HUD does not draw it.
    if (MissionHooks::OnUIComponentDraw(component)) return;
    HudHooks::DrawCustomComponent(component);
}

// ---- Input ----

bool CindervaleMirefallowListener::OnInputEvent(const vq_event_t* event) {
    if (!event) return false;
    CindervaleGame& rules = Rules();
    // The game rules, then the mission logic, may consume the event. Returning true ends its
    // handling, so neither the pause keys nor the developer keys see it.
    if (rules.OnInputEvent(event)) return true;
    if (MissionHooks::OnInputEvent(event)) return true;
    bool developer = VQ_IsDeveloperModeEnabled();
    // In developer mode this focus event does not open the pause menu, nor does it in game mode 2.
    // The menu is opened on behalf of player 0.
    if (!developer && rules.GetGameMode() != 2 && event->type == VQ_EVENT_FOCUS && event->small.b[0] == 1) {
        FrameworkScreens::SendScreenMessage("GamePopMenu", "PlayerIndex", "0");
        FrameworkScreens::SendScreenMessage("GamePopMenu", "lost_focus", "");
        FrameworkScreens::PushScreenByName("GamePopMenu", 0);
        return true;
    }
    // Everything below reads small.i as a key code, which holds only for key events.
    if (event->type != VQ_EVENT_KEY_DOWN) return false;
    const int kOptionsAction = 11;
    // Only a press of an options key pauses: an options key still held from the screen before
    // (the intro skipped by holding Escape) must not turn the mission's next key into a pause.
    const bool optionsKey = ControlSettings::Get().IsCodeBound(event->small.i, kOptionsAction);
    for (int i = 0; optionsKey && i < rules.GetNumPlayers(); ++i) {
        // Finds whose options key it is: the first player with the action down owns the menu, and
        // the index is sent as text, "1" for the second player.
        if (!ControlSettings::Get().IsActionDown(i, kOptionsAction)) continue;
        char index[16];
        snprintf(index, sizeof index, "%d", i);
        FrameworkScreens::SendScreenMessage("GamePopMenu", "PlayerIndex", index);
        FrameworkScreens::PushScreenByName("GamePopMenu", 0);
        return true;
    }
    if (!developer) return false;
    // The developer keys act without consuming the event: the function still returns false for
    // them.
    switch (event->small.i) {
        case '4':
            rules.AddCredits(10000);
            break;
        case '9':
            rules.ToggleDebugOverlay();
            break;
        case '7':
            rules.ApplyGodMode();
            break;
        case '5':
            for (int i = 0; i < rules.GetNumPlayers(); ++i) rules.GetPlayer(i)->HealByFraction(1.0f, true);
            break;
        default:
            break;
    }
    return false;
}

// ---- Weapons ----

void CindervaleMirefallowListener::OnWeaponReloadStarted(Weapon* weapon, Actor* owner) {
    // Stays null without an owner or without the friend-or-foe flag, and such a reload goes
    // straight to the rules.
    CindervaleAIState* state =
        owner && (owner->flags & ACTOR_FLAG_FRIEND_OR_FOE) ? owner->GetCindervaleState() : nullptr;
    if (state && !state->enhancements.reloadShotWeapons.IsEmpty()) {
        // Each reload shot leaves through a weapon of its own, made for the holder and gone after
        // the shot. The list is copied: a shot may kill the holder and change its effects.
        const nArray<WeaponType*>& list = state->enhancements.reloadShotWeapons;
        // Taking the address of the first element needs a list that is not empty, which the test
        // above ensures.
        std::vector<WeaponType*> shots(&list[0], &list[0] + list.Count());
        // The handle, unlike the plain pointer, tells whether the holder still exists; it is asked
        // before each shot and once more after the last.
        ActorHandle holder(owner);
        for (size_t i = 0; i < shots.size() && holder.Get(); ++i) {
            Weapon* shot = Weapon::Create(shots[i], owner);
            if (!shot) continue;
            shot->Fire(owner);
            // The temporary weapon belongs to this loop, which must destroy it after firing
            // because nothing here keeps it.
            Weapon::Destroy(shot);
        }
        // With the holder gone, owner no longer points to a usable actor, so the rules are not
        // told of this reload.
        if (!holder.Get()) return;
    }
    Rules().OnWeaponReloadStarted(weapon, owner);
}

int32_t CindervaleMirefallowListener::OnWeaponReloaded(Weapon* weapon, Actor* owner) {
    CindervaleAIState* state = owner ? owner->GetCindervaleState() : nullptr;
    if (state && state->player) Rules().AddSoundEvent(owner, 3);
    // The rules' answer is passed on unchanged; the sound event before it is added for player
    // actors only.
    return Rules().OnWeaponReloaded(weapon, owner);
}

void CindervaleMirefallowListener::OnWeaponPropAttached(Actor* actor, Weapon* weapon, void* prop) {
    // The prop arrives untyped and the cast cannot check it, so the caller must pass an ActorProp
    // or null.
    ActorProp* weaponProp = static_cast<ActorProp*>(prop);
    if (!weaponProp) return;
    WeaponType* type = weapon ? weapon->weaponType : nullptr;
    ActorType* named = type ? type->weaponActorType : nullptr;
    CindervaleActorAttributesData* attributes = named ? CindervaleActorAttributesData::OfType(named) : nullptr;
    if (attributes) {
        // The colour comes from the attributes of the actor type linked to the weapon type. If any
        // link on the way is missing, the prop keeps the colour it had.
        for (int i = 0; i < 4; ++i) weaponProp->glowColour[i] = attributes->glow_color[i];
    }
    // Looked up by name at each attachment; if no such renderer is found, the prop keeps its
    // current one.
    if (ActorPropRenderer* renderer = ActorPropRenderer::Find("PropWeapon")) weaponProp->renderer = renderer;
}
