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
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5000, 0.3000);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Select a colour");
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "LabelRed");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3450, 0.3550);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Red");

CreateComp ("Slider", "SliderRed");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5000, 0.3700);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelGreen");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3450, 0.4150);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Green");

CreateComp ("Slider", "SliderGreen");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5000, 0.4300);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelBlue");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3450, 0.4750);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Blue");

CreateComp ("Slider", "SliderBlue");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5000, 0.4900);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "LabelAlpha");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3450, 0.5350);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "Alpha");

CreateComp ("Slider", "SliderAlpha");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5000, 0.5500);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Rectangle", "PreviewColor");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.6000, 0.3700);
SetProperty ("interactive", 0);
SetProperty ("rectangle.rect_width", 60);
SetProperty ("rectangle.rect_height", 160);

CreateComp ("Textbox", "HexCode");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.3450, 0.6100);
SetProperty ("textbox.font", "ui/editor/fonts/small.mft");
SetProperty ("textbox.text", "");
SetProperty ("localize", 0);

CreateComp ("Button", "Select");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.4300, 0.6700);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Select");

CreateComp ("Button", "Cancel");
SetProperty ("parent", "Panel");
SetProperty ("position_type", "RELATIVE_TO_SCREEN");
SetProperty ("position", 0.5700, 0.6700);
SetProperty ("align", "CENTER");
SetProperty ("button.font", "ui/editor/fonts/small.mft");
SetProperty ("button.ninepatch_width", 130);
SetProperty ("button.ninepatch_height", 30);
SetProperty ("button.text", "Cancel");
