-- ui/autoexec.lua: screens that exist only in scripts.

-- Two screens of the developer gallery: a red square on black, and a cover that hides it.
CreateScreen ("GalleryStack", "ui/gallery/stack.lua");
CreateScreen ("GalleryCover", "ui/gallery/cover.lua");

-- The widget gallery: a menu of buttons and the options of every everyday widget.
CreateScreen ("GalleryMenu", "ui/gallery/menu.lua");
CreateScreen ("GalleryOptions", "ui/gallery/options.lua");
CreateScreen ("GalleryLists", "ui/gallery/lists.lua");

-- A panel and a button for the developer UI editor.
CreateScreen ("GalleryEdit", "ui/gallery/edit.lua");

-- The UI effects: emitters, a marker pair, a light, an ambient sound source and a blur filter.
CreateScreen ("GalleryEffects", "ui/gallery/effects.lua");

-- The question the window's close button and the main menu's back action ask.
CreateScreen ("ExitConfirmation", "ui/fw/exit-confirmation.lua");

-- Stand-ins of the timeline's screens until their own screens exist.
CreateScreen ("KvornStory", "ui/stand-in/stand-in.lua");
CreateScreen ("StageEditor", "ui/stand-in/stand-in.lua");
-- The board of secret levels after a secret mission.
CreateScreen ("KvornSecretLevels", "ui/stand-in/stand-in.lua");

-- The backdrop under the loading screen and the menus, until its own class exists.
CreateScreen ("Background", "ui/background.lua");

-- Screens the main menu pushes by name, until their own screens exist.
CreateScreen ("MOTD", "ui/fw/stand-in-screen.lua");
-- The pop-up of a newly unlocked item, until its own screen exists.
CreateScreen ("KvornNewFeature", "ui/fw/stand-in-screen.lua");
