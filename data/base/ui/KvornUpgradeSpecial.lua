-- ui/KvornUpgradeSpecial.lua: the special ability's upgrade pop-up: its name, text and icon, the
-- uses and damage it gives, the upgrade dots, equip, the ability's mods, upgrade and close.

-- using default named events script 'ui/KvornUpgradeSpecial-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 380, 300);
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

CreateComp ("Textbox", "UpgradeDesc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.68);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Credits");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.8, 0.78);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.3, 0.78);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");

CreateComp ("Button", "Equip");
SetProperty ("parent", "panel");
SetProperty ("position", 0.2, 0.92);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Equip");

CreateComp ("Button", "Mods");
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.92);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Ability mods");

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.8, 0.92);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Close");
