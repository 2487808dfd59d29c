-- ui/fw/stand-in-screen.lua: the layout of screens pushed by name before their own screens exist
-- (the message of the day): a title and "Back".

-- using default named events script 'ui/fw/stand-in-screen-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 480, 240);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Coming later");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Back");
