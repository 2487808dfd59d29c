-- ui/autoexec.lua: screens that exist only in scripts.

-- The developer gallery's screens are in ui/gallery/screens.lua (developer mode and the probe).

-- The question the window's close button and the main menu's back action ask.
CreateScreen ("ExitConfirmation", "ui/fw/exit-confirmation.lua");

-- The message of the day the main menu pushes by name.
CreateScreen ("MOTD", "ui/fw/motd.lua");

-- The music and sound volumes (the metagame's system tab and the mini-game's options).
CreateScreen ("AudioOptions", "ui/audio_options.lua");

-- The developer's screenshot gallery (developer mode) is built without a layout: its "OK" button.
if IsDeveloperModeActive () then
    SetProperty ("/ScreenshotGallery:ui_file", "ui/fw/screenshot-gallery.lua");
end
