-- ui/developer.lua: the developer's actions, one button each, and the simulation's progress line.

-- using default named events script 'ui/developer-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.8);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "Title");
SetProperty ("position", 0.5, 0.08);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Developer");

CreateComp ("Textbox", "info");
SetProperty ("position", 0.5, 0.16);
SetProperty ("align", "CENTER");
SetProperty ("localize", 0);
SetProperty ("textbox.text", "-");

CreateComp ("Button", "SimulateLevelLoads");
SetProperty ("position", 0.3, 0.3);
SetProperty ("button.text", "Simulate level loads");

CreateComp ("Button", "RunAutomaticTests");
SetProperty ("position", 0.3, 0.42);
SetProperty ("button.text", "Run automatic tests");

CreateComp ("Button", "GenerateStatistics");
SetProperty ("position", 0.3, 0.54);
SetProperty ("button.text", "Write unlock table");

CreateComp ("Button", "BugHunter");
SetProperty ("position", 0.3, 0.66);
SetProperty ("button.text", "Automatic player");

CreateComp ("Button", "Enhancements");
SetProperty ("position", 0.7, 0.3);
SetProperty ("button.text", "Enhancement list");

CreateComp ("Button", "JumpToTimeline_StartMenu");
SetProperty ("position", 0.7, 0.42);
SetProperty ("button.text", "Jump to the start menu");

CreateComp ("Button", "JumpToTimeline_KvornMetagame");
SetProperty ("position", 0.7, 0.54);
SetProperty ("button.text", "Jump to the metagame");

CreateComp ("Button", "Reset");
SetProperty ("position", 0.7, 0.66);
SetProperty ("button.text", "Delete the first profile");

CreateComp ("Button", "Close");
SetProperty ("position", 0.5, 0.86);
SetProperty ("button.text", "Close");
