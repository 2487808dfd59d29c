-- ui/KvornMissionDetails.lua: the chosen mission's texts, its stage preview, one button per
-- difficulty and the medal goals of the selected difficulty.

-- using default named events script 'ui/KvornMissionDetails-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.7);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 1000, 560);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MissionName");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, -0.42);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MissionLocation");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, -0.34);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MissionDesc");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, -0.22);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 520);

-- An image without a picture: a box of the preview's size whose colour tints the plan.
CreateComp ("Image", "StagePreview");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", 0.32, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.4, 0.8, 0.7, 1.0);
SetProperty ("image.forced_width", 256);
SetProperty ("image.forced_height", 256);
SetProperty ("custom_draw", 1);

CreateComp ("Aligner", "medals");
SetProperty ("parent", "panel");
SetProperty ("position", -0.2, 0.02);

CreateComp ("Textbox", "MedalsTitle");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, -0.06);
SetProperty ("align", "CENTER");

CreateComp ("Image", "Medal_0");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", -0.40, 0.03);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MedalDesc_0");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.37, 0.03);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.textbox_width", 360);

CreateComp ("Image", "Medal_1");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", -0.40, 0.11);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MedalDesc_1");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.37, 0.11);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.textbox_width", 360);

CreateComp ("Image", "Medal_2");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", -0.40, 0.19);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MedalDesc_2");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.37, 0.19);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.textbox_width", 360);

CreateComp ("Textbox", "BestTime");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, 0.27);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "play_more_to_unlock");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Play more to unlock");
SetProperty ("visible", false);

-- One button per difficulty, three in a column under the preview and the fourth beside the last: the
-- player who has only the first sees a
-- plain start button; a difficulty whose feature is not open stays hidden. The screen sets their
-- texts, translated already.
CreateComp ("Button", "Play_DIFFICULTY_0");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.33, 0.17);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Engage");

CreateComp ("Button", "Play_DIFFICULTY_1");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.33, 0.29);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("visible", false);

CreateComp ("Button", "Play_DIFFICULTY_2");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.33, 0.41);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("visible", false);

CreateComp ("Button", "Play_DIFFICULTY_3");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.0, 0.41);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("visible", false);

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", -0.36, 0.4);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Back");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 52);
