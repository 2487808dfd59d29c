-- ui/fw/timeline.lua: the developer's timeline browser. "Events" lists the active timeline's
-- events; "QuestName" and "QuestDesc" show the selected event's game and screens; "Play" jumps to
-- the selected event.

-- using default named events script 'ui/fw/timeline-events.lua'

SetProperty ("/:covers_screen", true);

-- Covering the screen, it draws an opaque backdrop over all of it.
CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.06, 0.07, 0.09, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 900, 600);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Listbox", "Events");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.45, -0.42);
SetProperty ("listbox.content_size", 500, 480);

CreateComp ("Textbox", "QuestName");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.15, -0.42);
SetProperty ("localize", 0);
SetProperty ("textbox.text", "n/a");

CreateComp ("Textbox", "QuestDesc");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.15, -0.3);
SetProperty ("localize", 0);
SetProperty ("textbox.textbox_width", 300);
SetProperty ("textbox.text", "n/a");

CreateComp ("Button", "Play");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.22, 0.42);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Play");
SetProperty ("button.ninepatch_width", 180);
SetProperty ("button.ninepatch_height", 52);

CreateComp ("Button", "Close");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.41, 0.42);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Close");
SetProperty ("button.ninepatch_width", 150);
SetProperty ("button.ninepatch_height", 52);
