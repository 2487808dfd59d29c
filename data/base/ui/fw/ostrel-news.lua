-- ui/fw/ostrel-news.lua: the news item: its picture over a dark veil and the button that skips it.
-- The screen's own code sets the picture, animates it in and writes the service's skip text.

-- using default named events script 'ui/fw/ostrel-news-events.lua'

CreateComp ("Rectangle", "veil");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.75);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("Image", "NewsImage");
SetProperty ("position", 0.5, 0.45);
SetProperty ("align", "CENTER");
SetProperty ("cache_mode", "IGNORE_LOADING");

CreateComp ("Button", "Close");
SetProperty ("position", 0.5, 0.92);
SetProperty ("localize", 0);
SetProperty ("button.ninepatch_width", 260);
SetProperty ("button.ninepatch_height", 52);
