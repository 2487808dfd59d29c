-- ui/fw/screen-browser.lua: the developer's screen browser (developer mode only). "Screens" lists
-- every registered screen; "Edit" shows the selected one. A, Z (or + and -) step through them.

CreateComp ("Listbox", "Screens");
SetProperty ("position", 0.02, 0.1);
SetProperty ("listbox.content_size", 260, 480);

CreateComp ("Button", "Edit");
SetProperty ("position", 0.02, 0.88);
SetProperty ("button.text", "Edit");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("align", "TOPLEFT");
