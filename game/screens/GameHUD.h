#pragma once
#include <stdint.h>

// The in-game HUD: the stage screen's panels and markers and the overlays drawn over actors. The
// operations are the statics of GameHUD (stage/GameInterfaces.h); the game rules reach them through
// the HUD's tables (HudTables).
#include "stage/GameInterfaces.h"

class Actor;
struct vq_bitmap_t;
struct vq_font_t;

// The HUD's bitmaps in the order GameHUD::LoadResources loads them; null before it or when missing.
enum GameHudBitmap {
    kHudEyeOpen = 0,
    kHudEyeClosed = 1,
    kHudReloadAmmoIcon = 2,
    kHudReloadPie = 3,
    kHudAimDot = 5,
    kHudAbilityReticle = 6,
    kHudSkull = 7,
    kHudTargetArrow = 8,
    kHudEnemyHealthEmpty = 10,
    kHudEnemyHealthFull = 11,
    kHudGreyFilled = 12,
    kHudLaser = 13,
    kHudStunRing = 14,
    kHudBossHealthEmpty = 18,
    kHudBossHealthFull = 19,
    kHudBossHealthMarker = 20,
    kHudInterlaceSoft = 21,
    kHudAbilityMeterEmpty = 22,
    kHudAbilityMeterFull = 23,
};
vq_bitmap_t* GameHud_Bitmap(int index);
// Where the aim aids (the aim dot, the special's reticle, the spread ring, a mouse's reload pie)
// sit for an actor: for a hero, where his aim meets the aim height (his aim offset from where he
// stands: under the pointer for the mouse); for others, their aim point.
void GameHud_AimPoint(Actor* actor, float out[3]);
// "fonts/ammo.mft" once loaded, else null.
vq_font_t* GameHud_AmmoFont();
// "fonts/small.mft" once loaded, else null.
vq_font_t* GameHud_SmallFont();
// The whole bitmap on a w x h quad centred on (x, y) at the current depth, in the packed ARGB colour.
void GameHud_DrawCentredQuad(vq_bitmap_t* bitmap, float x, float y, float w, float h, uint32_t colour);
// Centred text of scale 1 at that depth, alpha 1, normal blend (name tags, tips).
void GameHud_BeginPlainText(float depth);

class CircularIndicator;
class AbilityIndicator;
class ExperienceIndicator;
class CindervalePlayer;

// The indicators of one player slot (0..3): the HUD feeds them every frame from the player record
// (health, shield, special uses, experience) and the world overlays draw the rings.
struct HudPlayerIndicators {
    CircularIndicator* health;
    CircularIndicator* shield;
    AbilityIndicator* ability;
    ExperienceIndicator* experience;
};
// Null outside 0..3.
const HudPlayerIndicators* GameHud_Indicators(int index);
// Feeds one player's indicators with the frame time (UpdateGoalPanel does it for every player).
void GameHud_FeedIndicators(CindervalePlayer* player, float dt);

// How far a story sequence's cover has faded in (0..1): the goal panel fades out with it and the
// enhancement icons twice as fast. 0 until a sequence sets it.
void GameHud_SetCoverFade(float fade);
float GameHud_GetCoverFade();
// The script progress bar as GameHUD::SetProgressBar left it; UpdateGoalPanel fades its alpha.
struct HudProgressBar {
    float alpha;
    float value;
    const char* title;
    const char* subtitle;
};
HudProgressBar GameHud_GetProgressBar();

// A picture the data may lack (name-tag icons): loaded on first use, null (quietly) when missing.
vq_bitmap_t* GameHud_OptionalBitmap(const char* name);

// The money bursts of the status panel count from the level's start (the layout calls it).
void GameHud_ResetMoneyBursts();
// The target counter's mission totals count from the level's start (the layout calls it).
void GameHud_ResetTargetCounter();

// The frame time UpdateGoalPanel was last given (0 before; non-finite and negative times as 0).
float GameHud_LastFrameSeconds();

// Creates and loads the interaction tips at the first level start (later calls keep them).
void GameHud_SetUpTips();
// The interaction tip over an actor: the player with the strongest claim on it gets it drawn.
void GameHud_DrawActorTip(Actor* actor);

// The HUD that actor renderers and the camera reach through g_game_hud (installed by HudTables::Install).
GameHUD* GameHud_WorldHud();
