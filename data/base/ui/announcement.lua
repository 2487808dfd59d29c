-- ui/announcement.lua: one announcement over the main menu: its full-screen picture
-- ("announcement", set by the screen), "ActionButton" (its link, when it has one) and "Back".

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.85);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Image", "announcement");
SetProperty ("interactive", 0);
SetProperty ("position", 0.5, 0.46);
SetProperty ("align", "CENTER");
SetProperty ("scale", 2);

CreateComp ("Button", "ActionButton");
SetProperty ("localize", 0);
SetProperty ("position", 0.38, 0.9);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Check it out!");
SetProperty ("button.ninepatch_width", 280);

CreateComp ("Button", "Back");
SetProperty ("position", 0.62, 0.9);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Back");
SetProperty ("button.ninepatch_width", 280);
