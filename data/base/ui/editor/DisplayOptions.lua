-- ui/editor/DisplayOptions.lua: the display mode (left: the resolutions, the window switch and
-- "Apply") and the graphics details (right: quality presets and one checkbox per detail setting).

-- using default named events script 'ui/editor/DisplayOptions-events.lua'

-- The options fill the window (the title above the panels, Back below them): an opaque backdrop
-- hides the screen they were opened from.
CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.06);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "DISPLAY");

-- The resolution panel (shown with FREE_RESOLUTION); children in fractions of it from its centre.
CreateComp ("NinePatch", "ninepatch_resolution");
SetProperty ("ninepatch.client_size", 440, 540);
SetProperty ("position", 0.3, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Listbox", "Resolutions");
SetProperty ("parent", "ninepatch_resolution");
SetProperty ("position", -0.45, -0.46);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "fonts/medium.mft");
SetProperty ("listbox.content_size", 400, 360);
SetProperty ("listbox.ninepatch_margin", 16);

CreateComp ("Checkbox", "Windowed");
SetProperty ("parent", "ninepatch_resolution");
SetProperty ("position", -0.45, 0.24);
SetProperty ("checkbox.text", "Windowed");

CreateComp ("Textbox", "HidingModesLargerThanDesktop");
SetProperty ("parent", "ninepatch_resolution");
SetProperty ("position", -0.45, 0.3);
SetProperty ("textbox.textbox_width", 400);
SetProperty ("textbox.text", "Sizes larger than the desktop are hidden in a window.");

CreateComp ("Button", "Apply");
SetProperty ("parent", "ninepatch_resolution");
SetProperty ("position", 0, 0.45);
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "Apply");

-- The details panel; without FREE_RESOLUTION it moves into the resolution panel's place.
CreateComp ("NinePatch", "ninepatch_details");
SetProperty ("ninepatch.client_size", 440, 540);
SetProperty ("position", 0.7, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Detail_HIGH");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.36, -0.42);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "High");

CreateComp ("Button", "Detail_MEDIUM");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.12, -0.42);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Medium");

CreateComp ("Button", "Detail_LOW");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", 0.12, -0.42);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Low");

CreateComp ("Button", "Detail_VERY_LOW");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", 0.36, -0.42);
SetProperty ("button.ninepatch_width", 100);
SetProperty ("button.ninepatch_height", 44);
SetProperty ("button.text", "Very Low");

CreateComp ("Checkbox", "BOOLEAN_draw_shadows");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, -0.28);
SetProperty ("checkbox.text", "Shadows");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_draw_bloom_filter");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, -0.18);
SetProperty ("checkbox.text", "Bloom");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_draw_reflections");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, -0.08);
SetProperty ("checkbox.text", "Reflections");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_antialias_fxaa");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, 0.02);
SetProperty ("checkbox.text", "Smooth edges");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_draw_film_grain");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, 0.12);
SetProperty ("checkbox.text", "Film grain");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_render_in_full_resolution");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, 0.22);
SetProperty ("checkbox.text", "Full resolution");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_mobile_30fps_mode");
SetProperty ("parent", "ninepatch_details");
SetProperty ("position", -0.42, 0.32);
SetProperty ("checkbox.text", "30 frames a second");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Button", "Back");
SetProperty ("position", 0.5, 0.94);
SetProperty ("button.ninepatch_height", 48);
SetProperty ("button.text", "Back");
