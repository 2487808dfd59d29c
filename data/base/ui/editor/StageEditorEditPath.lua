-- ui/editor/StageEditorEditPath.lua: a prompt and help over the stage view while a path is drawn,
-- with the buttons that hand the path back or leave it as it was.

-- using default named events script 'ui/editor/StageEditorEditPath-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 760, 110);
SetProperty ("position", 0.5, 0.08);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Message");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, -0.3);
SetProperty ("align", "VCENTER");
SetProperty ("localize", 0);

CreateComp ("Textbox", "Help");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, 0.05);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Click to add points, drag to move them, Control-drag to move the path.");

CreateComp ("Textbox", "Help2");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.47, 0.3);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Backspace removes the last point, Delete the marked one; right click edits a point's values.");

CreateComp ("Button", "Select");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.27, -0.2);
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Select");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.42, -0.2);
SetProperty ("button.ninepatch_width", 110);
SetProperty ("button.ninepatch_height", 40);
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.text", "Cancel");
