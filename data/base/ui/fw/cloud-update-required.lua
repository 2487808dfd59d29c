-- ui/fw/cloud-update-required.lua: the cloud needs a newer version of the game; the button opens
-- the update page.

-- using default named events script 'ui/fw/cloud-update-required-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 640, 260);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Text");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.15);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 560);
SetProperty ("textbox.text", "Cloud saves need a newer version of the game.");

CreateComp ("Button", "Update");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.text", "Update");
