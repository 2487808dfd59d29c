-- ui/KvornPurchaseConfirmation.lua: the purchase confirmation. The seller fills the item's texts,
-- icon and cost; "Purchase" spends the credits, "Cancel" (and the backdrop) close it.

-- using default named events script 'ui/KvornPurchaseConfirmation-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 560, 300);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "Icon");
SetProperty ("parent", "panel");
SetProperty ("position", -0.36, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 96);
SetProperty ("rectangle.rect_height", 96);
SetProperty ("interactive", 0);
SetProperty ("custom_draw", 1);

CreateComp ("Textbox", "ItemText");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, -0.34);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "ItemDesc");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, -0.14);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 340);

CreateComp ("Textbox", "ItemIconString");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.1, 0.04);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Credits");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0.36, 0.16);
SetProperty ("align", "CENTER");

CreateComp ("Button", "Purchase");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", -0.2, 0.34);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Purchase");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "Cancel");
SetProperty ("parent", "panel");
SetProperty ("position", 0.2, 0.34);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Cancel");
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 56);
