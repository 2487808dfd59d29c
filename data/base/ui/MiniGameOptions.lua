-- ui/MiniGameOptions.lua: the gem-combining mini-game's pause menu.

-- using default named events script 'ui/MiniGameOptions-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 420, 400);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Resume");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.33);
SetProperty ("button.text", "Resume");

CreateComp ("Button", "Restart");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.11);
SetProperty ("button.text", "Restart");

CreateComp ("Button", "AudioOptions");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.11);
SetProperty ("button.text", "Audio");

CreateComp ("Button", "Metagame");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.33);
SetProperty ("button.text", "Leave");
