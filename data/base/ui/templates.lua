-- ui/templates.lua
-- Component templates: a layout's CreateComp copies "Default<Kind>" of its kind, and "inherit"
-- names any other template here. Kinds without a template of their own get a plain default
-- when the screen manager starts.

CreateComp ("Image", "DefaultImage");
SetProperty ("cache_mode", "LOAD_ON_ENTER_RELEASE_ON_LEAVE");

CreateComp ("Textbox", "DefaultTextbox");
SetProperty ("interactive", 0);
SetProperty ("textbox.font", "fonts/medium.mft");

CreateComp ("Rectangle", "DefaultRectangle");
SetProperty ("interactive", 0);

-- Widgets: the shared look of the gallery and the game's screens.
CreateComp ("Editbox", "DefaultEditbox");
SetProperty ("editbox.bm_panel", "ui/gfx/editbox-9patch.png");
SetProperty ("editbox.bm_cursor", "ui/gfx/caret.png");
SetProperty ("editbox.ninepatch_width", 320);
SetProperty ("editbox.ninepatch_height", 44);
SetProperty ("editbox.ninepatch_margin", 12);
SetProperty ("editbox.padding", 12);
SetProperty ("editbox.font", "fonts/medium.mft");

CreateComp ("Button", "DefaultButton");
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.ninepatch_width", 320);
SetProperty ("button.ninepatch_height", 64);
SetProperty ("button.ninepatch_margin", 16);
SetProperty ("button.font", "fonts/medium.mft");
SetProperty ("snd_over", "sfx/ui-over");
SetProperty ("snd_release", "sfx/ui-click");

CreateComp ("Checkbox", "DefaultCheckbox");
SetProperty ("checkbox.bm_idle", "ui/gfx/checkbox-idle.png");
SetProperty ("checkbox.bm_over", "ui/gfx/checkbox-over.png");
SetProperty ("checkbox.bm_marker", "ui/gfx/checkbox-marker.png");
SetProperty ("checkbox.font", "fonts/medium.mft");
SetProperty ("snd_release", "sfx/ui-click");

-- The developer screens' small checkbox (the engine settings' generated ones).
CreateComp ("Checkbox", "EditorCheckbox");
SetProperty ("checkbox.bm_idle", "ui/gfx/checkbox-idle.png");
SetProperty ("checkbox.bm_over", "ui/gfx/checkbox-over.png");
SetProperty ("checkbox.bm_marker", "ui/editor/gfx/checkbox-marker.png");
SetProperty ("checkbox.font", "fonts/medium.mft");
SetProperty ("scale", 0.7);

-- The effect editor's generated settings: a parameter's name, its choices, its value text and the
-- small "+" that adds a file to a list.
CreateComp ("Textbox", "EditorTextbox");
SetProperty ("interactive", 0);
SetProperty ("localize", 0);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");

CreateComp ("DropDownList", "EditorDropDownList");
SetProperty ("localize", 0);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 200);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Editbox", "EditorEditboxWide");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 200);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 1000);

CreateComp ("Button", "EditorSmallSquareButton");
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.ninepatch_width", 28);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.ninepatch_margin", 8);
SetProperty ("button.font", "ui/editor/fonts/small.mft");

CreateComp ("Slider", "DefaultSlider");
SetProperty ("slider.bm_panel", "ui/gfx/slider-panel.png");
SetProperty ("slider.bm_full", "ui/gfx/slider-full.png");
SetProperty ("slider.bm_marker", "ui/gfx/slider-marker.png");

CreateComp ("NinePatch", "DefaultNinePatch");
SetProperty ("ninepatch.bitmap", "ui/gfx/panel-9patch.png");
SetProperty ("ninepatch.bitmap_client_rect", 16, 16, 48, 48);

-- The editor's sub-screens: the generated rows of the key/value editor and their small widgets
-- (with "EditorEditboxWide" and "EditorSmallSquareButton" above).
CreateComp ("Textbox", "EditorSmallTextbox");
SetProperty ("interactive", 0);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);

CreateComp ("Button", "EditorSmallButton");
SetProperty ("align", "CENTER");
SetProperty ("button.bm_idle", "ui/gfx/button-9patch.png");
SetProperty ("button.bm_over", "ui/gfx/button-9patch-over.png");
SetProperty ("button.ninepatch_width", 244);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.ninepatch_margin", 8);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);
