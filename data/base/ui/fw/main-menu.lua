-- ui/fw/main-menu.lua: the start menu.

-- using default named events script 'ui/fw/main-menu-events.lua'

CreateComp ("Image", "Logo_Ostrel");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/menu-logo.png");
SetProperty ("position", 0.5, 0.18);
SetProperty ("align", "CENTER");

-- The buttons on a panel that turns in when the menu is entered.
CreateComp ("NinePatch", "ButtonGroup");
SetProperty ("ninepatch.client_size", 400, 240);
SetProperty ("position", 0.5, 0.58);
SetProperty ("align", "CENTER");

CreateComp ("Aligner", "Buttons");
SetProperty ("parent", "ButtonGroup");
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 320);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 16);
SetProperty ("position", 0, 0);

CreateComp ("Button", "Intro");
SetProperty ("parent", "Buttons");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Intro");

CreateComp ("Button", "Info");
SetProperty ("parent", "Buttons");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Info");

-- Play: the tutorial mission the first time, the metagame afterwards.
CreateComp ("Button", "Play");
SetProperty ("position", 0.5, 0.86);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Play");

-- Straight to the metagame, beside Play (outside the button group, whose place stays as it was).
CreateComp ("Button", "KvornMetagame");
SetProperty ("position", 0.16, 0.86);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Campaign");

-- The mods list, on the other side of Play (only where the program offers mods).
CreateComp ("Button", "Mods");
SetProperty ("position", 0.84, 0.86);
SetProperty ("align", "CENTER");
SetProperty ("required_features", "MODS");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Mods");

CreateComp ("Aligner", "aligner_top_right");
SetProperty ("position", 0.98, 0.03);
SetProperty ("align", "TOPRIGHT");

CreateComp ("Textbox", "mod_status");
SetProperty ("localize", 0);
SetProperty ("position", 0.02, 0.97);
SetProperty ("align", "BOTTOM");
SetProperty ("textbox.text_align", "BOTTOM");

CreateComp ("Textbox", "Version");
SetProperty ("localize", 0);
SetProperty ("position", 0.98, 0.97);
SetProperty ("align", "BOTTOMRIGHT");
SetProperty ("textbox.text_align", "BOTTOMRIGHT");

SetActiveScreenProperty ("selector_on_enter", "Intro");
