-- ui/fw/popup-ok.lua: the framework's plain popup, filled by the screen manager's popup queue
-- ("Title", "Text", "Button1Text" to "Button3Text", "Type", "Id").

-- using default named events script 'ui/fw/popup-ok-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 520, 260);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Text");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 460);

CreateComp ("Button", "Button1");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.3, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 148);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Button2");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 148);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Button3");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.3, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 148);
SetProperty ("button.ninepatch_height", 56);
