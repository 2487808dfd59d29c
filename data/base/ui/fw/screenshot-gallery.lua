-- ui/fw/screenshot-gallery.lua: the developer's screenshot gallery (ScreenshotGallery, attached by
-- ui/autoexec.lua). The captures are drawn by the screen itself; "OK" closes it. LEFT and RIGHT
-- step through the history, S saves the shown capture.

CreateComp ("Button", "OK");
SetProperty ("position", 0.9, 0.92);
SetProperty ("align", "CENTER");
SetProperty ("button.ninepatch_width", 160);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "OK");
