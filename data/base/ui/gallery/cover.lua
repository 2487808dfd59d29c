-- ui/gallery/cover.lua

-- using default named events script 'ui/gallery/cover-events.lua'

-- Nothing below this screen is drawn.
SetProperty ("/:covers_screen", true);
