-- ui/gallery/edit.lua: a panel and a button for the developer UI editor (CONTROL+E) to work on.

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 480, 320);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Button", "button7");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0);
SetProperty ("button.text", "Button 7");
