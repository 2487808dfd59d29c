-- ui/KvornUpgradeSpecial.lua: the special ability's upgrade pop-up: its name, text and icon, the
-- uses and damage it gives, the upgrade dots, equip, the ability's mods, upgrade and close.

-- using default named events script 'ui/KvornUpgradeSpecial-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 420, 340);
SetProperty ("position", 0.5, 0.5);

CreateComp ("Image", "Icon");
SetProperty ("parent", "panel");
SetProperty ("position", 0.15, 0.15);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "kvorn/ability-icons/rockets.png");

CreateComp ("Textbox", "AbilityName");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.6, 0.1);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "AbilityDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.6, 0.24);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 260);

CreateComp ("Textbox", "NumberOfUsesLabel");
SetProperty ("parent", "panel");
SetProperty ("position", 0.3, 0.4);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Uses");

CreateComp ("Textbox", "NumberOfUses");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.7, 0.4);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "TitleDamage");
SetProperty ("parent", "panel");
SetProperty ("position", 0.3, 0.5);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Damage");

CreateComp ("Textbox", "DamageDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.7, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Button", "UpgradeBar");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 32);

CreateComp ("Textbox", "UpgradeDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.69);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Credits");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.8, 0.8);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.3, 0.8);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("button.ninepatch_width", 180);
SetProperty ("button.ninepatch_height", 44);

CreateComp ("Button", "Equip");
SetProperty ("parent", "panel");
SetProperty ("position", 0.17, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Equip");
SetProperty ("button.ninepatch_width", 134);
SetProperty ("button.ninepatch_height", 40);

CreateComp ("Button", "Mods");
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Ability mods");
SetProperty ("button.ninepatch_width", 134);
SetProperty ("button.ninepatch_height", 40);

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.83, 0.93);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 134);
SetProperty ("button.ninepatch_height", 40);
