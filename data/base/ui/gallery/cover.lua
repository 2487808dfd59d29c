-- ui/gallery/cover.lua

-- using default named events script 'ui/gallery/cover-events.lua'

-- Nothing below this screen is drawn.
SetProperty ("/:covers_screen", true);

-- It draws black over the whole window (a cover that drew nothing would leave old frames showing).
CreateComp ("Rectangle", "Backdrop");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 1);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
