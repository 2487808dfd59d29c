-- ui/KvornNewFeature.lua: the pop-up of a newly unlocked item: its icon on the left (it flies in
-- and lands with a burst from the emitter), the headline, name and text on the right, "OK" below
-- the centre and "Show" under it.

-- using default named events script 'ui/KvornNewFeature-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 480, 340);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("NinePatch", "panel_icon");
SetProperty ("parent", "panel");
SetProperty ("ninepatch.client_size", 120, 120);
SetProperty ("position", -0.3, -0.18);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Icon");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_icon");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 112);

CreateComp ("Emitter", "emitter");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);

CreateComp ("Rectangle", "TextGroup");
SetProperty ("parent", "panel");
SetProperty ("rectangle.rect_width", 280);
SetProperty ("rectangle.rect_height", 160);
SetProperty ("position", 0.17, -0.18);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "New");
SetProperty ("localize", 0);
SetProperty ("parent", "TextGroup");
SetProperty ("position", 0, -0.35);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Name");
SetProperty ("localize", 0);
SetProperty ("parent", "TextGroup");
SetProperty ("position", 0, -0.1);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Desc");
SetProperty ("localize", 0);
SetProperty ("parent", "TextGroup");
SetProperty ("position", 0, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 260);

CreateComp ("Button", "OK");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.16);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "OK");

CreateComp ("Button", "Show");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.36);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Show");
