-- ui/gallery/options.lua

-- using default named events script 'ui/gallery/options-events.lua'

-- Children are placed in fractions of the panel's size from its centre.
CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 560, 440);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MusicVolumeLabel");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.42, -0.4);
SetProperty ("textbox.text", "Music volume");

CreateComp ("Slider", "MusicVolume");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, -0.25);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Checkbox", "Windowed");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.42, -0.12);
SetProperty ("checkbox.text", "Windowed");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Button", "Language");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.06);
SetProperty ("button.text", "Language");

CreateComp ("Ruler", "Divider");
SetProperty ("parent", "Panel");
SetProperty ("position", 0, 0.2);
SetProperty ("align", "CENTER");
SetProperty ("ruler.endpoint_bitmap", "ui/gfx/ruler-end.png");
SetProperty ("ruler.repeat_bitmap", "ui/gfx/ruler-repeat.png");
SetProperty ("ruler.client_width", 480);
SetProperty ("ruler.client_height", 8);

CreateComp ("Rectangle", "Accent");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.4, -0.42);
SetProperty ("color", 0.9, 0.5, 0.15, 1);
SetProperty ("rectangle.rect_width", 12);
SetProperty ("rectangle.rect_height", 12);

CreateComp ("Scriptable", "Clock");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.3, 0.36);
SetProperty ("scriptable.script", "ui/gallery/clock.lua");
SetProperty ("scriptable.area_width", 48);
SetProperty ("scriptable.area_height", 48);
SetProperty ("scriptable.custom.color", "orange");

CreateComp ("Button", "Back");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2, 0.36);
SetProperty ("button.ninepatch_width", 240);
SetProperty ("button.text", "Back");
