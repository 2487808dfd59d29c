-- ui/editor/EditorPopup.lua: the editor's message box: a title, a text and up to three buttons
-- (the screen shows as many as its caller names).

-- using default named events script 'ui/editor/EditorPopup-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 640, 300);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Text");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
-- A long message (a refusal with a folder on disk in it) wraps inside the panel.
SetProperty ("textbox.textbox_width", 600);
SetProperty ("textbox.textbox_align", "HCENTER");
SetProperty ("localize", 0);

CreateComp ("Button", "Button_0");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.32, 0.34);
SetProperty ("button.ninepatch_width", 190);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "OK");

CreateComp ("Button", "Button_1");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.34);
SetProperty ("button.ninepatch_width", 190);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("localize", 0);

CreateComp ("Button", "Button_2");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.32, 0.34);
SetProperty ("button.ninepatch_width", 190);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("localize", 0);
