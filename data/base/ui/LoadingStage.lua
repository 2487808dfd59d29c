-- ui/LoadingStage.lua: the screen shown while a stage loads: a slowly swaying background, the
-- "Loading" label while the stage loads and a gameplay tip.

CreateComp ("Image", "bg");
SetProperty ("image.bitmap", "ui/gfx/grey.png");
SetProperty ("image.forced_width", 1280);
SetProperty ("image.forced_height", 720);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Loading");
SetProperty ("position", 0.97, 0.95);
SetProperty ("align", "BOTTOMRIGHT");
SetProperty ("textbox.text_align", "BOTTOMRIGHT");
SetProperty ("textbox.text", "Loading");

CreateComp ("Textbox", "Tip");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.85);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text_align", "CENTER");
SetProperty ("textbox.text", "");
