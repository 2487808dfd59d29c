-- ui/audio_options.lua: the music and sound volumes.

-- using default named events script 'ui/audio_options-events.lua'

CreateComp ("Rectangle", "fader");
SetProperty ("interactive", 0);
SetProperty ("position", 0, 0);
SetProperty ("color", 0, 0, 0, 0.6);
SetProperty ("rectangle.rect_width", 1280);
SetProperty ("rectangle.rect_height", 720);
SetProperty ("scale_type", "STRETCH_TO_COVER_SCREEN");

CreateComp ("NinePatch", "panel");
SetProperty ("ninepatch.client_size", 560, 340);
SetProperty ("position", 0.5, 0.5);
SetProperty ("align", "CENTER");

CreateComp ("Textbox", "MusicVolumeLabel");
SetProperty ("parent", "panel");
SetProperty ("position", -0.42, -0.4);
SetProperty ("textbox.text", "Music volume");

CreateComp ("Slider", "MusicVolume");
SetProperty ("parent", "panel");
SetProperty ("position", 0, -0.2);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Textbox", "SoundVolumeLabel");
SetProperty ("parent", "panel");
SetProperty ("position", -0.42, -0.02);
SetProperty ("textbox.text", "Sound volume");

CreateComp ("Slider", "SoundVolume");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.16);
SetProperty ("align", "CENTER");
SetProperty ("slider.padding", "8", "8");

CreateComp ("Button", "Back");
SetProperty ("parent", "panel");
SetProperty ("position", 0, 0.34);
SetProperty ("button.ninepatch_width", 220);
SetProperty ("button.ninepatch_height", 52);
SetProperty ("button.text", "Back");
