-- ui/editor/ApplyingMods.lua: the reload after the enabled mods changed: one line tells the step.

-- using default named events script 'ui/editor/ApplyingMods-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "Text");
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");
