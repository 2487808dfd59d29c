-- ui/gameplay_options.lua: gameplay switches (boolean engine settings) and the camera shake.

-- using default named events script 'ui/gameplay_options-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.7);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 620, 440);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "Title");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.44);
SetProperty ("align", "CENTER");
SetProperty ("textbox.text", "GAMEPLAY");

CreateComp ("Checkbox", "BOOLEAN_low_mission_medal_limits");
SetProperty ("parent", "panel");
SetProperty ("position", -0.44, -0.3);
SetProperty ("checkbox.text", "Lower medal limits");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Checkbox", "BOOLEAN_tilted_camera_angle");
SetProperty ("parent", "panel");
SetProperty ("position", -0.44, -0.16);
SetProperty ("checkbox.text", "Tilted camera");
SetProperty ("checkbox.toggle_value_on_click", "1");

CreateComp ("Textbox", "ScreenShakeLabel");
SetProperty ("parent", "panel");
SetProperty ("position", -0.44, 0.02);
SetProperty ("textbox.text", "Camera shake");

CreateComp ("Slider", "ScreenShake");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.16);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Button", "Ok");
SetProperty ("parent", "panel");
SetProperty ("position", 0.2, 0.38);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "OK");

-- The mouse's way out; a gamepad leaves with its back button.
CreateComp ("Button", "Close");
SetProperty ("parent", "panel");
SetProperty ("position", -0.2, 0.38);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "Close");
