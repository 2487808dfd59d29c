-- ui/gallery/effects.lua

-- using default named events script 'ui/gallery/effects-events.lua'

-- Sparks emitted continuously on the left.
CreateComp ("Emitter", "Sparkle");
SetProperty ("position", 0.3, 0.4);
SetProperty ("emitter.fx", "fxs/menu-sparkle.lua");
SetProperty ("emitter.time_interval", "0.1");

-- Comets on the right, clipped by a pair of markers to the area the first one marks.
CreateComp ("Marker", "ClipOpen");
SetProperty ("position", 0.7, 0.4);
SetProperty ("align", "CENTER");
SetProperty ("marker.area_width", 240);
SetProperty ("marker.area_height", 160);
SetProperty ("marker.enables_scissor_rectangle", 1);

CreateComp ("Emitter", "Comets");
SetProperty ("position", 0.7, 0.4);
SetProperty ("emitter.fx", "fxs/trail.lua");
SetProperty ("emitter.time_interval", "0.3");

CreateComp ("Marker", "ClipClose");
SetProperty ("marker.disables_scissor_rectangle", 1);

-- A light for models of this screen.
CreateComp ("Light", "Lamp");
SetProperty ("position", 0.5, 0.2);
SetProperty ("light.radius", 120);

-- An ambient loop while the screen is up; it fades out in half a second when it leaves.
CreateComp ("SoundSource", "Ambient");
SetProperty ("soundsource.sound", "sfx/ambient-loop");
SetProperty ("soundsource.fade_in_duration", 0.2);
SetProperty ("soundsource.fade_out_duration", 0.5);

-- A caption under a blurring filter at the bottom left.
CreateComp ("Textbox", "Caption");
SetProperty ("localize", 0);
SetProperty ("position", 0.05, 0.8);
SetProperty ("textbox.text", "Effects");

CreateComp ("ShaderFilter", "Blur");
SetProperty ("position", 0.04, 0.76);
SetProperty ("shaderfilter.covers_screen", false);
SetProperty ("shaderfilter.rectangle_width", 300);
SetProperty ("shaderfilter.rectangle_height", 100);
