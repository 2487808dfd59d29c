-- ui/stand-in/stage-editor.lua: the stand-in of the "StageEditor" screen until its own screen exists: its
-- title, and "Continue", which ends the current timeline event.

-- using default named events script 'ui/stand-in/stage-editor-events.lua'

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "Stage editor");

CreateComp ("Button", "Continue");
SetProperty ("position", 0.5, 0.6);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Continue");
