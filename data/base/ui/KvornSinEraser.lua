-- ui/KvornSinEraser.lua: the sin eraser. "YesHalf" halves the count of civilians who died for
-- credits; "YesAll" shows "Confirmation", whose "YesAllConfirm" erases the whole mission progress;
-- "No" closes.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 600, 360);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Image", "Icon");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", 0, -0.30);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "kvorn/collectibles-gfx/sin-eraser.png");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.02);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "The sin eraser");

CreateComp ("Button", "YesHalf");
SetProperty ("parent", "panel");
SetProperty ("position", -0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Erase half");
SetProperty ("button.ninepatch_width", 270);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "YesAll");
SetProperty ("parent", "panel");
SetProperty ("position", 0.25, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Erase all");
SetProperty ("button.ninepatch_width", 270);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "No");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "No");

-- The second step of erase all: its button answers only half a second after it shows.
CreateComp ("NinePatch", "Confirmation");
SetProperty ("ninepatch.client_size", 520, 200);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "ConfirmationText");
SetProperty ("parent", "Confirmation");
SetProperty ("position", 0, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 460);
SetProperty ("textbox.text", "Every mission, medal and record goes. Sure?");

CreateComp ("Button", "YesAllConfirm");
SetProperty ("parent", "Confirmation");
SetProperty ("position", 0, 0.28);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 0.4, 0.4, 1);
SetProperty ("button.text", "Erase everything");
