-- ui/achievements.lua: the achievements as 24 icons "ITEM_0" .. "ITEM_23" (drawn by the screen,
-- green when unlocked, grey when not; those past the list are hidden), the selected one's name,
-- description and large "Icon". A click on the backdrop closes the screen.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 1000, 520);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.44);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Achievements");

CreateComp ("Button", "ITEM_0");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.42, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_1");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.30, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_2");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.18, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_3");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.06, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_4");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.06, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_5");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.18, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_6");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.30, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_7");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.42, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_8");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.42, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_9");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.30, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_10");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.18, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_11");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.06, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_12");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.06, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_13");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.18, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_14");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.30, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_15");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.42, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_16");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.42, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_17");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.30, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_18");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.18, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_19");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.06, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_20");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.06, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_21");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.18, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_22");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.30, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Button", "ITEM_23");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.42, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 76);

CreateComp ("Image", "Icon");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", 0.0, 0.28);
SetProperty ("align", "CENTER");
SetProperty ("custom_draw", 1);
SetProperty ("image.forced_width", 96);
SetProperty ("image.forced_height", 96);

CreateComp ("Textbox", "ItemName");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, 0.22);
SetProperty ("textbox.text", "");

CreateComp ("Textbox", "ItemDesc");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, 0.30);
SetProperty ("scale", 0.8);
SetProperty ("textbox.textbox_width", 420);
SetProperty ("textbox.text", "");
