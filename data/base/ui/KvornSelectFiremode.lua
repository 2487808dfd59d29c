-- ui/KvornSelectFiremode.lua: the fire-mode selection. Six weapon tiles in a scrolling field on the
-- left, the flipping card of the shown weapon on the right (its texts, upgrade dots and buttons),
-- the equipped weapon, credits and medals, and thin lines from the card to the tiles' field.

-- using default named events script 'ui/KvornSelectFiremode-events.lua'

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
SetProperty ("touchfield.content_height", 420);
SetProperty ("touchfield.clip_children", true);

CreateComp ("Button", "Weapon_0");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.19, 0.25);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Button", "Weapon_1");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.5, 0.25);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Button", "Weapon_2");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.81, 0.25);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Button", "Weapon_3");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.19, 0.75);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Button", "Weapon_4");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.5, 0.75);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Button", "Weapon_5");
SetProperty ("localize", 0);
SetProperty ("parent", "tf");
SetProperty ("position", 0.81, 0.75);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("scale", 0.45);

CreateComp ("Rectangle", "WeaponSelector");
SetProperty ("parent", "Weapon_0");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 1, 1, 0.15);
SetProperty ("rectangle.rect_width", 340);
SetProperty ("rectangle.rect_height", 90);
SetProperty ("interactive", 0);

CreateComp ("Button", "WeaponFiremode");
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

CreateComp ("Rectangle", "Line_card");
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, -0.3);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("NinePatch", "panel_right");
SetProperty ("position", 0.76, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("ninepatch.client_size", 420, 560);

CreateComp ("Rectangle", "Line_card_end");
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

CreateComp ("Rectangle", "marker_info");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 520);
SetProperty ("parent", "panel_right");
SetProperty ("position", 0, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "marker_weapon_info");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 520);
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Image", "WeaponIcon");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.0, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "kvorn/weapon-icons/pistol.png");

CreateComp ("Textbox", "WeaponName");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0, -0.12);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0, -0.06);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 360);

CreateComp ("Textbox", "WeaponFireIntervalLabel");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.2, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Fire interval");

CreateComp ("Textbox", "WeaponFireInterval");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.25, 0.02);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponReloadTimeLabel");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.2, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Reload time");

CreateComp ("Textbox", "WeaponReloadTime");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.25, 0.07);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponDamageLabel");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.2, 0.12);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Damage");

CreateComp ("Textbox", "WeaponDamage");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.25, 0.12);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponClipSizeLabel");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.2, 0.17);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Clip size");

CreateComp ("Textbox", "WeaponClipSize");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.25, 0.17);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponRangeLabel");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.2, 0.22);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Range");

CreateComp ("Textbox", "WeaponRange");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.25, 0.22);
SetProperty ("align", "CENTER");

CreateComp ("Button", "UpgradeBar");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 32);

CreateComp ("Textbox", "upgrade_desc");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0, 0.36);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", -0.22, 0.43);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Button", "Equip");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.22, 0.43);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Equip");
SetProperty ("button.ninepatch_width", 170);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Button", "Mods");
SetProperty ("parent", "marker_weapon_info");
SetProperty ("position", 0.22, 0.33);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Weapon mods");

CreateComp ("Rectangle", "marker_not_enough_medals");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 520);
SetProperty ("parent", "marker_info");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "NotEnoughMedals");
SetProperty ("parent", "marker_not_enough_medals");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Earn more medals to unlock this weapon.");
SetProperty ("textbox.textbox_width", 360);
