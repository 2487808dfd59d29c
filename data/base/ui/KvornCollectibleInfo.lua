-- ui/KvornCollectibleInfo.lua: one collectible: its picture, name and description, the "New" badge
-- of its first showing, and the checkbox or button the collectible may carry. "OK" and the backdrop
-- close it.

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 600, 340);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Image", "Icon");
SetProperty ("parent", "panel");
SetProperty ("interactive", 0);
SetProperty ("position", -0.32, -0.12);
SetProperty ("align", "CENTER");
SetProperty ("image.bitmap", "kvorn/collectibles-gfx/data-chip.png");

CreateComp ("Textbox", "New");
SetProperty ("parent", "panel");
SetProperty ("position", -0.32, -0.40);
SetProperty ("align", "CENTER");
SetProperty ("color", 1, 0.85, 0.2, 1);
SetProperty ("textbox.text", "New");

CreateComp ("Textbox", "Name");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.12, -0.36);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Desc");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.12, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 340);

CreateComp ("Checkbox", "Checkbox");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.05, 0.18);
SetProperty ("align", "VCENTER");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Button", "Button");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, 0.36);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "OK");
SetProperty ("parent", "panel");
SetProperty ("position", 0.24, 0.36);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "OK");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 56);
