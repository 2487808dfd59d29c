-- ui/fw/cloud-restore.lua: the cloud holds newer progress than this device: keep this device's or
-- take the cloud's (the game then loads again with it).

-- using default named events script 'ui/fw/cloud-restore-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 640, 300);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Heading");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.38);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Cloud save");

CreateComp ("Textbox", "Text");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.1);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 560);
SetProperty ("textbox.text", "The cloud holds other progress than this device. Which do you want to keep?");

CreateComp ("Button", "UseLocal");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.22, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.text", "This device");

CreateComp ("Button", "UseCloud");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.22, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.text", "The cloud");
