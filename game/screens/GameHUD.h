#pragma once
// The in-game HUD: the stage screen's panels and markers and the overlays drawn over actors. The
// operations are the statics of GameHUD (stage/GameInterfaces.h); the framework keeps weak stand-ins
// for programs without this library.
#include "stage/GameInterfaces.h"

// Defined only by the goal panel's file, so that linking the HUD pulls it in.
void GameHudPanels_Link();

struct vq_bitmap_t;
struct vq_font_t;

// The HUD's bitmaps in the order GameHUD::LoadResources loads them; null before it or when missing.
enum GameHudBitmap {
    kHudEyeOpen = 0,
    kHudEyeClosed = 1,
    kHudReloadAmmoIcon = 2,
    kHudReloadPie = 3,
    kHudSkull = 7,
    kHudGreyFilled = 12,
    kHudStunRing = 14,
};
vq_bitmap_t* GameHud_Bitmap(int index);
// "fonts/ammo.mft" once loaded, else null.
vq_font_t* GameHud_AmmoFont();

// The HUD that actor renderers and the camera reach through g_game_hud (installed by Hud_Link).
GameHUD* GameHud_WorldHud();
