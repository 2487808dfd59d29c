-- ui/KvornRating.lua: rating the game on three sliders; "Rate" sends them, then "Thanks" shows
-- and, when a support address is set, "SendEmail".

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.7);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("interactive", 0);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 640, 440);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.42);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Rate the game");

CreateComp ("Textbox", "text");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.34);
SetProperty ("align", "CENTER");
SetProperty ("textbox.textbox_width", 560);

CreateComp ("Textbox", "Progress");
SetProperty ("parent", "panel");
SetProperty ("localize", 0);
SetProperty ("position", 0, -0.26);
SetProperty ("align", "CENTER");

CreateComp ("Rectangle", "panel_rating");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.02);
SetProperty ("align", "CENTER");
SetProperty ("color", 0, 0, 0, 0);
SetProperty ("rectangle.rect_width", 580);
SetProperty ("rectangle.rect_height", 220);
SetProperty ("interactive", 0);

CreateComp ("Textbox", "RatingOverallLabel");
SetProperty ("parent", "panel_rating");
SetProperty ("position", -0.46, -0.3);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Overall");

CreateComp ("Slider", "RatingOverall");
SetProperty ("parent", "panel_rating");
SetProperty ("position", 0.08, -0.3);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "RatingOverallNumber");
SetProperty ("parent", "panel_rating");
SetProperty ("localize", 0);
SetProperty ("position", 0.44, -0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "RatingDifficultyLabel");
SetProperty ("parent", "panel_rating");
SetProperty ("position", -0.46, 0);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Difficulty");

CreateComp ("Slider", "RatingDifficulty");
SetProperty ("parent", "panel_rating");
SetProperty ("position", 0.08, 0);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "RatingDifficultyNumber");
SetProperty ("parent", "panel_rating");
SetProperty ("localize", 0);
SetProperty ("position", 0.44, 0);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "RatingFunLabel");
SetProperty ("parent", "panel_rating");
SetProperty ("position", -0.46, 0.3);
SetProperty ("align", "VCENTER");
SetProperty ("textbox.text", "Fun");

CreateComp ("Slider", "RatingFun");
SetProperty ("parent", "panel_rating");
SetProperty ("position", 0.08, 0.3);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "RatingFunNumber");
SetProperty ("parent", "panel_rating");
SetProperty ("localize", 0);
SetProperty ("position", 0.44, 0.3);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Thanks");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "Thank you for rating!");

CreateComp ("Button", "Rate");
SetProperty ("parent", "panel");
SetProperty ("position", -0.22, 0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Rate");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "SendEmail");
SetProperty ("parent", "panel");
SetProperty ("position", -0.22, 0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "Write to us");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);

CreateComp ("Button", "OK");
SetProperty ("parent", "panel");
SetProperty ("position", 0.22, 0.38);
SetProperty ("align", "CENTER");
SetProperty ("button.text", "OK");
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 56);
