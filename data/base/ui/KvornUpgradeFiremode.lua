-- ui/KvornUpgradeFiremode.lua: the fire-mode upgrade pop-up over the selection: the upgrade dots,
-- the next upgrade's gain and price, equip and close. The selection places the top-left corner of
-- "panel" at the tile, so its contents sit at 0 to 1 of its size.

-- using default named events script 'ui/KvornUpgradeFiremode-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 320, 240);
SetProperty ("position", 0.5, 0.5);

CreateComp ("Button", "UpgradeBar");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.17);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.ninepatch_height", 40);

CreateComp ("Textbox", "upgrade_desc");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.36);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Upgrade");
SetProperty ("localize", 0);
SetProperty ("parent", "panel");
SetProperty ("position", 0.5, 0.52);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "Equip");
SetProperty ("parent", "panel");
SetProperty ("position", 0.25, 0.733);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Equip");
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 48);

CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", 0.75, 0.733);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 48);
