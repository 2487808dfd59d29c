-- ui/editor/EditorValueSelector.lua: one value out of a list ("Values"), chosen with "Select",
-- Enter or a double click.

-- using default named events script 'ui/editor/EditorValueSelector-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 480, 520);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.45);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Listbox", "Values");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.44, -0.38);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 420, 360);
SetProperty ("listbox.ninepatch_margin", 8);
SetProperty ("localize", 0);

CreateComp ("Button", "Select");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.22, 0.42);
SetProperty ("button.ninepatch_width", 180);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Select");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.22, 0.42);
SetProperty ("button.ninepatch_width", 180);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Cancel");
