-- ui/editor/PublishingMod.lua: the upload's progress and result in one line.

-- using default named events script 'ui/editor/PublishingMod-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "Text");
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Back");
SetProperty ("position", 0.5, 0.62);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Back");
