-- ui/editor/KeepDisplaySettings.lua: the question after a display mode change; the number
-- counts the seconds left until the old mode comes back.

-- using default named events script 'ui/editor/KeepDisplaySettings-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 520, 260);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Question");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Keep this display mode?");

CreateComp ("Textbox", "Countdown");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.05);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "13");

CreateComp ("Button", "Keep");
SetProperty ("parent", "panel");
SetProperty ("position", -0.25, 0.3);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "Keep");

CreateComp ("Button", "Revert");
SetProperty ("parent", "panel");
SetProperty ("position", 0.25, 0.3);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "Revert");
