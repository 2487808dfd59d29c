-- ui/autoexec.lua: screens that exist only in scripts.

-- Two screens of the developer gallery: a red square on black, and a cover that hides it.
CreateScreen ("GalleryStack", "ui/gallery/stack.lua");
CreateScreen ("GalleryCover", "ui/gallery/cover.lua");

-- The widget gallery: a menu of buttons and the options of every everyday widget.
CreateScreen ("GalleryMenu", "ui/gallery/menu.lua");
CreateScreen ("GalleryOptions", "ui/gallery/options.lua");

-- The question the window's close button asks.
CreateScreen ("ExitConfirmation", "ui/gallery/exit.lua");

-- Stand-ins of the timeline's screens until their own screens exist.
CreateScreen ("MainMenu", "ui/stand-in/stand-in.lua");
CreateScreen ("KvornMetagame", "ui/stand-in/stand-in.lua");
CreateScreen ("LoadingStage", "ui/stand-in/stand-in.lua");
CreateScreen ("KvornStory", "ui/stand-in/stand-in.lua");
CreateScreen ("StageEditor", "ui/stand-in/stand-in.lua");
