-- ui/editor/ParticleEffectEditor.lua: the particle effect editor. "Preview" is the view of the
-- preview stage (drawn by the screen); "EffectPanel" on the left holds the effect's detail
-- levels and components, "setting_aligner" the settings the screen makes for each parameter.

-- using default named events script 'ui/editor/ParticleEffectEditor-events.lua'

CreateComp ("Rectangle", "Preview");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "TopBar");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("interactive", 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 44);
SetProperty ("color", 0.05, 0.07, 0.09, 0.85);

CreateComp ("Button", "Back");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0600, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Back");

CreateComp ("Button", "NewEffect");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1700, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "New effect");

CreateComp ("Button", "OpenEffect");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2850, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Open effect...");

CreateComp ("Button", "ReloadEffects");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4100, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Reload effects");

CreateComp ("Button", "SaveEffect");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5250, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Save");

CreateComp ("Button", "SaveEffectAs");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.6150, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Save as");

CreateComp ("Editbox", "EffectFilename");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.7800, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 280);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 240);

CreateComp ("Button", "Reset");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.9450, 0.0300);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Reset view");

CreateComp ("Textbox", "EffectSaved");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4600, 0.0800);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Effect saved");

CreateComp ("Rectangle", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0000, 0.0650);
SetProperty ("interactive", 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 480);
SetProperty ("color", 0.05, 0.07, 0.09, 0.8);

CreateComp ("Textbox", "DetailLevelLabel");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.0800);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Detail level");

CreateComp ("DropDownList", "DetailLevel");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0900, 0.0750);
SetProperty ("localize", 0);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 160);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Button", "RemoveDetailLevel");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2900, 0.0900);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Remove level");

CreateComp ("Listbox", "EffectComponents");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.1300);
SetProperty ("localize", 0);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 330, 190);
SetProperty ("listbox.ninepatch_margin", 8);

CreateComp ("Button", "AddComponent");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0700, 0.4400);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Add component");

CreateComp ("Button", "RemoveComponent");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.2000, 0.4400);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Remove component");

CreateComp ("Button", "SpawnTest");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0700, 0.5200);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Spawn");

CreateComp ("Checkbox", "VisualizeVelocity");
SetProperty ("inherit", "EditorCheckbox");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.1500, 0.4970);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Show velocities");
SetProperty ("checkbox.toggle_value_on_click", 1);

CreateComp ("Button", "Effects");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0700, 0.6000);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Refresh list");

CreateComp ("Aligner", "setting_aligner");
SetProperty ("parent", "EffectPanel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
-- A setting starts at its column's middle and is about a column wide: the three columns start right
-- of the component list and end inside the screen.
SetProperty ("position", 0.5117, 0.4300);
SetProperty ("aligner.layout", "GRID");
SetProperty ("aligner.area_width", 900);
SetProperty ("aligner.fixed_num_columns", 3);
SetProperty ("aligner.area_height", 440);
SetProperty ("aligner.min_padding", 0.1);

CreateComp ("Textbox", "Tooltip");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.9500);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Help");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.0100, 0.9100);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Click the view to spawn. WASD RF move the spawn point, arrows and + - turn the camera.");
