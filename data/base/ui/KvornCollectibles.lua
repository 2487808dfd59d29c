-- ui/KvornCollectibles.lua: the collectibles as ten tiles, "Collectible_0" .. "Collectible_9" in
-- catalogue order (the screen draws each tile's picture or lock and its name, and hides the tiles
-- the catalogue has no collectible for); "Close" and the backdrop lead back.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 900, 520);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.42);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Collectibles");

CreateComp ("Button", "Collectible_0");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.36, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_1");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.18, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_2");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.00, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_3");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.18, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_4");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.36, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_5");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.36, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_6");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.18, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_7");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.00, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_8");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.18, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Collectible_9");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.36, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 1.4);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.41);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 44);
