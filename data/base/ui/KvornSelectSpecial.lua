-- ui/KvornSelectSpecial.lua: the special selection. Thirty-two special buttons in a scrolling field
-- on the left (four to a row), the flipping card of the selected special on the right (its texts,
-- upgrade dots and buttons, or the medals it still needs), the equipped special, credits and medals,
-- and a thin line from the list to the card.

-- using default named events script 'ui/KvornSelectSpecial-events.lua'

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
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("position", 0.27, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("ninepatch.client_size", 560, 560);

CreateComp ("TouchField", "tf");
SetProperty ("parent", "panel");
SetProperty ("position", -0.45, -0.36);
SetProperty ("touchfield.area_width", 500);
SetProperty ("touchfield.area_height", 420);
SetProperty ("touchfield.content_width", 500);
SetProperty ("touchfield.content_height", 960);
SetProperty ("touchfield.clip_children", true);

CreateComp ("Button", "Ability_0");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.0625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_1");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.0625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_2");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.0625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_3");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.0625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_4");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.1875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_5");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.1875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_6");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.1875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_7");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.1875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_8");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.3125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_9");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.3125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_10");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.3125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_11");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.3125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_12");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.4375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_13");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.4375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_14");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.4375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_15");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.4375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_16");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.5625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_17");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.5625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_18");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.5625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_19");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.5625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_20");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.6875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_21");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.6875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_22");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.6875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_23");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.6875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_24");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.8125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_25");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.8125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_26");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.8125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_27");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.8125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_28");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.14, 0.9375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_29");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.38, 0.9375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_30");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.62, 0.9375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Button", "Ability_31");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.86, 0.9375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.3);

CreateComp ("Rectangle", "AbilitySelector");
SetProperty ("parent", "Ability_0");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 1, 1, 0.15);
SetProperty ("rectangle.rect_width", 340);
SetProperty ("rectangle.rect_height", 340);
SetProperty ("interactive", 0);

CreateComp ("Button", "WeaponAbility");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", -0.26, -0.43);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 64);

CreateComp ("Textbox", "Credits");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.1, -0.45);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "TotalMedals");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.35, -0.45);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.44);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Rectangle", "Line_a");
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, -0.3);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("NinePatch", "panel_right");
SetProperty ("position", 0.76, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("ninepatch.client_size", 420, 560);

CreateComp ("Rectangle", "Line_a_end");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.5, -0.3);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

-- The gun turned to show its side and lit by the light beside it (unlit, it is drawn black).
CreateComp ("Model", "Sidearm");
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("model.model", "models/weapons/rifle.xml");
SetProperty ("angle.x", -1.2);
SetProperty ("angle.y", 0.35);
SetProperty ("scale", 2);

CreateComp ("Light", "SidearmLight");
SetProperty ("parent", "panel_right");
SetProperty ("position", -0.1, -0.45);
SetProperty ("position.z", -0.4);
SetProperty ("interactive", 0);
SetProperty ("color", 1, 0.95, 0.9, 1);
SetProperty ("light.radius", 3000);

CreateComp ("Button", "PreviewAbility");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_right");
SetProperty ("position", 0.32, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 100);

CreateComp ("Textbox", "SelectedAbilityName");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "SelectedAbilityDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 380);

CreateComp ("Textbox", "AbilityMods");
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Ability mods installed");

CreateComp ("Rectangle", "marker_info");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 400);
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "marker_ability_info");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 400);
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "AbilityName");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0, -0.4);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "AbilityDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 360);

CreateComp ("Textbox", "NumberOfUsesLabel");
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", -0.2, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Uses");

CreateComp ("Textbox", "NumberOfUses");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0.25, -0.12);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "TitleDamage");
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", -0.2, -0.02);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Damage");

CreateComp ("Textbox", "DamageDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0.25, -0.02);
SetProperty ("align", "CENTER");

CreateComp ("Button", "UpgradeBar");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0, 0.1);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 32);

CreateComp ("Textbox", "UpgradeDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0, 0.2);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", -0.22, 0.34);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Button", "Equip");
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0.22, 0.34);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Equip");
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Button", "Mods");
SetProperty ("parent", "marker_ability_info");
SetProperty ("position", 0.22, 0.48);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Ability mods");
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Rectangle", "marker_not_enough_medals");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 400);
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "NotEnoughMedals");
SetProperty ("parent", "marker_not_enough_medals");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Earn more medals to unlock this special.");
SetProperty ("textbox.textbox_width", 360);
