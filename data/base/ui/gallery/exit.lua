-- ui/gallery/exit.lua: asked before the gallery closes.

-- using default named events script 'ui/gallery/exit-events.lua'

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 420, 200);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Question");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Quit the gallery?");

CreateComp ("Button", "Quit");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Quit");

CreateComp ("Button", "Stay");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Stay");
