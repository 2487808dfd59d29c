-- ui/editor/StageEditorResizeStage.lua: one cell more or less at each side of the stage, and its
-- size; the stage stays in view beside the panel.

-- using default named events script 'ui/editor/StageEditorResizeStage-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 300, 340);
SetProperty ("position", 0.12, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.44);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Resize stage");

CreateComp ("Textbox", "StageSize");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);

CreateComp ("Button", "Top-");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.12, -0.28);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Top-");
SetProperty ("localize", 0);

CreateComp ("Button", "Top+");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.12, -0.28);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Top+");
SetProperty ("localize", 0);

CreateComp ("Button", "Left-");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.36, -0.12);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Left-");
SetProperty ("localize", 0);

CreateComp ("Button", "Left+");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.36, 0.12);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Left+");
SetProperty ("localize", 0);

CreateComp ("Button", "Right-");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.36, -0.12);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Right-");
SetProperty ("localize", 0);

CreateComp ("Button", "Right+");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.36, 0.12);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Right+");
SetProperty ("localize", 0);

CreateComp ("Button", "Bottom-");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.12, 0.28);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Bottom-");
SetProperty ("localize", 0);

CreateComp ("Button", "Bottom+");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.12, 0.28);
SetProperty ("button.ninepatch_width", 70);
SetProperty ("button.ninepatch_height", 36);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Bottom+");
SetProperty ("localize", 0);

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.43);
SetProperty ("button.ninepatch_width", 140);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.text", "Back");
