-- ui/fw/game-pop-menu.lua: the pause menu over the running stage: the stage's plan, the medal
-- goals, the enhancements, the players' health and the buttons.

-- using default named events script 'ui/fw/game-pop-menu-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 1100, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.11);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "PAUSED");

CreateComp ("Textbox", "Difficulty");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, 0.11);
SetProperty ("align", "LEFT");

CreateComp ("Textbox", "Time");
SetProperty ("localize", 0);
SetProperty ("position", 0.9, 0.11);
SetProperty ("align", "RIGHT");
SetProperty ("textbox.text_align", "RIGHT");

-- The stage's plan, drawn by the screen in this image's colour (an image without a picture draws
-- nothing itself); it turns in like a schematic.
CreateComp ("Image", "StagePreview");
SetProperty ("interactive", 0);
SetProperty ("position", 0.24, 0.46);
SetProperty ("align", "CENTER");
SetProperty ("color", 0.4, 0.8, 0.7, 1.0);
SetProperty ("image.forced_width", 300);
SetProperty ("image.forced_height", 300);
SetProperty ("custom_draw", 1);

CreateComp ("NinePatch", "panel_medals");
SetProperty ("ninepatch.client_size", 370, 220);
SetProperty ("position", 0.52, 0.38);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MedalsTitle");
SetProperty ("parent", "panel_medals");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.42);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "Medals");
SetProperty ("parent", "panel_medals");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0.08);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 1, 1, 0);
SetProperty ("rectangle.rect_width", 350);
SetProperty ("rectangle.rect_height", 160);
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "Enhancements");
SetProperty ("interactive", 0);
SetProperty ("position", 0.52, 0.66);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 1, 1, 0);
SetProperty ("rectangle.rect_width", 330);
SetProperty ("rectangle.rect_height", 48);
SetProperty ("custom_draw", 1);

-- The players' health with their beating hearts; the second line only in co-op.
CreateComp ("Image", "Heart0");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/health-icon.png");
SetProperty ("position", 0.11, 0.78);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Health0");
SetProperty ("localize", 0);
SetProperty ("position", 0.14, 0.78);
SetProperty ("align", "LEFT");

CreateComp ("Aligner", "HealthInfo1");
SetProperty ("position", 0.11, 0.85);
SetProperty ("visible", 0);

CreateComp ("Image", "Heart1");
SetProperty ("parent", "HealthInfo1");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/health-icon.png");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Health1");
SetProperty ("parent", "HealthInfo1");
SetProperty ("localize", 0);
SetProperty ("position", 0.03, 0);
SetProperty ("align", "LEFT");

CreateComp ("Textbox", "MusicTrack");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.89);
SetProperty ("align", "CENTER");

-- The buttons in a column on the right: resume, restart (held: give the mission up), drop the
-- co-op player, the music (held: the music player) and quit.
CreateComp ("Button", "Resume");
SetProperty ("position", 0.8, 0.3);
SetProperty ("button.text", "Resume");

CreateComp ("Button", "Restart");
SetProperty ("position", 0.8, 0.41);
SetProperty ("button.text", "Restart");

CreateComp ("Button", "DropCoopPlayer");
SetProperty ("position", 0.8, 0.52);
SetProperty ("button.text", "Drop Co-op Player");
SetProperty ("visible", 0);

CreateComp ("Button", "RandomTrack");
SetProperty ("position", 0.8, 0.63);
SetProperty ("button.text", "Next Track");

CreateComp ("Button", "MainMenu_Quit");
SetProperty ("position", 0.8, 0.76);
SetProperty ("button.text", "Quit to Menu");

SetActiveScreenProperty ("selector_on_enter", "Resume");
