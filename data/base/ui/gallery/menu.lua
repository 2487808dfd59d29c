-- ui/gallery/menu.lua

-- using default named events script 'ui/gallery/menu-events.lua'

CreateComp ("Image", "Logo");
SetProperty ("image.bitmap", "ui/gfx/logo.png");
SetProperty ("position", 0.5, 0.16);
SetProperty ("align", "CENTER");

-- The menu's buttons, one under the other.
CreateComp ("Aligner", "ButtonGroup");
SetProperty ("aligner.layout", "STACK");
SetProperty ("aligner.area_width", 320);
SetProperty ("aligner.automatic_area_height", 1);
SetProperty ("aligner.min_padding", 16);
SetProperty ("position", 0.5, 0.56);

CreateComp ("Button", "Options");
SetProperty ("parent", "ButtonGroup");
SetProperty ("button.text", "Options");

CreateComp ("Button", "Lists");
SetProperty ("parent", "ButtonGroup");
SetProperty ("button.text", "Lists");

CreateComp ("Button", "Effects");
SetProperty ("parent", "ButtonGroup");
SetProperty ("button.text", "Effects");

CreateComp ("Button", "Quit");
SetProperty ("parent", "ButtonGroup");
SetProperty ("button.text", "Quit");

CreateComp ("Textbox", "Version");
SetProperty ("localize", 0);
SetProperty ("position", 0.98, 0.97);
SetProperty ("align", "BOTTOMRIGHT");
SetProperty ("textbox.text_align", "BOTTOMRIGHT");

CreateComp ("Textbox", "Hint");
SetProperty ("position", 0.02, 0.97);
SetProperty ("align", "BOTTOM");
SetProperty ("textbox.text_align", "BOTTOM");
SetProperty ("textbox.mapped_text", "BACK_HINT");
