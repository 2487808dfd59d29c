-- ui/editor/StageEditorNewStage.lua: the size of a new stage in cells and the button that makes it.

-- using default named events script 'ui/editor/StageEditorNewStage-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 420, 260);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.4);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "New stage");

CreateComp ("Textbox", "WidthLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.44, -0.16);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Width in cells");

CreateComp ("Editbox", "StageWidth");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2, -0.16);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.ninepatch_height", 36);
SetProperty ("editbox.ninepatch_width", 120);
SetProperty ("editbox.max_chars", 12);
SetProperty ("localize", 0);

CreateComp ("Textbox", "HeightLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.44, 0.06);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Height in cells");

CreateComp ("Editbox", "StageHeight");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.ninepatch_height", 36);
SetProperty ("editbox.ninepatch_width", 120);
SetProperty ("editbox.max_chars", 12);
SetProperty ("localize", 0);

CreateComp ("Button", "Create");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.22, 0.36);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Create");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.22, 0.36);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Back");
