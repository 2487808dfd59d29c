-- ui/Kvornbox.lua: the music player. The screen puts one checkbox per in-game track under
-- "setting_aligner" ("BOOLEAN_" and the track's name) and writes the track count into "Title";
-- "Back" and the backdrop lead back.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 560, 560);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.44);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "KVORNBOX");

CreateComp ("Textbox", "Hint");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("scale", 0.7);
SetProperty ("textbox.text", "Unchecked tracks are left out. Space plays the track under the cursor.");

CreateComp ("Aligner", "setting_aligner");
SetProperty ("parent", "panel");
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 440);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 6);
SetProperty ("position", -0.36, -0.28);

CreateComp ("Button", "Back");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.44);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Back");
