-- ui/editor/EditorStageObjectSelectionFilters.lua: which kinds of stage objects the editor's
-- pointer can pick; the screen makes one check box per kind under "CheckboxAligner".

-- using default named events script 'ui/editor/EditorStageObjectSelectionFilters-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 320, 440);
SetProperty ("position", 0.14, 0.4);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.45);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Selection filters");

CreateComp ("Aligner", "CheckboxAligner");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.44, -0.36);
SetProperty ("aligner.layout", "STACK");
-- A stack stands its boxes at the middle of its width: a narrow stack keeps them at the panel's left.
SetProperty ("aligner.area_width", 24);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 4);
SetProperty ("align", "TOPLEFT");

CreateComp ("Button", "SelectAll");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.24, 0.3);
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 38);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Select all");

CreateComp ("Button", "SelectNone");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.24, 0.3);
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 38);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Select none");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.43);
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 38);
SetProperty ("button.text", "Back");
