-- ui/editor/StageEditorSelectStageObject.lua: a prompt over the stage view while the user points at
-- a stage object; "SelectNone" answers no object.

-- using default named events script 'ui/editor/StageEditorSelectStageObject-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 620, 70);
SetProperty ("position", 0.5, 0.06);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Message");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);

CreateComp ("Button", "SelectNone");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2, 0);
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Select none");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.4, 0);
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Cancel");
