-- ui/background.lua: the backdrop under the loading screen and the menus (a stand-in until the
-- game's own background screen): one flat colour over the whole display.

CreateComp ("Rectangle", "Backdrop");
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
SetProperty ("align", "TOPLEFT");
SetProperty ("position", 0, 0);
SetProperty ("color", 0.18, 0.2, 0.24, 1);
