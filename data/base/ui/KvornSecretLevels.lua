-- ui/KvornSecretLevels.lua: the board of secret levels. "Secrets" is drawn by the screen (one
-- numbered exit icon per secret level); "OK" goes back to the metagame.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 720, 300);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.36);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Secret levels");

CreateComp ("Rectangle", "Secrets");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.02);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 680);
SetProperty ("rectangle.rect_height", 120);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("Button", "OK");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.36);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "OK");
