-- ui/KvornInterval2.lua: the cut-scene of the story that opens the third act: a title and a line over black, faded in
-- by kvorn/animator/interval2-animation.xml through the events script's SetProperty.

-- using default named events script 'ui/KvornInterval2-events.lua'

CreateComp ("Rectangle", "backdrop");
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.02, 0.02, 0.04, 1);

CreateComp ("Textbox", "Title");
SetProperty ("interactive", 0);
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.42);
SetProperty ("align", "CENTER");
SetProperty ("alpha", 0);
SetProperty ("textbox.text", "ACT III");

CreateComp ("Textbox", "Line");
SetProperty ("interactive", 0);
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.56);
SetProperty ("align", "CENTER");
SetProperty ("alpha", 0);
SetProperty ("textbox.text", "The server farm is dark. Someone wanted it that way.");

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 1);
