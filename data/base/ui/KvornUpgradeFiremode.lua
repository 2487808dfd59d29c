-- ui/KvornUpgradeFiremode.lua: the fire-mode upgrade pop-up over the selection: the upgrade dots,
-- the next upgrade's gain and price, equip and close. The selection places the top-left corner of
-- "panel" at the tile, so its contents sit at 0 to 1 of its size.

-- using default named events script 'ui/KvornUpgradeFiremode-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 320, 200);
SetProperty ("position", 0.5, 0.5);

CreateComp ("Button", "UpgradeBar");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "upgrade_desc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.4);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.62);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");

CreateComp ("Button", "Equip");
SetProperty ("parent", "panel");
SetProperty ("position", 0.25, 0.88);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Equip");

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.75, 0.88);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Close");
