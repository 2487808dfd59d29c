-- ui/editor/FilePicker.lua: the editor's file chooser: the folders searched, a filter, the list of
-- files and their number, a picture preview, and the buttons that choose, choose none, play a
-- sound or cancel.

-- using default named events script 'ui/editor/FilePicker-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 1000, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "SearchFolder");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, -0.46);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);

CreateComp ("Textbox", "FilterLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, -0.38);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Filter");

CreateComp ("Editbox", "Filter");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.16, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 420);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 200);
SetProperty ("localize", 0);

CreateComp ("Listbox", "FileList");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, -0.32);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 560, 400);
SetProperty ("listbox.ninepatch_margin", 8);
SetProperty ("localize", 0);

CreateComp ("Textbox", "NumberOfFiles");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, 0.4);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);

CreateComp ("NinePatch", "PreviewPanel");
SetProperty ("parent", "Panel");
SetProperty ("ninepatch.client_size", 340, 340);
SetProperty ("position", 0.31, -0.06);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "Preview");
SetProperty ("parent", "PreviewPanel");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("rectangle.rect_width", 320);
SetProperty ("rectangle.rect_height", 320);
SetProperty ("custom_draw", 1);

CreateComp ("Button", "PlaySound");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.31, 0.3);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Play sound");

CreateComp ("Button", "Select");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0, 0.44);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Select");

CreateComp ("Button", "SelectNone");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.18, 0.44);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Select none");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.36, 0.44);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Cancel");
