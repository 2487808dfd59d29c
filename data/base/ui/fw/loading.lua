-- ui/fw/loading.lua: the loading screen (a stand-in until the game's own loading screen): the
-- game stops here for now.

CreateComp ("Textbox", "Status");
SetProperty ("localize", 0);
SetProperty ("position", 0.97, 0.95);
SetProperty ("align", "BOTTOMRIGHT");
SetProperty ("textbox.text_align", "BOTTOMRIGHT");
SetProperty ("textbox.text", "Loading");
