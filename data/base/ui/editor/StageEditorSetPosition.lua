-- ui/editor/StageEditorSetPosition.lua: a prompt over the stage view while the user clicks the
-- ground (Control snaps to cells, Control+Shift to half cells).

-- using default named events script 'ui/editor/StageEditorSetPosition-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 620, 90);
SetProperty ("position", 0.5, 0.07);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Message");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, -0.2);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Help");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.46, 0.22);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Click the ground. Control snaps to cells, Control+Shift to half cells.");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.4, 0);
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Cancel");
