-- ui/editor/EngineSettings.lua: the developer's view of every boolean engine setting (the screen
-- makes one checkbox per setting under "setting_aligner"), with a name filter, quality presets and
-- reload buttons.

-- using default named events script 'ui/editor/EngineSettings-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Editbox", "Filter");
SetProperty ("position", 0.03, 0.03);
SetProperty ("editbox.font", "fonts/medium.mft");
SetProperty ("editbox.max_chars", 40);
SetProperty ("editbox.ninepatch_width", 300);
SetProperty ("editbox.ninepatch_height", 40);

CreateComp ("Aligner", "setting_aligner");
SetProperty ("aligner.layout", "GRID");
SetProperty ("aligner.area_width", 1200);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 4);
SetProperty ("position", 0.03, 0.12);

CreateComp ("Button", "Detail_HIGH");
SetProperty ("position", 0.4, 0.05);
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "High");

CreateComp ("Button", "Detail_MEDIUM");
SetProperty ("position", 0.5, 0.05);
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Medium");

CreateComp ("Button", "Detail_LOW");
SetProperty ("position", 0.6, 0.05);
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Low");

CreateComp ("Button", "Detail_VERY_LOW");
SetProperty ("position", 0.7, 0.05);
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Very low");

CreateComp ("Button", "ReloadShaders");
SetProperty ("position", 0.2, 0.95);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Reload shaders");

CreateComp ("Button", "ReloadWeapons");
SetProperty ("position", 0.4, 0.95);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Reload weapons");

CreateComp ("Button", "ReloadEffects");
SetProperty ("position", 0.6, 0.95);
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Reload effects");

CreateComp ("Button", "Back");
SetProperty ("position", 0.85, 0.95);
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Back");
