-- ui/KvornSelectEnhancementsGridAbilityMods.lua: the enhancement grid of ability modifications: twelve cells, the group's four slots with the
-- lines that join the installed row to the info panel, the info panel and the credits and medals.

-- using default named events script 'ui/KvornSelectEnhancementsGridAbilityMods-events.lua'

-- The screen covers the screen: an opaque backdrop under everything (nothing below is drawn).
CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.7);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 980, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Emitter", "emitter");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Button", "Enhancement_0");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.42, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_1");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.29, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_2");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.16, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_3");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.03, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_4");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.42, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_5");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.29, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_6");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.16, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_7");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.03, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_8");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.42, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_9");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.29, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_10");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.16, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Button", "Enhancement_11");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.03, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 96);

CreateComp ("Rectangle", "InstalledEnhancementsGroup");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.4);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 520);
SetProperty ("rectangle.rect_height", 90);

CreateComp ("Button", "SelectedEnhancement_0");
SetProperty ("localize", 0);
SetProperty ("parent", "InstalledEnhancementsGroup");
SetProperty ("position", -0.36, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 80);

CreateComp ("Button", "SelectedEnhancement_1");
SetProperty ("localize", 0);
SetProperty ("parent", "InstalledEnhancementsGroup");
SetProperty ("position", -0.12, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 80);

CreateComp ("Button", "SelectedEnhancement_2");
SetProperty ("localize", 0);
SetProperty ("parent", "InstalledEnhancementsGroup");
SetProperty ("position", 0.12, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 80);

CreateComp ("Button", "SelectedEnhancement_3");
SetProperty ("localize", 0);
SetProperty ("parent", "InstalledEnhancementsGroup");
SetProperty ("position", 0.36, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 80);

CreateComp ("Rectangle", "Line_0");
SetProperty ("parent", "panel");
SetProperty ("position", 0.08, 0.4);
SetProperty ("color", 1, 1, 1, 1);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "Line_0_end");
SetProperty ("parent", "panel");
SetProperty ("position", 0.3, 0.1);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "marker_info");
SetProperty ("parent", "panel");
SetProperty ("position", 0.34, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 300);
SetProperty ("rectangle.rect_height", 320);
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "EnhancementIcon");
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 64);
SetProperty ("rectangle.rect_height", 64);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "EnhancementName");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.05);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "EnhancementDesc");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.12);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "EnhancementLocked");
SetProperty ("parent", "marker_info");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.30);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 280);

CreateComp ("Textbox", "NumCredits");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.30, -0.44);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NumMedals");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.44, -0.44);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "ReplaceEnhancementText");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.28);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 1, 1, 0);
SetProperty ("textbox.text", "Pick the slot to replace");

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.4, 0.44);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 48);
