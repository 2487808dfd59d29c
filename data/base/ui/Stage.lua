-- ui/Stage.lua: the stage screen. "Stage" is the running game, drawn by the screen itself over
-- the whole screen; "fader" is a black cover the game's scripts fade in and out (clear at first).

CreateComp ("Rectangle", "Stage");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("custom_draw", 1);

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 1);
SetProperty ("visible", 0);
