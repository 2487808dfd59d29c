-- ui/editor/StageEditor.lua: the stage editor. "Game" is the stage view (drawn by the screen);
-- the side panel "Editor" on the right holds the panel button, the tab bar and one group per tab
-- ("TabGroup_<tab>"), shown by the screen when its tab is chosen. Everything on the panel is its
-- descendant, so the panel slides as one; the groups are the panel's size at its origin, and every
-- position under the panel is a fraction of its 400 x 720. Clickable parts are centred on their
-- positions.

-- using default named events script 'ui/editor/StageEditor-events.lua'

CreateComp ("Rectangle", "Game");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("custom_draw", 1);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Rectangle", "Editor");
SetProperty ("position", 0.6875, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0.05, 0.07, 0.09, 0.85);
SetProperty ("interactive", 0);

-- The panel button stands left of the panel; this clear backing makes it count as panel too, so its
-- clicks do not reach the stage under it.
CreateComp ("Rectangle", "Editor2");
SetProperty ("parent", "Editor");
SetProperty ("position", -0.0875, 0.4583);
SetProperty ("rectangle.rect_width", 35);
SetProperty ("rectangle.rect_height", 60);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Button", "TogglePanel");
SetProperty ("parent", "Editor");
SetProperty ("position", -0.04992, 0.5000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 30);
SetProperty ("button.ninepatch_height", 60);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "<");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_AddStageObjects");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0624, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Add");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_Ground");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.1824, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Gnd");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_Walls");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.3024, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Wall");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_GroundDecals");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.4224, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Dcl");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_ObjectList");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.5424, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "List");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_Properties");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.6624, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Prop");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_Stage");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.7824, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Stage");
SetProperty ("localize", 0);

CreateComp ("Button", "Tab_Tools");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.9024, 0.0333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 46);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Tools");
SetProperty ("localize", 0);

CreateComp ("Textbox", "TabTitle");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.50016, 0.0861);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/medium.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_AddStageObjects");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Button", "Add_ActorPalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.1389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Actors");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_LightPalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.1389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Lights");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_SoundSourcePalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.1389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Sounds");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_MarkerPalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.1389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Markers");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_CameraPalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.1861);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Cameras");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_ParticleEmitterPalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.1861);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Emitters");
SetProperty ("localize", 0);

CreateComp ("Button", "Add_ScriptableSurfacePalette");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.1861);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 92);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Surfaces");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ObjectPaletteFilterLabel");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.04992, 0.2222);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Filter");
SetProperty ("localize", 0);

CreateComp ("Editbox", "ObjectPaletteFilter");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.57504, 0.2389);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 260);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 100);

CreateComp ("Button", "ObjectPalette_0");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_1");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_2");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_3");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_4");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.4667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_5");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.4667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_6");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.4667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_7");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.4667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_8");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.6000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_9");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.6000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_10");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.6000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_11");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.6000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_12");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.7333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_13");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.7333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_14");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.7333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_15");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.7333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_16");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.1376, 0.8667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_17");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.3776, 0.8667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_18");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.6176, 0.8667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_19");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.8576, 0.8667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "TabGroup_Ground");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Button", "SetGroundTileBrushScript");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.50016, 0.1528);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "SetGroundTileBrush_brush-1x1");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.29984, 0.2083);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Brush 1x1");
SetProperty ("localize", 0);

CreateComp ("Button", "SetGroundTileBrush_brush-2x2");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.69984, 0.2083);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Brush 2x2");
SetProperty ("localize", 0);

CreateComp ("Button", "ClearAllStageGroundTiles");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.50016, 0.2507);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Clear all ground tiles");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_Walls");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "WallsHint");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.04992, 0.1528);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Paint walls in the view.");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_GroundDecals");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "GroundDecalsHint");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.04992, 0.1528);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Place decals in the view.");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_ObjectList");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "ObjectListFilterLabel");
SetProperty ("parent", "TabGroup_ObjectList");
SetProperty ("position", 0.04992, 0.1278);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Filter");
SetProperty ("localize", 0);

CreateComp ("Editbox", "ObjectListFilter");
SetProperty ("parent", "TabGroup_ObjectList");
SetProperty ("position", 0.57504, 0.1444);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 260);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 100);

CreateComp ("Listbox", "StageObjectsTypeAmounts");
SetProperty ("parent", "TabGroup_ObjectList");
SetProperty ("position", 0.04992, 0.1806);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 360, 150);
SetProperty ("listbox.ninepatch_margin", 8);

CreateComp ("Listbox", "StageObjectsList");
SetProperty ("parent", "TabGroup_ObjectList");
SetProperty ("position", 0.04992, 0.4167);
SetProperty ("listbox.bm_frame", "ui/gfx/listbox-frame.png");
SetProperty ("listbox.bm_selection", "ui/gfx/listbox-selection.png");
SetProperty ("listbox.font", "ui/editor/fonts/small.mft");
SetProperty ("listbox.content_size", 360, 330);
SetProperty ("listbox.ninepatch_margin", 8);

CreateComp ("Button", "ToolSelectAllObjects");
SetProperty ("parent", "TabGroup_ObjectList");
SetProperty ("position", 0.50016, 0.9444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Select all");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_Properties");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "StageObjectPropertyHint");
SetProperty ("parent", "TabGroup_Properties");
SetProperty ("position", 0.04992, 0.1528);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Select an object to see its properties.");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "StageObjectProperties");
SetProperty ("parent", "TabGroup_Properties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "StageObject_type");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.04992, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "StageObject_reference");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.4000, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "StageObject_parent");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.67488, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "StageObject_idLabel");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.04992, 0.1639);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Id");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageObject_id");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.6000, 0.1806);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 250);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 100);

CreateComp ("Textbox", "StageObject_positionLabel");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.04992, 0.2194);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Position");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageObject_position_x");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.32512, 0.2361);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageObject_position_y");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.55008, 0.2361);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageObject_position_z");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.77504, 0.2361);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "StageObject_angleLabel");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.04992, 0.2750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Angles");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageObject_angle_x");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.32512, 0.2917);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageObject_angle_y");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.55008, 0.2917);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageObject_angle_z");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.77504, 0.2917);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "StageObject_scaleLabel");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.04992, 0.3306);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Scale");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageObject_scale");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.32512, 0.3472);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Button", "StageObject_KeyValues");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.50016, 0.4028);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Edit Key Values..");
SetProperty ("localize", 0);

CreateComp ("Button", "StageObjectPropertiesApply");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.24992, 0.9444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Apply");
SetProperty ("localize", 0);

CreateComp ("Button", "StageObjectPropertiesDelete");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.6000, 0.9444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 120);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Delete");
SetProperty ("localize", 0);

CreateComp ("Button", "StageObjectPropertiesSetParent");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.87488, 0.9444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 90);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Parent..");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "ActorProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "Actor_type");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.04992, 0.4444);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "Actor_weapon");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.50016, 0.5000);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Actor_hit_points");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.04992, 0.5417);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Actor_props");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.04992, 0.5750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "Actor_OpenModelInEditor");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.50016, 0.6389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Open model");
SetProperty ("localize", 0);

CreateComp ("Button", "ActorPropertiesRevert");
SetProperty ("parent", "ActorProperties");
SetProperty ("position", 0.50016, 0.6944);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Revert");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "LightProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "Light_type");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.4444);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("DropDownList", "Light_preset");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.4778);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Slider", "Light_color_r");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.37504, 0.5556);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "Light_colorvalue_r");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.75008, 0.5444);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Slider", "Light_color_g");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.37504, 0.5972);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "Light_colorvalue_g");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.75008, 0.5861);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Slider", "Light_color_b");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.37504, 0.6389);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "Light_colorvalue_b");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.75008, 0.6278);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Light_radiusLabel");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.6806);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Radius");
SetProperty ("localize", 0);

CreateComp ("Editbox", "Light_radius");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.4000, 0.6972);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "Light_intensityLabel");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.7361);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Intensity");
SetProperty ("localize", 0);

CreateComp ("Editbox", "Light_intensity");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.4000, 0.7528);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Checkbox", "Light_cast_shadows");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.7861);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Shadows");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "Light_draw_hilight");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.50016, 0.7861);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Highlight");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "Light_affects_dynamic_actors");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.04992, 0.8278);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Dynamic");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "Light_affects_static_actors");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.50016, 0.8278);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Static");
SetProperty ("localize", 0);

CreateComp ("Button", "Light_bm_glow");
SetProperty ("parent", "LightProperties");
SetProperty ("position", 0.50016, 0.8958);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "MarkerProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "Marker_valueLabel");
SetProperty ("parent", "MarkerProperties");
SetProperty ("position", 0.04992, 0.4444);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Value");
SetProperty ("localize", 0);

CreateComp ("Editbox", "Marker_value");
SetProperty ("parent", "MarkerProperties");
SetProperty ("position", 0.6000, 0.4611);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 250);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 200);

CreateComp ("Textbox", "Marker_radiusLabel");
SetProperty ("parent", "MarkerProperties");
SetProperty ("position", 0.04992, 0.5000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Radius");
SetProperty ("localize", 0);

CreateComp ("Editbox", "Marker_radius");
SetProperty ("parent", "MarkerProperties");
SetProperty ("position", 0.4000, 0.5167);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Rectangle", "SoundSourceProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Button", "SetSoundSourceSound");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.50016, 0.4583);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("DropDownList", "SoundSource_play_type");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.4889);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Textbox", "SoundSource_volumeLabel");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.5556);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Volume");
SetProperty ("localize", 0);

CreateComp ("Editbox", "SoundSource_volume");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.4000, 0.5722);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "SoundSource_radiusLabel");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.6111);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Radius");
SetProperty ("localize", 0);

CreateComp ("Editbox", "SoundSource_radius");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.4000, 0.6278);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Checkbox", "SoundSource_looping");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.6667);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Looping");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "SoundSource_trigger_playing_once_per_level");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.7083);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Once per level");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "SoundSource_trigger_on_game_start");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.7500);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "On game start");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "SoundSource_trigger_on_enter_radius");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.7917);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "On entering");
SetProperty ("localize", 0);

CreateComp ("Checkbox", "SoundSource_trigger_end_on_leave_radius");
SetProperty ("parent", "SoundSourceProperties");
SetProperty ("position", 0.04992, 0.8333);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Ends on leaving");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "ParticleEmitterProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Button", "SetParticleEmitterEffect");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.50016, 0.4583);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ParticleEmitter_emit_intervalLabel");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.04992, 0.5000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Interval");
SetProperty ("localize", 0);

CreateComp ("Editbox", "ParticleEmitter_emit_interval");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.4000, 0.5167);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "ParticleEmitter_number_of_times_to_emitLabel");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.04992, 0.5556);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Count");
SetProperty ("localize", 0);

CreateComp ("Editbox", "ParticleEmitter_number_of_times_to_emit");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.4000, 0.5722);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Textbox", "ParticleEmitter_particle_spawn_alphaLabel");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.04992, 0.6111);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Alpha");
SetProperty ("localize", 0);

CreateComp ("Editbox", "ParticleEmitter_particle_spawn_alpha");
SetProperty ("parent", "ParticleEmitterProperties");
SetProperty ("position", 0.4000, 0.6278);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 100);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Rectangle", "GroundDecalProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Slider", "GroundDecal_color_r");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.37504, 0.4722);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Slider", "GroundDecal_color_g");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.37504, 0.5139);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Slider", "GroundDecal_color_b");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.37504, 0.5556);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Slider", "GroundDecal_color_a");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.37504, 0.5972);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("DropDownList", "GroundDecal_blend");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.04992, 0.6389);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Textbox", "GroundDecal_textLabel");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.04992, 0.7083);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Text");
SetProperty ("localize", 0);

CreateComp ("Editbox", "GroundDecal_text");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.6000, 0.7250);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 250);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 200);

CreateComp ("Button", "GroundDecal_SetFont");
SetProperty ("parent", "GroundDecalProperties");
SetProperty ("position", 0.50016, 0.7806);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Set Font...");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "ScriptableSurfaceProperties");
SetProperty ("parent", "StageObjectProperties");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "ScriptableSurface_script");
SetProperty ("parent", "ScriptableSurfaceProperties");
SetProperty ("position", 0.04992, 0.4583);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_Stage");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "NumberOfStageObjectsLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Objects");
SetProperty ("localize", 0);

CreateComp ("Textbox", "NumberOfStageObjects");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.29984, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "StageNameLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.1639);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Name");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageName");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.6000, 0.1806);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 250);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 100);

CreateComp ("Button", "Save");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.29984, 0.2444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Save");
SetProperty ("localize", 0);

CreateComp ("Button", "SaveAs");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.69984, 0.2444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Save As..");
SetProperty ("localize", 0);

CreateComp ("Button", "Load");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.29984, 0.2972);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Load..");
SetProperty ("localize", 0);

CreateComp ("Button", "NewStage");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.69984, 0.2972);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "New stage..");
SetProperty ("localize", 0);

CreateComp ("Textbox", "SetStageScriptLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.3250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Script");
SetProperty ("localize", 0);

CreateComp ("Button", "SetStageScript");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.42496, 0.3694);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveStageScript");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.84992, 0.3694);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Textbox", "SetStageMusicLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.3944);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Music");
SetProperty ("localize", 0);

CreateComp ("Button", "SetStageMusic");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.42496, 0.4389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "RemoveStageMusicTrack");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.84992, 0.4389);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 40);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "x");
SetProperty ("localize", 0);

CreateComp ("Button", "Stage_KeyValues");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.50016, 0.4944);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Edit Key Values..");
SetProperty ("localize", 0);

CreateComp ("Textbox", "AmbientLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.5333);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Ambient light");
SetProperty ("localize", 0);

CreateComp ("Slider", "Ambient_r");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.37504, 0.5833);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "AmbientColorValue_r");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.75008, 0.5722);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Slider", "Ambient_g");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.37504, 0.6250);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "AmbientColorValue_g");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.75008, 0.6139);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Slider", "Ambient_b");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.37504, 0.6667);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "AmbientColorValue_b");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.75008, 0.6556);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Textbox", "StageCameraLabel");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.6944);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Camera");
SetProperty ("localize", 0);

CreateComp ("Editbox", "StageCamera_position_x");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.32512, 0.7444);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageCamera_position_y");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.55008, 0.7444);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Editbox", "StageCamera_position_z");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.77504, 0.7444);
SetProperty ("align", "CENTER");
SetProperty ("editbox.font", "ui/editor/fonts/small.mft");
SetProperty ("editbox.ninepatch_width", 84);
SetProperty ("editbox.ninepatch_height", 28);
SetProperty ("editbox.max_chars", 16);

CreateComp ("Checkbox", "Setting_SnapToGrid");
SetProperty ("parent", "TabGroup_Stage");
SetProperty ("position", 0.04992, 0.7917);
SetProperty ("checkbox.font", "ui/editor/fonts/small.mft");
SetProperty ("checkbox.text", "Snap to grid");
SetProperty ("localize", 0);

CreateComp ("Rectangle", "TabGroup_Tools");
SetProperty ("parent", "Editor");
SetProperty ("position", 0.0000, 0.0000);
SetProperty ("rectangle.rect_width", 400);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("interactive", 0);
SetProperty ("visible", 0);

CreateComp ("Textbox", "KvornDifficultyLabel");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.04992, 0.1250);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Test play difficulty");
SetProperty ("localize", 0);

CreateComp ("DropDownList", "KvornDifficulty");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.04992, 0.1528);
SetProperty ("drop_down_list.bm_ninepatch", "ui/gfx/dropdown-9patch.png");
SetProperty ("drop_down_list.ninepatch_margin", 12);
SetProperty ("drop_down_list.ninepatch_width", 240);
SetProperty ("drop_down_list.font", "ui/editor/fonts/small.mft");

CreateComp ("Button", "ToolTestStage");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.2444);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Test stage");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolKvornMissionParms");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.2972);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Mission details..");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolModelViewer");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.3500);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Model viewer");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolParticleEffectEditor");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.4028);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Effect editor");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolReloadSelectedActors");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.4556);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Reload selected actors");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolReloadAllActorTypes");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.5083);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Reload all actor types");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolResizeStage");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.5611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Resize stage..");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolRunScript");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.6139);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Run script..");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolRunScriptAgain");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.6667);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Run script again");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolRunScriptDebugSimulation");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.7194);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Run script N times..");
SetProperty ("localize", 0);

CreateComp ("Button", "ToolEngineSettings");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.7722);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Engine settings");
SetProperty ("localize", 0);

CreateComp ("Button", "ExitToTitleScreen");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.50016, 0.8250);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 300);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Exit to title screen");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ScriptFilename");
SetProperty ("parent", "TabGroup_Tools");
SetProperty ("position", 0.04992, 0.8889);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

-- The palettes' item buttons of the Ground, Walls and Ground Decals tabs (drawn by the palettes),
-- and the page buttons and label of every palette panel.

CreateComp ("Button", "GroundTilePalette_0");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.1376, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_1");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.3776, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_2");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.6176, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_3");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.8576, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_4");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.1376, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_5");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.3776, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_6");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.6176, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_7");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.8576, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_8");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.1376, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_9");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.3776, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_10");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.6176, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_11");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.8576, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_12");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.1376, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_13");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.3776, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_14");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.6176, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundTilePalette_15");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.8576, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_0");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.1376, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_1");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.3776, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_2");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.6176, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_3");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.8576, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_4");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.1376, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_5");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.3776, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_6");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.6176, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_7");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.8576, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_8");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.1376, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_9");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.3776, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_10");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.6176, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_11");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.8576, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_12");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.1376, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_13");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.3776, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_14");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.6176, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "WallTilePalette_15");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.8576, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_0");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.1376, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_1");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.3776, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_2");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.6176, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_3");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.8576, 0.3333);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_4");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.1376, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_5");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.3776, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_6");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.6176, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_7");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.8576, 0.4666);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_8");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.1376, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_9");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.3776, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_10");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.6176, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_11");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.8576, 0.5999);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_12");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.1376, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_13");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.3776, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_14");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.6176, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "GroundDecalPalette_15");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.8576, 0.7332);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 88);
SetProperty ("button.ninepatch_height", 88);
SetProperty ("button.text", "");
SetProperty ("custom_draw", 1);

CreateComp ("Button", "ObjectPalette_PagePrev");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.2374, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "<");
SetProperty ("localize", 0);

CreateComp ("Textbox", "ObjectPalette_PageNumber");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.4976, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "1/1");
SetProperty ("localize", 0);

CreateComp ("Button", "ObjectPalette_PageNext");
SetProperty ("parent", "TabGroup_AddStageObjects");
SetProperty ("position", 0.7574, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", ">");
SetProperty ("localize", 0);

CreateComp ("Button", "GroundTilePalette_PagePrev");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.2374, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "<");
SetProperty ("localize", 0);

CreateComp ("Textbox", "GroundTilePalette_PageNumber");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.4976, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "1/1");
SetProperty ("localize", 0);

CreateComp ("Button", "GroundTilePalette_PageNext");
SetProperty ("parent", "TabGroup_Ground");
SetProperty ("position", 0.7574, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", ">");
SetProperty ("localize", 0);

CreateComp ("Button", "WallTilePalette_PagePrev");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.2374, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "<");
SetProperty ("localize", 0);

CreateComp ("Textbox", "WallTilePalette_PageNumber");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.4976, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "1/1");
SetProperty ("localize", 0);

CreateComp ("Button", "WallTilePalette_PageNext");
SetProperty ("parent", "TabGroup_Walls");
SetProperty ("position", 0.7574, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", ">");
SetProperty ("localize", 0);

CreateComp ("Button", "GroundDecalPalette_PagePrev");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.2374, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "<");
SetProperty ("localize", 0);

CreateComp ("Textbox", "GroundDecalPalette_PageNumber");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.4976, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "1/1");
SetProperty ("localize", 0);

CreateComp ("Button", "GroundDecalPalette_PageNext");
SetProperty ("parent", "TabGroup_GroundDecals");
SetProperty ("position", 0.7574, 0.9611);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 80);
SetProperty ("button.ninepatch_height", 28);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", ">");
SetProperty ("localize", 0);
