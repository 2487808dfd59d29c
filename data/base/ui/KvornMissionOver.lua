-- ui/KvornMissionOver.lua: the results of a mission: its result, time, credits, medals, a tip and
-- the buttons that lead on.

-- using default named events script 'ui/KvornMissionOver-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Textbox", "MissionResult");
SetProperty ("localize", 0);
SetProperty ("position", 0.5, 0.12);
SetProperty ("align", "CENTER");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 760, 420);
SetProperty ("position", 0.5, 0.52);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Difficulty");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.42);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Time");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.32);
SetProperty ("align", "CENTER");

CreateComp ("NinePatch", "ninepatch_credits");
SetProperty ("parent", "panel");
SetProperty ("ninepatch.client_size", 260, 110);
SetProperty ("position", -0.315, -0.07);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NumCreditsCollected");
SetProperty ("parent", "ninepatch_credits");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NumCreditsMedals");
SetProperty ("parent", "ninepatch_credits");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "NumCreditsTotal");
SetProperty ("parent", "ninepatch_credits");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("NinePatch", "ninepatch_medals");
SetProperty ("parent", "panel");
SetProperty ("ninepatch.client_size", 440, 176);
SetProperty ("position", 0.2, -0.07);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MedalsTitle");
SetProperty ("parent", "ninepatch_medals");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.4);
SetProperty ("align", "CENTER");

CreateComp ("Image", "marker_medal_header");
SetProperty ("parent", "ninepatch_medals");
SetProperty ("interactive", 0);
SetProperty ("image.bitmap", "ui/gfx/dot.png");
SetProperty ("position", -0.45, -0.4);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "Medals");
SetProperty ("parent", "ninepatch_medals");
SetProperty ("interactive", 0);
SetProperty ("position", 0, -0.08);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 420);
SetProperty ("rectangle.rect_height", 40);
SetProperty ("custom_draw", 1);

-- Bursts and credit texts over the medals as they are revealed.
CreateComp ("Emitter", "particle_pool");
SetProperty ("position", 0, 0);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "Tip");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, 0.19);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 680);

CreateComp ("NinePatch", "ninepatch_button_panel");
SetProperty ("parent", "panel");
SetProperty ("ninepatch.client_size", 700, 90);
SetProperty ("position", 0, 0.38);
SetProperty ("align", "CENTER");

CreateComp ("Aligner", "aligner_primary_buttons");
SetProperty ("parent", "ninepatch_button_panel");
SetProperty ("position", 0, 0);

CreateComp ("Button", "Continue");
SetProperty ("parent", "ninepatch_button_panel");
SetProperty ("position", 0.28, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Continue");
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.ninepatch_height", 60);

CreateComp ("Button", "ContinueToSecret");
SetProperty ("parent", "ninepatch_button_panel");
SetProperty ("position", 0.28, 0);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Secret level");
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.ninepatch_height", 60);

CreateComp ("Aligner", "aligner_tweaks");
SetProperty ("parent", "ninepatch_button_panel");
SetProperty ("position", -0.28, 0);

CreateComp ("Button", "Retry");
SetProperty ("parent", "aligner_tweaks");
SetProperty ("button.text", "Retry");
SetProperty ("button.ninepatch_width", 280);
SetProperty ("button.ninepatch_height", 60);
