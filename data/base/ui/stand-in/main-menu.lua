-- ui/stand-in/main-menu.lua: the stand-in of the "MainMenu" screen until its own screen exists: its
-- title, and "Continue", which ends the current timeline event.

-- using default named events script 'ui/stand-in/main-menu-events.lua'

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Main menu");

CreateComp ("Button", "Continue");
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Continue");
