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

-- The question the window's close button asks.
CreateScreen ("ExitConfirmation", "ui/gallery/exit.lua");

-- Stand-ins of the timeline's screens until their own screens exist.
CreateScreen ("MainMenu", "ui/stand-in/stand-in.lua");
CreateScreen ("KvornMetagame", "ui/stand-in/stand-in.lua");
CreateScreen ("LoadingStage", "ui/stand-in/stand-in.lua");
CreateScreen ("KvornStory", "ui/stand-in/stand-in.lua");
CreateScreen ("StageEditor", "ui/stand-in/stand-in.lua");

-- The game's first two screens, until their own classes exist: the backdrop and the loading screen.
CreateScreen ("Background", "ui/background.lua");
CreateScreen ("Loading", "ui/fw/loading.lua");
