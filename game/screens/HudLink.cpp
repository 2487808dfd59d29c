#include "screens/HudLink.h"

void Hud_Link() {
    // One entry per HUD file: a function that only that file defines.
    static void (*volatile linked[])() = {nullptr};
    (void)linked;
}
