-- ui/fw/loading.lua: the first screen the player sees, while the game is built behind it.

-- using default named events script 'ui/fw/loading-events.lua'

CreateComp ("Image", "logo");
SetProperty ("image.bitmap", "ui/gfx/menu-logo.png");
SetProperty ("position", 0.5, 0.2);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Start");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.75);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text_align", "CENTER");
SetProperty ("textbox.text", "Press START");
