-- ui/KvornLoadouts.lua: the three saved loadouts side by side; a click on one switches to it,
-- "Equipped" marks the active one.

-- using default named events script 'ui/KvornLoadouts-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 760, 460);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.55, 0.75, 1, 1);

CreateComp ("Button", "Slot_0");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.32, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 310);

CreateComp ("Button", "Slot_1");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.0, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 310);

CreateComp ("Button", "Slot_2");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.32, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 310);

CreateComp ("Textbox", "Equipped");
SetProperty ("parent", "Slot_0");
SetProperty ("position", 0, 0.56);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Equipped");

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.38, -0.4);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 56);
