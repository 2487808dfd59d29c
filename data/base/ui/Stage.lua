-- ui/Stage.lua: the stage screen. "Stage" is the running game, drawn by the screen itself over
-- the whole screen; the HUD's panels and markers follow; "fader" is a black cover the game's scripts fade in
-- and out (clear at first).

CreateComp ("Rectangle", "Stage");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("custom_draw", 1);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

-- The HUD's panels and markers. The game drives them by name; anchors draw nothing themselves
-- (clear colour) and only give the HUD a place.

-- The mission's letterbox and its choice of entry while the mission opens.
CreateComp ("Rectangle", "Overlay");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Rectangle", "goal_panel");
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 40);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.02, 0.16);

-- The running mission's objective beside its medal, for as long as the mission runs.
-- (A text box without text: it draws nothing of its own under the mission's drawing.)
CreateComp ("Textbox", "Goal");
SetProperty ("parent", "goal_panel");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 400);
SetProperty ("custom_draw", 1);
SetProperty ("position", 0, 0);

-- The notification feed's messages ("Device Hacked!", "Get back to the vehicle"), one at a time.
CreateComp ("Rectangle", "Notifications");
SetProperty ("rectangle.rect_width", 640);
SetProperty ("rectangle.rect_height", 50);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);
SetProperty ("position", 0.25, 0.3);

-- Below the now-playing caption, which the music draws in the top-left corner as a track starts.
CreateComp ("Textbox", "credits");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.02, 0.055);

CreateComp ("Emitter", "fx_emitter");
SetProperty ("position", 0.05, 0.065);

CreateComp ("Textbox", "game_clock");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.92, 0.03);

CreateComp ("Rectangle", "keys");
SetProperty ("rectangle.rect_width", 200);
SetProperty ("rectangle.rect_height", 40);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.02, 0.09);

CreateComp ("Rectangle", "Medals");
SetProperty ("rectangle.rect_width", 200);
SetProperty ("rectangle.rect_height", 40);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.82, 0.09);

CreateComp ("Rectangle", "Enhancements");
SetProperty ("rectangle.rect_width", 460);
SetProperty ("rectangle.rect_height", 50);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);
SetProperty ("position", 0.62, 0.92);

CreateComp ("Rectangle", "ui_hud_custom_draw");
SetProperty ("rectangle.rect_width", 8);
SetProperty ("rectangle.rect_height", 8);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);
SetProperty ("position", 0, 0);

CreateComp ("Rectangle", "marker_midpanel");
SetProperty ("rectangle.rect_width", 240);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.5, 0.9);

CreateComp ("Rectangle", "ui_marker_0");
SetProperty ("rectangle.rect_width", 220);
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.02, 0.88);

CreateComp ("Image", "weapon_icon_0");
SetProperty ("parent", "ui_marker_0");
SetProperty ("position", 0.05, 0.1);

CreateComp ("Textbox", "ammo_0");
SetProperty ("parent", "ui_marker_0");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.45, 0.15);

CreateComp ("Rectangle", "ability_0");
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("parent", "ui_marker_0");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Image", "ability_icon_0");
SetProperty ("parent", "ui_marker_0");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Textbox", "ability_left_0");
SetProperty ("parent", "ui_marker_0");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.9, 0.55);

CreateComp ("Rectangle", "ui_marker_1");
SetProperty ("rectangle.rect_width", 220);
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.22, 0.88);

CreateComp ("Image", "weapon_icon_1");
SetProperty ("parent", "ui_marker_1");
SetProperty ("position", 0.05, 0.1);

CreateComp ("Textbox", "ammo_1");
SetProperty ("parent", "ui_marker_1");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.45, 0.15);

CreateComp ("Rectangle", "ability_1");
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("parent", "ui_marker_1");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Image", "ability_icon_1");
SetProperty ("parent", "ui_marker_1");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Textbox", "ability_left_1");
SetProperty ("parent", "ui_marker_1");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.9, 0.55);

CreateComp ("Rectangle", "ui_marker_2");
SetProperty ("rectangle.rect_width", 220);
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.42, 0.88);

CreateComp ("Image", "weapon_icon_2");
SetProperty ("parent", "ui_marker_2");
SetProperty ("position", 0.05, 0.1);

CreateComp ("Textbox", "ammo_2");
SetProperty ("parent", "ui_marker_2");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.45, 0.15);

CreateComp ("Rectangle", "ability_2");
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("parent", "ui_marker_2");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Image", "ability_icon_2");
SetProperty ("parent", "ui_marker_2");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Textbox", "ability_left_2");
SetProperty ("parent", "ui_marker_2");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.9, 0.55);

CreateComp ("Rectangle", "ui_marker_3");
SetProperty ("rectangle.rect_width", 220);
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.62, 0.88);

CreateComp ("Image", "weapon_icon_3");
SetProperty ("parent", "ui_marker_3");
SetProperty ("position", 0.05, 0.1);

CreateComp ("Textbox", "ammo_3");
SetProperty ("parent", "ui_marker_3");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.45, 0.15);

CreateComp ("Rectangle", "ability_3");
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("parent", "ui_marker_3");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Image", "ability_icon_3");
SetProperty ("parent", "ui_marker_3");
SetProperty ("position", 0.7, 0.1);

CreateComp ("Textbox", "ability_left_3");
SetProperty ("parent", "ui_marker_3");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);
SetProperty ("position", 0.9, 0.55);

CreateComp ("Rectangle", "ui_marker_right");
SetProperty ("rectangle.rect_width", 50);
SetProperty ("rectangle.rect_height", 70);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.95, 0.88);

CreateComp ("Rectangle", "marker_targets");
SetProperty ("rectangle.rect_width", 8);
SetProperty ("rectangle.rect_height", 8);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.5, 0.12);

CreateComp ("Rectangle", "marker_reinforcements");
SetProperty ("rectangle.rect_width", 8);
SetProperty ("rectangle.rect_height", 8);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("position", 0.5, 0.2);

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 1);
SetProperty ("visible", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
