-- ui/stand-in/loading-stage.lua: the stand-in of the "LoadingStage" screen until its own screen exists: its
-- title, and "Continue", which ends the current timeline event.

-- using default named events script 'ui/stand-in/loading-stage-events.lua'

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Loading stage");

CreateComp ("Button", "Continue");
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Continue");
