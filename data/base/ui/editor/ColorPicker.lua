-- ui/editor/ColorPicker.lua: the colour picker: four sliders for red, green, blue and alpha, the
-- colour itself and its hexadecimal code. A click beside the panel ("fader") cancels.

-- using default named events script 'ui/editor/ColorPicker-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "Panel");
SetProperty ("ninepatch.client_size", 460, 330);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0000, -0.4364);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Select a colour");
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "LabelRed");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4313, -0.3164);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Red");

CreateComp ("Slider", "SliderRed");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0000, -0.2836);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelGreen");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4313, -0.1855);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Green");

CreateComp ("Slider", "SliderGreen");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0000, -0.1527);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelBlue");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4313, -0.0545);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Blue");

CreateComp ("Slider", "SliderBlue");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0000, -0.0218);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelAlpha");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4313, 0.0764);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Alpha");

CreateComp ("Slider", "SliderAlpha");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.0000, 0.1091);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Rectangle", "PreviewColor");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.2783, -0.2836);
SetProperty ("interactive", 0);
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 160);

CreateComp ("Textbox", "HexCode");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.4313, 0.2400);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "Select");
SetProperty ("parent", "Panel");
SetProperty ("position", -0.1948, 0.3709);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Select");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position", 0.1948, 0.3709);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Cancel");
