-- ui/fw/metagame-stand-in.lua: the metagame until its own screens exist: a title and a way back
-- to the start menu.

-- using default named events script 'ui/fw/metagame-stand-in-events.lua'

CreateComp ("Textbox", "Title");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Metagame");

CreateComp ("Button", "StartMenu");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Start menu");
