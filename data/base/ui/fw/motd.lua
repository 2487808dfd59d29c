-- ui/fw/motd.lua: the message of the day, pushed by the main menu's "Info" (and at start where the
-- product asks for it): a title, the message and "Back".

-- using default named events script 'ui/fw/motd-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 560, 300);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 0.85, 0.2, 1);
SetProperty ("textbox.text", "Message of the day");

CreateComp ("Textbox", "Message");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.04);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 500);
SetProperty ("textbox.text", "Cindervale needs you, officer. Take missions from the hub's map, earn credits and medals, and spend them in the shop. New to the force? Play the tutorial first.");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.34);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 200);
SetProperty ("button.text", "Back");

SetActiveScreenProperty ("selector_on_enter", "Back");
