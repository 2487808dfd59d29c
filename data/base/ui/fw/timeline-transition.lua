-- ui/fw/timeline-transition.lua: the timeline transition's layout. The transition draws its black
-- cover itself; "fader" is the full-screen backdrop whose colour alpha it sets (1 for FADE_BLACK,
-- 0 for DYNAMIC) for the scripts that show it.

-- using default named events script 'ui/fw/timeline-transition-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("color", 0, 0, 0, 1);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");
