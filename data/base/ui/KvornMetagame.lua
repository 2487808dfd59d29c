-- ui/KvornMetagame.lua: the hub between missions. One panel "Tab_<name>" per tab with its button
-- "SelectTab_<name>"; the Missions tab holds the list of the map's missions (a scrolling field with
-- its slider), the map MAIN in a field of its own (one dot per sample mission) and the story's acts
-- (slots "ActSlot_0" to "ActSlot_7"), the System tab the way back to the start menu, the options
-- and, in developer mode, the cheats.

-- using default named events script 'ui/KvornMetagame-events.lua'

CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

-- The tab buttons along the top.
CreateComp ("Button", "SelectTab_System");
SetProperty ("position", 0.14, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "System");
SetProperty ("button.ninepatch_width", 236);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "SelectTab_Missions");
SetProperty ("position", 0.34, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Missions");
SetProperty ("button.ninepatch_width", 236);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "SelectTab_Cyberware");
SetProperty ("position", 0.54, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Cyberware");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 236);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "SelectTab_Weapons");
SetProperty ("position", 0.74, 0.07);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Weapons");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 236);
SetProperty ("button.ninepatch_height", 56);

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

-- The list: eight buttons in a touch field that shows four (77 units apart, the first centred
-- where the list began before it scrolled); it scrolls up and down only, and the slider under it
-- follows its scroll.
CreateComp ("TouchField", "TF_MissionList");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.478723, -0.374903);
SetProperty ("touchfield.area_width", 280);
SetProperty ("touchfield.area_height", 308);
SetProperty ("touchfield.content_width", 280);
SetProperty ("touchfield.content_height", 616);
SetProperty ("touchfield.axis_x_enabled", false);
SetProperty ("touchfield.clip_children", true);

-- The mission and act buttons show texts the screen sets, translated already.
CreateComp ("Button", "Mission_0");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 0.125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_1");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 0.375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_2");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 0.625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_3");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 0.875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_4");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 1.125);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_5");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 1.375);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_6");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 1.625);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "Mission_7");
SetProperty ("localize", 0);
SetProperty ("parent", "TF_MissionList");
SetProperty ("position", 0.5, 1.875);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Slider", "SliderMissions");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.33, 0.245);
SetProperty ("align", "CENTER");
SetProperty ("slider.bm_panel", "ui/gfx/slider-panel.png");
SetProperty ("slider.bm_full", "ui/gfx/slider-full.png");
SetProperty ("slider.bm_marker", "ui/gfx/slider-marker.png");

-- Bursts over the list's medals as they are acknowledged.
CreateComp ("Emitter", "emitter_missions");
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

-- The acts of the story: a column of eight beside the tab, left of its frame.

CreateComp ("Button", "ActSlot_0");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, -0.385);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_1");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, -0.275);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_2");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, -0.165);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_3");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, -0.055);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_4");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, 0.055);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_5");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, 0.165);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_6");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, 0.275);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Button", "ActSlot_7");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Missions");
SetProperty ("position", -0.565, 0.385);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.ninepatch_width", 112);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "");

CreateComp ("Textbox", "ActTitleEpilogue");
SetProperty ("parent", "Tab_Missions");
SetProperty ("localize", 0);
SetProperty ("position", -0.565, -0.48);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Epilogue");

-- The map: a frame swipes never start on, holding a touch field that shows 580 x 440 of the map
-- MAIN's 760 x 560 picture and its mission dots.
CreateComp ("Rectangle", "MissionMapFrame");
SetProperty ("parent", "Tab_Missions");
SetProperty ("interactive", 0);
SetProperty ("position", 0.18, 0.0);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.2, 0.24, 0.3, 1);
SetProperty ("rectangle.rect_width", 600);
SetProperty ("rectangle.rect_height", 460);

CreateComp ("TouchField", "TF_map");
SetProperty ("parent", "MissionMapFrame");
SetProperty ("position", -0.483333, -0.478261);
SetProperty ("touchfield.area_width", 580);
SetProperty ("touchfield.area_height", 440);
SetProperty ("touchfield.content_width", 760);
SetProperty ("touchfield.content_height", 560);
SetProperty ("touchfield.clip_children", true);

CreateComp ("Image", "Map_MAIN");
SetProperty ("parent", "TF_map");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("image.bitmap", "kvorn/maps/map-main.png");
SetProperty ("image.forced_width", 760);
SetProperty ("image.forced_height", 560);

-- One dot per campaign mission, named by the mission's map_dot_id (kvorn/missions.xml).
CreateComp ("Image", "MissionPos_m01");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.14, 0.78);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m02");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.45, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m03");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.24, 0.6);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m04");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.36, 0.7);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m05");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.88, 0.22);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m06");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.7, 0.62);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m07");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.8, 0.42);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m08");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.56, 0.74);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m09");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.62, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m10");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.52, 0.18);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m11");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.42, 0.38);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MissionPos_m12");
SetProperty ("parent", "Map_MAIN");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", 0.3, 0.28);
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

-- The Cyberware tab: the slot row of body enhancements (the group button "CYBERWARE" opens their
-- grid), the health upgrades with their dots, the hero's summary and the research buttons.
CreateComp ("NinePatch", "Tab_Cyberware");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Button", "CYBERWARE");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.3, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Cyberware");
SetProperty ("custom_draw", 1);

-- The slots are sized to their places: at the default button's 320 x 64 each lay over the next, and
-- a click on a slot's price bought the slot after it.
CreateComp ("Button", "EnhancementSlot_0");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.39, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 64);

CreateComp ("Button", "EnhancementSlot_1");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.27, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 64);

CreateComp ("Button", "EnhancementSlot_2");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.15, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 64);

CreateComp ("Button", "EnhancementSlot_3");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.03, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 104);
SetProperty ("button.ninepatch_height", 64);

CreateComp ("Button", "UpgradeHealth");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.21, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Image", "HeartIcon");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.18, -0.34);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "ui/gfx/health-icon.png");

CreateComp ("Textbox", "TotalHealth");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, -0.34);
SetProperty ("align", "CENTER");

CreateComp ("Image", "MeleeIcon");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.18, -0.23);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "ui/gfx/lit_key.png");

CreateComp ("Textbox", "MeleeDamage");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, -0.23);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "KvornSidearmFireMode");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, -0.12);
SetProperty ("align", "CENTER");

-- The citizens' two counts, each under its caption (two bare numbers said nothing).
CreateComp ("Textbox", "CitizensSavedLabel");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.17, -0.03);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Citizens saved");

CreateComp ("Textbox", "CitizensSaved");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.17, 0.03);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "CitizensDiedLabel");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.36, -0.03);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Citizens lost");

CreateComp ("Textbox", "CitizensDied");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.36, 0.03);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Research_CyberwareLab");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Research_HealthUpgrade1");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, 0.27);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Research_MeleeDamage1");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0.26, 0.40);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "EnhancementGrid");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.36, 0.4);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "All enhancements");

CreateComp ("Button", "Collectibles");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", -0.11, 0.4);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Collectibles");

CreateComp ("Emitter", "CyberwareEmitter");
SetProperty ("parent", "Tab_Cyberware");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

-- The Weapons tab: the equipped fire mode and special ability, the gun's model, the weapon-mod
-- slots, three lifetime statistics and the research buttons of the weapons' side.

CreateComp ("NinePatch", "Tab_Weapons");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

-- The gun turned to show its side (a top-down model seen from above is a line) and lit by the light
-- beside it (a model without a light of its set is drawn black).
CreateComp ("Model", "Sidearm");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0, -0.18);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);
SetProperty ("model.model", "models/weapons/rifle.xml");
SetProperty ("angle.x", -1.2);
SetProperty ("angle.y", 0.35);
SetProperty ("scale", 3);

CreateComp ("Light", "SidearmLight");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", -0.05, -0.3);
SetProperty ("position.z", -0.4);
SetProperty ("interactive", 0);
SetProperty ("color", 1, 0.95, 0.9, 1);
SetProperty ("light.radius", 3000);

CreateComp ("Button", "WeaponFiremode");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", -0.3, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("NinePatch", "panel_special_weapon");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("ninepatch.client_size", 180, 150);
SetProperty ("position", 0.3, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);

CreateComp ("Button", "WeaponAbility");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_special_weapon");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("NinePatch", "panel_weapon_mods");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("ninepatch.client_size", 420, 130);
SetProperty ("position", -0.24, 0.14);
SetProperty ("align", "CENTER");
SetProperty ("interactive", 0);

CreateComp ("Button", "WEAPON_MODS");
SetProperty ("parent", "panel_weapon_mods");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Weapon mods");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WeaponMod_0");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_weapon_mods");
SetProperty ("position", -0.15, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WeaponMod_1");
SetProperty ("localize", 0);
SetProperty ("parent", "panel_weapon_mods");
SetProperty ("position", 0.15, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "StatNumShotsFired");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0.26, 0.02);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "StatNumEnemiesKilled");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0.26, 0.10);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "StatTimesReloaded");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0.26, 0.18);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Research_WeaponMods");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0.26, 0.27);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 380);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Research_Abilities");
SetProperty ("localize", 0);
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0.26, 0.40);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);
SetProperty ("button.ninepatch_width", 380);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Emitter", "WeaponsEmitter");
SetProperty ("parent", "Tab_Weapons");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

-- The System tab.
CreateComp ("NinePatch", "Tab_System");
SetProperty ("ninepatch.client_size", 940, 514);
SetProperty ("position", 0.5, 0.54);
SetProperty ("align", "CENTER");

CreateComp ("Button", "MainMenu");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Main menu");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "SendEmail");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, -0.24);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Support");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

-- The option screens.
CreateComp ("Button", "Controls");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, -0.06);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Controls");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "DisplayOptions");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, 0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Display");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "GameplayOptions");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, 0.22);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Gameplay");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "AudioOptions");
SetProperty ("parent", "Tab_System");
 SetProperty ("position", -0.3, 0.36);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Audio");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

-- The middle column: the achievements, a rating of the game and the credits.
CreateComp ("Button", "Achievements");
SetProperty ("parent", "Tab_System");
SetProperty ("position", -0.02, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);
SetProperty ("button.text", "Achievements");

CreateComp ("Button", "Feedback");
SetProperty ("parent", "Tab_System");
SetProperty ("position", -0.02, -0.24);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);
SetProperty ("button.text", "Rate the game");

CreateComp ("Button", "Credits");
SetProperty ("parent", "Tab_System");
SetProperty ("position", -0.02, -0.06);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);
SetProperty ("button.text", "Credits");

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

-- The developer's screen (the cheats show in developer mode only).
CreateComp ("Button", "Developer");
SetProperty ("parent", "Cheats");
SetProperty ("button.text", "Developer");

CreateComp ("Button", "CheatRemoveAllMedals");
SetProperty ("parent", "Cheats");
SetProperty ("button.bm_idle", "ui/gfx/menu-button.png");
SetProperty ("button.bm_over", "ui/gfx/menu-button.png");
SetProperty ("button.text", "Remove medals");
