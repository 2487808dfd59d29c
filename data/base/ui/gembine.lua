-- ui/gembine.lua: the gem-combining mini-game. The board itself is drawn by the screen's code,
-- centred on "Board"; the score and the next gem are drawn at "Score" and "NextGem".

-- using default named events script 'ui/gembine-events.lua'

CreateComp ("Rectangle", "backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0.05, 0.06, 0.1, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Rectangle", "Board");
SetProperty ("interactive", 0);
SetProperty ("position", 0.5, 0.52);
SetProperty ("color", 0, 0, 0, 0);

CreateComp ("NinePatch", "ScorePanel");
SetProperty ("interactive", 0);
SetProperty ("ninepatch.client_size", 200, 110);
SetProperty ("position", 0.17, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "ScoreLabel");
SetProperty ("parent", "ScorePanel");
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Score");

CreateComp ("Rectangle", "Score");
SetProperty ("parent", "ScorePanel");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0.15);
SetProperty ("color", 0, 0, 0, 0);

CreateComp ("NinePatch", "NextGemPanel");
SetProperty ("interactive", 0);
SetProperty ("ninepatch.client_size", 200, 150);
SetProperty ("position", 0.83, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NextGemLabel");
SetProperty ("parent", "NextGemPanel");
SetProperty ("position", 0, -0.33);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Next");

CreateComp ("Rectangle", "NextGem");
SetProperty ("parent", "NextGemPanel");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0.12);
SetProperty ("color", 0, 0, 0, 0);

CreateComp ("Textbox", "Tutorial");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.12);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "");

CreateComp ("Textbox", "TimeLabel");
SetProperty ("position", 0.12, 0.62);
SetProperty ("textbox.text", "Time");

CreateComp ("Textbox", "Time");
SetProperty ("localize", 0);
SetProperty ("position", 0.12, 0.67);
SetProperty ("textbox.text", "");

CreateComp ("Textbox", "HighscoreLabel");
SetProperty ("position", 0.74, 0.62);
SetProperty ("textbox.text", "High Score");

CreateComp ("Textbox", "Highscore");
SetProperty ("localize", 0);
SetProperty ("position", 0.74, 0.67);
SetProperty ("textbox.text", "");

CreateComp ("Button", "Pause");
SetProperty ("position", 0.86, 0.08);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Pause");

CreateComp ("Aligner", "DeveloperAligner");
SetProperty ("position", 0.02, 0.9);

CreateComp ("Button", "ResetTutorial");
SetProperty ("parent", "DeveloperAligner");
SetProperty ("button.text", "Tutorial");

CreateComp ("Button", "Reset1");
SetProperty ("parent", "DeveloperAligner");
SetProperty ("button.text", "4x4");

CreateComp ("Button", "Reset2");
SetProperty ("parent", "DeveloperAligner");
SetProperty ("button.text", "5x5");

CreateComp ("Button", "Reset3");
SetProperty ("parent", "DeveloperAligner");
SetProperty ("button.text", "7x7");
