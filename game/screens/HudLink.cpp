#include "screens/HudLink.h"

#include "screens/GameHUD.h"
#include "screens/Indicators.h"

void Hud_Link() {
    // One entry per HUD file: a function that only that file defines.
    static void (*volatile linked[])(vq_bitmap_t*) = {CircularIndicator::SetRingBitmap};
    (void)linked;
    static void (*volatile linkedPlain[])() = {GameHudPanels_Link};
    (void)linkedPlain;
}
