-- ui/KvornMetagame.lua: the hub between missions. One panel "Tab_<name>" per tab with its button
-- "SelectTab_<name>"; the Missions tab holds the map of the map MAIN (one dot per sample mission)
-- and the list of its missions, the System tab the way back to the start menu, the options and, in
-- developer mode, the cheats.

-- using default named events script 'ui/KvornMetagame-events.lua'

CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);

-- The tab buttons along the top.
CreateComp ("Button", "SelectTab_System");
SetProperty ("position", 0.14, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "System");

CreateComp ("Button", "SelectTab_Missions");
SetProperty ("position", 0.34, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Missions");

CreateComp ("Button", "SelectTab_Cyberware");
SetProperty ("position", 0.54, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Cyberware");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "SelectTab_Weapons");
SetProperty ("position", 0.74, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Weapons");
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "CreditsAmount");
SetProperty ("localize", 0);
SetProperty ("position", 0.92, 0.07);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "text_slogan");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.96);
SetProperty ("align", "CENTER");

-- The Missions tab: the list on the left, the map on the right.
CreateComp ("NinePatch", "Tab_Missions");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "TotalMedals");
SetProperty ("parent", "Tab_Missions");
SetProperty ("localize", 0);
SetProperty ("position", -0.33, -0.42);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Mission_0");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.33, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_1");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.33, -0.15);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_2");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.33, 0.0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_3");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.33, 0.15);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

-- The map: a frame swipes never start on, the picture of the map MAIN and its mission dots.
CreateComp ("Rectangle", "MissionMapFrame");
SetProperty ("parent", "Tab_Missions");
SetProperty ("interactive", 0);
SetProperty ("position", 0.18, 0.0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.2, 0.24, 0.3, 1);
SetProperty ("rectangle.rect_width", 600);
SetProperty ("rectangle.rect_height", 460);

CreateComp ("Rectangle", "Map_MAIN");
SetProperty ("parent", "MissionMapFrame");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.18, 0.42, 0.36, 1);
SetProperty ("rectangle.rect_width", 580);
SetProperty ("rectangle.rect_height", 440);

CreateComp ("Image", "MissionPos_m1");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", -0.3, 0.2);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m2");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.0, -0.1);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m3");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.3, -0.25);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "MapMarkers");
SetProperty ("parent", "Tab_Missions");
SetProperty ("interactive", 0);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "LinesForMissions");
SetProperty ("parent", "Tab_Missions");
SetProperty ("interactive", 0);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);

-- The shop tabs: their screens come later.
CreateComp ("NinePatch", "Tab_Cyberware");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "CyberwareWaiting");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Cyberware: coming later");

CreateComp ("NinePatch", "Tab_Weapons");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "WeaponsWaiting");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Weapons: coming later");

-- The System tab.
CreateComp ("NinePatch", "Tab_System");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Button", "MainMenu");
SetProperty ("parent", "Tab_System");
SetProperty ("position", -0.3, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Main menu");

CreateComp ("Button", "SendEmail");
SetProperty ("parent", "Tab_System");
SetProperty ("position", -0.3, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Support");

CreateComp ("Aligner", "Cheats");
SetProperty ("parent", "Tab_System");
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 320);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 8);
SetProperty ("position", 0.25, 0);

CreateComp ("Button", "CheatCredits");
SetProperty ("parent", "Cheats");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "+500000 credits");

CreateComp ("Button", "CheatRemoveCredits");
SetProperty ("parent", "Cheats");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Remove credits");

CreateComp ("Button", "CheatAllMedals");
SetProperty ("parent", "Cheats");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "All medals");

CreateComp ("Button", "CheatRemoveAllMedals");
SetProperty ("parent", "Cheats");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Remove medals");
