-- ui/KvornPopup.lua: the game's popup. The senders set "title" and "text", show the buttons they
-- want ("OK", "Quit", "Cancel") and may let the backdrop "fader" or the back action close it.

-- using default named events script 'ui/KvornPopup-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 520, 260);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Textbox", "text");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 460);

CreateComp ("Button", "OK");
SetProperty ("parent", "panel");
SetProperty ("position", -0.25, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "OK");
SetProperty ("button.ninepatch_width", 124);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Cancel");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Cancel");
SetProperty ("visible", false);
SetProperty ("button.ninepatch_width", 124);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Quit");
SetProperty ("parent", "panel");
SetProperty ("position", 0.25, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Quit");
SetProperty ("visible", false);
SetProperty ("button.ninepatch_width", 124);
SetProperty ("button.ninepatch_height", 56);
