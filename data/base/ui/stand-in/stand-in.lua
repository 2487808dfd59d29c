-- ui/stand-in/stand-in.lua: the layout of the timeline's screens that do not exist yet (main
-- menu, metagame, stage loading, story, stage editor): a title and "Continue", which ends the
-- current timeline event.

-- using default named events script 'ui/stand-in/stand-in-events.lua'

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Stand-in screen");

CreateComp ("Button", "Continue");
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Continue");
