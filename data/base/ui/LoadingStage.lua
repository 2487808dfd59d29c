-- ui/LoadingStage.lua: the screen shown while a stage loads: a slowly swaying background, the
-- "Loading" label while the stage loads with the loading indicator beside it (never over it), and a
-- gameplay tip.

CreateComp ("Image", "bg");
SetProperty ("image.bitmap", "ui/gfx/loading-background.png");
SetProperty ("image.forced_width", 1280);
SetProperty ("image.forced_height", 720);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Loading");
SetProperty ("position", 0.92, 0.95);
SetProperty ("align", "BOTTOMRIGHT");
SetProperty ("textbox.text_align", "BOTTOMRIGHT");
SetProperty ("textbox.text", "Loading");

-- Where the loading indicator turns (the screen manager draws it, 64 pixels across, centred on this
-- marker): level with the label and right of its end, so a longer translation grows away from it.
CreateComp ("Marker", "LoadingIndicator");
SetProperty ("interactive", 0);
SetProperty ("position", 0.965, 0.93);

CreateComp ("Textbox", "Tip");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.85);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text_align", "CENTER");
SetProperty ("textbox.text", "");
